#!/usr/bin/env bash
# The backup library against its references, each in the same run:
#  - NIGHTS (30) nightly backups of NIGHT_MESSAGES (20,000) messages, each night 3 % of them new and as
#    many of the oldest gone: `find --all-backups` across all of them against the same find in the
#    newest backup alone (goal: at most 2x), and the library's disk against the newest backup's store
#    (goal: at most 1.5x);
#  - `diff` of two backups of DIFF_MESSAGES (200,000) messages, 97 % shared, against sqlite3 reading
#    both backups' object ids out of their stores (goal: at most 2x);
#  - `use` of an unchanged listed backup against its import (goal: at most 5 %), for the newest night
#    and for a backup of DIFF_MESSAGES messages (the cost of `use` does not grow with the backup).
# Messages carry no audio (a header block each), as only the dump is read into the library.
# Usage: bench/library.sh WORK_DIR (the app folder in build/app is built by bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stats.sh
work=$1
app=build/app
runs=${RUNS_LIBRARY:-5}
nights=${NIGHTS:-30}
per_night=${NIGHT_MESSAGES:-20000}
diff_messages=${DIFF_MESSAGES:-200000}
change=$(( per_night * 3 / 100 ))

rm -rf "$work/library-app" && mkdir -p "$work/library-app"
cp "$app/dredgewell-cli" "$app/EmptyMessages.mdb" "$work/library-app/"
cli="$work/library-app/dredgewell-cli"
export XDG_CONFIG_HOME="$work/library-config"
rm -rf "$XDG_CONFIG_HOME"

# Night n (from 1) holds messages (n-1)*change .. (n-1)*change + per_night - 1 of one site's stream.
echo "  writing $nights nightly backups of $per_night messages ($change new a night)"
for n in $(seq "$nights"); do
  backup="$work/nights/$(printf '%02d' "$n")/backup.tar"
  mkdir -p "$(dirname "$backup")"
  gone=$(( (n - 1) * change ))
  drop=()
  [ "$gone" -gt 0 ] && drop=(--drop "0-$(( gone - 1 ))")
  [ -f "$backup" ] || "$app/make-sample-backup" --messages $(( gone + per_night )) --owners 200 --audio-kb 0 \
                        "${drop[@]}" "$backup" >/dev/null
done
start=$EPOCHREALTIME
"$cli" add "$work/nights" >/dev/null 2>"$work/add.txt"
echo "  added $nights backups in $(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", e - s }') s"
newest="$work/nights/$(printf '%02d' "$nights")/backup.tar"
"$cli" import "$newest" >/dev/null 2>&1
store="$work/library-app/MessageMDBs/backup.tar.MDB"
catalog="$work/library-app/BackupLibrary.db"

ratios=()
for i in $(seq "$runs"); do
  read -r t_one _ < <(wall_and_peak "$cli" find --from zoe)
  read -r t_all _ < <(wall_and_peak "$cli" find --all-backups --from zoe)
  echo "  run $i: find --from zoe in the newest ${t_one} s | across $nights backups ${t_all} s"
  ratios+=("$(awk "BEGIN { print $t_all / $t_one }")")
done
echo "  hits: $("$cli" find --from zoe | wc -l) in the newest, $("$cli" find --all-backups --from zoe | wc -l) across all"
echo "  find across/in the newest: $(median_spread "${ratios[@]}") (goal: at most 2)"
store_bytes=$(stat -c %s "$store")
catalog_bytes=$(stat -c %s "$catalog")
awk -v c="$catalog_bytes" -v s="$store_bytes" -v n="$nights" 'BEGIN {
  printf "  disk: library of %d backups %.1f MB, the newest store %.1f MB: library/store %.2f (goal: at most 1.5)\n", n, c / 1e6, s / 1e6, c / s }'

# use_beside_import BACKUP LABEL: `use` of the unchanged BACKUP against its import, runs times.
use_beside_import() {
  local ratios=() i t_import t_use
  for i in $(seq "$runs"); do
    read -r t_import _ < <(wall_and_peak "$cli" import "$1")
    read -r t_use _ < <(wall_and_peak "$cli" use "$1")
    echo "  run $i: import of $2 ${t_import} s | use of it unchanged ${t_use} s"
    ratios+=("$(awk "BEGIN { print $t_use / $t_import }")")
  done
  echo "  use/import, $2: $(median_spread "${ratios[@]}") (goal: at most 0.05)"
}
use_beside_import "$newest" "the newest night ($per_night messages)"

echo "  writing two backups of $diff_messages messages, 97 % shared"
change=$(( diff_messages * 3 / 100 ))
older="$work/diff/older.tar"
newer="$work/diff/newer.tar"
mkdir -p "$work/diff"
[ -f "$older" ] || "$app/make-sample-backup" --messages "$diff_messages" --owners 2000 --audio-kb 0 "$older" >/dev/null
[ -f "$newer" ] || "$app/make-sample-backup" --messages $(( diff_messages + change )) --owners 2000 --audio-kb 0 \
                     --drop "0-$(( change - 1 ))" "$newer" >/dev/null
"$cli" add "$older" "$newer" >/dev/null 2>&1
stores="$work/library-app/MessageMDBs"
ratios=()
for i in $(seq "$runs"); do
  read -r t_ref _ < <(wall_and_peak sqlite3 "$stores/older.tar.MDB" \
                        "ATTACH '$stores/newer.tar.MDB' AS newer; SELECT MessageObjectID FROM Messages; SELECT MessageObjectID FROM newer.Messages")
  read -r t_diff _ < <(wall_and_peak "$cli" diff "$older" "$newer")
  echo "  run $i: sqlite3 reading both backups' object ids ${t_ref} s | diff ${t_diff} s"
  ratios+=("$(awk "BEGIN { print $t_diff / $t_ref }")")
done
echo "  diff lines: $("$cli" diff "$older" "$newer" | wc -l) (expected $(( 2 * change )))"
echo "  diff/sqlite3: $(median_spread "${ratios[@]}") (goal: at most 2)"

use_beside_import "$older" "$diff_messages messages"
