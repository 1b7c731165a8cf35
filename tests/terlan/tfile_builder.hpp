// A pile input interface file (T-file) made in a test: nodes, pipe piles of beam elements, springs to
// ground, sections, materials, concepts with their meshes and attributes, nodal loads, boundary codes with
// prescribed displacements and element temperatures, written as the formatted "T1.FEM" that the analysis
// copies onto MD-file 2.
// The records go through the results layer's writer (PRES73_R, PTXT73 for DATE) on a FORMATTED unit, as
// the M-file builder (tests/terlan/mfile_builder.hpp) writes: value 1 of every record is its length, and
// records of types 2, 3 and 5 are padded with zeros to 1 + 4k values. Every value is rounded to single
// precision first, so a test that compares a value read back can compute it from the float of the value it
// gave.
// The groups of types 2 and 3 carry no pointer-table declaration (the writer gives none on a formatted
// file to a predefined single-precision group): the copy into the direct-access file stores them in
// sequence, so nodes and elements are numbered 1..N in file order (internal numbers), and every node has
// its BNBCD record. The type-5 groups looked up by reference (BNLOAD, BNDISPL, BEISTE) get their
// declaration (-4, 52, largest load case, largest node or element number) before their first record,
// placed in the text afterwards, so that the copy stores them by their references.
// open_tfile starts the toolkit as the analysis does and copies the file onto MD-file 2.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "platform/format.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/mfile_builder.hpp"

namespace tfiletest {

// A value as the T-file holds it: rounded to single precision, widened back. The rounding goes through a
// volatile float: g++ 12 at -O2 drops a narrowing and widening pair when it vectorises two of them side
// by side (an array initialised with two such values came back unrounded).
inline double f32(double v) {
  volatile float f = static_cast<float>(v);
  return static_cast<double>(f);
}

// Attribute codes of the property records.
inline constexpr std::int32_t kTipCode = 900, kFixedTo = 901, kYieldStress = 300, kEaNew = 202, kEiNew = 203,
                              kGaNew = 204, kGipNew = 205, kRoFluid = 206;

struct TNode {
  std::int32_t external = 0;  // GNODE position 2; 0: the internal number
  double x = 0.0, y = 0.0, z = 0.0;
  std::array<std::int32_t, 6> codes{};  // BNBCD codes (4 4 4 4 4 4: a structure node that holds a pile)
};

struct TElement {
  std::int32_t external = 0;  // 0: the internal number
  std::int32_t internal = 0;  // GELMNT1 position 3; 0: the element's place in the file
  std::int32_t type = 15;     // 15 beam, 18 spring to ground
  std::int32_t node1 = 0, node2 = 0;
  std::int32_t matno = 1, geono = 1;  // GELREF1
  bool gelref = true;                 // write the GELREF1 record
};

struct TPipe {  // GPIPE and its GBEAMG
  std::int32_t geono = 1;
  double di = 0.0, dy = 0.0, t = 0.0;  // inner and outer diameter, wall thickness
  double A = 0.0, IX = 0.0, IY = 0.0, IZ = 0.0, WX = 0.0, WY = 0.0, WZ = 0.0;
  bool beam = true;  // write the GBEAMG record
};

struct TMaterial {  // MISOSEL
  std::int32_t matno = 1;
  double E = 0.0, nu = 0.0, rho = 0.0, damping = 0.0, alpha = 0.0;
};

struct TSpring {  // MGSPRNG: the upper triangle row by row; only the diagonal is set here
  std::int32_t matno = 1;
  std::int32_t ndof = 6;
  std::array<double, 6> k{};
};

struct TConcept {
  std::vector<std::int32_t> elements;  // element meshes, in order
  std::int32_t head = 0;               // node mesh: the pile head node
  std::int32_t fixed_to = 0;           // > 0: FIXED-TO that structure node
  std::int32_t type = 6;               // 6 pile concept
  std::map<std::int32_t, double> attributes;  // code -> value (SPROSECT 202..206, SPROMATR 300, SPROPILE 900)
};

struct TLoad {  // BNLOAD, BNDISPL
  std::int32_t lc = 1;
  std::int32_t node = 0;
  std::vector<double> values;
};

struct TTemperature {  // BEISTE
  std::int32_t lc = 1;
  std::int32_t element = 0;
  double t1 = 0.0, t2 = 0.0;
};

struct TFileBuilder {
  std::int32_t level = 1, type = 1;  // IDENT
  // DATE lines (72 columns): line 1 columns 19-29 the program, 53-60 the date; line 2 columns 25-31 and
  // 53-59 the names of the model.
  std::vector<std::string> date{
      std::string(18, ' ') + "PILEMODELER" + std::string(23, ' ') + "16-12-26",
      std::string(24, ' ') + "PILES-4" + std::string(21, ' ') + "FIELD-A",
      "PILE MODEL OF THE TEST",
  };
  std::vector<TNode> nodes;
  std::vector<TElement> elements;
  std::vector<TPipe> pipes;
  std::vector<TMaterial> materials;
  std::vector<TSpring> springs;
  std::vector<TConcept> concepts;
  std::vector<TLoad> loads;
  std::vector<TLoad> boundary_displacements;
  std::vector<TTemperature> temperatures;
  std::set<std::string> omitted;  // groups left out of the file (mutations)
  std::vector<std::string> extra_lines;  // written before IEND, as they stand

