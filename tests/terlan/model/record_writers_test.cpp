// Tests of the test writers of the soil and pile data files: every record has the size of the file layout,
// checked by the files' own framing, and the values stand where the layout puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fixed_text.hpp"
#include "platform/units.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/support/pile_file_writer.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/soil_file_writer.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::f64_at;
using testsupport::framed_records;
using testsupport::framed_sizes;
using testsupport::i32_at;

// Two layers, two diameters, one displacement level; every curve value tells its layer, diameter and slot.
testsupport::SoilFileDesc two_layer_soil() {
  testsupport::SoilFileDesc d;
  d.label = "TWO LAYERS";
  d.diameters = {1.0, 1.5};
  d.z_mudline = 0.25;
  d.esol0 = 100.0;
  d.esol1 = 2.0;
  d.posavr = 0.35;
  for (int nl = 1; nl <= 2; ++nl) {
    testsupport::SoilLayerDesc layer;
    layer.bottom = 10.0 * nl;
    // The ten layer values differ by layer and by position: value index 3 of layer 2 is 2 x 100 +
    // 3 = 203, the number looked up again in ValuesStandWhereTheLayoutPutsThem.
    for (std::size_t v = 0; v < 10; ++v) layer.values[v] = nl * 100.0 + static_cast<double>(v);
    for (int nd = 1; nd <= 2; ++nd) {
      testsupport::SoilCurveSet c;
      // The three counts differ from each other, so counts written in the wrong order would show
      // in the head record. They do not limit the fill below: each slot gets a value, also those
      // beyond the count.
      c.py.count = 21;
      c.tz.count = 19;
      c.qz.count = 11;
      for (std::size_t j = 0; j < testsupport::kSoilSlots; ++j) {
        // Slot numbers count from 1, so j = 4 in layer 2, diameter 2 gives the tag 2 x 1000 + 2 x
        // 100 + 5 = 2205. The tenths then tell which of the six arrays the value belongs to:
        // 2205.1 is a p-y stress, 2205.6 a q-z displacement.
        const double tag = nl * 1000.0 + nd * 100.0 + static_cast<double>(j + 1);
        c.py.stress[j] = tag + 0.1;
        c.py.disp[j] = tag + 0.2;
        c.tz.stress[j] = tag + 0.3;
        c.tz.disp[j] = tag + 0.4;
        c.qz.stress[j] = tag + 0.5;
        c.qz.disp[j] = tag + 0.6;
      }
      // Row and column are readable from the number: the summary runs 11, 12, 13, then 21 to 23,
      // then 31 to 33, so a transposed write would put 21 where 12 is expected.
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t col = 0; col < 3; ++col) c.summary[k][col] = static_cast<double>(10 * (k + 1) + col + 1);
      layer.curves.push_back(c);
    }
    d.layers.push_back(layer);
  }
  d.displacements.push_back({5.0, 0.02, 0.03, 0.04, 1.2});
  return d;
}

class SoilFileWriter : public testing::Test {
 protected:
  // Members are initialised in the order of declaration, and path is built from dir, so dir has to
  // stay in front of it.
  testsupport::TempDir dir;
  std::string path = dir.file("SOIL.10");
  // Writes the description and returns the payload of each record, split by the framing found in
  // the file itself. Index 0 is the label record; record numbers in the comments of the tests
  // count from 1.
  std::vector<std::string> records(const testsupport::SoilFileDesc& d) {
    testsupport::write_soil_file(path, d);
    return framed_records(testsupport::read_file(path));
  }
};

TEST_F(SoilFileWriter, RecordSizesFollowTheLayout) {
  const auto d = two_layer_soil();
  testsupport::write_soil_file(path, d);
  // One layer with two diameters, in bytes: 92 is the layer number (4), the bottom (8) and ten
  // values (80). Each diameter then adds a head of eight integers (32), 4 x 23 doubles of p-y and
  // t-z pairs (736), and 2 x 23 doubles of q-z pairs with the 9 summary values (440).
  const std::vector<std::size_t> layer = {92, 32, 736, 440, 32, 736, 440};
  std::vector<std::size_t> want = {80, 12};
  for (int nl = 0; nl < 2; ++nl) want.insert(want.end(), layer.begin(), layer.end());
  // The mudline record is 1 + 50 + 3 doubles. The displacement record is 25 levels and 25 x 4
  // values, 125 doubles, however few levels the description has.
  want.push_back(432);
  want.push_back(1000);
  // The expected list is compared with the framing, with the record count the writer announces and
  // with what read_records finds, so these three have to agree on where records begin and end.
  EXPECT_EQ(framed_sizes(testsupport::read_file(path)), want);
  EXPECT_EQ(testsupport::soil_record_count(d), static_cast<std::int32_t>(want.size()));
  EXPECT_EQ(testsupport::read_records(path).size(), want.size());
}

