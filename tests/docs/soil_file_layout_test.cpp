// The layout of SOIL.10 that docs/interface-files.md gives, held against the file BURMET writes and the
// file the analysis reads, with and without given soil displacements. The page's table is read row by row:
// each row's values (`text80`, `i32` and `f64`, "x N" or one per listed item) make its record's length;
// the rows of the layers and of their diameters repeat as the page says; a row "only when NUMDSP > 0" is
// there only with given displacements; and where a row says it is the last record or the last but one (for
// every file, or when NUMDSP is 0 or above 0) the file must have it there. The files here are made by
// byte arithmetic from the page alone (4-byte little-endian counts around every record, little-endian
// values): the records of BURMET's file are split by the page's lengths and their values read by the
// page's order (the counts of record 2, the diameters and moduli of the mudline record, the levels and
// displacements of the last), and a file with given displacements is written from the page, which must be
// BURMET's own byte for byte and which the analysis must read as it reads BURMET's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

using docstest::Program;

// ---- the page ------------------------------------------------------------------------------------------

struct Item {
  std::string type;  // text80, i32, f64
  int count = 1;
};

struct Row {
  std::string label;
  std::string layout;
  std::vector<Item> items;
  bool per_layer = false;     // repeated for every layer
  bool per_diameter = false;  // repeated for every diameter of a layer
  bool only_with_displacements = false;
  std::optional<int> from_end_without;  // 0: the last record when NUMDSP is 0, 1: the last but one
  std::optional<int> from_end_with;     // the same when NUMDSP > 0
  int line = 0;
  std::size_t bytes() const {
    std::size_t n = 0;
    for (const Item& i : items) n += static_cast<std::size_t>(i.count) * (i.type == "text80" ? 80 : i.type == "i32" ? 4 : 8);
    return n;
  }
};

// The values of a layout cell: each type in backticks, with "x N" after it or else one value per item of
// the comma-separated list that follows it up to the next type.
std::vector<Item> items_of(const std::string& cell) {
  static const std::regex type(R"(`(text80|i32|f64)`)");
  std::vector<Item> items;
  std::vector<std::smatch> found;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), type); it != std::sregex_iterator(); ++it) found.push_back(*it);
  for (std::size_t k = 0; k < found.size(); ++k) {
    const std::size_t from = static_cast<std::size_t>(found[k].position(0) + found[k].length(0));
    const std::size_t to = k + 1 < found.size() ? static_cast<std::size_t>(found[k + 1].position(0)) : cell.size();
    std::string rest = cell.substr(from, to - from);
    Item item{found[k][1], 1};
    std::smatch m;
    if (std::regex_search(rest, m, std::regex(R"(^\s*x\s+([0-9]+))"))) {
      item.count = std::stoi(m[1]);
    } else {
      // The items of the list, a trailing comma before the next type left out; brackets are one item.
      std::string text;
      int depth = 0;
      for (const char c : rest) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        text += depth > 0 && c == ',' ? ' ' : c;
      }
      text = std::regex_replace(text, std::regex(R"(,\s*$)"), "");
      item.count = 1 + static_cast<int>(std::count(text.begin(), text.end(), ','));
    }
    items.push_back(item);
  }
  return items;
}

// Where a label places its row: "last", "last but one", each for the files of the condition that follows
// it ("when `NUMDSP` is 0", "with given soil displacements"); without a condition for every file the
// label's other places leave.
void places_of(Row& r) {
  static const std::regex place(R"(last but one|last)", std::regex::icase);
  static const std::regex with(R"(NUMDSP`?\s*(>|is above|above)\s*0|given (soil )?displacements)", std::regex::icase);
  static const std::regex without(R"(NUMDSP`?\s*(is\s+0|=\s*0|0\b)|without)", std::regex::icase);
  std::vector<std::pair<int, std::string>> places;
  const std::string& l = r.label;
  std::vector<std::smatch> found;
  for (auto it = std::sregex_iterator(l.begin(), l.end(), place); it != std::sregex_iterator(); ++it) found.push_back(*it);
  std::optional<int> free;
  for (std::size_t k = 0; k < found.size(); ++k) {
    const int from_end = found[k].length(0) > 4 ? 1 : 0;
    const std::size_t from = static_cast<std::size_t>(found[k].position(0) + found[k].length(0));
    const std::size_t to = k + 1 < found.size() ? static_cast<std::size_t>(found[k + 1].position(0)) : l.size();
    const std::string condition = l.substr(from, to - from);
    if (std::regex_search(condition, with)) {
      r.from_end_with = from_end;
    } else if (std::regex_search(condition, without)) {
      r.from_end_without = from_end;
    } else {
      free = from_end;
    }
  }
  r.only_with_displacements = std::regex_search(l, std::regex(R"(only\s+(when|with))", std::regex::icase));
  // A row that only files with given displacements have takes its unconditioned places in those files alone.
  if (free) {
    if (!r.from_end_with) r.from_end_with = free;
    if (!r.from_end_without && !r.only_with_displacements) r.from_end_without = free;
  }
}

