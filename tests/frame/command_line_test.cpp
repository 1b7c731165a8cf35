// Tests of the command line and argument file: keywords known and unknown, abbreviations, negation, types,
// quoting, problems and their messages, the argument file's sections, and the batch-mode answer.
#include "frame/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "platform/iostat.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Compares the whole name, so an abbreviation finds nothing here, unlike the frame's own HasArg.
// The result points into the context's argument list: look it up again after another parse or
// after fc is replaced.
const frame::ArgValue* stored(const frame::FrameContext& fc, std::string_view name) {
  for (const auto& a : fc.cmdline.args)
    if (a.name == name) return &a;
  return nullptr;
}

// The stored value text of an argument, or a marker when it is not stored or has no value.
std::string value_of(const frame::FrameContext& fc, std::string_view name) {
  const frame::ArgValue* a = stored(fc, name);
  if (a == nullptr) return "<not stored>";
  return a->value ? *a->value : "<no value>";
}

class CommandLine : public testing::Test {
 protected:
  // Held by pointer so that a test can swap in a fresh context halfway. Otherwise a second parse
  // in the same test works on what the first one stored, which the replacement and batch-mode
  // tests rely on.
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::string out;  // standard output of the last parse

  // The word list the window shell passes: the program name and the command text.
  std::int32_t parse(const std::string& command, std::string_view program = "TERLAN") {
    // The first word is fixed while the program name is a separate argument, so a test can pass an
    // empty program name without changing the word list.
    const std::vector<std::string> words{"TERLAN", command};
    testing::internal::CaptureStdout();
    const std::int32_t problems = frame::ParseCmdLine(*fc, program, words);
    out = testing::internal::GetCapturedStdout();
    return problems;
  }
};

// ---- what is stored -----------------------------------------------------------------------------------

struct StoreCase {
  // Becomes part of the test's name, so it must be unique within the list and hold letters and
  // digits only.
  const char* label;
  std::string command;
  std::string name;
  // None and an empty string are different results: /NOINTERFACE stores no value at all, while
  // /NAME='' stores an empty one.
  std::optional<std::string> value;
  // What this holds depends on the type: the position of a choice counted from 0 (HEADER=SHORT
  // gives 1) or -1 for a word that is not a choice, the value of an integer, 1 or 0 for a switch.
  // The file name and text cases expect 0.
  std::int64_t data;
  std::int32_t type;
};

class ParseCmdLineStores : public CommandLine, public testing::WithParamInterface<StoreCase> {};

// Each case must parse without a problem and without output. That includes /HEADER=XYZ: a word
// outside the choices is stored as given and is told apart by its data of -1 alone.
TEST_P(ParseCmdLineStores, StoresTheArgument) {
  const StoreCase& c = GetParam();
  EXPECT_EQ(parse(c.command), 0) << out;
  EXPECT_EQ(out, "");
  const frame::ArgValue* a = stored(*fc, c.name);
  ASSERT_NE(a, nullptr) << c.name;
  EXPECT_EQ(a->value, c.value);
  EXPECT_EQ(a->data, c.data);
  EXPECT_EQ(a->type, c.type);
}

using frame::ARG_CHOICE;
using frame::ARG_FILE_NAME;
using frame::ARG_INTEGER;
using frame::ARG_REAL;
using frame::ARG_SWITCH;
using frame::ARG_TEXT;