TEST_F(SoilFileWriter, ValuesStandWhereTheLayoutPutsThem) {
  const auto rec = records(two_layer_soil());
  // Fatal, because the fixed indices below run up to 17. The 18 records are 2 at the start, 7 for
  // each of the two layers, and the mudline and displacement records.
  ASSERT_EQ(rec.size(), 18u);
  EXPECT_EQ(rec[0], "TWO LAYERS" + std::string(70, ' '));
  EXPECT_EQ(i32_at(rec[1], 0), 2);
  EXPECT_EQ(i32_at(rec[1], 4), 1);
  EXPECT_EQ(i32_at(rec[1], 8), 2);
  // Layer 2: record 3 at position 10, then its diameter 2 group at 14..16.
  EXPECT_EQ(i32_at(rec[9], 0), 2);
  EXPECT_EQ(f64_at(rec[9], 4), 20.0);
  EXPECT_EQ(f64_at(rec[9], 4 + 8 * 4), 203.0);  // layer value 4
  const std::string& head = rec[13];
  // Layer and diameter number, then the p-y, t-z and q-z counts, then the three origins. The
  // description does not set the origins, so 12 is the default of the curve type.
  const std::vector<std::int32_t> want_head = {2, 2, 21, 19, 11, 12, 12, 12};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(i32_at(head, 4 * k), want_head[k]) << k;
  // Slot 5: the p-y pair at 8 x 2 x 4, the t-z pair 46 values on.
  EXPECT_EQ(f64_at(rec[14], 8 * 8), 2205.1);
  EXPECT_EQ(f64_at(rec[14], 8 * 9), 2205.2);
  EXPECT_EQ(f64_at(rec[14], 8 * (46 + 8)), 2205.3);
  EXPECT_EQ(f64_at(rec[15], 8 * 9), 2205.6);
  // The summary, row by row: PYSUM(K), TZSUM(K), QZSUM(K).
  EXPECT_EQ(f64_at(rec[15], 8 * 46), 11.0);
  EXPECT_EQ(f64_at(rec[15], 8 * 47), 12.0);
  // Summary value (k, col), counted from 0, stands at 46 + 3k + col, so the last one is at 46 + 6
  // + 2 = 54, which is also the last double of the record.
  EXPECT_EQ(f64_at(rec[15], 8 * 54), 33.0);
  // Mudline record: Z-MUDL, the 50 diameter slots, ESOL0, ESOL1, POSAVR.
  EXPECT_EQ(f64_at(rec[16], 0), 0.25);
  // The diameters fill doubles 1 to 50. With two of them, double 2 holds the second, and doubles 3
  // to 50 are written as zero so that ESOL0 stays at double 51.
  EXPECT_EQ(f64_at(rec[16], 8 * 2), 1.5);
  EXPECT_EQ(f64_at(rec[16], 8 * 3), 0.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 50), 0.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 51), 100.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 53), 0.35);
  // Displacement record: the 25 levels, then four values per level.
  EXPECT_EQ(f64_at(rec[17], 0), 5.0);
  // One level is given, so the second level at double 1 is zero. The values start at double 25,
  // four to a level, which puts the second level's first value at 29, also zero.
  EXPECT_EQ(f64_at(rec[17], 8), 0.0);
  EXPECT_EQ(f64_at(rec[17], 8 * 25), 0.02);
  EXPECT_EQ(f64_at(rec[17], 8 * 28), 1.2);
  EXPECT_EQ(f64_at(rec[17], 8 * 29), 0.0);
}

TEST_F(SoilFileWriter, WithoutDisplacementLevelsTheFileEndsWithTheMudlineRecord) {
  auto d = two_layer_soil();
  d.displacements.clear();
  const auto rec = records(d);
  ASSERT_EQ(rec.size(), 17u);
  EXPECT_EQ(rec.back().size(), 432u);
  EXPECT_EQ(i32_at(rec[1], 4), 0);
}

