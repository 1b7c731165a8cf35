/*
 * Checks the texts EMSG73 writes into buffers of a chosen length. The magnitude of the code picks
 * the text, so 7301 and -7301 answer alike, while a code without a text gets the undefined message
 * with its sign kept. The parameterized cases compare whole 80-character texts; the plain tests
 * look at columns, the run 7301 to 7356 and short buffers.
 */
#include "feldok/results/status_texts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text_of(std::int32_t code, std::size_t length = 80) {
  // The '#' fill exposes any position EMSG73 leaves unwritten, since the expected tails are blank.
  std::string t(length, '#');
  feldok::EMSG73(code, t);
  return t;
}

std::string padded(std::string s, std::size_t n = 80) {
  s.resize(n, ' ');
  return s;
}

struct Case {
  std::int32_t code;
  std::string want;  // the text, blank-padded to 80 in the check
};
class EMSG73Text : public testing::TestWithParam<Case> {};

TEST_P(EMSG73Text, GivesTextOfMagnitude) { EXPECT_EQ(text_of(GetParam().code), padded(GetParam().want)); }

// -2147483647 needs 11 characters but the field has nine, hence the asterisks.
INSTANTIATE_TEST_SUITE_P(
    Codes, EMSG73Text,
    testing::Values(Case{7301, "End of result file."}, Case{-7301, "End of result file."},
                    Case{7305, "Reference outside pointer table."},
                    Case{-7333, "Attempt to reduce pointer table size is ignored."},
                    Case{7354, "Data precision has changed."}, Case{-7356, "Record is empty or destroyed."},
                    Case{7320, "ERROR MESSAGE NOT DEFINED,      7320"},
                    Case{-7357, "ERROR MESSAGE NOT DEFINED,     -7357"},
                    Case{7400, "ERROR MESSAGE NOT DEFINED,      7400"},
                    Case{7300, "ERROR MESSAGE NOT DEFINED,      7300"},
                    Case{0, "ERROR MESSAGE NOT DEFINED,         0"},
                    Case{-2147483647, "ERROR MESSAGE NOT DEFINED, *********"},
                    Case{7399, "ERROR MESSAGE NOT DEFINED,      7399"}));

// The code field of the undefined text is columns 28 to 36; columns 61 to 80 stay blank.
TEST(EMSG73, FieldColumnsAndBlankTail) {
  const std::string t = text_of(-7357);
  EXPECT_EQ(t.substr(27, 9), "    -7357");
  EXPECT_EQ(t.substr(60), std::string(20, ' '));
}

// Every entry of the table is its own text or the undefined text with the code.
TEST(EMSG73, AllFiftySixEntriesAnswer) {
  for (std::int32_t code = 7301; code <= 7356; ++code) {
    const std::string t = text_of(code);
    EXPECT_NE(t[0], ' ') << code;
    if (t.rfind("ERROR MESSAGE NOT DEFINED,", 0) == 0) {
      EXPECT_EQ(std::stoi(t.substr(27, 9)), code);
    }
  }
  // The loop above accepts either form, so this list pins codes that must stay undefined.
  for (const std::int32_t undefined : {7320, 7323, 7329, 7330, 7340, 7343, 7348, 7350, 7355}) {
    EXPECT_EQ(text_of(undefined).substr(0, 26), "ERROR MESSAGE NOT DEFINED,") << undefined;
  }
}

TEST(EMSG73, ShortTextCutsTheField) {
  // The fixed words take 26 of the 30 characters, leaving only blanks before the digits; 36 is the
  // shortest length that shows the whole number.
  EXPECT_EQ(text_of(7320, 30), "ERROR MESSAGE NOT DEFINED,    ");
  EXPECT_EQ(text_of(7301, 10), "End of res");
  EXPECT_EQ(text_of(7320, 36), "ERROR MESSAGE NOT DEFINED,      7320");
}

}  // namespace
