// PRES73, PRES73_R and PRES73_D on JXT and JXB files: the golden files of every record form, the
// writers' edge cases, PTXT73 and the declarations of PTAB73.
// The golden files change only through the update run: UPDATE_GOLDEN=1 writes them anew into the tree,
// and their diff is reviewed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/text_records.hpp"
#include "tests/feldok/results/sequential_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {
namespace {

std::vector<double> counted(std::int32_t n) {
  std::vector<double> v{static_cast<double>(n)};
  for (std::int32_t k = 2; k <= n; ++k) v.push_back(k == 2 ? 123.45 : 0.5 * k + 100.0 * (k % 3));
  return v;
}

// The lengths of the records of a JXB file, from its frames.
std::vector<std::uint32_t> record_lengths(const std::string& bytes) {
  std::vector<std::uint32_t> n;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t len = 0;
    for (int b = 3; b >= 0; --b) len = (len << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
    n.push_back(len);
    at += len + 8;
  }
  return n;
}

class Pres73Files : public SequentialFiles {
 protected:
  // Every record form, by all three writers where they differ.
  void write_every_form() {
    for (const std::int32_t n : {1, 4, 5, 10}) {
      ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(n)), 0);
      ASSERT_EQ(write(Writer::Pres73R, "AMATRIX", counted(n)), 0);
    }
    for (const char* name : {"BSELL", "GNODE", "BNLOAD"}) {
      ASSERT_EQ(write(Writer::Pres73, name, counted(5)), 0);
      ASSERT_EQ(write(Writer::Pres73, name, counted(11)), 0);
    }
    std::vector<double> date{0, 1, 0, 3, 72};
    for (const char* line : {"PILE GROUP OF FOUR PILES", "SOIL FROM BORING 7", "LOAD CASES 1 TO 3"}) {
      std::string t(line);
      t.resize(72, ' ');
      const auto p = packed_text(t);
      date.insert(date.end(), p.begin(), p.end());
    }
    date[0] = static_cast<double>(date.size());
    ASSERT_EQ(write(Writer::Pres73, "DATE", date), 0);
    std::vector<double> group{0, 12, 100 + 8, 100 + 16};
    for (const char* t : {"NODE 12 ", "AT THE MUDLINE  "}) {
      const auto p = packed_text(t);
      group.insert(group.end(), p.begin(), p.end());
    }
    group[0] = static_cast<double>(group.size());
    ASSERT_EQ(write(Writer::Pres73, "TDNODE", group), 0);
    ASSERT_EQ(write(Writer::Pres73, "IEND", {3, 0, 0, 0}), 0);
    ASSERT_EQ(write(Writer::Pres73R, "IEND", {3, 0, 0, 0}), 0);
    ASSERT_EQ(write(Writer::Pres73D, "IEND", {3, 0, 0, 0}), 0);
    ASSERT_EQ(write(Writer::Pres73, "IRECSIZE", {2, 100, 0, 0}), 0);
    ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(250)), 0);
    ASSERT_EQ(write(Writer::Pres73D, "CADATA", {4, 123.45, -0.5, 1e-7}), 0);
    std::int32_t st = 0;
    const std::array<std::int32_t, 1> extent{40};
    // A single-precision DGRTAB group is declared in a JXB file only; a group of no DGRTAB name in both.
    feldok::PTAB73(rc, "GNODE", extent, 31, st);
    feldok::PTAB73(rc, "MYGROUP", extent, 1, st);
    ASSERT_EQ(st, 0);
    const std::array<std::int32_t, 3> disp{1, 40, 3};
    feldok::PTAB73(rc, "AMDDISP", disp, 203, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(out().width(), 24);
    ASSERT_EQ(write(Writer::Pres73D, "CPDATA", {5, 1.0 / 3.0, 2.0 / 3.0, 1e-30, 7e+30}), 0);
    ASSERT_EQ(write(Writer::Pres73D, "IEND", {2, 0, 0, 0}), 0);
  }

  void compare_golden(const std::string& file, const std::string& golden) {
    const std::string path = std::string(testsupport::fixtures_dir()) + "/feldok_results/" + golden;
    const std::string made = read_file(file);
    if (std::getenv("UPDATE_GOLDEN") != nullptr) write_file(path, made);
    EXPECT_EQ(made, read_file(path)) << "differs from " << path;
  }
};

