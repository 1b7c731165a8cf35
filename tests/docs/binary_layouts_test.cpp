// The layout tables of docs/interface-files.md for PILE.07, LOAD.09, RESTART.17, MINDL.11 and INTERF.15,
// held against the files the programs write for examples/case with its insert piles in 40 elements, so
// that each of the four piles has 58 elements (more than 50, the case a restart file keeps apart) and the
// dummy pile none. The analysis writes a restart file (ISTART 10) and pile records on INTERF.15 at the last
// increment of each load vector (thousands digit of IPRT3 2 and 3). The files are read through the record
// layer of the platform (sequential records and direct-access records of the page's length), and split by
// the record lengths and counts the page gives: the lengths come from the page's value lists (`text80`,
// `i32`, `f64`, "x N", "x (NEL + 1)", "pairs x NEL", one value per listed item), the counts from its labels
// and words ("b, c, d", "18 records", "three records", "n = 1 .. 51"). A count or length changed on the page
// splits the file otherwise, and the test fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using docstest::Program;
using Bytes = std::vector<std::byte>;

constexpr int kPiles = 5;             // NPH of examples/case, the dummy pile 5 included
constexpr int kElements = 58;         // of each of piles 1 to 4 here
constexpr int kSections = 4;          // NUMCRS of examples/case
const double kPileLength = std::sqrt(50.0 * 50.0 + 2 * 4.5 * 4.5);  // head to tip: 50 m deep, 4.5 m out in x and y

// ---- the page ------------------------------------------------------------------------------------------

std::string section_text(const std::string& file) {
  std::string text;
  for (const docstest::Statement& s : docstest::page_statements("interface-files.md")) {
    if (!s.headings.empty() && s.headings.back().rfind("`" + file + "`", 0) == 0) {
      text += s.text + "\n";
    }
  }
  return text;
}

std::vector<std::vector<std::string>> table_rows(const std::string& file) {
  std::vector<std::vector<std::string>> rows;
  for (const docstest::Statement& s : docstest::page_statements("interface-files.md")) {
    if (s.form != docstest::Form::TableRow || s.headings.empty() || s.headings.back().rfind("`" + file + "`", 0) != 0) continue;
    std::vector<std::string> cells = docstest::cells_of(s.text);
    if (cells.size() >= 2 && cells[0] != "record" && cells[0] != "reals from") rows.push_back(cells);
  }
  return rows;
}

// An expression of the page's counts: numbers and names (NEL, NPH) joined by + and -.
long evaluate(std::string e, const std::map<std::string, long>& names) {
  e = std::regex_replace(e, std::regex(R"([()])"), " ");
  long total = 0;
  int sign = 1;
  for (const std::string& w : docstest::words_of(std::regex_replace(e, std::regex(R"(([+-]))"), " $1 "))) {
    if (w == "+") sign = 1;
    else if (w == "-") sign = -1;
    else {
      const auto at = names.find(w);
      const std::optional<int> n = docstest::count_word(w);
      EXPECT_TRUE(at != names.end() || n) << "a count of the page: " << w;
      total += sign * (at != names.end() ? at->second : n.value_or(0));
    }
  }
  return total;
}

// The bytes of a value list: each type in backticks, with "x COUNT" (COUNT a number, a name or a bracketed
// expression; "pairs x" twice as many) after it, else one value per item of the comma-separated list that
// follows it up to the next type (brackets are part of an item). "per element" before a list makes NEL of
// it.
long bytes_of(const std::string& cell, const std::map<std::string, long>& names) {
  static const std::regex type(R"(`(text80|i32|f64)`)");
  std::vector<std::smatch> found;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), type); it != std::sregex_iterator(); ++it) found.push_back(*it);
  long total = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    const std::size_t from = static_cast<std::size_t>(found[k].position(0) + found[k].length(0));
    const std::size_t to = k + 1 < found.size() ? static_cast<std::size_t>(found[k + 1].position(0)) : cell.size();
    const std::string rest = cell.substr(from, to - from);
    const std::string t = found[k][1];
    const long size = t == "text80" ? 80 : t == "i32" ? 4 : 8;
    std::smatch m;
    long count = 1;
    if (std::regex_search(rest, m, std::regex(R"(^\s*(pairs\s+)?x\s+(\([^)]*\)|[A-Za-z0-9]+))"))) {
      count = evaluate(m[2], names) * (m[1].matched ? 2 : 1);
    } else if (t != "text80") {
      std::string text;
      int depth = 0;
      for (const char c : rest.substr(0, rest.find(';'))) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        text += depth > 0 && c == ',' ? ' ' : c;
      }
      text = std::regex_replace(text, std::regex(R"(,\s*$)"), "");
      count = 1 + static_cast<long>(std::count(text.begin(), text.end(), ','));
    }
    total += count * size;
  }
  if (std::regex_search(cell, std::regex(R"(^per element)"))) total *= names.at("NEL");
  return total;
}

