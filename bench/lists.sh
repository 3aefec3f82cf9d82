#!/usr/bin/env bash
# Lists on the command line against sqlite3 printing the same rows from the same store: `messages`
# of an owner with 50,000 messages, and `find --from zoe` over them. Prints each run's times, the
# peak memory of dredgewell-cli, and the ratio's median and spread.
# Usage: bench/lists.sh WORK_DIR (the app folder in build/app is built by bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stats.sh
work=$1
app=build/app
runs=${RUNS_LISTS:-5}
messages=${LIST_MESSAGES:-50000}
owner=ann.smith@velvox.example.com
backup="$work/lists.tar"
[ -f "$backup" ] || "$app/make-sample-backup" --messages "$messages" --owners 1 --audio-kb 1 "$backup" >/dev/null
rm -rf "$work/lists-app" && mkdir -p "$work/lists-app"
cp "$app/dredgewell-cli" "$app/EmptyMessages.mdb" "$work/lists-app/"
cli="$work/lists-app/dredgewell-cli"
"$cli" import "$backup" >/dev/null 2>&1
store=$(find "$work/lists-app" -name 'lists.tar.MDB' | head -n 1)
rows=$("$cli" messages "$owner" | wc -l)
found=$("$cli" find --from zoe | wc -l)
echo "  store of $rows messages for $owner; find --from zoe: $found rows"

compare() { # label, reference SQL, then the dredgewell-cli arguments
  local label=$1 sql=$2
  shift 2
  local ratios=() peaks=()
  for i in $(seq "$runs"); do
    read -r t_ref _ < <(wall_and_peak sqlite3 -separator $'\t' "$store" "$sql")
    read -r t_cli m_cli < <(wall_and_peak "$cli" "$@")
    echo "  run $i: sqlite3 ${t_ref} s | dredgewell-cli $label ${t_cli} s, ${m_cli} MB peak"
    ratios+=("$(awk "BEGIN { print $t_cli / $t_ref }")")
    peaks+=("$m_cli")
  done
  echo "  $label/sqlite3: $(median_spread "${ratios[@]}") (goal: at most 2); peak $(median_spread "${peaks[@]}") MB (goal: at most 40)"
}
compare "messages" "SELECT * FROM Messages WHERE ToAddress = '$owner' COLLATE NOCASE" messages "$owner"
compare "find --from zoe" "SELECT ToAddress, * FROM Messages WHERE FromAddress LIKE '%zoe%' OR FromDisplayName LIKE '%zoe%' ORDER BY ToAddress, ArrivalTime" find --from zoe