// An abbreviation may shorten each part between hyphens, so R-S finds READ-SUPERELEMENT. NO before
// a keyword stores NONE for the choice HEADER, OFF for a switch and no value for an integer. Where
// negation is not allowed, as with INTERFACE, the whole word NOINTERFACE is kept as an unknown
// text argument. An integer may be written as a real if it is whole: "1.0" keeps its text and gets
// data 1.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseCmdLineStores,
    testing::Values(
        StoreCase{"Executable", "/NAME=X", "EXECUTABLE", "TERLAN", 0, ARG_FILE_NAME},
        StoreCase{"NoHeader", "/NOHEADER /NAME=TERLAN", "HEADER", "NONE", 0, ARG_CHOICE},
        StoreCase{"Name", "/NOHEADER /NAME=TERLAN", "NAME", "TERLAN", 0, ARG_FILE_NAME},
        StoreCase{"AbbreviatedKeyword", "/HEA=SHORT", "HEADER", "SHORT", 1, ARG_CHOICE},
        StoreCase{"AbbreviatedChoice", "/HEADER=SH", "HEADER", "SHORT", 1, ARG_CHOICE},
        StoreCase{"NotAChoice", "/HEADER=XYZ", "HEADER", "XYZ", -1, ARG_CHOICE},
        StoreCase{"HyphenParts", "/R-S=3", "READ-SUPERELEMENT", "3", 3, ARG_INTEGER},
        StoreCase{"WholeReal", "/READ-SUPERELEMENT=1.0", "READ-SUPERELEMENT", "1.0", 1, ARG_INTEGER},
        StoreCase{"SwitchOn", "/FORCED-EXIT", "FORCED-EXIT", "ON", 1, ARG_SWITCH},
        StoreCase{"SwitchOff", "/NOFORCED-EXIT", "FORCED-EXIT", "OFF", 0, ARG_SWITCH},
        StoreCase{"NotNegatable", "/NOINTERFACE", "NOINTERFACE", std::nullopt, 0, ARG_TEXT},
        StoreCase{"NegatedInteger", "/NOREAD-SUPERELEMENT", "READ-SUPERELEMENT", std::nullopt, 0, ARG_INTEGER},
        StoreCase{"Unknown", "/RUN-MODE=batch", "RUN-MODE", "batch", 0, ARG_TEXT},
        StoreCase{"Apostrophes", "/NAME='a b'", "NAME", "a b", 0, ARG_FILE_NAME},
        StoreCase{"DoubleQuotes", "/NAME=\"a /b\"", "NAME", "a /b", 0, ARG_FILE_NAME},
        StoreCase{"EmptyQuotes", "/NAME=''", "NAME", "", 0, ARG_FILE_NAME},
        StoreCase{"Unterminated", "/NAME='a b", "NAME", "a b", 0, ARG_FILE_NAME},
        StoreCase{"BlanksAroundEquals", "/NAME = X", "NAME", "X", 0, ARG_FILE_NAME},
        StoreCase{"SlashEndsValue", "/NAME=A/HEADER=SHORT", "HEADER", "SHORT", 1, ARG_CHOICE},
        StoreCase{"LineInterface", "-line", "INTERFACE", "LINE", 0, ARG_CHOICE},
        // The second choice of the page-feed convention does not begin with "A", so "A" is not ambiguous.
        StoreCase{"FormFeedAbbreviated", "/PRINT-FORMFEED=A", "PRINT-FORMFEED", "ASCII", 0, ARG_CHOICE},
        StoreCase{"SecondWins", "/NAME=A /NAME=B", "NAME", "B", 0, ARG_FILE_NAME},
        StoreCase{"Positional", "a b c d", "ARG3", "c", 0, ARG_TEXT},
        StoreCase{"PositionalUpToSlash", "a/NAME=X", "ARG1", "a", 0, ARG_TEXT}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.label); });

// The exponent letter D is Fortran's double precision form: 1.5D1 is 1.5 times 10, exactly 15.0,
// so comparing for equality is sound.
TEST_F(CommandLine, RealValueIsStoredAsNumber) {
  EXPECT_EQ(parse("/EYEDIR-X=1.5D1"), 0);
  ASSERT_NE(stored(*fc, "EYEDIR-X"), nullptr);
  EXPECT_EQ(stored(*fc, "EYEDIR-X")->numeric, 15.0);
}

// The drop is silent: the Positional case above parses the same four words and expects no problem
// and no output.
TEST_F(CommandLine, FourthPositionalWordIsDropped) {
  parse("a b c d");
  EXPECT_EQ(value_of(*fc, "ARG1"), "a");
  EXPECT_EQ(value_of(*fc, "ARG2"), "b");
  EXPECT_EQ(stored(*fc, "ARG4"), nullptr);
  EXPECT_EQ(fc->cmdline.args.size(), 4u);  // EXECUTABLE and three positional words
}

// ---- problems -----------------------------------------------------------------------------------------

struct ProblemCase {
  const char* label;
  std::string command;
  // The return value of the parse, kept apart from the output because the two can differ: with
  // /ARGINFO=NONE the problem still counts though nothing is written.
  std::int32_t problems;
  std::string out;
};

class ParseCmdLineProblems : public CommandLine, public testing::WithParamInterface<ProblemCase> {};

// The output is compared whole, so an extra line, a changed order or a lost blank at a line's end
// fails the case.
TEST_P(ParseCmdLineProblems, CountsAndReports) {
  EXPECT_EQ(parse(GetParam().command), GetParam().problems);
  EXPECT_EQ(out, GetParam().out);
}

// The summary line in its singular form, which follows the message of a single problem. The case
// with two problems spells out the plural itself.
const std::string kOne = "Cmd.Line: 1 error in parsing of command line arguments.\n";

