#!/bin/sh
# The statements, cut at the column, with the separator appended.
# Usage: sed.sh INPUT OUTPUT
LC_ALL=C exec sed -nE 's/^.{28,32}((INSERT INTO TESTDTA\.F|UPDATE TESTDTA\.F|DELETE FROM TESTDTA\.F)[^\r]*)\r?$/\1;/p' "$1" >"$2"
