#!/usr/bin/env bash
# Runs the Linux and the Windows corvalen-extract on the same generated logs
# with the same settings: statements files, progress lines (standard error)
# and exit statuses must be byte for byte the same.
# Usage: compare-with-linux.sh LINUX_EXTRACT WINDOWS_EXTRACT [RUNNER...]
# RUNNER (Wine, say) is put before the Windows program.
set -euo pipefail
[ $# -ge 2 ] || { echo "Usage: $0 LINUX_EXTRACT WINDOWS_EXTRACT [RUNNER...]" >&2; exit 2; }
linux=$1
windows=$2
shift 2
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d /tmp/corvalen-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs" "$work/linux" "$work/windows"
"${CORVALEN_HOST_CXX:-c++}" -std=c++20 -O2 -I "$here/../support" -o "$work/generate" "$here/GenerateLogs.cpp" \
  "$here/../support/GeneratedLogs.cpp"
"$work/generate" "$work/logs"

# The Windows program sees the Unix root as drive Z:.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

settings=(
  ""
  "--position=1 --separator="
  "--position=\$1D --insert=U --update=UP --delete="
  "--position=-3 --separator=;;;; --insert=xyz"
  "--position=30 --update=UPDATE_TESTDTA.F --separator=GO"
  "--position=\$FFFFFFFF --delete=AB"
  "--position=29x"
)

runs=0
failures=0
for log in "$work"/logs/*.log; do
  name=$(basename "$log" .log)
  for i in "${!settings[@]}"; do
    read -r -a options <<<"${settings[$i]}"
    out_l="$work/linux/$name.$i"
    out_w="$work/windows/$name.$i"
    status_l=0
    status_w=0
    "$linux" --progress lines "${options[@]}" "$log" "$out_l.sql" 2>"$out_l.err" || status_l=$?
    "${runner[@]}" "$windows" --progress lines "${options[@]}" "$(windows_path "$log")" \
      "$(windows_path "$out_w.sql")" 2>"$out_w.err" || status_w=$?
    runs=$((runs + 1))
    problem=""
    [ "$status_l" = "$status_w" ] || problem+=" exit status $status_l/$status_w;"
    cmp -s "$out_l.err" "$out_w.err" || problem+=" progress or messages differ;"
    if [ -e "$out_l.sql" ] || [ -e "$out_w.sql" ]; then
      cmp -s "$out_l.sql" "$out_w.sql" 2>/dev/null || problem+=" statements files differ;"
    fi
    if [ -n "$problem" ]; then
      echo "MISMATCH $name with '${settings[$i]}':$problem" >&2
      failures=$((failures + 1))
    fi
  done
done

# The comparison means something only if runs found statements and showed progress.
statements=$(cat "$work"/linux/*.sql | wc -l)
progress=$(cat "$work"/linux/*.err | grep -c '%$' || true)
echo "$runs runs compared, $failures differ; $statements statements and $progress progress lines in all"
[ "$statements" -gt 1000 ] && [ "$progress" -gt 1000 ] || { echo "too little was compared" >&2; exit 1; }
[ "$failures" -eq 0 ]
