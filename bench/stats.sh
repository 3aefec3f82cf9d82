# Sourced by the benchmark scripts: the median and spread of a list of numbers.
# median_spread 1.2 0.9 1.4  ->  "1.20 (0.90-1.40)"
median_spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

# Prints "<wall s> <peak RSS MB>" of a command whose output goes to /dev/null (/usr/bin/time -v).
wall_and_peak() {
  local report
  report=$(mktemp)
  /usr/bin/time -v "$@" 2>"$report" >/dev/null
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s }
              /Maximum resident set size/ { m = $2 / 1024 } END { printf "%.3f %.0f\n", w, m }' "$report"
  rm -f "$report"
}
