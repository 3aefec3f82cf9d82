#!/usr/bin/env bash
# Times wavcat joining three one-minute voice parts (the restore's join step), against sox joining the
# same files, and a join that has to resample and mix down. Prints seconds per run.
# Usage: bench/wavcat.sh [BUILD_DIR]   (default: build; builds wavcat first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target wavcat -j2 >/dev/null
wavcat="$build/app/wavcat"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -n -r 8000 -c 1 -e mu-law "$work/a.wav" synth 60 sine 440
sox -n -r 8000 -c 1 -e mu-law "$work/beep.wav" synth 0.3 sine 1000
sox -n -r 8000 -c 1 -e mu-law "$work/b.wav" synth 60 sine 550
sox -n -r 44100 -c 2 -b 16 "$work/hifi.wav" synth 60 sine 550

best() { # best of five runs of the command, in seconds
  local best=999
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { d = e - s; print (d < b) ? d : b }')
  done
  printf '%.4f' "$best"
}

echo "wavcat, 60 s + beep + 60 s, mu-law 8 kHz:      $(best "$wavcat" "$work/a.wav" "$work/beep.wav" "$work/b.wav" "$work/out1.wav") s"
echo "sox,    the same join:                        $(best sox "$work/a.wav" "$work/beep.wav" "$work/b.wav" "$work/out2.wav") s"
echo "wavcat, 60 s + beep + 60 s at 44.1 kHz stereo: $(best "$wavcat" "$work/a.wav" "$work/beep.wav" "$work/hifi.wav" "$work/out3.wav") s"
cmp -s "$work/out1.wav" "$work/out2.wav" && echo "wavcat output byte-identical to sox's: yes" || echo "wavcat output byte-identical to sox's: no"
soxi -s "$work/out3.wav" | sed 's/^/frames of the resampled join (expect 962400): /'
