#!/usr/bin/env bash
# Runs the CTest suite of one preset. The services some tests need are started here, for the run only.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
jobs=${CTEST_JOBS:-$(nproc)}
exec ctest --preset "$preset" -j "$jobs"
