#!/usr/bin/env bash
# Export of every message of one owner, against GNU tar extracting those messages' members from the
# same backup (one pass, member list given) plus wavcat joining the parts of each message that has
# more than one, with the beep between them, as the export does (wavcat joins three files at a time).
# Usage: bench/export.sh WORK_DIR (the app folder in build/app is built by bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stats.sh
work=$1
app=build/app
runs=${RUNS_EXPORT:-3}
messages=${EXPORT_MESSAGES:-5000}
owner=ann.smith@velvox.example.com
backup="$work/export.tar"
# Two owners: the exported one has half of the backup's messages.
[ -f "$backup" ] || "$app/make-sample-backup" --messages $((messages * 2)) --owners 2 --audio-kb 8 "$backup" >/dev/null
rm -rf "$work/export-app" && mkdir -p "$work/export-app"
cp "$app/dredgewell-cli" "$app/EmptyMessages.mdb" "$app/wavcat" "$app/beep.wav" "$work/export-app/"
cli="$work/export-app/dredgewell-cli"
"$cli" import "$backup" >/dev/null 2>&1
# The owner's object ids, and the members named after them, in archive order.
"$cli" messages "$owner" | cut -f4 >"$work/export-ids.txt"
tar -tf "$backup" | grep -F -f "$work/export-ids.txt" >"$work/export-members.txt"
echo "  $(wc -l <"$work/export-ids.txt") messages of $owner, $(wc -l <"$work/export-members.txt") members," \
     "backup of $(tar -tf "$backup" | wc -l) members"

reference() { # tar, then one wavcat per message of several parts
  rm -rf "$work/export-ref" && mkdir -p "$work/export-ref"
  local start
  start=$(date +%s.%N)
  tar -xf "$backup" -C "$work/export-ref" -T "$work/export-members.txt"
  t_tar=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
  local folder="$work/export-ref/quorvel/messages"
  while read -r id; do
    local parts=("$folder/${id}"_part*.wav)
    # wavcat joins three files: part 1, beep, part 2; a third part is joined to that in a second run.
    local joined=${parts[0]} n=0 p
    for p in "${parts[@]:1}"; do
      n=$((n + 1))
      "$app/wavcat" "$joined" "$app/beep.wav" "$p" "$work/export-ref/$id.$n.wav"
      joined="$work/export-ref/$id.$n.wav"
    done
  done <"$work/export-ids.txt"
}

ratios=() tar_ratios=()
for i in $(seq "$runs"); do
  rm -rf "$work/export-out"
  start=$(date +%s.%N); reference; t_ref=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
  read -r t_cli m_cli < <(wall_and_peak "$cli" export --owner "$owner" --to "$work/export-out")
  echo "  run $i: tar + wavcat $(printf '%.2f' "$t_ref") s (tar alone $(printf '%.2f' "$t_tar") s)" \
       "| dredgewell-cli export ${t_cli} s, ${m_cli} MB peak, $(ls "$work/export-out" | wc -l) files"
  ratios+=("$(awk "BEGIN { print $t_cli / $t_ref }")")
  tar_ratios+=("$(awk "BEGIN { print $t_cli / $t_tar }")")
done
echo "  export/(tar + wavcat): $(median_spread "${ratios[@]}") (goal: at most 3); export/(tar alone): $(median_spread "${tar_ratios[@]}")"