TEST_F(Pres73Files, TextFileOfEveryFormMatchesGolden) {
  open_output(true, "EVERY.JXT");
  write_every_form();
  ASSERT_EQ(fc.io.close(kUnit), 0);
  compare_golden("EVERY.JXT", "every_form.jxt");
  const std::vector<std::string> l = read_lines("EVERY.JXT");
  // 123.45 behind two blanks; the 10-value record in three lines; the fixed-point IEND lines.
  EXPECT_EQ(l[0], "CPDATA    1.00000000E+00");
  EXPECT_EQ(l[2], "CPDATA    4.00000000E+00  1.23449997E+02  1.50000000E+00  1.02000000E+02");
  EXPECT_NE(std::find(l.begin(), l.end(), "CADATA    4.00000000E+00  1.23450000E+02 -5.00000000E-01  1.00000000E-07"),
            l.end());
  // PRES73 and PRES73_R give the same fixed-point line; PRES73_D 8 decimals, at width 24 in 24 columns.
  EXPECT_EQ(std::count(l.begin(), l.end(), "IEND                3.00            0.00            0.00            0.00"), 2);
  EXPECT_EQ(std::count(l.begin(), l.end(), "IEND          3.00000000      0.00000000      0.00000000      0.00000000"), 1);
  EXPECT_EQ(l.back(), "IEND                  2.00000000              0.00000000              0.00000000              0.00000000");
  EXPECT_NE(std::find(l.begin(), l.end(), "FORMAT24            2.00           24.16"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "DATE      1.00000000E+00  0.00000000E+00  3.00000000E+00  7.20000000E+01"),
            l.end());
}

TEST_F(Pres73Files, BinaryFileOfEveryFormMatchesGolden) {
  open_output(false, "EVERY.JXB");
  write_every_form();
  ASSERT_EQ(fc.io.close(kUnit), 0);
  compare_golden("EVERY.JXB", "every_form.jxb");
  const std::vector<std::uint32_t> n = record_lengths(read_file("EVERY.JXB"));
  // CPDATA 1, AMATRIX 1, ... 4, 4; the record size in front of the first record that continues; then 5:
  // 24 + 4; the 10-value record as two 24-byte records.
  const std::vector<std::uint32_t> head{24, 24, 24, 24, 24, 24, 4, 24, 4, 24, 24, 24};
  ASSERT_GE(n.size(), head.size());
  EXPECT_EQ(std::vector<std::uint32_t>(n.begin(), n.begin() + 12), head);
  // IRECSIZE 100, then the 250-value record as 4 + 100 + 100 + 46 values.
  const std::vector<std::uint32_t> cont{24, 24, 400, 400, 184, 24};
  EXPECT_NE(std::search(n.begin(), n.end(), cont.begin(), cont.end()), n.end());
  // After "FORMAT24" (a name and four single values) the double type-0 record: 8 + 32, then 8 bytes.
  const std::vector<std::uint32_t> wide{24, 40, 8};
  EXPECT_NE(std::search(n.begin(), n.end(), wide.begin(), wide.end()), n.end());
}

// ---- the writers' own cases ---------------------------------------------------------------------------

TEST_F(Pres73Files, RecordLongerThanBufferIsCut) {
  open_output(true, "CUT.JXT");
  std::int32_t ndim = 0;
  EXPECT_EQ(write(Writer::Pres73, "CPDATA", counted(10), 10, &ndim, 6), 7304);
  EXPECT_EQ(ndim, 4);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  EXPECT_EQ(read_lines("CUT.JXT").size(), 1u);

  open_output(false, "CUT.JXB");
  EXPECT_EQ(write(Writer::Pres73, "CPDATA", counted(10), 10, &ndim, 6), 7304);
  EXPECT_EQ(ndim, 6);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  // The record size, the first record, values 5 and 6.
  EXPECT_EQ(record_lengths(read_file("CUT.JXB")), (std::vector<std::uint32_t>{24, 24, 8}));
}

TEST_F(Pres73Files, BinaryTypeThreeRecordBlanksTheCurrentName) {
  open_output(false, "G.JXB");
  EXPECT_EQ(write(Writer::Pres73, "GNODE", counted(5)), 0);
  EXPECT_TRUE(out().pending_name.is_blank());
  EXPECT_EQ(write(Writer::Pres73R, "IEND", {2, 0, 0, 0}), 0);
  EXPECT_TRUE(out().pending_name.is_blank());
  EXPECT_EQ(write(Writer::Pres73, "IEND", {2, 0, 0, 0}), 0);
  EXPECT_EQ(out().pending_name.view(), "IEND    ");
}

TEST_F(Pres73Files, NoKnownOutputFileIsRefused) {
  rc.IOUT = 0;
  EXPECT_EQ(write(Writer::Pres73, "CPDATA", counted(4)), -7308);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "     Impossible file type.");
  EXPECT_EQ(l[1], " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7308     0");
  EXPECT_EQ(l[2], "     Pointer table error. IDGR:CPDATA         0       0       0       0");
}

