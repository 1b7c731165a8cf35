// Load-vector input and writer: records a, b, c per vector, the scaling of forces and moments, the
// locations of the rows, refused values and failed writes.
#include "wodrix/load_vectors.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wodrix/generator_fixture.hpp"

namespace {

using wodrixtest::GeneratorRun;

// Feeds an 18-line load section of three vectors to the LOADS routine and checks the binary
// records, the messages and the control values it leaves. LoadRun writes the lines to the
// temporary input file, opens both units and presets the pile count and scale factors; loads()
// then runs the routine and closes the output, after which records() may read it back. Error tests
// replace or cut lines of this section by their position, so its order and the locations noted
// beside the lines must stay in step with the expected messages.
std::vector<std::string> load_section() {
  return {
      "  LOAD VECTOR SECTION",       // 1 1100
      "VECTOR ONE",                  // 2 1201
      "  2",                         // 3 1301
      "  2.0",                       // 4 1401
      "  NP FX FY FZ MX MY MZ",      // 5 1501
      "  1 1.5 0 0 1.5 0 0",         // 6 2101
      "  1 0 0 1.5 0 0 1.5",         // 7 2102: the same pile again
      "VECTOR TWO",                  // 8 1202
      "  1",                         // 9 1302
      "  1.0",                       // 10 1402
      "  NP FX FY FZ MX MY MZ",      // 11 1502
      "  4 1 2 3 4 5 6",             // 12 2201
      "VECTOR THREE",                // 13 1203
      "  2",                         // 14 1303
      "  1.0",                       // 15 1403
      "  NP FX FY FZ MX MY MZ",      // 16 1503
      "  3 0 0 0 0 0 0",             // 17 2301
      "  2 0 0 -7 0 0 0",            // 18 2302
  };
}

struct LoadRun {
  GeneratorRun run;
  // The input file has to be written before it is opened, since status OLD demands an existing
  // file. NUMPIL = 4 is the upper limit that the tests for pile numbers and loaded-pile counts run
  // against.
  explicit LoadRun(const std::vector<std::string>& lines, std::int32_t nload = 3) {
    testsupport::write_file(run.dir().file("LOADS.TMP"), wodrixtest::join(lines));
    platform::OpenRequest tmp;
    tmp.path = "LOADS.TMP";
    tmp.status = "OLD";
    EXPECT_EQ(run.fc().io.open(run.pc().NFTMP, tmp), 0);
    run.open_output(run.pc().NFLOAD, "LOAD.09", true);
    wodrix::PILCTL& pc = run.pc();
    pc.NUMPIL = 4;
    pc.NLOAD = nload;
    // Forces are multiplied by the vector factor and FORFAC, moments by LENFAC as well. The
    // product 1000 * 0.001 is 1, so a moment keeps its input value apart from the vector factor,
    // and a missing length factor would show at once.
    pc.FORFAC = 1000.0;
    pc.LENFAC = 0.001;
    // Starting from 0 makes the final LINCNT equal to the number of lines read from the file.
    pc.LINCNT = 0;
  }
  // Closes the output even after an error, so that the records written before the failure can be
  // counted. Call it before records().
  std::int32_t loads() {
    wodrix::LOADS(run.wc());
    run.fc().io.close(run.pc().NFLOAD);
    return run.pc().IERR;
  }
  std::vector<std::vector<std::byte>> records() { return wodrixtest::read_records(run.dir().file("LOAD.09")); }
};

struct PileLoad {
  std::int32_t pile = 0;
  std::vector<double> values;
};
// Reads the fields one after another because the record has no padding between the 4-byte pile
// number and the first 8-byte real. The checks are EXPECT ones, as the fatal ASSERT forms work
// only in functions returning void.
PileLoad pile_load(const std::vector<std::byte>& rec) {
  EXPECT_EQ(rec.size(), 4u + 6u * 8u);
  PileLoad p;
  // The vector is sized first because its length tells the reader how many reals to take.
  p.values.resize(6);
  platform::RecordReader r(rec);
  EXPECT_TRUE(r.i32(p.pile));
  EXPECT_TRUE(r.f64s(p.values));
  return p;
}

TEST(LOADS, WritesLabelCountAndScaledPileLoadsPerVector) {
  LoadRun lr(load_section());
  ASSERT_EQ(lr.loads(), 0) << lr.run.messages();
  const auto rec = lr.records();
  // A vector takes a label record, a count record and one record for each load row, giving 4 + 3 +
  // 4 = 11. Vector 1 is at indexes 0 to 3, vector 2 at 4 to 6 and vector 3 at 7 to 10.
  ASSERT_EQ(rec.size(), (2u + 2u) + (2u + 1u) + (2u + 2u));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec[0].data()), rec[0].size()),
            "VECTOR ONE" + std::string(70, ' '));
  EXPECT_EQ(wodrixtest::i32s(rec[1]), std::vector<std::int32_t>{2});
  // Factor 2, force factor 1000, length factor 0.001: a force of 1.5 is 3000, a moment of 1.5 is 3.0.
  const PileLoad first = pile_load(rec[2]);
  EXPECT_EQ(first.pile, 1);
  EXPECT_DOUBLE_EQ(first.values[0], 3000.0);
  EXPECT_DOUBLE_EQ(first.values[3], 3.0);
  EXPECT_EQ(first.values[1], 0.0);
  // The second row for pile 1 stays a record of its own; loads on the same pile are not added
  // together.
  const PileLoad again = pile_load(rec[3]);
  EXPECT_EQ(again.pile, 1);
  EXPECT_DOUBLE_EQ(again.values[2], 3000.0);
  EXPECT_DOUBLE_EQ(again.values[5], 3.0);
  const PileLoad second = pile_load(rec[6]);
  EXPECT_EQ(second.pile, 4);
  // Vector 2 has factor 1, so the force 2 becomes 2 * 1000 = 2000 and the moment 5 stays 5 * 1000
  // * 0.001 = 5.
  EXPECT_DOUBLE_EQ(second.values[1], 2000.0);
  EXPECT_DOUBLE_EQ(second.values[4], 5.0);
  // Rows keep their input order: pile 2 follows pile 3 in the third vector, so it is the last
  // record.
  EXPECT_EQ(pile_load(rec[10]).pile, 2);
  EXPECT_DOUBLE_EQ(pile_load(rec[10]).values[2], -7000.0);
  const std::string m = lr.run.messages();
  // The message shows 60 characters of the label, 10 of text and 50 blanks, whereas the record
  // holds 80.
  EXPECT_NE(m.find(" VECTOR  1 LABEL : VECTOR ONE" + std::string(50, ' ') + "\n"), std::string::npos) << m;
  EXPECT_NE(m.find(" VECTOR  3 LABEL : VECTOR THREE "), std::string::npos);
  EXPECT_EQ(lr.run.pc().LABEL, "VECTOR THREE");
  EXPECT_EQ(lr.run.pc().LINCNT, 18);
}

