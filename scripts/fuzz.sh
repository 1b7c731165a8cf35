#!/bin/bash
# Runs the libFuzzer harnesses (fuzz/) of the sanitizer build build-asan/ (scripts/sanitizer-build.sh:
# every library instrumented with -fsanitize=fuzzer-no-link,address,undefined, no recovery), all of them
# or those named.
#
#   scripts/fuzz.sh SECONDS [HARNESS...]   each harness for SECONDS seconds from a random seed, up to
#                                          nproc/2 at once: the long runs for developers
#   scripts/fuzz.sh --smoke [HARNESS...]   the smoke of .ci/run: each harness for its fixed number of inputs
#                                          (smoke_runs below) from the fixed seed, nproc at once, so that
#                                          two runs on the same tree run the same inputs
#   (JOBS=n sets the build parallelism, default nproc)
#
# Each harness starts from a fresh corpus in build-asan/fuzz-work/corpus/<harness>, copied from
# examples/case, tests/fixtures and fuzz/seeds (nothing is written back into the tree), with the dictionary
# fuzz/numbers.dict. A crash, a sanitizer report, a run slower than the timeout (a hang), a run beyond the
# memory limit or a leak makes the script fail; the reproducer lands in build-asan/fuzz-findings/<harness>/
# (crash-*, timeout-*, oom-*, leak-*) and the fuzzer's output in build-asan/fuzz-work/logs/<harness>.log.
# Replay one with: build-asan/fuzz/<harness> <reproducer>
# Both directories are emptied at the start of each run: copy findings you want to keep. The summary gives
# per harness the inputs run, their rate, the corpus size and a digest of the corpus reached.
#
# The programs write their files where their input tells them (a prefix or a name from the argument
# file may point anywhere). Run as root, each fuzzer therefore runs in a mount namespace of its own in
# which every file system is read-only except its corpus and its findings folder, so a run cannot touch
# the tree or the system; its run directories are made on a memory file system of its own at /mnt (gone
# with the namespace).
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"

usage() {
  echo "usage: scripts/fuzz.sh SECONDS [HARNESS...]   or   scripts/fuzz.sh --smoke [HARNESS...]" >&2
  exit 2
}
mode="$1"
case "$mode" in
  --smoke) ;;
  '' | *[!0-9]*) usage ;;
esac
shift

all_harnesses="burmet_inp_fuzz wodrix_inp_fuzz terlan_inp_fuzz argfile_fuzz terlan_soil_fuzz terlan_pile_fuzz terlan_mindlin_fuzz terlan_load_fuzz terlan_restart_fuzz feldok_catalogue_fuzz feldok_grec_jxt_fuzz feldok_grec_jxb_fuzz feldok_allocate_fuzz feldok_superelement_fuzz feldok_jxd_read_fuzz feldok_accessor_fuzz feldok_md_open_fuzz feldok_account_open_fuzz feldok_tables_fuzz feldok_part_read_fuzz terlan_superelement_fuzz terlan_jacket_load_fuzz terlan_interface_fuzz terlan_tfile_fuzz terlan_tfile_specials_fuzz terlan_support_matching_fuzz terlan_writeback_fuzz"

# The smoke's number of inputs per harness (its seed corpus included): about 15 s of each harness at the
# rate it keeps on a loaded machine, so that the whole smoke takes some 4 minutes on two cores.
declare -A smoke_runs=(
  [burmet_inp_fuzz]=1600
  [wodrix_inp_fuzz]=1200
  [terlan_inp_fuzz]=1500
  [argfile_fuzz]=600
  [terlan_soil_fuzz]=2800
  [terlan_pile_fuzz]=1800
  [terlan_mindlin_fuzz]=3300
  [terlan_load_fuzz]=2400
  [terlan_restart_fuzz]=1600
  [feldok_catalogue_fuzz]=5000
  [feldok_grec_jxt_fuzz]=2100
  [feldok_grec_jxb_fuzz]=2800
  [feldok_allocate_fuzz]=1200
  [feldok_superelement_fuzz]=900
  [feldok_jxd_read_fuzz]=2700
  [feldok_accessor_fuzz]=600
  [feldok_md_open_fuzz]=1400
  [feldok_account_open_fuzz]=800
  [feldok_tables_fuzz]=1400
  [feldok_part_read_fuzz]=4500
  [terlan_superelement_fuzz]=800
  [terlan_jacket_load_fuzz]=1000
  [terlan_interface_fuzz]=800
  [terlan_tfile_fuzz]=800
  [terlan_tfile_specials_fuzz]=800
  [terlan_support_matching_fuzz]=800
  [terlan_writeback_fuzz]=600
)
smoke_seed=20261216

