// The analysis' calls on the matrix interface file of the pile route, replayed without its numerics: the
// toolkit started as the analysis starts it, the M-file opened in each of its forms, the superstructure's
// records read, the displacements written back and the file closed; then the same once more on the file
// the first run left. The values read are the fixture's; the rewritten sequential files are compared with
// golden files byte for byte, with the lines the close prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/text_records.hpp"
#include "frame/file_units.hpp"
#include "tests/feldok/files/start_fixture.hpp"
#include "tests/feldok/results/toolkit_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::read_file;
using testsupport::write_file;

enum class Form { Jxt, Jxb, Jxd };

std::string mfile_fixture(std::string_view name) { return std::string(testsupport::fixtures_dir()) + "/mfile/" + std::string(name); }

// The stiffness block (l, m) of the fixture's record (I, J).
double block(std::int32_t I, std::int32_t J, std::int32_t l, std::int32_t m) {
  const double v = l == m ? 1.0e6 + 1.0e4 * l : 250.0 * (l + m);
  return I == J ? v : -0.5 * v;
}

class Replay : public testsupport::ToolkitFixture, public testing::WithParamInterface<Form> {
 protected:
  static constexpr std::int32_t kMUnit = 30;  // IFUNIT(1)
  static constexpr std::int32_t kMFile = kInterfaceFile;

  Form form() const { return GetParam(); }
  std::string_view type() const {
    return form() == Form::Jxt ? "FORMATTED" : form() == Form::Jxb ? "UNFORMATTED" : "FELDOK";
  }
  std::string file() const { return form() == Form::Jxt ? "M21.JXT" : form() == Form::Jxb ? "M21.JXB" : "M21.JXD"; }

  // OPENRF of the M-file (a new one keeps the file found there as its ".bak").
  void open_unit(const std::string& status) {
    std::int32_t ios = -1;
    frame::OPENRF(fc, kMUnit, "", "M21", form() == Form::Jxt ? ".JXT" : ".JXB", status, type(), ios);
    ASSERT_EQ(ios, 0);
  }

  // The interface-file open of the analysis for the M-file.
  void open_mfile() {
    if (form() == Form::Jxd) {
      open_feldok_interface_file("M21", ".JXD");
      return;
    }
    open_unit("OLD");
    copy_into_interface_file(kMUnit, type());
  }

