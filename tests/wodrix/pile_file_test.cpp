// Pile data file writer: the record layout byte for byte (framing, sizes, packed pairs), the special node
// tables, the two special-value failures and failed writes.
#include "wodrix/pile_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wodrix/generator_fixture.hpp"
#include "wodrix/input_reader.hpp"
#include "wodrix/pile_build.hpp"

namespace {

using wodrixtest::base_deck;
using wodrixtest::GeneratorRun;
using wodrixtest::set_line;
using Bytes = std::vector<std::byte>;
using wodrixtest::framed_records;
using wodrixtest::le_f64;
using wodrixtest::le_i32;

// The four heads fixed to a fifth, dummy pile.
std::vector<std::string> dummy_deck() {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 6, "5");
  deck.insert(deck.begin() + 31, "5 0 0 3 0 0 0 0 0");  // pile 5, after the row of pile 4
  deck.insert(deck.begin() + 34, "5 0");                 // segment table, after the row of pile 1
  set_line(deck, 37, "1 4 0 5");
  deck.insert(deck.begin() + 37, "5 5 0 0");
  return deck;
}

// Reads the deck, builds the model and writes PILE.07; returns SAVE_WDRX's IERR.
std::int32_t save(GeneratorRun& run, const std::vector<std::string>& deck) {
  run.open_input(deck);
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  EXPECT_EQ(run.pc().IERR, 0) << run.messages();
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(run.pc().IERR, 0) << run.messages();
  run.open_output(run.pc().NFPILE, "PILE.07", true);
  wodrix::SAVE_WDRX(run.wc());
  run.fc().io.close(run.pc().NFPILE);
  return run.pc().IERR;
}

TEST(SAVEWDRX, LayoutOfTheFourBatteredPiles) {
  GeneratorRun run;
  ASSERT_EQ(save(run, base_deck()), 0) << run.messages();
  const wodrix::PILCTL& pc = run.pc();
  const std::string raw = testsupport::read_file(run.dir().file("PILE.07"));
  const std::vector<std::string> rec = framed_records(raw);
  // 1, 2, one section, and per pile 4, 5-7, eighteen 8, 9 and 10.
  ASSERT_EQ(rec.size(), 3u + 4u * 24u);
  EXPECT_EQ(rec[0], "FOUR BATTERED PILES" + std::string(61, ' '));
  EXPECT_EQ(rec[1], le_i32(4) + le_i32(1));
  ASSERT_EQ(rec[2].size(), 120u);
  for (std::int32_t c = 1; c <= 15; ++c) {
    EXPECT_EQ(rec[2].substr(static_cast<std::size_t>(c - 1) * 8, 8), le_f64(pc.SECROW(c, 1))) << "column " << c;
  }
  for (std::int32_t np = 1; np <= 4; ++np) {
    const std::size_t base = 3 + static_cast<std::size_t>(np - 1) * 24;
    EXPECT_EQ(rec[base], le_i32(np) + le_i32(0) + le_i32(18) + le_i32(0));
    for (std::size_t k = 1; k <= 21; ++k) EXPECT_EQ(rec[base + k].size(), 19u * 8u) << np << " " << k;
    std::string z;
    for (std::int32_t n = 1; n <= 19; ++n) z += le_f64(pc.ZNODE(n, np));
    EXPECT_EQ(rec[base + 3], z);
    // Record 9: diameter and the distance between the element's nodes, 16 bytes per element.
    ASSERT_EQ(rec[base + 22].size(), 18u * 16u);
    const double dx = pc.XNODE(2, np) - pc.XNODE(1, np);
    const double dy = pc.YNODE(2, np) - pc.YNODE(1, np);
    const double dzz = pc.ZNODE(2, np) - pc.ZNODE(1, np);
    EXPECT_EQ(rec[base + 22].substr(0, 16), le_f64(1.524) + le_f64(std::sqrt(dx * dx + dy * dy + dzz * dzz)));
    // Record 10: 12-byte pairs of section 1 and the strain 0.5 (20 + 20) 1.2e-5 = 2.4e-4.
    ASSERT_EQ(rec[base + 23].size(), 18u * 12u);
    const std::string pair = le_i32(1) + le_f64(0.5 * (20.0 + 20.0) * 1.2e-5);
    for (std::size_t e = 0; e < 18; ++e) EXPECT_EQ(rec[base + 23].substr(e * 12, 12), pair) << e;
    EXPECT_NEAR(0.5 * (20.0 + 20.0) * 1.2e-5, 2.4e-4, 1e-18);
  }
  // The same file read through the record layer.
  const auto records = wodrixtest::read_records(run.dir().file("PILE.07"));
  ASSERT_EQ(records.size(), rec.size());
  platform::RecordReader r10(records[3 + 23]);
  std::int32_t sec = 0;
  double strain = 0.0;
  ASSERT_TRUE(r10.i32(sec));
  ASSERT_TRUE(r10.f64(strain));
  EXPECT_EQ(sec, 1);
  EXPECT_DOUBLE_EQ(strain, 2.4e-4);
  EXPECT_EQ(r10.remaining(), 17u * 12u);
}