if [ $# -gt 0 ]; then
  for h in "$@"; do
    case " $all_harnesses " in
      *" $h "*) ;;
      *) echo "no harness $h (harnesses: $all_harnesses)" >&2; exit 2 ;;
    esac
  done
  harnesses="$*"
else
  harnesses="$all_harnesses"
fi

# shellcheck disable=SC2086
./scripts/sanitizer-build.sh $harnesses

build="$root/build-asan"
work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work" "$findings"
mkdir -p "$work/tmp" "$work/config" "$work/logs"

# Seed corpora: every input of its kind the tree holds.
seed() {  # seed HARNESS FILE...
  local h="$1"
  shift
  mkdir -p "$work/corpus/$h" "$findings/$h"
  cp "$@" "$work/corpus/$h/"
}
seed burmet_inp_fuzz examples/case/BURMET.INP fuzz/seeds/burmet/*
seed wodrix_inp_fuzz examples/case/WODRIX.INP tests/fixtures/wodrix/*.inp fuzz/seeds/wodrix/*
seed terlan_inp_fuzz examples/case/TERLAN.INP tests/fixtures/terlan/*.inp
seed argfile_fuzz fuzz/seeds/argfile/*
seed terlan_soil_fuzz fuzz/seeds/terlan_soil/*
seed terlan_pile_fuzz fuzz/seeds/terlan_pile/*
seed terlan_mindlin_fuzz fuzz/seeds/terlan_mindlin/*
seed terlan_load_fuzz fuzz/seeds/terlan_load/*
seed terlan_restart_fuzz fuzz/seeds/terlan_restart/*
seed feldok_catalogue_fuzz fuzz/seeds/feldok_catalogue/*
seed feldok_grec_jxt_fuzz tests/fixtures/feldok_results/*.jxt
seed feldok_grec_jxb_fuzz tests/fixtures/feldok_results/*.jxb
seed feldok_md_open_fuzz fuzz/seeds/feldok_md_open/*
seed feldok_account_open_fuzz fuzz/seeds/feldok_account_open/*
seed feldok_allocate_fuzz fuzz/seeds/feldok_allocate/*
seed feldok_superelement_fuzz fuzz/seeds/feldok_superelement/*
seed feldok_jxd_read_fuzz fuzz/seeds/feldok_jxd_read/*
seed feldok_accessor_fuzz tests/fixtures/tfile/*.jxt
seed feldok_tables_fuzz fuzz/seeds/feldok_tables/* fuzz/seeds/feldok_superelement/*
seed feldok_part_read_fuzz tests/fixtures/feldok_results/*.jxt tests/fixtures/feldok_results/*.jxb
seed terlan_superelement_fuzz fuzz/seeds/terlan_superelement/*
seed terlan_jacket_load_fuzz tests/fixtures/mfile/*.JXT fuzz/seeds/terlan_jacket_load/*
seed terlan_interface_fuzz tests/fixtures/mfile/M21*.JXT tests/fixtures/mfile/M21*.JXB
seed terlan_tfile_fuzz fuzz/seeds/terlan_tfile/* tests/fixtures/tfile/*.jxt
seed terlan_tfile_specials_fuzz fuzz/seeds/terlan_tfile_specials/* tests/fixtures/tfile/*.jxt
seed terlan_support_matching_fuzz fuzz/seeds/terlan_support_matching/*
seed terlan_writeback_fuzz fuzz/seeds/terlan_writeback/* fuzz/seeds/terlan_superelement/*
# Every harness gets its corpus and findings folders, seeded or not.
for h in $harnesses; do mkdir -p "$work/corpus/$h" "$findings/$h"; done

# A private, read-only view of every file system but the fuzzer's own folders, where that can be had.
isolate=""
# shellcheck disable=SC2016
if [ "$(id -u)" -eq 0 ] && [ -d /mnt ] && unshare -m sh -c 'exec 3<"$1"; mount --make-rprivate / &&
    mount -t tmpfs probe /mnt && mkdir /mnt/d && mount -c --bind /proc/self/fd/3 /mnt/d &&
    [ -f /mnt/d/fuzz.sh ] && mount -o remount,bind,ro /' sh "$root/scripts" 2>/dev/null; then
  isolate="unshare -m"
else
  echo "note: not root or no mount namespace: the fuzzers run without a read-only file system view"
fi

# Each fuzzer runs in a session of its own, without a controlling terminal, so no input can make a run
# wait on /dev/tty.
#
# No path of the folder the tree lies in reaches a fuzzer: its command line, its environment and the
# programs' run directories name the same paths in every clone. Their length would move the stack and the
# heap, and the sanitizers' pointer comparisons hand those addresses to the fuzzer's mutations, so a clone
# elsewhere would run other inputs. In its mount namespace a fuzzer sees what it needs at fixed paths of the
# namespace's own memory file system at /mnt: its harness under /mnt/fuzz (build-asan/fuzz, read-only),
# the dictionary as /mnt/numbers.dict, its corpus at /mnt/corpus and its findings folder at /mnt/findings
# (build-asan/fuzz-work/corpus/<harness> and build-asan/fuzz-findings/<harness>), its run directories under
# /mnt/tmp. Without a namespace the paths are relative to the fuzzer's own folder
# build-asan/fuzz-work/tmp/<harness>, but for its environment (TMPDIR, HOME) and the findings folder (a
# reproducer is written from within a run directory): there a clone elsewhere may reach another corpus.
run_one() {  # run_one HARNESS
  local h="$1"
  local budget
  if [ "$mode" = --smoke ]; then
    # A fixed seed and count, and no reloading of the corpus on a timer: the same inputs every run.
    budget=(-runs="${smoke_runs[$h]}" -seed="$smoke_seed" -reload=0)
  else
    budget=(-max_total_time="$mode")
  fi
  local options=("${budget[@]}" -timeout=25 -rss_limit_mb=2048 -close_fd_mask=3 -max_len=131072
    -print_final_stats=1)
  # The input files are read relative to the run directory; the harness makes it under TMPDIR, which is
  # the fuzzer's own. Each fuzzer starts with a fixed environment, one BLAS thread (the library's worker
  # threads would otherwise move the heap by the machine's core count) and no address-space
  # randomisation, and the harnesses give the programs a fixed clock, process number and machine, so
  # that nothing but the inputs decides which branches a run takes.
  local sanitizers=(ASAN_OPTIONS="detect_leaks=1:print_stacktrace=1:check_initialization_order=1"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
  if [ -n "$isolate" ]; then
    # The folders are held open before the memory file system covers /mnt (a tree under /mnt included)
    # and mounted from their descriptors (-c: the descriptor's own path, not the name it resolves to).
    # shellcheck disable=SC2016
    setsid -w $isolate sh -c 'set -e; h="$1"; corpus="$2"; found="$3"; harnesses="$4"; dict="$5"
      asan="$6"; ubsan="$7"; shift 7
      mount --make-rprivate /
      exec 3<"$corpus" 4<"$found" 5<"$harnesses" 6<"$dict"
      mount -t tmpfs -o size=1g,mode=0700 fuzzrun /mnt
      mkdir /mnt/corpus /mnt/findings /mnt/fuzz /mnt/tmp /mnt/home
      mount -c --bind /proc/self/fd/3 /mnt/corpus
      mount -c --bind /proc/self/fd/4 /mnt/findings
      mount -c --bind /proc/self/fd/5 /mnt/fuzz
      mount -o remount,bind,ro /mnt/fuzz
      cat <&6 >/mnt/numbers.dict
      exec 3<&- 4<&- 5<&- 6<&-
      mount -o remount,bind,ro /
      for m in /dev /dev/shm /sys /tmp /work; do
        mountpoint -q "$m" 2>/dev/null && mount -o remount,bind,ro "$m" 2>/dev/null || true
      done
      cd /mnt/tmp
      exec setarch "$(uname -m)" -R env -i PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C OPENBLAS_NUM_THREADS=1 \
        TMPDIR=/mnt/tmp HOME=/mnt/home XDG_CONFIG_HOME=/mnt/home "$asan" "$ubsan" "/mnt/fuzz/$h" "$@" \
        -dict=/mnt/numbers.dict -artifact_prefix=/mnt/findings/ /mnt/corpus' sh "$h" "$work/corpus/$h" \
      "$findings/$h" "$build/fuzz" "$root/fuzz/numbers.dict" "${sanitizers[@]}" "${options[@]}" \
      </dev/null >"$work/logs/$h.log" 2>&1
  else
    mkdir -p "$work/tmp/$h" "$work/config/$h"
    (cd "$work/tmp/$h" && exec setsid -w setarch "$(uname -m)" -R env -i PATH=/usr/local/bin:/usr/bin:/bin \
      LC_ALL=C OPENBLAS_NUM_THREADS=1 TMPDIR="$work/tmp/$h" \
      XDG_CONFIG_HOME="$work/config/$h" HOME="$work/config/$h" "${sanitizers[@]}" "../../../fuzz/$h" \
      "${options[@]}" -dict=../../../../fuzz/numbers.dict -artifact_prefix="$findings/$h/" "../../corpus/$h") \
      </dev/null >"$work/logs/$h.log" 2>&1
  fi
}

if [ "$mode" = --smoke ]; then
  parallel=$(nproc)
  echo "Fuzz smoke: $harnesses, each for its fixed number of inputs from seed $smoke_seed, $parallel at once"
else
  parallel=$(($(nproc) / 2))
  [ "$parallel" -ge 1 ] || parallel=1
  echo "Fuzzing $harnesses for $mode s each, $parallel at once"
fi
started=$(date +%s)
declare -A pid_of
declare -A status_of
running=0
for h in $harnesses; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$h" &
  pid_of[$h]=$!
  running=$((running + 1))
done
for h in $harnesses; do
  rc=0
  wait "${pid_of[$h]}" || rc=$?
  status_of[$h]=$rc
done


failed=0
printf '%-28s %6s %10s %8s %7s  %s\n' harness status executions "exec/s" corpus "corpus digest"
for h in $harnesses; do
  log="$work/logs/$h.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  corpus="$(find "$work/corpus/$h" -type f | wc -l)"
  # The corpus files are named by their contents' digest; the digest of their sorted names tells two runs
  # that reached the same corpus.
  digest="$(find "$work/corpus/$h" -type f -printf '%f\n' | sort | sha256sum | cut -c1-16)"
  printf '%-28s %6s %10s %8s %7s  %s\n' "$h" "${status_of[$h]}" "${execs:-?}" "${rate:-?}" "$corpus" "$digest"
done
echo "Fuzzing took $(($(date +%s) - started)) s"
for h in $harnesses; do
  artifacts="$(find "$findings/$h" -type f | sort)"
  if [ "${status_of[$h]}" -ne 0 ] || [ -n "$artifacts" ]; then
    failed=1
    echo "FINDING in $h (exit status ${status_of[$h]}); fuzzer output: $work/logs/$h.log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz harness:|.*runtime error:)' "$work/logs/$h.log" | head -n 5 | sed 's/^/    /'
    for a in $artifacts; do echo "    reproducer: $a   (replay: $build/fuzz/$h $a)"; done
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "Fuzzing FAILED"
  exit 1
fi
if [ "$mode" = --smoke ]; then
  echo "Fuzz smoke passed: no crash, hang, leak or sanitizer report"
else
  echo "Fuzzing passed: no crash, hang, leak or sanitizer report in $mode s per harness"
fi
