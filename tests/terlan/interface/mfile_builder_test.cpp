// The M-file builder of the tests: its file for a two-support model equals the hand-typed fixture line for
// line, the fixture and the builder's file read back alike, and every form read back the way the analysis
// opens it gives the model's values (the stiffness blocks in the orientation the coupling takes).
#include "tests/terlan/mfile_builder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/terlan/interface/mfile_reader.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::MFileForm;
using testsupport::MFileModel;

// The model of the hand-typed fixture: supports at (5, -5, 0) and (-5, -5, 0), the matrix reference 3
// through GELREF1, the loads in matrix 2, two load cases. K is symmetric, its off-diagonal block is not:
// K(6 + l, m) = -(1000 l + 10 m).
MFileModel two_supports() {
  MFileModel m;
  m.nodes = {{5, -5, 0}, {-5, -5, 0}};
  for (std::int32_t r = 1; r <= 12; ++r) {
    for (std::int32_t c = 1; c <= 12; ++c) {
      const std::int32_t hi = std::max(r, c), lo = std::min(r, c);
      double v = 0.0;
      if ((hi <= 6) == (lo <= 6)) {
        v = hi == lo ? 1e6 + 1e4 * hi : 100.0 * (hi + lo);
      } else {
        v = -(1000.0 * (hi - 6) + 10.0 * lo);
      }
      m.k_ref(r, c) = v;
    }
  }
  m.loads = {{1000, -2000, 50000, 125, -250, 0.5, -1000, 2000, 50000, -125, 250, -0.5},
             {0, 0, -1e5, 0, 0, 0, 300, 0, -1e5, 0, 0, 25}};
  m.reference_through_gelref1 = true;
  m.matrix_reference = 3;
  m.load_matrix = 2;
  return m;
}

std::string hand_typed() { return std::string(testsupport::fixtures_dir()) + "/mfile_two_supports.jxt"; }

using testsupport::Rec;

class Builder : public testsupport::MFileReader {
 protected:
  // The model's values as the reads of the analysis find them.
  void expect_model(const MFileModel& m) {
    const std::int32_t n = m.N();
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::vector<double> g = get("GCOORD", {i});
      ASSERT_EQ(g.size(), 5u);
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(g[2 + c], m.nodes[static_cast<std::size_t>(i - 1)][c]);
    }
    std::int32_t st = 0;
    feldok::SFIR73(rc, "GELMNT1", 0, st);
    ASSERT_EQ(st, 0);
    std::array<char, 8> name{};
    std::vector<float> q(200);
    std::int32_t nw = 0, maxw = 200;
    platform::assign_text(name, "GELMNT1");
    feldok::GREC73_R(rc, name, nw, q, maxw, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(q[3], 70.0f);
    for (std::int32_t k = 1; k <= n; ++k) EXPECT_EQ(q[static_cast<std::size_t>(4 + k)], static_cast<float>(k));
    EXPECT_EQ(q[static_cast<std::size_t>(5 + n)], 0.0f);
    std::int32_t ref = static_cast<std::int32_t>(q[4]);
    if (m.reference_through_gelref1) {
      EXPECT_EQ(ref, 0);
      ref = static_cast<std::int32_t>(get("GELREF1", {1})[2]);
    }
    EXPECT_EQ(ref, m.matrix_reference);
    const std::vector<double> a = get("AMATRIX", {ref});
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a[4], 8.0);
    EXPECT_EQ((std::vector<double>(a.begin() + 8, a.begin() + 11)),
              (std::vector<double>{1, static_cast<double>(m.stiffness_matrix), 1}));
    EXPECT_EQ((std::vector<double>(a.begin() + 16, a.begin() + 18)),
              (std::vector<double>{4, static_cast<double>(m.load_matrix)}));
    for (std::int32_t J = 1; J <= n; ++J) {
      for (std::int32_t I = 1; I <= J; ++I) {
        const std::vector<double> s = get("AMDSTIFF", {m.stiffness_matrix, I, J});
        ASSERT_EQ(s.size(), 41u);
        EXPECT_EQ(s[4], 6006.0);
        for (std::int32_t l = 1; l <= 6; ++l)
          for (std::int32_t c = 1; c <= 6; ++c)
            EXPECT_EQ(s[static_cast<std::size_t>(4 + 6 * (l - 1) + c)], m.k(6 * (J - 1) + l, 6 * (I - 1) + c))
                << I << " " << J << " (" << l << ", " << c << ")";
      }
    }
    for (std::size_t lc = 1; lc <= m.loads.size(); ++lc) {
      for (std::int32_t k = 1; k <= n; ++k) {
        const std::vector<double> v = get("AMDLOAD", {m.load_matrix, k, static_cast<std::int32_t>(lc)});
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(v[5], 6.0);
        for (std::size_t c = 0; c < 6; ++c)
          EXPECT_EQ(v[6 + c], m.loads[lc - 1][static_cast<std::size_t>(6 * (k - 1)) + c]) << lc << " " << k;
      }
    }
  }
};

