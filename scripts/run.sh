#!/usr/bin/env bash
# Installs what is missing, builds, places a demo backup in the app folder and starts Dredgewell.
# Without a display (over SSH, say) it shows the main job on the demo backup through the command-line
# companion instead, and says how to start the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
app=build/app
if [ -x "$app/make-sample-backup" ] && [ ! -f "$app/demo-backup.tar" ]; then
  "$app/make-sample-backup" "$app/demo-backup.tar"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app/Dredgewell"
fi

cli="$app/dredgewell-cli"
echo "No display was found (DISPLAY is not set), so here is the demo backup through the command line."
echo
echo "\$ dredgewell-cli import $app/demo-backup.tar"
"$cli" import "$app/demo-backup.tar"
echo
echo "\$ dredgewell-cli owners"
owners=$("$cli" owners)
printf '%s\n' "$owners"
first_address=$(printf '%s\n' "$owners" | head -n 1 | cut -f 3)
echo
echo "\$ dredgewell-cli messages $first_address"
"$cli" messages "$first_address"
echo
echo "Dredgewell is a desktop program. To start its window, run this from a desktop session:"
echo "    $app/Dredgewell"
echo "or under a virtual display:  xvfb-run -a $app/Dredgewell"