// The first number a pattern's group 1 finds in a text (a count word or digits); fails when it finds none.
long stated(const std::string& text, const std::string& pattern, const char* what) {
  std::smatch m;
  const bool found = std::regex_search(text, m, std::regex(pattern));
  EXPECT_TRUE(found) << "the page no longer says " << what << " (" << pattern << ")";
  if (!found) return -1;
  const std::optional<int> n = docstest::count_word(m[1]);
  EXPECT_TRUE(n) << what << ": " << m[1];
  return n.value_or(-1);
}

// ---- the files -----------------------------------------------------------------------------------------

struct Files {
  std::string dir;
  bool ok = false;
};

std::string with_lines(Program p, const std::map<int, std::string>& lines) {
  std::vector<std::string> deck = docstest::case_deck(p);
  for (const auto& [code, line] : lines) {
    const std::size_t at = docstest::annotated_line(deck, code);
    EXPECT_LT(at, deck.size()) << code;
    if (at < deck.size()) deck[at] = line;
  }
  return docstest::joined_lines(deck);
}

const Files& files() {
  static testsupport::TempDir dir;
  static const Files f = [] {
    Files out;
    out.dir = dir.path();
    const std::map<Program, std::string> decks = {
        {Program::Burmet, docstest::joined_lines(docstest::case_deck(Program::Burmet))},
        {Program::Wodrix, with_lines(Program::Wodrix, {{504, "  4 4 4 22.4034 40"}})},
        {Program::Terlan, with_lines(Program::Terlan, {{145, "10"},
                                                       {603, "1 3 50 11 2100 0 1.0 0.0001 0 0 0 0 0 0"},
                                                       {607, "2 4 50 11 3100 0 1.0 0.0001 0 0 0 0 0 0"}})}};
    for (const auto& [p, deck] : decks) testsupport::write_file(dir.file(docstest::deck_name(p)), deck);
    for (const char* exe : {testsupport::burmet_exe(), testsupport::wodrix_exe(), testsupport::terlan_exe()}) {
      const testsupport::RunResult r = testsupport::run_program(exe, {}, dir.path());
      EXPECT_EQ(r.exit_status, 0) << exe << r.out << r.err;
      if (r.exit_status != 0) return out;
    }
    out.ok = true;
    return out;
  }();
  return f;
}

std::vector<Bytes> sequential_records(const std::string& name) {
  platform::IoContext io;
  platform::OpenRequest in;
  in.path = files().dir + "/" + name;
  in.status = "OLD";
  in.form = platform::Form::Unformatted;
  std::vector<Bytes> out;
  EXPECT_EQ(io.open(20, in), 0) << name;
  Bytes rec;
  std::int32_t status = 0;
  while ((status = io.read_record(20, rec)) == 0) out.push_back(rec);
  EXPECT_EQ(status, -1) << name << ": the records end at the end of the file";
  return out;
}

std::vector<Bytes> direct_records(const std::string& name, long length) {
  platform::IoContext io;
  platform::OpenRequest in;
  in.path = files().dir + "/" + name;
  in.status = "OLD";
  in.form = platform::Form::Unformatted;
  in.access = platform::Access::Direct;
  in.record_length = static_cast<std::int32_t>(length);
  in.read_only = true;
  std::vector<Bytes> out;
  EXPECT_EQ(io.open(21, in), 0) << name;
  const std::int64_t size = io.file_bytes(21);
  EXPECT_EQ(size % length, 0) << name << ": whole records of " << length << " bytes";
  for (std::int64_t r = 1; r <= size / length; ++r) {
    Bytes rec(static_cast<std::size_t>(length));
    EXPECT_EQ(io.read_direct(21, r, rec), 0) << name << " record " << r;
    out.push_back(rec);
  }
  return out;
}