  std::int32_t node(double x, double y, double z, bool structure = false) {
    TNode n;
    n.x = x;
    n.y = y;
    n.z = z;
    if (structure) n.codes.fill(4);
    nodes.push_back(n);
    return static_cast<std::int32_t>(nodes.size());
  }
  std::int32_t element(std::int32_t n1, std::int32_t n2, std::int32_t matno = 1, std::int32_t geono = 1) {
    TElement e;
    e.node1 = n1;
    e.node2 = n2;
    e.matno = matno;
    e.geono = geono;
    elements.push_back(e);
    return static_cast<std::int32_t>(elements.size());
  }
  // A spring to ground at node n with the stiffnesses of MGSPRNG material matno.
  std::int32_t spring_element(std::int32_t n, std::int32_t matno) {
    TElement e;
    e.type = 18;
    e.node1 = n;
    e.matno = matno;
    e.geono = 0;
    elements.push_back(e);
    return static_cast<std::int32_t>(elements.size());
  }
  // A steel pipe of outer diameter D and wall t with its section values.
  TPipe& pipe(std::int32_t geono, double D, double t) {
    constexpr double kPi = 3.14159265358979323846;
    TPipe p;
    p.geono = geono;
    p.dy = D;
    p.di = D - 2 * t;
    p.t = t;
    const double ro = D / 2, ri = D / 2 - t;
    p.A = kPi * (ro * ro - ri * ri);
    p.IY = kPi / 4 * (ro * ro * ro * ro - ri * ri * ri * ri);
    p.IZ = p.IY;
    p.IX = 2 * p.IY;
    p.WY = p.IY / ro;
    p.WZ = p.WY;
    p.WX = p.IX / ro;
    pipes.push_back(p);
    return pipes.back();
  }
  TMaterial& material(std::int32_t matno, double E = 2.1e11, double nu = 0.3, double rho = 7850.0,
                      double alpha = 1.2e-5) {
    TMaterial m;
    m.matno = matno;
    m.E = E;
    m.nu = nu;
    m.rho = rho;
    m.alpha = alpha;
    materials.push_back(m);
    return materials.back();
  }
  // A vertical pile of nel elements from (x, y, z_head) down by `length` (z increasing downwards), its head
  // `gap` above the node it stands on (0: no structure node made). Returns the concept's index (its number
  // less one).
  std::size_t vertical_pile(double x, double y, double z_head, double length, std::int32_t nel,
                            std::int32_t matno = 1, std::int32_t geono = 1, double gap = -1.0) {
    if (gap >= 0.0) node(x, y, z_head - gap, true);
    TConcept c;
    std::int32_t prev = node(x, y, z_head);
    c.head = prev;
    for (std::int32_t e = 1; e <= nel; ++e) {
      const std::int32_t next = node(x, y, z_head + length * e / nel);
      c.elements.push_back(element(prev, next, matno, geono));
      prev = next;
    }
    concepts.push_back(c);
    return concepts.size() - 1;
  }

  // Writes the file at `path` through the results layer's writer (InterfaceFileWriter of the M-file
  // builder, FORMATTED), then places the declarations of the type-5 groups before their first records.
  // The writer's first failure is a test failure.
  void write(const std::string& path) const {
    std::vector<std::pair<std::string, std::array<std::int32_t, 2>>> declared;
    {
      testsupport::InterfaceFileWriter w(path, testsupport::MFileForm::Formatted);
      records(w, declared);
      w.put("IEND", {2, 0, 0, 0});
      EXPECT_EQ(w.finish(), "");
    }
    if (declared.empty() && extra_lines.empty()) return;
    std::string in = testsupport::read_file(path), out;
    std::set<std::string> placed;
    for (std::size_t at = 0; at < in.size();) {
      std::size_t end = in.find('\n', at);
      end = end == std::string::npos ? in.size() : end + 1;
      const std::string line = in.substr(at, end - at);
      const std::string name = platform::trimmed(line.substr(0, std::min<std::size_t>(8, line.size())));
      for (const auto& [group, extents] : declared) {
        if (group != name || !placed.insert(group).second) continue;
        out += platform::format_line("(A8,1P,4E16.8)",
                                     platform::out_items((group + "        ").substr(0, 8), -4.0, 52.0,
                                                         static_cast<double>(extents[0]), static_cast<double>(extents[1]))) +
               "\n";
      }
      if (name == "IEND") {
        for (const std::string& l : extra_lines) out += l + "\n";
      }
      out += line;
      at = end;
    }
    testsupport::write_file(path, out);
  }