TEST_F(Builder, WritesTheHandTypedFileLineForLine) {
  ASSERT_EQ(testsupport::write_mfile(two_supports(), "M21.JXT", MFileForm::Formatted), "");
  EXPECT_EQ(testsupport::read_lines("M21.JXT"), testsupport::read_lines(hand_typed()));
}

// The hand-typed file fixes the layout and the orientation independently of the toolkit: a mistake that
// the writer and the reader share would read the builder's own file back as the model, but not this one.
TEST_F(Builder, HandTypedFileReadsAsTheModel) {
  const std::vector<Rec> hand = records(hand_typed(), true);
  ASSERT_EQ(hand.size(), 15u);  // 14 records and the end
  EXPECT_EQ(hand.back().status, 7301);
  open_mfile(hand_typed(), MFileForm::Formatted);
  expect_model(two_supports());
  // The off-diagonal block as typed: the force at dof 1 of node 2 per unit displacement 2 of node 1.
  EXPECT_EQ(get("AMDSTIFF", {1, 1, 2})[6], -1020.0);
  EXPECT_EQ(two_supports().k(7, 2), -1020.0);
}

class BuilderForms : public Builder, public testing::WithParamInterface<MFileForm> {};

TEST_P(BuilderForms, ReadsBackAsTheHandTypedFile) {
  const std::string path = std::string("M21") + std::string(testsupport::mfile_extension(GetParam()));
  ASSERT_EQ(testsupport::write_mfile(two_supports(), path, GetParam()), "");
  if (GetParam() != MFileForm::Feldok) {
    std::vector<Rec> got = records(path, GetParam() == MFileForm::Formatted);
    const std::vector<Rec> hand = records(hand_typed(), true);
    if (GetParam() == MFileForm::Unformatted) {
      // The reader takes the record size from the first record and returns it to nobody.
      EXPECT_EQ(testsupport::read_file(path).substr(4, 8), "IRECSIZE");
    }
    EXPECT_EQ(got, hand);
  }
  open_mfile(path, GetParam());
  expect_model(two_supports());
}

// Values that single precision cannot hold survive in the double-precision groups.
TEST_P(BuilderForms, DoublePrecisionGroupsKeepEveryBit) {
  MFileModel m = two_supports();
  m.double_precision = true;
  for (std::int32_t r = 1; r <= 12; ++r)
    for (std::int32_t c = 1; c <= 12; ++c) m.k_ref(r, c) += 1.0 / 3.0 + 1e-9 * r * c;
  m.loads[0][2] = 50000.0 + 1.0 / 7.0;
  const std::string path = std::string("M21") + std::string(testsupport::mfile_extension(GetParam()));
  ASSERT_EQ(testsupport::write_mfile(m, path, GetParam()), "");
  open_mfile(path, GetParam());
  expect_model(m);
}

