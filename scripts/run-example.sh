#!/bin/sh
# Builds the programs and runs the package's main job on the bundled example (examples/case) in a
# temporary directory: the soil-curve generator, the pile-model generator and then the analysis, one after
# another on the same files. Prints each program's exit status and where the files of the run are.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
./scripts/build.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/pilerun.XXXXXX")"
cp examples/case/* "$work"/
cd "$work"
status=0
for prog in BURMET WODRIX TERLAN; do
  case $prog in
    TERLAN) exe="$root/build/terlan/model/TERLAN" ;;
    BURMET) exe="$root/build/burmet/BURMET" ;;
    WODRIX) exe="$root/build/wodrix/WODRIX" ;;
  esac
  set +e
  "$exe" /RUN-MODE=BATCH
  rc=$?
  set -e
  echo "$prog exit status: $rc"
  tail -n 3 "$prog.MLG" | sed 's/^/    /'
  if [ $rc -ne 0 ]; then
    status=$rc
  fi
done
echo "Files of the run are in $work:"
ls -l "$work"
exit $status
