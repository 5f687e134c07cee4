#!/bin/sh
# The lines that hold a statement at the column, as grep finds them (no cut,
# no separator: less work than the extraction itself).
# Usage: grep.sh INPUT OUTPUT
LC_ALL=C exec grep -E '^.{28,32}(INSERT INTO TESTDTA\.F|UPDATE TESTDTA\.F|DELETE FROM TESTDTA\.F)' "$1" >"$2"
