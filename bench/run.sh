#!/usr/bin/env bash
# Benchmarks (not part of the tests). Builds what they need, then prints:
#  (a) one message's files out of a backup of ~40,000 members: through the member index, by a full
#      scan of the archive, and by GNU tar with a wildcard;
#  (b) the whole import of a backup whose dump is ~1 GB, with its peak memory, against GNU tar
#      extracting the dump alone from the same backup;
#  (c) a batch restore of 500 single-part messages of ~60 KB to a local SMTP server, against Python's
#      smtplib sending 500 ready-made messages of the same size over one connection to the same server;
#  (d) `messages` and `find` of an owner with 50,000 messages against sqlite3 printing the same rows
#      (bench/lists.sh);
#  (e) the export of every message of an owner against GNU tar extracting those messages' members plus
#      wavcat joining their parts (bench/export.sh);
#  (f) the fuzz targets' executions per second under AddressSanitizer (bench/fuzz-speed.sh; only when
#      asked for by name, as it builds the sanitized targets);
#  (g) the import of 100,000 messages without audio (records of ~1 KB) and of 200,000 in 2,001 owners,
#      against GNU tar extracting their dumps: the cost of each message, and whether it grows with the store
#      (each import also takes the backup into the backup library: the warm-up into an empty one, the runs
#      the same backup again);
#  (h) the backup library (bench/library.sh): a find across thirty nightly backups against the same find
#      in the newest alone, the library's disk against one store, a diff of two backups of 200,000
#      messages against sqlite3 reading their object ids, reopening an unchanged backup against its import.
# The imports are timed after a warm-up, RUNS_B times (default 3), beside tar in the same round.
# Each figure is a ratio to its reference in the same run: median and spread (lowest-highest) of the runs.
# Usage: bench/run.sh [a|b|c|d|e|f|g|h|all] (default all but f). Scratch space: BENCH_DIR (default: a temporary folder),
# about 4 GB for (b).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target make-sample-backup dw_bench_extract dw_bench_restore dredgewell-cli wavcat dw_app_files >/dev/null
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
trap '[ -z "${BENCH_DIR:-}" ] && rm -rf "$work"' EXIT
# The command-line companion keeps its settings per user: keep them in the scratch folder.
export XDG_CONFIG_HOME="$work/config"
app=build/app
runs=${RUNS:-5}

peak_and_time() { # prints "<wall s> <CPU s (user + system)> <peak RSS MB>" of a command (/usr/bin/time -v)
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s }
              /User time|System time/ { c += $2 }
              /Maximum resident set size/ { m = $2 / 1024 } END { printf "%.2f %.2f %.0f\n", w, c, m }' "$work/time.txt"
}

if [ "$what" = a ] || [ "$what" = all ]; then
  echo "== (a) extraction from a backup of ~40,000 members"
  backup="$work/members.tar"
  "$app/make-sample-backup" --messages 60 --audio-kb 8 --padding 40000 "$backup"
  id=$(tar -tf "$backup" | grep '_part1.wav$' | sed -n '30{s|.*/||; s|_part1.wav||; p}')
  cp "$app/EmptyMessages.mdb" "$work/members.tar.MDB"
  build/bench/dw_bench_extract "$backup" "$work/members.tar.MDB" "$id" "$runs"
fi

