// The record tables of docs/interface-files.md held row by row:
// - the values of each record of the M-file that the analysis reads ("41, matrix, I, J, 6006, then 36
//   values") against the records of the shipped text M-file examples/jacket/M21.JXT: every fixed value at
//   its position, value 1 the record's number of values, "then n values" the rest of it;
// - the codes and kinds of the tables (the superelement's element type, the stiffness block's code, the
//   matrix types and the storage code, the T-file's concept kind, meshes, element types, attribute codes,
//   the connection's tolerance) against the named constants of the readers;
// - the table of reals of a pile record of INTERF.15 (where each field starts, how many values) and the
//   integer fields against the offsets of the pile record (terlan/model/pile_record.hpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/text_lines.hpp"

namespace {

const char* const kPage = "interface-files.md";

std::string read(const std::string& relative) { return testsupport::read_file(docstest::source_path(relative)); }

// The value of a named constant of a source ("kSuperelementType = 70;", "= static_cast<double>(0.01f);").
double constant(const std::string& path, const std::string& name) {
  std::smatch m;
  const std::string text = read(path);
  if (!std::regex_search(text, m, std::regex(name + R"(\s*=\s*(?:static_cast<\w+>\()?(-?[0-9.]+(?:e-?[0-9]+)?)[fF]?\)?[;,])"))) {
    ADD_FAILURE() << path << " has no constant " << name;
    return std::nan("");
  }
  return std::stod(m[1]);
}

using Row = docstest::TableRow;
std::vector<Row> rows_of(const std::vector<std::string>& header) { return docstest::table_rows(kPage, header); }

// ---- the M-file's records ------------------------------------------------------------------------------

// The data records of a text M-file: name and values, value 1 put in front where the file leaves it out
// (the model groups: the number of values, value 1 included, after the filling zeros); declarations
// (a negative first value) and the names that steer the file left out.
std::vector<std::pair<std::string, std::vector<double>>> text_records(const std::string& path) {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  std::string name;
  std::vector<double> values;
  auto flush = [&] {
    if (name.empty() || values.empty() || values.front() < 0) return;
    if (name[0] != 'A') values.insert(values.begin(), static_cast<double>(values.size() + 1));
    out.emplace_back(name, values);
  };
  for (const std::string& line : testsupport::lines_of(testsupport::read_file(path))) {
    const std::string head = testsupport::trim_blanks(line.substr(0, std::min<std::size_t>(8, line.size())));
    if (head == "FORMAT24" || head == "FORMAT16" || head == "IRECSIZE") continue;
    const std::string rest = line.size() > 8 ? line.substr(8) : "";
    const bool numbers = testsupport::numbers_of_words(rest).size() == docstest::words_of(rest).size();
    if (!head.empty() && numbers && std::regex_match(head, std::regex("[A-Z][A-Z0-9]*"))) {
      flush();
      name = head;
      values.clear();
    } else if (!head.empty() || !numbers) {
      continue;  // a line of text of a text record
    }
    if (name == "DATE") continue;
    for (const double v : testsupport::numbers_of_words(rest)) values.push_back(v);
  }
  flush();
  return out;
}

// A count as a page writes it: digits or a word ("six").
std::optional<int> count_of(const std::string& w) { return docstest::count_word(w); }

TEST(MFileRecords, TheValuesOfEveryRecordReadAreThoseOfTheShippedMFile) {
  const auto records = text_records(docstest::source_path("examples/jacket/M21.JXT"));
  ASSERT_GE(records.size(), 15u) << "the records of examples/jacket/M21.JXT";
  int held = 0;
  for (const Row& r : rows_of({"record", "values", "what it becomes"})) {
    std::smatch m;
    if (!std::regex_search(r.cells[0], m, std::regex(R"(^`([A-Z0-9]+)`)"))) continue;
    const std::string name = m[1];
    const std::string& values = r.cells[1];
    if (values.rfind("a text record", 0) == 0 || values.rfind("of the ", 0) == 0) continue;
    // The items up to "then": a number is a fixed value, "word (n)" a value the file holds as n, "NW" or
    // "NV" the record's number of values; "then n values" ("then six loads") the values after them.
    std::string fixed = values, rest;
    const std::size_t then = values.find(", then ");
    if (then != std::string::npos) {
      fixed = values.substr(0, then);
      rest = values.substr(then + 7);
    }
    std::vector<std::string> items;
    for (std::size_t at = 0; at <= fixed.size();) {
      const std::size_t comma = fixed.find(", ", at);
      items.push_back(fixed.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 2;
    }
    std::optional<int> more;
    std::smatch t;
    if (std::regex_search(rest, t, std::regex(R"(^(?:the )?(\w+) (values|loads|displacements))"))) more = count_of(t[1]);
    int matched = 0;
    for (const auto& [n, v] : records) {
      if (n != name) continue;
      // A row for one element type ("of element type 70") is of those records only.
      if (std::regex_search(r.cells[0], t, std::regex(R"(of element type ([0-9]+))")) && (v.size() < 4 || v[3] != std::stod(t[1]))) continue;
      ++matched;
      SCOPED_TRACE(r.where + ": " + name + " (" + values + ")");
      for (std::size_t p = 0; p < items.size(); ++p) {
        const std::string& item = items[p];
        std::smatch x;
        std::optional<double> expected;
        if (std::regex_match(item, x, std::regex(R"(-?[0-9]+)"))) expected = std::stod(item);
        if (std::regex_search(item, x, std::regex(R"(\(([0-9]+)\)$)"))) expected = std::stod(x[1]);
        if (item == "NW" || item == "NV") expected = static_cast<double>(v.size());
        if (!expected) continue;
        ASSERT_LT(p, v.size()) << "the record has no value " << p + 1;
        EXPECT_EQ(v[p], *expected) << "value " << p + 1 << " (\"" << item << "\")";
      }
      // Value 1 is the number of values, and the values the page lists and those after them are all.
      EXPECT_EQ(v.front(), static_cast<double>(v.size())) << "value 1 of the file's record";
      if (more) EXPECT_EQ(static_cast<int>(v.size()), static_cast<int>(items.size()) + *more) << "the values after value " << items.size();
    }
    EXPECT_GT(matched, 0) << r.where << ": examples/jacket/M21.JXT has no record " << name;
    held += matched > 0 ? 1 : 0;
  }
  EXPECT_GE(held, 5) << "the rows of the M-file's table held to the shipped file";
}

// ---- codes and kinds against the readers' constants ----------------------------------------------------

struct Code {
  const char* pattern;  // on the page: group 1 the number
  const char* path;
  const char* name;
  double scale = 1.0;
};

TEST(InterfaceCodes, EveryCodeAndKindOfTheRecordTablesIsTheReadersOwn) {
  const std::string page = std::regex_replace(read(std::string("docs/") + kPage), std::regex(R"(\n)"), " ");
  const char* acc = "feldok/results/pile_accessors.cpp";
  const std::vector<Code> codes = {
      {R"(`GELMNT1` of element type ([0-9]+) \|)", "terlan/solve/superelement_matrix.cpp", "kSuperelementType"},
      {R"(internal number, ([0-9]+), matrix reference)", "terlan/solve/superelement_matrix.cpp", "kSuperelementType"},
      {R"(\| ([0-9]+), matrix, I, J, [0-9]+, then)", "terlan/solve/interface_equations.cpp", "kBlockFirstValue + 35"},
      {R"(matrix, I, J, ([0-9]+), then)", "terlan/solve/interface_equations.cpp", "kSixAndSix"},
      {R"(type ([0-9]+): the stiffness matrix)", "terlan/solve/interface_equations.cpp", "kStiffnessType"},
      {R"(the stiffness matrix \(storage code ([0-9]+): the upper triangle)", "terlan/solve/interface_equations.cpp", "kUpperTriangle"},
      {R"(type ([0-9]+): the load vectors)", "terlan/solve/load_vectors.cpp", "kLoadVectorType"},
      {R"(at most ([0-9]+) and no more than piles)", "terlan/model/support_matching.cpp", "kMaxSupports"},
      {R"(within \*\*([0-9.]+)\s+times the first curve diameter)", "terlan/model/constants.hpp", "kSupportTolerance"},
      {R"(an entry of matrix type ([0-9]+) \(the displacement matrix\))", "terlan/solve/matrix_writeback.cpp", "kDisplacementType"},
      {R"(`SCONCEPT` of type ([0-9]+) \|)", acc, "kPileConcept"},
      {R"(`3 kind` ([0-9]+) a pile)", acc, "kPileConcept"},
      {R"(`4 connection` ([0-9]+): fixed)", acc, "kFixedToFlag"},
      {R"(`4 meshkind` ([0-9]+) an element mesh)", acc, "kElementMesh"},
      {R"(an element mesh, ([0-9]+) a node mesh)", acc, "kNodeMesh"},
      {R"(`4 eltype` ([0-9]+) a beam element)", acc, "kBeamElement"},
      {R"(, ([0-9]+) a spring to ground)", "terlan/model/tfile_specials.cpp", "kSpringToGround"},
      {R"(`3 dofs` the number of codes \(([0-9]+)\))", acc, "kBoundaryCodes"},
      {R"(the code of each degree of freedom: ([0-9]+) held)", acc, "kFixedCode"},
      {R"(within ([0-9.]+) times its pipe's diameter)", "terlan/model/constants.hpp", "kPileConceptTolerance"},
      {R"(looked for within ([0-9.]+) D of its head)", "terlan/model/constants.hpp", "kPileConceptTolerance"},
  };
  for (const Code& c : codes) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex(c.pattern))) << "docs/" << kPage << " no longer says " << c.pattern;
    std::string name = c.name;
    double add = 0;
    if (const std::size_t plus = name.find(" + "); plus != std::string::npos) {
      add = std::stod(name.substr(plus + 3));
      name = name.substr(0, plus);
    }
    EXPECT_NEAR(std::stod(m[1]), constant(c.path, name) + add, 1e-6)
        << "docs/" << kPage << ": \"" << m[0] << "\" against " << c.path << " " << c.name;
  }
}