std::vector<Row> page_layout() {
  std::vector<Row> rows;
  bool per_layer = false, per_diameter = false;
  for (const docstest::Statement& s : docstest::page_statements("interface-files.md")) {
    if (s.form != docstest::Form::TableRow || s.headings.empty() || s.headings.back().find("SOIL.10") == std::string::npos) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (cells.size() < 2 || cells[0] == "record") continue;
    Row r;
    r.label = cells[0];
    r.layout = cells[1];
    r.line = s.line;
    r.items = items_of(r.layout);
    if (r.items.empty()) {  // the line that opens the layers
      per_layer = std::regex_search(r.label, std::regex(R"(per layer)"));
      continue;
    }
    const bool letter = std::regex_search(r.label, std::regex(R"((^|:\s*)[a-z]$)"));
    if (letter && std::regex_search(r.label, std::regex(R"(per diameter)"))) per_diameter = true;
    if (!letter) per_layer = per_diameter = false;
    r.per_layer = per_layer;
    r.per_diameter = per_diameter;
    places_of(r);
    rows.push_back(r);
  }
  return rows;
}

// ---- the file ------------------------------------------------------------------------------------------

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + k))) << (8 * k);
  return v;
}
double f64_at(const std::string& b, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(b.at(at + k))) << (8 * k);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::vector<std::string> records_of(const std::string& file) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + 4 <= file.size();) {
    const std::uint32_t n = u32_at(file, at);
    EXPECT_LE(at + 8 + n, file.size()) << "a record runs past the end of the file";
    if (at + 8 + n > file.size()) break;
    EXPECT_EQ(u32_at(file, at + 4 + n), n) << "the count after a record";
    records.push_back(file.substr(at + 4, n));
    at += 8 + n;
  }
  return records;
}

std::string framed(const std::vector<std::string>& records) {
  std::string out;
  auto count = [&](std::uint32_t n) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((n >> (8 * k)) & 0xFF);
  };
  for (const std::string& r : records) {
    count(static_cast<std::uint32_t>(r.size()));
    out += r;
    count(static_cast<std::uint32_t>(r.size()));
  }
  return out;
}

std::string f64_bytes(const std::vector<double>& values) {
  std::string out;
  for (const double v : values) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (int k = 0; k < 8; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
  }
  return out;
}

// The rows of the page for a file with `layers` layers of `diameters` diameters each, in the file's order.
std::vector<const Row*> expected_records(const std::vector<Row>& rows, int layers, int diameters, bool displacements) {
  std::vector<const Row*> out;
  std::size_t k = 0;
  for (; k < rows.size() && !rows[k].per_layer; ++k) out.push_back(&rows[k]);
  std::vector<const Row*> layer, diameter;
  for (; k < rows.size() && rows[k].per_layer; ++k) (rows[k].per_diameter ? diameter : layer).push_back(&rows[k]);
  for (int l = 0; l < layers; ++l) {
    out.insert(out.end(), layer.begin(), layer.end());
    for (int d = 0; d < diameters; ++d) out.insert(out.end(), diameter.begin(), diameter.end());
  }
  for (; k < rows.size(); ++k) {
    if (!rows[k].only_with_displacements || displacements) out.push_back(&rows[k]);
  }
  return out;
}