// Messages name the keyword in full even when it was abbreviated: /READ is reported as
// /READ-SUPERELEMENT. A value that was given is repeated in brackets after the keyword, and one
// that was not given leaves the brackets out. The percent signs case would break if the text were
// ever used as a printf format, since %s and %n would then be acted on.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseCmdLineProblems,
    testing::Values(
        ProblemCase{"Ambiguous", "/H", 1, "Cmd.Line: Ambiguous match: /H has been ignored.\n" + kOne},
        ProblemCase{"NotWhole", "/READ-SUPERELEMENT=1.5", 1,
                    "Cmd.Line: /READ-SUPERELEMENT(=1.5) must have an integer value.\n" + kOne},
        // The user's text is written as it stands.
        ProblemCase{"PercentSigns", "/READ-SUPERELEMENT=%s%n", 1,
                    "Cmd.Line: /READ-SUPERELEMENT(=%s%n) must have an integer value.\n" + kOne},
        ProblemCase{"IntegerWithoutValue", "/READ", 1, "Cmd.Line: /READ-SUPERELEMENT must have an integer value.\n" + kOne},
        ProblemCase{"NotNumerical", "/EYEDIR-Y=abc", 1, "Cmd.Line: /EYEDIR-Y(=abc) must have a numerical value.\n" + kOne},
        ProblemCase{"RealWithoutValue", "/EYEDIR-Z", 1, "Cmd.Line: /EYEDIR-Z must have a numerical value.\n" + kOne},
        ProblemCase{"ChoiceWithoutValue", "/HEADER", 1, "Cmd.Line: /HEADER must have a value.\n" + kOne},
        ProblemCase{"LineNotAlone", "-LX", 1, "Cmd.Line: -L must stand by itself.\n" + kOne},
        ProblemCase{"LongLineNotAlone", "-LINES", 1, "Cmd.Line: -LINE must stand by itself.\n" + kOne},
        ProblemCase{"LoneSlash", "/ /NAME=X", 1, "Cmd.Line: Missing command line argument after / \n" + kOne},
        // The missing value's own message is never written; the summary stands in for it.
        ProblemCase{"TrailingEquals", "/NAME=X /HEADER=", 1, kOne},
        ProblemCase{"Two", "/H /HEADER", 2,
                    "Cmd.Line: Ambiguous match: /H has been ignored.\nCmd.Line: /HEADER must have a value.\n"
                    "Cmd.Line: 2 errors in parsing of command line arguments.\n"},
        ProblemCase{"Silenced", "/ARGINFO=NONE /H", 1, ""}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.label); });

// Blanks after the equals sign count as no value. What was stored before it stays, the unfinished
// argument is not stored, and last_message holds the summary without its "Cmd.Line: " prefix.
TEST_F(CommandLine, TrailingEqualsEndsTheParse) {
  EXPECT_EQ(parse("/HEADER=SHORT /NAME=  "), 1);
  EXPECT_EQ(value_of(*fc, "HEADER"), "SHORT");
  EXPECT_EQ(stored(*fc, "NAME"), nullptr);
  EXPECT_EQ(fc->cmdline.last_message, "1 error in parsing of command line arguments.\n");
}

TEST_F(CommandLine, HundredFirstArgumentIsRefused) {
  std::string command;
  // EXECUTABLE takes one of the 100 places, so K1 to K99 fill the list and K100 is the one that is
  // refused.
  for (int i = 1; i <= 100; ++i) command += " /K" + std::to_string(i) + "=" + std::to_string(i);
  EXPECT_EQ(parse(command), 1);
  EXPECT_EQ(fc->cmdline.args.size(), frame::kMaxArgs);  // EXECUTABLE and K1 to K99
  EXPECT_EQ(stored(*fc, "K100"), nullptr);
  EXPECT_EQ(out, "Cmd.Line: Too many command line arguments. Max 100 allowed.\n" + kOne);
  // A name already stored is still replaced.
  parse("/K5=NEW");
  // Replacing needs no new place, so a full list does not stand in its way.
  EXPECT_EQ(value_of(*fc, "K5"), "NEW");
}

// Each name past the 100th is a problem of its own, counted in the summary, but its line is written once:
// 20,000 names give one line, not 19,901.
TEST_F(CommandLine, TooManyArgumentsIsSaidOnce) {
  std::string command;
  for (int i = 1; i <= 20000; ++i) command += " /K" + std::to_string(i) + "=" + std::to_string(i);
  // 99 of the names fit beside EXECUTABLE, which leaves 20000 - 99 = 19901 refused.
  EXPECT_EQ(parse(command), 19901);
  EXPECT_EQ(fc->cmdline.args.size(), frame::kMaxArgs);
  EXPECT_EQ(out, "Cmd.Line: Too many command line arguments. Max 100 allowed.\n"
                 "Cmd.Line: 19901 errors in parsing of command line arguments.\n");
}

// ALL is report level 2. The listing is searched for single lines because it holds other arguments
// too. An argument stored without a value must show as "(Not specified)" and not as an empty text.
TEST_F(CommandLine, ReportLevelAllListsEachStoredArgument) {
  parse("/ARGINFO=ALL /NAME=X /NOINTERFACE");
  EXPECT_EQ(fc->cmdline.report_level, 2);
  EXPECT_NE(out.find("     /NAME = X\n"), std::string::npos) << out;
  EXPECT_NE(out.find("     /NOINTERFACE = (Not specified)\n"), std::string::npos) << out;
}

// ---- words of the user's command line in the command text ---------------------------------------------

struct QuoteCase {
  const char* label;
  std::string word;
  std::optional<std::string> want;  // none: the value cannot be quoted
};

// These cases look at the quoting alone, with no context and no parse. The round trip tests
// further down check that the tokenizer agrees with it.
class CommandTextWord : public testing::TestWithParam<QuoteCase> {};