TEST(SAVEWDRX, DummyPileHasSingleNodeRecordsAndNoElementRecords) {
  GeneratorRun run;
  ASSERT_EQ(save(run, dummy_deck()), 0) << run.messages();
  const auto records = wodrixtest::read_records(run.dir().file("PILE.07"));
  ASSERT_EQ(records.size(), 3u + 4u * 24u + 22u);
  const std::size_t base = 3 + 4 * 24;
  EXPECT_EQ(wodrixtest::i32s(records[base]), (std::vector<std::int32_t>{5, 0, 0, 0}));
  EXPECT_EQ(wodrixtest::i32s(records[3]), (std::vector<std::int32_t>{1, 5, 18, 0}));
  for (std::size_t k = 1; k <= 21; ++k) EXPECT_EQ(records[base + k].size(), 8u) << k;
  EXPECT_EQ(wodrixtest::f64s(records[base + 1]), std::vector<double>{3.0});
}

// Reads the rows of one component's spring, load and soil displacement records of pile np.
std::vector<double> node_record(const std::vector<Bytes>& records, std::size_t pile_base, int k, int table) {
  return wodrixtest::f64s(records[pile_base + 4 + static_cast<std::size_t>(3 * (k - 1) + table)]);
}

TEST(SAVEWDRX, SpecialRowsFillTheirTablesAndTheLaterRowWins) {
  std::vector<std::string> deck = base_deck();
  deck.insert(deck.begin() + 39, {"1 1 3 4 2 1 2 3 4 5 6", "1 2 4 5 2 10 20 30 40 50 60",
                                  "2 2 1 1 1 7 0 0 0 0 8", "1 1 19 19 3 0.5 0 0 0 0 9"});
  GeneratorRun run;
  ASSERT_EQ(save(run, deck), 0) << run.messages();
  const auto records = wodrixtest::read_records(run.dir().file("PILE.07"));
  const std::size_t pile1 = 3;
  const std::size_t pile2 = 3 + 24;
  enum { kSpring = 0, kLoad = 1, kDispl = 2 };
  const std::vector<double> load_x = node_record(records, pile1, 1, kLoad);
  ASSERT_EQ(load_x.size(), 19u);
  EXPECT_EQ(load_x[2], 1.0);   // node 3: first row only
  EXPECT_EQ(load_x[3], 10.0);  // node 4: the later row wins
  EXPECT_EQ(load_x[4], 10.0);
  EXPECT_EQ(load_x[5], 0.0);
  EXPECT_EQ(node_record(records, pile1, 6, kLoad)[3], 60.0);
  EXPECT_EQ(node_record(records, pile2, 1, kLoad)[3], 10.0);
  EXPECT_EQ(node_record(records, pile2, 1, kLoad)[2], 0.0);
  EXPECT_EQ(node_record(records, pile2, 1, kSpring)[0], 7.0);
  EXPECT_EQ(node_record(records, pile2, 6, kSpring)[0], 8.0);
  EXPECT_EQ(node_record(records, pile1, 1, kSpring)[0], 0.0);
  EXPECT_EQ(node_record(records, pile1, 1, kDispl)[18], 0.5);
  EXPECT_EQ(node_record(records, pile1, 6, kDispl)[18], 9.0);
  // The temperature row (code 4) appears in no table.
  for (int k = 1; k <= 6; ++k) {
    for (int t = 0; t < 3; ++t) {
      for (const double v : node_record(records, pile2 + 24, k, t)) EXPECT_EQ(v, 0.0) << k << t;
    }
  }
}

TEST(SAVEWDRX, NodeRangeBeyondTheTipEndsTheFileAfterRecordSeven) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 24, "1 1 1 36.0625 10");
  set_line(deck, 39, "1 4 1 11 4 20 0 0 0 0 0");
  deck.insert(deck.begin() + 39, "1 1 1 12 2 1 0 0 0 0 0");
  GeneratorRun run;
  EXPECT_EQ(save(run, deck), 1);
  EXPECT_NE(run.messages().find("\n **** SPECIAL NODE VALUES PROBLEM\n PILE, NODE, MAX ALLOWED NODE =    1   12   11\n"),
            std::string::npos)
      << run.messages();
  EXPECT_EQ(wodrixtest::read_records(run.dir().file("PILE.07")).size(), 7u);
}