TEST(InterfaceCodes, EveryAttributeCodeOfTheTFileIsTheAccessorsOwn) {
  // The accessors' table: key, record, code.
  std::map<std::string, int> code_of;
  const std::string acc = read("feldok/results/pile_accessors.cpp");
  static const std::regex entry(R"re(\{"([A-Z-]+)", "([A-Z]+)", ([0-9]+)\})re");
  for (auto it = std::sregex_iterator(acc.begin(), acc.end(), entry); it != std::sregex_iterator(); ++it) {
    code_of[(*it)[1]] = std::stoi((*it)[3]);
  }
  ASSERT_GE(code_of.size(), 8u);
  const std::string page = std::regex_replace(read(std::string("docs/") + kPage), std::regex(R"(\n)"), " ");
  int stated = 0;
  // "901 (FIXED-TO)".
  static const std::regex single(R"(([0-9]+) \(([A-Z]+-[A-Z]+)\))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), single); it != std::sregex_iterator(); ++it, ++stated) {
    ASSERT_TRUE(code_of.count((*it)[2]) != 0) << "docs/" << kPage << ": " << (*it)[0] << ": no such attribute";
    EXPECT_EQ(std::stoi((*it)[1]), code_of[(*it)[2]]) << "docs/" << kPage << ": " << (*it)[0];
  }
  // "codes 202 to 206 (EA-NEW, EI-NEW, GA-NEW, GIP-NEW, RO-FLUID)": the codes in turn.
  static const std::regex range(R"(codes ([0-9]+) to ([0-9]+) \(([A-Z, -]+)\))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), range); it != std::sregex_iterator(); ++it) {
    const std::string list = (*it)[3];
    std::vector<std::string> keys;
    static const std::regex key(R"([A-Z]+-[A-Z]+)");
    for (auto k = std::sregex_iterator(list.begin(), list.end(), key); k != std::sregex_iterator(); ++k) keys.push_back(k->str());
    ASSERT_EQ(static_cast<int>(keys.size()), std::stoi((*it)[2]) - std::stoi((*it)[1]) + 1) << (*it)[0];
    for (std::size_t n = 0; n < keys.size(); ++n, ++stated) {
      EXPECT_EQ(std::stoi((*it)[1]) + static_cast<int>(n), code_of[keys[n]]) << "docs/" << kPage << ": " << (*it)[0] << ": " << keys[n];
    }
  }
  // "202 EA, 203 EI, 204 GA, 205 GJ (EA-NEW ... GIP-NEW, ...) and 206 the fluid's unit weight (RO-FLUID)".
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex(R"(the codes ([0-9]+) EA, ([0-9]+) EI, ([0-9]+) GA, ([0-9]+) GJ \(([A-Z]+-[A-Z]+) \.\.\. ([A-Z]+-[A-Z]+),[^)]*\) and ([0-9]+) the fluid's unit weight \(([A-Z]+-[A-Z]+)\))")));
  EXPECT_EQ(std::stoi(m[1]), code_of[m[5]]) << m[0];
  EXPECT_EQ(std::stoi(m[4]), code_of[m[6]]) << m[0];
  EXPECT_EQ(std::stoi(m[2]), code_of["EI-NEW"]) << m[0];
  EXPECT_EQ(std::stoi(m[3]), code_of["GA-NEW"]) << m[0];
  EXPECT_EQ(std::stoi(m[7]), code_of[m[8]]) << m[0];
  EXPECT_GE(stated, 8);
}

