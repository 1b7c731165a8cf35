#!/usr/bin/env python3
"""The jacket of examples/jacket as a superelement on the matrix interface file.

Builds the space frame of the four-leg jacket described in README.md (legs, horizontal frames and X-braces
of steel pipes, each member a straight beam with 6 degrees of freedom at each end), applies the two load
cases (operating and storm) to its nodes, condenses stiffness and loads to the four support nodes at the
mudline (static condensation: K* = Kbb - Kbi Kii^-1 Kib, f* = fb - Kbi Kii^-1 fi) and writes the
superelement as the pile analysis reads it: M21.JXT (text) and M21.JXB (binary, the same records).

Usage: python3 condense.py [DIRECTORY]   (default: the directory of this script)

Needs python3 (3.8 or later) and nothing else: the linear algebra is written out below. The files it
writes are the ones shipped beside it, byte for byte.

Axes are the jacket's own: x and y horizontal, z upwards from the mudline (units kN and m). The pile
analysis turns them into its pile-group axes (y and z reversed) with the direction cosines of TERLAN.INP.
"""

import math
import os
import struct
import sys

# ---- the model -----------------------------------------------------------------------------------------

E = 2.1e8   # kN/m2, steel
G = 8.1e7   # kN/m2

# Levels of the horizontal frames above the mudline and the half width of the jacket there: the legs
# batter from 24 m square at the mudline to 15 m square at the top (1 in 20 in each face).
LEVELS = [0.0, 20.0, 40.0, 60.0, 90.0]


def half_width(z):
    return 12.0 - z / 20.0


# The legs in the order of the superelement's nodes 1 to 4 (the signs of x and y of the corner). Turned into
# the pile-group axes (y reversed) the support nodes fall on the heads of piles 1 to 4 of examples/case:
# (12, 12), (12, -12), (-12, 12), (-12, -12).
LEGS = [(1, -1), (1, 1), (-1, -1), (-1, 1)]
# The four faces, each between two neighbouring legs (indexes into LEGS).
FACES = [(1, 3), (3, 2), (2, 0), (0, 1)]

# Pipe sections: outer diameter and wall thickness.
SECTIONS = {
    "leg": (2.2, 0.050),
    "brace": (1.0, 0.025),
    "horizontal": (0.8, 0.020),
}


def pipe(d, t):
    """Area, second moment of area and polar moment of a pipe."""
    ro, ri = d / 2.0, d / 2.0 - t
    a = math.pi * (ro * ro - ri * ri)
    i = math.pi / 4.0 * (ro ** 4 - ri ** 4)
    return a, i, 2.0 * i


def node_number(level, leg):
    """Node numbers: level by level from the mudline, the legs in order; the mudline nodes 0-3 are the
    supports."""
    return 4 * level + leg


def node_point(level, leg):
    a = half_width(LEVELS[level])
    sx, sy = LEGS[leg]
    return (sx * a, sy * a, LEVELS[level])


def members():
    """(node a, node b, section) of every member."""
    m = []
    for lv in range(len(LEVELS) - 1):
        for leg in range(4):
            m.append((node_number(lv, leg), node_number(lv + 1, leg), "leg"))
        for a, b in FACES:  # an X in every face of every bay, not joined where the diagonals cross
            m.append((node_number(lv, a), node_number(lv + 1, b), "brace"))
            m.append((node_number(lv, b), node_number(lv + 1, a), "brace"))
    for lv in range(len(LEVELS)):
        for a, b in FACES:
            m.append((node_number(lv, a), node_number(lv, b), "horizontal"))
    return m


def level_of(z):
    return LEVELS.index(z)


# The load cases, in the jacket's axes: per node the six values (Fx, Fy, Fz, Mx, My, Mz).
# Weight: 20 000 kN of deck and jacket at the four top nodes. Horizontal loads of wave, current and wind,
# shared equally by the legs: operating 1500 kN in x and -600 kN in y at 60 m, storm 4000 and -2000 kN
# half at 40 m and half at 60 m (acting at 50 m); torsion about the vertical of -2000 and -6000 kNm as
# moments at the same nodes. About the origin at the mudline the resultants are those of the dummy pile of
# examples/case turned into the jacket's axes: (1500, -600, -20000, 36000, 90000, -2000) and
# (4000, -2000, -20000, 100000, 200000, -6000).
def load_cases(nnodes):
    cases = []
    top = len(LEVELS) - 1
    for horizontal, torsion, at in (((1500.0, -600.0), -2000.0, [60.0]),
                                   ((4000.0, -2000.0), -6000.0, [40.0, 60.0])):
        f = [[0.0] * 6 for _ in range(nnodes)]
        for leg in range(4):
            f[node_number(top, leg)][2] += -20000.0 / 4
        share = 4 * len(at)
        for z in at:
            for leg in range(4):
                n = node_number(level_of(z), leg)
                f[n][0] += horizontal[0] / share
                f[n][1] += horizontal[1] / share
                f[n][5] += torsion / share
        cases.append(f)
    return cases


