// The analysis deck's page (docs/terlan-input.md) against the analysis as it is:
// - every location code that the input reader passes to its line reads, found by scanning the reader's
//   source, has its row on the page with the names of its values;
// - every line the annotated example decks read is named by a comment line above it; the code the comment
//   gives is on the page with the names the comment gives, and a value line whose last value is replaced by
//   a letter makes the analysis report exactly that code;
// - the annotated decks give the files and listings of the same decks without their comment lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = testsupport::source_dir();
const std::string kPage = kRoot + "/docs/terlan-input.md";

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// ---- location codes as the reader passes them ----------------------------------------------------------

// A location code: a number, or a family base + index ("220 + k": 221, 222, ...).
struct Code {
  int base = 0;
  std::string index;  // empty for a number
  std::string key() const { return index.empty() ? std::to_string(base) : std::to_string(base) + " + " + index; }
  bool operator<(const Code& o) const { return key() < o.key(); }
};

// The line reads of the reader: the methods of its InputPass that take a location code first, and whether
// they read values (the others read text lines).
const std::map<std::string, bool> kReads = {{"values", true},  {"one_real", true},     {"one_integer", true},
                                            {"scaled", true},  {"text", false},        {"skip", false},
                                            {"section", false}, {"trimmed_text", false}, {"read_failed", false}};

std::optional<Code> code_of(const std::string& expression) {
  static const std::regex number(R"(^(\d+)$)");
  static const std::regex family(R"(^(\d+)\s*\+\s*([a-z]\w*)$)");
  std::smatch m;
  if (std::regex_match(expression, m, number)) return Code{std::stoi(m[1]), ""};
  if (std::regex_match(expression, m, family)) return Code{std::stoi(m[1]), m[2]};
  return std::nullopt;
}

struct ScannedCodes {
  std::set<Code> all;
  std::set<Code> values;  // codes of value lines
  std::vector<std::string> unresolved;
};

// Scans every source of the analysis' model layer for calls of a line read on an InputPass object and takes
// the location code each passes: a number, a number plus a loop index, or a name assigned one of these in
// the same file. Anything else is kept as unresolved, so that no code can escape the scan.
ScannedCodes scan_reader() {
  ScannedCodes found;
  static const std::regex object(R"(InputPass\s*&?\s*(\w+)\s*[(;,)])");
  for (const auto& entry : fs::directory_iterator(kRoot + "/terlan/model")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string src = testsupport::read_file(entry.path().string());
    std::set<std::string> objects;
    for (auto it = std::sregex_iterator(src.begin(), src.end(), object); it != std::sregex_iterator(); ++it) {
      objects.insert((*it)[1]);
    }
    for (const std::string& name : objects) {
      const std::regex call("\\b" + name + "\\.(\\w+)\\(\\s*([^,)]*)");
      for (auto it = std::sregex_iterator(src.begin(), src.end(), call); it != std::sregex_iterator(); ++it) {
        const auto read = kReads.find((*it)[1]);
        if (read == kReads.end()) continue;
        const std::string expression = testsupport::trim_blanks((*it)[2].str());
        std::vector<std::string> candidates{expression};
        if (std::regex_match(expression, std::regex(R"([a-z_]\w*)"))) {
          candidates.clear();
          const std::regex assigned("\\b" + expression + "\\s*=\\s*([^;]+);");
          for (auto a = std::sregex_iterator(src.begin(), src.end(), assigned); a != std::sregex_iterator(); ++a) {
            candidates.push_back(testsupport::trim_blanks((*a)[1].str()));
          }
          if (candidates.empty()) candidates.push_back(expression);
        }
        for (const std::string& c : candidates) {
          const std::optional<Code> code = code_of(c);
          if (!code) {
            found.unresolved.push_back(entry.path().filename().string() + ": " + (*it).str());
            continue;
          }
          found.all.insert(*code);
          if (read->second) found.values.insert(*code);
        }
      }
    }
  }
  return found;
}

// ---- the page's rows -----------------------------------------------------------------------------------

// A row of the tables under "Every line by location code": the codes of its first cell (the numbers in
// front of any parenthesis, and a family "(B + i"), and the whole row's text.
struct PageRow {
  std::vector<int> numbers;
  std::optional<Code> family;
  std::string text;
};

