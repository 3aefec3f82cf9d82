#!/usr/bin/env bash
# Installs the Debian packages Dredgewell needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(build-essential cmake pkg-config ccache googletest libgtest-dev
  qt6-base-dev qt6-multimedia-dev libgmime-3.0-dev libcurl4-openssl-dev libssl-dev libarchive-dev libsqlite3-dev
  unixodbc unixodbc-dev libsqliteodbc libsndfile1-dev libsamplerate0-dev
  python3-aiosmtpd sox tar xvfb xauth xdotool imagemagick fonts-dejavu-core
  qt6-svg-dev dpkg-dev fakeroot lintian desktop-file-utils appstream file
  clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