struct LoadError {
  std::string name;
  // Counts from 1 within load_section, hence the subtraction of 1 where it is used as an index.
  std::size_t line;
  std::string text;
  std::string message;
  // A refused count still leaves its own record: the first vector then ends with 2, label and
  // count. A refused pile row leaves none.
  std::size_t records;  // records in LOAD.09 after the failure
};
class LOADSErrors : public testing::TestWithParam<LoadError> {};

TEST_P(LOADSErrors, ReportsWithTheLastLinesAndKeepsEarlierRecords) {
  const LoadError& c = GetParam();
  std::vector<std::string> lines = load_section();
  if (c.text == "<EOF>") {
    lines.resize(c.line - 1);
  } else {
    lines[c.line - 1] = c.text;
  }
  LoadRun lr(lines);
  EXPECT_EQ(lr.loads(), 1);
  const std::string m = lr.run.messages();
  EXPECT_NE(m.find(c.message), std::string::npos) << m;
  EXPECT_NE(m.find(" last lines read from the temporary input file are shown below."), std::string::npos) << m;
  EXPECT_EQ(lr.records().size(), c.records);
}

// A location encodes the place in the input: 1200, 1300, 1400 or 1500 plus the vector number for
// title, count, factor and heading, and 2000 + 100 * vector + row for a pile row. Row 2 of vector
// 3 is thus 2302, and 10 records precede it: 4 + 3 + 2 for the label and count + 1 for the row
// before.
INSTANTIATE_TEST_SUITE_P(
    Rows, LOADSErrors,
    testing::Values(
        LoadError{"NoLoadedPiles", 3, "0", "\n **** SR/LOADS : NUMBER OF LOADED PILES ERROR\n VECTOR,PILES,MAX=    1    0    4\n", 2},
        LoadError{"TooManyLoadedPiles", 9, "5", " VECTOR,PILES,MAX=    2    5    4\n", 6},
        LoadError{"PileNumber", 7, "5 0 0 0 0 0 0",
                  "\n **** SR/LOADS : PILE NUMBER ERROR FOR PILE WITH LOADING\n VECTOR,NUM,PILE,MAX=    1    2    5    4\n", 3},
        LoadError{"PileNumberZero", 12, "0 0 0 0 0 0 0", " VECTOR,NUM,PILE,MAX=    2    1    0    4\n", 6},
        LoadError{"SecondRowOfThirdVector", 18, "2 0 0 X 0 0 0",
                  "\n **** SR/LOADS : ERROR FROM SR/LINERD AT LOCATION = 2302\n", 10},
        LoadError{"EndOfFile", 13, "<EOF>", "\n **** SR/LOADS : END-OF-FILE WHEN READING INPUT  LOC= 1203\n", 7},
        // 1e306 times the vector factor 2 and the force factor 1000 is no finite number: the row is refused
        // before its record is written.
        LoadError{"ForceBeyondFinite", 6, "1 1E306 0 0 0 0 0",
                  "\n **** SR/LOADS : FORMAT ERROR WHEN READING INPUT  LOC= 2101\n", 2},
        LoadError{"SecondVectorForceBeyondFinite", 12, "4 0 0 -1E306 0 0 0",
                  "\n **** SR/LOADS : FORMAT ERROR WHEN READING INPUT  LOC= 2201\n", 6}),
    [](const testing::TestParamInfo<LoadError>& info) { return info.param.name; });

