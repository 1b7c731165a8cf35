// Tests of the test writers of the soil and pile data files: every record has the size of the file layout,
// checked by the files' own framing, and the values stand where the layout puts them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    for (std::size_t v = 0; v < 10; ++v) layer.values[v] = nl * 100.0 + static_cast<double>(v);
    for (int nd = 1; nd <= 2; ++nd) {
      testsupport::SoilCurveSet c;
      c.py.count = 21;
      c.tz.count = 19;
      c.qz.count = 11;
      for (std::size_t j = 0; j < testsupport::kSoilSlots; ++j) {
        const double tag = nl * 1000.0 + nd * 100.0 + static_cast<double>(j + 1);
        c.py.stress[j] = tag + 0.1;
        c.py.disp[j] = tag + 0.2;
        c.tz.stress[j] = tag + 0.3;
        c.tz.disp[j] = tag + 0.4;
        c.qz.stress[j] = tag + 0.5;
        c.qz.disp[j] = tag + 0.6;
      }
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
  testsupport::TempDir dir;
  std::string path = dir.file("SOIL.10");
  std::vector<std::string> records(const testsupport::SoilFileDesc& d) {
    testsupport::write_soil_file(path, d);
    return framed_records(testsupport::read_file(path));
  }
};

TEST_F(SoilFileWriter, RecordSizesFollowTheLayout) {
  const auto d = two_layer_soil();
  testsupport::write_soil_file(path, d);
  const std::vector<std::size_t> layer = {92, 32, 736, 440, 32, 736, 440};
  std::vector<std::size_t> want = {80, 12};
  for (int nl = 0; nl < 2; ++nl) want.insert(want.end(), layer.begin(), layer.end());
  want.push_back(432);
  want.push_back(1000);
  EXPECT_EQ(framed_sizes(testsupport::read_file(path)), want);
  EXPECT_EQ(testsupport::soil_record_count(d), static_cast<std::int32_t>(want.size()));
  EXPECT_EQ(testsupport::read_records(path).size(), want.size());
}

TEST_F(SoilFileWriter, ValuesStandWhereTheLayoutPutsThem) {
  const auto rec = records(two_layer_soil());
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
  EXPECT_EQ(f64_at(rec[15], 8 * 54), 33.0);
  // Mudline record: Z-MUDL, the 50 diameter slots, ESOL0, ESOL1, POSAVR.
  EXPECT_EQ(f64_at(rec[16], 0), 0.25);
  EXPECT_EQ(f64_at(rec[16], 8 * 2), 1.5);
  EXPECT_EQ(f64_at(rec[16], 8 * 3), 0.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 50), 0.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 51), 100.0);
  EXPECT_EQ(f64_at(rec[16], 8 * 53), 0.35);
  // Displacement record: the 25 levels, then four values per level.
  EXPECT_EQ(f64_at(rec[17], 0), 5.0);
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
  d.numlay = 3;
  d.numdsp = 26;
  d.numdia = 51;
  d.cut_after = 10;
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
  for (std::size_t c = 0; c < 15; ++c) s[c] = static_cast<double>(c + 1);
  d.sections = {s, s};
  d.sections[1][0] = 2.5;
  d.piles.push_back(testsupport::straight_pile(1, 2, {0, 0, 0}, {0, 0, 20}, 1.5));
  d.piles.push_back(testsupport::straight_pile(2, 0, {5, 0, 0}, {5, 0, 0}, 0.0));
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
  EXPECT_EQ(f64_at(rec[p3 + 1], 8 * 3), 13.0);  // x of the tip
  EXPECT_EQ(f64_at(rec[p3 + 3], 8 * 2), 8.0 / 3.0);  // z of node 3
  // Special values: component 1's spring, load and soil displacement records come first.
  EXPECT_EQ(f64_at(rec[p3 + 4], 8), 50.0);
  EXPECT_EQ(f64_at(rec[p3 + 5], 8), 0.0);
  EXPECT_EQ(f64_at(rec[p3 + 6], 8 * 2), 0.01);
  // Element records: (diameter, length) pairs, then (section, temperature strain) in 12 bytes each.
  const std::string& sizes = rec[p3 + 22];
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
  EXPECT_EQ(rec2[5].size(), 0u);
  EXPECT_EQ(rec2[4 + 22].size(), 16u);  // no element records: pile 2's head follows the node records
}

}  // namespace
