// Tests of the restart file RESTART.17: a store read back by a later run gives the stored state bit for
// bit (units digit 2) or its incremental part with the resulting values zeroed (units digit 1); the 51 node
// and 50 element records of every pile are followed by the further nodes, elements and interaction forces
// of a longer pile, so that the whole pile is kept; a file that ends with the 51 and 50 (as files were
// written before) leaves a longer pile's further nodes and elements as its record held them and says so; a
// pile without elements has head records only; files that do not fit the model or end early are reported
// with the record they fail at; a store goes only into a file opened for it.
#include "terlan/solve/restart_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units.hpp"
#include "terlan/model/run_control.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/solve/results_fixture.hpp"

namespace {

using resultstest::PileSpec;
using resultstest::real_value;
using resultstest::ResultsRun;

// A member of a group (4 elements), a free pile of 60 elements and the group's dummy head.
const std::vector<PileSpec> kPiles = {{4, 3}, {60, 0}, {0, 3}};
constexpr std::int32_t kStoredSeed = 1, kBeforeSeed = 7;
// Record 1, the head records of three piles, 101 node and element records for each pile with elements;
// then the 60-element pile's elements 51-60 and nodes 52-61 and its three records of NODFRC 51-60.
constexpr std::size_t kLayoutRecords = 1 + 4 * 3 + 101 * 2;
constexpr std::size_t kRecordsInFile = kLayoutRecords + 2 * 10 + 3;

double nodfrc_value(std::int32_t seed, std::int32_t i, std::int32_t e, std::int32_t k) {
  return seed * 1000.0 + i * 100.0 + e + 0.1 * k + 1.0 / 9.0;
}

void put_state(ResultsRun& run, std::int32_t seed) {
  run.rc().TITLE = "RUN TITLE OF SEED " + std::to_string(seed);
  run.put_head_values(seed);
  for (std::int32_t i = 1; i <= run.rc().NPH; ++i) {
    for (std::int32_t e = 1; e <= 100; ++e) {
      for (std::int32_t k = 1; k <= 3; ++k) run.ctx.NODFRC(i, e, k) = nodfrc_value(seed, i, e, k);
    }
  }
  run.put_pile_records(seed);
}

// The framed records of an unformatted sequential file (4-byte little-endian length before and after).
std::vector<std::string> records_of(const std::string& file) {
  std::vector<std::string> out;
  std::size_t at = 0;
  auto le32 = [&](std::size_t p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(file[p])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 3])) << 24;
  };
  while (at + 4 <= file.size()) {
    const std::uint32_t n = le32(at);
    EXPECT_LE(at + 8 + n, file.size());
    if (at + 8 + n > file.size()) break;
    EXPECT_EQ(le32(at + 4 + n), n);
    out.push_back(file.substr(at + 4, n));
    at += 8 + n;
  }
  EXPECT_EQ(at, file.size());
  return out;
}

std::string framed(const std::vector<std::string>& records) {
  std::string s;
  auto le32 = [&](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((v >> (8 * b)) & 0xFFu));
  };
  for (const std::string& r : records) {
    le32(static_cast<std::uint32_t>(r.size()));
    s += r;
    le32(static_cast<std::uint32_t>(r.size()));
  }
  return s;
}