  // The reads of the pile route: the superelement's description, its supports, stiffness and loads.
  void read_superstructure() {
    std::int32_t st = 0, nw = 0, maxw = 200;
    std::vector<float> q(200);
    std::array<char, 8> name{};
    feldok::SFIR73(rc, "IDENT", 0, st);
    ASSERT_EQ(st, 0);
    platform::assign_text(name, "IDENT");
    feldok::GREC73(rc, name, nw, q, maxw, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(q[1], 1.0f);
    EXPECT_EQ(q[2], 1.0f);
    feldok::SFIR73(rc, "DATE", 0, st);
    ASSERT_EQ(st, 0);
    std::array<char, 80> head{};
    std::vector<char> lines(4 * 80, ' ');
    std::int32_t nhead = 0, nlin = 0;
    const std::array<std::int32_t, 1> one{1};
    feldok::GTXT73(rc, "DATE", one, 1, head, nhead, 4, lines, 80, nlin, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(nlin, 4);
    EXPECT_EQ(std::string(lines.data() + 18, 11), "STRUCTSOLVE");
    EXPECT_EQ(std::string(lines.data() + 80 + 24, 7), "JACKET1");
    // The type-70 element and its nodes.
    feldok::SFIR73(rc, "GELMNT1", 0, st);
    ASSERT_EQ(st, 0);
    std::int32_t nrec = 0, nref = 0;
    std::array<std::int32_t, 3> ext{};
    feldok::GNRC73(rc, "GELMNT1", nrec, ext, nref, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(nrec, 1);
    platform::assign_text(name, "GELMNT1");
    maxw = 200;
    feldok::GREC73_R(rc, name, nw, q, maxw, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(q[3], 70.0f);
    matrix_reference = static_cast<std::int32_t>(q[4]);
    supports = 0;
    while (supports + 5 < nw && q[static_cast<std::size_t>(supports + 5)] != 0.0f) ++supports;
    ASSERT_EQ(supports, 2);
    for (std::int32_t k = 1; k <= supports; ++k) {
      const std::array<std::int32_t, 1> ref{k};
      feldok::GRES73(rc, "GCOORD", nw, ref, 1, q, 200, st);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(q[2], k == 1 ? 10.0f : -10.0f);
    }
    // The matrix control record, the stiffness blocks and the loads.
    const std::array<std::int32_t, 1> mref{matrix_reference};
    feldok::GRES73_R(rc, "AMATRIX", nw, mref, 1, q, 200, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(q[4], 8.0f);
    std::vector<double> d(200);
    for (std::int32_t i = 1; i <= supports; ++i) {
      for (std::int32_t k = 1; k <= i; ++k) {
        const std::array<std::int32_t, 3> ref{1, k, i};
        feldok::GRES73_D(rc, "AMDSTIFF", nw, ref, 3, d, 200, st);
        ASSERT_EQ(st, 0) << k << " " << i;
        ASSERT_EQ(nw, 41);
        EXPECT_EQ(d[4], 6006.0);
        for (std::int32_t l = 1; l <= 6; ++l)
          for (std::int32_t m = 1; m <= 6; ++m)
            EXPECT_EQ(d[static_cast<std::size_t>(4 + 6 * (l - 1) + m)], block(k, i, l, m));
      }
    }
    for (std::int32_t k = 1; k <= supports; ++k) {
      const std::array<std::int32_t, 3> ref{1, k, 1};
      feldok::GRES73_D(rc, "AMDLOAD", nw, ref, 3, d, 200, st);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(d[5], 6.0);
      EXPECT_EQ(d[8], 5.0e4);
      EXPECT_EQ(d[6], k == 1 ? 1000.0 : -1000.0);
    }
  }

  // The write-back of the first increment of load vector 1: the displacement table (an old one deleted),
  // the "DATE" record of the analysis, the displacement matrix in "AMATRIX", the displacement records.
  void write_back() {
    std::int32_t st = 0;
    const std::array<std::int32_t, 3> maxima{1, supports, 1};
    bool deleted = false;
    feldok::PTAB73(rc, "AMDDISP", maxima, 203, st);
    if (st == 7310 || st == 7333) {
      st = 0;
      feldok::DTAB73(rc, "AMDDISP", st);
      ASSERT_EQ(st, 0);
      deleted = true;
      feldok::PTAB73(rc, "AMDDISP", maxima, 203, st);
    }
    ASSERT_EQ(st, 0);
    // Four lines of 72 characters, as the analysis passes them.
    const std::array<std::string, 4> text{
        "PILE ANALYSIS OF THE SUPPORTS, RESULTS WRITTEN BACK",
        "DISPLACEMENTS OF THE SUPPORT NODES IN THE SUPERSTRUCTURE'S AXES",
        "ONE LOAD VECTOR", "REPLAY OF THE INTERFACE-FILE CALLS"};
    std::array<std::string, 4> padded;
    std::array<std::string_view, 4> date;
    for (std::size_t i = 0; i < text.size(); ++i) {
      padded[i] = text[i];
      padded[i].resize(72, ' ');
      date[i] = padded[i];
    }
    const std::array<std::int32_t, 2> dref{1, 0};
    feldok::PTXT73(rc, "DATE", dref, 0, "", 0, date, 4, st);
    ASSERT_TRUE(st == 0 || st == 7305) << st;
    std::int32_t nw = 0;
    std::vector<float> q(200);
    const std::array<std::int32_t, 1> one{1};
    feldok::GRES73_R(rc, "AMATRIX", nw, one, 1, q, 200, st);
    ASSERT_EQ(st, 0);
    const std::int32_t old_nv = static_cast<std::int32_t>(q[0]);
    const std::int32_t e = static_cast<std::int32_t>(q[4]);
    std::int32_t nv = old_nv;
    std::int32_t at = -1;
    if (deleted) {
      for (std::int32_t p = 9; p + e - 1 <= old_nv; p += e)
        if (q[static_cast<std::size_t>(p - 1)] == 5.0f) {
          at = p;
          break;
        }
      ASSERT_GT(at, 0);
    } else {
      nv = old_nv + e;
      at = nv - e + 1;
    }
    q[0] = static_cast<float>(nv);
    const std::array<float, 8> entry{5, 1, 0, 0, 0, 0, 0, 0};
    for (std::int32_t i = 0; i < e; ++i) q[static_cast<std::size_t>(at - 1 + i)] = entry[static_cast<std::size_t>(i)];
    std::int32_t nwrec = old_nv;
    feldok::DREC73(rc, "AMATRIX", nwrec, one, 1, st);
    ASSERT_EQ(st, 0);
    // A second run reuses the displacement matrix's entry: the record does not grow.
    EXPECT_EQ(nv, 32);
    std::int32_t ndim = nv;
    feldok::PRES73_R(rc, "AMATRIX", nv, q, ndim, st);
    ASSERT_EQ(st, 0);
    for (std::int32_t k = 1; k <= supports; ++k) {
      const std::vector<double> d{12, 1, static_cast<double>(k), 1, 0, 6, 0.5 * k, -0.25 * k, 0.125, 1.0 / 1024, 0, -1.0 / 512};
      ndim = 12;
      feldok::PRES73_D(rc, "AMDDISP", 12, d, ndim, st);
      ASSERT_EQ(st, 0);
    }
  }

  // The interface-file close of the analysis for the M-file; the lines it prints.
  std::vector<std::string> close_mfile() {
    const std::size_t before = lines().size();
    std::int32_t st = 0;
    if (form() == Form::Jxd) {
      feldok::PSEL73(rc, 0, st);
      EXPECT_TRUE(st == 0 || st == 7342) << st;
      feldok::RSEL73(rc, st);
      EXPECT_EQ(st, 0);
      feldok::MACL02(fs, kMFile);
    } else {
      std::int32_t ios = -1;
      frame::CLOSRF(fc, kMUnit, ios);
      EXPECT_EQ(ios, 0);
      open_unit("NEW");
      select(kMFile, "FELDOK", kMUnit, type(), 1);
      feldok::MRES73(rc, 0, st);
      EXPECT_TRUE(st == 0 || st == 7302 || st == 7303) << st;
      const std::array<float, 4> iend{2, 0, 0, 0};
      std::int32_t ndim = 200;
      feldok::PRES73(rc, "IEND", 4, iend, ndim, st);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(fc.io.close(kMUnit), 0);
      feldok::MACL02(fs, kMFile);
    }
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }

  void compare_golden(const std::string& made, const std::string& golden) {
    const std::string path = mfile_fixture("golden/" + golden);
    if (std::getenv("UPDATE_GOLDEN") != nullptr) write_file(path, made);
    EXPECT_EQ(made, read_file(path)) << "differs from " << path;
  }
  static std::string joined(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }

  // The direct-access M-file: the text M-file copied into a new MD-file and saved as superelement 0.
  void make_direct_mfile() {
    std::array<char, 50> status{};
    platform::assign_text(status, "NEW");
    feldok::OPEN73(rc, kMFile, "", "M21", ".JXD", status);
    ASSERT_NE(std::string(status.data(), 5), "ERROR");
    write_file("M21.JXT", read_file(mfile_fixture("M21.JXT")));
    platform::OpenRequest r;
    r.path = "M21.JXT";
    r.status = "OLD";
    ASSERT_EQ(fc.io.open(kMUnit, r), 0);
    select(kMUnit, "FORMATTED", kMFile, "FELDOK");
    std::int32_t st = 0;
    feldok::MRES73(rc, 0, st);
    ASSERT_EQ(st, 7301);
    EXPECT_EQ(fc.io.close(kMUnit), 0);
    feldok::PSEL73(rc, 0, st);
    ASSERT_EQ(st, 0);
    feldok::RSEL73(rc, st);
    ASSERT_EQ(st, 0);
    feldok::MACL02(fs, kMFile);
  }

  std::int32_t supports = 0;
  std::int32_t matrix_reference = 0;

  // One run of the analysis on the M-file in the test directory: open, reads, write-back, close.
  std::vector<std::string> run_once() {
    open_mfile();
    if (HasFatalFailure()) return {};
    read_superstructure();
    if (HasFatalFailure()) return {};
    write_back();
    if (HasFatalFailure()) return {};
    return close_mfile();
  }
  std::string stem() const { return form() == Form::Jxt ? "replay.jxt" : "replay.jxb"; }
};

// The first run on the fixture's M-file rewrites it as the golden file, prints one "End of data group
// type." line per group at the close, and leaves the file it read as the ".bak".
TEST_P(Replay, FirstRunRewritesTheMFile) {
  if (form() == Form::Jxd) {
    // The direct-access M-file, made from the text M-file and saved as superelement 0, is updated in place.
    make_direct_mfile();
    if (HasFatalFailure()) return;
    run_once();
    return;
  }
  write_file(file(), read_file(mfile_fixture(file())));
  const std::vector<std::string> printed = run_once();
  if (HasFatalFailure()) return;
  compare_golden(read_file(file()), stem());
  compare_golden(joined(printed), stem() + ".lis");
  EXPECT_EQ(read_file(file() + ".bak"), read_file(mfile_fixture(file())));
}

// A run on the rewritten file (a new run of the program): the old displacement table is deleted, the
// matrix entry reused, and the file comes out as the golden second-run file.
TEST_P(Replay, SecondRunOnTheRewrittenFile) {
  if (form() == Form::Jxd) {
    // The direct-access M-file: made from the text M-file and saved as superelement 0, then two runs on it.
    make_direct_mfile();
    if (HasFatalFailure()) return;
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      run_once();
      if (HasFatalFailure()) return;
    }
    return;
  }
  write_file(file(), read_file(mfile_fixture("golden/" + stem())));
  const std::vector<std::string> printed = run_once();
  if (HasFatalFailure()) return;
  compare_golden(read_file(file()), stem() + ".2");
  compare_golden(joined(printed), stem() + ".2.lis");
}

INSTANTIATE_TEST_SUITE_P(MRES73, Replay, testing::Values(Form::Jxt, Form::Jxb, Form::Jxd),
                         [](const testing::TestParamInfo<Form>& i) {
                           return std::string(i.param == Form::Jxt ? "Jxt" : i.param == Form::Jxb ? "Jxb" : "Jxd");
                         });

}  // namespace