TEST_P(CommandTextWord, QuotesWhatTheTokenizerWouldCutOrTake) {
  EXPECT_EQ(frame::command_text_word(GetParam().word), GetParam().want);
}

// Only the value after the equals sign is quoted. It needs quotes when it is empty, holds a blank
// or a slash, or begins with a quote character. Double quotes are used unless the value holds one,
// then apostrophes. So a"b'c goes through bare, while it's "x" has a blank and both quote
// characters, which leaves no quote to put around it.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandTextWord,
    testing::Values(QuoteCase{"Plain", "/RUN-MODE=BATCH", "/RUN-MODE=BATCH"},
                    QuoteCase{"Positional", "input.dat", "input.dat"},
                    QuoteCase{"NoValue", "/NOHEADER", "/NOHEADER"},
                    QuoteCase{"Empty", "/STRUCTURE-TYPE=", "/STRUCTURE-TYPE=\"\""},
                    QuoteCase{"Blank", "/NAME=a b", "/NAME=\"a b\""},
                    QuoteCase{"Path", "/ARGFILE=run/args.txt", "/ARGFILE=\"run/args.txt\""},
                    QuoteCase{"DoubleQuoteInside", "/TITLE=say \"hi\"", "/TITLE='say \"hi\"'"},
                    QuoteCase{"LeadingApostrophe", "/TITLE='x", "/TITLE=\"'x\""},
                    QuoteCase{"LeadingDoubleQuote", "/TITLE=\"x", "/TITLE='\"x'"},
                    // Both quote characters inside a value that needs no quotes stay as they are.
                    QuoteCase{"BothQuotesNoBlank", "/TITLE=a\"b'c", "/TITLE=a\"b'c"},
                    QuoteCase{"BothQuotesAndBlank", "/TITLE=it's \"x\"", std::nullopt},
                    QuoteCase{"BothQuotesEmptyLead", "/TITLE='a\"", std::nullopt}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.label); });

// What the tokenizer reads back from the command text is the value the user gave, and the next word
// stays a word of its own.
class CommandTextRoundTrip : public CommandLine, public testing::WithParamInterface<std::string> {};

// The word stands between other arguments so that a quoting mistake shows up. With an empty value
// and no quotes the text would read "/STRUCTURE-TYPE= input.dat"; blanks after the equals sign are
// skipped, so input.dat would become the value and ARG1 would be lost.
TEST_P(CommandTextRoundTrip, ValueComesBackAndTheNextWordStaysPositional) {
  const auto word = frame::command_text_word("/STRUCTURE-TYPE=" + GetParam());
  ASSERT_TRUE(word.has_value());
  EXPECT_EQ(parse("/NOHEADER /NAME=TERLAN " + *word + " input.dat"), 0) << out;
  EXPECT_EQ(value_of(*fc, "STRUCTURE-TYPE"), GetParam());
  EXPECT_EQ(value_of(*fc, "ARG1"), "input.dat");
}

// Every value here must be one that can be quoted, or the check on the word stops the test. No
// name function is given, so the tests are numbered by their place in the list.
INSTANTIATE_TEST_SUITE_P(Values, CommandTextRoundTrip,
                         testing::Values("", "JACKET", "a b", "run/x", "say \"hi\"", "it's", "'x", "\"x",
                                         "a\"b'c"));

// The refused words are set by hand here, and the parse reports them. The word counts as a problem
// in the return value, but no summary line follows its message, unlike the problems of the command
// text itself.
TEST_F(CommandLine, UnquotableWordIsRefusedAndCounted) {
  fc->cmdline.refused_words = {"/TITLE=it's \"x\""};
  EXPECT_EQ(parse("/NOHEADER /NAME=TERLAN input.dat"), 1);
  EXPECT_EQ(out, "Cmd.Line: /TITLE=it's \"x\" has been ignored: its value holds both quote characters.\n");
  EXPECT_EQ(stored(*fc, "TITLE"), nullptr);
  EXPECT_EQ(value_of(*fc, "ARG1"), "input.dat");
  // The parse must empty the list, so that the same word is not there to be reported by a later
  // parse on this context.
  EXPECT_TRUE(fc->cmdline.refused_words.empty());

  // Counted also when the command line silences the messages.
  fc = std::make_unique<frame::FrameContext>();
  fc->cmdline.refused_words = {"/TITLE=it's \"x\""};
  EXPECT_EQ(parse("/ARGINFO=NONE"), 1);
  EXPECT_EQ(out, "");
}

// ---- asking for arguments -----------------------------------------------------------------------------

