// Input reader of the pile-model generator: every section's codes and precedence, their messages and the
// line that the report ends on, the interpolation of omitted sections and piles, the unit conversions.
#include "wodrix/input_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wodrix/generator_fixture.hpp"

namespace {

using wodrixtest::base_deck;
using wodrixtest::GeneratorRun;
using wodrixtest::set_line;

// What a test needs after a read, taken out of the run: the error code and line count as the
// reader left them, and the text of the message log. The tests look at these together, because a
// refusal must show the right text and also stop on the right line.
struct ReadOutcome {
  // Stays 0 when the deck is accepted, also when the reader wrote warnings; the refusals tested
  // here give 1.
  std::int32_t ierr = 0;
  // Counts lines of the comment-free copy, not of the user's file, so comment lines in a deck do
  // not move it.
  std::int32_t lincnt = 0;
  std::string messages;
};

// Runs the whole read in the order the reader needs: the input and scratch units are opened first,
// then INITPL prepares the context, then READPI reads. The unit numbers are taken from the context
// before INITPL runs, so they must already be set when the context is built. Tests that inject a
// file error repeat these steps by hand, since the error has to be armed between the opening and
// INITPL.
ReadOutcome read_deck(GeneratorRun& run, const std::vector<std::string>& deck) {
  run.open_input(deck);
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  return {run.pc().IERR, run.pc().LINCNT, run.messages()};
}

TEST(READPI, ReadsTheFourBatteredPiles) {
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, base_deck());
  // The message log is added to the failure text because the code alone does not tell which row
  // was refused.
  ASSERT_EQ(out.ierr, 0) << out.messages;
  const wodrix::PILCTL& pc = run.pc();
  EXPECT_EQ(pc.LABEL, "FOUR BATTERED PILES");
  EXPECT_EQ(pc.NUMPIL, 4);
  EXPECT_EQ(pc.NLOAD, 1);
  EXPECT_EQ(pc.JPRINT, 2);
  EXPECT_DOUBLE_EQ(pc.EMOD(1), 2.1e8);
  EXPECT_DOUBLE_EQ(pc.EPSTMP(1), 1.2e-5);
  // The first index is the column of the section row after the material number, the second is the
  // section.
  EXPECT_DOUBLE_EQ(pc.SECINP(wodrix::secinp::kDiameter, 1), 1.524);
  EXPECT_DOUBLE_EQ(pc.SEGLEN(1), 36.0625);
  EXPECT_EQ(pc.SEGNEL(1), 18);
  // Pile 4 keeps its generation codes as read: it comes from pile 2 with symmetry 2. Its own row
  // gives only zero coordinates.
  EXPECT_EQ(pc.NGEN(4), 2);
  EXPECT_EQ(pc.NSYM(4), 2);
  // Coordinates are stored as (axis, pile), so (3, 1) is the z value of pile 1.
  EXPECT_DOUBLE_EQ(pc.PTIP(3, 1), 36.0);
  EXPECT_EQ(pc.NSEGP(1), 1);
  EXPECT_EQ(pc.SEGLST(1, 1), 1);
  EXPECT_EQ(pc.NSPEC, 1);
  for (std::int32_t p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(pc.TNODE(1, p), 20.0);
    EXPECT_DOUBLE_EQ(pc.TNODE(19, p), 20.0);
    // The temperature row covers nodes 1 to 19, which are the ends of the 18 elements. Node 20
    // lies just past the row and must keep its zero, which catches a fill that runs one node too
    // far.
    EXPECT_DOUBLE_EQ(pc.TNODE(20, p), 0.0);
  }
  // The reader stops on the blank line that opens the LOAD VECTOR SECTION.
  EXPECT_EQ(out.lincnt, 41);
}

// ---- refused input: one table row per code ---------------------------------------------------------------
struct Edit {
  // A 1-based line of the base deck. As the base deck holds no comment lines, the same number is
  // also the line of the copy.
  std::size_t line;
  std::string text;
};
// One refused deck and what the reader must say about it. An edit replaces a line and never
// inserts one, so the line numbers noted beside the base deck stay valid however many edits a case
// has.
struct ErrorCase {
  // Becomes part of the test's name, so it must be unique within its instantiation and hold only
  // letters and digits. The same name may be used again under another instantiation prefix.
  std::string name;
  std::vector<Edit> edits;
  // Matched as a part of the log, so a case may give just the end of a line when another case
  // already pins the full wording.
  std::string message;  // the reader's line (may hold a line break)
  std::int32_t lincnt;  // the line of the copy on which the reading stopped
  std::string cause = " Non-accepted value(s) exist in the input :";
};

// A line number as the line report writes it, in five columns.
std::string in_five(std::int32_t n) {
  // The number is set to the right, so 41 becomes three blanks and "41". The length is tested
  // before the subtraction because the size is unsigned and would wrap for a number of more than
  // five digits, which is returned whole.
  const std::string digits = std::to_string(n);
  return std::string(digits.size() < 5 ? 5 - digits.size() : 0, ' ') + digits;
}

