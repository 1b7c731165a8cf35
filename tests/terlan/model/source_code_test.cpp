#include "terlan/model/source_code.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace terlan {
namespace {

struct CodeCase {
  std::int32_t code;
  std::int32_t force, pile, element;
};

class DecodeSource : public testing::TestWithParam<CodeCase> {};

TEST_P(DecodeSource, GivesForceOrPileAndElement) {
  const CodeCase c = GetParam();
  const SourceCode s = decode_source(c.code);
  EXPECT_EQ(std::tie(s.force, s.pile, s.element), std::tie(c.force, c.pile, c.element));
  if (c.pile != 0) {
    EXPECT_EQ(encode_source(c.pile, c.element), c.code);
  }
}

// Element 100 of a pile is written as the next hundred: it must come back as element 100, never as an
// element 0 of the next pile.
INSTANTIATE_TEST_SUITE_P(Codes, DecodeSource,
                         testing::Values(CodeCase{45, 45, 0, 0}, CodeCase{1, 1, 0, 0}, CodeCase{101, 0, 1, 1},
                                         CodeCase{199, 0, 1, 99}, CodeCase{200, 0, 1, 100},
                                         CodeCase{201, 0, 2, 1}, CodeCase{10000, 0, 99, 100},
                                         CodeCase{10100, 0, 100, 100}));

}  // namespace
}  // namespace terlan