// The file byte for byte, framing included: records a (80 characters), b (one 4-byte count) and c (a 4-byte
// pile number followed by six 8-byte reals, 52 bytes without padding) of the first two vectors.
TEST(LOADS, LayoutByteForByte) {
  // With a vector count of 2 the routine stops after the second vector, although the input file
  // holds a third.
  LoadRun lr(load_section(), 2);
  ASSERT_EQ(lr.loads(), 0) << lr.run.messages();
  using wodrixtest::le_f64;
  using wodrixtest::le_i32;
  const std::string raw = testsupport::read_file(lr.run.dir().file("LOAD.09"));
  // A record is enclosed by its length in bytes, written as a 4-byte integer before and after the
  // data.
  const auto framed = [](const std::string& data) { return le_i32(static_cast<std::int32_t>(data.size())) + data +
                                                         le_i32(static_cast<std::int32_t>(data.size())); };
  std::string want;
  want += framed("VECTOR ONE" + std::string(70, ' '));
  want += framed(le_i32(2));
  // The moment is spelled out as a product instead of 3.0 because the comparison is bit for bit,
  // and the rounding of the last place depends on the order of the factors.
  want += framed(le_i32(1) + le_f64(3000.0) + le_f64(0.0) + le_f64(0.0) + le_f64(2.0 * 1.5 * 1000.0 * 0.001) +
                 le_f64(0.0) + le_f64(0.0));
  want += framed(le_i32(1) + le_f64(0.0) + le_f64(0.0) + le_f64(3000.0) + le_f64(0.0) + le_f64(0.0) +
                 le_f64(2.0 * 1.5 * 1000.0 * 0.001));
  want += framed("VECTOR TWO" + std::string(70, ' '));
  want += framed(le_i32(1));
  want += framed(le_i32(4) + le_f64(1000.0) + le_f64(2000.0) + le_f64(3000.0) + le_f64(4.0 * 1000.0 * 0.001) +
                 le_f64(5.0 * 1000.0 * 0.001) + le_f64(6.0 * 1000.0 * 0.001));
  EXPECT_EQ(raw.size(), want.size());
  EXPECT_EQ(raw, want);
  // Indexes 2 and 6 are the first pile row of vector 1 and the only one of vector 2.
  for (const std::string& c : {wodrixtest::framed_records(raw)[2], wodrixtest::framed_records(raw)[6]}) {
    EXPECT_EQ(c.size(), 52u);
  }
}