// Lets a reported line be compared with its deck line whatever blanks pad the end of either.
// Leading blanks are kept, since they belong to the line's layout.
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Shared by two instantiations, one for values that are wrong as written and one for values that
// overflow when scaled, so both go through the same check of the report.
class READPIErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(READPIErrors, ReportsCodeMessageAndFailingLine) {
  const ErrorCase& c = GetParam();
  std::vector<std::string> deck = base_deck();
  // Edits are applied in the order listed to a fresh base deck, so no case sees the changes of
  // another.
  for (const Edit& e : c.edits) set_line(deck, e.line, e.text);
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 1);
  EXPECT_NE(out.messages.find(c.message), std::string::npos) << out.messages;
  EXPECT_EQ(out.lincnt, c.lincnt) << out.messages;
  // The report: its cause, a window of the last (at most) 12 lines of the copy, ending on the failing line.
  const std::int32_t shown = std::min(c.lincnt, 12);
  EXPECT_NE(out.messages.find("\n The " + in_five(shown).substr(3) +
                              " last lines read from the temporary input file are shown below.\n" + c.cause + "\n \n" +
                              in_five(c.lincnt - shown + 1) + " : "),
            std::string::npos)
      << out.messages;
  // The log is read again as separate lines to prove that the report ends the log: a message
  // written after the window would become the last line and fail the comparison.
  const std::vector<std::string> lines = run.message_lines();
  ASSERT_FALSE(lines.empty());
  // The deck is indexed with the copy's line number less one. This holds because these decks
  // contain no comment lines and the failing line lies within the deck.
  EXPECT_EQ(without_trailing_blanks(lines.back()),
            without_trailing_blanks(in_five(c.lincnt) + " : " + deck[static_cast<std::size_t>(c.lincnt) - 1]));
}

// The heading ends in a line break because the values stand on a line of their own. Cases add the
// five numbers in the heading's order, so the last one is the code of the refusal.
const std::string kTipFix = " **** SR/READPI : PILE TIP/FIX TABLE  NP1,NP2,ITIP,IFIX,IERR=\n";
// The text is compared to the letter, both commas after ND1 included. Six numbers follow it, the
// first being the number of the special row.
const std::string kSpec = " **** SR/READPI : SPEC NODE VALUES  NOW,NP1,NP2,ND1,,ND2,CODE=\n";