TEST_F(SoilFileWriter, CountsCutsAndSequenceFaults) {
  auto d = two_layer_soil();
  // The count overrides change only the numbers in record 2; the layers and curves written are
  // still those of the description. 26 levels and 51 diameters are each one more than the fixed
  // slots of the layout hold.
  d.numlay = 3;
  d.numdsp = 26;
  d.numdia = 51;
  d.cut_after = 10;
  // Layer 1, diameter 2 gets the numbers 7 and 9 in place of its own. The fault must lie within
  // the ten records kept by the cut, or it would not reach the file; its head is the seventh.
  d.sequence_fault = testsupport::SoilSequenceFault{1, 2, 7, 9};
  const auto rec = records(d);
  ASSERT_EQ(rec.size(), 10u);
  EXPECT_EQ(i32_at(rec[1], 0), 3);
  EXPECT_EQ(i32_at(rec[1], 4), 26);
  EXPECT_EQ(i32_at(rec[1], 8), 51);
  EXPECT_EQ(i32_at(rec[3], 0), 1);  // layer 1, diameter 1 untouched
  EXPECT_EQ(i32_at(rec[6], 0), 7);  // layer 1, diameter 2
  EXPECT_EQ(i32_at(rec[6], 4), 9);
  EXPECT_EQ(rec[9].size(), 92u);  // cut after record 3 of layer 2

  auto layer_fault = two_layer_soil();
  // A diameter of 0 aims the fault at the layer's own record instead of a curve head: layer 2 is
  // written with number 5, while layer 1 keeps its 1.
  layer_fault.sequence_fault = testsupport::SoilSequenceFault{2, 0, 5, 0};
  const auto rec2 = records(layer_fault);
  EXPECT_EQ(i32_at(rec2[2], 0), 1);
  EXPECT_EQ(i32_at(rec2[9], 0), 5);
}

// Pile 1 of two elements, a dummy pile 2 and pile 3 of three elements fixed to it; two sections.
testsupport::PileFileDesc three_piles() {
  testsupport::PileFileDesc d;
  d.label = "THREE PILES";
  std::array<double, 15> s{};
  // Section value c is c + 1, so the last of the 15 values is 15. The two sections would be
  // identical without the 2.5 put into the first value of the second one.
  for (std::size_t c = 0; c < 15; ++c) s[c] = static_cast<double>(c + 1);
  d.sections = {s, s};
  d.sections[1][0] = 2.5;
  d.piles.push_back(testsupport::straight_pile(1, 2, {0, 0, 0}, {0, 0, 20}, 1.5));
  d.piles.push_back(testsupport::straight_pile(2, 0, {5, 0, 0}, {5, 0, 0}, 0.0));
  // From (10, 0, 0) to (13, 0, 4) the pile is 5 long, so each of its three elements measures 5/3
  // and its nodes lie at z = 0, 4/3, 8/3 and 4. The tests below rely on these numbers.
  auto p3 = testsupport::straight_pile(3, 3, {10, 0, 0}, {13, 0, 4}, 1.0, 2);
  p3.ifix = 2;
  p3.ictip = 2;
  p3.elements[1].temperature_strain = 3.0e-4;
  p3.value(testsupport::SpecialKind::Spring, 1, 2) = 50.0;
  p3.value(testsupport::SpecialKind::SoilDisplacement, 1, 3) = 0.01;
  d.piles.push_back(p3);
  return d;
}

class PileFileWriter : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string path = dir.file("PILE.07");
  std::vector<std::string> records(const testsupport::PileFileDesc& d) {
    testsupport::write_pile_file(path, d);
    return framed_records(testsupport::read_file(path));
  }
};

TEST_F(PileFileWriter, RecordSizesFollowTheLayout) {
  const auto d = three_piles();
  testsupport::write_pile_file(path, d);
  std::vector<std::size_t> want = {80, 8, 120, 120};
  // A pile is a head of four integers, then 3 coordinate and 18 special value records with one
  // double per node. Only a pile with elements adds two more: 16 bytes per element for two
  // doubles, 12 for an integer and a double packed without padding. That makes 24 records, or 22
  // for the dummy pile.
  for (const std::size_t nel : {2u, 0u, 3u}) {
    want.push_back(16);
    for (int r = 0; r < 21; ++r) want.push_back(8 * (nel + 1));
    if (nel > 0) {
      want.push_back(16 * nel);
      want.push_back(12 * nel);
    }
  }
  EXPECT_EQ(framed_sizes(testsupport::read_file(path)), want);
  EXPECT_EQ(testsupport::pile_record_count(d), static_cast<std::int32_t>(want.size()));
  EXPECT_EQ(testsupport::read_records(path).size(), want.size());
}

