// The recipes and scripts of the manual, taken from the pages as they stand and run on the bundled
// examples: the scour recipe and the restart recipe of docs/terlan-input.md, the two python scripts of
// docs/interface-files.md that read INTERF.15, and the T-file layout of docs/interface-files.md (the
// bundled T-file rewritten so that every value the page does not name is junk, which must change nothing).
// What each run must give is found in the listings independently of the page's own figures where the
// page states none: the restart's second run against one run of the same increments, the scripts' values
// against the tables of TERLAN.LIS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

std::string page(const std::string& name) { return testsupport::read_file(docstest::source_path("docs/" + name)); }

// The fenced code blocks of a page between the heading `heading` (a whole line) and the next heading of
// the same or a higher level, each without its fences and without the indentation of its fence.
std::vector<std::string> blocks_under(const std::string& text, const std::string& heading) {
  const std::vector<std::string> lines = testsupport::lines_of(text);
  std::vector<std::string> out;
  const std::size_t level = heading.find(' ');
  bool in_section = false, in_block = false;
  std::size_t indent = 0;
  for (const std::string& line : lines) {
    const std::size_t first = line.find_first_not_of(' ');
    const bool fence = first != std::string::npos && line.compare(first, 3, "```") == 0;
    if (!in_block && line.starts_with("#")) {
      const std::size_t hashes = line.find(' ');
      if (in_section && hashes <= level) break;
      if (line == heading) in_section = true;
      continue;
    }
    if (!in_section) continue;
    if (fence) {
      if (!in_block) {
        out.emplace_back();
        indent = first;
      }
      in_block = !in_block;
      continue;
    }
    if (in_block) out.back() += (line.size() >= indent ? line.substr(indent) : std::string()) + "\n";
  }
  EXPECT_FALSE(out.empty()) << "no code block under \"" << heading << "\"";
  return out;
}

// A deck snippet applied to the deck in dir as a user applies it: every pair of a comment line "* NNN ..."
// and the value line after it replaces the value line after the deck's own comment line of location NNN;
// a snippet that starts with a section's heading line replaces the deck from that heading to its end.
void apply_snippet(const testsupport::TempDir& dir, const std::string& deck, const std::string& snippet) {
  std::vector<std::string> lines = testsupport::lines_of(testsupport::read_file(dir.file(deck)));
  const std::vector<std::string> add = testsupport::lines_of(snippet);
  ASSERT_FALSE(add.empty());
  if (add[0].starts_with(" ") && add[0].find_first_not_of(' ') == 1 && std::isupper(static_cast<unsigned char>(add[0][1]))) {
    const auto at = std::find(lines.begin(), lines.end(), add[0]);
    ASSERT_NE(at, lines.end()) << deck << " has no line \"" << add[0] << "\"";
    lines.erase(at, lines.end());
    lines.insert(lines.end(), add.begin(), add.end());
  } else {
    for (std::size_t k = 0; k + 1 < add.size(); ++k) {
      if (!add[k].starts_with("* ")) continue;
      const std::string code = add[k].substr(2, add[k].find(' ', 2) - 2);
      std::size_t found = 0;
      for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with("* " + code + " ")) {
          lines[i + 1] = add[k + 1];
          ++found;
        }
      }
      ASSERT_EQ(found, 1u) << deck << ": location " << code;
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  testsupport::write_file(dir.file(deck), text);
}

// The rows of the last table of `title` in TERLAN.LIS whose first number is a pile (all numbers of the row).
std::vector<std::vector<double>> last_table(const std::string& listing, const std::string& title) {
  std::vector<std::vector<double>> rows;
  bool in = false;
  for (const std::string& line : testsupport::read_lines(listing)) {
    if (line.starts_with(title)) {
      rows.clear();
      in = true;
      continue;
    }
    if (!in) continue;
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() >= 11) rows.push_back(n);
    else if (!rows.empty() && !line.empty() && line.find_first_not_of(' ') != std::string::npos) in = false;
  }
  return rows;
}