TEST_F(Pres73Files, FailedLineIsWriteError) {
  open_output(true, "F.JXT");
  fc.io.fail_after(platform::IoOp::Write, 1, EIO);
  EXPECT_EQ(write(Writer::Pres73D, "CPDATA", counted(4)), -7316);
  EXPECT_EQ(lines()[0], "     Error writing to formatted results file.");
}

// A failed write of a type-5 record names, in its pointer-table line, the second reference where such a
// record keeps it: value 6 (2 here), not value 3 (5).
TEST_F(Pres73Files, FailedChainedRecordShowsValueSixAsSecondReference) {
  open_output(false, "F5.JXB");
  fc.io.fail_after(platform::IoOp::Write, 1, EIO);
  EXPECT_EQ(write(Writer::Pres73, "BNLOAD", {9, 1, 5, 3, 4, 2, 7, 8, 9}), -7317);
  const std::vector<std::string> l = lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "     Pointer table error. IDGR:BNLOAD         2       1       2       0");
}

// Widths other than 16 and 24: up to 20 the 16-column layouts (single-precision values in a binary
// file), above 20 the 24-column layouts (double precision); a reader at the same width reads the record
// back.
struct WidthCase {
  std::int64_t width;  // 0: never set
  bool wide;
};

class Pres73Width : public Pres73Files, public testing::WithParamInterface<WidthCase> {};

TEST_P(Pres73Width, LayoutAndPrecisionFollowTheThreshold) {
  const WidthCase& c = GetParam();
  const std::vector<double> v{5, 1.0 / 3.0, 2.0 / 3.0, 1e-30, 7e+30};
  for (const bool formatted : {true, false}) {
    SCOPED_TRACE(formatted ? "JXT" : "JXB");
    const std::string file = formatted ? "W.JXT" : "W.JXB";
    open_output(formatted, file);
    out().number_width = c.width;
    ASSERT_EQ(write(Writer::Pres73D, "CPDATA", v), 0);
    ASSERT_EQ(fc.io.close(kUnit), 0);
    if (formatted) {
      const std::vector<std::string> l = read_lines(file);
      ASSERT_EQ(l.size(), 2u);
      EXPECT_EQ(l[0], c.wide ? "CPDATA    5.0000000000000000E+00  3.3333333333333331E-01  6.6666666666666663E-01  "
                               "1.0000000000000001E-30"
                             : "CPDATA    5.00000000E+00  3.33333333E-01  6.66666667E-01  1.00000000E-30");
      EXPECT_EQ(l[1], c.wide ? "          7.0000000000000004E+30" : "          7.00000000E+30");
    } else {
      // The record size, a name and four values, then one value: in double or in single precision.
      EXPECT_EQ(record_lengths(read_file(file)),
                (c.wide ? std::vector<std::uint32_t>{40, 40, 8} : std::vector<std::uint32_t>{24, 24, 4}));
    }
    open_input(formatted, file);
    in().number_width = c.width;
    in().record_size = formatted ? 0 : feldok::kDefaultRecordSize;
    const Got g = read(Reader::Grec73);
    EXPECT_EQ(g.name, "CPDATA  ");
    ASSERT_EQ(g.nw, 5);
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_EQ(g.q[k], static_cast<float>(v[k])) << k + 1;
    ASSERT_EQ(fc.io.close(kUnit), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, Pres73Width,
                         testing::Values(WidthCase{0, false}, WidthCase{16, false}, WidthCase{20, false},
                                         WidthCase{21, true}, WidthCase{24, true}, WidthCase{32, true}),
                         [](const testing::TestParamInfo<WidthCase>& i) { return "Width" + std::to_string(i.param.width); });

// ---- PTXT73 -------------------------------------------------------------------------------------------

TEST_F(Pres73Files, Ptxt73DateRecordOnTextFile) {
  open_output(true, "D.JXT");
  const std::string l1(72, 'a');
  std::vector<std::string> text(4, l1);
  std::vector<std::string_view> views(text.begin(), text.end());
  const std::array<std::int32_t, 2> ref{1, 0};
  std::int32_t st = -1;
  feldok::PTXT73(rc, "DATE", ref, 0, "", 0, views, 4, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::vector<std::string> l = read_lines("D.JXT");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "DATE      1.00000000E+00  0.00000000E+00  4.00000000E+00  7.20000000E+01");
  EXPECT_EQ(l[4], l1);
}

TEST_F(Pres73Files, Ptxt73NameGroupTakesDeclaredLengths) {
  for (const bool formatted : {true, false}) {
    open_output(formatted, formatted ? "N.JXT" : "N.JXB");
    const std::string name = "A" + std::string(15, ' ');
    const std::vector<std::string_view> views{"LINE ONE            "};
    const std::array<std::int32_t, 2> ref{12, 0};
    std::int32_t st = -1;
    feldok::PTXT73(rc, "TDNODE", ref, 0, name, 1, views, 1, st);
    EXPECT_EQ(st, 0);
    reopen_as_input();
    const Got g = read(Reader::Grec73);
    // K1 16 (the declared length), K2 20: 4 + (1 + 4) + (1 + 5) values.
    EXPECT_EQ(g.nw, 15) << formatted;
    ASSERT_GE(g.q.size(), 4u);
    EXPECT_EQ(g.q[2], 116.0f);
    EXPECT_EQ(g.q[3], 120.0f);
    ASSERT_EQ(fc.io.close(kUnit), 0);
  }
}

TEST_F(Pres73Files, Ptxt73RefusesOtherGroupTypes) {
  open_output(true, "X.JXT");
  const std::array<std::int32_t, 2> ref{1, 0};
  std::int32_t st = 0;
  feldok::PTXT73(rc, "GNODE", ref, 0, "", 0, {}, 0, st);
  EXPECT_EQ(st, -7301);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "     Impossible data group type.");
  EXPECT_EQ(l[1], " *** ERROR RETURN FROM PTXT73, ERROR FLAG = -7301");
}

// ---- PTAB73 -------------------------------------------------------------------------------------------

TEST_F(Pres73Files, Ptab73DeclaresOnlyWhereNeeded) {
  open_output(true, "P.JXT");
  std::int32_t st = 0;
  const std::array<std::int32_t, 1> extent{40};
  feldok::PTAB73(rc, "GNODE", extent, 31, st);
  feldok::PTAB73(rc, "MYGROUP", extent, 1, st);
  const std::array<std::int32_t, 3> disp{1, 40, 3};
  feldok::PTAB73(rc, "AMDDISP", disp, 203, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out().width(), 24);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::vector<std::string> l = read_lines("P.JXT");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "MYGROUP  -4.00000000E+00  1.00000000E+00  4.00000000E+01  0.00000000E+00");
  EXPECT_EQ(l[1], "AMDDISP  -6.00000000E+00  2.03000000E+02  1.00000000E+00  4.00000000E+01");
  EXPECT_EQ(l[2], "          3.00000000E+00  2.41599998E+01");
  EXPECT_EQ(l[3], "FORMAT24            2.00           24.16");
}