TEST(SAVEWDRX, SoilDisplacementsAtADummyPileNeedSprings) {
  {
    std::vector<std::string> deck = dummy_deck();
    deck.insert(deck.begin() + 42, "5 5 1 1 3 0.01 0 -0.02 0 0 0");
    GeneratorRun run;
    EXPECT_EQ(save(run, deck), 2);
    EXPECT_NE(run.messages().find("\n **** SPECIAL NODE VALUES PROBLEM\n SOIL DISPL WERE GIVEN AT DUMMY PILE =    5\n"
                                  "  1.0000E-02  0.0000E+00 -2.0000E-02\n"),
              std::string::npos)
        << run.messages();
    EXPECT_EQ(wodrixtest::read_records(run.dir().file("PILE.07")).size(), 3u + 4u * 24u + 4u);
  }
  std::vector<std::string> deck = dummy_deck();
  deck.insert(deck.begin() + 42, {"5 5 1 1 3 0.01 0 -0.02 0 0 0", "5 5 1 1 1 0 0 1E-9 0 0 0"});
  GeneratorRun run;
  EXPECT_EQ(save(run, deck), 0) << run.messages();
}

class SAVEWDRXWriteFailure : public testing::TestWithParam<int> {};

// The n-th record write fails: reported, IERR = 1, and the file holds the records before it.
TEST_P(SAVEWDRXWriteFailure, EndsTheFileAtTheFailedRecord) {
  GeneratorRun run;
  run.open_input(base_deck());
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  wodrix::BUILD_WDRX(run.wc());
  ASSERT_EQ(run.pc().IERR, 0);
  run.open_output(run.pc().NFPILE, "PILE.07", true);
  run.fc().io.flush(wodrixtest::kMessageUnit);
  run.fc().io.fail_after(platform::IoOp::Write, GetParam(), EIO);
  wodrix::SAVE_WDRX(run.wc());
  run.fc().io.close(run.pc().NFPILE);
  EXPECT_EQ(run.pc().IERR, 1);
  EXPECT_NE(run.messages().find("\n **** SR/SAVE : WRITE ERROR ON UNIT    7\n"), std::string::npos);
  EXPECT_EQ(wodrixtest::read_records(run.dir().file("PILE.07")).size(), static_cast<std::size_t>(GetParam() - 1));
}
INSTANTIATE_TEST_SUITE_P(Records, SAVEWDRXWriteFailure, testing::Values(1, 2, 3, 4, 8, 26, 27, 99));

// An element takes the mean of its two node temperatures: pile 1's head node at 20 and every other node at
// 30 with EPSTMP 1.2e-5 give element 1 the strain 0.5 x (20 + 30) x 1.2e-5 = 3.0e-4 and the elements below
// it 30 x 1.2e-5 = 3.6e-4; the other piles, at 20 throughout, keep 2.4e-4.
TEST(SAVEWDRX, TemperatureStrainIsTheMeanOfTheElementsNodes) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 39, "  1 4 1 19 4 20 0 0 0 0 0");
  set_line(deck, 40, "  1 1 2 19 4 30 0 0 0 0 0");
  deck.insert(deck.begin() + 40, "  0 0 0 0 0 0 0 0 0 0 0");
  GeneratorRun run;
  ASSERT_EQ(save(run, deck), 0) << run.messages();
  const std::vector<Bytes> rec = wodrixtest::read_records(run.dir().file("PILE.07"));
  ASSERT_EQ(rec.size(), 3u + 4u * 24u);
  const auto strains = [&](std::size_t pile) {
    platform::RecordReader r(rec[3 + 24 * (pile - 1) + 23]);
    std::vector<double> v;
    for (std::size_t e = 0; e < 18; ++e) {
      std::int32_t sec = 0;
      double x = 0.0;
      EXPECT_TRUE(r.i32(sec) && r.f64(x));
      EXPECT_EQ(sec, 1);
      v.push_back(x);
    }
    EXPECT_EQ(r.remaining(), 0u);
    return v;
  };
  const std::vector<double> pile1 = strains(1);
  EXPECT_NEAR(pile1[0], 3.0e-4, 1e-18);
  for (std::size_t e = 1; e < 18; ++e) EXPECT_NEAR(pile1[e], 3.6e-4, 1e-18) << e;
  for (std::size_t pile = 2; pile <= 4; ++pile) {
    for (const double x : strains(pile)) EXPECT_NEAR(x, 2.4e-4, 1e-18) << pile;
  }
}

}  // namespace