# ---- the frame analysis ---------------------------------------------------------------------------------

def beam_stiffness(p, q, section):
    """The 12 x 12 stiffness of a straight pipe beam from p to q in the jacket's axes (Euler-Bernoulli
    bending, no shear deformation)."""
    d, t = SECTIONS[section]
    a, i, j = pipe(d, t)
    dx = [q[k] - p[k] for k in range(3)]
    length = math.sqrt(sum(v * v for v in dx))
    ex = [v / length for v in dx]
    # A pipe bends alike about every axis across it: any pair of axes perpendicular to the member will do.
    ref = [0.0, 0.0, 1.0] if abs(ex[2]) < 0.9 else [1.0, 0.0, 0.0]
    ey = cross(ref, ex)
    n = math.sqrt(sum(v * v for v in ey))
    ey = [v / n for v in ey]
    ez = cross(ex, ey)
    lam = [ex, ey, ez]

    ea, gj, ei = E * a / length, G * j / length, E * i
    l2, l3 = length * length, length ** 3
    k = [[0.0] * 12 for _ in range(12)]

    def put(r, c, v):
        k[r][c] += v
        if r != c:
            k[c][r] += v

    put(0, 0, ea); put(6, 6, ea); put(0, 6, -ea)
    put(3, 3, gj); put(9, 9, gj); put(3, 9, -gj)
    # Bending in the local x-y plane (displacement v = local 2, rotation about local z = local 6).
    put(1, 1, 12 * ei / l3); put(7, 7, 12 * ei / l3); put(1, 7, -12 * ei / l3)
    put(1, 5, 6 * ei / l2); put(1, 11, 6 * ei / l2); put(5, 7, -6 * ei / l2); put(7, 11, -6 * ei / l2)
    put(5, 5, 4 * ei / length); put(11, 11, 4 * ei / length); put(5, 11, 2 * ei / length)
    # Bending in the local x-z plane (displacement w = local 3, rotation about local y = local 5).
    put(2, 2, 12 * ei / l3); put(8, 8, 12 * ei / l3); put(2, 8, -12 * ei / l3)
    put(2, 4, -6 * ei / l2); put(2, 10, -6 * ei / l2); put(4, 8, 6 * ei / l2); put(8, 10, 6 * ei / l2)
    put(4, 4, 4 * ei / length); put(10, 10, 4 * ei / length); put(4, 10, 2 * ei / length)

    # Global = T^T k T with T = diag(lam, lam, lam, lam).
    t = [[0.0] * 12 for _ in range(12)]
    for b in range(4):
        for r in range(3):
            for c in range(3):
                t[3 * b + r][3 * b + c] = lam[r][c]
    kt = matmul(k, t)
    return matmul(transpose(t), kt)


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def transpose(a):
    return [list(r) for r in zip(*a)]


def matmul(a, b):
    bt = transpose(b)
    return [[sum(x * y for x, y in zip(row, col)) for col in bt] for row in a]


def cholesky(a):
    """Lower triangular L with a = L L^T."""
    n = len(a)
    low = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            s = a[i][j] - sum(low[i][k] * low[j][k] for k in range(j))
            if i == j:
                if s <= 0.0:
                    raise ValueError("interior stiffness is not positive definite")
                low[i][i] = math.sqrt(s)
            else:
                low[i][j] = s / low[j][j]
    return low


def solve(low, b):
    """x with L L^T x = b for every column of b."""
    n = len(low)
    cols = transpose(b)
    out = []
    for col in cols:
        y = [0.0] * n
        for i in range(n):
            y[i] = (col[i] - sum(low[i][k] * y[k] for k in range(i))) / low[i][i]
        x = [0.0] * n
        for i in reversed(range(n)):
            x[i] = (y[i] - sum(low[k][i] * x[k] for k in range(i + 1, n))) / low[i][i]
        out.append(x)
    return transpose(out)


