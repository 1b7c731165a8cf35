#!/bin/sh
# The build's choice of BLAS (cmake/blas.cmake), on a probe of one BLAS call configured in scratch folders:
# - Debian's single-threaded OpenBLAS is taken by its own path, and the probe loads it from there;
# - with that library hidden (CMAKE_IGNORE_PATH), the configure stops with the line naming its package,
#   since what CMake would take then is a link the system's alternatives can turn to the threaded build;
# - a link to Debian's reference BLAS is followed to the reference BLAS's own directory, and the probe
#   loads it from there, whatever the system's libblas.so.3 names;
# - a link to Debian's threaded OpenBLAS stops the configure with the same line;
# - a vendor asked for (BLA_VENDOR, as a cache variable or from the environment) passes over the
#   single-threaded OpenBLAS even where it is installed, and the reference BLAS it names is taken as above.
# The library taken is the one the configure's "-- BLAS:" line names, whole: not a name that begins with it.
# A case whose library is not installed is left out; with none at all the test is skipped (status 77).
#
#   blas_choice_test.sh CMAKE CXX_COMPILER MULTIARCH
set -u
cmake="$1"
cxx="$2"
lib="/usr/lib${3:+/$3}"
probe="$(cd "$(dirname "$0")/blas_probe" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
ran=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# configure NAME [CMAKE OPTION...]: configures the probe in $scratch/NAME; its output in $scratch/NAME.out.
configure() {
  name="$1"
  shift
  "$cmake" -S "$probe" -B "$scratch/$name" -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$scratch/$name.out" 2>&1
}

# taken_libraries NAME: the libraries that the configure's "-- BLAS:" line names as taken, one a line (with
# the words before them, and without the libraries they were found as).
taken_libraries() {
  sed -n 's/^-- BLAS: //p' "$scratch/$1.out" | sed 's/ (found as .*)$//' | tr ' ;' '\n\n'
}

# expect_taken NAME LIBRARY SONAME: the configure took LIBRARY, and the probe built loads SONAME from the
# directory LIBRARY lies in.
expect_taken() {
  ran=$((ran + 1))
  if ! taken_libraries "$1" | grep -Fxq -- "$2"; then
    fail "$1: the configure did not say it took $2"
    cat "$scratch/$1.out"
    return
  fi
  if ! "$cmake" --build "$scratch/$1" >"$scratch/$1.build" 2>&1; then
    fail "$1: the probe did not build"
    cat "$scratch/$1.build"
    return
  fi
  dir="$(dirname "$2")"
  loaded="$(ldd "$scratch/$1/blas_probe" | sed -n "s|^[[:space:]]*$3 => \([^ ]*\) .*|\1|p")"
  [ "$loaded" = "$dir/$3" ] || fail "$1: the probe loads $3 from '${loaded}', not from $dir"
  "$scratch/$1/blas_probe" || fail "$1: the probe's BLAS call did not copy its value"
}

# expect_refused NAME STATUS [WORDS]: the configure stopped (STATUS not 0), naming the single-threaded
# OpenBLAS's package, and saying WORDS when given.
expect_refused() {
  ran=$((ran + 1))
  if [ "$2" -eq 0 ]; then
    fail "$1: the configure went through"
    cat "$scratch/$1.out"
  elif ! grep -q 'libopenblas-serial-dev' "$scratch/$1.out"; then
    fail "$1: the configure stopped without naming libopenblas-serial-dev"
    cat "$scratch/$1.out"
  elif [ -n "${3:-}" ] && ! tr '\n' ' ' <"$scratch/$1.out" | tr -s ' ' | grep -q "$3"; then
    fail "$1: the configure stopped without saying '$3'"
    cat "$scratch/$1.out"
  fi
}

serial="$lib/openblas-serial"
if [ -e "$serial/libopenblas.so" ]; then
  configure serial
  expect_taken serial "$serial/libopenblas.so" libopenblas.so.0
  rc=0
  configure serial-hidden -DCMAKE_IGNORE_PATH="$serial" || rc=$?
  expect_refused serial-hidden "$rc"
fi

if [ -e "$lib/blas/libblas.so.3" ]; then
  mkdir -p "$scratch/links-reference"
  ln -s "$lib/blas/libblas.so.3" "$scratch/links-reference/libblas.so"
  configure reference -DBLA_VENDOR=Generic -DCMAKE_IGNORE_PATH="$serial;$lib" \
    -DCMAKE_LIBRARY_PATH="$scratch/links-reference"
  if [ -e "$lib/blas/libblas.so" ]; then taken="$lib/blas/libblas.so"; else taken="$lib/blas/libblas.so.3"; fi
  expect_taken reference "$taken" libblas.so.3
fi

if [ -e "$serial/libopenblas.so" ] && [ -e "$lib/blas/libblas.so.3" ]; then
  mkdir -p "$scratch/links-vendor"
  ln -s "$lib/blas/libblas.so.3" "$scratch/links-vendor/libblas.so"
  if [ -e "$lib/blas/libblas.so" ]; then taken="$lib/blas/libblas.so"; else taken="$lib/blas/libblas.so.3"; fi
  configure vendor-cache -DBLA_VENDOR=Generic -DCMAKE_IGNORE_PATH="$lib" -DCMAKE_LIBRARY_PATH="$scratch/links-vendor"
  expect_taken vendor-cache "$taken" libblas.so.3
  (
    BLA_VENDOR=Generic
    export BLA_VENDOR
    configure vendor-environment -DCMAKE_IGNORE_PATH="$lib" -DCMAKE_LIBRARY_PATH="$scratch/links-vendor"
  )
  expect_taken vendor-environment "$taken" libblas.so.3
fi

if [ -e "$lib/openblas-pthread/libopenblas.so.0" ]; then
  mkdir -p "$scratch/links-threaded"
  ln -s "$lib/openblas-pthread/libopenblas.so.0" "$scratch/links-threaded/libopenblas.so"
  rc=0
  configure threaded -DBLA_VENDOR=OpenBLAS -DCMAKE_IGNORE_PATH="$serial;$lib" \
    -DCMAKE_LIBRARY_PATH="$scratch/links-threaded" || rc=$?
  expect_refused threaded "$rc" "is the threaded OpenBLAS"
fi

if [ "$ran" -eq 0 ]; then
  echo "no BLAS of the cases is installed"
  exit 77
fi
[ "$failed" -eq 0 ] || exit 1
echo "$ran cases of the BLAS choice passed"