INSTANTIATE_TEST_SUITE_P(
    Sections, READPIErrors,
    testing::Values(
        ErrorCase{"NoBlankControl", {{2, "  X"}}, " **** SR/READPI : NO BLANK LINE AT START OF \"CONTROL SECTION\"\n   X", 2},
        ErrorCase{"NoBlankMaterials", {{13, "X"}}, "NO BLANK LINE AT START OF \"MATERIAL TYPES SECTION\"\n X", 13},
        ErrorCase{"NoBlankSections", {{17, "X"}}, "NO BLANK LINE AT START OF \"CROSS SECTION TYPE DATA\"\n X", 17},
        ErrorCase{"NoBlankSegments", {{21, "X"}}, "NO BLANK LINE AT START OF \"PILE SEGMENT TYPE DATA\"\n X", 21},
        ErrorCase{"NoBlankGeometry", {{25, "X"}}, "NO BLANK LINE AT START OF \"PILE GEOMETRY SECTION\"\n X", 25},
        ErrorCase{"NoBlankSpecial", {{36, "X"}}, "NO BLANK LINE AT START OF \"SPECIAL PILE NODE VALUES\"\n X", 36},
        ErrorCase{"NumpilZero", {{6, "0"}}, " **** SR/READPI : NUMPIL PROBLEM  NUMPIL,MAX=    0  100", 12},
        ErrorCase{"NumpilAbove", {{6, "101"}}, " **** SR/READPI : NUMPIL PROBLEM  NUMPIL,MAX=  101  100", 12},
        ErrorCase{"NumcrsAbove", {{7, "101"}}, " **** SR/READPI : NUMCRS PROBLEM  NUMCRS,MAX=  101  100", 12},
        ErrorCase{"NummatAbove", {{8, "11"}}, " **** SR/READPI : NUMMAT PROBLEM  NUMMAT,MAX=   11   10", 12},
        ErrorCase{"NumsegZero", {{9, "0"}}, " **** SR/READPI : NUMSEG PROBLEM  NUMSEG,MAX=    0  100", 12},
        ErrorCase{"CountsInOrder", {{6, "0"}, {9, "0"}}, "NUMPIL PROBLEM", 12},
        ErrorCase{"MaterialSequence", {{16, "2 2.1E8 8.1E7 3.55E5 78.5 1.2E-5"}},
                  " **** SR/READPI : MATERIAL TYPES SEQUENCE ERROR    1    2", 16},
        ErrorCase{"MaterialE", {{16, "1 0 8.1E7 3.55E5 78.5 1.2E-5"}}, " **** SR/READPI : MATERIAL ERROR  MAT,IERR=    1    1", 16},
        ErrorCase{"MaterialGWinsOverE", {{16, "1 0 0 3.55E5 78.5 1.2E-5"}}, "MAT,IERR=    1    2", 16},
        ErrorCase{"MaterialEpstmp", {{16, "1 2.1E8 8.1E7 3.55E5 78.5 -1E-5"}}, "MAT,IERR=    1    6", 16},
        ErrorCase{"MaterialEpstmpBeforeE", {{16, "1 0 8.1E7 3.55E5 78.5 -1E-5"}}, "MAT,IERR=    1    6", 16},
        ErrorCase{"FirstSection", {{20, "2 1 1.524 0.05 0 0 0 0 0"}}, " **** SR/READPI : FIRST CROSS SECTION MUST BE 1", 20},
        ErrorCase{"SectionDiameter", {{20, "1 1 0 0.05 0 0 0 0 0"}}, " **** SR/READPI : CROSS SECTION ERROR  NUM,IERR=    1    3", 20},
        ErrorCase{"SectionThickness", {{20, "1 1 1.524 0 0 0 0 0 0"}}, "NUM,IERR=    1    2", 20},
        ErrorCase{"SectionThickWall", {{20, "1 1 1.0 0.6 0 0 0 0 0"}}, "NUM,IERR=    1    3", 20},
        ErrorCase{"SectionMaterialZero", {{20, "1 0 1.524 0.05 0 0 0 0 0"}}, "NUM,IERR=    1    5", 20},
        ErrorCase{"SectionMaterialAbove", {{20, "1 2 1.524 0.05 0 0 0 0 0"}}, "NUM,IERR=    1    6", 20},
        ErrorCase{"SectionMaterialWinsOverWall", {{20, "1 2 1.524 0 0 0 0 0 0"}}, "NUM,IERR=    1    6", 20},
        ErrorCase{"SectionBeyondCount", {{7, "2"}, {21, "3 1 1.524 0.05 0 0 0 0 0"}}, "CROSS SECTION ERROR  NUM,IERR=    3    4", 21},
        ErrorCase{"SectionSequence", {{7, "4"}, {21, "3 1 1.524 0.05 0 0 0 0 0"}, {22, "2 1 1.524 0.05 0 0 0 0 0"}},
                  " **** SR/READPI : CROSS SECTION SEQUENCE ERROR    2    3", 22},
        ErrorCase{"SegmentSequence", {{24, "2 1 1 36.0625 18"}}, " **** SR/READPI : SEGMENT SEQUENCE ERROR    1    2", 24},
        ErrorCase{"SegmentFirstZero", {{24, "1 0 1 36.0625 18"}}, " **** SR/READPI : SEGMENT ERROR  NUM,IERR=    1    1", 24},
        ErrorCase{"SegmentFirstAbove", {{24, "1 2 1 36.0625 18"}}, "NUM,IERR=    1    3", 24},
        ErrorCase{"SegmentLastZeroWins", {{24, "1 0 0 36.0625 18"}}, "NUM,IERR=    1    2", 24},
        ErrorCase{"SegmentLastAbove", {{24, "1 1 2 36.0625 18"}}, "NUM,IERR=    1    4", 24},
        ErrorCase{"SegmentLength", {{24, "1 1 1 0 18"}}, "NUM,IERR=    1    5", 24},
        ErrorCase{"SegmentNoElements", {{24, "1 0 1 36.0625 0"}}, "NUM,IERR=    1    6", 24},
        ErrorCase{"SegmentTooManyElements", {{24, "1 1 1 36.0625 101"}}, "NUM,IERR=    1    7", 24},
        ErrorCase{"FirstPile", {{28, "2 0 0 10 10 0 11.5 11.5 36"}}, " **** SR/READPI : FIRST PILE IN GEOMET TABLE NOT NO. 1", 28},
        ErrorCase{"PileSequence", {{29, "1 0 0 0 0 0 0 0 0"}}, " **** SR/READPI : PILE GEOMETRY SEQUENCE ERROR    1    1", 29},
        ErrorCase{"PileGeneratedFromItself", {{29, "2 2 1 0 0 0 0 0 0"}}, " **** SR/READPI : PILE,NGEN,NSYM=    2    2    1", 29},
        ErrorCase{"PileSymmetry", {{29, "2 1 3 0 0 0 0 0 0"}}, "PILE,NGEN,NSYM=    2    1    3", 29},
        ErrorCase{"PileBeyondCount", {{31, "5 2 2 0 0 0 0 0 0"}}, "PILE,NGEN,NSYM=    5    2    2", 31},
        ErrorCase{"OmittedPileSymmetry", {{29, "3 1 2 0 0 0 0 0 0"}, {30, "4 0 1 0 0 0 0 0 0"}},
                  " **** SR/READPI : OMITTED PILES  NGEN/NSYM NOT ZERO    1    3    4", 29},
        ErrorCase{"OmittedAfterGeneratedPile", {{29, "2 1 0 0 0 0 0 0 0"}, {30, "4 0 0 0 0 0 0 0 0"}},
                  "NGEN/NSYM NOT ZERO    2    4    1", 30},
        ErrorCase{"OmittedAfterMirroredPileSymmetryWins", {{29, "2 1 1 0 0 0 0 0 0"}, {30, "4 0 0 0 0 0 0 0 0"}},
                  "NGEN/NSYM NOT ZERO    2    4    2", 30},
        ErrorCase{"OmittedPileGenerated", {{29, "3 1 0 0 0 0 0 0 0"}}, "NGEN/NSYM NOT ZERO    1    3    3", 29},
        ErrorCase{"SegmentTablePile", {{33, "2 1 1"}}, " **** SR/READPI : PILE 001 EXPECTED IN SEGMENT TABLE , NOT 002", 33},
        ErrorCase{"SegmentTableEntry", {{33, "1 1 2"}}, " **** SR/READPI : PILE SEGMENT TABLE  NP,I,SEG(I)=    1    1    2", 33},
        ErrorCase{"SegmentTableEntryZero", {{33, "1 2 1 0"}}, "NP,I,SEG(I)=    1    2    0", 33},
        ErrorCase{"TipFixFirstRow", {{35, "2 4 0 0"}}, kTipFix + "    2    4    0    0    6", 35},
        ErrorCase{"TipFixFirstRowWinsOverOrder", {{35, "3 2 0 0"}}, kTipFix + "    3    2    0    0    6", 35},
        ErrorCase{"TipFixBeyondCount", {{35, "1 5 0 0"}}, kTipFix + "    1    5    0    0    3", 35},
        ErrorCase{"TipFixTipCode", {{35, "1 4 4 0"}}, kTipFix + "    1    4    4    0    4", 35},
        ErrorCase{"TipFixFixedBeyond", {{35, "1 4 0 5"}}, kTipFix + "    1    4    0    5    5", 35},
        ErrorCase{"TipFixFixedNegative", {{35, "1 4 0 -1"}}, kTipFix + "    1    4    0   -1    5", 35},
        ErrorCase{"TipFixReversedRow", {{35, "1 2 0 0"}, {36, "4 3 0 0"}}, kTipFix + "    4    3    0    0    2", 36},
        ErrorCase{"TipFixOverlap", {{35, "1 2 0 0"}, {36, "2 4 0 0"}}, kTipFix + "    2    4    0    0    1", 36},
        ErrorCase{"SpecialPileOrder", {{39, "2 1 1 19 4 20 0 0 0 0 0"}}, kSpec + "    1    2    1    1   19    4", 39},
        ErrorCase{"SpecialPileBeyond", {{39, "1 5 1 19 4 20 0 0 0 0 0"}}, kSpec + "    1    1    5    1   19    4", 39},
        ErrorCase{"SpecialNodeZero", {{39, "1 4 0 19 4 20 0 0 0 0 0"}}, kSpec + "    1    1    4    0   19    4", 39},
        ErrorCase{"SpecialNodeOrder", {{39, "1 4 5 4 4 20 0 0 0 0 0"}}, kSpec + "    1    1    4    5    4    4", 39},
        ErrorCase{"SpecialNodeBeyond", {{39, "1 4 1 102 4 20 0 0 0 0 0"}}, kSpec + "    1    1    4    1  102    4", 39},
        ErrorCase{"SpecialCodeWins", {{39, "2 1 0 102 5 20 0 0 0 0 0"}}, kSpec + "    1    2    1    0  102    5", 39},
        ErrorCase{"SpecialNegativeSpring", {{39, "1 4 1 1 1 0 0 -1E-9 0 0 0"}},
                  " **** SR/READPI : SPEC NODE VALUES  NOW,VAL=    1 -1.0000E-09", 39},
        ErrorCase{"NoBlankBeforeLoads", {{41, "  LOAD VECTOR SECTION"}},
                  " **** SR/READPI : NO BLANK LINE AT START OF \"LOAD VECTOR SECTION\"", 41},
        ErrorCase{"LinerdFails", {{16, "1 2.1E8 X 3.55E5 78.5 1.2E-5"}},
                  " **** SR/READPI : ERROR FROM SR/LINERD AT LOCATION =   301", 16,
                  " The error was detected by SR/LINERD :"},
        ErrorCase{"InfinityIsRefused", {{20, "1 1 INF 0.05 0 0 0 0 0"}},
                  " **** SR/READPI : ERROR FROM SR/LINERD AT LOCATION =   401", 20,
                  " The error was detected by SR/LINERD :"},
        ErrorCase{"OverflowIsRefused", {{24, "1 1 1 1E400 18"}},
                  " **** SR/READPI : ERROR FROM SR/LINERD AT LOCATION =   501", 24,
                  " The error was detected by SR/LINERD :"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// A value that is no longer a finite number once scaled by the unit factors (1e308 times 10) is refused
// with its row's message: the row code 7 of a material or a section, 8 of a segment type, the pile row's
// message, the special row's value message.
INSTANTIATE_TEST_SUITE_P(
    ScaledValues, READPIErrors,
    testing::Values(
        ErrorCase{"Modulus", {{4, "10.0"}, {16, "1 1E308 8.1E7 3.55E5 78.5 1.2E-5"}},
                  " **** SR/READPI : MATERIAL ERROR  MAT,IERR=    1    7", 16},
        ErrorCase{"UnitWeight", {{4, "10.0"}, {16, "1 2.1E8 8.1E7 3.55E5 1E308 1.2E-5"}},
                  " **** SR/READPI : MATERIAL ERROR  MAT,IERR=    1    7", 16},
        ErrorCase{"SectionStiffness", {{4, "10.0"}, {20, "1 1 1.524 0.05 0 0 0 -1E308 0"}},
                  " **** SR/READPI : CROSS SECTION ERROR  NUM,IERR=    1    7", 20},
        ErrorCase{"SectionDiameter", {{5, "10.0"}, {20, "1 1 1E308 0.05 0 0 0 0 0"}},
                  " **** SR/READPI : CROSS SECTION ERROR  NUM,IERR=    1    7", 20},
        ErrorCase{"SegmentLength", {{5, "10.0"}, {24, "1 1 1 1E308 18"}},
                  " **** SR/READPI : SEGMENT ERROR  NUM,IERR=    1    8", 24},
        ErrorCase{"TipCoordinate", {{5, "10.0"}, {28, "1 0 0 10 10 0 11.5 11.5 -1E308"}},
                  " **** SR/READPI : PILE,NGEN,NSYM=    1    0    0", 28},
        ErrorCase{"NodeLoad", {{4, "10.0"}, {39, "1 4 1 19 2 0 0 0 0 0 1E308"}},
                  " **** SR/READPI : SPEC NODE VALUES  NOW,VAL=    1", 39}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The largest scaled values that are still finite are taken: the check refuses only what overflows.
TEST(READPI, ScaledValuesUpToTheLargestFiniteAreTaken) {
  std::vector<std::string> deck = base_deck();
  // With a length factor of 1, moduli and forces are both multiplied by exactly 10, so 1.7E307
  // becomes 1.7E308, just under the largest double of about 1.798E308.
  set_line(deck, 4, "10.0");
  set_line(deck, 16, "1 1.7E307 1.7E307 3.55E5 78.5 1.2E-5");
  set_line(deck, 39, "1 4 1 19 2 1.7E307 0 0 0 0 0");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  // Exact equality is meant here: an infinite or clipped value would differ, and the factor of 10
  // enters as a single product.
  EXPECT_EQ(run.pc().EMOD(1), 1.7e307 * 10.0);
  EXPECT_EQ(run.pc().SPCVAL(1, 1), 1.7e307 * 10.0);
}

// A read of WODRIX.INP that fails ends the copy there; the reader reports the read error at the location
// it reaches on the missing line: a text line, a section's blank line, a value line, a value line whose
// continuation is missing. Never an end of file of the user's input.
struct CutCase {
  // Serves both as the test's name and as the text printed for the parameter.
  std::string name;
  int failing_read;  // the read of WODRIX.INP that fails (line n)
  // The location number the reader prints, which names the read statement it had reached and not a
  // line of the deck.
  std::int32_t location;
  bool continued;    // the material row runs over two physical lines (16 and 17)
};
// Makes GoogleTest print the case by name instead of dumping the bytes of the object. It is found
// through the parameter's type, so it must stay in the same namespace as CutCase.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
class READPICutInput : public testing::TestWithParam<CutCase> {};

// Sets up the run step by step instead of calling read_deck, because the failing read must be
// armed once the input is open but before anything is read from it.
TEST_P(READPICutInput, ReadErrorAtTheLocationReached) {
  const CutCase& c = GetParam();
  std::vector<std::string> deck = base_deck();
  if (c.continued) {
    set_line(deck, 16, "  1 2.1E8 8.1E7");
    deck.insert(deck.begin() + 16, "  3.55E5 78.5 1.2E-5");
  }
  GeneratorRun run;
  run.open_input(deck);
  // The n-th read is the n-th line of the deck, since these decks hold no comment lines that would
  // use up reads without being copied.
  run.fc().io.fail_after(platform::IoOp::Read, c.failing_read, EIO);
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  EXPECT_EQ(run.pc().IERR, 1);
  // The line whose read failed is not counted: a failure at read 16 leaves 15 lines in the copy.
  EXPECT_EQ(run.wc().input_copy.lines, c.failing_read - 1);
  // The status is kept beside the copy. When the reader later runs out of copied lines, this is
  // what tells a failed read from a true end of file.
  EXPECT_EQ(run.wc().input_copy.read_status, platform::iostat::kReadError);
  const std::string m = run.messages();
  EXPECT_NE(m.find("\n **** SR/READPI : FORMAT ERROR AT LOCATION =" + in_five(c.location) + "\n"), std::string::npos)
      << m;
  EXPECT_NE(m.find(" Error occurred while reading the bottom line :"), std::string::npos) << m;
  // Running out of the copy must not be taken for the end of the user's input, nor blamed on the
  // line reader, even when a value line was being read.
  EXPECT_EQ(m.find("SR/READPI : END-OF-FILE"), std::string::npos) << m;
  EXPECT_EQ(m.find("ERROR FROM SR/LINERD"), std::string::npos) << m;
}
INSTANTIATE_TEST_SUITE_P(Places, READPICutInput,
                         testing::Values(CutCase{"Label", 1, 200, false}, CutCase{"BlankLine", 17, 400, false},
                                         CutCase{"ValueLine", 16, 301, false}, CutCase{"TextLine", 32, 700, false},
                                         CutCase{"Continuation", 17, 301, true}),
                         [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

// A record longer than the platform's limit (here one without a line end) is the read status 22; the
// copy ends before it and the reader reports the read error where it reaches it.
TEST(READPI, RecordBeyondTheLimitIsAReadError) {
  std::vector<std::string> deck = base_deck();
  // Keeps the deck up to the material column headings, so the next line the reader wants is the
  // material row at location 301.
  deck.resize(15);
  GeneratorRun run;
  run.open_input(deck);
  // The file is written again after open_input because join ends each line with a line break, and
  // the long record must have none. Nothing has been read from the unit at this point, so the
  // 70000 digits are met as record 16.
  testsupport::write_file(run.dir().file("WODRIX.INP"), wodrixtest::join(deck) + std::string(70000, '1'));
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  EXPECT_EQ(run.pc().IERR, 1);
  EXPECT_EQ(run.wc().input_copy.read_status, platform::iostat::kInputRecordTooLong);
  // The lines before the long record are kept, and no part of the record itself enters the copy.
  EXPECT_EQ(run.wc().input_copy.lines, 15);
  EXPECT_NE(run.messages().find("\n **** SR/READPI : FORMAT ERROR AT LOCATION =  301\n"), std::string::npos)
      << run.messages();
}

// A failed write of the comment-free copy (its first line, a later one) is reported as the write failure it
// is, with the unit and its status, and without a report of input lines.
class READPICopyWrite : public testing::TestWithParam<int> {};

// The parameter is the number of the write that fails. The report must still reach the message log
// afterwards, so the failure has to be confined to the copy.
TEST_P(READPICopyWrite, ReportedWithItsStatus) {
  GeneratorRun run;
  run.open_input(base_deck());
  // Nothing else is written while the copy is made: the n-th write is its n-th line.
  run.fc().io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  wodrix::INITPL(run.wc());
  wodrix::READPI(run.wc());
  EXPECT_EQ(run.pc().IERR, 1);
  const std::string m = run.messages();
  // Unit 12 holds the scratch copy, and 608 is the status that comes back for the full device
  // simulated above.
  EXPECT_NE(m.find("\n **** SR/READPI : WRITE ERROR ON UNIT   12  IERR=  608\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("END-OF-FILE"), std::string::npos) << m;
  // No window of input lines is expected, because the copy it would be taken from is the file that
  // could not be written.
  EXPECT_EQ(m.find("last lines read"), std::string::npos) << m;
}
// Write 1 fails with nothing copied yet; write 20 fails on the cross section row, with 19 lines
// already in the copy.
INSTANTIATE_TEST_SUITE_P(Lines, READPICopyWrite, testing::Values(1, 20));

TEST(READPI, EndOfFileAtATextLine) {
  std::vector<std::string> deck = base_deck();
  // The file ends after the one cross section row, without an END line. The reader then asks for
  // the line that opens the segment section, location 500, and finds a true end of file, unlike
  // the failed reads above.
  deck.resize(20);
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 1);
  EXPECT_NE(out.messages.find(" **** SR/READPI : END-OF-FILE AT LOCATION =   500"), std::string::npos)
      << out.messages;
  EXPECT_NE(out.messages.find(" An end-of-file was encountered at the bottom line :"), std::string::npos);
}

// A first line that begins with END stops the copying at once, so the "1.0" after it is never seen
// and the title at location 200 is already missing. The line count is 1 and not 0 because the line
// the reader asked for is counted although it does not exist.
TEST(READPI, EndLineFirstLeavesTheCopyEmpty) {
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, {"END OF EVERYTHING", "  1.0"});
  EXPECT_EQ(out.ierr, 1);
  EXPECT_EQ(out.lincnt, 1);
  EXPECT_NE(out.messages.find(" **** SR/READPI : END-OF-FILE AT LOCATION =   200"), std::string::npos) << out.messages;
}

// A segment list longer than 50 is refused, never stored past the pile's list.
TEST(READPI, SegmentListAboveFiftyIsRefused) {
  std::vector<std::string> deck = base_deck();
  std::string first = "1 51";
  std::string second;
  // The 51 entries are split 26 and 25 over two lines, since on one line they would run past
  // column 80 and be cut off.
  for (int k = 0; k < 26; ++k) first += " 1";
  for (int k = 0; k < 25; ++k) second += " 1";
  set_line(deck, 33, first);
  deck.insert(deck.begin() + 33, second);
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 1);
  // The count stays at zero, so later code cannot walk a list that was never stored.
  EXPECT_EQ(run.pc().NSEGP(1), 0);
  // The count of 51 asks for 53 values, more than the line reader's 52: the line reader refuses it.
  EXPECT_NE(out.messages.find(" **** SR/READPI : ERROR FROM SR/LINERD AT LOCATION =   701"), std::string::npos)
      << out.messages;
}

TEST(READPI, CommentLinesAreDroppedBeforeCounting) {
  std::vector<std::string> deck = base_deck();
  deck.insert(deck.begin() + 3, "* a comment");
  deck.insert(deck.begin() + 5, "C another comment");
  {
    // The inner block destroys the first run, with its directory, before the second run is built.
    GeneratorRun run;
    const ReadOutcome out = read_deck(run, deck);
    EXPECT_EQ(out.ierr, 0) << out.messages;
    EXPECT_EQ(out.lincnt, 41);
  }
  deck.insert(deck.begin() + 1, "c lower case is not a comment, so the blank line is missing");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 1);
  EXPECT_NE(out.messages.find("NO BLANK LINE AT START OF \"CONTROL SECTION\"\n c lower case"), std::string::npos)
      << out.messages;
  EXPECT_EQ(out.lincnt, 2);
}

TEST(READPI, ColumnsBeyondEightyAreNotRead) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 2, std::string(80, ' ') + "NOT READ");
  GeneratorRun run;
  EXPECT_EQ(read_deck(run, deck).ierr, 0);
}

// The line report ends on the failing line also after a value line continued over two physical lines.
TEST(READPI, ContinuedSegmentRowShiftsTheReport) {
  std::vector<std::string> deck = base_deck();
  std::string first = "1 50";
  std::string second;
  // Pile number, count and 50 entries make 52 values, the most the line reader takes, so this is
  // also the longest segment row that can be accepted.
  for (int k = 0; k < 25; ++k) first += " 1";
  for (int k = 0; k < 25; ++k) second += " 1";
  set_line(deck, 33, first);
  deck.insert(deck.begin() + 33, second);  // the copy's line 34
  set_line(deck, 36, "1 5 0 0");            // tip/fix row, now the copy's line 36
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 1);
  EXPECT_EQ(out.lincnt, 36);
  EXPECT_EQ(run.pc().NSEGP(1), 50);
  // The report's bottom line is the refused tip/fix row.
  const std::vector<std::string> lines = run.message_lines();
  ASSERT_FALSE(lines.empty());
  // Fourteen characters are five columns of number, the three of " : " and the first six of the
  // row, which leaves any padding at the end out of the comparison.
  EXPECT_EQ(lines.back().substr(0, 14), "   36 : 1 5 0 ") << out.messages;
}

TEST(READPI, SpecialRowsUpToTheLimit) {
  for (const int rows : {499, 500}) {
    std::vector<std::string> deck = base_deck();
    std::vector<std::string> special(static_cast<std::size_t>(rows), "1 4 1 19 4 20 0 0 0 0 0");
    // Removes the one special row and the row of zeros that closes the table, so the table can be
    // built again with the wanted number of rows.
    deck.erase(deck.begin() + 38, deck.begin() + 40);
    deck.insert(deck.begin() + 38, special.begin(), special.end());
    // The closing row goes right behind the inserted ones and counts towards the limit: 499 rows
    // and the closing one make 500 and are accepted, while 500 rows would put it at 501.
    deck.insert(deck.begin() + 38 + rows, "0 0 0 0 0 0 0 0 0 0 0");
    GeneratorRun run;
    const ReadOutcome out = read_deck(run, deck);
    if (rows == 499) {
      EXPECT_EQ(out.ierr, 0) << out.messages;
      EXPECT_EQ(run.pc().NSPEC, 499);
    } else {
      // The end row is the 501st: refused before it is read.
      EXPECT_EQ(out.ierr, 1);
      EXPECT_NE(out.messages.find(" **** SR/READPI : SPEC NODE VALUES  NOW,MAX=  501  500"), std::string::npos);
      // The 38 lines before the table plus the 500 rows read. The closing row is not counted,
      // since the limit is checked before the read.
      EXPECT_EQ(out.lincnt, 38 + 500);
    }
  }
}

// Out-of-range control values are replaced and the reading goes on: factors of zero or below
// become 1, a negative JPRINT becomes 0 and a JECHO of 5 becomes 1. For the two switches the
// warning shows the value as given, not the corrected one.
TEST(READPI, FactorsAndSwitchesAreCorrected) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 4, "-5");
  set_line(deck, 5, "0");
  set_line(deck, 11, "-1");
  set_line(deck, 12, "5");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  EXPECT_EQ(run.pc().FORFAC, 1.0);
  EXPECT_EQ(run.pc().LENFAC, 1.0);
  EXPECT_EQ(run.pc().JPRINT, 0);
  EXPECT_EQ(run.pc().JECHO, 1);
  EXPECT_NE(out.messages.find("\n WARNING FROM SR/READPI :  JPRINT=   -1\n"), std::string::npos) << out.messages;
  EXPECT_NE(out.messages.find("\n WARNING FROM SR/READPI :  JECHO=    5\n"), std::string::npos);
}