  // The file's text, as write() leaves it (written in a scratch directory of its own).
  std::string text() const {
    testsupport::TempDir scratch;
    write(scratch.file("T1.FEM"));
    return testsupport::read_file(scratch.file("T1.FEM"));
  }

 private:
  // Every record but IEND, in file order; `declared` gets each type-5 group written with its largest load
  // case and its largest node or element number.
  void records(testsupport::InterfaceFileWriter& w,
               std::vector<std::pair<std::string, std::array<std::int32_t, 2>>>& declared) const {
    // Values 2.. of a record; value 1 (the length) is put in front of them here.
    const auto record = [&](std::string_view name, std::vector<double> v) {
      if (omitted.count(std::string(name)) != 0) return;
      for (double& x : v) x = f32(x);
      v.insert(v.begin(), static_cast<double>(v.size() + 1));
      w.put(name, v);
    };

    record("IDENT", {static_cast<double>(level), static_cast<double>(type), 2.0, 1.0});
    if (omitted.count("DATE") == 0) w.text("DATE", date);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const double n = static_cast<double>(k + 1);
      record("GNODE", {nodes[k].external != 0 ? nodes[k].external : n, n, 6.0, 123456.0});
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      record("GCOORD", {static_cast<double>(k + 1), nodes[k].x, nodes[k].y, nodes[k].z});
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      std::vector<double> v{static_cast<double>(k + 1), 6.0};
      for (const std::int32_t c : nodes[k].codes) v.push_back(c);
      record("BNBCD", v);
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const TElement& e = elements[k];
      const double n = static_cast<double>(k + 1);
      record("GELMNT1", {e.external != 0 ? e.external : n, e.internal != 0 ? e.internal : n,
                         static_cast<double>(e.type), 0.0, static_cast<double>(e.node1), static_cast<double>(e.node2),
                         0.0, 0.0});
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const TElement& e = elements[k];
      if (!e.gelref) continue;
      record("GELREF1", {static_cast<double>(k + 1), static_cast<double>(e.matno), 0, 0, 0, 0, 0, 0,
                         static_cast<double>(e.geono), 0, 0, 0});
    }
    for (const TPipe& p : pipes) {
      record("GPIPE", {static_cast<double>(p.geono), p.di, p.dy, p.t, 1.0, 1.0, 0.0, 0.0});
    }
    for (const TPipe& p : pipes) {
      if (!p.beam) continue;
      record("GBEAMG", {static_cast<double>(p.geono), 0.0, p.A, p.IX, p.IY, p.IZ, 0.0, p.WX, p.WY, p.WZ, 0.5,
                        0.5, 0.0, 0.0, 0.0, 0.0});
    }
    for (const TMaterial& m : materials) {
      record("MISOSEL", {static_cast<double>(m.matno), m.E, m.nu, m.rho, m.damping, m.alpha, 0.0, 0.0});
    }
    for (const TSpring& s : springs) {
      std::vector<double> v{static_cast<double>(s.matno), static_cast<double>(s.ndof)};
      for (std::int32_t i = 0; i < 6; ++i) {
        for (std::int32_t j = i; j < 6; ++j) v.push_back(i == j ? s.k[static_cast<std::size_t>(i)] : 0.0);
      }
      v.push_back(0.0);
      record("MGSPRNG", v);
    }