TEST_F(CommandLine, AsksForArgumentsByAbbreviation) {
  // The ten-letter name is longer than the first buffer below, and the two positional words make
  // the abbreviation ARG ambiguous.
  parse("/NAME=ABCDEFGHIJ first second");
  EXPECT_EQ(frame::HasArg(*fc, "NAME"), 1);
  // Blanks at the end of the name asked for are ignored, as in a fixed-length Fortran text.
  EXPECT_EQ(frame::HasArg(*fc, "NA  "), 1);
  // An ambiguous abbreviation counts as not given here. ARGVAL tells the two apart by its status.
  EXPECT_EQ(frame::HasArg(*fc, "ARG"), 0);  // ARG1 and ARG2
  EXPECT_EQ(frame::HasArg(*fc, "PREFIX"), 0);

  std::int32_t status = 9;
  // Five places for a ten-letter value: the first five letters are returned, and the status says
  // that the value was cut. The buffer has no closing null, so its length must be given when a
  // string is made from it.
  std::array<char, 5> shortText{};
  frame::ARGVAL(*fc, "NAME", shortText, status);
  EXPECT_EQ(status, frame::kArgValueCut);
  EXPECT_EQ(std::string(shortText.data(), 5), "ABCDE");

  std::array<char, 12> text{};
  frame::ARGVAL(*fc, "ARG2", text, status);
  EXPECT_EQ(status, frame::kArgFound);
  // A value shorter than the buffer is filled up with blanks: six letters and six blanks make 12.
  EXPECT_EQ(std::string(text.data(), 12), "second      ");
  frame::ARGVAL(*fc, "ARG", text, status);
  EXPECT_EQ(status, frame::kArgAmbiguous);
  frame::ARGVAL(*fc, "PREFIX", text, status);
  EXPECT_EQ(status, frame::kArgNotGiven);
  // An argument that was not given leaves a blank buffer, so nothing of "second" from the earlier
  // call remains.
  EXPECT_EQ(std::string(text.data(), 12), std::string(12, ' '));
}

// A pointer argument keeps its address in data and has no text. HasArg therefore finds it, while
// asking for its value gives the same status as an argument that was not given.
TEST_F(CommandLine, PointerArgumentHasNoValue) {
  int window = 0;
  frame::SetArgPointer(*fc, "HWND", &window);
  const frame::ArgValue* a = stored(*fc, "HWND");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, 5);
  // The address goes through an integer type of pointer size first, so the comparison with the
  // 64-bit field loses no bits.
  EXPECT_EQ(a->data, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&window)));
  EXPECT_EQ(frame::HasArg(*fc, "HWND"), 1);
  std::int32_t status = 0;
  frame::GetArgValue(*fc, "HWND", status);
  EXPECT_EQ(status, frame::kArgNotGiven);
}

TEST_F(CommandLine, KeepsTheWholeCommandLine) {
  parse("/NOHEADER /NAME=TERLAN");
  std::array<char, 40> text{};
  frame::CMDLIN(*fc, text);
  // The text is 31 characters long in a buffer of 40, so the blanks at its end are trimmed before
  // comparing. The two blanks at the front belong to the stored command line and must stay.
  EXPECT_EQ(platform::trimmed(std::string_view(text.data(), text.size())), "  TERLAN /NOHEADER /NAME=TERLAN");
}

// The answer is -1 for batch and 0 otherwise, and the letter case of the value does not matter. It
// is kept once given, so the second parse, which replaces RUN-MODE with LINE, no longer changes
// it.
TEST_F(CommandLine, BatchModeIsAskedOnce) {
  parse("/RUN-MODE=batch");
  EXPECT_EQ(frame::BATMOD(*fc), -1);
  parse("/RUN-MODE=LINE");
  EXPECT_EQ(frame::BATMOD(*fc), -1);  // the first answer holds for the run

  // The kept answer belongs to its context and is not shared: this one has parsed nothing and
  // answers 0 while fc still holds -1.
  auto other = std::make_unique<frame::FrameContext>();
  EXPECT_EQ(frame::BATMOD(*other), 0);
  fc = std::move(other);
  parse("/RUN-MODE=BATCHES");
  EXPECT_EQ(frame::BATMOD(*fc), 0);
}

// ---- argument file ------------------------------------------------------------------------------------

class ArgFile : public CommandLine {
 protected:
  // Must stay declared before here: members are built in order, so the directory exists when here
  // enters it, and they are destroyed in reverse, so here goes first.
  testsupport::TempDir dir;
  testsupport::ChangeDir here{dir.path()};  // a file name holds no "/", which would end the value
  // Returns the bare name, which works because the test runs inside the directory. The name is the
  // same at each call, so a test has one argument file at a time.
  std::string file(std::string_view contents) {
    testsupport::write_file(dir.file("args.txt"), contents);
    return "args.txt";
  }
};

