#!/usr/bin/env python3
"""The piles of examples/case as the pile input interface file T1.FEM, and their head loads as LOAD.09.

T1.FEM describes the four battered stepped piles of examples/case (README.md): their nodes and beam
elements, the four pipe sections, the steel, one pile concept per pile with its element and node meshes,
each concept FIXED-TO the structure node at the centre of the jacket base, which the analysis makes a
dummy pile carrying the loads. LOAD.09 holds the two load vectors of examples/case at that dummy pile
(pile 5), record for record as the pile-model generator writes them.

Usage: python3 make_tfile.py [DIRECTORY]   (default: the directory of this script)

Needs python3 (3.8 or later) and nothing else. The files it writes are the ones shipped beside it, byte for
byte.

The T-file's axes are those of the structure model: x as the pile group's, y and z reversed (z upwards), so
that the direction cosines diag(1, -1, -1) of TERLAN.INP turn them into the pile-group axes (z downwards
from the mudline). Every value of the file is a single-precision value (units kN and m).
"""

import math
import os
import struct
import sys

# ---- the model, in the pile-group axes (z downwards) ---------------------------------------------------

E = 2.1e8            # kN/m2
G = 8.1e7            # kN/m2: Poisson's ratio E / (2 G) - 1 gives the analysis this shear modulus back
NU = E / (2.0 * G) - 1.0
UNIT_WEIGHT = 78.5   # kN/m3 (the material's density value)
EXPANSION = 1.2e-5   # thermal expansion
YIELD = 3.55e5       # kN/m2, given to every pile as its yield stress attribute

# Pipe sections (geometry numbers 1 to 4): outer diameter and wall. Section 2 is the one that the
# pile-model generator's input leaves out and interpolates between its neighbours: 60 mm.
PIPES = [(2.0, 0.070), (2.0, 0.060), (2.0, 0.050), (1.524, 0.050)]
# The segments of a pile from its head: length along the pile, number of elements, section.
SEGMENTS = [(6.0, 6, 1), (6.0, 4, 2), (16.0, 8, 3), (22.4034, 10, 4)]
# Head and tip of pile 1; piles 2 to 4 are its mirror images in the x axis, the y axis and both.
HEAD = (12.0, 12.0, 0.0)
TIP = (16.5, 16.5, 50.0)
MIRRORS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]

# The load vectors of examples/case at the dummy pile: label, six values (Fx, Fy, Fz, Mx, My, Mz).
LOADS = [
    ("OPERATING: WEIGHT 20000 KN, WAVE AND WIND 1500/600 KN AT 60 M ABOVE MUDLINE",
     (1500.0, 600.0, 20000.0, 36000.0, -90000.0, 2000.0)),
    ("STORM: WEIGHT 20000 KN, WAVE AND WIND 4000/2000 KN AT 50 M ABOVE MUDLINE",
     (4000.0, 2000.0, 20000.0, 100000.0, -200000.0, 6000.0)),
]
DUMMY_PILE = 5


def at_columns(pieces):
    """A 72-column line with each (column, text) placed there."""
    line = [" "] * 72
    for column, text in pieces:
        line[column - 1:column - 1 + len(text)] = text
    return "".join(line)


DATE_LINES = [
    at_columns([(1, "T-FILE OF"), (19, "MAKE-TFILE"), (53, "16-01-26")]),
    at_columns([(1, "PILE MODEL OF THE"), (25, "JACKET"), (53, "PILES")]),
    "FOUR BATTERED STEPPED PILES OF EXAMPLES/CASE, FIXED TO THE NODE AT 0,0,0",
]


def pile_nodes(mirror):
    """The nodes of a pile from its head, in the pile-group axes: the node at each element end, a
    distance along the pile from the head that sums the element lengths of the segments."""
    sx, sy = mirror
    head = (sx * HEAD[0], sy * HEAD[1], HEAD[2])
    tip = (sx * TIP[0], sy * TIP[1], TIP[2])
    d = [tip[k] - head[k] for k in range(3)]
    length = math.sqrt(sum(v * v for v in d))
    unit = [v / length for v in d]
    nodes, sections, s = [head], [], 0.0
    for seg_length, nel, section in SEGMENTS:
        for _ in range(nel):
            s += seg_length / nel
            nodes.append(tuple(head[k] + s * unit[k] for k in range(3)))
            sections.append(section)
    return nodes, sections


def on_tfile(p):
    return (p[0], -p[1], -p[2])


# ---- the files -----------------------------------------------------------------------------------------

def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


