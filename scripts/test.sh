#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, builds the Debian package and tries it as
# installed, runs every test again under AddressSanitizer and UndefinedBehaviorSanitizer, and gives
# each fuzz target a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
scripts/test-package.sh
scripts/test-sanitized.sh
scripts/fuzz.sh all 30