testsupport::RunResult terlan_in(const testsupport::TempDir& dir) {
  return testsupport::run_program(testsupport::terlan_exe(), {"/RUN-MODE=BATCH"}, dir.path());
}

bool log_has(const testsupport::TempDir& dir, const std::string& name, const std::string& text) {
  return testsupport::read_file(dir.file(name)).find(text) != std::string::npos;
}

// ---- scour ------------------------------------------------------------------------------------------------

struct ScourRun {
  const char* name;
  bool burmet, terlan;  // which of the two snippets is applied
};
void PrintTo(const ScourRun& s, std::ostream* os) { *os << s.name; }
class ScourRecipe : public testing::TestWithParam<ScourRun> {};

TEST_P(ScourRecipe, GivesWhatThePageSays) {
  const ScourRun& s = GetParam();
  const auto snippets = blocks_under(page("terlan-input.md"), "#### Scour: a recipe");
  ASSERT_EQ(snippets.size(), 2u);
  testsupport::TempDir dir;
  docstest::copy_example(docstest::case_example(), dir);
  if (s.burmet) apply_snippet(dir, "BURMET.INP", snippets[0]);
  if (s.terlan) apply_snippet(dir, "TERLAN.INP", snippets[1]);
  // The tables along the piles at the end, as the page's own example line asks for them.
  docstest::change_value_line(dir, "TERLAN.INP", {2, 4, 50, 11, 1100, 0, 1.0, 0.0001, 0, 0, 0, 0, 0, 0},
                              "2 4 50 11 1110 0 1.0 0.0001 0 0 0 0 0 0");
  const auto r = docstest::run_chain(dir, true);
  const std::string lis = testsupport::read_file(dir.file("TERLAN.LIS"));
  if (s.burmet && !s.terlan) {
    EXPECT_NE(r.exit_status, 0);
    EXPECT_TRUE(log_has(dir, "TERLAN.MLG", "***** ERROR MESSAGE :      230")) << r.out;
    return;
  }
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(lis.find(" SCOUR LEVEL"), std::string::npos);
  const std::string mudline = s.burmet ? "2.00" : "0.00";
  EXPECT_TRUE(std::regex_search(lis, std::regex("ABOVE SOIL VALUES WERE GENERATED WITH SCOUR LINE AT ELEVATION = +" + mudline)));
  // No springs at or above the scour level: the nodes of pile 1 down to 2.0 show a lateral secant 0.
  int checked = 0;
  bool in = false;
  for (const std::string& line : testsupport::lines_of(lis)) {
    if (line.find("CONDITIONS ALONG PILE") != std::string::npos)
      in = line.find("CONDITIONS ALONG PILE   1 ") != std::string::npos &&
           line.find("SHEAR AND STRESSES") != std::string::npos;
    if (!in) continue;
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() != 13) continue;
    if (n[2] <= 2.0) {
      EXPECT_EQ(n[10], 0.0) << line;
      EXPECT_EQ(n[11], 0.0) << line;
      ++checked;
    } else {
      in = false;
    }
  }
  EXPECT_GE(checked, 3);
}

INSTANTIATE_TEST_SUITE_P(Scour, ScourRecipe,
                         testing::Values(ScourRun{"Both", true, true}, ScourRun{"BurmetAlone", true, false},
                                         ScourRun{"TerlanAlone", false, true}),
                         [](const testing::TestParamInfo<ScourRun>& i) { return std::string(i.param.name); });

// ---- restart ----------------------------------------------------------------------------------------------