std::vector<std::int32_t> i32s(const Bytes& b, std::size_t from, std::size_t n) {
  std::vector<std::int32_t> v(n);
  platform::RecordReader r(std::span<const std::byte>(b).subspan(from));
  EXPECT_TRUE(r.i32s(v));
  return v;
}
std::vector<double> f64s(const Bytes& b, std::size_t from, std::size_t n) {
  std::vector<double> v(n);
  platform::RecordReader r(std::span<const std::byte>(b).subspan(from));
  EXPECT_TRUE(r.f64s(v));
  return v;
}

// The NEL of each pile as the model has it.
std::vector<long> model_elements() {
  std::vector<long> nel(kPiles, kElements);
  nel.back() = 0;
  return nel;
}

void expect_lengths(const std::vector<Bytes>& records, const std::vector<long>& want, const std::string& file,
                    const std::vector<std::string>& rows) {
  ASSERT_EQ(records.size(), want.size()) << file << ": the number of records the page's table gives";
  for (std::size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(static_cast<long>(records[k].size()), want[k]) << file << " record " << k + 1 << ": " << rows[k];
  }
}

// ---- PILE.07 -------------------------------------------------------------------------------------------

// The records of a row: one, one per cross section ("one per cross section"), as many as its letters
// ("b, c, d"), or as it says ("18 records"); only where NEL > 0 when it says so.
long records_of_row(const std::string& label, long nel) {
  if (std::regex_search(label, std::regex(R"(only NEL > 0)")) && nel == 0) return 0;
  std::smatch m;
  if (std::regex_search(label, m, std::regex(R"(([0-9]+|[a-z]+) records)"))) return docstest::count_word(m[1]).value_or(-1);
  if (std::regex_search(label, std::regex(R"(^[a-z](, [a-z])+)"))) {
    return 1 + static_cast<long>(std::count(label.begin(), label.end(), ','));
  }
  return 1;
}

TEST(BinaryLayouts, PileFileHasTheRecordsOfThePage) {
  ASSERT_TRUE(files().ok);
  const std::vector<std::vector<std::string>> rows = table_rows("PILE.07");
  ASSERT_GE(rows.size(), 8u) << "the PILE.07 table of docs/interface-files.md";
  std::vector<long> want;
  std::vector<std::string> what;
  auto add = [&](const std::vector<std::string>& row, long nel) {
    const std::map<std::string, long> names = {{"NEL", nel}};
    for (long k = records_of_row(row[0], nel); k > 0; --k) {
      want.push_back(bytes_of(row[1], names));
      what.push_back(row[0] + " | " + row[1].substr(0, 60));
    }
  };
  std::size_t k = 0;
  for (; k < rows.size() && !std::regex_search(rows[k][0], std::regex("per pile")); ++k) {
    if (std::regex_search(rows[k][0], std::regex("per cross section"))) {
      for (int s = 0; s < kSections; ++s) add(rows[k], 0);
    } else {
      add(rows[k], 0);
    }
  }
  for (const long nel : model_elements()) {
    for (std::size_t j = k; j < rows.size(); ++j) add(rows[j], nel);
  }
  const std::vector<Bytes> records = sequential_records("PILE.07");
  expect_lengths(records, want, "PILE.07", what);
  if (records.size() < 4) return;
  // Record 2: the piles and sections; the first pile's record a: its number, fixing, NEL and tip.
  EXPECT_EQ(i32s(records[1], 0, 2), (std::vector<std::int32_t>{kPiles, kSections}));
  EXPECT_EQ(i32s(records[2 + kSections], 0, 4), (std::vector<std::int32_t>{1, 5, kElements, 0}));
  // A section record: diameter and wall of section 1 first, the yield stress twelfth.
  const std::vector<double> section = f64s(records[2], 0, 15);
  EXPECT_EQ(section[0], 2.0);
  EXPECT_EQ(section[1], 0.070);
  EXPECT_EQ(section[11], 3.55E5);
}

// ---- LOAD.09 -------------------------------------------------------------------------------------------