// Lines count only under the heading of the program or of the family, and the heading may be in
// lower case. A line may begin with blanks and may have or leave out its slash. Empty lines are no
// problem.
TEST_F(ArgFile, AppliesTheProgramsAndTheFamilysSections) {
  const std::string path = file(
      "NAME=BEFORE\n"
      "[TERLAN]\n"
      "  RUN-MODE=BATCH\n"
      "/PREFIX=P1\n"
      "\n"
      "[OTHER]\n"
      "STATUS=OLD\n"
      "[quaro]\n"
      "HEADER=SHORT\n");
  EXPECT_EQ(parse("/ARGFILE=" + path), 0) << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(value_of(*fc, "RUN-MODE"), "BATCH");
  EXPECT_EQ(value_of(*fc, "PREFIX"), "P1");
  EXPECT_EQ(value_of(*fc, "HEADER"), "SHORT");
  // NAME stands before the first heading and STATUS under another program's heading, so neither
  // may be stored.
  EXPECT_EQ(stored(*fc, "NAME"), nullptr);
  EXPECT_EQ(stored(*fc, "STATUS"), nullptr);
  EXPECT_EQ(frame::BATMOD(*fc), -1);
}

// The file fills in what the command line left open: NAME is given in both and keeps CMD, while
// PREFIX comes from the file.
TEST_F(ArgFile, CommandLineBeatsTheFile) {
  const std::string path = file("[TERLAN]\nNAME=X\nPREFIX=FROMFILE\n");
  parse("/NAME=CMD /ARGFILE=" + path);
  EXPECT_EQ(value_of(*fc, "NAME"), "CMD");
  EXPECT_EQ(value_of(*fc, "PREFIX"), "FROMFILE");
  EXPECT_EQ(fc->cmdline.override_flag, 1);
}

// Problems in the file add to the return value, but no summary line follows them. The ambiguous H
// gives two lines, the reason with a slash added and then the line as written, yet counts once: H
// and NAME= make 2.
TEST_F(ArgFile, ReportsLinesItCannotInterpret) {
  const std::string path = file("[TERLAN]\nH\nNAME=\n");
  EXPECT_EQ(parse("/ARGFILE=" + path), 2);
  EXPECT_EQ(out,
            "Cmd.Line: Ambiguous match: /H has been ignored.\nCannot interpret: H\n"
            "Cannot interpret: NAME=\n");
}

// The tail of an over-long line must not be read as a line of its own.
TEST_F(ArgFile, OverLongLineIsSkippedWhole) {
  // The nine characters of /PREFIX=P and 246 blanks make 255, so /RUN-MODE=BATCH begins at the
  // 256th. Were that tail taken as a line of its own, the batch answer below would be -1 instead
  // of 0.
  const std::string path = file("[TERLAN]\n/PREFIX=P" + std::string(246, ' ') + "/RUN-MODE=BATCH" +
                                std::string(30, ' ') + "\n/NAME=AFTER\n");
  EXPECT_EQ(parse("/ARGFILE=" + path), 1);
  EXPECT_EQ(frame::BATMOD(*fc), 0);
  EXPECT_EQ(stored(*fc, "PREFIX"), nullptr);
  EXPECT_EQ(value_of(*fc, "NAME"), "AFTER");
  // Searching backwards from position 0 can match only at the start, so this tests what the output
  // begins with.
  EXPECT_EQ(out.rfind("Cannot interpret: /PREFIX=P", 0), 0u) << out;
}

// A line that the record layer cannot read whole (no line end within its limit) ends the reading of the
// file: the rest of such a line cannot be found. The run goes on with what was read before it.
struct UnreadableCase {
  const char* label;
  std::string path;      // empty: the file written from contents
  std::string contents;
  std::string want_out;  // after the file's name
};

class ArgFileUnreadable : public ArgFile, public testing::WithParamInterface<UnreadableCase> {};