// The two runs of the recipe end where one run of the increments 0.25, 0.5, 0.75 and 1.0 ends, and not at
// one and a half times the load. The examples' piles have 28 elements.
TEST(RestartRecipe, SecondRunGoesOnFromTheFirst) {
  const auto snippets = blocks_under(page("terlan-input.md"), "#### Restart: a recipe");
  ASSERT_EQ(snippets.size(), 3u);
  testsupport::TempDir first;
  docstest::copy_example(docstest::case_example(), first);
  for (const char* deck : {"TERLAN.INP"}) {
    apply_snippet(first, deck, snippets[0]);
    apply_snippet(first, deck, snippets[1]);
  }
  const auto r1 = docstest::run_chain(first, true);
  ASSERT_EQ(r1.exit_status, 0) << r1.out << r1.err;
  EXPECT_TRUE(log_has(first, "TERLAN.MLG", " RE-START VALUES STORED ON FILE"));

  testsupport::TempDir second;
  for (const char* name : {"SOIL.10", "PILE.07", "LOAD.09", "RESTART.17", "TERLAN.INP"})
    testsupport::write_file(second.file(name), testsupport::read_file(first.file(name)));
  apply_snippet(second, "TERLAN.INP", snippets[2]);
  const auto r2 = terlan_in(second);
  ASSERT_EQ(r2.exit_status, 0) << testsupport::read_file(second.file("TERLAN.MLG"));

  // One run of four increments from the unloaded state.
  testsupport::TempDir whole;
  for (const char* name : {"SOIL.10", "PILE.07", "LOAD.09", "TERLAN.INP"})
    testsupport::write_file(whole.file(name), testsupport::read_file(first.file(name)));
  std::string four = snippets[1];
  const auto at = four.find("1 2 0 1.0 0.0 0.0");
  ASSERT_NE(at, std::string::npos);
  four.replace(at, 17, "1 4 0 1.0 0.0 0.0");
  four.replace(four.find("END"), 3,
               "1 3 50 11 1000 0 0.75 0.0001 0 0 0 0 0 0\n1 4 50 11 1000 0 1.0 0.0001 0 0 0 0 0 0\nEND");
  apply_snippet(whole, "TERLAN.INP", four);
  ASSERT_EQ(terlan_in(whole).exit_status, 0);

  const auto continued = last_table(second.file("TERLAN.LIS"), " PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  const auto direct = last_table(whole.file("TERLAN.LIS"), " PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  const auto half = last_table(first.file("TERLAN.LIS"), " PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  ASSERT_EQ(continued.size(), 5u);
  ASSERT_EQ(direct.size(), continued.size());
  for (std::size_t p = 0; p < direct.size(); ++p) {
    for (std::size_t k = 5; k < 11; ++k) {
      EXPECT_NEAR(continued[p][k], direct[p][k], 1e-3 * std::abs(direct[p][k]) + 1e-9) << "pile " << p + 1 << " value " << k;
    }
    // The settlement grew from the first run's half load.
    EXPECT_GT(continued[p][7], 1.2 * half[p][7]) << "pile " << p + 1;
  }
}

// ---- INTERF.15 scripts ------------------------------------------------------------------------------------

class InterfScripts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    docstest::copy_example(docstest::case_example(), *dir_);
    // The increment line the page gives for the storm case's last increment.
    const std::string text = page("interface-files.md");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("`(2 4 50 11 3110 [^`]*)`")));
    docstest::change_value_line(*dir_, "TERLAN.INP", {2, 4, 50, 11, 1100, 0, 1.0, 0.0001, 0, 0, 0, 0, 0, 0}, m[1]);
    const auto r = docstest::run_chain(*dir_, true);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const auto blocks = blocks_under(text, "### `INTERF.15` (written by `TERLAN`)");
    ASSERT_EQ(blocks.size(), 1u);
    testsupport::write_file(dir_->file("head_values.py"), blocks[0]);
    const auto more = blocks_under(text, "### Every increment, and the largest bending moment along each pile");
    ASSERT_EQ(more.size(), 1u);
    testsupport::write_file(dir_->file("pile_records.py"), more[0]);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testsupport::TempDir* dir_;
};
testsupport::TempDir* InterfScripts::dir_ = nullptr;

