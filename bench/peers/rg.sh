#!/bin/sh
# The statements, cut at the column, with the separator appended, as
# ripgrep's replacement writes them (the fastest of the forms tried: without
# --only-matching). The lazy column range takes the first position, as the
# extractor does; --no-unicode lets '.' take any byte of an 8-bit log.
# Usage: rg.sh INPUT OUTPUT
exec rg --no-unicode --no-config --no-line-number --no-filename --replace '$1;' \
  '^.{28,32}?((?:INSERT INTO TESTDTA\.F|UPDATE TESTDTA\.F|DELETE FROM TESTDTA\.F)[^\r\n]*)' "$1" >"$2"
