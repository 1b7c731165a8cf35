#!/bin/sh
# Configures build-asan/, the one sanitizer build of the tree, and builds there the given targets (default:
# everything it holds). clang++ compiles every library once with AddressSanitizer and
# UndefinedBehaviorSanitizer (no recovery: the first report ends the process) and with libFuzzer's
# coverage instrumentation; the test programs (scripts/test-sanitizers.sh) and the fuzz harnesses
# (scripts/fuzz.sh) link the same library objects. No benchmark is built there. Its debugging information
# is the line tables (-gline-tables-only): what the sanitizers' reports need to name file and line, at
# less compile time than full information.
#
#   scripts/sanitizer-build.sh [TARGET...]     (JOBS=n sets the build parallelism, default nproc)
set -e
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- all
./scripts/install-deps.sh fuzz
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DOFFSHORE_PILES_FUZZERS=ON -DOFFSHORE_PILES_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"${JOBS:-$(nproc)}" --target "$@"