TEST(BinaryLayouts, LoadFileHasTheRecordsOfThePage) {
  ASSERT_TRUE(files().ok);
  const std::string text = section_text("LOAD.09");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(
                  R"(a record (`\w+`) \(its label\), a record (`\w+`) \(the number of loaded piles\),\s+and per loaded pile a record (`\w+` pile number followed by `f64` x \w+))")))
      << "the LOAD.09 paragraph of docs/interface-files.md:\n" << text;
  const long label = bytes_of(m[1], {}), count = bytes_of(m[2], {}), pile = bytes_of(m[3], {});
  const std::vector<Bytes> records = sequential_records("LOAD.09");
  // examples/case: two load vectors of one loaded pile each.
  expect_lengths(records, {label, count, pile, label, count, pile}, "LOAD.09",
                 {"label", "count", "pile", "label", "count", "pile"});
  if (records.size() != 6) return;
  EXPECT_EQ(i32s(records[1], 0, 1)[0], 1);
  EXPECT_EQ(i32s(records[2], 0, 1)[0], 5);
  EXPECT_EQ(f64s(records[2], 4, 6), (std::vector<double>{1500.0, 600.0, 20000.0, 36000.0, -90000.0, 2000.0}));
}

// ---- RESTART.17 ----------------------------------------------------------------------------------------

TEST(BinaryLayouts, RestartFileOfPilesOfMoreThanFiftyElementsHasTheRecordsOfThePage) {
  ASSERT_TRUE(files().ok);
  const std::vector<std::vector<std::string>> rows = table_rows("RESTART.17");
  ASSERT_EQ(rows.size(), 4u) << "the RESTART.17 table of docs/interface-files.md";
  const std::string& heads = rows[1][1];
  const std::string& nodes = rows[2][1];
  const std::string& longer = rows[3][1];
  const std::vector<long> nel = model_elements();
  const long head = 8 * stated(heads, R"(^`f64` x (\w+))", "the length of a pile's head record");
  const long head_interaction_records = stated(heads, R"(then (\w+) records `f64` x \w+)", "the interaction records");
  const long head_interaction = 8 * stated(heads, R"(then \w+ records `f64` x (\w+))", "the interaction record's length");
  const long first_nodes = stated(rows[2][0], R"(n = 1 \.\. (\w+))", "the nodes of every pile");
  const long node = 8 * stated(nodes, R"(node record `f64` x (\w+))", "the node record's length");
  const long elements_between = stated(nodes, R"(after node records 1 \.\. (\w+) an element record)", "the elements between them");
  const long element = 8 * stated(nodes, R"(an element record `f64` x (\w+))", "the element record's length");
  const long kept = stated(rows[3][0], R"(more than (\w+) elements)", "which piles have the further records");
  const long first_element = stated(longer, R"(^element record (\w+), node record)", "the first further element");
  const long first_node = stated(longer, R"(^element record \w+, node record (\w+))", "the first further node");
  const long further_records = stated(longer, R"(then (\w+) records `f64` x \(NEL - \w+\))", "the further interaction records");
  const long further_from = stated(longer, R"(records `f64` x \(NEL - (\w+)\))", "the further interaction records' length");

  std::vector<long> want;
  std::vector<std::string> what;
  want.push_back(bytes_of(rows[0][1], {{"NPH", kPiles}}));
  what.push_back("record 1");
  for (int p = 0; p < kPiles; ++p) {
    want.push_back(head);
    what.push_back("head values of pile " + std::to_string(p + 1));
    for (long k = 0; k < head_interaction_records; ++k) {
      want.push_back(head_interaction);
      what.push_back("interaction forces of pile " + std::to_string(p + 1));
    }
  }
  for (int p = 0; p < kPiles; ++p) {
    if (nel[static_cast<std::size_t>(p)] == 0) continue;
    for (long n = 1; n <= first_nodes; ++n) {
      want.push_back(node);
      what.push_back("node " + std::to_string(n) + " of pile " + std::to_string(p + 1));
      if (n <= elements_between) {
        want.push_back(element);
        what.push_back("element " + std::to_string(n) + " of pile " + std::to_string(p + 1));
      }
    }
  }
  for (int p = 0; p < kPiles; ++p) {
    const long n = nel[static_cast<std::size_t>(p)];
    if (n <= kept) continue;
    for (long e = first_element; e <= n; ++e) {
      want.push_back(element);
      what.push_back("element " + std::to_string(e) + " of pile " + std::to_string(p + 1));
      want.push_back(node);
      what.push_back("node " + std::to_string(e - first_element + first_node) + " of pile " + std::to_string(p + 1));
    }
    for (long k = 0; k < further_records; ++k) {
      want.push_back(8 * (n - further_from));
      what.push_back("further interaction forces of pile " + std::to_string(p + 1));
    }
  }
  const std::vector<Bytes> records = sequential_records("RESTART.17");
  expect_lengths(records, want, "RESTART.17", what);
  if (records.empty()) return;
  // Record 1: the number of piles and the element counts after the title.
  EXPECT_EQ(i32s(records[0], 80, 1 + kPiles), (std::vector<std::int32_t>{kPiles, kElements, kElements, kElements, kElements, 0}));
}

