#!/usr/bin/env bash
# The Linux corvalen-extract's statements files, with the window's defaults,
# for the generated logs that the Windows window is then run on.
# Usage: linux-statements.sh LINUX_EXTRACT FOLDER  (makes FOLDER/logs, FOLDER/linux)
set -euo pipefail
[ $# -eq 2 ] || { echo "Usage: $0 LINUX_EXTRACT FOLDER" >&2; exit 2; }
extract=$1
folder=$2
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$folder"
mkdir -p "$folder/logs" "$folder/linux"
"${CORVALEN_HOST_CXX:-c++}" -std=c++20 -O2 -I "$here/../support" -o "$folder/generate" "$here/GenerateLogs.cpp" \
  "$here/../support/GeneratedLogs.cpp"
"$folder/generate" "$folder/logs"
for log in "$folder"/logs/*.log; do
  "$extract" --progress none "$log" "$folder/linux/$(basename "$log" .log).sql"
done
echo "$(ls "$folder"/logs | wc -l) logs extracted"
