// The meanings the T-file table of docs/interface-files.md gives its named positions ("`4 diameter`",
// "`6 node1`"), held by a T-file written from the page alone: the piles of examples/case (the model that
// examples/tfile/make_tfile.py describes), each value put at the position the page names for its meaning
// and every other position 0, as a user writing a T-file by hand from the page would. The analysis of
// examples/tfile run on that file must print the head tables of the shipped T1.FEM's run to the last digit.
// Two positions swapped on the page put two values in each other's place, and the piles, their sections
// or their material come out otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

// ---- the page's positions ------------------------------------------------------------------------------

struct Layout {
  bool counted = false;
  std::map<std::string, int> at;  // meaning -> position
};

// Per record of the table its named positions: "`N name`" gives a name its position; "`4 fix1` to `9 fix6`"
// names the positions between after the first ("fix2" at 5, ...).
std::map<std::string, Layout> page_layouts() {
  std::map<std::string, Layout> out;
  static const std::regex row(R"(^\| `([A-Z0-9]+)` \| (yes|no) \| (.*) \|$)");
  static const std::regex named(R"(`(\d+) ([a-z0-9]+)`)");
  static const std::regex range(R"(`(\d+) ([a-z]+)1` to `(\d+) [a-z]+(\d+)`)");
  for (const docstest::Statement& s : docstest::page_statements("interface-files.md")) {
    std::smatch m;
    if (s.form != docstest::Form::TableRow || !std::regex_match(s.text, m, row)) continue;
    Layout l;
    l.counted = m[2] == "yes";
    const std::string cells = m[3];
    for (std::sregex_iterator it(cells.begin(), cells.end(), named), end; it != end; ++it) {
      l.at[(*it)[2]] = std::stoi((*it)[1]);
    }
    for (std::sregex_iterator it(cells.begin(), cells.end(), range), end; it != end; ++it) {
      const int first = std::stoi((*it)[1]), last = std::stoi((*it)[3]), count = std::stoi((*it)[4]);
      for (int k = 1; k <= count; ++k) {
        if (first + k - 1 <= last) l.at[std::string((*it)[2]) + std::to_string(k)] = first + k - 1;
      }
    }
    out[m[1]] = l;
  }
  return out;
}

// ---- the model of examples/case, by meaning ------------------------------------------------------------

constexpr double kE = 2.1e8, kG = 8.1e7, kUnitWeight = 78.5, kExpansion = 1.2e-5, kYield = 3.55e5;
const std::vector<std::pair<double, double>> kPipes = {{2.0, 0.070}, {2.0, 0.060}, {2.0, 0.050}, {1.524, 0.050}};
struct Segment {
  double length;
  int elements, section;
};
const std::vector<Segment> kSegments = {{6.0, 6, 1}, {6.0, 4, 2}, {16.0, 8, 3}, {22.4034, 10, 4}};
const double kHead[3] = {12.0, 12.0, 0.0}, kTip[3] = {16.5, 16.5, 50.0};
const std::vector<std::pair<int, int>> kMirrors = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// One record: its values by meaning, and lists that run on from a named position.
struct Record {
  std::string name;
  std::vector<std::pair<std::string, double>> values;
  std::vector<std::pair<std::string, std::vector<double>>> runs;  // from the named position on
};

class TFileWriter {
 public:
  explicit TFileWriter(std::map<std::string, Layout> layouts) : layouts_(std::move(layouts)) {}

  void put(const Record& r) {
    const auto l = layouts_.find(r.name);
    if (l == layouts_.end()) {
      ADD_FAILURE() << "no row of the page for " << r.name;
      return;
    }
    std::map<int, double> at;
    int last = 1;
    auto place = [&](const std::string& meaning) {
      const auto p = l->second.at.find(meaning);
      if (p == l->second.at.end()) ADD_FAILURE() << r.name << ": the page names no position \"" << meaning << "\"";
      return p == l->second.at.end() ? -1 : p->second;
    };
    for (const auto& [meaning, v] : r.values) {
      const int p = place(meaning);
      if (p < 2) continue;
      EXPECT_EQ(at.count(p), 0u) << r.name << ": two meanings at position " << p;
      at[p] = v;
      last = std::max(last, p);
    }
    for (const auto& [meaning, list] : r.runs) {
      const int p = place(meaning);
      if (p < 2) continue;
      for (std::size_t k = 0; k < list.size(); ++k) {
        at[p + static_cast<int>(k)] = list[k];
        last = std::max(last, p + static_cast<int>(k));
      }
    }
    std::vector<double> values;
    if (l->second.counted) values.push_back(last);
    for (int p = 2; p <= last; ++p) values.push_back(at.count(p) ? at[p] : 0.0);
    if (!l->second.counted) {
      while (values.size() % 4 != 0) values.push_back(0.0);
    }
    line(r.name, values);
  }

