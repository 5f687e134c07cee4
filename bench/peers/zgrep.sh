#!/bin/sh
# The lines of a gzip log that hold a statement at the column, as zgrep finds
# them (no cut, no separator).
# Usage: zgrep.sh INPUT.gz OUTPUT
LC_ALL=C exec zgrep -E '^.{28,32}(INSERT INTO TESTDTA\.F|UPDATE TESTDTA\.F|DELETE FROM TESTDTA\.F)' "$1" >"$2"
