#!/usr/bin/env bash
# Times corvalen-extract, the window's run, the machine's limit and the tools
# a user would reach for instead, on the same warm logs in one run, and
# prints a table of times and ratios (also left in $DIR/results.md).
#
#   bench/run.sh [--quick | --case SIZE SHARE EOL ...] [--runs N] [--rounds R] [--peer-runs N]
#                [--no-peers] [--baseline BIN] [--cold N] [--gzip] [--many] [--dir DIR]
#
#   (nothing) 1 GiB logs with 1, 8, 30 and 100 % statements, LF and CR LF:
#             eight logs, about 40 minutes (sed and rg take minutes each on
#             the larger shares)
#   --quick   only the 1 GiB logs with 8 % statements (LF and CR LF)
#   --case    one log of your choice, e.g. --case 100M 8 crlf (repeatable)
#   --runs N  at most N timed runs per command of ours and dd and cat
#             (default 10); each runs at least 3 times and, below N, until
#             3 seconds have passed
#   --rounds R  times our rows and dd and cat R times in turn (default 1),
#             --runs each time: a neighbour that loads the machine for a
#             minute then slows every command a little instead of one a lot
#   --peer-runs N  timed runs of grep, sed and rg (default 1: they take 3 to
#             100 times as long, and their place is not in doubt)
#   --no-peers  leave out grep, sed and rg (the ratios to cat and wc -l
#             do not need them)
#   --baseline BIN  also time BIN --progress none, an earlier build of
#             corvalen-extract, in the same hyperfine run as ours
#   --cold N  then N runs each, in turn, of cat and corvalen-extract --progress none
#             (and the baseline) on the 8 % LF log (or the first log) with the page cache
#             dropped before every run; needs root (/proc/sys/vm/drop_caches)
#   --gzip    then the 8 % LF log gzip-compressed: read by name, through
#             zcat, and by zgrep (in the whole set without --case or --quick)
#   --many    then 16 logs of 64 MiB (8 %, LF) in one run, against one run
#             per log (in the whole set too)
#   --dir DIR where logs, outputs and the build go (default
#             /tmp/corvalen-bench; about 9 GiB for the whole set)
#
# Needs hyperfine, ripgrep, GNU grep and sed, /usr/bin/time, python3, cmake,
# ninja; the window's row needs Qt 6 (else it is left out).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR=/tmp/corvalen-bench
RUNS=10
ROUNDS=1
PEER_RUNS=1
PEERS_ON=1
BASELINE=
COLD=0
GZIP=0
MANY=0
CASES=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) CASES+=(1G 8 lf 1G 8 crlf) ;;
    --case) [ $# -ge 4 ] || { echo "$0: --case SIZE SHARE EOL" >&2; exit 2; }
      CASES+=("$2" "$3" "$4"); shift 3 ;;
    --runs) RUNS=$2; shift ;;
    --rounds) ROUNDS=$2; shift ;;
    --peer-runs) PEER_RUNS=$2; shift ;;
    --no-peers) PEERS_ON=0 ;;
    --cold) COLD=$2; shift ;;
    --gzip) GZIP=1 ;;
    --many) MANY=1 ;;
    --baseline) BASELINE=$(realpath "$2"); shift ;;
    --dir) DIR=$2; shift ;;
    *) echo "usage: $0 [--quick | --case SIZE SHARE EOL ...] [--runs N] [--rounds R] [--peer-runs N] [--no-peers] [--baseline BIN] [--cold N] [--gzip] [--many] [--dir DIR]" >&2
      exit 2 ;;
  esac
  shift
done
TOOLS="hyperfine dd cat wc script python3 cmake ninja"
[ "$PEERS_ON" = 1 ] && TOOLS="$TOOLS rg grep sed"
[ "$GZIP" = 1 ] && TOOLS="$TOOLS gzip zcat zgrep"
for tool in $TOOLS; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

mkdir -p "$DIR/logs" "$DIR/out" "$DIR/json"
BUILD=$DIR/build
BIN=$BUILD/bin
PEERS=$ROOT/bench/peers

