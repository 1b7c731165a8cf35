#!/bin/sh
# Configures build/ and builds there the given targets; without one, the three programs and the libraries
# they are built from (target "programs"), which is all the main job needs. "all" builds everything: the
# programs, the tests and the benchmarks.
#
#   scripts/build.sh [TARGET...]      (JOBS=n sets the build parallelism, default nproc)
set -e
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- programs
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target "$@"