std::vector<PageRow> page_rows(const std::string& page) {
  std::vector<PageRow> rows;
  bool inside = false;
  static const std::regex number(R"(\d+)");
  static const std::regex family(R"(\((\d+)\s*\+\s*([a-z]))");
  for (const std::string& line : testsupport::lines_of(page)) {
    if (line.starts_with("## ")) inside = line == "## Every line by location code";
    if (!inside || !line.starts_with("| ")) continue;
    const std::string cell = line.substr(2, line.find('|', 2) - 2);
    PageRow row;
    row.text = line;
    const std::string front = cell.substr(0, cell.find('('));
    for (auto it = std::sregex_iterator(front.begin(), front.end(), number); it != std::sregex_iterator(); ++it) {
      row.numbers.push_back(std::stoi(it->str()));
    }
    std::smatch m;
    if (std::regex_search(cell, m, family)) row.family = Code{std::stoi(m[1]), m[2]};
    if (!row.numbers.empty() || row.family) rows.push_back(row);
  }
  return rows;
}

// The text of the rows the page gives for a code of the reader: a number's rows, or a family's.
std::string rows_for(const std::vector<PageRow>& rows, const Code& code) {
  std::string text;
  for (const PageRow& r : rows) {
    const bool hit = code.index.empty()
                         ? std::find(r.numbers.begin(), r.numbers.end(), code.base) != r.numbers.end()
                         : r.family && r.family->base == code.base && r.family->index == code.index;
    if (hit) text += r.text + "\n";
  }
  return text;
}

// The page's rows for a line read under location c: the rows that name c itself, else those of the family
// with the largest base below c.
std::string rows_for_line(const std::vector<PageRow>& rows, int c) {
  if (std::string exact = rows_for(rows, Code{c, ""}); !exact.empty()) return exact;
  std::optional<Code> best;
  for (const PageRow& r : rows) {
    if (r.family && r.family->base < c && (!best || r.family->base > best->base)) best = r.family;
  }
  return best ? rows_for(rows, *best) : "";
}

// The reader's code under which it reads a line at location c: c itself, else the family with the largest
// base below c.
std::optional<Code> reader_code(const ScannedCodes& scanned, int c) {
  if (scanned.all.count(Code{c, ""}) != 0) return Code{c, ""};
  std::optional<Code> best;
  for (const Code& k : scanned.all) {
    if (!k.index.empty() && k.base < c && (!best || k.base > best->base)) best = k;
  }
  return best;
}

// ---- what the page must name for each code of the reader ----------------------------------------------

const std::map<std::string, std::vector<std::string>> kNames = {
    {"100", {"TITLE"}},
    {"105", {"FFORCE"}},
    {"110", {"FLENGT"}},
    {"115", {"NPH"}},
    {"120", {"NLPH"}},
    {"125", {"JACK"}},
    {"126", {"LOAPIL"}},
    {"130", {"LAYER"}},
    {"135", {"NSDSP"}},
    {"140", {"NUMVEC"}},
    {"145", {"ISTART"}},
    {"150", {"ISECM"}},
    {"155", {"IPRT1"}},
    {"160", {"JECHO"}},
    {"165", {"MISC(1)", "MISC(2)", "MISC(3)", "MISC(4)", "MISC(5)", "MISC(1-5)"}},
    {"166", {}},
    {"167", {"MFDIR"}},
    {"168", {"MFNAME"}},
    {"169", {"MFFORM"}},
    {"170", {}},
    {"171", {"ALFA"}},
    {"172", {"BETA"}},
    {"173", {"DELTAX"}},
    {"174", {"DELTAY", "DELTAZ"}},
    {"174 + i",
     {"COS(1,1)", "COS(1,2)", "COS(1,3)", "COS(2,1)", "COS(2,2)", "COS(2,3)", "COS(3,1)", "COS(3,2)", "COS(3,3)"}},
    {"200", {}},
    {"205", {"INTER"}},
    {"210", {"DISTIN"}},
    {"215", {}},
    {"220 + k", {"SCOURL"}},
    {"300", {}},
    {"305", {"IFRC"}},
    {"310", {}},
    {"320 + k", {"PFX", "PFY", "PFZ", "PFFX", "PFFY", "PFFZ"}},
    {"400", {}},
    {"405", {"ACCX", "ACCY", "ACCZ"}},
    {"410", {}},
    {"420 + k", {"NUMINC", "KEEP", "VECFAC(1)", "VECFAC(2)", "VECFAC(3)"}},
    {"500", {}},
    {"600 + k",
     {"INCRD", "MAXIT", "IPRT2", "IPRT3", "NPTRC", "QTOT", "CONV", "MISC(6)", "MISC(11)", "NINC", "MISC(6-11)"}},
};

