#!/usr/bin/env bash
# Builds ./build-sanitize (scripts/build-sanitized.sh) and runs every test there: a read out of
# bounds, a use after free, undefined behaviour or a leak of our own fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-sanitized.sh
source scripts/sanitizer-options.sh
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)" --timeout 600)