// BURMET's file of examples/case, with `rows` given soil displacement rows.
std::string burmet_soil(docstest::CaseRuns& runs, const std::vector<std::string>& rows) {
  std::vector<std::string> lines = docstest::case_deck(Program::Burmet);
  lines[docstest::annotated_line(lines, 240)] = std::to_string(rows.size());
  if (!rows.empty()) {
    while (!lines.empty() && lines.back().rfind("END", 0) == 0) lines.pop_back();
    lines.insert(lines.end(), {"", " GIVEN SOIL DISPL AND OPEN HOLE", "  ZDSP DSPX DSPY DSPZ HOLDIA"});
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  const docstest::Outcome& o = runs.run(Program::Burmet, docstest::joined_lines(lines));
  EXPECT_EQ(o.status, 0) << o.log;
  return o.files.at("SOIL.10");
}

const std::vector<std::string> kDisplacements = {"20.0 0.01 0.02 0.03 0.4", "40.0 0.05 0.06 0.07 0.8"};

TEST(SoilFileLayout, BurmetsFilesHaveTheRecordsOfThePage) {
  const std::vector<Row> rows = page_layout();
  ASSERT_GE(rows.size(), 7u) << "the rows of the SOIL.10 table of docs/interface-files.md";
  docstest::CaseRuns runs;
  for (const bool with : {false, true}) {
    SCOPED_TRACE(with ? "with given soil displacements" : "without given soil displacements");
    const std::vector<std::string> records = records_of(burmet_soil(runs, with ? kDisplacements : std::vector<std::string>{}));
    ASSERT_GE(records.size(), 2u);
    // Record 2: the counts, in the page's order of their names.
    const Row& counts = rows.at(1);
    std::vector<std::pair<std::size_t, std::string>> names;
    for (const char* n : {"NUMLAY", "NUMDSP", "NUMDIA"}) names.emplace_back(counts.layout.find(std::string("`") + n + "`"), n);
    std::sort(names.begin(), names.end());
    int layers = -1, diameters = -1;
    for (std::size_t k = 0; k < names.size(); ++k) {
      ASSERT_NE(names[k].first, std::string::npos) << "record 2 of the page does not name " << names[k].second;
      const int v = static_cast<int>(u32_at(records[1], 4 * k));
      if (names[k].second == "NUMLAY") layers = v;
      if (names[k].second == "NUMDIA") diameters = v;
      if (names[k].second == "NUMDSP") {
        EXPECT_EQ(v, with ? 2 : 0) << "NUMDSP where the page puts it";
      }
    }
    EXPECT_EQ(diameters, 2) << "NUMDIA where the page puts it";
    EXPECT_GT(layers, 5) << "NUMLAY where the page puts it";
    if (layers <= 0 || diameters <= 0 || layers > 100) continue;
    const std::vector<const Row*> want = expected_records(rows, layers, diameters, with);
    ASSERT_EQ(records.size(), want.size()) << "the number of records the page gives for " << layers << " layers";
    for (std::size_t k = 0; k < records.size(); ++k) {
      EXPECT_EQ(records[k].size(), want[k]->bytes()) << "record " << k + 1 << ", page line " << want[k]->line;
    }
    // The places the labels give.
    for (const Row& r : rows) {
      const std::optional<int> place = with ? r.from_end_with : r.from_end_without;
      if (!place) continue;
      const std::size_t at = records.size() - 1 - static_cast<std::size_t>(*place);
      EXPECT_EQ(want[at], &r) << "page line " << r.line << " (" << r.label << "): not the record the label says it is";
    }
    // The mudline record: the mudline, the diameters of the deck, the moduli.
    const std::string& mudline = records[want.size() - (with ? 2 : 1)];
    ASSERT_EQ(mudline.size(), 54u * 8);
    EXPECT_EQ(f64_at(mudline, 8), 1.524);
    EXPECT_EQ(f64_at(mudline, 16), 2.0);
    EXPECT_EQ(f64_at(mudline, 24), 0.0);
    EXPECT_EQ(f64_at(mudline, 51 * 8), 20000.0);
    EXPECT_EQ(f64_at(mudline, 52 * 8), 1000.0);
    EXPECT_EQ(f64_at(mudline, 53 * 8), 0.3);
    if (with) {
      const std::string& d = records.back();
      ASSERT_EQ(d.size(), 125u * 8);
      EXPECT_EQ(f64_at(d, 0), 20.0);
      EXPECT_EQ(f64_at(d, 8), 40.0);
      // Per level its four values in a row, as the page says "per level".
      const bool per_level = rows.back().layout.find("per level") != std::string::npos;
      const std::vector<double> first = {0.01, 0.02, 0.03, 0.4};
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t at = per_level ? 25 + c : 25 + 25 * c;
        EXPECT_EQ(f64_at(d, 8 * at), first[c]) << "value " << c + 1 << " of the first level";
      }
    }
  }
}

