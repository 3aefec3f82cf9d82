#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then builds the Debian package and tries it
# as installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
scripts/test-package.sh