bool names(const std::string& row_text, const std::string& name) {
  return row_text.find("`" + name + "`") != std::string::npos;
}

// Every code the reader passes is on the page with the names of its values; the reader reads no code the
// table above does not know (a new line of the deck needs its row and its names), and none it cannot read.
TEST(TerlanPage, EveryLocationCodeOfTheReaderHasItsRowWithItsNames) {
  const ScannedCodes scanned = scan_reader();
  EXPECT_TRUE(scanned.unresolved.empty()) << "location codes the scan cannot read:\n" << joined(scanned.unresolved);
  // The scan sees the whole reader: the title, the sections, every family.
  ASSERT_GE(scanned.all.size(), 40u);
  std::set<std::string> keys;
  for (const Code& c : scanned.all) keys.insert(c.key());
  std::set<std::string> known;
  for (const auto& [k, n] : kNames) known.insert(k);
  EXPECT_EQ(keys, known) << "the reader's codes and the names the page must give for them differ";

  const std::vector<PageRow> rows = page_rows(testsupport::read_file(kPage));
  for (const Code& c : scanned.all) {
    SCOPED_TRACE("location " + c.key());
    const std::string text = rows_for(rows, c);
    ASSERT_FALSE(text.empty()) << "no row on " << kPage;
    const auto want = kNames.find(c.key());
    if (want == kNames.end()) continue;
    for (const std::string& n : want->second) EXPECT_TRUE(names(text, n)) << "`" << n << "` missing in\n" << text;
  }
}

// ---- the annotated decks -------------------------------------------------------------------------------

struct Example {
  const char* name;
  bool wodrix;                       // PILE.07 (and LOAD.09) from the pile-model generator
  std::vector<const char*> shipped;  // files of the example the analysis reads beside TERLAN.INP
};
void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// The names a comment gives: the words between its code and the first two blanks that look like the
// program's names (capitals and digits, an index in parentheses), single letters apart.
std::vector<std::string> comment_names(const std::string& names_part) {
  static const std::regex name(R"(^[A-Z][A-Z0-9]+(\([0-9,\-]+\))?$)");
  std::vector<std::string> out;
  std::istringstream in(names_part);
  for (std::string word; in >> word;) {
    while (!word.empty() && (word.back() == ',' || word.back() == ':' || word.back() == ';')) word.pop_back();
    if (std::regex_match(word, name)) out.push_back(word);
  }
  return out;
}

// A line of the deck that the reader reads, with the code and names of the comment above it.
struct Annotated {
  std::size_t line = 0;  // index in the deck's lines
  int code = 0;
  std::vector<std::string> names;
};

// The deck's read lines (the lines after the title that are not comments, blank lines or the heading line
// after a blank line), each with its annotation; a read line without one is reported.
std::vector<Annotated> annotated_lines(const std::vector<std::string>& deck, std::vector<std::string>& missing) {
  static const std::regex comment(R"(^\* (\d+)  (.*)$)");
  std::vector<Annotated> out;
  bool after_blank = false;
  for (std::size_t i = 1; i < deck.size() && !deck[i].starts_with("END"); ++i) {
    const std::string& l = deck[i];
    if (l.starts_with("*") || l.starts_with("C")) continue;
    if (testsupport::trim_blanks(l).empty()) {
      after_blank = true;
      continue;
    }
    if (after_blank) {  // a section heading
      after_blank = false;
      continue;
    }
    std::smatch m;
    if (!std::regex_match(deck[i - 1], m, comment)) {
      missing.push_back(l);
      continue;
    }
    const std::string rest = m[2];
    out.push_back({i, std::stoi(m[1]), comment_names(rest.substr(0, rest.find("  ")))});
  }
  return out;
}

std::string without_comments(const std::vector<std::string>& deck) {
  std::string s = deck.front() + "\n";
  for (std::size_t i = 1; i < deck.size(); ++i) {
    if (!deck[i].starts_with("*") && !deck[i].starts_with("C")) s += deck[i] + "\n";
  }
  return s;
}

// A value line with its last value replaced by a letter.
std::string last_value_spoilt(const std::string& line) {
  const std::size_t end = line.find_last_not_of(" \t");
  const std::size_t start = line.find_last_of(" \t", end);
  return line.substr(0, start == std::string::npos ? 0 : start + 1) + "X";
}

