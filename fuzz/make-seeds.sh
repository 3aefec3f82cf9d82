#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/seeds/ from backups made by the sample
# generator (build/app/make-sample-backup: run scripts/build.sh first). The same generator gives the
# same seeds, so running this again changes nothing unless the generator changed.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=build/app/make-sample-backup
[ -x "$generator" ] || { echo "make-seeds: build first (bash scripts/build.sh)" >&2; exit 1; }
seeds=fuzz/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$seeds"
mkdir -p "$seeds"/{archive,dump,wavjoin,codepage,version}

sample() { # NAME OPTIONS...: a small backup, unpacked beside it
  local name=$1; shift
  "$generator" "$work/$name.tar" --audio-kb 1 "$@" >/dev/null
  mkdir -p "$work/$name"
  tar -xf "$work/$name.tar" -C "$work/$name" 2>/dev/null || true
}
sample one --messages 1 --owners 1
sample few --messages 3 --owners 2 --seed 2
sample padded --messages 2 --owners 2 --padding 4 --seed 3
sample zipped --messages 1 --owners 1 --seed 4 --gzip

# archive: whole backups, plain and compressed, and one cut inside its dump.
cp "$work/one.tar" "$seeds/archive/one-message.tar"
cp "$work/padded.tar" "$seeds/archive/padded.tar"
cp "$work/zipped.tar" "$seeds/archive/gzip.tar.gz"
head -c 3000 "$work/few.tar" >"$seeds/archive/cut-in-dump.tar"

# dump: whole dumps, and each record of one dump on its own.
cp "$work/one/quorvel/export/tbl_BodyPart.data" "$seeds/dump/one-message.data"
cp "$work/few/quorvel/export/tbl_BodyPart.data" "$seeds/dump/three-messages.data"
awk -v out="$seeds/dump/record-" '{ line = line $0 "\n" } !/\\$/ { n++; printf "%s", line > (out n); line = "" }' \
  "$work/few/quorvel/export/tbl_BodyPart.data"

# wavjoin: the generator's audio parts, and the same tone in the other shapes a join meets.
part=$(find "$work/few" -name '*_part1.wav' | sort | head -n 1)
cp "$part" "$seeds/wavjoin/part.wav"
sox "$part" -r 16000 -c 2 -b 16 -e signed-integer "$seeds/wavjoin/stereo-16k-pcm16.wav" trim 0 0.02
sox "$part" -r 11025 -b 8 -e unsigned-integer "$seeds/wavjoin/pcm8.wav" trim 0 0.02
sox "$part" -e a-law "$seeds/wavjoin/alaw.wav" trim 0 0.02
sox "$part" -b 32 -e floating-point "$seeds/wavjoin/float.wav" trim 0 0.02
sox "$part" -b 16 "$seeds/wavjoin/aiff.aiff" trim 0 0.02

# codepage: the header values of the sample's owners and callers, as UTF-8 and as windows-1252.
for header in To From Subject; do
  grep -ahoE "^$header: [^\\\\]*" "$work/few/quorvel/export/tbl_BodyPart.data" | tr -d '\r' | sort -u | head -n 2 | cat -n |
    while read -r n line; do printf '%s' "${line#*: }" >"$seeds/codepage/$header-$n"; done
done
printf 'Zo\xc3\xab M\xc3\xbcller' >"$seeds/codepage/utf8-name"
printf 'Zo\xeb M\xfcller' >"$seeds/codepage/ansi-name"
printf '\xe2\x82\xac 5 \xf0\x9f\x93\x9e' >"$seeds/codepage/utf8-euro-emoji"

# version: download lists in the site's shape.
row() { printf '<row><cell>^%s^ifram_a</cell><cell>%s</cell></row>\r\n' "$1" "$2"; }
{ printf '<?xml version="1.0"?>\r\n<rows>\r\n'; row /Applications/Ostrel/Other/Other.html 7.7.7
  row /Applications/Ostrel/Dredgewell/Dredgewell.html 1.0.4; printf '</rows>\r\n'; } >"$seeds/version/list.xml"
{ printf '<rows>'; row /applications/ostrel/dredgewell/DREDGEWELL.html 12.00.0345; printf '</rows>'; } \
  >"$seeds/version/case.xml"
printf '1.0.3\n' >"$seeds/version/plain-version"
chmod 644 "$seeds"/*/*
echo "seeds written to $seeds"