// The head-values script prints, per record 1 + j, the pile and its resulting head displacements and forces,
// which are the listing's last head tables (to its five digits); past record NPH + 1 come pile records.
TEST_F(InterfScripts, HeadValuesScriptGivesTheLastHeadTables) {
  ASSERT_NE(dir_, nullptr);
  const auto r = testsupport::run_program("/usr/bin/python3", {"head_values.py"}, dir_->path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const auto dsp = last_table(dir_->file("TERLAN.LIS"), " PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  const auto frc = last_table(dir_->file("TERLAN.LIS"), " PILE HEAD GLOBAL RESULTING FORCES");
  ASSERT_EQ(dsp.size(), 5u);
  const std::vector<std::string> lines = testsupport::lines_of(r.out);
  ASSERT_GE(lines.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) {
    std::string plain = lines[j];
    for (char& c : plain)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    const std::vector<double> n = testsupport::numbers_of_words(plain);
    ASSERT_EQ(n.size(), 13u) << lines[j];
    EXPECT_EQ(n[0], static_cast<double>(j + 1));
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(n[1 + k], dsp[j][5 + k], 1e-4 * std::abs(dsp[j][5 + k]) + 1e-12) << lines[j];
      EXPECT_NEAR(n[7 + k], frc[j][5 + k], 1e-4 * std::abs(frc[j][5 + k]) + 1e-6) << lines[j];
    }
  }
}

// The pile-records script: one block for the one increment with pile records; per pile the largest
// resultant moment is the largest sqrt(XX-LOCAL^2 + YY-LOCAL^2) of the listing's table along the pile,
// found at the node the listing gives it at (its distance along the pile from the head, from the levels
// and the pile's batter); the page's quoted line for pile 1 is printed as it stands.
TEST_F(InterfScripts, PileRecordsScriptFindsTheLargestMoment) {
  ASSERT_NE(dir_, nullptr);
  const auto r = testsupport::run_program("/usr/bin/python3", {"pile_records.py", "5", "4"}, dir_->path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::vector<std::string> lines = testsupport::lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  const std::string text = page("interface-files.md");
  std::smatch quoted;
  ASSERT_TRUE(std::regex_search(text, quoted, std::regex("ends with \"(largest moment [^\"]*)\"")));
  std::string said = quoted[1];
  said = std::regex_replace(said, std::regex("\\s+"), " ");
  EXPECT_TRUE(lines[0].starts_with("block 1 pile 1:")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(said)) << lines[0] << "\n" << said;

  for (int p = 1; p <= 4; ++p) {
    double largest = -1.0, level = 0.0, head_level = 0.0;
    bool in = false, first = true;
    for (const std::string& line : testsupport::read_lines(dir_->file("TERLAN.LIS"))) {
      if (line.find("CONDITIONS ALONG PILE") != std::string::npos)
        in = line.find("CONDITIONS ALONG PILE   " + std::to_string(p) + " ") != std::string::npos &&
             line.find("DISPLACEMENTS AND MOMENTS") != std::string::npos;
      if (!in) continue;
      const std::vector<double> n = testsupport::numbers_of_words(line);
      if (n.size() != 14) continue;
      if (first) head_level = n[4];
      first = false;
      const double m = std::hypot(n[11], n[12]);
      if (m > largest) largest = m, level = n[4];
    }
    const std::string& out = lines[static_cast<std::size_t>(p - 1)];
    double moment = 0.0, distance = 0.0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("largest moment "), "largest moment %lf at %lf", &moment, &distance), 2)
        << out;
    EXPECT_NEAR(moment, largest, 2e-3 * largest) << "pile " << p;
    // The piles lean 1 in 7.9 along the diagonal: 50.4034 along the pile for 50 in depth.
    EXPECT_NEAR(distance * 50.0 / 50.4034, level - head_level, 0.02) << "pile " << p;
  }
}

// ---- the T-file layout --------------------------------------------------------------------------------------

