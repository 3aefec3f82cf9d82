# Sourced by the benchmark scripts: the median and spread of a list of numbers.
# median_spread 1.2 0.9 1.4  ->  "1.20 (0.90-1.40)"
median_spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

# Prints "<wall s> <peak RSS MB>" of a command whose output goes to /dev/null: the time to the
# microsecond (GNU time's own is in hundredths), the peak from GNU time.
wall_and_peak() {
  local report start end
  report=$(mktemp)
  start=$EPOCHREALTIME
  /usr/bin/time -v "$@" 2>"$report" >/dev/null
  end=$EPOCHREALTIME
  awk -F': ' -v s="$start" -v e="$end" '/Maximum resident set size/ { m = $2 / 1024 }
              END { printf "%.3f %.0f\n", e - s, m }' "$report"
  rm -f "$report"
}
