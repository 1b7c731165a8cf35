// A run of the support matching on an M-file written in-process: the records of a small superelement
// (IDENT, DATE, GCOORD, GELMNT1) written through the results layer's writers on a formatted unit as
// "M21.JXT", then copied onto MD-file 1 and selected as input and output, as the interface-file open of
// the analysis leaves it. Pile heads, pile nodes and the T-file's tables are set by the test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/text_records.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/support_matching.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace terlantest {

using Point3 = std::array<double, 3>;

// The three forms of an M-file.
enum class MForm { Formatted, Unformatted, Feldok };

struct MFileRecords {
  bool ident = true;
  bool date = true;
  float level = 1.0f, type = 1.0f;
  // The first two lines of the DATE record (72 characters each); two more lines follow.
  // Line 1: columns 19-29 "STRUCTSOLVE", 53-60 "15-12-26"; line 2: columns 25-31 "JACKET1", 53-59 "PLATFRM".
  std::string line1 = "MATRIX INTERFACE  STRUCTSOLVE FOR THE PILE ROUTE    15-12-26";
  std::string line2 = "SUPERELEMENT FILE FOR   JACKET1 WITH FOUR SUPPORTS  PLATFRM";
  std::vector<Point3> nodes;  // GCOORD 1..N
  std::vector<float> node_numbers;  // the GCOORD records' node numbers; empty: 1..N
  // GELMNT1 records before the superelement (each its values from value 1 on).
  std::vector<std::vector<float>> other_elements;
  bool superelement = true;
  // The superelement's node list; empty: 1..N.
  std::vector<float> element_nodes;
};

class MatchingRun : public testing::Test {
 protected:
  static constexpr std::int32_t kReadUnit = 28;   // IFUNIT(1)
  static constexpr std::int32_t kWriteUnit = 31;  // the fixture's writer
  static constexpr std::int32_t kMFile = 1;

  void SetUp() override {
    terlan::RUNCOM& rc = run.ctx.rc();
    rc.JACK = 1;
    rc.LMFILE = true;
    rc.MFPATH = "M21.JXT";
    run.ctx.soilcv->PYDIAM(1) = 1.0;
    for (std::int32_t i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
    std::int32_t iw = rc.nftab.NF16, iwstart = -1, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(run.ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
    ASSERT_EQ(ierr, 0);
  }

  std::int32_t select(std::int32_t nin, std::string_view tin, std::int32_t nout, std::string_view tout) {
    std::int32_t st = 0;
    feldok::SRES73(run.ctx.results, nin, tin, nout, tout, 0, st);
    return st;
  }
  void put(std::string_view name, const std::vector<float>& v) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = 0;
    feldok::PRES73_R(run.ctx.results, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
    ASSERT_EQ(st, 0) << name;
  }

  // Writes the records as M21.JXT (M21.JXB when unformatted) and brings them onto MD-file 1, selected as
  // input and output, as the interface-file open does: a sequential file copied there, a FELDOK file (made
  // from the JXT file by a copy and closed as the run closes it) opened as MD-file 1 itself.
  void write_mfile(const MFileRecords& m, MForm form = MForm::Formatted) {
    frame::FrameContext& fc = run.fc;
    std::int32_t ios = 0;
    const bool binary = form == MForm::Unformatted;
    const std::string_view type = binary ? feldok::kTypeUnformatted : feldok::kTypeFormatted;
    const std::string_view ext = binary ? ".JXB" : ".JXT";
    frame::OPENRF(fc, kWriteUnit, "", "M21", ext, "NEW", type, ios);
    ASSERT_EQ(ios, 0);
    ASSERT_EQ(select(0, feldok::kTypeDefault, kWriteUnit, type), 0);
    if (m.ident) put("IDENT", {5.0f, 1.0f, m.level, m.type, 1.0f});
    if (m.date) {
      std::array<std::string, 4> lines{m.line1, m.line2, "CONDENSED STIFFNESS", "SUPPORT MATCHING TESTS"};
      std::array<std::string_view, 4> views;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].resize(72, ' ');
        views[i] = lines[i];
      }
      const std::array<std::int32_t, 2> ref{1, 0};
      std::int32_t st = 0;
      feldok::PTXT73(run.ctx.results, "DATE", ref, 0, "", 0, views, 4, st);
      ASSERT_EQ(st, 0);
    }
    for (std::size_t j = 0; j < m.nodes.size(); ++j) {
      const Point3& p = m.nodes[j];
      const float number = m.node_numbers.empty() ? static_cast<float>(j + 1) : m.node_numbers[j];
      put("GCOORD", {5.0f, number, static_cast<float>(p[0]), static_cast<float>(p[1]),
                     static_cast<float>(p[2])});
    }
    float number = 1.0f;
    for (const auto& e : m.other_elements) {
      put("GELMNT1", e);
      number += 1.0f;
    }
    if (m.superelement) {
      std::vector<float> list = m.element_nodes;
      if (list.empty()) {
        for (std::size_t j = 0; j < m.nodes.size(); ++j) list.push_back(static_cast<float>(j + 1));
      }
      std::vector<float> v{0.0f, number, number, 70.0f, 1.0f};
      v.insert(v.end(), list.begin(), list.end());
      v.push_back(0.0f);
      v[0] = static_cast<float>(v.size());
      put("GELMNT1", v);
    }
    put("IEND", {2.0f, 0.0f, 0.0f, 0.0f});
    frame::CLOSRF(fc, kWriteUnit, ios);
    ASSERT_EQ(ios, 0);
    std::int32_t st = 0;
    if (form == MForm::Feldok) {
      std::array<char, 8> word{};
      platform::assign_text(word, "NEW");
      feldok::OPEN73(run.ctx.results, kMFile, "", "M21", ".JXD", word);
      ASSERT_EQ(std::string(word.data(), 5), "EMPTY");
      frame::OPENRF(fc, kReadUnit, "", "M21", ".JXT", "OLD", "FORMATTED", ios);
      ASSERT_EQ(ios, 0);
      ASSERT_EQ(select(kReadUnit, feldok::kTypeFormatted, kMFile, feldok::kTypeFeldok), 0);
      feldok::MRES73(run.ctx.results, 0, st);
      ASSERT_TRUE(st == 7301 || st == 7302) << st;
      frame::CLOSRF(fc, kReadUnit, ios);
      feldok::PSEL73(run.ctx.results, 0, st);
      ASSERT_TRUE(st == 0 || st == 7342) << st;
      feldok::RSEL73(run.ctx.results, st);
      ASSERT_EQ(st, 0);
      feldok::MACL02(run.ctx.fs, kMFile);
      ASSERT_EQ(run.ctx.fs.IERR, 0);
      platform::assign_text(word, "OLD");
      feldok::OPEN73(run.ctx.results, kMFile, "", "M21", ".JXD", word);
      ASSERT_EQ(std::string(word.data(), 7), "RESULTS");
      ASSERT_EQ(select(kMFile, feldok::kTypeFeldok, kMFile, feldok::kTypeFeldok), 0);
      std::int32_t isel = 0;
      feldok::CSEL73(run.ctx.results, isel, st);
      ASSERT_EQ(st, 0);
      return;
    }
    load_sequential_mfile(binary);
  }

