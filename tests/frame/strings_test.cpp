// String routines: heap copies with their null cases, abbreviation and keyword matching, number parsing,
// blank-padded bridges and the text editor.
#include "frame/strings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fixed_text.hpp"

namespace {

// Gives a null result its own text, so that a comparison can tell it from an empty string.
std::string str(const frame::HeapText& t) { return t ? std::string(t.get()) : std::string("<null>"); }

// A text of blanks alone comes out as one blank, not as an empty string. Leading blanks stay.
TEST(PadToNul, CutsTrailingBlanksKeepsOneCharacter) {
  EXPECT_EQ(str(frame::PadToNul("AB  ")), "AB");
  EXPECT_EQ(str(frame::PadToNul("     ")), " ");
  EXPECT_EQ(str(frame::PadToNul(" A ")), " A");
}

// The result is 1 when characters were lost, as with six characters into four places, and 0
// otherwise. A null source counts as empty: it blanks the target, which still holds "ABCD" from
// the step before.
TEST(NulToPad, PadsCutsAndTakesNull) {
  platform::FixedText<4> t("XXXX");
  EXPECT_EQ(frame::NulToPad("AB", t.span()), 0);
  EXPECT_EQ(t.view(), "AB  ");
  EXPECT_EQ(frame::NulToPad("ABCDEF", t.span()), 1);
  EXPECT_EQ(t.view(), "ABCD");
  EXPECT_EQ(frame::NulToPad(nullptr, t.span()), 0);
  EXPECT_EQ(t.view(), "    ");
}

// Two nulls are not equal, and null is empty but not blank, so these tests can't stand in for one
// another. A join with one null copies the other side; with two it gives null.
TEST(StrRoutines, NullCases) {
  EXPECT_EQ(frame::StrLen(nullptr), 0);
  EXPECT_EQ(frame::StrDup(nullptr), nullptr);
  EXPECT_EQ(frame::StrNDup(nullptr, 3), nullptr);
  EXPECT_EQ(frame::StrConcat(nullptr, nullptr), nullptr);
  EXPECT_EQ(str(frame::StrConcat(nullptr, "B")), "B");
  EXPECT_EQ(str(frame::StrConcat("A", nullptr)), "A");
  EXPECT_EQ(frame::StrUpper(nullptr), nullptr);
  EXPECT_EQ(frame::StrEqual(nullptr, nullptr), 0);
  EXPECT_EQ(frame::StrEqualNoCase("A", nullptr), 0);
  EXPECT_EQ(frame::StrEqualNoCaseN(nullptr, "A", 1), 0);
  EXPECT_EQ(frame::StrIsBlank(nullptr), 0);
  EXPECT_EQ(frame::StrIsEmpty(nullptr), 1);
  frame::StrAppend(nullptr, "X");  // nothing happens
  frame::HeapText a = frame::StrDup("A");
  frame::StrAppend(&a, nullptr);
  EXPECT_EQ(str(a), "A");
  EXPECT_EQ(frame::NewPtrArray(0), nullptr);
}

TEST(StrRoutines, CopiesJoinsAndCompares) {
  EXPECT_EQ(frame::StrLen("abc"), 3);
  EXPECT_EQ(str(frame::StrNDup("abcdef", 3)), "abc");
  EXPECT_EQ(str(frame::StrNDup("ab", 5)), "ab");
  EXPECT_EQ(str(frame::StrConcat("ab", "cd")), "abcd");
  frame::HeapText a = frame::StrDup("run");
  frame::StrAppend(&a, "-mode");
  EXPECT_EQ(str(a), "run-mode");
  // Appending to a null HeapText starts a new text, so a caller need not create an empty one
  // first.
  frame::HeapText empty;
  frame::StrAppend(&empty, "x");
  EXPECT_EQ(str(empty), "x");
  EXPECT_EQ(str(frame::StrUpper("Run-1x")), "RUN-1X");
  EXPECT_EQ(frame::StrEqual("a", "a"), 1);
  EXPECT_EQ(frame::StrEqual("a", "A"), 0);
  EXPECT_EQ(frame::StrEqualNoCase("Batch", "BATCH"), 1);
  EXPECT_EQ(frame::StrEqualNoCase("Batch", "BATCHX"), 0);
  EXPECT_EQ(frame::StrEqualNoCaseN("BATCHX", "batchy", 5), 1);
  // The count is an upper limit: texts that both end before it are equal, while "ab" and "ABC"
  // differ at the third character.
  EXPECT_EQ(frame::StrEqualNoCaseN("ab", "AB", 5), 1);
  EXPECT_EQ(frame::StrEqualNoCaseN("ab", "ABC", 5), 0);
  EXPECT_EQ(frame::StrIsBlank(" \t "), 1);
  EXPECT_EQ(frame::StrIsBlank(""), 1);
  EXPECT_EQ(frame::StrIsBlank(" x"), 0);
  EXPECT_EQ(frame::StrIsEmpty(""), 1);
  EXPECT_EQ(frame::StrIsEmpty(" "), 0);
  auto p = frame::NewPtrArray(3);
  ASSERT_NE(p, nullptr);
  // The elements start out null; the first and last of the three are checked.
  EXPECT_EQ(p[0], nullptr);
  EXPECT_EQ(p[2], nullptr);
}

struct AbbrevCase {
  const char* full;
  const char* short_form;
  // The results seen here are -1 for the whole keyword in either letter case, the keyword's length
  // for an accepted abbreviation and 0 for no match.
  std::int32_t want;
};
class MatchAbbrevTest : public testing::TestWithParam<AbbrevCase> {};
TEST_P(MatchAbbrevTest, Matches) {
  EXPECT_EQ(frame::MatchAbbrev(GetParam().full, GetParam().short_form), GetParam().want);
}
// Abbreviation works part by part at the hyphen: "R-M" fits RUN-MODE and gives 8, and "RUN" alone
// fits as well. "R-X" fails on its second part and "-M" on its empty first one. EXIT has no
// hyphen, so "EX" gives 0 although it begins the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchAbbrevTest,
    testing::Values(AbbrevCase{"EXIT", "EX", 0}, AbbrevCase{"EXIT", "exit", -1}, AbbrevCase{"RUN-MODE", "R-M", 8},
                    AbbrevCase{"RUN-MODE", "RUN", 8}, AbbrevCase{"RUN-MODE", "run-mode", -1},
                    AbbrevCase{"RUN-MODE", "-M", 0}, AbbrevCase{"RUN-MODE", "R-X", 0},
                    AbbrevCase{"RUN-MODE", "RUN-MODEX", 0}, AbbrevCase{"A B-C", "A-C", 0},
                    AbbrevCase{"ARGFILE", "", 0}, AbbrevCase{nullptr, "A", 0}, AbbrevCase{"A", nullptr, 0},
                    AbbrevCase{"FORCED-EXIT", "F-E", 11}));

