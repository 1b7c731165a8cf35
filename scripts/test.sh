#!/bin/sh
# Builds everything and runs all tests.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