// The parse must come to an end, count one problem and keep what the command line gave. The
// message gives the line number and the file in place of the line's text.
TEST_P(ArgFileUnreadable, ReportsTheLineAndStopsReading) {
  const UnreadableCase& c = GetParam();
  const std::string path = c.path.empty() ? file(c.contents) : c.path;
  // The path is quoted because /dev/zero holds slashes, and a slash outside quotes would end the
  // value.
  EXPECT_EQ(parse("/PREFIX=CMD /ARGFILE=\"" + path + "\""), 1) << out;
  EXPECT_EQ(out, "Cannot interpret: " + c.want_out + "\n");
  EXPECT_EQ(value_of(*fc, "PREFIX"), "CMD");
  EXPECT_EQ(fc->cmdline.override_flag, 1);
  // Only the files written here have a good line ahead of the unreadable one; the device has
  // nothing to keep.
  if (c.path.empty()) {
    EXPECT_EQ(value_of(*fc, "NAME"), "BEFORE");
    EXPECT_EQ(stored(*fc, "STATUS"), nullptr) << "nothing after the unreadable line is read";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ArgFileUnreadable,
    testing::Values(UnreadableCase{"DevZero", "/dev/zero", "", "line 1 of /dev/zero: 22:INPUT RECORD TOO LONG"},
                    UnreadableCase{"NoLineEndAfterASection", "",
                                   "[TERLAN]\nNAME=BEFORE\n" + std::string(70000, 'A'),
                                   "line 3 of args.txt: 22:INPUT RECORD TOO LONG"},
                    UnreadableCase{"LongLineBeforeMoreLines", "",
                                   "[TERLAN]\nNAME=BEFORE\n/PREFIX=" + std::string(70000, 'A') + "\nSTATUS=OLD\n",
                                   "line 3 of args.txt: 22:INPUT RECORD TOO LONG"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.label); });

// A FIFO or a socket as the argument file is refused at once, where its read would wait for ever for a
// writer: one problem, told at the default report level with the status text; the run goes on with the
// command line's own arguments.
class ArgFileNotAFile : public ArgFile, public testing::WithParamInterface<const char*> {};

TEST_P(ArgFileNotAFile, IsRefusedWithItsReason) {
  // Made a string first: comparing the parameter itself with "Fifo" would compare addresses and
  // not letters.
  const std::string kind = GetParam();
  const std::string path = "args.in";
  const std::string where = dir.file(path);
  // Nothing ever writes to the FIFO or socket, so a parse that tried to read it would hang here
  // and not fail. If it cannot be made, the test stops before the parse.
  ASSERT_TRUE(kind == "Fifo" ? testsupport::make_fifo(where) : testsupport::make_socket(where)) << where;
  EXPECT_EQ(parse("/PREFIX=CMD /ARGFILE=" + path), 1) << out;
  EXPECT_EQ(out, "Arg. file : args.in cannot be read: 51:INCONSISTENT FILE ORGANIZATION\n");
  EXPECT_EQ(value_of(*fc, "PREFIX"), "CMD");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArgFileNotAFile, testing::Values("Fifo", "Socket"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(ArgFile, ReportLevelAllNamesTheFile) {
  const std::string path = file("[TERLAN]\nRUN-MODE=BATCH\n");
  parse("/ARGINFO=ALL /ARGFILE=" + path);
  // The file is named twice: once in the listing as an argument like any other, and once when its
  // reading begins. The arguments it supplies are listed in the same form as those of the command
  // line.
  EXPECT_NE(out.find("     /ARGFILE = " + path + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Reading arg. file: " + path + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("     /RUN-MODE = BATCH\n"), std::string::npos) << out;

  // A new context, so that nothing stored from the first file is there when the absent one is
  // asked for.
  auto other = std::make_unique<frame::FrameContext>();
  fc = std::move(other);
  parse("/ARGINFO=ALL /ARGFILE=" + std::string("missing.txt"));
  EXPECT_NE(out.find("Arg. file : " + std::string("missing.txt") + " not found\n"), std::string::npos) << out;
}

// The word list still begins with TERLAN, so it is the program name handed to the parse that
// decides whether the argument file is read.
TEST_F(ArgFile, NoProgramNameReadsNoFile) {
  const std::string path = file("[TERLAN]\nNAME=X\n");
  parse("/ARGFILE=" + path, "");
  EXPECT_EQ(stored(*fc, "NAME"), nullptr);
}

}  // namespace

// ---- through the program road -------------------------------------------------------------------------

namespace road {

// The identification callback handed to run_program. The spans are the caller's buffers, and each
// one is either given a text or blanked, so none keeps old contents.
void ident(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
           std::span<char> notes, std::span<char> release) {
  platform::assign_text(name, "TERLAN");
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

// Copies of what the body saw, taken while it runs, so that the checks afterwards do not need the
// context.
struct Seen {
  std::int32_t batch = 0;
  std::string name;
  // True when STATUS was stored. In these tests STATUS appears only under [OTHER], so it shows
  // that a foreign section was applied.
  bool other_section = false;
};

// Runs the road of TERLAN with a body that only looks at the stored arguments.
int run(std::vector<std::string> args, Seen& seen, std::string& out) {
  std::vector<std::string> words{"TERLAN"};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers refer to the letters inside words, so words must be complete before this point
  // and must not change until run_program returns.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // As for main, the array ends with a null pointer that the count leaves out.
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const int status = frame::run_program(static_cast<int>(words.size()), argv.data(), "TERLAN", ident,
                                        [&seen](frame::FrameContext& fc) {
                                          seen.batch = frame::BATMOD(fc);
                                          seen.name = value_of(fc, "NAME");
                                          seen.other_section = stored(fc, "STATUS") != nullptr;
                                        });
  out = testing::internal::GetCapturedStdout();
  return status;
}

}  // namespace road

TEST(ProgramRoad, ArgumentFileInAnEmptyDirectory) {
  testsupport::TempDir dir;
  testsupport::ChangeDir here(dir.path());
  testsupport::write_file(dir.file("args.txt"), "[TERLAN]\nRUN-MODE=BATCH\n[OTHER]\nNAME=X\nSTATUS=OLD\n");
  road::Seen seen;
  std::string out;
  EXPECT_EQ(road::run({"/ARGINFO=ALL", "/ARGFILE=args.txt"}, seen, out), 0);
  EXPECT_NE(out.find("     /ARGFILE = args.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Reading arg. file: args.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("     /RUN-MODE = BATCH\n"), std::string::npos) << out;
  EXPECT_EQ(seen.batch, -1);
  // No /NAME is given, so TERLAN comes from run_program itself. X here would mean that the [OTHER]
  // section had been applied.
  EXPECT_EQ(seen.name, "TERLAN");
  EXPECT_FALSE(seen.other_section);
}

// A problem on the command line does not fail the run: the keyword is reported and dropped, the
// body is still called, and the status is 0.
TEST(ProgramRoad, AmbiguousKeywordIsIgnored) {
  testsupport::TempDir dir;
  testsupport::ChangeDir here(dir.path());
  road::Seen seen;
  std::string out;
  EXPECT_EQ(road::run({"/H"}, seen, out), 0);
  EXPECT_NE(out.find("Cmd.Line: Ambiguous match: /H has been ignored.\n"), std::string::npos) << out;
  EXPECT_EQ(seen.batch, 0);
}

// ---- the analysis program itself ----------------------------------------------------------------------

namespace {

// Runs of the real program in an empty directory, with a config home of its own. The analysis ends on the
// missing input file TERLAN.INP, which shows that the frame ran through to the program's own work.
struct ProgramCase {
  const char* label;
  std::vector<std::string> args;
  // Sets up the directory before the run. It may be null, in which case the directory holds just
  // the config home.
  std::function<void(const testsupport::TempDir&)> prepare;
  int status;
  std::vector<std::string> out_lines;  // in this order on standard output
  std::string not_out;                 // never on standard output
  // None leaves standard error unchecked. An empty string would instead demand that nothing was
  // written there.
  std::optional<std::string> err;      // the whole of standard error, when given
};

class TerlanProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(TerlanProgram, RunsWithTheCommandLine) {
  const ProgramCase& c = GetParam();
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.file("xdg"));
  if (c.prepare) c.prepare(dir);
  // Both home variables lead into the temporary directory, so the settings of whoever runs the
  // tests cannot affect the result.
  const testsupport::RunResult r = testsupport::run_program(
      testsupport::terlan_exe(), c.args, dir.path(),
      {{"XDG_CONFIG_HOME", dir.file("xdg")}, {"HOME", dir.file("xdg")}, {"BELSKARN_HOME", ""}, {"QUARO_HOME", ""}});
  EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
  // Each search begins where the last line was found, which enforces the order. A line that is not
  // found leaves the position alone, so the ones after it are still checked and reported.
  std::size_t from = 0;
  for (const auto& line : c.out_lines) {
    const auto at = r.out.find(line + "\n", from);
    EXPECT_NE(at, std::string::npos) << line << " in:\n" << r.out;
    if (at != std::string::npos) from = at + line.size();
  }
  // An empty text is found at position 0 of any string, so without this test a case with nothing
  // to exclude would fail.
  if (!c.not_out.empty()) {
    EXPECT_EQ(r.out.find(c.not_out), std::string::npos) << r.out;
  }
  if (c.err) {
    EXPECT_EQ(r.err, *c.err);
  }
}

void argument_file(const testsupport::TempDir& dir) {
  // NAME=X stands in another program's section so that "/NAME = X" in the listing would show that
  // the wrong section was read.
  testsupport::write_file(dir.file("args.txt"), "[TERLAN]\nRUN-MODE=BATCH\n[OTHER]\nNAME=X\n");
}

// A message log that can neither be created nor moved aside: both names are directories holding a file.
void log_blocked(const testsupport::TempDir& dir) {
  // The file inside matters: a directory that is not empty can be neither replaced by a rename nor
  // removed by a plain delete, so both names stay taken.
  for (const char* name : {"TERLAN.MLG", "TERLAN.MLG.bak"}) {
    std::filesystem::create_directories(dir.file(name));
    testsupport::write_file(dir.file(name) + "/keep", "kept\n");
  }
}

// The first two runs get past the command line and end with the file-not-found status as their
// exit status, the ambiguous keyword notwithstanding. The last one ends earlier, on its message
// log, with status 1; its standard error is fixed and therefore compared whole.
INSTANTIATE_TEST_SUITE_P(
    Runs, TerlanProgram,
    testing::Values(
        ProgramCase{"ArgumentFile",
                    {"/ARGINFO=ALL", "/ARGFILE=args.txt"},
                    argument_file,
                    platform::iostat::kFileNotFound,
                    {"     /ARGFILE = args.txt", "Reading arg. file: args.txt", "     /RUN-MODE = BATCH"},
                    "/NAME = X",
                    std::nullopt},
        ProgramCase{"AmbiguousKeyword",
                    {"/H"},
                    nullptr,
                    platform::iostat::kFileNotFound,
                    {"Cmd.Line: Ambiguous match: /H has been ignored."},
                    "",
                    std::nullopt},
        ProgramCase{"LogCannotBeCreated", {"/RUN-MODE=BATCH"}, log_blocked, 1, {}, "",
                    std::string("TERLAN cannot make the new file TERLAN.MLG: it is a directory, left as it stands\n"
                                "Error: Error opening TERLAN.MLG\n")}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.label); });

}  // namespace