    // Concepts, their meshes and their property lists.
    std::int32_t mesh = 0;
    std::vector<std::vector<double>> meshes, lists, selectors, pile_props, sect_props, matr_props;
    for (std::size_t c = 0; c < concepts.size(); ++c) {
      const TConcept& k = concepts[c];
      const double number = static_cast<double>(c + 1);
      std::vector<double> v{number, static_cast<double>(k.type), k.fixed_to > 0 ? 10.0 : 0.0, 0.0,
                            static_cast<double>(k.elements.size()), 0.0};
      for (const std::int32_t e : k.elements) {
        v.push_back(++mesh);
        meshes.push_back({static_cast<double>(mesh), 0.0, 2.0, 1.0, static_cast<double>(e)});
      }
      v.push_back(++mesh);
      meshes.push_back({static_cast<double>(mesh), 0.0, 1.0, 1.0, static_cast<double>(k.head)});
      record("SCONCEPT", v);

      std::vector<double> pile, sect, matr;
      if (k.fixed_to > 0) pile.insert(pile.end(), {static_cast<double>(kFixedTo), static_cast<double>(k.fixed_to)});
      for (const auto& [code, value] : k.attributes) {
        std::vector<double>& into = code >= 900 ? pile : code >= 300 ? matr : sect;
        into.insert(into.end(), {static_cast<double>(code), value});
      }
      if (pile.empty() && sect.empty() && matr.empty()) continue;
      const double selector = static_cast<double>(selectors.size() + 1);
      lists.push_back({number, 1.0, 1.0, selector});
      std::vector<double> s{selector, 0.0};
      const auto add = [&](std::vector<double>& values, std::vector<std::vector<double>>& group, double kind) {
        if (values.empty()) return;
        const double p = static_cast<double>(group.size() + 1);
        values.insert(values.begin(), {p, 0.0});
        group.push_back(values);
        s.insert(s.end(), {kind, p});
      };
      add(pile, pile_props, 9.0);
      add(sect, sect_props, 2.0);
      add(matr, matr_props, 3.0);
      s[1] = static_cast<double>((s.size() - 2) / 2);
      selectors.push_back(s);
    }
    for (const auto& v : meshes) record("SCONMESH", v);
    for (const auto& v : lists) record("SCONPLIS", v);
    for (const auto& v : selectors) record("SPROSELE", v);
    for (const auto& v : pile_props) record("SPROPILE", v);
    for (const auto& v : sect_props) record("SPROSECT", v);
    for (const auto& v : matr_props) record("SPROMATR", v);

    // Type-5 records: values 2..5 load case and three zeros, value 6 the node or element; padded to whole
    // lines of the file.
    const auto chained = [&](std::string_view name, std::int32_t lc, std::int32_t at, std::vector<double> v) {
      while (v.size() % 4 != 0) v.push_back(0.0);
      record(name, v);
      if (omitted.count(std::string(name)) != 0) return;
      auto it = std::find_if(declared.begin(), declared.end(), [&](const auto& d) { return d.first == name; });
      if (it == declared.end()) {
        declared.push_back({std::string(name), {1, 1}});
        it = declared.end() - 1;
      }
      it->second[0] = std::max(it->second[0], lc);
      it->second[1] = std::max(it->second[1], at);
    };
    for (const auto* list : {&loads, &boundary_displacements}) {
      for (const TLoad& l : *list) {
        std::vector<double> v{static_cast<double>(l.lc), 0.0, 0.0, 0.0, static_cast<double>(l.node),
                              static_cast<double>(l.values.size())};
        v.insert(v.end(), l.values.begin(), l.values.end());
        chained(list == &loads ? "BNLOAD" : "BNDISPL", l.lc, l.node, v);
      }
    }
    for (const TTemperature& t : temperatures) {
      chained("BEISTE", t.lc, t.element,
              {static_cast<double>(t.lc), 0.0, 0.0, 0.0, static_cast<double>(t.element), 0.0, 0.0, t.t1, t.t2});
    }
  }
};

// Opens "T1.FEM" of the current directory as the analysis opens its T-file: the toolkit started as the
// analysis starts it (print unit NF16, quiet library start), the file read on unit NF29 and copied by
// MRES73 onto MD-file 2, MD-file 2 selected as input and output. Sets LTFILE, TFDIR, TFNAME, TFEXT,
// TFFORM and TFPATH as the input reader leaves them.
inline void open_tfile(terlan::TerlanContext& ctx) {
  terlan::RUNCOM& rc = ctx.rc();
  rc.LTFILE = true;
  rc.TFNAME = "T1";
  rc.TFEXT = ".FEM";
  rc.TFFORM = "FORMATTED";
  rc.TFPATH = "T1.FEM";
  std::int32_t iw = rc.nftab.NF16, iwstart = -1, narr = 50, nmd = 2, st = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, st);
  ASSERT_EQ(st, 0);
  std::int32_t unit = rc.nftab.NF29;
  frame::OPENRF(ctx.fc, unit, "", "T1", ".FEM", "OLD", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  std::int32_t md2 = 2;
  feldok::SRES73(ctx.results, unit, "FORMATTED", md2, "FELDOK", 0, st);
  ASSERT_EQ(st, 0);
  feldok::MRES73(ctx.results, 0, st);
  ASSERT_TRUE(st == 7301 || st == 7302) << st;
  feldok::SRES73(ctx.results, md2, "FELDOK", md2, "FELDOK", 0, st);
  ASSERT_EQ(st, 0);
}

}  // namespace tfiletest