TEST(FindKeyword, ExactAbbreviatedAmbiguousNone) {
  // Both words begin with "HE", so that gives -1 for ambiguous, while the third letter in "HEA"
  // settles it. A match gives the index counted from 0, and -2 means that nothing fits, also for a
  // null or empty list.
  const char* kw[] = {"HEADER", "HELP"};
  EXPECT_EQ(frame::FindKeyword(kw, 2, "HE"), -1);
  EXPECT_EQ(frame::FindKeyword(kw, 2, "HEA"), 0);
  EXPECT_EQ(frame::FindKeyword(kw, 2, "help"), 1);
  EXPECT_EQ(frame::FindKeyword(kw, 2, "X"), -2);
  EXPECT_EQ(frame::FindKeyword(nullptr, 2, "X"), -2);
  EXPECT_EQ(frame::FindKeyword(kw, 0, "HE"), -2);
  const char* kw2[] = {"HELPFUL", "HELP"};  // an exact match wins over an abbreviation
  EXPECT_EQ(frame::FindKeyword(kw2, 2, "HELP"), 1);
  // Letter case is ignored, so both entries match exactly and the exact match can't decide between
  // them.
  const char* twice[] = {"HELP", "help"};
  EXPECT_EQ(frame::FindKeyword(twice, 2, "HELP"), -1);
}

struct KeymatCase {
  // The positions expected from KEYMAT count from 1, unlike the index from FindKeyword, because 0
  // stands for no match.
  std::vector<std::string_view> keywords;
  std::string_view word;
  std::int32_t want;
};
class KEYMATTest : public testing::TestWithParam<KeymatCase> {};
TEST_P(KEYMATTest, Selects) {
  EXPECT_EQ(frame::KEYMAT(GetParam().word, GetParam().keywords), GetParam().want);
}
// "FIXED" equals the second keyword and begins the first, and the exact one wins. "FIX" begins
// both, so the result is negative. Extra characters after a full keyword don't spoil the match, as
// "FIXED-TOX" shows, and blanks after the word or the keyword don't count.
INSTANTIATE_TEST_SUITE_P(
    Cases, KEYMATTest,
    testing::Values(KeymatCase{{"FIXED-TO", "FIXED"}, "FIXED", 2}, KeymatCase{{"FIXED-TO", "FIXED"}, "FIX", -2},
                    KeymatCase{{"FIXED-TO", "TIP-CODE"}, "FIXED-TOX", 1},
                    KeymatCase{{"FIXED-TO", "TIP-CODE"}, "t-c   ", 2},
                    KeymatCase{{"FIXED-TO  ", "TIP-CODE"}, "f-t", 1}, KeymatCase{{"FIXED-TO", "TIP-CODE"}, "X", 0},
                    KeymatCase{{"PILE", "TIP"}, "T-X", 0}));