// A negative code declares in the short form: value 1 is -1 - NREF (NREF the code's last digit), the
// extents follow from value 2 on.
struct ShortFormCase {
  std::int32_t code;
  std::vector<std::int32_t> extents;
  std::string line;
};
class Ptab73ShortForm : public Pres73Files, public testing::WithParamInterface<ShortFormCase> {};

TEST_P(Ptab73ShortForm, CarriesTheReferenceCountInValueOne) {
  const ShortFormCase& c = GetParam();
  open_output(true, "P.JXT");
  std::int32_t st = 0;
  feldok::PTAB73(rc, "MYGROUP", c.extents, c.code, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  EXPECT_EQ(read_lines("P.JXT"), std::vector<std::string>{c.line});
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Ptab73ShortForm,
    testing::Values(
        ShortFormCase{-1, {5}, "MYGROUP  -2.00000000E+00  5.00000000E+00  0.00000000E+00  0.00000000E+00"},
        ShortFormCase{-2, {5, 7}, "MYGROUP  -3.00000000E+00  5.00000000E+00  7.00000000E+00  0.00000000E+00"}));

// A declaration read back creates the table on the output: the reader's output goes on at width 24 for a
// double-precision group.
TEST_F(Pres73Files, DeclarationReadBackDeclaresOnTheOutput) {
  open_output(false, "P.JXB");
  std::int32_t st = 0;
  const std::array<std::int32_t, 3> disp{1, 40, 3};
  feldok::PTAB73(rc, "AMDDISP", disp, 203, st);
  ASSERT_EQ(write(Writer::Pres73D, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  platform::OpenRequest r;
  r.path = "COPY.JXT";
  r.status = "NEW";
  ASSERT_EQ(fc.io.open(32, r), 0);
  rc.RESFIL(3).number = 32;
  rc.RESFIL(3).code = feldok::kTypeFormatted;
  rc.IOUT = 3;
  EXPECT_EQ(read(Reader::Grec73).status, 7354);  // the FORMAT24 after the declaration
  EXPECT_EQ(rc.RESFIL(3).width(), 24);
  ASSERT_EQ(fc.io.close(32), 0);
  const std::vector<std::string> l = read_lines("COPY.JXT");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].substr(0, 8), "AMDDISP ");
  EXPECT_EQ(l[2], "FORMAT24            2.00           24.16");
}

}  // namespace
}  // namespace testsupport