  // The open of the analysis for the sequential M21.JXT (M21.JXB when binary) in the run's directory: the
  // file copied onto MD-file 1, which becomes input and output.
  void load_sequential_mfile(bool binary) {
    const std::string_view type = binary ? feldok::kTypeUnformatted : feldok::kTypeFormatted;
    std::int32_t ios = 0, st = 0;
    frame::OPENRF(run.fc, kReadUnit, "", "M21", binary ? ".JXB" : ".JXT", "OLD", type, ios);
    ASSERT_EQ(ios, 0);
    ASSERT_EQ(select(kReadUnit, type, kMFile, feldok::kTypeFeldok), 0);
    feldok::MRES73(run.ctx.results, 0, st);
    ASSERT_TRUE(st == 7301 || st == 7302) << st;
    ASSERT_EQ(select(kMFile, feldok::kTypeFeldok, kMFile, feldok::kTypeFeldok), 0);
  }

  // A pile: its number, element count, fixed-to pile and head (node 1) in pile-group axes.
  void pile(std::int32_t i, std::int32_t nel, std::int32_t ifix, const Point3& head) {
    terlan::RUNCOM& rc = run.ctx.rc();
    rc.NPH = std::max(rc.NPH, i);
    rc.NEL(i) = nel;
    rc.IFIX(i) = ifix;
    node(i, 1, head);
  }
  void node(std::int32_t i, std::int32_t n, const Point3& p) {
    terlan::PILGEO& g = *run.ctx.pilgeo;
    g.XNOD(n, i) = p[0];
    g.YNOD(n, i) = p[1];
    g.ZNOD(n, i) = p[2];
  }

  // ZERJAC with LVEC -1, then with 0; the exit code (-9999 when both returned).
  std::int32_t zerjac_both() {
    return run.ends_with([&] {
      run.ctx.rc().LVEC = -1;
      terlan::ZERJAC(run.ctx);
      run.ctx.rc().LVEC = 0;
      terlan::ZERJAC(run.ctx);
    });
  }
  std::int32_t zerjac(std::int32_t lvec) {
    return run.ends_with([&] {
      run.ctx.rc().LVEC = lvec;
      terlan::ZERJAC(run.ctx);
    });
  }
  std::int32_t kdmr_both() {
    return run.ends_with([&] {
      run.ctx.rc().LVEC = -1;
      terlan::ZERJAC_KDMR(run.ctx);
      run.ctx.rc().LVEC = 0;
      terlan::ZERJAC_KDMR(run.ctx);
    });
  }

  // Lines of the message log, trailing blanks cut.
  std::vector<std::string> log() {
    std::vector<std::string> l = run.mlg_lines();
    for (auto& s : l) s.erase(s.find_last_not_of(' ') + 1);
    return l;
  }
  std::vector<std::string> listing() {
    std::vector<std::string> l = run.lis_lines();
    for (auto& s : l) s.erase(s.find_last_not_of(' ') + 1);
    return l;
  }
  static bool has(const std::vector<std::string>& lines, std::string_view text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static std::size_t count(const std::vector<std::string>& lines, std::string_view text) {
    std::size_t n = 0;
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  // The lines from the first one holding `text`, `n` of them (fewer at the end).
  static std::vector<std::string> from(const std::vector<std::string>& lines, std::string_view text, std::size_t n) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) == std::string::npos) continue;
      return {lines.begin() + static_cast<std::ptrdiff_t>(i),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), i + n))};
    }
    return {};
  }

  TerlanRun run;
};

}  // namespace terlantest
