#!/usr/bin/env bash
# Installs what is missing, builds, places a demo backup in the app folder and starts Dredgewell.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
app=build/app
if [ -x "$app/make-sample-backup" ] && [ ! -f "$app/demo-backup.tar" ]; then
  "$app/make-sample-backup" "$app/demo-backup.tar"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Dredgewell is a desktop program and no display was found (DISPLAY is not set)."
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a $app/Dredgewell"
  exit 1
fi
exec "$app/Dredgewell"
