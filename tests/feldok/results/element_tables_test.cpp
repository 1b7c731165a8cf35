// Element-type tables and the concept property lookup. GETCAT reads a direct-access results file written
// through the toolkit's own writers (PRES73) and read back through GRES73.
#include "feldok/results/element_tables.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "feldok/results/record_writer.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace {

// ---- ELCLAS, ELNODE -----------------------------------------------------------------------------------------

struct TypeCase {
  std::int32_t type;
  std::int32_t ierr;
  std::int32_t klass;  // ICLASS after the call (it starts at -99)
  std::int32_t nodes;
};

class ELNODE : public testing::TestWithParam<TypeCase> {};

TEST_P(ELNODE, GivesTheNodeCountOfTheTypesClass) {
  const TypeCase& c = GetParam();
  std::int32_t nodes = -99, ierr = 99;
  feldok::ELNODE(c.type, nodes, ierr);
  EXPECT_EQ(ierr, c.ierr) << "type " << c.type;
  EXPECT_EQ(nodes, c.nodes) << "type " << c.type;
}

class ELCLAS : public testing::TestWithParam<TypeCase> {};

TEST_P(ELCLAS, ClassifiesTheType) {
  const TypeCase& c = GetParam();
  std::int32_t klass = -99, ierr = 99;
  feldok::ELCLAS(c.type, klass, ierr);
  EXPECT_EQ(ierr, c.ierr) << "type " << c.type;
  EXPECT_EQ(klass, c.klass) << "type " << c.type;
}

// Types 100..163: 21 nodes and one more for every bit set in type - 100.
const auto kTypes = testing::Values(
    TypeCase{2, 0, 2, 2}, TypeCase{20, 0, 20, 20}, TypeCase{30, 0, 30, 15}, TypeCase{36, 0, 36, 18},
    TypeCase{22, 0, 22, 0}, TypeCase{70, 0, 70, -1}, TypeCase{100, 0, 71, 21}, TypeCase{107, 0, 71, 24},
    TypeCase{163, 0, 71, 27}, TypeCase{132, 0, 71, 22}, TypeCase{131, 0, 71, 26}, TypeCase{3, 0, 3, 3},
    TypeCase{11, 0, 11, 1}, TypeCase{47, 0, 47, 1}, TypeCase{57, 0, 57, 16}, TypeCase{61, 0, 61, 9},
    // Not valid: an invalid type of 1..70 still gets its class, the others leave ICLASS alone.
    TypeCase{1, -1, 1, 0}, TypeCase{4, -1, 4, 0}, TypeCase{39, -1, 39, 0}, TypeCase{50, -1, 50, 0},
    TypeCase{62, -1, 62, 0}, TypeCase{69, -1, 69, 0}, TypeCase{71, -1, -99, 0}, TypeCase{99, -1, -99, 0},
    TypeCase{164, -1, -99, 0}, TypeCase{0, -1, -99, 0}, TypeCase{-5, -1, -99, 0},
    TypeCase{std::numeric_limits<std::int32_t>::min(), -1, -99, 0});

INSTANTIATE_TEST_SUITE_P(Types, ELNODE, kTypes);
INSTANTIATE_TEST_SUITE_P(Types, ELCLAS, kTypes);

// Every valid type of 1..70 has a node count, and every type that is not valid has none: the two tables
// agree.
TEST(ElementTables, EveryValidTypeHasANodeCount) {
  const std::vector<std::int32_t> invalid{1, 4, 7, 14, 39, 48, 49, 50, 53, 54, 62, 63, 64, 65, 66, 67, 68, 69};
  for (std::int32_t t = 1; t <= 70; ++t) {
    std::int32_t nodes = -99, ierr = 99;
    feldok::ELNODE(t, nodes, ierr);
    const bool bad = std::find(invalid.begin(), invalid.end(), t) != invalid.end();
    EXPECT_EQ(ierr, bad ? -1 : 0) << "type " << t;
    if (!bad && t != 22 && t != 70) {
      EXPECT_GT(nodes, 0) << "type " << t;
    }
  }
}

// ---- GETCAT ------------------------------------------------------------------------------------------------

constexpr float kSentinel = -12345.5F;

