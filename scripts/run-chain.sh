#!/bin/sh
# Runs the three programs one after another in WORKDIR, which holds BURMET.INP, WODRIX.INP and TERLAN.INP:
# the soil-curve generator writes SOIL.10, the pile-model generator PILE.07 and LOAD.09, then the analysis
# reads them. With "-" in place of WODRIX the pile-model generator is not run: the analysis then takes the
# piles from the pile input interface file T1.FEM (and LOAD.09, when it reads one) already in WORKDIR.
# Each program must end with exit status 0 and with its normal exit line as the last line of its message
# log (" NORMAL EXIT FROM BURMET", trailing blanks ignored); the chain stops at the first that does not,
# with that program's exit status (1 when the status was 0 but the log shows no normal exit). After a
# complete chain it prints the paths of the listings and message logs and, from TERLAN.LIS, the table
# " PILE HEAD GLOBAL RESULTING DISPLACEMENTS" of the last increment of each load vector, and then, one line
# each on standard error, every increment that did not converge ("TERLAN: increment 3 of load vector 2 did
# not converge: 92 nodes outside the criterion after 8 of MAXIT 50 iterations (divergence stop)"). An
# increment that does not converge is no failure of the run: it changes neither the programs' statuses nor
# the chain's.
#
# Usage: run-chain.sh WORKDIR BURMET WODRIX TERLAN   (the last three: the paths of the programs; WODRIX
#        may be "-")
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 WORKDIR BURMET WODRIX TERLAN" >&2
  exit 2
fi
absolute() {  # a path given relative to the caller's directory, made absolute
  case $1 in
    /*) echo "$1" ;;
    *) echo "$(pwd)/$1" ;;
  esac
}
burmet=$(absolute "$2")
wodrix=-
if [ "$3" != "-" ]; then
  wodrix=$(absolute "$3")
fi
terlan=$(absolute "$4")
cd "$1" || exit 2
work=$(pwd)

run_program() {  # name, executable
  if [ ! -x "$2" ]; then
    echo "$1: no program at $2" >&2
    exit 2
  fi
  "$2" /RUN-MODE=BATCH
  rc=$?
  last=""
  if [ -f "$1.MLG" ]; then
    last=$(tail -n 1 "$1.MLG" | sed 's/ *$//')
  fi
  echo "$1: exit status $rc, last line of $1.MLG: \"$last\""
  if [ $rc -ne 0 ] || [ "$last" != " NORMAL EXIT FROM $1" ]; then
    echo "$1 did not end normally; the chain stops here. Files of the run are in $work" >&2
    if [ $rc -ne 0 ]; then
      exit $rc
    fi
    exit 1
  fi
}

programs="BURMET WODRIX TERLAN"
run_program BURMET "$burmet"
if [ "$wodrix" = "-" ]; then
  programs="BURMET TERLAN"
else
  run_program WODRIX "$wodrix"
fi
run_program TERLAN "$terlan"

echo
echo "Listings and message logs (all files of the run are in $work):"
for prog in $programs; do
  echo "  $work/$prog.LIS"
  echo "  $work/$prog.MLG"
done

# Per load vector (" LOAD VECTOR NUMBER =" opens it) the table of its latest increment (" LOAD INCREMENT
# NUMBER  =" opens one and forgets the table of the one before): the heading, its underline and the column
# and pile lines up to the first line of anything else, without the blank lines at its end.
awk '
  function flush() {
    if (in_table) { table[vec] = buf; in_table = 0 }
  }
  /^ LOAD VECTOR NUMBER =/ { flush(); vec = $NF + 0; nvec = vec > nvec ? vec : nvec; table[vec] = ""; next }
  /^ LOAD INCREMENT NUMBER  =/ { flush(); inc[vec] = $5 + 0; table[vec] = ""; next }
  /^ PILE HEAD GLOBAL RESULTING DISPLACEMENTS *$/ {
    flush(); in_table = 1; buf = $0 "\n"; blanks = ""; header = 2; next
  }
  in_table {
    if (header > 0) { buf = buf $0 "\n"; header--; next }
    if ($0 ~ /^ *$/) { blanks = blanks $0 "\n"; next }
    if ($0 ~ /^ PILE CON / || $0 ~ /^ +[0-9]+ +-?[0-9]+ /) { buf = buf blanks $0 "\n"; blanks = ""; next }
    flush()
  }
  END {
    flush()
    for (v = 1; v <= nvec; v++) {
      printf "\nLoad vector %d, last increment (%d), from TERLAN.LIS:\n", v, inc[v]
      if (table[v] == "") {
        print "  (this increment prints no head displacement table: IPRT2 has no units digit)"
      } else {
        printf "%s", table[v]
      }
    }
  }
' TERLAN.LIS

# The increments that did not converge, one line each on standard error, from TERLAN.MLG: " LOAD VECTOR NO ="
# (I4 from column 18) opens a load vector, " LOAD INCREMENT =" (I4 from column 18) with "START" an increment,
# whose echo line " MAXIT =" holds its MAXIT (I3 from column 9); every iteration ends with "ICONV=" (I4),
# the nodes outside the criterion (asterisks above 9999), and the increment with "SOLUTION OBTAINED AFTER"
# (I3) its iterations.
# The increment converged when the last ICONV is 0; otherwise it stopped at MAXIT, or earlier on the
# divergence test. The programs' statuses and this script's status do not depend on it.
awk '
  function field(text, at, width) { return substr(text, at, width) + 0 }
  /^ LOAD VECTOR NO =/ { vec = field($0, 18, 4); next }
  /^ LOAD INCREMENT =/ && /START/ { inc = field($0, 18, 4); iconv = 0; maxit = 0; next }
  /^ MAXIT =/ { maxit = field($0, 9, 3); next }
  /ICONV=/ {
    iconv = substr($0, index($0, "ICONV=") + 6, 4)
    # A count beyond the four digits is printed as asterisks.
    if (index(iconv, "*") > 0) iconv = "more than 9999"; else iconv = iconv + 0
    next
  }
  /SOLUTION OBTAINED AFTER/ {
    it = field($0, index($0, "AFTER") + 5, 4)
    if (iconv == 0) next
    line = sprintf("TERLAN: increment %d of load vector %d did not converge: %s nodes outside the criterion after %d of MAXIT %d iterations", inc, vec, iconv, it, maxit)
    if (it < maxit) line = line " (divergence stop)"
    print line
  }
' TERLAN.MLG >&2