TEST_F(PileFileWriter, ValuesStandWhereTheLayoutPutsThem) {
  const auto rec = records(three_piles());
  ASSERT_EQ(rec.size(), 4u + 24u + 22u + 24u);
  EXPECT_EQ(i32_at(rec[1], 0), 3);
  EXPECT_EQ(i32_at(rec[1], 4), 2);
  EXPECT_EQ(f64_at(rec[3], 0), 2.5);
  EXPECT_EQ(f64_at(rec[3], 8 * 14), 15.0);
  // Pile 3 starts after pile 1 (24 records) and the dummy pile 2 (22 records).
  const std::size_t p3 = 4 + 24 + 22;
  const std::vector<std::int32_t> head = {3, 2, 3, 2};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(i32_at(rec[p3], 4 * k), head[k]) << k;
  // Node n stands at double n - 1 of a node record, so the tip of this three-element pile, node 4,
  // is at double 3.
  EXPECT_EQ(f64_at(rec[p3 + 1], 8 * 3), 13.0);  // x of the tip
  EXPECT_EQ(f64_at(rec[p3 + 3], 8 * 2), 8.0 / 3.0);  // z of node 3
  // Special values: component 1's spring, load and soil displacement records come first.
  EXPECT_EQ(f64_at(rec[p3 + 4], 8), 50.0);
  // The spring of 50 was set for node 2 of component 1. The same node in the load record was never
  // set and reads zero, which shows that the kinds do not run into each other.
  EXPECT_EQ(f64_at(rec[p3 + 5], 8), 0.0);
  EXPECT_EQ(f64_at(rec[p3 + 6], 8 * 2), 0.01);
  // Element records: (diameter, length) pairs, then (section, temperature strain) in 12 bytes each.
  const std::string& sizes = rec[p3 + 22];
  // Element 2 starts at byte 16 here and at byte 12 in the next record, since the pairs have
  // different sizes. Its length comes out of a division, hence the comparison within a few units
  // in the last place.
  EXPECT_EQ(f64_at(sizes, 16), 1.0);
  EXPECT_DOUBLE_EQ(f64_at(sizes, 24), 5.0 / 3.0);
  const std::string& props = rec[p3 + 23];
  EXPECT_EQ(i32_at(props, 12), 2);
  EXPECT_EQ(f64_at(props, 16), 3.0e-4);
  // The dummy pile: its own number as IFIX, one value per node record, no element records.
  EXPECT_EQ(i32_at(rec[4 + 24], 4), 2);
  EXPECT_EQ(i32_at(rec[4 + 24], 8), 0);
  EXPECT_EQ(rec[4 + 24 + 21].size(), 8u);
  EXPECT_EQ(rec[4 + 24 + 22].size(), 16u);  // the next pile's head
}

TEST_F(PileFileWriter, CountsAndCuts) {
  auto d = three_piles();
  d.numpil = 4;
  d.numcrs = 101;
  // The five records kept are the label, the counts, two sections and the head of pile 1. The cut
  // therefore falls before the node records that the count of 101 would make 816 bytes long.
  d.cut_after = 5;
  d.piles[0].nel = 101;  // the head count rules the record sizes
  const auto rec = records(d);
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(i32_at(rec[1], 0), 4);
  EXPECT_EQ(i32_at(rec[1], 4), 101);
  EXPECT_EQ(i32_at(rec[4], 8), 101);

  auto negative = three_piles();
  negative.piles[0].nel = -1;
  const auto rec2 = records(negative);
  // With -1 elements a node record has 8 x (-1 + 1) = 0 bytes. The 21 node records are still
  // framed as empty records, so pile 2 starts 22 records after the head of pile 1.
  EXPECT_EQ(rec2[5].size(), 0u);
  EXPECT_EQ(rec2[4 + 22].size(), 16u);  // no element records: pile 2's head follows the node records
}

}  // namespace

