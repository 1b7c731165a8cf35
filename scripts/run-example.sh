#!/bin/sh
# Builds the programs and runs the package's main job in a temporary directory: the soil-curve generator,
# the pile-model generator and the analysis, one after another on the same files.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
./scripts/build.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/pilerun.XXXXXX")"
if [ -d examples/case ]; then cp examples/case/* "$work"/; fi
cd "$work"
status=0
for prog in BURMET WODRIX TERLAN; do
  exe="$root/build/$(case $prog in TERLAN) echo terlan/model;; BURMET) echo burmet;; WODRIX) echo wodrix;; esac)/$prog"
  set +e
  "$exe" /RUN-MODE=BATCH
  rc=$?
  set -e
  echo "$prog exit status: $rc"
  [ $rc -eq 0 ] || status=$rc
done
echo "Files of the run are in $work:"
ls -l "$work"
exit $status
