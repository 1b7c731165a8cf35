// Matrix interface files (M-files) for the tests of the analysis, written as a superstructure program
// writes them: through the results layer's record writers on a toolkit of their own (a frame, a library
// and a toolkit started in a scratch directory of the writer's, so nothing of the caller's run is touched).
//
// InterfaceFileWriter is the session: it opens the file in its form and writes records. A FORMATTED or
// UNFORMATTED file is written directly (an UNFORMATTED one starts with "IRECSIZE" 1024, so that a reader
// takes its continuation records as they are written); a FELDOK file is written as a text file in the
// scratch directory and copied by MRES73 into a new direct-access file at the path, whose group headers are
// then saved (PSEL73) before the file is closed.
//
// MFileModel is the superstructure: nodes 1..N, a dense 6N x 6N stiffness K, load cases of 6N values each
// and the DATE lines. write_mfile writes, in this order:
// - IDENT (5, level, type, 2, 1);
// - DATE (reference 1, 0) with the lines, 72 columns each;
// - GCOORD (5, n, x, y, z) for every node;
// - GELMNT1 (NW, 1, 1, element type, matrix reference or 0, element nodes, 0 ...), NW - 1 a multiple of 4
//   and at least one 0 after the nodes;
// - GELREF1 (13, 1, matrix reference, 0 ...) when the reference goes through it;
// - AMATRIX (NV, reference, entries, 0, E, 0, 0, 0, then the entries of E values: (1, stiffness matrix,
//   storage code, 0 ...), (4, load matrix, 0 ...));
// - AMDSTIFF (41, stiffness matrix, I, J, 1000 dof + dof, block) for every I <= J, the block's element
//   (l, m), value 5 + 6(l - 1) + m, being K(6(J - 1) + l, 6(I - 1) + m): the force at degree of freedom l
//   of node J per unit displacement m of node I;
// - AMDLOAD for every load case and node: E 8 (12, load matrix, node, case, 0, dof, six loads), E 4 (11,
//   load matrix, node, case, dof, six loads);
// - IEND (2, 0, 0, 0).
// AMDSTIFF and AMDLOAD go through PRES73_D, the rest through PRES73_R and PTXT73. With double_precision
// both are declared double-precision groups (code 203), between "FORMAT24" and "FORMAT16".
// The options leave records out or change them, so that the error cases of the readers can be built.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/text_records.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "platform/sysinfo.hpp"
#include "platform/units.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

enum class MFileForm { Formatted, Unformatted, Feldok };

inline std::string_view mfile_form_name(MFileForm f) {
  return f == MFileForm::Formatted ? "FORMATTED" : f == MFileForm::Unformatted ? "UNFORMATTED" : "FELDOK";
}
inline std::string_view mfile_extension(MFileForm f) {
  return f == MFileForm::Formatted ? ".JXT" : f == MFileForm::Unformatted ? ".JXB" : ".JXD";
}

// A direct-access M-file of the byte order other than this machine's: the fixture of a big-endian machine's
// M21.JXD (tests/fixtures/mfile/M21_BIG_ENDIAN.JXD) on a little-endian machine, and on a big-endian one
// the same with the bytes of every 8-byte word reversed, which is that file as a little-endian machine
// writes it. Empty when the fixture cannot be read.
inline std::string other_byte_order_mfile() {
  std::string bytes = read_file(std::string(fixtures_dir()) + "/mfile/M21_BIG_ENDIAN.JXD");
  if (std::endian::native == std::endian::big) {
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) std::reverse(bytes.begin() + k, bytes.begin() + k + 8);
  }
  return bytes;
}

// One interface file being written in its form. Every failed call is kept in `error` (the first one);
// finish() closes the file and returns it ("" when all went well).
class InterfaceFileWriter {
 public:
  InterfaceFileWriter(std::string path, MFileForm form) : path_(std::move(path)), form_(form), fs_(fc_), rc_(fs_) {
    system_.tmpdir = scratch_.path();
    fc_.sys = &system_;
    open_print(kPrintUnit, scratch_.file("WRITER.LIS"));
    open_print(kMessageUnit, scratch_.file("WRITER.MLG"));
    frame::MESSAG(fc_, kMessageUnit, 5, 5);
    fs_.IW = kPrintUnit;
    std::int32_t iw = kPrintUnit, iwstart = kPrintUnit, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(rc_, iw, iwstart, narr, cd, nmd, md, ierr);
    if (ierr != 0) fail("JXTTOL", ierr);
    const bool unformatted = form_ == MFileForm::Unformatted;
    platform::OpenRequest r;
    r.path = form_ == MFileForm::Feldok ? scratch_.file("COPY.JXT") : path_;
    r.status = "NEW";
    r.form = unformatted ? platform::Form::Unformatted : platform::Form::Formatted;
    if (fc_.io.open(kUnit, r) != 0) fail("open " + r.path, -1);
    std::int32_t nin = 0, nout = kUnit, st = 0;
    feldok::SRES73(rc_, nin, "NONE", nout, unformatted ? "UNFORMATTED" : "FORMATTED", 0, st);
    if (st != 0) fail("SRES73", st);
    if (unformatted) put("IRECSIZE", {2, 1024, 0, 0});
  }
  InterfaceFileWriter(const InterfaceFileWriter&) = delete;
  InterfaceFileWriter& operator=(const InterfaceFileWriter&) = delete;
  ~InterfaceFileWriter() {
    if (!finished_) finish();
  }

