#!/bin/sh
# Builds the programs and the suite for other 64-bit Linux processors with Debian's cross compilers, runs
# them there under qemu-user, and checks that they give what they give on this x86-64 machine.
#
#   scripts/cross-check.sh [--examples-only] [aarch64|s390x ...]     (default: both; JOBS=n as test.sh)
#
# It installs what the cross builds need (with sudo when not root): the targets' architectures for the
# package manager, the cross compilers, qemu-user, the targets' single-threaded OpenBLAS and GoogleTest
# through multiarch, and the targets' C library at the version of the host's (which the two must share),
# which the programs run with under the emulator.
# Per target it builds in build-cross-TARGET/ (cmake/toolchains/TARGET-linux-gnu.cmake) and
# - runs the suite there under the emulator (ctest; skipped with --examples-only);
# - runs the three bundled examples (case, jacket, tfile) with scripts/run-chain.sh, once with the programs
#   of build/ on this machine and once with the cross-built ones under the emulator, each in a fresh
#   folder, and compares what the two runs wrote:
#     every listing and message log (*.LIS, *.MLG): equal once dates, times and the banner's lines that
#       name the machine (its " Computer : " code is 8664 on x86-64 and 0 elsewhere), the user and the
#       installation are masked;
#     SOIL.10, PILE.07, LOAD.09 and MINDL.11: equal byte for byte;
#     INTERF.15, RESTART.17 and the written-back matrix interface file: reported only. They may differ
#       below the printed digits, from the C library's hypot, whose last bit is not the same on every
#       processor (docs/development.md).
# It prints one line per file compared and a summary per target, and ends with status 1 when a build, a
# test, a run or a comparison that must agree failed.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

suite=1
if [ "${1:-}" = "--examples-only" ]; then
  suite=0
  shift
fi
[ $# -gt 0 ] || set -- aarch64 s390x
for target in "$@"; do
  case $target in
    aarch64 | s390x) ;;
    *)
      echo "usage: $0 [--examples-only] [aarch64|s390x ...]" >&2
      exit 2
      ;;
  esac
done

debian_arch() {  # the package manager's name of a target
  case $1 in
    aarch64) echo arm64 ;;
    *) echo "$1" ;;
  esac
}

# ---- what the cross builds need ---------------------------------------------------------------------------
./scripts/install-deps.sh || exit 1
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
host_libc=$(dpkg-query -W -f='${Version}' libc6)
need=""
new_arch=0
for target in "$@"; do
  arch=$(debian_arch "$target")
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $SUDO dpkg --add-architecture "$arch" || exit 1
    new_arch=1
  fi
  command -v "$target-linux-gnu-g++" >/dev/null 2>&1 || need="$need g++-$target-linux-gnu"
  command -v "qemu-$target" >/dev/null 2>&1 || command -v "qemu-$target-static" >/dev/null 2>&1 ||
    need="$need qemu-user"
  dpkg -s "libc6:$arch" >/dev/null 2>&1 || need="$need libc6:$arch=$host_libc"
  for pkg in libstdc++6 libopenblas-serial-dev libgtest-dev; do
    dpkg -s "$pkg:$arch" >/dev/null 2>&1 || need="$need $pkg:$arch"
  done
done
if [ -n "$need" ] || [ $new_arch -eq 1 ]; then
  $SUDO apt-get update || exit 1
fi
if [ -n "$need" ]; then
  # qemu-user's recommendation registers the emulator with the kernel for every binary of its kinds: not
  # wanted (the builds name the emulator themselves), so no recommendations.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need || exit 1
fi

# ---- the x86-64 programs the runs are compared with -------------------------------------------------------
JOBS=$jobs ./scripts/build.sh programs filter_listing >/dev/null || {
  echo "cross-check: the build of the programs in build/ failed" >&2
  exit 1
}

# Dates (not the programs' release dates), times, the run's timings and the lines that name the user,
# the machine and the installation masked: the golden listings' filter of the suite itself.
mask() {
  "$root/build/tests/filter_listing" "$1"
}

example_inputs() {
  case $1 in
    case) echo "BURMET.INP WODRIX.INP TERLAN.INP" ;;
    jacket) echo "BURMET.INP WODRIX.INP TERLAN.INP M21.JXT M21.JXB" ;;
    tfile) echo "BURMET.INP TERLAN.INP T1.FEM LOAD.09" ;;
  esac
}

