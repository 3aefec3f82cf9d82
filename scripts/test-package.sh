#!/usr/bin/env bash
# Builds the Debian package and tries it as installed: unpacked into a scratch root, the installed
# dredgewell-cli imports a sample backup with a temporary home. The store, the log and the work folders
# must land in the per-user data folder, nothing may be written under the install root, and the
# desktop entry and AppStream metainfo must validate.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
deb=$(ls -t build/package/dredgewell_*_amd64.deb | head -n 1)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
home="$scratch/home"
data="$home/data"
mkdir -p "$home"
dpkg -x "$deb" "$root"
build/app/make-sample-backup "$scratch/sample.tar" >/dev/null

failed=0
check() { # DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
snapshot() { (cd "$root" && find . -printf '%p %s %T@\n' | sort); }

snapshot >"$scratch/before"
cli() { HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$home/config" "$root/usr/bin/dredgewell-cli" "$@"; }
check "the installed dredgewell-cli imports a sample backup" cli import "$scratch/sample.tar"
check "the installed dredgewell-cli lists the owners" cli owners
folder="$data/Dredgewell"
check "the store is in the data folder" test -s "$folder/MessageMDBs/sample.tar.MDB"
check "the log is in the data folder" test -s "$folder/Logs/Dredgewell.log"
check "the dump's work folder is in the data folder" test -d "$folder/TempTAR"
snapshot >"$scratch/after"
check "nothing was written under the install root" diff "$scratch/before" "$scratch/after"

check "the desktop entry validates" desktop-file-validate "$root"/usr/share/applications/*.desktop
check "the AppStream metainfo validates" appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
check "the icons are in the hicolor theme" test -s "$root/usr/share/icons/hicolor/scalable/apps/org.dredgewell.Dredgewell.svg" \
  -a -s "$root/usr/share/icons/hicolor/48x48/apps/org.dredgewell.Dredgewell.png" \
  -a -s "$root/usr/share/icons/hicolor/256x256/apps/org.dredgewell.Dredgewell.png"
exit $failed