// ---- files written by the generators ---------------------------------------------------------------------
// The generators' files, read back record by record into a description and written again by the test
// writers, come out byte for byte the same: the writers frame, size and fill every record as the generators
// do, so a reader that passes the writers' files passes the generators' as well.
namespace {

using Records = std::vector<std::vector<std::byte>>;

// Trailing blanks are kept, because the label has to go back into the file with all the bytes it
// had.
std::string text_of(const std::vector<std::byte>& rec) {
  std::string s;
  for (const std::byte b : rec) s += static_cast<char>(b);
  return s;
}

// Inverse of write_soil_file: at counts the records consumed, and each block takes the next one in
// file order. ASSERT macros need a void function, so the checks here are EXPECTs. A missing record
// or value then makes at() throw, which ends the test as a failure instead of reading past the
// end.
testsupport::SoilFileDesc soil_description(const Records& rec) {
  testsupport::SoilFileDesc d;
  std::size_t at = 0;
  EXPECT_GE(rec.size(), 3u);
  if (rec.size() < 3) return d;
  d.label = text_of(rec[at++]);
  const auto counts = testsupport::i32s(rec[at++]);
  EXPECT_EQ(counts.size(), 3u);
  const std::int32_t numlay = counts.at(0), numdsp = counts.at(1), numdia = counts.at(2);
  for (std::int32_t nl = 1; nl <= numlay; ++nl) {
    testsupport::SoilLayerDesc layer;
    platform::RecordReader r3(rec.at(at++));
    std::int32_t seq = 0;
    // The reads happen inside the check: && keeps them in the order of the record and stops at the
    // first that fails. The leading 4-byte integer is why this record is not taken as a row of
    // doubles.
    EXPECT_TRUE(r3.i32(seq) && r3.f64(layer.bottom) && r3.f64s(layer.values));
    // Sequence numbers are compared but not stored, as the description has no place for them; the
    // writer numbers layers and diameters itself.
    EXPECT_EQ(seq, nl);
    for (std::int32_t nd = 1; nd <= numdia; ++nd) {
      testsupport::SoilCurveSet c;
      const auto head = testsupport::i32s(rec.at(at++));
      EXPECT_EQ(head.size(), 8u);
      EXPECT_EQ(head.at(0), nl);
      EXPECT_EQ(head.at(1), nd);
      c.py.count = head.at(2);
      c.tz.count = head.at(3);
      c.qz.count = head.at(4);
      c.py.origin = head.at(5);
      c.tz.origin = head.at(6);
      c.qz.origin = head.at(7);
      const auto r5 = testsupport::f64s(rec.at(at++));
      const auto r6 = testsupport::f64s(rec.at(at++));
      EXPECT_EQ(r5.size(), 92u);
      EXPECT_EQ(r6.size(), 55u);
      // All 23 slots are copied, whatever the counts say, so that numbers beyond a count also
      // return to the file. Slot j = 4 takes doubles 8 and 9 for p-y and 54 and 55 for t-z.
      for (std::size_t j = 0; j < 23; ++j) {
        c.py.stress[j] = r5.at(2 * j);
        c.py.disp[j] = r5.at(2 * j + 1);
        c.tz.stress[j] = r5.at(46 + 2 * j);
        c.tz.disp[j] = r5.at(46 + 2 * j + 1);
        c.qz.stress[j] = r6.at(2 * j);
        c.qz.disp[j] = r6.at(2 * j + 1);
      }
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t col = 0; col < 3; ++col) c.summary[k][col] = r6.at(46 + 3 * k + col);
      layer.curves.push_back(c);
    }
    d.layers.push_back(layer);
  }
  const auto r7 = testsupport::f64s(rec.at(at++));
  EXPECT_EQ(r7.size(), 54u);
  d.z_mudline = r7.at(0);
  // Only the first numdia of the 50 slots are kept. The writer fills the others with zero, so the
  // byte comparison also requires zeros there in the generator's file.
  for (std::int32_t nd = 1; nd <= numdia; ++nd) d.diameters.push_back(r7.at(static_cast<std::size_t>(nd)));
  d.esol0 = r7.at(51);
  d.esol1 = r7.at(52);
  d.posavr = r7.at(53);
  // The record exists only when there are levels. Level k = 1 is double 1, with its four values in
  // doubles 29 to 32.
  if (numdsp > 0) {
    const auto r8 = testsupport::f64s(rec.at(at++));
    EXPECT_EQ(r8.size(), 125u);
    for (std::size_t k = 0; k < static_cast<std::size_t>(numdsp); ++k)
      d.displacements.push_back({r8.at(k), r8.at(25 + 4 * k), r8.at(26 + 4 * k), r8.at(27 + 4 * k), r8.at(28 + 4 * k)});
  }
  // A record left over would not enter the description, so it is caught here.
  EXPECT_EQ(at, rec.size());
  return d;
}