struct Inputs {
  std::map<std::string, std::string> files;  // name -> contents, TERLAN.INP apart
};

class AnnotatedDeck : public testing::TestWithParam<Example> {
 protected:
  // The inputs of the analysis for the example, made once: SOIL.10 by the soil-curve generator, PILE.07
  // and LOAD.09 by the pile-model generator where the example uses it, the shipped files as they are.
  Inputs make_inputs() {
    const Example& e = GetParam();
    const std::string dir = kRoot + "/examples/" + e.name;
    testsupport::TempDir gen;
    std::vector<std::string> programs{"BURMET"};
    for (const char* f : {"BURMET.INP", "WODRIX.INP"}) {
      if (fs::exists(dir + "/" + f)) testsupport::write_file(gen.file(f), testsupport::read_file(dir + "/" + f));
    }
    std::vector<std::pair<std::string, std::string>> runs{{"BURMET", testsupport::burmet_exe()}};
    if (e.wodrix) runs.emplace_back("WODRIX", testsupport::wodrix_exe());
    for (const auto& [name, exe] : runs) {
      const testsupport::RunResult r = testsupport::run_program(exe, {}, gen.path());
      EXPECT_EQ(r.exit_status, 0) << name << ": " << testsupport::read_file(gen.file(name + ".MLG"));
    }
    Inputs in;
    in.files["SOIL.10"] = testsupport::read_file(gen.file("SOIL.10"));
    if (e.wodrix) {
      in.files["PILE.07"] = testsupport::read_file(gen.file("PILE.07"));
      if (testsupport::file_exists(gen.file("LOAD.09"))) in.files["LOAD.09"] = testsupport::read_file(gen.file("LOAD.09"));
    }
    for (const char* f : e.shipped) in.files[f] = testsupport::read_file(dir + "/" + f);
    return in;
  }

  // The analysis on a deck in a fresh directory holding the inputs.
  static testsupport::RunResult terlan(const testsupport::TempDir& run, const Inputs& in, const std::string& deck) {
    for (const auto& [name, text] : in.files) testsupport::write_file(run.file(name), text);
    testsupport::write_file(run.file("TERLAN.INP"), deck);
    return testsupport::run_program(testsupport::terlan_exe(), {}, run.path());
  }
};

// Every line the annotated deck reads has its comment; the comment's code is on the page with the names it
// gives; each value line with its last value spoilt makes the analysis refuse it at that code.
TEST_P(AnnotatedDeck, EveryValueLineIsReportedAtTheCodeItsCommentAndThePageGive) {
  const std::string deck_path = kRoot + "/examples/" + GetParam().name + "/TERLAN.INP";
  const std::vector<std::string> deck = testsupport::lines_of(testsupport::read_file(deck_path));
  ASSERT_FALSE(deck.empty()) << deck_path;
  std::vector<std::string> missing;
  const std::vector<Annotated> lines = annotated_lines(deck, missing);
  EXPECT_TRUE(missing.empty()) << "lines without a comment naming them:\n" << joined(missing);

  const ScannedCodes scanned = scan_reader();
  const std::vector<PageRow> rows = page_rows(testsupport::read_file(kPage));
  const Inputs in = make_inputs();
  std::size_t value_lines = 0;
  for (const Annotated& a : lines) {
    SCOPED_TRACE("line " + std::to_string(a.line + 1) + " of " + deck_path + ": " + deck[a.line]);
    const std::string page = rows_for_line(rows, a.code);
    ASSERT_FALSE(page.empty()) << "location " << a.code << " is not on " << kPage;
    for (const std::string& n : a.names) EXPECT_TRUE(names(page, n)) << "`" << n << "` missing in\n" << page;

    const std::optional<Code> read = reader_code(scanned, a.code);
    ASSERT_TRUE(read) << "the reader reads no line under location " << a.code;
    if (scanned.values.count(*read) == 0) continue;
    ++value_lines;
    std::vector<std::string> spoilt = deck;
    spoilt[a.line] = last_value_spoilt(deck[a.line]);
    testsupport::TempDir run;
    const testsupport::RunResult r = terlan(run, in, joined(spoilt));
    EXPECT_EQ(r.exit_status, 1) << r.err;
    char want[80];
    std::snprintf(want, sizeof want, " **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION = %5d", a.code);
    const std::string log = testsupport::read_file(run.file("TERLAN.MLG"));
    EXPECT_NE(log.find(want), std::string::npos) << "no \"" << want << "\" in\n" << log;
  }
  // Fourteen control values, eight position lines, the interaction code and distance, a scour line, the
  // point force count, the accelerations, two load vectors and seven increments.
  EXPECT_EQ(value_lines, 36u);
}