# import_beside_tar BACKUP MESSAGES: imports the backup with dredgewell-cli and extracts its dump with
# GNU tar, a warm-up and then RUNS_B rounds; prints each round, then the median and range of
# import/tar and of the import's microseconds per message (as "RATIO <median> <min> <max>" and
# "PER_MESSAGE <median> <min> <max>" on fd 3).
import_beside_tar() {
  local backup=$1 messages=$2
  # A private app folder, so that the store and the extracted dump land in the scratch space.
  rm -rf "$work/app" && mkdir -p "$work/app"
  cp "$app/dredgewell-cli" "$app/EmptyMessages.mdb" "$work/app/"
  cat "$backup" >/dev/null # same cache state for both
  local ratios=() per=() i
  for i in $(seq 0 "${RUNS_B:-3}"); do
    rm -rf "$work/tar-out" && mkdir -p "$work/tar-out"
    read -r t_tar c_tar m_tar < <(peak_and_time tar -xf "$backup" -C "$work/tar-out" --wildcards '*tbl_BodyPart.data')
    read -r t_imp c_imp m_imp < <(peak_and_time "$work/app/dredgewell-cli" import "$backup")
    if [ "$i" = 0 ]; then # the warm-up: the first import into the scratch app folder's empty backup library
      echo "  warm-up, into an empty backup library (every message new to it): import ${t_imp} s, tar ${t_tar} s," \
           "import/tar $(awk "BEGIN { printf \"%.2f\", $t_imp / $t_tar }")"
      continue
    fi
    ratios+=("$(awk "BEGIN { printf \"%.2f\", $t_imp / $t_tar }")")
    per+=("$(awk "BEGIN { printf \"%.1f\", $t_imp * 1e6 / $messages }")")
    echo "  run $i: GNU tar (dump only) ${t_tar} s (CPU ${c_tar} s), ${m_tar} MB peak" \
         "| dredgewell-cli import ${t_imp} s (CPU ${c_imp} s), ${m_imp} MB peak, ${per[-1]} µs a message" \
         "| import/tar ${ratios[-1]}"
  done
  "$work/app/dredgewell-cli" import "$backup" 2>/dev/null | tail -1 | sed 's/^/  /'
  echo "RATIO $(median_range "${ratios[@]}")" >&3
  echo "PER_MESSAGE $(median_range "${per[@]}")" >&3
}

median_range() { # prints "<median> <min> <max>" of its arguments
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                          printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'
}

# goal_line TEXT GOAL FILE: the median and range of the ratios import_beside_tar wrote to FILE.
goal_line() {
  read -r _ med lo hi < <(grep '^RATIO' "$3")
  echo "  $1: import/tar median $med (range $lo-$hi, ${RUNS_B:-3} runs; goal: at most $2)"
}

if [ "$what" = b ] || [ "$what" = all ]; then
  echo "== (b) import of a backup with a ~1 GB dump and ~35,000 members"
  backup="$work/large.tar"
  # Kept between runs in a BENCH_DIR of your own (delete it after changing the generator).
  [ -f "$backup" ] || "$app/make-sample-backup" --messages "${MESSAGES:-3000}" --owners 40 --audio-kb 250 --padding 28000 "$backup"
  ls -l "$backup"
  import_beside_tar "$backup" "${MESSAGES:-3000}" 3>"$work/b.txt"
  goal_line "goal 1, import of the 1 GB backup" 1.0 "$work/b.txt"
fi

if [ "$what" = c ] || [ "$what" = all ]; then
  echo "== (c) batch restore of ${COUNT:-500} single-part messages of ~60 KB to a local SMTP server"
  backup="$work/restore.tar"
  # About a third of the sample messages have a single part.
  [ -f "$backup" ] || "$app/make-sample-backup" --messages $(( ${COUNT:-500} * 4 )) --owners 10 --audio-kb 60 "$backup" >/dev/null
  rm -rf "$work/restore-app" "$work/smtp" && mkdir -p "$work/restore-app" "$work/smtp"
  cp "$app/EmptyMessages.mdb" "$app/wavcat" "$app/beep.wav" "$work/restore-app/"
  coproc SMTP { exec /usr/bin/python3 tests/common/smtp_test_server.py "$work/smtp"; }
  smtp_pid=$SMTP_PID
  trap 'kill "$smtp_pid" 2>/dev/null; [ -z "${BENCH_DIR:-}" ] && rm -rf "$work"' EXIT
  read -r port <&"${SMTP[0]}"
  build/bench/dw_bench_restore "$work/restore-app" "$backup" "$port" "${COUNT:-500}" >"$work/restore.txt"
  grep -v -E '^[A-Z_]+ ' "$work/restore.txt" || true
  batch=$(awk '/^BATCH_SECONDS/ { print $2 }' "$work/restore.txt")
  sent=$(awk '/^BATCH_MESSAGES/ { print $2 }' "$work/restore.txt")
  bytes=$(awk '/^AUDIO_BYTES/ { print $2 }' "$work/restore.txt")
  base=$(/usr/bin/python3 bench/smtplib_baseline.py "$port" "$sent" "$bytes")
  kill "$smtp_pid"
  awk -v b="$batch" -v p="$base" -v n="$sent" 'BEGIN { printf "  smtplib, %d ready-made messages over one connection: %.2f s, %.1f messages/s\n  batch/smtplib: %.2f (goal: at most 2)\n", n, p, n / p, b / p }'
fi

if [ "$what" = d ] || [ "$what" = all ]; then
  echo "== (d) lists of an owner with ${LIST_MESSAGES:-50000} messages against sqlite3"
  bash bench/lists.sh "$work"
fi

if [ "$what" = e ] || [ "$what" = all ]; then
  echo "== (e) export of every message of an owner (${EXPORT_MESSAGES:-5000}) against tar + wavcat"
  bash bench/export.sh "$work"
fi

if [ "$what" = f ]; then
  echo "== (f) fuzz targets under AddressSanitizer, executions per second"
  bash bench/fuzz-speed.sh "$work"
fi

if [ "$what" = g ] || [ "$what" = all ]; then
  echo "== (g) import of messages without audio (records of ~1 KB)"
  small="$work/tiny-100k.tar" large="$work/tiny-200k.tar"
  [ -f "$small" ] || "$app/make-sample-backup" --messages 100000 --owners 50 --audio-kb 0 "$small" >/dev/null
  [ -f "$large" ] || "$app/make-sample-backup" --messages 200000 --owners 2001 --audio-kb 0 --seed 2 "$large" >/dev/null
  echo " 100,000 messages, 50 owners:"
  import_beside_tar "$small" 100000 3>"$work/g1.txt"
  echo " 200,000 messages, 2,001 owners:"
  import_beside_tar "$large" 200000 3>"$work/g2.txt"
  goal_line "goal 2, 100,000 messages" 20 "$work/g1.txt"
  goal_line "goal 2, 200,000 messages in 2,001 owners" 20 "$work/g2.txt"
  read -r _ p1 p1lo p1hi < <(grep '^PER_MESSAGE' "$work/g1.txt")
  read -r _ p2 p2lo p2hi < <(grep '^PER_MESSAGE' "$work/g2.txt")
  echo "  per message: ${p1} µs (range ${p1lo}-${p1hi}) for 100,000; ${p2} µs (range ${p2lo}-${p2hi}) for 200,000" \
       "in 2,001 owners; growth $(awk "BEGIN { printf \"%.2f\", $p2 / $p1 }") (goal: about 1)"
fi

if [ "$what" = h ] || [ "$what" = all ]; then
  echo "== (h) the backup library: ${NIGHTS:-30} nightly backups, and a diff of two of ${DIFF_MESSAGES:-200000} messages"
  bash bench/library.sh "$work"
fi