# The build users get (scripts/start.sh builds RelWithDebInfo too).
configure() {  # ON or OFF
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCORVALEN_BUILD_UI="$1" >"$DIR/configure.log" 2>&1
}
UI=ON
# A build left by another clone cannot be configured again from this one:
# it is made anew, and only a missing Qt leaves the window out.
if ! configure ON && ! { rm -rf "$BUILD" && configure ON; }; then
  grep -q Qt6 "$DIR/configure.log" || { cat "$DIR/configure.log" >&2; exit 1; }
  UI=OFF
  rm -rf "$BUILD"
  configure OFF || { cat "$DIR/configure.log" >&2; exit 1; }
fi
TARGETS="corvalen-extract corvalen-loggen corvalen-bench-cpu"
[ "$UI" = ON ] && TARGETS="$TARGETS corvalen-bench-window"
cmake --build "$BUILD" --target $TARGETS >"$DIR/build.log" 2>&1 || { cat "$DIR/build.log" >&2; exit 1; }
[ "$UI" = ON ] || echo "note: no Qt 6 here, the window's row is left out" >&2

# Logs are made once per seed and kept; the generator prints how many
# statements the defaults should find in each.
make_log() {  # name size share eol [seed]
  local log=$DIR/logs/$1.log
  if [ ! -s "$log" ] || [ ! -s "$log.count" ]; then
    "$BIN/corvalen-loggen" --size "$2" --share "$3" --eol "$4" --seed "${5:-1}" "$log" >"$log.count"
  fi
  echo "$log"
}

RESULTS=$DIR/results.md
: >"$RESULTS"
FAILED=0