TEST(TFileLayout, ValuesThePageDoesNotNameChangeNothing) {
  // The page's table: per record whether it is counted and which positions it reads.
  const std::string text = page("interface-files.md");
  std::map<std::string, std::pair<bool, std::set<int>>> layout;
  const std::regex row("^\\| `([A-Z0-9]+)` \\| (yes|no) \\| (.*) \\|$");
  const std::regex named("`(\\d+) [a-z0-9]+`");
  for (const std::string& line : testsupport::lines_of(text)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    std::set<int> read;
    const std::string cells = m[3];
    for (std::sregex_iterator it(cells.begin(), cells.end(), named), end; it != end; ++it)
      read.insert(std::stoi((*it)[1]));
    layout[m[1]] = {m[2] == "yes", read};
  }
  for (const char* name : {"IDENT", "GNODE", "GCOORD", "BNBCD", "GELMNT1", "GELREF1", "GPIPE", "GBEAMG", "MISOSEL",
                           "SCONCEPT", "SCONMESH", "SCONPLIS", "SPROSELE", "SPROPILE", "SPROMATR"})
    ASSERT_TRUE(layout.count(name)) << "docs/interface-files.md has no row for " << name;

  // The bundled T-file rewritten: in every record of the table, every value at a position the page does
  // not name becomes 7, except the counted records' pair lists, whose later pairs the page names by their
  // first pair only.
  const auto lines = testsupport::read_lines(docstest::source_path("examples/tfile/T1.FEM"));
  std::string rewritten;
  std::string name;
  int position = 0;
  int changed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string head = line.substr(0, std::min<std::size_t>(8, line.size()));
    const std::string trimmed = head.substr(0, head.find_last_not_of(' ') + 1);
    if (!trimmed.empty()) {
      name = trimmed;
      position = 0;
    }
    if (name == "DATE" && !trimmed.empty()) {
      rewritten += line + "\n";
      const int text_lines = static_cast<int>(std::lround(std::stod(line.substr(8 + 32, 16))));
      for (int k = 1; k <= text_lines; ++k) rewritten += lines[i + static_cast<std::size_t>(k)] + "\n";
      i += static_cast<std::size_t>(text_lines);
      continue;
    }
    const auto at = layout.find(name);
    std::string out = line.substr(0, 8);
    for (std::size_t c = 8; c + 16 <= line.size(); c += 16) {
      ++position;
      std::string field = line.substr(c, 16);
      if (at != layout.end()) {
        const bool counted = at->second.first;
        const int p = counted ? position : position + 1;
        const bool pairs = counted && at->second.second.count(4) && p > 5 && name.starts_with("SPRO");
        if (p > 1 && !at->second.second.count(p) && !pairs && !(name == "SCONCEPT" && p > 7)) {
          char buf[17];
          std::snprintf(buf, sizeof buf, "%16.8E", 7.0);
          if (field != buf) ++changed;
          field = buf;
        }
      }
      out += field;
    }
    rewritten += out + "\n";
  }
  EXPECT_GT(changed, 100) << "the rewrite changed almost nothing";

  testsupport::TempDir shipped, junk;
  docstest::copy_example(docstest::tfile_example(), shipped);
  docstest::copy_example(docstest::tfile_example(), junk);
  testsupport::write_file(junk.file("T1.FEM"), rewritten);
  const auto a = docstest::run_chain(shipped, false);
  const auto b = docstest::run_chain(junk, false);
  ASSERT_EQ(a.exit_status, 0) << a.out;
  ASSERT_EQ(b.exit_status, 0) << b.out << testsupport::read_file(junk.file("TERLAN.MLG"));
  for (const char* table : {" PILE HEAD GLOBAL RESULTING DISPLACEMENTS", " PILE HEAD GLOBAL RESULTING FORCES"}) {
    const auto x = last_table(shipped.file("TERLAN.LIS"), table);
    const auto y = last_table(junk.file("TERLAN.LIS"), table);
    ASSERT_EQ(x.size(), 5u);
    EXPECT_EQ(x, y) << table;
  }
  // The description line the page builds from the first DATE record's text lines.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("says \" (JACKET PILES[^\"]*)\"")));
  EXPECT_TRUE(log_has(junk, "TERLAN.MLG", std::string(" PILE DATA FILE USED : \n ") + std::string(m[1])))
      << m[1];
}

}  // namespace