// ---- MINDL.11 ------------------------------------------------------------------------------------------

TEST(BinaryLayouts, InteractionFileHasTheRecordsOfThePage) {
  ASSERT_TRUE(files().ok);
  const std::string text = section_text("MINDL.11");
  const long length = stated(text, R"(records of (\w+) bytes)", "the record length");
  const long words = stated(text, R"(\((\w+) four-byte words\))", "the words of a record");
  EXPECT_EQ(length, 4 * words);
  const long head_values = stated(text, R"(a logical record of (\w+) `i32` \(pile, node, number of sources J\))", "the node's head");
  const long reals_per_source = stated(text, R"(and (\w+) J `f64` values)", "the values per source");
  ASSERT_GT(length, 0);
  const std::vector<Bytes> records = direct_records("MINDL.11", length);
  auto spans = [&](long bytes) { return (bytes + length - 1) / length; };
  // Walk the file as the page lays it out: every node's head in a record of its own, then its J codes and
  // its 9 J values each from a record of their own.
  std::size_t r = 0;
  std::map<int, std::vector<int>> nodes;
  long sources = 0;
  while (r < records.size()) {
    const std::vector<std::int32_t> h = i32s(records[r], 0, static_cast<std::size_t>(head_values));
    ASSERT_GE(h.size(), 3u);
    const int pile = h[0], n = h[1], j = h[2];
    ASSERT_TRUE(pile >= 1 && pile <= kPiles - 1 && n >= 1 && n <= kElements + 1 && j >= 0 && j <= 500)
        << "record " << r + 1 << ": pile " << pile << " node " << n << " J " << j;
    nodes[pile].push_back(n);
    r += static_cast<std::size_t>(spans(4 * head_values));
    if (j > 0) {
      r += static_cast<std::size_t>(spans(4L * j) + spans(8L * reals_per_source * j));
      sources += j;
    }
  }
  EXPECT_EQ(r, records.size()) << "the file ends where the last node's values end";
  EXPECT_GT(sources, 0);
  ASSERT_EQ(nodes.size(), 4u) << "the piles with elements";
  for (const auto& [pile, list] : nodes) {
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), kElements + 1) << "pile " << pile << ": down to the tip";
    for (std::size_t k = 1; k < list.size(); ++k) EXPECT_EQ(list[k], list[k - 1] + 1) << "pile " << pile;
  }
}

// ---- INTERF.15 -----------------------------------------------------------------------------------------

