#!/usr/bin/env bash
# scripts/fuzz.sh [TARGET|all] [SECONDS]: builds the libFuzzer targets (clang, ASan+UBSan, in
# ./build-sanitize) and runs one target, or each in turn, for SECONDS (default 60). Inputs that grow
# the coverage collect in build-sanitize/corpus/TARGET; an input that fails is kept in
# build-sanitize/findings/TARGET/ and ends the script with a non-zero status.
# FUZZ_MERGE=1 afterwards merges the grown corpus, minimised, into fuzz/corpus/TARGET for the tree.
# FUZZ_RUNS=N ends a run after N executions when that comes before SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(dump archive codepage version wavjoin)
target=${1:-all}
seconds=${2:-60}
if [ "$target" != all ] && [[ ! " ${targets[*]} " =~ " $target " ]]; then
  echo "usage: scripts/fuzz.sh [${targets[*]// /|}|all] [SECONDS]" >&2
  exit 2
fi
[ "$target" = all ] && run=("${targets[@]}") || run=("$target")

scripts/build-sanitized.sh "${run[@]/#/fuzz_}"

source scripts/sanitizer-options.sh

declare -A maxLength=([dump]=65536 [archive]=65536 [codepage]=4096 [version]=4096 [wavjoin]=65536)
for t in "${run[@]}"; do
  corpus=build-sanitize/corpus/$t
  findings=build-sanitize/findings/$t
  mkdir -p "$corpus" "$findings"
  kept=()
  [ -d "fuzz/corpus/$t" ] && kept=("fuzz/corpus/$t")
  options=(-max_total_time="$seconds" -max_len="${maxLength[$t]}" -timeout=10 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$t" = dump ] || [ "$t" = archive ] && options+=(-dict=fuzz/dump.dict)
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  echo "== fuzz_$t for $seconds s"
  build-sanitize/fuzz/fuzz_$t "${options[@]}" "$corpus" "fuzz/seeds/$t" "${kept[@]}" 2>"build-sanitize/fuzz_$t.log" || {
    tail -n 60 "build-sanitize/fuzz_$t.log" >&2
    echo "fuzz_$t found a fault: the input is in $findings/" >&2
    exit 1
  }
  grep -E '^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|cov:' "build-sanitize/fuzz_$t.log" | tail -n 2
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    mkdir -p "fuzz/corpus/$t"
    build-sanitize/fuzz/fuzz_$t -merge=1 -max_len="${maxLength[$t]}" "fuzz/corpus/$t" "$corpus" 2>/dev/null
    echo "fuzz/corpus/$t: $(ls "fuzz/corpus/$t" | wc -l) inputs, $(du -sh "fuzz/corpus/$t" | cut -f1)"
  fi
done