// ---- INTERF.15's pile records --------------------------------------------------------------------------

TEST(InterfPileRecords, TheFieldsOfThePageAreTheOffsetsOfThePileRecord) {
  const std::string header = read("terlan/model/pile_record.hpp");
  // The real part's offsets in their order, with their comments; a field runs to the next one.
  struct Field {
    int from;
    std::string comment;
  };
  std::vector<Field> reals;
  const std::size_t part = header.find("// Offsets of the real part.");
  ASSERT_NE(part, std::string::npos);
  static const std::regex offset(R"(inline constexpr std::int32_t k[A-Z0-9]+ = ([0-9]+);\s*//\s*([^\n]*))");
  const std::string real_part = header.substr(part);
  for (auto it = std::sregex_iterator(real_part.begin(), real_part.end(), offset); it != std::sregex_iterator(); ++it) {
    const int from = std::stoi((*it)[1]);
    if (!reals.empty() && from <= reals.back().from) break;  // past the real part
    reals.push_back({from, (*it)[2]});
  }
  ASSERT_GE(reals.size(), 20u) << "the offsets of the real part";
  const int total = static_cast<int>(constant("terlan/model/pile_record.hpp", "kNUMR"));
  int rows = 0;
  for (const Row& r : rows_of({"reals from", "field", "values"})) {
    ++rows;
    SCOPED_TRACE(r.where + ": " + r.cells[1]);
    const std::optional<int> from = docstest::count_word(r.cells[0]);
    const std::optional<int> values = docstest::count_word(r.cells[2]);
    ASSERT_TRUE(from && values);
    std::size_t k = 0;
    while (k < reals.size() && reals[k].from != *from) ++k;
    ASSERT_LT(k, reals.size()) << "no field of the pile record starts at real " << *from;
    const int next = k + 1 < reals.size() ? reals[k + 1].from : total + 1;
    EXPECT_EQ(*values, next - *from) << "the values of the field starting at " << *from;
    // The field's name: its words up to a colon, in the comment of the offset.
    const std::string field = r.cells[1].substr(0, r.cells[1].find(':'));
    EXPECT_NE(reals[k].comment.find(field), std::string::npos)
        << "the offset at " << *from << " is \"" << reals[k].comment << "\", not " << field;
  }
  EXPECT_GE(rows, 6);
  // "the soil layer of each node (1 .. 101), the cross section of each element (102 .. 201), the curve
  // diameter number of each node (202 .. 302)": the integer part's offsets and its length.
  const std::string page = std::regex_replace(read(std::string("docs/") + kPage), std::regex(R"(\n)"), " ");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex(R"(the soil layer of each node \(([0-9]+) \.\. ([0-9]+)\), the cross section of each element \(([0-9]+) \.\. ([0-9]+)\), the curve diameter number of each node \(([0-9]+) \.\. ([0-9]+)\))")));
  const double layer = constant("terlan/model/pile_record.hpp", "kLAYNOD"), section = constant("terlan/model/pile_record.hpp", "kICRSEL"),
               diameter = constant("terlan/model/pile_record.hpp", "kIDIANO"), ints = constant("terlan/model/pile_record.hpp", "kNUMI");
  EXPECT_EQ(std::stod(m[1]), layer) << m[0];
  EXPECT_EQ(std::stod(m[2]), section - 1) << m[0];
  EXPECT_EQ(std::stod(m[3]), section) << m[0];
  EXPECT_EQ(std::stod(m[4]), diameter - 1) << m[0];
  EXPECT_EQ(std::stod(m[5]), diameter) << m[0];
  EXPECT_EQ(std::stod(m[6]), ints) << m[0];
}

}  // namespace
