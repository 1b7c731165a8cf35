#!/bin/sh
# Builds the sanitizer build build-asan/ (scripts/sanitizer-build.sh: clang++ with AddressSanitizer and
# UndefinedBehaviorSanitizer, no recovery, the first report ends the process; the tests and the fuzz
# harnesses over the same library objects) and runs all tests there.
#
# Every process of the run, the test programs and the programs they start as children, writes its
# sanitizer report to build-asan/sanitizer-reports/ (one file per process). A test whose child dies of a
# report could still pass when it only expects a failing status, so the suite also fails when any report
# file is there at the end; the script prints them. The directory is emptied at the start of each run.
#
# Tests that provoke an impossible allocation on purpose (the offset heap's refusal of sizes no memory can
# hold) run with allocator_may_return_null=1, so that the allocator returns null as the C library does
# instead of the sanitizer ending the process; they are listed in may_return_null below.
#
# Usage: scripts/test-sanitizers.sh            (JOBS=n sets the build and test parallelism, default nproc)
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="${JOBS:-$(nproc)}"
JOBS="$jobs" ./scripts/sanitizer-build.sh all
build="$root/build-asan"

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"

# exitcode=86: a process ended by a report never shows the status 1 a test may expect of an error exit.
common="exitcode=86:log_path=$reports/report:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="$common:halt_on_error=1"

# ctest names of the tests that ask for an allocation no memory can hold.
may_return_null='^(frame/file_units_test)$'

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" -E "$may_return_null" || status=$?
ASAN_OPTIONS="$ASAN_OPTIONS:allocator_may_return_null=1" \
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -R "$may_return_null" || status=$?

# The allocator's warning that it returned null for an impossible size is what those tests ask for;
# anything else in a report file is a finding.
expected='^==[0-9]*==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]* bytes$'
found=""
for f in $(find "$reports" -type f | sort); do
  if grep -qv "$expected" "$f"; then found="$found $f"; fi
done
if [ -n "$found" ]; then
  echo "Sanitizer reports (in $reports):"
  for f in $found; do
    echo "==== $f"
    cat "$f"
  done
  status=1
fi
if [ $status -ne 0 ]; then
  echo "Sanitizer suite FAILED"
else
  echo "Sanitizer suite passed: no test failed, no sanitizer report"
fi
exit $status