  // One record in single precision (PRES73_R) or double precision (PRES73_D).
  void put(std::string_view name, const std::vector<double>& v) {
    const std::vector<float> f(v.begin(), v.end());
    std::int32_t n = static_cast<std::int32_t>(v.size()), ndim = n, st = 0;
    feldok::PRES73_R(rc_, name, n, f, ndim, st);
    if (st != 0) fail("PRES73_R " + std::string(name), st);
  }
  void put_double(std::string_view name, const std::vector<double>& v) {
    std::int32_t n = static_cast<std::int32_t>(v.size()), ndim = n, st = 0;
    feldok::PRES73_D(rc_, name, n, v, ndim, st);
    if (st != 0) fail("PRES73_D " + std::string(name), st);
  }
  // A text record of code 40 (DATE, TEXT) with references (1, 0) and the lines cut or padded to 72.
  void text(std::string_view name, const std::vector<std::string>& lines) {
    std::vector<std::string> padded;
    for (const std::string& l : lines) {
      std::string p = l.substr(0, 72);
      p.resize(72, ' ');
      padded.push_back(p);
    }
    std::vector<std::string_view> views(padded.begin(), padded.end());
    const std::array<std::int32_t, 2> ref{1, 0};
    std::int32_t st = 0;
    feldok::PTXT73(rc_, name, ref, 0, "", 0, views, static_cast<std::int32_t>(views.size()), st);
    if (st != 0) fail("PTXT73 " + std::string(name), st);
  }
  // A pointer table declared on the output (the declaration record, and "FORMAT24" for a double group).
  void declare(std::string_view name, std::vector<std::int32_t> extents, std::int32_t code) {
    extents.resize(3, 0);
    std::int32_t st = 0;
    feldok::PTAB73(rc_, name, extents, code, st);
    if (st != 0) fail("PTAB73 " + std::string(name), st);
  }
  // Back to width 16 after the records of a double-precision group.
  void format16() {
    put_double("FORMAT16", {2, 16.8});
    rc_.output().number_width = 16;
  }

  // Closes the file (a FELDOK file: the copy into the direct-access file first) and the library; the first
  // failure, or "".
  std::string finish() {
    if (finished_) return error;
    finished_ = true;
    if (fc_.io.close(kUnit) != 0) fail("close", -1);
    if (form_ == MFileForm::Feldok) copy_into_feldok();
    feldok::MACL02(fs_, 0);
    if (fs_.IERR > 0) fail("MACL02", static_cast<std::int32_t>(fs_.IERR));
    return error;
  }

  feldok::ResultsContext& results() { return rc_; }

  std::string error;

 private:
  static constexpr std::int32_t kPrintUnit = 27;
  static constexpr std::int32_t kMessageUnit = 28;
  static constexpr std::int32_t kUnit = 30;

  class Scratch : public platform::SystemInfo {
   public:
    std::string tmpdir;
    std::optional<std::string> env(std::string_view name) const override {
      if (name == "TMPDIR") return tmpdir;
      return platform::SystemInfo::env(name);
    }
  };

  void fail(const std::string& what, std::int32_t st) {
    if (error.empty()) error = what + ": status " + std::to_string(st);
  }
  void open_print(std::int32_t unit, const std::string& path) {
    platform::OpenRequest r;
    r.path = path;
    r.status = "NEW";
    if (fc_.io.open(unit, r) != 0) fail("open " + path, -1);
  }

