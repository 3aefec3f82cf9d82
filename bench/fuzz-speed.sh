#!/usr/bin/env bash
# Executions per second of the fuzz targets under AddressSanitizer (build-sanitize, made by
# scripts/build-sanitized.sh), each fed its kept corpus and seeds for SECONDS, against the `version`
# target, which parses a short text and touches no file: how close a target comes to the cost of the
# harness itself.
# Usage: bench/fuzz-speed.sh WORK_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stats.sh
source scripts/sanitizer-options.sh
work=$1
seconds=${2:-${FUZZ_SECONDS:-20}}
runs=${RUNS_FUZZ:-3}
nice -n 19 scripts/build-sanitized.sh fuzz_dump fuzz_archive fuzz_version >/dev/null

speed() { # target: executions per second of one run, on a scratch copy of its corpus
  local t=$1 corpus="$work/fuzz-corpus/$1"
  rm -rf "$corpus" && mkdir -p "$corpus"
  local inputs=("fuzz/seeds/$t")
  [ -d "fuzz/corpus/$t" ] && inputs+=("fuzz/corpus/$t")
  local dict=()
  [ "$t" = version ] || dict=(-dict=fuzz/dump.dict)
  nice -n 19 build-sanitize/fuzz/fuzz_"$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    "${dict[@]}" "$corpus" "${inputs[@]}" 2>&1 | awk '/stat::average_exec_per_sec/ { print $2 }'
}

declare -A goal=([dump]=2000 [archive]=1000) execs=()
for i in $(seq "$runs"); do
  line="  run $i:"
  for t in version dump archive; do
    e=$(speed "$t")
    execs[$t]="${execs[$t]:-} $e"
    line+=" $t $e"
  done
  echo "$line exec/s"
done
read -r -a version <<<"${execs[version]}"
for t in dump archive; do
  read -r -a list <<<"${execs[$t]}"
  ratios=()
  for j in "${!list[@]}"; do ratios+=("$(awk "BEGIN { print ${list[$j]} / ${version[$j]} }")"); done
  echo "  $t: $(median_spread "${list[@]}") exec/s (goal: at least ${goal[$t]}); of version's: $(median_spread "${ratios[@]}")"
done
