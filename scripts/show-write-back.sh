#!/bin/sh
# Prints the support displacements that the analysis wrote back into a text matrix interface file (.JXT):
# per load case the AMDDISP records, one line per superstructure node with its six displacements X, Y, Z,
# XX, YY, ZZ in the superstructure's axes. The file is only read (its values as numbers, never run);
# status 1 when it cannot be read or holds no AMDDISP record.
#
# Usage: show-write-back.sh MFILE.JXT
set -u
if [ $# -ne 1 ]; then
  echo "usage: $0 MFILE.JXT" >&2
  exit 2
fi
if [ ! -r "$1" ]; then
  echo "$0: cannot read $1" >&2
  exit 1
fi
# A record is a line with its name in columns 1-8 and the lines after it with 8 blanks there; its values
# stand in fields of 16 columns, or of 24 between a FORMAT24 and a FORMAT16 record. An AMDDISP record holds
# 12 values: its length, the matrix, the node, the load case, 0, the degrees of freedom, six displacements
# (a declaration, with a negative first value, is not a record of displacements).
awk -v file="$1" '
  function finish() {
    if (name == "AMDDISP" && n >= 12 && v[1] > 0) {
      node = v[3] + 0; lc = v[4] + 0
      for (c = 1; c <= 6; c++) d[lc, node, c] = v[6 + c]
      seen[lc, node] = 1
      if (lc > maxlc) maxlc = lc
      if (node > maxnode) maxnode = node
      found++
    }
    name = ""; n = 0
  }
  BEGIN { width = 16 }
  {
    head = substr($0, 1, 8)
    if (head != "        ") {
      finish()
      name = head; sub(/ +$/, "", name)
      if (name == "FORMAT24") { width = 24; name = ""; next }
      if (name == "FORMAT16") { width = 16; name = ""; next }
    }
    if (name == "") next
    for (at = 9; at + width - 1 <= length($0); at += width) v[++n] = substr($0, at, width) + 0
  }
  END {
    finish()
    if (found == 0) { printf "no AMDDISP record in %s\n", file > "/dev/stderr"; exit 1 }
    printf "\nSupport displacements written back into %s (AMDDISP, the superstructure'"'"'s axes):\n", file
    for (lc = 1; lc <= maxlc; lc++) {
      printf "\nLoad case %d\n  NODE       X-DSP       Y-DSP       Z-DSP      XX-ROT      YY-ROT      ZZ-ROT\n", lc
      for (node = 1; node <= maxnode; node++) {
        if (!((lc, node) in seen)) continue
        printf "%6d", node
        for (c = 1; c <= 6; c++) printf "%12.4E", d[lc, node, c]
        printf "\n"
      }
    }
  }
' "$1"