// The echo of the deck in the listing (JECHO 1): from its heading to the ruler after the last line.
std::string without_echo(const std::string& listing) {
  const std::size_t head = listing.find("ECHO PRINT OF INPUT DATA TO PROGRAM");
  if (head == std::string::npos) return listing;
  const std::string ruler = "12345678901234567890123456789012345678901234567890123456789012345678901234567890\n";
  const std::size_t first = listing.find(ruler, head);
  const std::size_t second = first == std::string::npos ? first : listing.find(ruler, first + ruler.size());
  if (second == std::string::npos) return listing;
  return listing.substr(0, head) + listing.substr(second + ruler.size());
}

// The annotated deck and the same deck without any comment line give the same files, and listings that
// differ only in the echo of the deck (which shows the comment lines) and in time stamps.
TEST_P(AnnotatedDeck, GivesTheOutputsOfTheDeckWithoutComments) {
  const std::string deck_path = kRoot + "/examples/" + GetParam().name + "/TERLAN.INP";
  const std::string annotated = testsupport::read_file(deck_path);
  const std::string plain = without_comments(testsupport::lines_of(annotated));
  ASSERT_LT(plain.size(), annotated.size());
  const Inputs in = make_inputs();
  testsupport::TempDir a, b;
  const testsupport::RunResult ra = terlan(a, in, annotated);
  const testsupport::RunResult rb = terlan(b, in, plain);
  ASSERT_EQ(ra.exit_status, 0) << testsupport::read_file(a.file("TERLAN.MLG"));
  ASSERT_EQ(rb.exit_status, 0) << testsupport::read_file(b.file("TERLAN.MLG"));

  std::set<std::string> names_a, names_b;
  for (const auto& f : fs::directory_iterator(a.path())) names_a.insert(f.path().filename().string());
  for (const auto& f : fs::directory_iterator(b.path())) names_b.insert(f.path().filename().string());
  EXPECT_EQ(names_a, names_b);
  for (const std::string& name : names_a) {
    if (name == "TERLAN.INP" || names_b.count(name) == 0) continue;
    SCOPED_TRACE(name);
    std::string x = testsupport::read_file(a.file(name)), y = testsupport::read_file(b.file(name));
    if (name == "TERLAN.LIS") {
      x = without_echo(x);
      y = without_echo(y);
    }
    // The text files carry the date and time of the run (the listing, the log, the date record written
    // back into the matrix interface file), the maintenance file also the names of the run's scratch files,
    // which hold its process id; the binary files must be equal as they are.
    const bool text = name.ends_with(".LIS") || name.ends_with(".MLG") || name.ends_with(".JXT") ||
                      name.ends_with(".MNT") || name.starts_with(".std");
    if (text) {
      x = testsupport::filter_run_details(x);
      y = testsupport::filter_run_details(y);
    }
    if (name.ends_with(".MNT")) {
      static const std::regex scratch(R"(opened: \S+)");
      x = std::regex_replace(x, scratch, "opened: <scratch>");
      y = std::regex_replace(y, scratch, "opened: <scratch>");
    }
    EXPECT_TRUE(x == y) << name << " differs";
  }
  // The listing's echo is the annotated deck, line by line as the file holds it.
  const std::string lis = testsupport::read_file(a.file("TERLAN.LIS"));
  const std::vector<std::string> deck = testsupport::lines_of(annotated);
  for (std::size_t i = 0; i < deck.size(); ++i) {
    char row[120];
    const std::string shown = deck[i].substr(0, deck[i].find_last_not_of(' ') + 1);
    std::snprintf(row, sizeof row, "\n%5zu---- %s\n", i + 1, shown.c_str());
    EXPECT_NE(lis.find(row), std::string::npos) << "echo line " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, AnnotatedDeck,
                         testing::Values(Example{"case", true, {}}, Example{"jacket", true, {"M21.JXT", "M21.JXB"}},
                                         Example{"tfile", false, {"T1.FEM", "LOAD.09"}}),
                         [](const testing::TestParamInfo<Example>& i) { return std::string(i.param.name); });

TEST(TerlanPage, TheDepthOfTheInteractionsModulusIsTheOneOfTheSolution) {
  // The table of the factors k of the depth c + k R at which each part of the interaction values takes the
  // soil's modulus, against the constants of the solution and the signs it gives them.
  const std::string text = testsupport::read_file(std::string(testsupport::source_dir()) + "/docs/terlan-input.md");
  const std::string constants =
      testsupport::read_file(std::string(testsupport::source_dir()) + "/terlan/model/constants.hpp");
  const std::string solution = testsupport::read_file(std::string(testsupport::source_dir()) + "/terlan/model/mindlin.cpp");
  auto value = [&](const std::string& name) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(constants, m, std::regex(name + R"( = static_cast<double>\(([0-9.]+)f\))"))) << name;
    return m.empty() ? std::string() : m[1].str();
  };
  struct Part {
    const char* row;                      // the start of the row's first cell
    std::vector<const char*> names;       // the constants in the order the row writes their values
    const char* sign;                     // the solution's sign between the base and the term in p
  };
  const std::vector<Part> parts = {
      {"| horizontal displacement along", {"kMindlinHorizontalBase", "kMindlinRadialConst", "kMindlinRadialNu", "kMindlinRadialNu2"},
       R"(kMindlinHorizontalBase -\s*p \*\s*\(kMindlinRadialNu \* NU \+ kMindlinRadialConst \+ kMindlinRadialNu2)"},
      {"| horizontal displacement across", {"kMindlinHorizontalBase", "kMindlinTangentialConst", "kMindlinTangentialNu", "kMindlinTangentialNu2"},
       R"(kMindlinHorizontalBase \+\s*p4 \*\s*\(kMindlinTangentialNu \* NU \+ kMindlinTangentialConst - kMindlinTangentialNu2)"},
      {"| vertical displacement", {"kMindlinVerticalBase", "kMindlinVerticalConst", "kMindlinVerticalNu", "kMindlinVerticalNu2"},
       R"(kMindlinVerticalBase \+\s*p4 \*\s*\(kMindlinVerticalConst - kMindlinVerticalNu \* NU \+ kMindlinVerticalNu2)"},
      {"| the coupling", {"kMindlinCouplingBase"}, R"(E1 \* \(c \+ kMindlinCouplingBase \* R1\))"},
  };
  // The row's signs: "- p (a + b nu + c nu^2)" and "+ p^4 (a - b nu + c nu^2)".
  const std::map<std::string, std::string> page_signs = {{"| horizontal displacement along", R"(^[0-9.]+ - p \([0-9.]+ \+ [0-9.]+ nu \+ [0-9.]+ nu\^2\)$)"},
                                                         {"| horizontal displacement across", R"(^[0-9.]+ \+ p\^4 \([0-9.]+ \+ [0-9.]+ nu - [0-9.]+ nu\^2\)$)"},
                                                         {"| vertical displacement", R"(^[0-9.]+ \+ p\^4 \([0-9.]+ - [0-9.]+ nu \+ [0-9.]+ nu\^2\)$)"},
                                                         {"| the coupling", R"(^[0-9.]+$)"}};
  for (const Part& part : parts) {
    SCOPED_TRACE(part.row);
    std::string row;
    for (const std::string& line : testsupport::lines_of(text)) {
      if (line.rfind(part.row, 0) == 0) row = line;
    }
    ASSERT_FALSE(row.empty());
    const std::string k = testsupport::trim_space(row.substr(row.find('|', 1) + 1, row.rfind('|') - row.find('|', 1) - 1));
    EXPECT_TRUE(std::regex_match(k, std::regex(page_signs.at(part.row)))) << k;
    std::vector<std::string> numbers;
    static const std::regex number(R"([0-9]+\.[0-9]+)");
    for (auto it = std::sregex_iterator(k.begin(), k.end(), number); it != std::sregex_iterator(); ++it) numbers.push_back(it->str());
    ASSERT_EQ(numbers.size(), part.names.size()) << k;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
      EXPECT_DOUBLE_EQ(std::stod(numbers[n]), std::stod(value(part.names[n]))) << part.names[n];
    }
    EXPECT_TRUE(std::regex_search(solution, std::regex(part.sign))) << "the solution's form of " << part.row;
  }
}

}  // namespace
