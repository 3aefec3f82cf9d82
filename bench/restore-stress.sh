#!/usr/bin/env bash
# Batch restores under stress (not part of the tests): ROUNDS rounds, each starting PARALLEL
# dredgewell-cli restores of the same owner's MESSAGES messages at once against the local SMTP test
# server on one data folder, and killing (kill -9) some of them at random moments of the batch. Then
# the restore journal and the mail received are compared:
#   - messages received twice although the journal holds no uncertain row for them (goal 0)
#   - messages received with audio other than their own (goal 0)
#   - runs started, runs killed, exit statuses, messages left uncertain
# The restores run through dw_directory_runner (the tests' directory behind the SQLite ODBC driver).
# Usage: bench/restore-stress.sh [ROUNDS] [MESSAGES]   (PARALLEL, default 3; KILL_PERCENT, default 50;
# BENCH_DIR keeps the scratch files)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
count=${2:-200}
parallel=${PARALLEL:-3}
kill_percent=${KILL_PERCENT:-50}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target make-sample-backup dw_directory_runner dw_app_files >/dev/null
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
rm -rf "$work/app" "$work/smtp" "$work/expected" "$work/runs"
mkdir -p "$work/app" "$work/smtp" "$work/runs"
cp build/app/EmptyMessages.mdb build/app/wavcat build/app/beep.wav "$work/app/"
export XDG_CONFIG_HOME="$work/config" DW_APP_FOLDER="$work/app" DW_TEST_DIRECTORY="$work/directory.db"
export DREDGEWELL_PASSWORD=secret
runner=build/tests/dw_directory_runner

coproc SMTP { exec /usr/bin/python3 tests/common/smtp_test_server.py "$work/smtp"; }
smtp_pid=$SMTP_PID
trap 'kill "$smtp_pid" 2>/dev/null || true; [ -z "${BENCH_DIR:-}" ] && rm -rf "$work"' EXIT
read -r port <&"${SMTP[0]}"

backup="$work/stress.tar"
build/app/make-sample-backup --messages "$count" --owners 1 --audio-kb 12 --seed 7 "$backup" >/dev/null
rm -f "$work/directory.db"
"$runner" directory jdoe "Jane Doe" sub-1 jdoe@convox.example
"$runner" cli import "$backup" >/dev/null 2>&1
owner=$("$runner" cli owners | head -n 1 | cut -f 3)
# The audio each message must carry: the export joins a message's parts as a restore does.
"$runner" cli export --owner "$owner" --to "$work/expected" >/dev/null 2>&1

restore=(cli restore --owner "$owner" --to jdoe --server 127.0.0.1 --port 20532 --login admin --smtp-port "$port")
started=0
killed=0
declare -A statuses=()
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for ((i = 0; i < parallel; i++)); do
    "$runner" "${restore[@]}" >"$work/runs/$round.$i.out" 2>"$work/runs/$round.$i.err" &
    pids+=($!)
    started=$((started + 1))
  done
  for pid in "${pids[@]}"; do
    if (( RANDOM % 100 < kill_percent )); then
      # A random moment of the batch: up to about two seconds in.
      sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
      if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
    fi
  done
  for pid in "${pids[@]}"; do
    status=0
    wait "$pid" || status=$?
    statuses[$status]=$(( ${statuses[$status]:-0} + 1 ))
  done
done

echo "== batch restores under stress: $rounds rounds of $parallel runs at once, $count messages of one owner"
echo "  runs started: $started, killed (kill -9): $killed"
for status in "${!statuses[@]}"; do
  case $status in
    0) what="all sent or skipped" ;;
    1) what="some failed or uncertain" ;;
    6) what="stopped: another run held the data folder" ;;
    137) what="killed" ;;
    *) what="other" ;;
  esac
  echo "  exit status $status ($what): ${statuses[$status]}"
done
/usr/bin/python3 - "$work" <<'PY'
import email, glob, hashlib, os, sqlite3, struct, sys
work = sys.argv[1]

def data_chunk(wav):
    """The samples of a RIFF/WAVE file (its data chunk), or None."""
    if len(wav) < 12 or wav[:4] != b"RIFF" or wav[8:12] != b"WAVE":
        return None
    at = 12
    while at + 8 <= len(wav):
        name, size = wav[at:at + 4], struct.unpack("<I", wav[at + 4:at + 8])[0]
        if name == b"data":
            return wav[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return None

expected = {}
for path in glob.glob(os.path.join(work, "expected", "*.wav")):
    object_id = os.path.basename(path)[:-4].split("_", 3)[3]
    with open(path, "rb") as f:
        expected[hashlib.sha256(data_chunk(f.read()) or b"").hexdigest()] = object_id
received = {}
wrong = 0
for path in glob.glob(os.path.join(work, "smtp", "*.eml")):
    with open(path, "rb") as f:
        message = email.message_from_bytes(f.read())
    audio = [p.get_payload(decode=True) for p in message.walk() if p.get_content_maintype() == "audio"]
    digest = hashlib.sha256(data_chunk(audio[0]) or b"").hexdigest() if audio else None
    object_id = expected.get(digest)
    if object_id is None:
        wrong += 1
        continue
    received[object_id] = received.get(object_id, 0) + 1
journal = sqlite3.connect(os.path.join(work, "app", "MessageMDBs", "RestoreJournal.db"))
sent = {row[0] for row in journal.execute("SELECT MessageObjectID FROM RestoredMessages")}
uncertain = {row[0] for row in journal.execute("SELECT MessageObjectID FROM RestoresInFlight")}
twice = [i for i, n in received.items() if n > 1 and i not in uncertain]
unnoted = [i for i in received if i not in sent and i not in uncertain]
lost = [i for i in sent if i not in received]
print(f"  messages: {len(expected)} in the backup, {len(received)} received, {sum(received.values())} mails")
print(f"  received twice without an uncertain row: {len(twice)} (goal 0)")
print(f"  received with audio other than their own: {wrong} (goal 0)")
print(f"  uncertain (a run was killed while handing them over): {len(uncertain)}")
print(f"  received but neither sent nor uncertain in the journal: {len(unnoted)} (goal 0)")
print(f"  journalled as sent but never received: {len(lost)} (goal 0)")
PY