def condensed():
    """The condensed stiffness (24 x 24) and the condensed loads (24 values per load case) of the supports,
    and the node coordinates of the supports."""
    nnodes = 4 * len(LEVELS)
    points = [node_point(lv, leg) for lv in range(len(LEVELS)) for leg in range(4)]
    ndof = 6 * nnodes
    k = [[0.0] * ndof for _ in range(ndof)]
    for a, b, section in members():
        ke = beam_stiffness(points[a], points[b], section)
        dofs = [6 * a + c for c in range(6)] + [6 * b + c for c in range(6)]
        for r in range(12):
            for c in range(12):
                k[dofs[r]][dofs[c]] += ke[r][c]
    nb = 24
    kbb = [row[:nb] for row in k[:nb]]
    kbi = [row[nb:] for row in k[:nb]]
    kii = [row[nb:] for row in k[nb:]]
    low = cholesky(kii)
    x = solve(low, transpose(kbi))  # Kii^-1 Kib
    kbix = matmul(kbi, x)
    kstar = [[kbb[r][c] - kbix[r][c] for c in range(nb)] for r in range(nb)]
    # The exact K* is symmetric; the two halves differ by rounding only.
    kstar = [[0.5 * (kstar[r][c] + kstar[c][r]) for c in range(nb)] for r in range(nb)]
    loads = []
    for f in load_cases(nnodes):
        flat = [v for node in f for v in node]
        fb, fi = flat[:nb], flat[nb:]
        # f* = fb - Kbi Kii^-1 fi = fb - (Kii^-1 Kib)^T fi
        loads.append([fb[r] - sum(x[i][r] * fi[i] for i in range(len(fi))) for r in range(nb)])
    return kstar, loads, points[:4]


# ---- the matrix interface file --------------------------------------------------------------------------

def at_columns(pieces):
    """A 72-column line with each (column, text) placed there."""
    line = [" "] * 72
    for column, text in pieces:
        line[column - 1:column - 1 + len(text)] = text
    return "".join(line)


# Line 1: the program (columns 19-29) and the date (53-60); line 2: the structure's names (25-31, 53-59).
DATE_LINES = [
    at_columns([(1, "MATRIX INTERFACE"), (19, "CONDENSE.PY"), (53, "16-01-26")]),
    at_columns([(1, "SUPERELEMENT FILE FOR"), (25, "JACKET"), (53, "FOURLEG")]),
    "FOUR-LEG JACKET IN 80 M OF WATER CONDENSED TO ITS FOUR SUPPORT NODES",
    "LOAD CASES 1 OPERATING, 2 STORM; STIFFNESS AND LOADS IN DOUBLE PRECISION",
]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


class TextFile:
    """The text form: a first line of the record name and four values, continuation lines of four values
    after 8 blanks; values of 16 columns (1P,E16.8), or 24 columns (1P,E24.16) between FORMAT24 and
    FORMAT16; single-precision values are rounded first."""

    def __init__(self):
        self.lines = []
        self.width = 16

    def values(self, name, vals, single):
        fmt = "%16.8E" if self.width == 16 else "%24.16E"
        vals = [f32(v) if single else v for v in vals]
        for k in range(0, len(vals), 4):
            head = ("%-8s" % name) if k == 0 else " " * 8
            self.lines.append(head + "".join(fmt % v for v in vals[k:k + 4]))

    def fixed(self, name, vals, single=True):  # IEND and the FORMAT records
        # The single-precision writer gives them 2 decimals, the double-precision writer 8.
        fmt = ("%16.2f" if single else "%16.8f") if self.width == 16 else ("%24.2f" if single else "%24.8f")
        self.lines.append("%-8s" % name + "".join(fmt % (f32(v) if single else v) for v in vals))

    def text(self, name, lines):
        self.values(name, [1, 0, len(lines), 72], True)
        self.lines.extend(("%-72s" % l)[:72] for l in lines)

    def data(self):
        return "".join(l + "\n" for l in self.lines).encode("ascii")