TEST(READPI, MaterialWarningsLetTheReadingGoOn) {
  std::vector<std::string> deck = base_deck();
  // One row sets off three separate warnings: the shear modulus against E, the yield stress
  // against E, and the thermal expansion by itself. The first warning must not keep the others
  // from being written, and the error code stays 0.
  set_line(deck, 16, "1 2.1E8 6.0E7 1.0E4 78.5 2.0E-4");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  EXPECT_NE(out.messages.find(" WARNING FROM SR/READPI :  N,EMOD,GMOD=    1  2.1000E+08  6.0000E+07"),
            std::string::npos)
      << out.messages;
  EXPECT_NE(out.messages.find(" WARNING FROM SR/READPI :  N,EMOD,SIGYLD=    1  2.1000E+08  1.0000E+04"),
            std::string::npos);
  EXPECT_NE(out.messages.find(" WARNING FROM SR/READPI :  N,EPSTMP=    1  2.0000E-04"), std::string::npos);
}

TEST(READPI, UnitFactorsScaleEveryKind) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 4, "1000");   // FF
  set_line(deck, 5, "0.001");  // LF
  set_line(deck, 16, "1 2.1E5 8.1E4 355 78.5 1.2E-5");
  set_line(deck, 20, "1 1 1524 50 2 3 4 5 6");
  // This row has code 1, and the two inserted below have codes 2 and 3, so one read shows how the
  // scaling of the same value 1 depends on the code. The replacement comes first, as the
  // insertions move the lines after 39.
  set_line(deck, 39, "1 1 1 1 1 1 1 1 1 1 1");
  deck.insert(deck.begin() + 39, "2 2 1 1 2 1 1 1 1 1 1");
  deck.insert(deck.begin() + 40, "3 3 1 1 3 1 1 1 1 1 1");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  const wodrix::PILCTL& pc = run.pc();
  // Stress is force over length squared, 1000 / 0.001 / 0.001 = 1E9, and unit weight divides by
  // length once more, 1E12.
  const double ff = 1000.0, lf = 0.001, sf = ff / lf / lf, uw = sf / lf;
  // The comparison allows a few units in the last place, so the reader may multiply and divide in
  // another order than this test does.
  EXPECT_DOUBLE_EQ(pc.EMOD(1), 2.1e5 * sf);
  EXPECT_DOUBLE_EQ(pc.SIGYLD(1), 355 * sf);
  EXPECT_DOUBLE_EQ(pc.GAMMAT(1), 78.5 * uw);
  EXPECT_DOUBLE_EQ(pc.SECINP(1, 1), 1524 * lf);
  EXPECT_DOUBLE_EQ(pc.SECINP(3, 1), 2 * ff);
  // Bending and torsional stiffness scale with force times length squared, while the axial and
  // shear values around them take the force factor alone.
  EXPECT_DOUBLE_EQ(pc.SECINP(4, 1), 3 * ff * lf * lf);
  EXPECT_DOUBLE_EQ(pc.SECINP(5, 1), 4 * ff);
  EXPECT_DOUBLE_EQ(pc.SECINP(6, 1), 5 * ff * lf * lf);
  EXPECT_DOUBLE_EQ(pc.SECINP(7, 1), 6 * uw);
  EXPECT_DOUBLE_EQ(pc.SEGLEN(1), 36.0625 * lf);
  EXPECT_DOUBLE_EQ(pc.PTIP(3, 1), 36 * lf);
  // The first index is the value's place in the row, the second the special row. Under code 1 the
  // first value scales as force per length, 1000 / 0.001 = 1E6, and the fourth as force times
  // length.
  EXPECT_DOUBLE_EQ(pc.SPCVAL(1, 1), ff / lf);
  EXPECT_DOUBLE_EQ(pc.SPCVAL(4, 1), ff * lf);
  EXPECT_DOUBLE_EQ(pc.SPCVAL(1, 2), ff);
  EXPECT_DOUBLE_EQ(pc.SPCVAL(6, 2), ff * lf);
  // Under code 3 the third value is a length, and the fourth takes no factor at all.
  EXPECT_DOUBLE_EQ(pc.SPCVAL(3, 3), lf);
  EXPECT_DOUBLE_EQ(pc.SPCVAL(4, 3), 1.0);
  EXPECT_EQ(pc.NSPEC, 3);
}