// A file with given displacements written from the page (BURMET's file without them, its counts record
// changed and the displacement record put where the page's labels place it) is BURMET's own, and the
// analysis reads it.
TEST(SoilFileLayout, AFileWrittenFromThePageIsReadByTheAnalysis) {
  const std::vector<Row> rows = page_layout();
  ASSERT_GE(rows.size(), 7u);
  docstest::CaseRuns runs;
  std::vector<std::string> records = records_of(burmet_soil(runs, {}));
  ASSERT_GE(records.size(), 3u);
  // Record 2: NUMDSP where the page puts it.
  const std::size_t numdsp = [&] {
    std::vector<std::size_t> at;
    for (const char* n : {"NUMLAY", "NUMDSP", "NUMDIA"}) at.push_back(rows[1].layout.find(std::string("`") + n + "`"));
    return static_cast<std::size_t>(std::count_if(at.begin(), at.end(), [&](std::size_t a) { return a < at[1]; }));
  }();
  ASSERT_LT(numdsp, 3u);
  records[1][4 * numdsp] = 2;
  // The displacement record as the page gives it.
  const Row& last = rows.back();
  ASSERT_TRUE(last.only_with_displacements) << "page line " << last.line << ": the record of the given displacements";
  std::vector<double> values(static_cast<std::size_t>(last.bytes() / 8), 0.0);
  ASSERT_EQ(values.size(), 125u);
  const std::vector<std::vector<double>> given = {{20.0, 0.01, 0.02, 0.03, 0.4}, {40.0, 0.05, 0.06, 0.07, 0.8}};
  const bool per_level = last.layout.find("per level") != std::string::npos;
  for (std::size_t l = 0; l < given.size(); ++l) {
    values[l] = given[l][0];
    for (std::size_t c = 0; c < 4; ++c) values[per_level ? 25 + 4 * l + c : 25 + 25 * c + l] = given[l][c + 1];
  }
  const std::string record = f64_bytes(values);
  // Its place: the label of the mudline record and its own with given displacements.
  const Row& mud = rows[rows.size() - 2];
  const int mud_place = mud.from_end_with.value_or(1);
  const int own_place = last.from_end_with.value_or(0);
  ASSERT_NE(mud_place, own_place) << "the page puts both records at one place";
  records.insert(own_place == 0 ? records.end() : records.end() - 1, record);

  const std::string written = framed(records);
  const std::string burmet = burmet_soil(runs, kDisplacements);
  EXPECT_TRUE(written == burmet) << "the file written from the page is not the file BURMET writes";

  // The analysis on both files, its deck told of the two levels.
  for (const std::string* file : {&written, &burmet}) {
    testsupport::TempDir dir;
    testsupport::TempDir gen;
    testsupport::write_file(gen.file("WODRIX.INP"), docstest::joined_lines(docstest::case_deck(Program::Wodrix)));
    ASSERT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, gen.path()).exit_status, 0);
    for (const char* name : {"PILE.07", "LOAD.09"}) testsupport::write_file(dir.file(name), testsupport::read_file(gen.file(name)));
    testsupport::write_file(dir.file("SOIL.10"), *file);
    testsupport::write_file(dir.file("TERLAN.INP"), docstest::CaseRuns::with_line(Program::Terlan, 135, "2"));
    const testsupport::RunResult r = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
    EXPECT_EQ(r.exit_status, 0) << testsupport::read_file(dir.file("TERLAN.MLG"));
  }
}

}  // namespace