  void copy_into_feldok() {
    const std::filesystem::path p(path_);
    std::string prefix = p.parent_path().string();
    if (!prefix.empty()) prefix += "/";
    std::array<char, 50> status{};
    platform::assign_text(status, "NEW");
    feldok::OPEN73(rc_, 1, prefix, p.stem().string(), p.extension().string(), status);
    if (std::string_view(status.data(), 5) == "ERROR") return fail("OPEN73 " + path_, -1);
    platform::OpenRequest r;
    r.path = scratch_.file("COPY.JXT");
    r.status = "OLD";
    if (fc_.io.open(kUnit, r) != 0) return fail("reopen the text copy", -1);
    std::int32_t nin = kUnit, nout = 1, st = 0;
    feldok::SRES73(rc_, nin, "FORMATTED", nout, "FELDOK", 0, st);
    if (st != 0) return fail("SRES73 into FELDOK", st);
    feldok::MRES73(rc_, 0, st);
    if (st != 7301 && st != 7302) fail("MRES73", st);
    if (fc_.io.close(kUnit) != 0) fail("close the text copy", -1);
    feldok::PSEL73(rc_, 0, st);
    if (st != 0 && st != 7342) fail("PSEL73", st);
    feldok::RSEL73(rc_, st);
    if (st != 0) fail("RSEL73", st);
    feldok::MACL02(fs_, 1);
    if (fs_.IERR > 0) fail("MACL02(1)", static_cast<std::int32_t>(fs_.IERR));
  }

  std::string path_;
  MFileForm form_;
  TempDir scratch_;
  Scratch system_;
  frame::FrameContext fc_;
  feldok::FileSystemContext fs_;
  feldok::ResultsContext rc_;
  bool finished_ = false;
};

// The four DATE lines of a superstructure program: line 1 columns 19-29 the program, 53-60 the date; line
// 2 columns 25-31 the structure, 53-59 its name (what the support matching takes into its description).
inline std::vector<std::string> mfile_date_lines(std::string_view program = "STRUCTSOLVE",
                                                 std::string_view date = "15-12-26",
                                                 std::string_view structure = "JACKET1",
                                                 std::string_view name = "PLATFRM") {
  auto at = [](std::string& line, std::size_t column, std::string_view text, std::size_t width) {
    std::string t(text.substr(0, width));
    t.resize(width, ' ');
    line.replace(column - 1, width, t);
  };
  std::vector<std::string> l(4, std::string(72, ' '));
  at(l[0], 1, "MATRIX INTERFACE", 16);
  at(l[0], 19, program, 11);
  at(l[0], 53, date, 8);
  at(l[1], 1, "SUPERELEMENT FILE FOR", 21);
  at(l[1], 25, structure, 7);
  at(l[1], 53, name, 7);
  at(l[2], 1, "CONDENSED STIFFNESS AND LOADS OF THE SUPPORT NODES", 50);
  at(l[3], 1, "WRITTEN BY THE TEST BUILDER", 27);
  return l;
}

struct MFileModel {
  std::vector<std::array<double, 3>> nodes;      // GCOORD of nodes 1..N
  std::vector<double> K;                         // 6N x 6N, K[(r - 1) 6N + (c - 1)] = K(r, c); empty: zero
  std::vector<std::vector<double>> loads;        // per load case, 6N values: v(6(k - 1) + c)
  std::vector<std::string> date = mfile_date_lines();
  std::int32_t level = 1, type = 1;              // IDENT values 2 and 3

  // The superelement.
  std::int32_t element_type = 70;                // another type: no superelement on the file
  std::vector<std::int32_t> element_nodes;       // the element's node list; empty: 1..N
  std::int32_t matrix_reference = 1;
  bool reference_through_gelref1 = false;        // GELMNT1 value 5 is 0 and GELREF1 holds the reference
  bool write_gelref1 = true;                     // (with reference_through_gelref1) the GELREF1 record
  // AMATRIX.
  bool write_amatrix = true;
  std::int32_t entry_length = 8;                 // E: 8, or 4 (AMDLOAD then in its E-4 layout)
  std::int32_t stiffness_matrix = 1, load_matrix = 1;
  std::int32_t storage_code = 1;
  bool load_entry = true;                        // the type-4 entry
  // AMDSTIFF and AMDLOAD.
  bool write_amdstiff = true;
  std::int32_t stiffness_dof_code = 6006;        // value 5: 1000 x dof(I) + dof(J)
  std::int32_t load_dof = 6;
  std::set<std::pair<std::int32_t, std::int32_t>> missing_loads;  // (node, load case) not written
  bool double_precision = false;                 // AMDSTIFF and AMDLOAD declared double (code 203)
  bool write_iend = true;

  std::int32_t N() const { return static_cast<std::int32_t>(nodes.size()); }
  double k(std::int32_t r, std::int32_t c) const {
    if (K.empty()) return 0.0;
    return K[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(6 * N()) + static_cast<std::size_t>(c - 1)];
  }
  double& k_ref(std::int32_t r, std::int32_t c) {
    if (K.empty()) K.assign(static_cast<std::size_t>(36 * N() * N()), 0.0);
    return K[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(6 * N()) + static_cast<std::size_t>(c - 1)];
  }
  // The six values of AMDSTIFF(m, I, J) element (l, m) as the file holds it.
  double block(std::int32_t I, std::int32_t J, std::int32_t l, std::int32_t m) const {
    return k(6 * (J - 1) + l, 6 * (I - 1) + m);
  }
};