TEST(READPI, SpringJustBelowZeroIsAccepted) {
  std::vector<std::string> deck = base_deck();
  // The check has a small tolerance: -1E-11 passes here, while -1E-9 is refused in the table of
  // errors.
  set_line(deck, 39, "1 4 1 1 1 0 0 -1E-11 0 0 0");
  GeneratorRun run;
  EXPECT_EQ(read_deck(run, deck).ierr, 0);
}

// With two sections omitted between 1 and 4, section 2 lies a quarter and section 3 three quarters
// of the way, not at thirds: the diameter runs from 1.0 to 2.0 and gives 1.25 and 1.75. The other
// section values follow the same fractions, such as 0.04 + 0.25 * 0.04 = 0.05 for the thickness.
TEST(READPI, OmittedSectionsAreInterpolatedAtHalfSteps) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 7, "4");
  set_line(deck, 8, "2");
  set_line(deck, 20, "1 1 1.0 0.04 0 0 0 0 0");
  deck.insert(deck.begin() + 20, "4 2 2.0 0.08 100 0 0 0 8");
  // Inserted after the section row on purpose: working from the bottom of the deck upwards keeps
  // the earlier position valid.
  deck.insert(deck.begin() + 16, "2 2.0E8 8.0E7 3.55E5 78.5 1.2E-5");  // material 2 for section 4
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  const wodrix::PILCTL& pc = run.pc();
  EXPECT_DOUBLE_EQ(pc.SECINP(1, 2), 1.25);
  EXPECT_DOUBLE_EQ(pc.SECINP(1, 3), 1.75);
  EXPECT_DOUBLE_EQ(pc.SECINP(2, 2), 0.05);
  EXPECT_DOUBLE_EQ(pc.SECINP(3, 3), 75.0);
  EXPECT_DOUBLE_EQ(pc.SECINP(7, 2), 2.0);
  // The omitted sections take the material of the section below them, not of the one above.
  EXPECT_EQ(pc.SECMAT(2), 1);
  EXPECT_EQ(pc.SECMAT(3), 1);
  EXPECT_EQ(pc.SECMAT(4), 2);
}

