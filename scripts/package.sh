#!/usr/bin/env bash
# Builds the Debian package build/package/dredgewell_<version>_amd64.deb and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/package/dredgewell_*_amd64.deb | head -n 1)
echo "Built $deb"
# Errors fail the build; warnings are printed for the maintainer to weigh.
lintian --fail-on error "$deb"
