#!/usr/bin/env bash
# scripts/build-sanitized.sh [TARGET...]: configures ./build-sanitize with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage hooks, and builds the given targets or all of
# them. The whole test suite runs in it (scripts/test-sanitized.sh), and so do the fuzz targets
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDW_FUZZ=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build-sanitize -j"$(nproc)" --target "$@"
else
  cmake --build build-sanitize -j"$(nproc)"
fi