class TextFile:
    """Lines "(A8,1P,4E16.8)" and continuation lines "(8X,1P,4E16.8)" of single-precision values."""

    def __init__(self):
        self.lines = []

    def values(self, name, vals):
        vals = [f32(v) for v in vals]
        for k in range(0, len(vals), 4):
            head = ("%-8s" % name) if k == 0 else " " * 8
            self.lines.append(head + "".join("%16.8E" % v for v in vals[k:k + 4]))

    def counted(self, name, vals):  # a record whose value 1 is its length
        self.values(name, [len(vals) + 1] + list(vals))

    def plain(self, name, vals):  # a record stored without its length, in whole lines of four
        vals = list(vals)
        while len(vals) % 4:
            vals.append(0.0)
        self.values(name, vals)

    def data(self):
        return "".join(l + "\n" for l in self.lines).encode("ascii")


def t_file():
    t = TextFile()
    t.plain("IDENT", [1, 1, 2, 1])
    t.values("DATE", [1, 0, len(DATE_LINES), 72])
    t.lines.extend(("%-72s" % l)[:72] for l in DATE_LINES)

    # Node 1 is the structure node that holds the piles; then the nodes of piles 1 to 4, head first.
    points = [(0.0, 0.0, 0.0)]
    elements = []  # (first node, second node, geometry number)
    piles = []     # per pile: its element numbers and its head node
    for mirror in MIRRORS:
        nodes, sections = pile_nodes(mirror)
        first = len(points) + 1
        points.extend(on_tfile(p) for p in nodes)
        numbers = []
        for e, section in enumerate(sections):
            elements.append((first + e, first + e + 1, section))
            numbers.append(len(elements))
        piles.append((numbers, first))

    for k in range(1, len(points) + 1):
        t.plain("GNODE", [k, k, 6, 123456])
    for k, p in enumerate(points, start=1):
        t.plain("GCOORD", [k] + list(p))
    for k in range(1, len(points) + 1):
        t.plain("BNBCD", [k, 6] + ([4] * 6 if k == 1 else [0] * 6))
    for k, (a, b, _) in enumerate(elements, start=1):
        t.plain("GELMNT1", [k, k, 15, 0, a, b, 0, 0])
    for k, (_, _, geono) in enumerate(elements, start=1):
        t.plain("GELREF1", [k, 1, 0, 0, 0, 0, 0, 0, geono, 0, 0, 0])
    for g, (d, w) in enumerate(PIPES, start=1):
        t.plain("GPIPE", [g, d - 2 * w, d, w, 1, 1, 0, 0])
    for g, (d, w) in enumerate(PIPES, start=1):
        ro, ri = d / 2, d / 2 - w
        a = math.pi * (ro * ro - ri * ri)
        iy = math.pi / 4 * (ro * ro * ro * ro - ri * ri * ri * ri)
        ix = 2 * iy
        t.plain("GBEAMG", [g, 0, a, ix, iy, iy, 0, ix / ro, iy / ro, iy / ro, 0.5, 0.5, 0, 0, 0, 0])
    t.plain("MISOSEL", [1, E, NU, UNIT_WEIGHT, 0, EXPANSION, 0, 0])

    # One pile concept per pile: its element meshes in order from the head, then the node mesh of the head;
    # FIXED-TO node 1 (pile property 901) and the yield stress (material property 300).
    meshes, mesh = [], 0
    for c, (numbers, head) in enumerate(piles, start=1):
        ids = []
        for e in numbers:
            mesh += 1
            meshes.append([mesh, 0, 2, 1, e])
            ids.append(mesh)
        mesh += 1
        meshes.append([mesh, 0, 1, 1, head])
        t.counted("SCONCEPT", [c, 6, 10, 0, len(numbers), 0] + ids + [mesh])
    for m in meshes:
        t.counted("SCONMESH", m)
    for c in range(1, len(piles) + 1):
        t.counted("SCONPLIS", [c, 1, 1, c])
    for c in range(1, len(piles) + 1):
        t.counted("SPROSELE", [c, 2, 9, c, 3, c])
    for c in range(1, len(piles) + 1):
        t.counted("SPROPILE", [c, 0, 901, 1])
    for c in range(1, len(piles) + 1):
        t.counted("SPROMATR", [c, 0, 300, YIELD])
    t.lines.append("IEND                2.00            0.00            0.00            0.00")
    return t.data()


def framed(data):
    return struct.pack("<i", len(data)) + data + struct.pack("<i", len(data))


def load_file():
    """LOAD.09: per load vector its label (80 characters), the number of loaded piles and per loaded pile its
    number and six values."""
    out = b""
    for label, values in LOADS:
        out += framed(("%-80s" % label).encode("ascii"))
        out += framed(struct.pack("<i", 1))
        out += framed(struct.pack("<i6d", DUMMY_PILE, *values))
    return out


if __name__ == "__main__":
    if len(sys.argv) > 2:
        sys.exit("usage: make_tfile.py [DIRECTORY]")
    directory = sys.argv[1] if len(sys.argv) == 2 else os.path.dirname(os.path.abspath(__file__))
    for name, data in (("T1.FEM", t_file()), ("LOAD.09", load_file())):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
