#!/usr/bin/env bash
# Builds Corvalen and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset default
cmake --build --preset default
# Until the window is built, show the extractor at work on the sample log.
build/bin/corvalen-extract --progress lines docs/sample/JDEDEBUG.LOG build/JDEDEBUG_SQL.LOG
cat build/JDEDEBUG_SQL.LOG
