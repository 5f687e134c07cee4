#!/bin/sh
# Runs a Windows program under Wine for the tests: Wine's own diagnostics
# would otherwise mix with the standard error the tests compare.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec "$@"