struct RealCase {
  const char* text;
  std::int32_t ok;
  // Not used when ok is 0; the test then expects the caller's variable unchanged.
  double value;
};
class ParseRealTest : public testing::TestWithParam<RealCase> {};
TEST_P(ParseRealTest, Parses) {
  // The start value shows whether a refused text left v alone.
  double v = -999.0;
  EXPECT_EQ(frame::ParseReal(GetParam().text, v), GetParam().ok);
  // Comparing doubles for equality works here because the expected values, such as 1500, -0.25 and
  // 0.5, have exact binary forms.
  EXPECT_EQ(v, GetParam().ok ? GetParam().value : -999.0);
}
// D is taken as an exponent letter like E, so "1.5D3" is 1500. Blanks may follow the number but
// not precede it. Hexadecimal, infinity and NaN forms are refused, though the C library's strtod
// would read them, and so is "1e999", which overflows a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRealTest,
    testing::Values(RealCase{"1.5D3", 1, 1500.0}, RealCase{"1.5d3", 1, 1500.0}, RealCase{"-2.5E-1", 1, -0.25},
                    RealCase{"+4", 1, 4.0}, RealCase{".5  ", 1, 0.5}, RealCase{"1.5 A", 0, 0},
                    RealCase{" 1", 0, 0}, RealCase{"0x10", 0, 0}, RealCase{"+inf", 0, 0}, RealCase{"-nan", 0, 0},
                    RealCase{"inf", 0, 0}, RealCase{"+-1", 0, 0}, RealCase{"", 0, 0}, RealCase{"   ", 0, 0},
                    RealCase{nullptr, 0, 0}, RealCase{"1e999", 0, 0}, RealCase{"1.", 1, 1.0}));

struct IntCase {
  const char* text;
  std::int32_t ok;
  std::int32_t value;
};
class ParseIntTest : public testing::TestWithParam<IntCase> {};
TEST_P(ParseIntTest, Parses) {
  std::int32_t v = -999;
  EXPECT_EQ(frame::ParseInt(GetParam().text, v), GetParam().ok);
  EXPECT_EQ(v, GetParam().ok ? GetParam().value : -999);
}
// A real notation is accepted if its value is whole: "3.0" gives 3 and "1D2" gives 100, but "3.5"
// is refused. The limits lie inside the 32-bit range: 2147483646 passes, while 2147483647 and
// -2147483647 are refused although the type could hold them.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntTest,
                         testing::Values(IntCase{"3.0", 1, 3}, IntCase{"3.5", 0, 0}, IntCase{"-17", 1, -17},
                                         IntCase{"2147483646", 1, 2147483646}, IntCase{"2147483647", 0, 0},
                                         IntCase{"-2147483647", 0, 0}, IntCase{"1D2", 1, 100}));

TEST(TrimLen, BlanksAndNuls) {
  // The explicit length of 5 keeps the NUL and the blank after it in the view. Both count as
  // trailing filler, which leaves 2.
  EXPECT_EQ(frame::TrimLen(std::string_view("AB \0 ", 5)), 2);
  EXPECT_EQ(frame::TrimLen("   "), 0);
  EXPECT_EQ(frame::TrimLen(""), 0);
}

TEST(FirstNonBlank, PositionOrLengthPlusOne) {
  // Positions count from 1 and a NUL is skipped like a blank, so X is found at 3. With nothing to
  // find the result is one past the end: 5 for four blanks, 1 for an empty text.
  EXPECT_EQ(frame::FirstNonBlank(std::string_view(" \0X", 3)), 3);
  EXPECT_EQ(frame::FirstNonBlank("    "), 5);
  EXPECT_EQ(frame::FirstNonBlank(""), 1);
}

struct EditCase {
  std::string_view text;
  std::string_view operation;
  std::string_view want;
};
class TXTEDTTest : public testing::TestWithParam<EditCase> {};
TEST_P(TXTEDTTest, Edits) {
  // TXTEDT edits in place, so it works on a copy. The length is kept: what an edit removes is made
  // up with blanks at the end.
  std::string t(GetParam().text);
  frame::TXTEDT(t, GetParam().operation);
  EXPECT_EQ(t, GetParam().want);
}
// Centring "ABC" in 8 places leaves 5 to share: Centre and CentreRL put 2 before and 3 after,
// CENTRELEFT 3 before and 2 after. Initial leaves "Pile HEAD" alone, which already has lower case
// letters. "+Hyphen" fills the blanks between words but not those at the ends. "X:-." drops the
// characters listed after the colon and closes the gaps. An unknown operation changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Operations, TXTEDTTest,
    testing::Values(EditCase{"AB      ", "Centre", "   AB   "}, EditCase{"ABC     ", "Centre", "  ABC   "},
                    EditCase{"ABC     ", "CENTRELEFT", "   ABC  "}, EditCase{"ABC     ", "CentreRL", "  ABC   "},
                    EditCase{"PILE HEAD ", "Initial", "Pile Head "}, EditCase{"Pile HEAD ", "Initial", "Pile HEAD "},
                    EditCase{"AbC ", "LOWER", "abc "}, EditCase{"  AB  ", "Left", "AB    "},
                    EditCase{"AB    ", "Right", "    AB"}, EditCase{"ab-c ", "Upper", "AB-C "},
                    EditCase{" A B C ", "+Hyphen", " A-B-C "}, EditCase{"A-B- ", "-Hyphen", "A B  "},
                    EditCase{"A\tB", "-Tab", "A B"}, EditCase{"A-B.C ", "X:-.", "ABC   "},
                    EditCase{"ABC", "Zzz", "ABC"}));

}  // namespace