// A pile row continued over two physical lines counts both, so that the report of a later failure ends on
// the failing line.
TEST(LOADS, ContinuedRowShiftsTheReport) {
  std::vector<std::string> lines = load_section();
  // Leaves 4 of the 7 values, so the reader has to fetch the other 3 from the line inserted next.
  // The insertion shifts the following row from index 6 to 7.
  lines[5] = "  1 1.5 0 0";
  lines.insert(lines.begin() + 6, "  1.5 0 0");  // line 7 continues row 2101
  lines[7] = "  9 0 0 1.5 0 0 1.5";           // line 8: row 2102 names a pile beyond NUMPIL
  LoadRun lr(lines);
  EXPECT_EQ(lr.loads(), 1);
  EXPECT_EQ(lr.run.pc().LINCNT, 8);
  const std::string m = lr.run.messages();
  EXPECT_NE(m.find(" VECTOR,NUM,PILE,MAX=    1    2    9    4\n"), std::string::npos) << m;
  // With 8 lines counted, the five shown are 4 to 8. If the continuation were not counted, the
  // report would start one line early and miss the refused row.
  EXPECT_NE(m.find("\n The  5 last lines read from the temporary input file are shown below.\n"
                   " Non-accepted value(s) exist in the input :\n \n    4 :   2.0\n"),
            std::string::npos)
      << m;
  const std::vector<std::string> log = lr.run.message_lines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "    8 :   9 0 0 1.5 0 0 1.5");
  // Label, count and the continued row were written before the second row was refused.
  EXPECT_EQ(lr.records().size(), 3u);
}

TEST(LOADS, EndOfFileBeforeTheTitle) {
  // With no lines at all, the first read fails, which is the section heading at location 1100.
  LoadRun lr({});
  EXPECT_EQ(lr.loads(), 1);
  EXPECT_NE(lr.run.messages().find("\n **** SR/LOADS : END-OF-FILE WHEN READING INPUT  LOC= 1100\n"),
            std::string::npos);
}

class LOADSWriteFailure : public testing::TestWithParam<std::pair<int, std::size_t>> {};

// Writes are counted over all units: record a, the vector's message line, record b, records c.
TEST_P(LOADSWriteFailure, ReportsTheUnitAndStops) {
  LoadRun lr(load_section());
  // The message unit shares the write counter, so it is flushed before the failure is armed and
  // the count starts with record a.
  lr.run.fc().io.flush(wodrixtest::kMessageUnit);
  lr.run.fc().io.fail_after(platform::IoOp::Write, GetParam().first, EIO);
  EXPECT_EQ(lr.loads(), 1);
  const std::string m = lr.run.messages();
  EXPECT_NE(m.find("\n **** SR/LOADS : WRITE ERROR ON UNIT    9\n"), std::string::npos) << m;
  // A failed write has nothing to do with the input, so the echo of input lines must not appear.
  EXPECT_EQ(m.find("last lines read"), std::string::npos);
  EXPECT_EQ(lr.records().size(), GetParam().second);
}
// Write 1 is the label, leaving 0 records; write 3 is the count, leaving the label; write 5 is the
// second pile row, leaving label, count and first row.
INSTANTIATE_TEST_SUITE_P(Writes, LOADSWriteFailure,
                         testing::Values(std::pair<int, std::size_t>{1, 0}, std::pair<int, std::size_t>{3, 1},
                                         std::pair<int, std::size_t>{5, 3}));

// A copy of the input cut by a failed read of WODRIX.INP: the line that is missing is the read error at the
// location reached, not an end of file.
TEST(LOADS, CopyCutByAFailedReadIsAReadError) {
  std::vector<std::string> lines = load_section();
  // The same cut as in the EndOfFile case, with the same location 1203 and the same 7 records.
  // Only the read status set below changes the message.
  lines.resize(12);
  LoadRun lr(lines);
  // The line count matches the 12 lines present, so the failure applies to the line asked for
  // after them.
  lr.run.wc().input_copy.lines = 12;
  lr.run.wc().input_copy.read_status = platform::iostat::kReadError;
  EXPECT_EQ(lr.loads(), 1);
  const std::string m = lr.run.messages();
  EXPECT_NE(m.find("\n **** SR/LOADS : FORMAT ERROR WHEN READING INPUT  LOC= 1203\n"), std::string::npos) << m;
  EXPECT_NE(m.find(" Error occurred while reading the bottom line :"), std::string::npos) << m;
  EXPECT_EQ(m.find("END-OF-FILE"), std::string::npos) << m;
  EXPECT_EQ(lr.records().size(), 7u);  // vectors 1 and 2 whole
}

}  // namespace