testsupport::PileFileDesc pile_description(const Records& rec) {
  testsupport::PileFileDesc d;
  std::size_t at = 0;
  EXPECT_GE(rec.size(), 2u);
  if (rec.size() < 2) return d;
  d.label = text_of(rec[at++]);
  const auto counts = testsupport::i32s(rec[at++]);
  EXPECT_EQ(counts.size(), 2u);
  // The second count is the number of sections and the first the number of piles, yet the sections
  // come first in the file.
  for (std::int32_t i = 1; i <= counts.at(1); ++i) {
    const auto row = testsupport::f64s(rec.at(at++));
    EXPECT_EQ(row.size(), 15u);
    std::array<double, 15> s{};
    // The copy is bounded by both lengths, so a row of the wrong size is reported above without
    // overrunning the array; a short one leaves zeros.
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), 15), s.begin());
    d.sections.push_back(s);
  }
  for (std::int32_t np = 1; np <= counts.at(0); ++np) {
    testsupport::PileDesc p;
    const auto head = testsupport::i32s(rec.at(at++));
    EXPECT_EQ(head.size(), 4u);
    p.number = head.at(0);
    p.ifix = head.at(1);
    p.nel = head.at(2);
    p.ictip = head.at(3);
    p.x = testsupport::f64s(rec.at(at++));
    p.y = testsupport::f64s(rec.at(at++));
    p.z = testsupport::f64s(rec.at(at++));
    // The order of the special array has to be the order of the records: the kinds of component 1
    // first, then those of the next component.
    for (auto& s : p.special) s = testsupport::f64s(rec.at(at++));
    // For a pile without elements the next record is already the head of the following pile, so
    // reading on here would shift the rest of the file.
    if (p.nel > 0) {
      const auto sizes = testsupport::f64s(rec.at(at++));
      const auto& props = rec.at(at++);
      EXPECT_EQ(props.size(), 12u * static_cast<std::size_t>(p.nel));
      platform::RecordReader r(props);
      for (std::int32_t e = 0; e < p.nel; ++e) {
        testsupport::PileElementDesc el;
        el.diameter = sizes.at(2 * static_cast<std::size_t>(e));
        el.length = sizes.at(2 * static_cast<std::size_t>(e) + 1);
        // One reader serves the whole record, so each pass continues where the last one stopped,
        // 12 bytes further on.
        EXPECT_TRUE(r.i32(el.section) && r.f64(el.temperature_strain));
        p.elements.push_back(el);
      }
    }
    d.piles.push_back(p);
  }
  EXPECT_EQ(at, rec.size());
  return d;
}

TEST(GeneratorFiles, TheSoilCurveGeneratorsFileIsTheWritersFileOfItsDescription) {
  testsupport::TempDir dir;
  // No argument names the input: the program is started with this directory and an empty argument
  // list, so the file name itself matters.
  testsupport::write_file(dir.file("BURMET.INP"), burmet_test::InputBuilder().text());
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << testsupport::read_file(dir.file("BURMET.MLG"));
  const std::string generated = testsupport::read_file(dir.file("SOIL.10"));
  const auto d = soil_description(testsupport::read_records(dir.file("SOIL.10")));
  // The description against the input: two layers to 10 and 40, diameters 1.0 and 2.0, no displacements;
  // every curve in all 23 slots around slot 12.
  EXPECT_EQ(platform::trimmed(d.label), "SMALL TWO-LAYER CASE");
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[0].bottom, 10.0);
  EXPECT_EQ(d.layers[1].bottom, 40.0);
  EXPECT_EQ(d.diameters, (std::vector<double>{1.0, 2.0}));
  EXPECT_TRUE(d.displacements.empty());
  for (const auto& layer : d.layers)
    for (const auto& c : layer.curves)
      for (const auto* curve : {&c.py, &c.tz, &c.qz}) {
        EXPECT_EQ(curve->count, 23);
        EXPECT_EQ(curve->origin, 12);
      }
  testsupport::write_soil_file(dir.file("SOIL.again"), d);
  // The sizes are compared first because a difference in framing then shows as a list of numbers.
  // The contents are compared through a bool, which keeps a failure from printing two binary
  // files.
  EXPECT_EQ(framed_sizes(testsupport::read_file(dir.file("SOIL.again"))), framed_sizes(generated));
  EXPECT_TRUE(testsupport::read_file(dir.file("SOIL.again")) == generated);
}