double f64_at(const std::string& record, std::size_t index) {
  std::uint64_t u = 0;
  for (int b = 0; b < 8; ++b) u |= static_cast<std::uint64_t>(static_cast<unsigned char>(record[8 * index + b])) << (8 * b);
  double v = 0.0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A store by a run writing a new RESTART.17 (ISTART 10); returns the file's bytes.
std::string stored_file(const std::vector<PileSpec>& piles = kPiles) {
  ResultsRun run(piles);
  run.rc().ISTART = 10;
  terlan::open_restart_unit(run.ctx);
  EXPECT_TRUE(run.ctx.nf17_open);
  put_state(run, kStoredSeed);
  terlan::RSTART(run.ctx, 2);
  run.fc.io.close(run.rc().nftab.NF17);
  return testsupport::read_file(run.dir.file("RESTART.17"));
}

// A later run of the same model with RESTART.17 given and its own values before the read.
struct ReadingRun : ResultsRun {
  ReadingRun(const std::optional<std::string>& file, std::int32_t istart,
             const std::vector<PileSpec>& piles = kPiles)
      : ResultsRun(piles) {
    if (file) testsupport::write_file(dir.file("RESTART.17"), *file);
    rc().ISTART = istart;
    terlan::open_restart_unit(ctx);
    put_state(*this, kBeforeSeed);
  }
  bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// The 22 values of a node record of node n, and the 12 of an element record, as the pile record holds them.
std::vector<double> node_values(const terlan::PILREC& rec, std::int32_t n) {
  std::vector<double> v;
  for (std::int32_t k = 1; k <= 6; ++k) {
    v.push_back(rec.NDSRES(k, n));
    v.push_back(rec.DSPNEW(k, n));
  }
  v.insert(v.end(), {rec.SDRES(1, n), rec.GAPND(n), rec.SDRES(2, n), rec.DMAXND(n), rec.SDRES(3, n), rec.ELSTRS(n)});
  for (std::int32_t k = 1; k <= 4; ++k) v.push_back(rec.SOLRES(k, n));
  return v;
}

std::vector<double> element_values(const terlan::PILREC& rec, std::int32_t e) {
  std::vector<double> v;
  for (std::int32_t k = 1; k <= 12; ++k) v.push_back(rec.ELFRES(k, e));
  return v;
}

void expect_record(const std::string& record, const std::vector<double>& want, std::size_t index) {
  ASSERT_EQ(record.size(), 8 * want.size()) << "record " << index + 1;
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_TRUE(same_bits(f64_at(record, k), want[k])) << "record " << index + 1 << " value " << k + 1;
  }
}

TEST(RSTART, StoreWritesTheLayoutAndThenTheFurtherNodesOfTheLongPile) {
  const std::vector<std::string> recs = records_of(stored_file());
  ASSERT_EQ(recs.size(), kRecordsInFile);
  EXPECT_EQ(recs[0].size(), 80u + 4u + 3u * 4u);
  EXPECT_EQ(recs[0].substr(0, 18), "RUN TITLE OF SEED ");
  EXPECT_EQ(recs[0].substr(80, 16), std::string("\x03\0\0\0\x04\0\0\0\x3c\0\0\0\0\0\0\0", 16));
  // Head records of the three piles, the dummy head among them, with NODFRC of elements 1-50.
  for (std::size_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(recs[4 * i - 3].size(), 96u);
    for (std::size_t k = 1; k <= 3; ++k) {
      ASSERT_EQ(recs[4 * i - 3 + k].size(), 400u);
      EXPECT_TRUE(same_bits(f64_at(recs[4 * i - 3 + k], 49), nodfrc_value(kStoredSeed, i, 50, k)));
    }
  }
  // 51 node records, each but the last followed by an element record, per pile with elements in pile
  // order, the 4-element pile's too (its nodes 6-51 and elements 5-50 as its record holds them).
  ResultsRun probe(kPiles);
  for (std::int32_t i = 1; i <= 2; ++i) {
    probe.fill_record(kStoredSeed, i);
    const std::size_t first = 13 + 101 * static_cast<std::size_t>(i - 1);
    for (std::int32_t n = 1; n <= 51; ++n) {
      const std::size_t at = first + 2 * static_cast<std::size_t>(n - 1);
      expect_record(recs[at], node_values(probe.rec(), n), at);
      if (n <= 50) expect_record(recs[at + 1], element_values(probe.rec(), n), at + 1);
    }
  }
  // After the layout's last record (node 51 of the 60-element pile): its elements 51-60 and nodes 52-61,
  // element e before node e + 1, then NODFRC of elements 51-60, one record per component.
  probe.fill_record(kStoredSeed, 2);
  for (std::int32_t e = 51; e <= 60; ++e) {
    const std::size_t at = kLayoutRecords + 2 * static_cast<std::size_t>(e - 51);
    expect_record(recs[at], element_values(probe.rec(), e), at);
    expect_record(recs[at + 1], node_values(probe.rec(), e + 1), at + 1);
  }
  for (std::int32_t k = 1; k <= 3; ++k) {
    std::vector<double> want;
    for (std::int32_t e = 51; e <= 60; ++e) want.push_back(nodfrc_value(kStoredSeed, 2, e, k));
    const std::size_t at = kLayoutRecords + 20 + static_cast<std::size_t>(k - 1);
    expect_record(recs[at], want, at);
  }
}

// Piles of at most 50 elements give the layout alone: its last record is node 51 of the last pile.
TEST(RSTART, StoreOfPilesUpTo50ElementsIsTheLayoutAlone) {
  const std::vector<PileSpec> piles = {{50, 0}, {0, 0}, {12, 0}};
  const std::vector<std::string> recs = records_of(stored_file(piles));
  ASSERT_EQ(recs.size(), 1u + 4u * 3u + 101u * 2u);
  ResultsRun probe(piles);
  probe.fill_record(kStoredSeed, 3);
  expect_record(recs.back(), node_values(probe.rec(), 51), recs.size() - 1);
}

TEST(RSTART, StoreReportsAndLeavesThePileFileRewound) {
  ResultsRun run(kPiles);
  run.rc().ISTART = 10;
  terlan::open_restart_unit(run.ctx);
  put_state(run, kStoredSeed);
  terlan::RSTART(run.ctx, 2);
  EXPECT_EQ(run.ctx.IRECPT(run.rc().NFOLD), 1);
  EXPECT_EQ(run.rc().NFOLD, run.rc().nftab.NF12);
  const std::vector<std::string> lis = run.lis_lines();
  ASSERT_GE(lis.size(), 3u);
  EXPECT_EQ(lis[lis.size() - 3], "");
  EXPECT_EQ(lis[lis.size() - 2], "");
  EXPECT_EQ(lis.back(), " RE-START VALUES HAVE BEEN STORED ON FILE NF17=   17");
  EXPECT_NE(run.mlg().find(" RE-START VALUES STORED ON FILE                   NF17= 17"), std::string::npos);
}

// The stored file cut after the layout's last record: a file as they were written before the longer piles
// kept all their nodes.
std::string layout_only(const std::string& file) {
  const std::vector<std::string> recs = records_of(file);
  return framed(std::vector<std::string>(recs.begin(), recs.begin() + kLayoutRecords));
}

const std::string kLayoutOnlyWarning =
    " WARNING FROM SR/RSTART : FILE \"RESTART.17\" HOLDS NODES 1-51 ONLY  PILE,NEL=    2   60";
const std::string kLayoutOnlyWarning2 = "                          THE NODES OF THE PILE BEYOND 51 START AFRESH";

struct ReadBackCase {
  std::int32_t istart;
  bool layout_only;  // the file given ends with the layout
};

class RSTARTReadBack : public testing::TestWithParam<ReadBackCase> {};

// Units digit 2 gives the stored state bit for bit; 1 its incremental part, with the resulting head
// values and the resulting node, soil and element values of nodes 1..NEL + 1 and elements 1..NEL zeroed.
// The whole file gives every node and element of the 60-element pile and its NODFRC; a file of the layout
// alone gives nodes 1-51 and elements 1-50, and its nodes 52-61, elements 51-60 and their NODFRC stay as
// the run held them before the read, with the warning that names the pile. Whatever the file does not
// hold (the nodes and elements beyond a pile's own, every other field of the record) stays as it was.
TEST_P(RSTARTReadBack, RestoresTheStoredStateAndKeepsWhatTheFileDoesNotHold) {
  const std::int32_t istart = GetParam().istart;
  const bool whole = !GetParam().layout_only;
  const bool resulting = istart % 10 == 2;
  ReadingRun run(whole ? stored_file() : layout_only(stored_file()), istart);
  ASSERT_TRUE(run.ctx.nf17_open);
  terlan::RSTART(run.ctx, 1);
  EXPECT_EQ(run.rc().IERR, 0);

  terlan::RUNCOM& rc = run.rc();
  EXPECT_EQ(rc.NFOLD, rc.nftab.NF13) << "the records read lie on the file written";
  EXPECT_EQ(rc.NFNEW, rc.nftab.NF12);
  ResultsRun stored_heads({{4, 0}, {4, 0}, {4, 0}}), before_heads({{4, 0}, {4, 0}, {4, 0}});
  stored_heads.put_head_values(kStoredSeed);
  before_heads.put_head_values(kBeforeSeed);
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      EXPECT_TRUE(same_bits(run.hv().DSPRES(i, k), resulting ? stored_heads.hv().DSPRES(i, k) : 0.0));
      EXPECT_TRUE(same_bits(run.hv().FRCRES(i, k), resulting ? stored_heads.hv().FRCRES(i, k) : 0.0));
      EXPECT_TRUE(same_bits(run.hv().DSPINC(i, k), before_heads.hv().DSPINC(i, k)));
      EXPECT_TRUE(same_bits(run.hv().FRCINC(i, k), before_heads.hv().FRCINC(i, k)));
    }
    const std::int32_t kept = whole ? std::max(50, rc.NEL(i)) : 50;
    for (std::int32_t e = 1; e <= 100; ++e) {
      for (std::int32_t k = 1; k <= 3; ++k) {
        EXPECT_TRUE(same_bits(run.ctx.NODFRC(i, e, k), nodfrc_value(e <= kept ? kStoredSeed : kBeforeSeed, i, e, k)))
            << "pile " << i << " element " << e;
      }
    }
  }

  std::int32_t status = 0;
  for (const std::int32_t i : {1, 2}) {
    const std::int32_t nel = rc.NEL(i);
    const std::int32_t kept_elements = whole ? std::max(50, nel) : 50;
    ResultsRun probe(kPiles);
    probe.fill_record(kStoredSeed, i);
    const terlan::PILREC stored = probe.rec();
    probe.fill_record(kBeforeSeed, i);
    terlan::PILREC& want = probe.rec();
    for (std::int32_t n = 1; n <= kept_elements + 1; ++n) {
      for (std::int32_t k = 1; k <= 6; ++k) {
        want.NDSRES(k, n) = stored.NDSRES(k, n);
        want.DSPNEW(k, n) = stored.DSPNEW(k, n);
      }
      for (std::int32_t k = 1; k <= 3; ++k) want.SDRES(k, n) = stored.SDRES(k, n);
      for (std::int32_t k = 1; k <= 4; ++k) want.SOLRES(k, n) = stored.SOLRES(k, n);
      want.GAPND(n) = stored.GAPND(n);
      want.DMAXND(n) = stored.DMAXND(n);
      want.ELSTRS(n) = stored.ELSTRS(n);
      if (n <= kept_elements) {
        for (std::int32_t k = 1; k <= 12; ++k) want.ELFRES(k, n) = stored.ELFRES(k, n);
      }
    }
    if (!resulting) {
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        for (std::int32_t k = 1; k <= 6; ++k) want.NDSRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 3; ++k) want.SDRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 4; ++k) want.SOLRES(k, n) = 0.0;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        for (std::int32_t k = 1; k <= 12; ++k) want.ELFRES(k, e) = 0.0;
      }
    }
    terlan::SPEED_DA(run.ctx, terlan::kSpeedRead, rc.NFOLD, terlan::kNUMI, terlan::kNUMR, run.rec().ints(),
                     run.rec().reals(), status);
    ASSERT_EQ(status, 0);
    for (std::int32_t p = 1; p <= terlan::kNUMR; ++p) {
      ASSERT_TRUE(same_bits(run.rec().R(p), want.R(p))) << "pile " << i << " real " << p << ": " << run.rec().R(p)
                                                        << " want " << want.R(p);
    }
    for (std::int32_t p = 1; p <= terlan::kNUMI; ++p) ASSERT_EQ(run.rec().I(p), want.I(p));
    if (i == 2) {
      // The last node and element of the pile, and the node beyond it, spelled out.
      const std::int32_t seed = whole ? kStoredSeed : kBeforeSeed;
      EXPECT_TRUE(same_bits(run.rec().DSPNEW(1, 52), real_value(seed, 2, terlan::kDSPNEW + 6 * 51)));
      EXPECT_TRUE(same_bits(run.rec().GAPND(61), real_value(seed, 2, terlan::kGAPND + 60)));
      EXPECT_TRUE(same_bits(run.rec().NDSRES(6, 61), resulting ? real_value(seed, 2, terlan::kNDSRES + 6 * 60 + 5)
                                                                : 0.0));
      EXPECT_TRUE(same_bits(run.rec().ELFRES(12, 60), resulting ? real_value(seed, 2, terlan::kELFRES + 12 * 59 + 11)
                                                                 : 0.0));
      EXPECT_TRUE(same_bits(run.rec().NDSRES(1, 62), real_value(kBeforeSeed, 2, terlan::kNDSRES + 6 * 61)));
    }
  }

  const std::vector<std::string> lis = run.lis_lines();
  ASSERT_GE(lis.size(), 3u);
  EXPECT_EQ(lis[lis.size() - 3], " RE-START VALUES HAVE BEEN READ FROM FILE NF17=   17");
  EXPECT_EQ(lis[lis.size() - 2], " THE FILE WAS GENERATED BY THIS RUN :");
  std::string title = " RUN TITLE OF SEED 1";
  title.resize(81, ' ');
  EXPECT_EQ(lis.back(), title);
  EXPECT_NE(run.mlg().find(" RE-START VALUES READ FROM FILE                   NF17= 17"), std::string::npos);
  // The warning, on both units, once, for the one pile of more than 50 elements.
  for (const std::string& text : {run.lis(), run.mlg()}) {
    const std::string warning = "\n" + kLayoutOnlyWarning + "\n" + kLayoutOnlyWarning2 + "\n";
    const std::size_t at = text.find(warning);
    EXPECT_EQ(at != std::string::npos, !whole) << text;
    if (at != std::string::npos) {
      EXPECT_EQ(text.find("HOLDS NODES", at + warning.size()), std::string::npos);
    }
    if (whole) {
      EXPECT_EQ(text.find("WARNING"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(UnitsDigit, RSTARTReadBack,
                         testing::Values(ReadBackCase{1, false}, ReadBackCase{2, false}, ReadBackCase{11, false},
                                         ReadBackCase{12, false}, ReadBackCase{1, true}, ReadBackCase{2, true},
                                         ReadBackCase{12, true}),
                         [](const testing::TestParamInfo<ReadBackCase>& i) {
                           return std::string(i.param.layout_only ? "LayoutOnly" : "Whole") +
                                  std::to_string(i.param.istart);
                         });

// A pile of exactly 50 elements ahead of a longer one: the 50-element pile has the layout records alone
// and the further records after the layout are the longer pile's, so the file reads back whole, both piles
// as stored and without the warning.
TEST(RSTART, PileOfFiftyElementsBeforeALongerOneReadsBackWhole) {
  const std::vector<PileSpec> piles = {{50, 0}, {60, 0}};
  const std::string file = stored_file(piles);
  ASSERT_EQ(records_of(file).size(), 1u + 4u * 2u + 101u * 2u + 2u * 10u + 3u);
  ReadingRun run(file, 2, piles);
  ASSERT_TRUE(run.ctx.nf17_open);
  ASSERT_EQ(run.ends_with([&] { terlan::RSTART(run.ctx, 1); }), -9999) << run.mlg();
  EXPECT_EQ(run.rc().IERR, 0);
  for (std::int32_t i = 1; i <= 2; ++i) {
    for (std::int32_t e = 1; e <= run.rc().NEL(i); ++e) {
      for (std::int32_t k = 1; k <= 3; ++k) {
        ASSERT_TRUE(same_bits(run.ctx.NODFRC(i, e, k), nodfrc_value(kStoredSeed, i, e, k))) << i << " " << e;
      }
    }
  }
  std::int32_t status = 0;
  for (std::int32_t i = 1; i <= 2; ++i) {
    const std::int32_t nel = run.rc().NEL(i);
    terlan::SPEED_DA(run.ctx, terlan::kSpeedRead, run.rc().NFOLD, terlan::kNUMI, terlan::kNUMR, run.rec().ints(),
                     run.rec().reals(), status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(same_bits(run.rec().DSPNEW(1, nel + 1), real_value(kStoredSeed, i, terlan::kDSPNEW + 6 * nel)));
    EXPECT_TRUE(
        same_bits(run.rec().ELFRES(12, nel), real_value(kStoredSeed, i, terlan::kELFRES + 12 * (nel - 1) + 11)));
  }
  EXPECT_EQ(run.mlg().find("WARNING"), std::string::npos);
}

std::string error_message(std::int32_t number, std::int32_t first, std::int32_t second) {
  char line[80];
  std::snprintf(line, sizeof line, " ***** ERROR MESSAGE : %8d%8d%8d   0.000E+00", number, first, second);
  return line;
}

// Every message on both units, before the end of the run.
void expect_before_end(ReadingRun& run, const std::vector<std::string>& messages) {
  for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
    const auto end = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind(" EXECUTION OF THIS RUN TERMINATED", 0) == 0 ||
                                                                    l.rfind(" END OF PROGRAM TERLAN", 0) == 0; });
    ASSERT_NE(end, lines.end());
    for (const std::string& m : messages) EXPECT_NE(std::find(lines.begin(), end, m), end) << m;
  }
}

TEST(RSTART, OtherNumberOfPilesIs910) {
  ReadingRun run(stored_file(), 2, {{4, 0}, {60, 0}});
  EXPECT_EQ(run.ends_with([&] { terlan::RSTART(run.ctx, 1); }), 1);
  expect_before_end(run, {error_message(910, 2, 3)});
}

// A count far beyond the model's tables is compared before any element count is taken.
TEST(RSTART, CountBeyondTheTablesIs910) {
  std::vector<std::string> recs = records_of(stored_file());
  std::string first = recs[0].substr(0, 80);
  first += std::string("\x96\0\0\0", 4);
  for (int i = 0; i < 150; ++i) first += std::string("\x04\0\0\0", 4);
  recs[0] = first;
  ReadingRun run(framed(recs), 2);
  EXPECT_EQ(run.ends_with([&] { terlan::RSTART(run.ctx, 1); }), 1);
  expect_before_end(run, {error_message(910, 3, 150)});
}

TEST(RSTART, EveryOtherElementCountIs920BeforeTheEnd) {
  ReadingRun run(stored_file(), 1, {{5, 3}, {60, 0}, {2, 3}});
  EXPECT_EQ(run.ends_with([&] { terlan::RSTART(run.ctx, 1); }), 1);
  expect_before_end(run, {error_message(920, 1, 5), error_message(920, 3, 2)});
  EXPECT_EQ(run.lis().find("920       2"), std::string::npos);
}

TEST(RSTART, MissingFileCannotBeRead) {
  ReadingRun run(std::nullopt, 2);
  EXPECT_FALSE(run.ctx.nf17_open);
  const std::int32_t code = run.ends_with([&] { terlan::RSTART(run.ctx, 1); });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -9999);
  expect_before_end(run, {" **** SR/RSTART : FILE \"RESTART.17\" NOT OPEN, NO RE-START VALUES CAN BE READ"});
}

struct DamageCase {
  const char* name;
  std::size_t keep_records;  // records kept whole (the rest dropped)
  std::size_t partial_bytes;  // bytes of the next record's frame kept behind them
  std::size_t shorten;        // record keep_records + 1 re-framed this many bytes shorter (0: none)
  std::size_t lengthen;       // ... or this many bytes longer
  std::size_t record;         // the record named
  std::int32_t status;
};

class RSTARTDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(RSTARTDamaged, NamesTheRecordItFailsAt) {
  const DamageCase& c = GetParam();
  std::vector<std::string> recs = records_of(stored_file());
  std::string file;
  if (c.shorten > 0 || c.lengthen > 0) {
    std::string& r = recs[c.keep_records];
    r = c.shorten > 0 ? r.substr(0, r.size() - c.shorten) : r + std::string(c.lengthen, '\x01');
    file = framed(recs);
  } else {
    const std::string whole = framed(recs);
    const std::string kept = framed(std::vector<std::string>(recs.begin(), recs.begin() + c.keep_records));
    file = whole.substr(0, kept.size() + c.partial_bytes);
  }
  ReadingRun run(file, 2);
  const std::int32_t code = run.ends_with([&] { terlan::RSTART(run.ctx, 1); });
  EXPECT_EQ(code, c.status);
  char line[120];
  std::snprintf(line, sizeof line, " **** SR/RSTART : FILE \"RESTART.17\" INCOMPLETE AT RECORD%7zu  IERR=%5d",
                c.record, c.status);
  expect_before_end(run, {line});
}

INSTANTIATE_TEST_SUITE_P(
    Files, RSTARTDamaged,
    testing::Values(DamageCase{"Empty", 0, 0, 0, 0, 1, -1}, DamageCase{"CutAtRecord38", 37, 0, 0, 0, 38, -1},
                    DamageCase{"CutInsideRecord38", 37, 100, 0, 0, 38, 605},
                    DamageCase{"LastRecordMissing", kRecordsInFile - 1, 0, 0, 0, kRecordsInFile, -1},
                    DamageCase{"ShortForceRecord", 4, 0, 8, 0, 5, 37},
                    DamageCase{"ShortFirstRecord", 0, 0, 12, 0, 1, 37},
                    DamageCase{"LongFirstRecord", 0, 0, 0, 4, 1, 37},
                    DamageCase{"ShortNodeRecord", 13, 0, 8, 0, 14, 37},
                    DamageCase{"LongElementRecord", 14, 0, 0, 8, 15, 37},
                    // Inside the records after the layout: a file that ends anywhere but where they begin
                    // is cut, as is one whose next record is there only in part.
                    DamageCase{"CutInsideFirstFurtherRecord", kLayoutRecords, 100, 0, 0, kLayoutRecords + 1, 605},
                    DamageCase{"CutInLengthOfFirstFurtherRecord", kLayoutRecords, 2, 0, 0, kLayoutRecords + 1, 605},
                    DamageCase{"CutAfterFurtherElement", kLayoutRecords + 1, 0, 0, 0, kLayoutRecords + 2, -1},
                    DamageCase{"CutBeforeFurtherForces", kLayoutRecords + 20, 0, 0, 0, kLayoutRecords + 21, -1},
                    DamageCase{"ShortFurtherElementRecord", kLayoutRecords, 0, 8, 0, kLayoutRecords + 1, 37},
                    DamageCase{"LongFurtherNodeRecord", kLayoutRecords + 1, 0, 0, 8, kLayoutRecords + 2, 37},
                    DamageCase{"ShortFurtherForceRecord", kRecordsInFile - 2, 0, 8, 0, kRecordsInFile - 1, 37},
                    DamageCase{"LongLastForceRecord", kRecordsInFile - 1, 0, 0, 8, kRecordsInFile, 37}),
    [](const testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

// Of two piles of more than 50 elements, the first's further records there and the second's missing: not a
// file of the layout alone, but one cut where the second's begin.
TEST(RSTART, FileEndingBetweenTheLongPilesIsCut) {
  const std::vector<PileSpec> piles = {{55, 0}, {0, 0}, {70, 0}};
  const std::vector<std::string> recs = records_of(stored_file(piles));
  const std::size_t layout = 1 + 4 * 3 + 101 * 2, first_pile = 2 * 5 + 3;
  ASSERT_EQ(recs.size(), layout + first_pile + 2 * 20 + 3);
  ReadingRun run(framed(std::vector<std::string>(recs.begin(), recs.begin() + layout + first_pile)), 2, piles);
  EXPECT_EQ(run.ends_with([&] { terlan::RSTART(run.ctx, 1); }), -1);
  char line[120];
  std::snprintf(line, sizeof line, " **** SR/RSTART : FILE \"RESTART.17\" INCOMPLETE AT RECORD%7zu  IERR=%5d",
                layout + first_pile + 1, -1);
  expect_before_end(run, {line});
  EXPECT_EQ(run.mlg().find("HOLDS NODES"), std::string::npos);
}

TEST(RSTART, FailedWriteEndsTheRun) {
  ResultsRun run(kPiles);
  run.rc().ISTART = 10;
  terlan::open_restart_unit(run.ctx);
  put_state(run, kStoredSeed);
  run.fc.io.fail_after(platform::IoOp::Write, 3, ENOSPC);
  const std::int32_t code = run.ends_with([&] { terlan::RSTART(run.ctx, 2); });
  EXPECT_EQ(code, 608);
  const std::string line = " **** SR/RSTART : WRITE ERROR ON FILE \"RESTART.17\" AT RECORD      3  IERR=  608";
  for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
  }
  EXPECT_EQ(run.lis().find("HAVE BEEN STORED"), std::string::npos);
}

// The listing line that reports the store or the read done: refused, it ends the run with the write's
// status, never in success.
TEST(RSTART, RefusedListingLineEndsTheRun) {
  for (const std::int32_t mode : {2, 1}) {
    SCOPED_TRACE(mode);
    const std::string file = stored_file();
    ReadingRun run(file, mode == 1 ? 2 : 12);
    run.fc.io.close(run.rc().nftab.NF14);
    const std::int32_t code = run.ends_with([&] { terlan::RSTART(run.ctx, mode); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -9999);
    const std::string mlg = run.mlg();
    EXPECT_NE(mlg.find(" **** SR/RSTART : WRITE ERROR ON UNIT   14"), std::string::npos) << mlg;
    EXPECT_EQ(mlg.find("NORMAL EXIT"), std::string::npos);
  }
}

TEST(RSTART, UnreadablePileRecordEndsTheStore) {
  ResultsRun run(kPiles);
  run.rc().ISTART = 10;
  terlan::open_restart_unit(run.ctx);
  const std::int32_t code = run.ends_with([&] { terlan::RSTART(run.ctx, 2); });
  EXPECT_EQ(code, 4);
  const std::string line = " ERROR OCCURED IN SR/RSTART    PILE,LOCATION =    1    1";
  for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
  }
}

// The driver's store, `if (restart_store_allowed(ctx)) RSTART(ctx, 2)`, after the restart unit was opened
// as the run control opens it: the file given for reading only (ISTART 1, 2), or no file at all (0, or a
// failed open), is never written.
struct StoreCase {
  const char* name;
  std::int32_t istart;
  bool fail_open;
  bool changes;
};

class RSTARTStoreGuard : public testing::TestWithParam<StoreCase> {};

TEST_P(RSTARTStoreGuard, RestartFileChangesOnlyWhenOpenedForWriting) {
  const StoreCase& c = GetParam();
  const std::string original = stored_file();
  ResultsRun run(kPiles);
  testsupport::write_file(run.dir.file("RESTART.17"), original);
  run.rc().ISTART = c.istart;
  if (c.fail_open) run.fc.io.fail_after(platform::IoOp::Open, 1, EACCES);
  terlan::open_restart_unit(run.ctx);
  run.rc().IERR = 0;
  put_state(run, 5);
  if (terlan::restart_store_allowed(run.ctx)) terlan::RSTART(run.ctx, 2);
  run.fc.io.close(run.rc().nftab.NF17);
  const std::string path = run.dir.file("RESTART.17");
  if (c.changes) {
    const std::string now = testsupport::read_file(path);
    EXPECT_NE(now, original);
    EXPECT_EQ(now.size(), original.size());
    EXPECT_NE(run.lis().find("RE-START VALUES HAVE BEEN STORED"), std::string::npos);
  } else if (c.fail_open) {
    // The open moved the file given aside before it failed: the user's file is kept whole as the backup
    // and nothing is written.
    EXPECT_FALSE(testsupport::file_exists(path));
    EXPECT_EQ(testsupport::read_file(path + ".bak"), original);
  } else {
    EXPECT_EQ(testsupport::read_file(path), original);
    EXPECT_EQ(run.lis().find("RE-START VALUES HAVE BEEN STORED"), std::string::npos);
  }
  if (c.istart == 10 && !c.fail_open) {
    EXPECT_EQ(testsupport::read_file(path + ".bak"), original);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, RSTARTStoreGuard,
                         testing::Values(StoreCase{"NoRestart", 0, false, false}, StoreCase{"ReadOnly1", 1, false, false},
                                         StoreCase{"ReadOnly2", 2, false, false}, StoreCase{"WriteOnly", 10, false, true},
                                         StoreCase{"ReadAndWrite11", 11, false, true},
                                         StoreCase{"ReadAndWrite12", 12, false, true},
                                         StoreCase{"WriteOnlyFailedOpen", 10, true, false}),
                         [](const testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.name); });

}  // namespace