TEST(BinaryLayouts, HeadAndPileRecordsOfINTERF15AreThoseOfThePage) {
  ASSERT_TRUE(files().ok);
  const std::string text = section_text("INTERF.15");
  const std::vector<std::vector<std::string>> rows = table_rows("INTERF.15");
  const long length = stated(text, R"(records of (\w+)\s+bytes)", "the record length");
  const long ints = stated(text, R"(A pile record is (\w+) `i32`)", "the integers of a pile record");
  const long reals = stated(text, R"(followed by (\w+) `f64`)", "the reals of a pile record");
  const long int_records = stated(text, R"(the integers in (\w+) file records)", "the integers' file records");
  const long int_bytes = stated(text, R"(the integers in \w+ file records \((\w+) bytes)", "the integers' bytes");
  const long real_records = stated(text, R"(the reals in (\w+) file records)", "the reals' file records");
  const long per_record = stated(text, R"(file records of (\w+) values)", "the reals of a file record");
  long per_pile = -1;
  for (const auto& row : rows) {
    if (row[0].find("NPH + 2") != std::string::npos) per_pile = stated(row[1], R"((\w+) records \(below\))", "the records of a pile record");
  }
  ASSERT_GT(length, 0);
  EXPECT_EQ(int_bytes, 4 * ints);
  EXPECT_EQ(int_records, (int_bytes + length - 1) / length);
  EXPECT_EQ(per_record * 8, length);
  EXPECT_EQ(real_records, (reals + per_record - 1) / per_record);
  EXPECT_EQ(per_pile, int_records + real_records);

  const std::vector<Bytes> records = direct_records("INTERF.15", length);
  // Records 1 to NPH + 1, then a block per increment that asked for pile records (two here) of one pile
  // record per pile with elements.
  ASSERT_EQ(static_cast<long>(records.size()), kPiles + 1 + 2 * 4 * per_pile) << "the records of INTERF.15";
  // Record 1: the load vector and the increment at the byte offsets of its row (of the last increment that
  // wrote head values, the last of load vector 2).
  const long vector_at = stated(rows.at(0)[1], R"(([0-9]+)-[0-9]+ `i32` the load vector number)", "where the load vector stands");
  const long increment_at = stated(rows.at(0)[1], R"(([0-9]+)-[0-9]+ `i32` the increment number)", "where the increment stands");
  ASSERT_TRUE(vector_at >= 0 && vector_at + 4 <= length && increment_at >= 0 && increment_at + 4 <= length);
  EXPECT_EQ(i32s(records[0], static_cast<std::size_t>(vector_at), 1)[0], 2) << "the last load vector";
  EXPECT_EQ(i32s(records[0], static_cast<std::size_t>(increment_at), 1)[0], 4) << "its last increment";
  // Each pile record: its integers and reals where the page puts them.
  const std::vector<long> nel = model_elements();
  for (long b = 0; b < 2 * 4; ++b) {
    SCOPED_TRACE("pile record " + std::to_string(b + 1));
    const std::size_t first = static_cast<std::size_t>(kPiles + 1 + b * per_pile);
    Bytes in, re;
    for (long k = 0; k < int_records; ++k) in.insert(in.end(), records[first + k].begin(), records[first + k].end());
    for (long k = 0; k < real_records; ++k) {
      re.insert(re.end(), records[first + int_records + k].begin(), records[first + int_records + k].end());
    }
    const std::vector<std::int32_t> iv = i32s(in, 0, static_cast<std::size_t>(in.size() / 4));
    const std::vector<double> rv = f64s(re, 0, static_cast<std::size_t>(re.size() / 8));
    for (std::size_t k = static_cast<std::size_t>(ints); k < iv.size(); ++k) ASSERT_EQ(iv[k], 0) << "integer " << k + 1;
    for (std::size_t k = static_cast<std::size_t>(reals); k < rv.size(); ++k) ASSERT_EQ(rv[k], 0.0) << "real " << k + 1;
    // Among the integers (from 1): layers 1 .. 101, sections 102 .. 201.
    EXPECT_EQ(iv[0], 1) << "the layer of the head";
    EXPECT_EQ(iv[101], 1) << "the cross section of element 1";
    EXPECT_EQ(iv[101 + kElements - 1], 4) << "the cross section of the last element";
    // The fields of the table of reals.
    std::map<std::string, long> from;
    for (const auto& row : rows) {
      if (row.size() == 3 && !row[0].empty() && std::isdigit(static_cast<unsigned char>(row[0][0])) != 0) from[row[1]] = std::stol(row[0]);
    }
    ASSERT_TRUE(from.count("element diameters") && from.count("element lengths"));
    double length_sum = 0.0;
    int with_length = 0;
    for (long e = 0; e < 100; ++e) {
      const double l = rv[static_cast<std::size_t>(from["element lengths"] - 1 + e)];
      length_sum += l;
      with_length += l > 0.0 ? 1 : 0;
    }
    EXPECT_EQ(with_length, kElements);
    EXPECT_NEAR(length_sum, kPileLength, 1e-6 * kPileLength);  // the coordinates pass single-precision input
    EXPECT_EQ(rv[static_cast<std::size_t>(from["element diameters"] - 1)], 2.0);
    EXPECT_EQ(rv[static_cast<std::size_t>(from["element diameters"] - 1 + kElements - 1)], 1.524);
    EXPECT_EQ(rv[static_cast<std::size_t>(from["element diameters"] - 1 + kElements)], 0.0);
  }
}

}  // namespace