// Omitted piles are spaced evenly, here at thirds between piles 1 and 4, unlike the half steps of
// omitted sections. Head x runs from 0 to 3, so pile 2 has 1.0; tip z runs from 30 to 33, so pile
// 2 has 31.0.
TEST(READPI, OmittedPilesLieOnTheLinesBetweenTheirNeighbours) {
  std::vector<std::string> deck = base_deck();
  // Pile 1 is now 30 long while its segment stays at 36.0625. The reader accepts this, so it does
  // not compare the two lengths.
  set_line(deck, 28, "1 0 0 0 0 0 0 0 30");
  set_line(deck, 29, "4 0 0 3 6 -3 9 12 33");
  deck.erase(deck.begin() + 29, deck.begin() + 31);  // piles 2 and 3 omitted; the copy's lines shift by 2
  // Segment table: every pile now has a row; piles 2 and 3 are dummy piles.
  deck.insert(deck.begin() + 31, {"2 0", "3 0", "4 1 1"});
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  const wodrix::PILCTL& pc = run.pc();
  EXPECT_DOUBLE_EQ(pc.PHEAD(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(pc.PHEAD(2, 3), 4.0);
  EXPECT_DOUBLE_EQ(pc.PHEAD(3, 2), -1.0);
  EXPECT_DOUBLE_EQ(pc.PTIP(1, 3), 6.0);
  EXPECT_DOUBLE_EQ(pc.PTIP(3, 2), 31.0);
  EXPECT_EQ(pc.NSEGP(2), 0);
  EXPECT_EQ(pc.NSEGP(4), 1);
}

TEST(READPI, TipFixGapsKeepZero) {
  std::vector<std::string> deck = base_deck();
  // The two rows cover pile 1 and piles 3 to 4. Pile 2 falls in the gap, which is allowed and
  // leaves its codes at zero, whereas overlapping rows are refused. The tip code may be negative
  // and is stored with its sign.
  set_line(deck, 35, "1 1 -2 0");
  deck.insert(deck.begin() + 35, "3 4 2 0");
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  ASSERT_EQ(out.ierr, 0) << out.messages;
  EXPECT_EQ(run.pc().ICTIP(1), -2);
  EXPECT_EQ(run.pc().ICTIP(2), 0);
  EXPECT_EQ(run.pc().IFIX(2), 0);
  EXPECT_EQ(run.pc().ICTIP(4), 2);
}

TEST(READPI, LaterTemperatureRowsOverwriteEarlierOnes) {
  std::vector<std::string> deck = base_deck();
  // Placed after the row that sets 20 on nodes 1 to 19 of all four piles. It changes just nodes 5
  // and 6 of piles 2 and 3, so the checks look inside that block and right beside it, at pile 1
  // and at node 7.
  deck.insert(deck.begin() + 39, "2 3 5 6 4 30 0 0 0 0 0");
  GeneratorRun run;
  ASSERT_EQ(read_deck(run, deck).ierr, 0);
  EXPECT_DOUBLE_EQ(run.pc().TNODE(5, 1), 20.0);
  EXPECT_DOUBLE_EQ(run.pc().TNODE(5, 2), 30.0);
  EXPECT_DOUBLE_EQ(run.pc().TNODE(6, 3), 30.0);
  EXPECT_DOUBLE_EQ(run.pc().TNODE(7, 3), 20.0);
}

TEST(READPI, NoLoadVectorsNeedNoBlankLine) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 10, "0");
  deck.resize(40);
  GeneratorRun run;
  const ReadOutcome out = read_deck(run, deck);
  EXPECT_EQ(out.ierr, 0) << out.messages;
}

}  // namespace
