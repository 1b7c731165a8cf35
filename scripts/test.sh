#!/bin/sh
# Builds everything in build/ (programs, tests, benchmarks) and runs all tests.
#
#   scripts/test.sh                   (JOBS=n sets the build and test parallelism, default nproc)
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh all
ctest --test-dir build --output-on-failure -j"${JOBS:-$(nproc)}"