class GETCAT : public testsupport::DirectFiles {
 protected:
  // A record through PRES73: value 1 its length, value 2 its reference, then the values given.
  void put(std::string_view name, std::int32_t ref, std::vector<float> tail) {
    std::vector<float> v{0.0F, static_cast<float>(ref)};
    v.insert(v.end(), tail.begin(), tail.end());
    v[0] = static_cast<float>(v.size());
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    feldok::PRES73(rc, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
    ASSERT_TRUE(st == 0 || st == 7305) << name << " " << ref << " status " << st;
  }

  // Concept 1 lists selectors 10 and 11; selector 10 names a section and two pile records, selector 11
  // one more pile record and a material.
  void write_model() {
    put("SCONPLIS", 1, {2, 1, 10, 1, 11});
    put("SPROSELE", 10, {3, 2, 5, 9, 20, 9, 21});
    put("SPROSELE", 11, {2, 9, 22, 3, 7});
    put("SPROSECT", 5, {0, 0.5F, 0.25F});
    put("SPROPILE", 20, {0, 1.5F, 2.5F, 3.5F});
    put("SPROPILE", 21, {0, 4.5F, 5.5F, 6.5F});
    put("SPROPILE", 22, {0});  // three values: nothing to hand back
    put("SPROMATR", 7, {0, 210000, 0.3F});
  }

  struct Result {
    std::int32_t ndata = -7, ierr = -7;
    std::vector<float> values;
  };
  // GETCAT into an array one longer than NRARR, whose last element must keep its sentinel.
  Result getcat(std::int32_t concept_no, std::string_view name, std::int32_t nrarr = 50) {
    std::vector<float> a(static_cast<std::size_t>(nrarr) + 1, kSentinel);
    Result r;
    feldok::GETCAT(rc, concept_no, name, std::span<float>(a.data(), static_cast<std::size_t>(nrarr)), nrarr, r.ndata,
                   r.ierr);
    EXPECT_EQ(a.back(), kSentinel);
    const auto placed = static_cast<std::size_t>(std::clamp(r.ndata, 0, nrarr));
    r.values.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(placed));
    return r;
  }
  bool message(std::string_view text) {
    for (const auto& l : messages())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(GETCAT, GathersThePropertyValuesInListOrder) {
  write_model();
  ASSERT_EQ(select_output_as_input(), 0);
  Result r = getcat(1, "SPROPILE");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.ndata, 6);
  EXPECT_EQ(r.values, (std::vector<float>{1.5F, 2.5F, 3.5F, 4.5F, 5.5F, 6.5F}));
  r = getcat(1, "SPROMATR");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.values, (std::vector<float>{210000, 0.3F}));
  r = getcat(1, "SPROSECT");
  EXPECT_EQ(r.values, (std::vector<float>{0.5F, 0.25F}));
  EXPECT_FALSE(message("GETCAT"));
}

TEST_F(GETCAT, FullArrayFailsAfterTheValuesThatFit) {
  write_model();
  ASSERT_EQ(select_output_as_input(), 0);
  const Result r = getcat(1, "SPROPILE", 5);
  EXPECT_EQ(r.ierr, -1);
  EXPECT_EQ(r.ndata, 6);
  EXPECT_EQ(r.values, (std::vector<float>{1.5F, 2.5F, 3.5F, 4.5F, 5.5F}));
  const auto m = messages();
  ASSERT_GE(m.size(), 2U);
  EXPECT_NE(m[m.size() - 2].find("* GETCAT: Error from PLIDKIT:"), std::string::npos);
  EXPECT_NE(m.back().find("NDATA NOW GREATER THAN NRARR !"), std::string::npos);
}

TEST_F(GETCAT, NothingToGatherIsNoError) {
  write_model();
  put("SCONPLIS", 2, {0});
  ASSERT_EQ(select_output_as_input(), 0);
  for (const auto& [concept_no, name] : std::vector<std::pair<std::int32_t, std::string>>{
           {3, "SPROPILE"},    // no SCONPLIS record for the concept
           {2, "SPROPILE"},    // an empty list
           {1, "SPROHYDR"},    // a kind that no selector names
           {1, "SPROXXXX"}}) { // no kind at all
    const Result r = getcat(concept_no, name);
    EXPECT_EQ(r.ierr, 0) << concept_no << " " << name;
    EXPECT_EQ(r.ndata, 0) << concept_no << " " << name;
  }
  EXPECT_FALSE(message("GETCAT"));
}

TEST_F(GETCAT, FileWithoutPropertyListsIsNoError) {
  put("SPROPILE", 20, {0, 1.5F});
  ASSERT_EQ(select_output_as_input(), 0);
  const Result r = getcat(1, "SPROPILE");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.ndata, 0);
  EXPECT_FALSE(message("GETCAT"));
}

// Lists whose reads fail, or whose counts claim more pairs than the record holds, fail the request with
// the message; so does a property record that a selector names but that cannot be read.
struct BrokenCase {
  const char* what;
  std::vector<float> list;      // the tail of SCONPLIS 1
  std::vector<float> selector;  // the tail of SPROSELE 10
  std::string line;
};
class GETCATBroken : public GETCAT, public testing::WithParamInterface<BrokenCase> {};

TEST_P(GETCATBroken, FailsWithItsLine) {
  const BrokenCase& c = GetParam();
  put("SCONPLIS", 1, c.list);
  put("SPROSELE", 10, c.selector);
  put("SPROPILE", 20, {0, 1.5F, 2.5F});
  ASSERT_EQ(select_output_as_input(), 0);
  const Result r = getcat(1, "SPROPILE");
  EXPECT_EQ(r.ierr, -1) << c.what;
  EXPECT_TRUE(message(c.line)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GETCATBroken,
    testing::Values(
        BrokenCase{"list count beyond its pairs", {5, 1, 10, 1, 10}, {1, 9, 20}, "GETCAT: Error from PLIDKIT:"},
        BrokenCase{"selector count beyond its pairs", {1, 1, 10}, {4, 9, 20}, "GETCAT: Error from PLIDKIT:"},
        BrokenCase{"no such selector", {1, 1, 12}, {1, 9, 20}, "GETCAT: Error from PLIDKIT:"},
        BrokenCase{"no such property record", {1, 1, 10}, {2, 9, 20, 9, 23}, "GETCAT: Error from PLIDKIT:"},
        BrokenCase{"a code other than a selector", {1, 2, 10}, {1, 9, 20}, "Only selectors are treated in SCONPLIS"},
        BrokenCase{"list count not a number",
                   {std::numeric_limits<float>::quiet_NaN(), 1, 10},
                   {1, 9, 20},
                   "GETCAT: Error from PLIDKIT:"}));

}  // namespace