// Writes the model's records into a session opened by the caller (which may add records of its own
// before finishing it).
inline void write_mfile_records(InterfaceFileWriter& w, const MFileModel& m) {
  const std::int32_t n = m.N();
  w.put("IDENT", {5, static_cast<double>(m.level), static_cast<double>(m.type), 2, 1});
  w.text("DATE", m.date);
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& p = m.nodes[static_cast<std::size_t>(i - 1)];
    w.put("GCOORD", {5, static_cast<double>(i), p[0], p[1], p[2]});
  }
  std::vector<std::int32_t> list = m.element_nodes;
  if (list.empty())
    for (std::int32_t i = 1; i <= n; ++i) list.push_back(i);
  std::vector<double> el{0, 1, 1, static_cast<double>(m.element_type),
                         m.reference_through_gelref1 ? 0.0 : static_cast<double>(m.matrix_reference)};
  for (std::int32_t node : list) el.push_back(node);
  el.push_back(0);
  while ((el.size() - 1) % 4 != 0) el.push_back(0);
  el[0] = static_cast<double>(el.size());
  w.put("GELMNT1", el);
  if (m.reference_through_gelref1 && m.write_gelref1) {
    std::vector<double> ref(13, 0.0);
    ref[0] = 13;
    ref[1] = 1;
    ref[2] = m.matrix_reference;
    w.put("GELREF1", ref);
  }
  const std::int32_t E = m.entry_length;
  if (m.write_amatrix) {
    std::vector<std::vector<double>> entries;
    entries.push_back({1, static_cast<double>(m.stiffness_matrix), static_cast<double>(m.storage_code)});
    if (m.load_entry) entries.push_back({4, static_cast<double>(m.load_matrix)});
    std::vector<double> a{0, static_cast<double>(m.matrix_reference), static_cast<double>(entries.size()), 0,
                          static_cast<double>(E), 0, 0, 0};
    for (auto& e : entries) {
      e.resize(static_cast<std::size_t>(E), 0.0);
      a.insert(a.end(), e.begin(), e.end());
    }
    a[0] = static_cast<double>(a.size());
    w.put("AMATRIX", a);
  }
  const std::int32_t ncase = static_cast<std::int32_t>(m.loads.size());
  if (m.write_amdstiff) {
    if (m.double_precision) w.declare("AMDSTIFF", {m.stiffness_matrix, n, n}, 203);
    for (std::int32_t J = 1; J <= n; ++J) {
      for (std::int32_t I = 1; I <= J; ++I) {
        std::vector<double> r{41, static_cast<double>(m.stiffness_matrix), static_cast<double>(I),
                              static_cast<double>(J), static_cast<double>(m.stiffness_dof_code)};
        for (std::int32_t l = 1; l <= 6; ++l)
          for (std::int32_t c = 1; c <= 6; ++c) r.push_back(m.block(I, J, l, c));
        w.put_double("AMDSTIFF", r);
      }
    }
    if (m.double_precision) w.format16();
  }
  if (ncase > 0) {
    if (m.double_precision) w.declare("AMDLOAD", {m.load_matrix, n, ncase}, 203);
    for (std::int32_t lc = 1; lc <= ncase; ++lc) {
      const std::vector<double>& v = m.loads[static_cast<std::size_t>(lc - 1)];
      for (std::int32_t node = 1; node <= n; ++node) {
        if (m.missing_loads.count({node, lc}) != 0) continue;
        std::vector<double> r{0, static_cast<double>(m.load_matrix), static_cast<double>(node), static_cast<double>(lc)};
        if (E != 4) r.push_back(0);
        r.push_back(m.load_dof);
        for (std::int32_t c = 1; c <= 6; ++c) {
          const std::size_t at = static_cast<std::size_t>(6 * (node - 1) + c - 1);
          r.push_back(at < v.size() ? v[at] : 0.0);
        }
        r[0] = static_cast<double>(r.size());
        w.put_double("AMDLOAD", r);
      }
    }
    if (m.double_precision) w.format16();
  }
}

// The model as an M-file at `path` in the given form; "" on success, else the first failure.
inline std::string write_mfile(const MFileModel& m, const std::string& path, MFileForm form) {
  InterfaceFileWriter w(path, form);
  write_mfile_records(w, m);
  if (m.write_iend) w.put("IEND", {2, 0, 0, 0});
  return w.finish();
}

}  // namespace testsupport
