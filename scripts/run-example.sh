#!/bin/sh
# The package's main job on a bundled example (default examples/case, a four-pile jacket on sand over soft
# clay; see the README's "bundled examples" section):
#   case    the piles from the pile-model generator, fixed to a dummy pile that carries the jacket's loads
#   jacket  the same piles under the jacket given as a condensed superelement on the matrix interface file
#   tfile   the same piles from the pile input interface file T1.FEM, the loads from the shipped LOAD.09
# It installs what is missing, builds the programs, copies the example's inputs into a fresh temporary
# directory and runs there the soil-curve generator, the pile-model generator (not for tfile) and the
# analysis, one after another (scripts/run-chain.sh). It stops at the first program that fails, with that
# program's exit status, and otherwise ends with 0 after printing where the listings and message logs are
# and the pile-head displacements of the last increment of each load vector, with one line on standard
# error for every increment that did not converge (which changes no status); for jacket also the support
# displacements that the analysis wrote back into the matrix interface file (scripts/show-write-back.sh).
#
# Usage: run-example.sh [case|jacket|tfile]
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
example="${1:-case}"
wodrix="$root/build/wodrix/WODRIX"
case "$example" in
  case) inputs="BURMET.INP WODRIX.INP TERLAN.INP" ;;
  jacket) inputs="BURMET.INP WODRIX.INP TERLAN.INP M21.JXT M21.JXB" ;;
  tfile) inputs="BURMET.INP TERLAN.INP T1.FEM LOAD.09"; wodrix=- ;;
  *)
    echo "usage: $0 [case|jacket|tfile]" >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
  echo "usage: $0 [case|jacket|tfile]" >&2
  exit 2
fi
./scripts/build.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/pilerun.XXXXXX")"
for name in $inputs; do
  cp "examples/$example/$name" "$work"/
done
if [ "$example" != jacket ]; then
  exec ./scripts/run-chain.sh "$work" "$root/build/burmet/BURMET" "$wodrix" "$root/build/terlan/model/TERLAN"
fi
./scripts/run-chain.sh "$work" "$root/build/burmet/BURMET" "$wodrix" "$root/build/terlan/model/TERLAN"
exec ./scripts/show-write-back.sh "$work/M21.JXT"
