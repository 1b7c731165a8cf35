#!/bin/sh
# Installs what the build needs on Debian, with sudo when not root. Does nothing when all is present.
# ccache keeps the objects of every build on this machine, so that a fresh clone builds from them; lld
# links the test programs and fuzz harnesses.
# With the word "fuzz" it also installs what the sanitizer build (scripts/test-sanitizers.sh and
# scripts/fuzz.sh) needs: clang and the compiler runtime that carries libFuzzer (libclang_rt.fuzzer).
set -e
need=""
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
command -v ccache >/dev/null 2>&1 || need="$need ccache"
command -v ld.lld >/dev/null 2>&1 || need="$need lld"
# Asked for the host's architecture: once a cross build has installed a target's copy of a library, the bare
# name no longer tells the two apart and would always read as missing.
arch=$(dpkg --print-architecture)
for pkg in libgtest-dev libbenchmark-dev libopenblas-dev libopenblas-serial-dev; do
  dpkg -s "$pkg:$arch" >/dev/null 2>&1 || need="$need $pkg"
done
if [ "$1" = "fuzz" ]; then
  command -v clang++ >/dev/null 2>&1 || need="$need clang"
  # The runtime of the compiler clang++ names (Debian's default clang: libclang-rt-dev).
  if ! command -v clang++ >/dev/null 2>&1 || [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-$(uname -m).a 2>/dev/null)" ]; then
    need="$need libclang-rt-dev"
  fi
fi
if [ -n "$need" ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $need
fi
