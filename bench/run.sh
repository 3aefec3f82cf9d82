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
#      asked for by name, as it builds the sanitized targets).
# Each figure is a ratio to its reference in the same run: median and spread (lowest-highest) of the runs.
# Usage: bench/run.sh [a|b|c|d|e|f|all] (default all but f). Scratch space: BENCH_DIR (default: a temporary folder),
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

if [ "$what" = b ] || [ "$what" = all ]; then
  echo "== (b) import of a backup with a ~1 GB dump"
  backup="$work/large.tar"
  # Kept between runs in a BENCH_DIR of your own (delete it after changing the generator).
  [ -f "$backup" ] || "$app/make-sample-backup" --messages "${MESSAGES:-3000}" --owners 40 --audio-kb 250 --padding 2000 "$backup"
  ls -l "$backup"
  # A private app folder, so that the store and the extracted dump land in the scratch space.
  rm -rf "$work/app" && mkdir -p "$work/app"
  cp "$app/dredgewell-cli" "$app/EmptyMessages.mdb" "$work/app/"
  cat "$backup" >/dev/null # same cache state for both
  for i in $(seq "${RUNS_B:-3}"); do
    rm -rf "$work/tar-out" && mkdir -p "$work/tar-out"
    read -r t_tar c_tar m_tar < <(peak_and_time tar -xf "$backup" -C "$work/tar-out" --wildcards '*tbl_BodyPart.data')
    read -r t_imp c_imp m_imp < <(peak_and_time "$work/app/dredgewell-cli" import "$backup")
    echo "  run $i: GNU tar (dump only) ${t_tar} s (CPU ${c_tar} s), ${m_tar} MB peak" \
         "| dredgewell-cli import ${t_imp} s (CPU ${c_imp} s), ${m_imp} MB peak" \
         "| import/tar $(awk "BEGIN { printf \"%.2f\", $t_imp / $t_tar }")"
  done
  "$work/app/dredgewell-cli" import "$backup" 2>/dev/null | tail -1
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
