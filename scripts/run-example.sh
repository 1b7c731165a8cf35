#!/bin/sh
# The package's main job on the bundled example (examples/case, a four-pile jacket on sand over soft clay):
# installs what is missing, builds the programs, copies the three inputs into a fresh temporary directory
# and runs there the soil-curve generator, the pile-model generator and the analysis, one after another
# (scripts/run-chain.sh). It stops at the first program that fails, with that program's exit status, and
# otherwise ends with 0 after printing where the listings and message logs are and the pile-head
# displacements of the last increment of each load vector.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
./scripts/build.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/pilerun.XXXXXX")"
cp examples/case/BURMET.INP examples/case/WODRIX.INP examples/case/TERLAN.INP "$work"/
exec ./scripts/run-chain.sh "$work" "$root/build/burmet/BURMET" "$root/build/wodrix/WODRIX" \
  "$root/build/terlan/model/TERLAN"