# Each tool's statements, left by its timed run, must be the extractor's.
check_outputs() {  # log
  local log=$1 expected
  expected=$(cat "$log.count")
  tr -d '\r' <"$DIR/expected.txt" >"$DIR/out/extract.lf"
  local found
  found=$(wc -l <"$DIR/expected.txt")
  if [ "$found" -ne "$expected" ]; then
    echo "FAILED: corvalen-extract found $found statements in $log, the generator wrote $expected" >&2
    FAILED=1
  fi
  if [ "$(wc -l <"$DIR/out/grep.txt")" -ne "$expected" ]; then
    echo "FAILED: grep selects another number of lines in $log" >&2
    FAILED=1
  fi
  for peer in sed rg; do
    tr -d '\r' <"$DIR/out/$peer.txt" | cmp -s "$DIR/out/extract.lf" - || {
      echo "FAILED: $peer's statements differ from corvalen-extract's in $log" >&2
      FAILED=1
    }
  done
  rm -f "$DIR"/out/*
}

# hyperfine with the given arguments ROUNDS times in turn, each round into
# $DIR/json/NAME.rK.json (older rounds of NAME, and its runs' processor
# times in NAME.cpu, removed first); stops at the first round that fails,
# its output in $DIR/json/NAME.txt.
in_rounds() {  # name rounds hyperfine-arguments...
  local name=$1 rounds=$2 round
  shift 2
  rm -f "$DIR/json/$name".json "$DIR/json/$name".r*.json "$DIR/json/$name".cpu
  for ((round = 1; round <= rounds; round++)); do
    hyperfine -N --style basic --export-json "$DIR/json/$name.r$round.json" "$@" >"$DIR/json/$name.txt" 2>&1 ||
      return 1
  done
}

bench_case() {  # name size share eol
  local log
  log=$(make_log "$1" "$2" "$3" "$4")
  "$BIN/corvalen-extract" --progress none "$log" "$DIR/expected.txt"
  if [ "$UI" = ON ]; then
    env QT_QPA_PLATFORM=offscreen timeout 600 "$BIN/corvalen-bench-window" "$log" "$DIR/out/window.txt" \
      2>"$DIR/window.log" || {
      echo "FAILED: the window's run on $log" >&2
      FAILED=1
    }
    cmp -s "$DIR/expected.txt" "$DIR/out/window.txt" || {
      echo "FAILED: the window's statements differ from corvalen-extract's in $log" >&2
      FAILED=1
    }
    rm -f "$DIR/out/window.txt"
  fi
  cat "$log" >/dev/null  # warm
  local out=$DIR/out/result.txt
  local cmds=(
    -n "dd bs=10000" "dd if=$log of=/dev/null bs=10000 status=none"
    -n "cat" "cat $log"
    -n "wc -l" "wc -l $log"
    -n "dd bs=10000, then the statements written" "sh -c 'dd if=$log of=/dev/null bs=10000 status=none && cat $DIR/expected.txt >$out'"
    -n "extract --progress none" "$BIN/corvalen-extract --progress none $log $out"
    -n "extract --progress lines" "$BIN/corvalen-extract --progress lines $log $out"
    -n "extract --progress auto, stderr not a terminal" "$BIN/corvalen-extract --progress auto $log $out"
    -n "extract --progress auto, on a terminal (script)" "script -qec '$BIN/corvalen-extract --progress auto $log $out' /dev/null"
    -n "script alone, running true" "script -qec true /dev/null"
  )
  # The window's start-up alone (Qt's, and the window's first paint), so
  # that what its progress costs can be told apart from it.
  : >"$DIR/logs/empty.log"
  [ "$UI" = ON ] && cmds+=(-n "window (offscreen)" "env QT_QPA_PLATFORM=offscreen $BIN/corvalen-bench-window $log $out"
    -n "window (offscreen), an empty log" "env QT_QPA_PLATFORM=offscreen $BIN/corvalen-bench-window $DIR/logs/empty.log $out")
  [ -n "$BASELINE" ] && cmds+=(-n "baseline --progress none" "$BASELINE --progress none $log $out")
  # Each run's own processor time, noted by corvalen-bench-cpu beside the
  # rounds' JSON: table.py judges by its median, which a run slowed by the
  # host (see "Where the time goes") does not move as it moves the mean.
  local i
  for ((i = 0; i < ${#cmds[@]}; i += 3)); do
    cmds[i + 2]="$BIN/corvalen-bench-cpu $DIR/json/$1.cpu '${cmds[i + 1]}' ${cmds[i + 2]}"
  done
  # Output goes to a fresh file each time: a run never waits on the writing
  # back of the previous run's output.
  in_rounds "$1" "$ROUNDS" --warmup 1 --min-runs 3 --max-runs "$RUNS" --prepare "rm -f $out" "${cmds[@]}" ||
    { cat "$DIR/json/$1.txt" >&2; exit 1; }
  local tables=("$DIR/json/$1".r*.json)
  rm -f "$out"
  if [ "$PEERS_ON" = 0 ]; then
    tr -d '\r' <"$DIR/expected.txt" | wc -l | grep -qx "$(cat "$log.count")" ||
      { echo "FAILED: corvalen-extract found another number of statements in $log" >&2; FAILED=1; }
    python3 "$ROOT/bench/table.py" "$1 ($(stat -c %s "$log") bytes, $(cat "$log.count") statements)" \
      "${tables[@]}" | tee -a "$RESULTS"
    rm -f "$DIR/expected.txt"
    return
  fi
  # The peers, right after, each into its own file, checked once timed.
  local peers=()
  for peer in grep sed rg; do
    local flags
    case $peer in grep) flags=-E ;; sed) flags=-nE ;; rg) flags=-r ;; esac
    peers+=(-n "$peer $flags" "sh $PEERS/$peer.sh $log $DIR/out/$peer.txt" --prepare "rm -f $DIR/out/$peer.txt")
  done
  hyperfine -N --style basic --runs "$PEER_RUNS" --export-json "$DIR/json/$1-peers.json" "${peers[@]}" \
    >"$DIR/json/$1-peers.txt" 2>&1 || { cat "$DIR/json/$1-peers.txt" >&2; exit 1; }
  check_outputs "$log"
  python3 "$ROOT/bench/table.py" "$1 ($(stat -c %s "$log") bytes, $(cat "$log.count") statements)" \
    "${tables[@]}" "$DIR/json/$1-peers.json" | tee -a "$RESULTS"
  rm -f "$DIR/expected.txt"
}

# Nothing asked: the whole set. --gzip or --many alone: only those.
if [ ${#CASES[@]} -eq 0 ] && [ "$GZIP$MANY" = 00 ]; then
  GZIP=1 MANY=1
  for size in 1G; do
    for share in 1 8 30 100; do
      for eol in lf crlf; do
        CASES+=("$size" "$share" "$eol")
      done
    done
  done
fi
for ((i = 0; i < ${#CASES[@]}; i += 3)); do
  size=${CASES[i]} share=${CASES[i + 1]} eol=${CASES[i + 2]}
  bench_case "$(echo "$size" | tr MGK mgk)-$share-$eol" "$size" "$share" "$eol"
done

summary=()
for ((i = 0; i < ${#CASES[@]}; i += 3)); do
  name=$(echo "${CASES[i]}" | tr MGK mgk)-${CASES[i + 1]}-${CASES[i + 2]}
  files=$(ls "$DIR/json/$name".r*.json | paste -sd,)
  [ "$PEERS_ON" = 1 ] && files=$files,$DIR/json/$name-peers.json
  summary+=("$name=$files")
done
[ ${#summary[@]} -eq 0 ] ||
  { echo "### All logs"; echo; python3 "$ROOT/bench/table.py" --summary "${summary[@]}"; } | tee -a "$RESULTS"

# Cold: the disk is the limit. Each run reads the log from the disk, its
# pages dropped from the cache first; the output goes to a fresh file.
if [ "$COLD" -gt 0 ]; then
  # The 8 % LF log when it was timed, else the first.
  name=1g-8-lf
  [ ${#CASES[@]} -gt 0 ] && name=$(echo "${CASES[0]}" | tr MGK mgk)-${CASES[1]}-${CASES[2]}
  [ -s "$DIR/json/1g-8-lf.r1.json" ] && [ -s "$DIR/logs/1g-8-lf.log" ] && name=1g-8-lf
  log=$DIR/logs/$name.log
  out=$DIR/out/result.txt
  drop="sh -c 'rm -f $out; sync; echo 3 >/proc/sys/vm/drop_caches'"
  cold=(-n "cat, cold" "cat $log" -n "extract --progress none, cold" "$BIN/corvalen-extract --progress none $log $out")
  [ -n "$BASELINE" ] && cold+=(-n "baseline --progress none, cold" "$BASELINE --progress none $log $out")
  # One run of each command in turn, N times: a cold run takes long enough
  # for the machine's neighbours to change under it.
  if in_rounds "$name-cold" "$COLD" --runs 1 --prepare "$drop" "${cold[@]}"; then
    { echo "### $name with the page cache dropped before every run"; echo
      python3 "$ROOT/bench/table.py" --cold "$DIR/json/$name-cold".r*.json --warm "$DIR/json/$name".r*.json
    } | tee -a "$RESULTS"
  else
    echo "note: the cold runs failed (dropping the page cache needs root); see $DIR/json/$name-cold.txt" >&2
  fi
  rm -f "$out"
fi

# The same log gzip-compressed (made once, gzip's default level): read by
# name, through zcat and a pipe, and by zgrep; each row's statements checked.
if [ "$GZIP" = 1 ]; then
  log=$(make_log 1g-8-lf 1G 8 lf)
  [ -s "$log.gz" ] || gzip -c "$log" >"$log.gz"
  out=$DIR/out/result.txt
  "$BIN/corvalen-extract" --progress none "$log" "$DIR/expected.txt"
  in_rounds 1g-8-lf-gzip "$ROUNDS" --warmup 1 --min-runs 3 --max-runs "$RUNS" --prepare "rm -f $out" \
    -n "zcat" "zcat $log.gz" \
    -n "extract LOG.gz" "$BIN/corvalen-extract --progress none $log.gz $out" \
    -n "zcat LOG.gz, piped to extract -" "sh -c 'zcat $log.gz | $BIN/corvalen-extract --progress none - $out'" \
    -n "zgrep -E" "sh $PEERS/zgrep.sh $log.gz $out" || { cat "$DIR/json/1g-8-lf-gzip.txt" >&2; exit 1; }
  rm -f "$out"
  "$BIN/corvalen-extract" --progress none "$log.gz" "$out"
  cmp -s "$out" "$DIR/expected.txt" || { echo "FAILED: the statements of $log.gz differ from $log's" >&2; FAILED=1; }
  sh "$PEERS/zgrep.sh" "$log.gz" "$out"
  [ "$(wc -l <"$out")" -eq "$(cat "$log.count")" ] || { echo "FAILED: zgrep selects another number of lines" >&2; FAILED=1; }
  rm -f "$out" "$DIR/expected.txt"
  python3 "$ROOT/bench/table.py" --rows "1g-8-lf.log.gz ($(stat -c %s "$log.gz") bytes compressed, $(cat "$log.count") statements)" \
    "extract LOG.gz" "$DIR/json/1g-8-lf-gzip".r*.json | tee -a "$RESULTS"
fi

# Sixteen logs of 64 MiB, as a server's processes leave them: one run over
# all of them against a run per log, the same statements from both.
if [ "$MANY" = 1 ]; then
  many=()
  for i in $(seq 1 16); do many+=("$(make_log "64m-8-lf-$i" 64M 8 lf "$i")"); done
  out=$DIR/out/result.txt
  in_rounds 16x64m "$ROUNDS" --warmup 1 --min-runs 3 --max-runs "$RUNS" --prepare "rm -f $out" \
    -n "cat, 16 logs" "cat ${many[*]}" \
    -n "extract -o OUT 16 logs" "$BIN/corvalen-extract --progress none -o $out ${many[*]}" \
    -n "extract, one run per log" "sh -c 'for log in ${many[*]}; do $BIN/corvalen-extract --progress none \$log -; done >$out'" \
    || { cat "$DIR/json/16x64m.txt" >&2; exit 1; }
  rm -f "$out"
  "$BIN/corvalen-extract" --progress none -o "$out" "${many[@]}"
  for log in "${many[@]}"; do "$BIN/corvalen-extract" --progress none "$log" -; done >"$DIR/expected.txt"
  cmp -s "$out" "$DIR/expected.txt" || { echo "FAILED: one run over 16 logs differs from a run per log" >&2; FAILED=1; }
  rm -f "$out" "$DIR/expected.txt"
  python3 "$ROOT/bench/table.py" --rows "16 logs of 64 MiB (8 %, LF)" "extract -o OUT 16 logs" \
    "$DIR/json/16x64m".r*.json | tee -a "$RESULTS"
fi

# Peak memory: independent of the log's size and of its lines' length.
{
  echo "### Peak memory of corvalen-extract (max RSS)"
  echo
  echo "| log | max RSS |"
  echo "|---|---|"
  one_line=$DIR/logs/one-line-1g.log
  [ -s "$one_line" ] || "$BIN/corvalen-loggen" --one-line --size 1G "$one_line" >"$one_line.count"
  for log in "$DIR"/logs/*.log; do
    for mode in none lines; do
      rss=$(/usr/bin/time -f %M "$BIN/corvalen-extract" --progress $mode "$log" "$DIR/out/rss.txt" 2>&1 >/dev/null | tail -1)
      echo "| $(basename "$log"), --progress $mode | $((rss / 1024)).$(( (rss % 1024) * 10 / 1024 )) MiB ($rss KiB) |"
    done
  done
  rm -f "$DIR/out/rss.txt"
  echo
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
    "$(free -g | awk '/Mem:/ {print $2}') GiB; $(uname -sr); $(date -u '+%Y-%m-%d %H:%M UTC')"
} | tee -a "$RESULTS"

echo "(table in $RESULTS)"
exit "$FAILED"