class BinaryFile:
    """The binary form: records framed by their byte count (4 bytes, little endian) before and after; a
    first record of the name (8 characters) and four values, the rest of the values in records of at most
    1024 (IRECSIZE); values of 4 bytes, or 8 bytes between FORMAT24 and FORMAT16."""

    def __init__(self):
        self.out = bytearray()
        self.width = 16
        self.record(b"IRECSIZE" + struct.pack("<4f", 2, 1024, 0, 0))

    def record(self, data):
        self.out += struct.pack("<i", len(data)) + data + struct.pack("<i", len(data))

    def pack(self, vals, single):
        return struct.pack("<%d%s" % (len(vals), "f" if single else "d"), *vals)

    def name(self, name):
        return ("%-8s" % name).encode("ascii")

    def counted(self, name, vals, single=True):  # a record that carries its length as value 1
        self.record(self.name(name) + self.pack(vals[:4], single))
        for k in range(4, len(vals), 1024):
            self.record(self.pack(vals[k:k + 1024], single))

    def lines4(self, name, vals):  # a record without its length: values 2.. in records of four
        self.record(self.name(name) + self.pack(vals[1:5], True))
        for k in range(5, len(vals), 4):
            self.record(b" " * 8 + self.pack(vals[k:k + 4], True))

    def text(self, name, lines):
        self.record(self.name(name) + self.pack([1, 0, len(lines), 72], True))
        for l in lines:
            self.record(("%-72s" % l)[:72].encode("ascii"))


def write_files(directory):
    kstar, loads, supports = condensed()
    n = len(supports)
    ncase = len(loads)
    txt, jxb = TextFile(), BinaryFile()

    def both_lines4(name, vals):  # the groups stored without their length
        txt.values(name, vals[1:], True)
        jxb.lines4(name, vals)

    def both_counted(name, vals, single):
        txt.values(name, vals, single)
        jxb.counted(name, vals, single)

    def fmt(name, w):  # FORMAT24 / FORMAT16: written at the width in force, which then changes
        # FORMAT24 comes with a declaration (single precision), FORMAT16 after the double-precision records
        # from the double-precision writer.
        vals = [2.0, w + (0.16 if w == 24 else 0.8)]
        single = w == 24
        txt.fixed(name, vals, single)
        jxb.counted(name, vals + [0.0, 0.0], txt.width == 16)
        txt.width = jxb.width = w

    def declare(name, extents):  # a pointer table of three references with 8-byte values (code 203)
        vals = [-6.0, 203.0] + [float(e) for e in extents] + [24.16]
        txt.values(name, vals, True)
        jxb.counted(name, vals, True)
        fmt("FORMAT24", 24)

    both_lines4("IDENT", [5, 1, 1, 2, 1])
    txt.text("DATE", DATE_LINES)
    jxb.text("DATE", DATE_LINES)
    for k, p in enumerate(supports, start=1):
        both_lines4("GCOORD", [5, k] + list(p))
    element = [0, 1, 1, 70, 1] + list(range(1, n + 1)) + [0]
    while (len(element) - 1) % 4:
        element.append(0)
    element[0] = len(element)
    both_lines4("GELMNT1", element)
    both_counted("AMATRIX", [24, 1, 2, 0, 8, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0], True)

    # AMDSTIFF(1, I, J), I <= J: element (l, m) is the force at degree of freedom l of node J per unit
    # displacement m of node I.
    declare("AMDSTIFF", [1, n, n])
    for j in range(n):
        for i in range(j + 1):
            block = [kstar[6 * j + l][6 * i + m] for l in range(6) for m in range(6)]
            both_counted("AMDSTIFF", [41.0, 1.0, i + 1.0, j + 1.0, 6006.0] + block, False)
    fmt("FORMAT16", 16)
    declare("AMDLOAD", [1, n, ncase])
    for lc in range(ncase):
        for k in range(n):
            both_counted("AMDLOAD", [12.0, 1.0, k + 1.0, lc + 1.0, 0.0, 6.0] + loads[lc][6 * k:6 * k + 6], False)
    fmt("FORMAT16", 16)
    txt.fixed("IEND", [2, 0, 0, 0])
    jxb.counted("IEND", [2, 0, 0, 0])

    for name, data in (("M21.JXT", txt.data()), ("M21.JXB", bytes(jxb.out))):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        sys.exit("usage: condense.py [DIRECTORY]")
    write_files(sys.argv[1] if len(sys.argv) == 2 else os.path.dirname(os.path.abspath(__file__)))