// The parameter is the name of an input file in the wodrix fixtures directory.
class GeneratorPileFiles : public testing::TestWithParam<const char*> {};

TEST_P(GeneratorPileFiles, ThePileModelGeneratorsFileIsTheWritersFileOfItsDescription) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("WODRIX.INP"),
                          testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/wodrix/" + GetParam()));
  const auto r = testsupport::run_program(testsupport::wodrix_exe(), {}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << testsupport::read_file(dir.file("WODRIX.MLG"));
  const std::string generated = testsupport::read_file(dir.file("PILE.07"));
  const auto d = pile_description(testsupport::read_records(dir.file("PILE.07")));
  // Pile 1 against the input: 18 elements from (10, 10, 0) along the axis to (11.5, 11.5, 36), section 1 of
  // diameter 1.524, node temperature 20 with EPSTMP 1.2e-5; each element's length the distance of its nodes.
  ASSERT_GE(d.piles.size(), 4u);
  ASSERT_EQ(d.sections.size(), 1u);
  EXPECT_EQ(d.sections[0][0], 1.524);
  EXPECT_EQ(d.sections[0][12], 2.1e8);
  const auto& p1 = d.piles[0];
  EXPECT_EQ(p1.nel, 18);
  ASSERT_EQ(p1.x.size(), 19u);
  EXPECT_EQ(p1.x.front(), 10.0);
  EXPECT_EQ(p1.z.front(), 0.0);
  EXPECT_NEAR(p1.x.back(), 11.5, 1e-5);
  EXPECT_NEAR(p1.z.back(), 36.0, 1e-4);
  ASSERT_EQ(p1.elements.size(), 18u);
  for (std::size_t e = 0; e < p1.elements.size(); ++e) {
    const auto& el = p1.elements[e];
    const double length =
        std::hypot(p1.x[e + 1] - p1.x[e], p1.y[e + 1] - p1.y[e], p1.z[e + 1] - p1.z[e]);
    EXPECT_EQ(el.diameter, 1.524);
    // The tolerance is relative: an element here is about 36.06 / 18 = 2.003 long, which allows a
    // difference of about 2e-9.
    EXPECT_NEAR(el.length, length, 1e-9 * length) << e;
    EXPECT_EQ(el.section, 1);
    EXPECT_NEAR(el.temperature_strain, 20.0 * 1.2e-5, 1e-18);
  }
  testsupport::write_pile_file(dir.file("PILE.again"), d);
  EXPECT_EQ(framed_sizes(testsupport::read_file(dir.file("PILE.again"))), framed_sizes(generated));
  EXPECT_TRUE(testsupport::read_file(dir.file("PILE.again")) == generated);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GeneratorPileFiles, testing::Values("four_piles.inp", "four_piles_dummy.inp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Index 0 gets the first name and any other index the second. A third
                           // input file would need a name of its own, since test names within a
                           // suite must be unique.
                           return std::string(info.index == 0 ? "FourPiles" : "FourPilesAndADummy");
                         });

TEST(GeneratorFiles, TheDummyPileHasOneNodeAndNoElementRecords) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("WODRIX.INP"),
                          testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/wodrix/four_piles_dummy.inp"));
  ASSERT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, dir.path()).exit_status, 0);
  const auto d = pile_description(testsupport::read_records(dir.file("PILE.07")));
  ASSERT_EQ(d.piles.size(), 5u);
  // Index 4 is the fifth pile, the dummy. Pile 1 refers to it by number, counted from 1, which is
  // why its ifix below is 5.
  EXPECT_EQ(d.piles[4].nel, 0);
  EXPECT_EQ(d.piles[4].x.size(), 1u);
  for (const auto& s : d.piles[4].special) EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(d.piles[0].ifix, 5);
}

}  // namespace