INSTANTIATE_TEST_SUITE_P(Forms, BuilderForms,
                         testing::Values(MFileForm::Formatted, MFileForm::Unformatted, MFileForm::Feldok),
                         [](const testing::TestParamInfo<MFileForm>& i) {
                           return std::string(testsupport::mfile_form_name(i.param));
                         });

// The options that leave records out or change them, seen in the records of the file.
struct OptionCase {
  std::string label;
  void (*change)(MFileModel&);
  std::vector<std::string> names;  // the records, in order (the end record left out)
};

class BuilderOptions : public Builder, public testing::WithParamInterface<OptionCase> {};

TEST_P(BuilderOptions, LeaveOutWhatTheyName) {
  MFileModel m = two_supports();
  m.loads.resize(1);
  GetParam().change(m);
  ASSERT_EQ(testsupport::write_mfile(m, "M.JXT", MFileForm::Formatted), "");
  std::vector<Rec> got = records("M.JXT", true);
  std::vector<std::string> names;
  for (const Rec& r : got)
    if (is_record(r.status)) names.push_back(platform::trimmed(r.name));
  EXPECT_EQ(names, GetParam().names);
  if (GetParam().label == "EntryLength4") {
    // AMATRIX with entries of 4, AMDLOAD (11, matrix, node, case, dof, loads).
    EXPECT_EQ(got[6].v, (std::vector<float>{16, 3, 2, 0, 4, 0, 0, 0, 1, 1, 1, 0, 4, 2, 0, 0}));
    EXPECT_EQ(got[10].v, (std::vector<float>{11, 2, 1, 1, 6, 1000, -2000, 50000, 125, -250, 0.5}));
  }
  if (GetParam().label == "OrderAndDof") {
    EXPECT_EQ(got[4].v, (std::vector<float>{9, 1, 1, 70, 3, 2, 1, 0, 0}));
    EXPECT_EQ(got[6].v[4], 6005.0f);
    EXPECT_EQ(got[9].v[5], 5.0f);
  }
  if (GetParam().label == "EndAndType") {
    EXPECT_EQ(got.back().status, -7301);  // the file ends without IEND
    EXPECT_EQ(got[4].v[3], 2.0f);
    EXPECT_EQ(got[6].v[10], 2.0f);
  }
}

const std::vector<std::string> kAll{"IDENT", "DATE", "GCOORD", "GCOORD", "GELMNT1", "GELREF1", "AMATRIX",
                                    "AMDSTIFF", "AMDSTIFF", "AMDSTIFF", "AMDLOAD", "AMDLOAD"};

std::vector<std::string> without(std::vector<std::string> v, const std::string& name) {
  std::erase(v, name);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderOptions,
    testing::Values(
        OptionCase{"NoGelref1", [](MFileModel& m) { m.write_gelref1 = false; }, without(kAll, "GELREF1")},
        OptionCase{"NoAmatrix", [](MFileModel& m) { m.write_amatrix = false; }, without(kAll, "AMATRIX")},
        OptionCase{"NoAmdstiff", [](MFileModel& m) { m.write_amdstiff = false; }, without(kAll, "AMDSTIFF")},
        OptionCase{"MissingLoad", [](MFileModel& m) { m.missing_loads = {{2, 1}}; },
                   std::vector<std::string>(kAll.begin(), kAll.end() - 1)},
        OptionCase{"EntryLength4", [](MFileModel& m) { m.entry_length = 4; }, kAll},
        OptionCase{"OrderAndDof",
                   [](MFileModel& m) {
                     m.reference_through_gelref1 = false;
                     m.element_nodes = {2, 1};
                     m.stiffness_dof_code = 6005;
                     m.load_dof = 5;
                   },
                   without(kAll, "GELREF1")},
        OptionCase{"EndAndType",
                   [](MFileModel& m) {
                     m.write_iend = false;
                     m.element_type = 2;
                     m.storage_code = 2;
                   },
                   kAll}),
    [](const testing::TestParamInfo<OptionCase>& i) { return i.param.label; });

}  // namespace