# run_example EXAMPLE DIR BUILD: the example's chain in DIR with the programs below BUILD.
run_example() {
  mkdir -p "$2" || return 1
  for name in $(example_inputs "$1"); do
    cp "examples/$1/$name" "$2/" || return 1
  done
  wodrix="$3/wodrix/WODRIX"
  [ "$1" != tfile ] || wodrix=-
  ./scripts/run-chain.sh "$2" "$3/burmet/BURMET" "$wodrix" "$3/terlan/model/TERLAN" >"$2.out" 2>&1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/crosscheck.XXXXXX") || exit 1
failed_targets=""
report=""
for target in "$@"; do
  build="build-cross-$target"
  passed=0
  failed=0
  noted=0
  result() {  # verdict (ok, FAIL or note), text
    line=$(printf '%-8s %-8s %s' "$target" "$1" "$2")
    echo "$line"
    report="$report$line
"
    case $1 in
      ok) passed=$((passed + 1)) ;;
      FAIL) failed=$((failed + 1)) ;;
      *) noted=$((noted + 1)) ;;
    esac
  }
  echo "== $target: configuring and building in $build/"
  started=$(date +%s)
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFFSHORE_PILES_BENCHMARKS=OFF >"$work/$target-configure.log" 2>&1
  built=$?
  if [ $built -eq 0 ]; then
    if [ $suite -eq 1 ]; then
      cmake --build "$build" -j"$jobs" >"$work/$target-build.log" 2>&1
    else
      cmake --build "$build" -j"$jobs" --target programs >"$work/$target-build.log" 2>&1
    fi
    built=$?
  fi
  echo "== $target: built in $(($(date +%s) - started)) s"
  if [ $built -ne 0 ]; then
    tail -n 40 "$work/$target-configure.log" "$work/$target-build.log" 2>/dev/null
    result FAIL "the build for $target failed (log above)"
    failed_targets="$failed_targets $target"
    continue
  fi

  if [ $suite -eq 1 ]; then
    echo "== $target: the suite under the emulator"
    started=$(date +%s)
    if ctest --test-dir "$build" --output-on-failure -j"$jobs"; then
      result ok "the suite passed"
    else
      result FAIL "the suite has failing tests (ctest's list above)"
    fi
    echo "== $target: the suite ran in $(($(date +%s) - started)) s"
  fi

  echo "== $target: the examples"
  started=$(date +%s)
  for example in case jacket tfile; do
    native="$work/$target-$example-x86_64"
    cross="$work/$target-$example-$target"
    if ! run_example "$example" "$native" "$root/build"; then
      cat "$native.out"
      result FAIL "$example: the run on x86-64 did not end normally"
      continue
    fi
    if ! run_example "$example" "$cross" "$root/$build/emulated"; then
      cat "$cross.out"
      result FAIL "$example: the run on $target did not end normally"
      continue
    fi
    for file in $(cd "$native" && ls); do
      [ -f "$cross/$file" ] || {
        result FAIL "$example: $file written on x86-64 only"
        continue
      }
      case $file in
        *.LIS | *.MLG)
          mask "$native/$file" >"$work/masked-native"
          mask "$cross/$file" >"$work/masked-cross"
          if cmp -s "$work/masked-native" "$work/masked-cross"; then
            result ok "$example: $file equal (dates, times and machine lines masked)"
          else
            diff "$work/masked-native" "$work/masked-cross" | head -n 10
            result FAIL "$example: $file differs"
          fi
          ;;
        SOIL.10 | PILE.07 | LOAD.09 | MINDL.11)
          if [ "$example" = tfile ] && [ "$file" = LOAD.09 ]; then
            continue  # the shipped input, only read
          fi
          if cmp -s "$native/$file" "$cross/$file"; then
            result ok "$example: $file equal byte for byte"
          else
            cmp "$native/$file" "$cross/$file" | head -n 1
            result FAIL "$example: $file differs"
          fi
          ;;
        INTERF.15 | RESTART.17 | M21.JXT | M21.JXB | M21.JXD)
          if [ "$example" = jacket ] || [ "$file" != M21.JXT ]; then
            if cmp -s "$native/$file" "$cross/$file"; then
              result note "$example: $file equal byte for byte"
            else
              result note "$example: $file differs (allowed: the last bits of the C library's hypot)"
            fi
          fi
          ;;
      esac
    done
    for file in $(cd "$cross" && ls); do
      [ -f "$native/$file" ] || result FAIL "$example: $file written on $target only"
    done
  done
  echo "== $target: the examples ran and were compared in $(($(date +%s) - started)) s"
  summary="$target: $passed passed, $failed failed, $noted reported only"
  echo "$summary"
  [ $failed -eq 0 ] || failed_targets="$failed_targets $target"
done

echo
echo "Cross check (the runs are in $work):"
printf '%s' "$report"
if [ -n "$failed_targets" ]; then
  echo "cross-check: failed for$failed_targets"
  exit 1
fi
echo "cross-check: every comparison that must agree agreed for $*"