  void text(const std::string& t) { out_ += t + "\n"; }
  const std::string& file() const { return out_; }

 private:
  void line(const std::string& name, const std::vector<double>& values) {
    for (std::size_t k = 0; k < values.size(); k += 4) {
      char head[16];
      std::snprintf(head, sizeof head, "%-8s", k == 0 ? name.c_str() : "");
      out_ += head;
      for (std::size_t j = k; j < std::min(values.size(), k + 4); ++j) {
        char field[32];
        std::snprintf(field, sizeof field, "%16.8E", static_cast<double>(static_cast<float>(values[j])));
        out_ += field;
      }
      out_ += "\n";
    }
  }
  std::map<std::string, Layout> layouts_;
  std::string out_;
};

std::string padded(const std::string& pieces_line) { return (pieces_line + std::string(72, ' ')).substr(0, 72); }
std::string at_columns(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string l(72, ' ');
  for (const auto& [column, text] : pieces) l.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return l;
}

// The piles of examples/case as a T-file written from the page's positions.
std::string tfile_from_the_page() {
  TFileWriter t(page_layouts());
  t.put({"IDENT", {{"level", 1}, {"type", 1}}, {}});
  const std::vector<std::string> date = {
      at_columns({{1, "T-FILE OF"}, {19, "MAKE-TFILE"}, {53, "16-01-26"}}),
      at_columns({{1, "PILE MODEL OF THE"}, {25, "JACKET"}, {53, "PILES"}}),
      padded("FOUR BATTERED STEPPED PILES OF EXAMPLES/CASE, FIXED TO THE NODE AT 0,0,0")};
  t.put({"DATE", {{"one", 1}, {"zero", 0}, {"lines", static_cast<double>(date.size())}, {"width", 72}}, {}});
  for (const std::string& l : date) t.text(l);

  // Node 1 the structure node at the origin; the nodes of each pile from the head, in the T-file's axes
  // (y and z reversed).
  std::vector<std::array<double, 3>> points = {{0.0, 0.0, 0.0}};
  struct Element {
    int a, b, geometry;
  };
  std::vector<Element> elements;
  std::vector<std::pair<std::vector<int>, int>> piles;  // element numbers, head node
  for (const auto& [sx, sy] : kMirrors) {
    const double head[3] = {sx * kHead[0], sy * kHead[1], kHead[2]};
    const double d[3] = {sx * kTip[0] - head[0], sy * kTip[1] - head[1], kTip[2] - head[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const int first = static_cast<int>(points.size()) + 1;
    points.push_back({head[0], -head[1], -head[2]});
    double s = 0.0;
    std::vector<int> numbers;
    for (const Segment& seg : kSegments) {
      for (int e = 0; e < seg.elements; ++e) {
        s += seg.length / seg.elements;
        points.push_back({head[0] + s * d[0] / length, -(head[1] + s * d[1] / length), -(head[2] + s * d[2] / length)});
        const int k = static_cast<int>(elements.size());
        elements.push_back({first + static_cast<int>(numbers.size()), first + static_cast<int>(numbers.size()) + 1, seg.section});
        numbers.push_back(k + 1);
      }
    }
    piles.emplace_back(numbers, first);
  }
  for (std::size_t k = 1; k <= points.size(); ++k) t.put({"GNODE", {{"external", static_cast<double>(k)}, {"node", static_cast<double>(k)}}, {}});
  for (std::size_t k = 1; k <= points.size(); ++k) {
    const auto& p = points[k - 1];
    t.put({"GCOORD", {{"node", static_cast<double>(k)}, {"x", p[0]}, {"y", p[1]}, {"z", p[2]}}, {}});
  }
  for (std::size_t k = 1; k <= points.size(); ++k) {
    Record r{"BNBCD", {{"node", static_cast<double>(k)}, {"dofs", 6}}, {}};
    for (int f = 1; f <= 6; ++f) r.values.emplace_back("fix" + std::to_string(f), k == 1 ? 4.0 : 0.0);
    t.put(r);
  }
  for (std::size_t k = 1; k <= elements.size(); ++k) {
    const Element& e = elements[k - 1];
    t.put({"GELMNT1", {{"external", static_cast<double>(k)}, {"element", static_cast<double>(k)}, {"eltype", 15},
                       {"node1", static_cast<double>(e.a)}, {"node2", static_cast<double>(e.b)}}, {}});
  }
  for (std::size_t k = 1; k <= elements.size(); ++k) {
    t.put({"GELREF1", {{"element", static_cast<double>(k)}, {"material", 1}, {"geometry", static_cast<double>(elements[k - 1].geometry)}}, {}});
  }
  for (std::size_t g = 1; g <= kPipes.size(); ++g) {
    t.put({"GPIPE", {{"geometry", static_cast<double>(g)}, {"diameter", kPipes[g - 1].first}, {"wall", kPipes[g - 1].second}}, {}});
  }
  constexpr double kPi = 3.141592653589793;
  for (std::size_t g = 1; g <= kPipes.size(); ++g) {
    const double ro = kPipes[g - 1].first / 2, ri = ro - kPipes[g - 1].second;
    const double a = kPi * (ro * ro - ri * ri), iy = kPi / 4 * (ro * ro * ro * ro - ri * ri * ri * ri);
    t.put({"GBEAMG", {{"geometry", static_cast<double>(g)}, {"area", a}, {"ix", 2 * iy}, {"iy", iy}, {"wy", iy / ro}}, {}});
  }
  t.put({"MISOSEL", {{"material", 1}, {"emod", kE}, {"poisson", kE / (2 * kG) - 1}, {"density", kUnitWeight}, {"expansion", kExpansion}}, {}});
  // One concept per pile: its element meshes from the head down, then the node mesh of its head.
  std::vector<Record> meshes;
  int mesh = 0;
  for (std::size_t c = 1; c <= piles.size(); ++c) {
    std::vector<double> ids;
    for (const int e : piles[c - 1].first) {
      meshes.push_back({"SCONMESH", {{"mesh", static_cast<double>(++mesh)}, {"meshkind", 2}, {"one", 1}, {"member", static_cast<double>(e)}}, {}});
      ids.push_back(mesh);
    }
    meshes.push_back({"SCONMESH", {{"mesh", static_cast<double>(++mesh)}, {"meshkind", 1}, {"one", 1}, {"member", static_cast<double>(piles[c - 1].second)}}, {}});
    ids.push_back(mesh);
    t.put({"SCONCEPT", {{"concept", static_cast<double>(c)}, {"kind", 6}, {"connection", 10}, {"meshes", static_cast<double>(ids.size() - 1)}},
           {{"firstmesh", ids}}});
  }
  for (const Record& r : meshes) t.put(r);
  const double n = static_cast<double>(piles.size());
  for (double c = 1; c <= n; ++c) t.put({"SCONPLIS", {{"concept", c}, {"pairs", 1}, {"selkind", 1}, {"selector", c}}, {}});
  for (double c = 1; c <= n; ++c) t.put({"SPROSELE", {{"selector", c}, {"pairs", 2}}, {{"propkind", {9, c, 3, c}}}});
  for (double c = 1; c <= n; ++c) t.put({"SPROPILE", {{"property", c}, {"code", 901}, {"value", 1}}, {}});
  for (double c = 1; c <= n; ++c) t.put({"SPROMATR", {{"property", c}, {"code", 300}, {"value", kYield}}, {}});
  t.put({"IEND", {{"end", 2}}, {}});
  return t.file();
}

// Every row of the head tables of a listing, as printed.
std::vector<std::string> head_rows(const std::string& path) {
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& line : testsupport::read_lines(path)) {
    if (line.starts_with(" PILE HEAD GLOBAL RESULTING")) {
      in = true;
      rows.push_back(line);
      continue;
    }
    if (!in) continue;
    const std::vector<double> v = testsupport::numbers_of_words(line);
    if (v.size() == 11) rows.push_back(line);
    if (line.find("SUM OF FORCES") != std::string::npos || line.find("LOAD INCREMENT") != std::string::npos) in = false;
  }
  return rows;
}

TEST(TFileMeanings, AFileWrittenFromThePagesPositionsGivesTheShippedFilesHeadTables) {
  const std::string written = tfile_from_the_page();
  ASSERT_FALSE(HasFailure());
  testsupport::TempDir shipped, own;
  docstest::copy_example(docstest::tfile_example(), shipped);
  docstest::copy_example(docstest::tfile_example(), own);
  testsupport::write_file(own.file("T1.FEM"), written);
  const auto a = docstest::run_chain(shipped, false);
  const auto b = docstest::run_chain(own, false);
  ASSERT_EQ(a.exit_status, 0) << a.out << a.err;
  ASSERT_EQ(b.exit_status, 0) << b.out << b.err << testsupport::read_file(own.file("TERLAN.MLG"));
  const std::vector<std::string> want = head_rows(shipped.file("TERLAN.LIS"));
  const std::vector<std::string> got = head_rows(own.file("TERLAN.LIS"));
  ASSERT_GT(want.size(), 70u) << "two tables of five piles at each of the seven increments";
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "row " << k + 1;
}

}  // namespace
