// Tables of facts held whole, row by row, to the programs' own sources and routines:
// - the I/O status numbers of docs/messages.md and their texts are the frame's (IOSTXT), and the statuses
//   of the results library with their texts the library's (EMSG73);
// - every number of every row of the limits table of docs/README.md, of the warning lines of
//   docs/listings.md (thresholds in per cent, counts) and of the statuses of the interaction messages 625
//   and 660 on docs/messages.md is the constant of the source that checks it: each row is known to the test
//   by its first cell, every number the row gives is read in order and held to its constant, and a row
//   with a number more or less, or a row the test does not know, fails;
// - every default a deck page gives as "0 becomes X" is the default the reader puts in for that value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "feldok/results/status_texts.hpp"
#include "frame/file_units.hpp"
#include "platform/fixed_text.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

// The rows of the tables of a page whose header row begins with the given cells.
using Row = docstest::TableRow;
std::vector<Row> rows_of(const char* page, const std::vector<std::string>& header) {
  return docstest::table_rows(page, header);
}

std::string unquoted(std::string cell) {
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') cell = cell.substr(1, cell.size() - 2);
  return cell;
}

// ---- statuses and their texts --------------------------------------------------------------------------

TEST(StatusTables, EveryIOStatusRowIsTheFramesNumberAndText) {
  const std::vector<Row> rows = rows_of("messages.md", {"number", "text", "usual cause"});
  ASSERT_GE(rows.size(), 20u) << "the I/O status table of docs/messages.md";
  for (const Row& r : rows) {
    const std::optional<int> n = docstest::count_word(r.cells[0]);
    ASSERT_TRUE(n) << r.where << ": \"" << r.cells[0] << "\" is no status number";
    // IOSTXT knows a status by its text; one it does not know is "OPERATING SYSTEM MESSAGE NO.:".
    EXPECT_EQ(frame::iostat_text(*n), std::to_string(*n) + ":" + unquoted(r.cells[1]))
        << r.where << ": the status " << *n << " and its text";
  }
}

TEST(StatusTables, EveryStatusOfTheResultsLibraryIsTheLibrarysNumberAndText) {
  const std::vector<Row> rows = rows_of("messages.md", {"status", "text", "meaning for the user"});
  ASSERT_GE(rows.size(), 40u) << "the results library's table of docs/messages.md";
  for (const Row& r : rows) {
    const std::optional<int> n = docstest::count_word(r.cells[0]);
    ASSERT_TRUE(n) << r.where << ": \"" << r.cells[0] << "\" is no status";
    platform::FixedText<60> text;
    feldok::EMSG73(*n, text.span());
    if (r.cells[1] == "(no text of its own)") {
      // A status without a text of its own gives the library's text of an undefined one, with the status.
      EXPECT_EQ(std::string(text.trimmed()).rfind("ERROR MESSAGE NOT DEFINED,", 0), 0u) << r.where << ": the status " << *n << ": " << text.trimmed();
      continue;
    }
    EXPECT_EQ(std::string(text.trimmed()), unquoted(r.cells[1])) << r.where << ": the status " << *n << " and its text";
  }
}

// ---- numbers of rows held to their constants -----------------------------------------------------------

// A value of the sources: group 1 of a pattern in a file, times a scale (100 for a fraction the page
// gives in per cent), or a power of it.
struct Held {
  std::string path, pattern;
  double scale = 1.0;
  int power = 1;
  std::optional<double> fixed = std::nullopt;  // the value, where the pattern is a comparison with no number
  double value() const {
    const std::string text = testsupport::read_file(docstest::source_path(path));
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
      ADD_FAILURE() << path << " no longer has " << pattern;
      return std::nan("");
    }
    if (fixed) return *fixed;
    return std::pow(std::stod(m[1]), power) * scale;
  }
};

// A named constant of a source ("kMaxPil = 100;", "kNearYield = static_cast<double>(0.1f);", "rc.MAXVEC =
// 5000;").
Held k(const std::string& path, const std::string& name, double scale = 1.0) {
  return {path, std::regex_replace(name, std::regex(R"([.])"), "\\.") +
                    R"(\s*=\s*(?:static_cast<\w+>\()?(-?[0-9.]+(?:e-?[0-9]+)?)f?\)?[;,])",
          scale};
}
Held pattern(const std::string& path, const std::string& re) { return {path, re}; }

// A row the test knows: its first cell begins with `key`; its numbers, in order, each held by one or more
// values of the sources; stretches of text the row's numbers are read without (a code name with an
// index, numbers the row quotes from elsewhere), with the reason.
struct KnownRow {
  std::string key;
  std::vector<std::vector<Held>> numbers;
  std::string left = "";
};

// The numbers of a stretch of a page: decimals and exponents, standing alone.
std::vector<double> numbers_in(const std::string& text) {
  std::vector<double> out;
  static const std::regex number(R"((^|[^A-Za-z0-9_.])(-?[0-9]+(\.[0-9]+)?(E[-+]?[0-9]+)?)(st|nd|rd|th)?(?![A-Za-z0-9_]|\.[0-9]))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    out.push_back(std::stod((*it)[2]));
  }
  return out;
}

void hold_rows(const char* page, const std::vector<std::string>& header, std::size_t from_cell, const std::vector<KnownRow>& known) {
  const std::vector<Row> rows = rows_of(page, header);
  ASSERT_FALSE(rows.empty()) << page << ": the table headed \"" << header[0] << "\"";
  std::set<std::string> met;
  for (const Row& r : rows) {
    const KnownRow* row = nullptr;
    for (const KnownRow& kr : known) {
      if (r.cells[0].rfind(kr.key, 0) == 0) row = &kr;
    }
    if (row == nullptr) {
      ADD_FAILURE() << r.where << ": a row \"" << r.cells[0] << "\" the test does not know: hold its numbers to their source";
      continue;
    }
    met.insert(row->key);
    std::string text;
    for (std::size_t c = from_cell; c < r.cells.size(); ++c) text += r.cells[c] + " | ";
    if (!row->left.empty()) text = std::regex_replace(text, std::regex(row->left), " ");
    const std::vector<double> stated = numbers_in(text);
    ASSERT_EQ(stated.size(), row->numbers.size()) << r.where << ": the numbers of the row \"" << r.cells[0] << "\": " << text;
    for (std::size_t n = 0; n < stated.size(); ++n) {
      for (const Held& h : row->numbers[n]) {
        const double v = h.value();
        EXPECT_NEAR(stated[n], v, 1e-6 * std::fabs(v))
            << r.where << ": number " << n + 1 << " of the row \"" << r.cells[0] << "\" is " << stated[n] << "; " << h.path
            << " gives " << v << " (" << h.pattern << ")";
      }
    }
  }
  for (const KnownRow& kr : known) EXPECT_EQ(met.count(kr.key), 1u) << page << " has no row \"" << kr.key << "\"";
}

TEST(LimitsTable, EveryNumberOfEveryRowIsTheConstantThatChecksIt) {
  const std::string w = "wodrix/pilctl.hpp", b = "burmet/solctl.hpp", run = "terlan/model/run_control.cpp";
  const std::string geo = "terlan/model/pile_geometry.hpp", rec = "terlan/model/pile_record.hpp";
  const std::string curves = "burmet/curve_sections.cpp", in = "terlan/model/input_reader.cpp";
  hold_rows("README.md", {"limit", "value"}, 1,
            {
                {"piles", {{k(w, "kMaxPil"), k(geo, "kMaxPiles"), k(run, "rc.MAXPIL")}}},
                {"elements per pile", {{k(w, "kMaxElm"), k(rec, "kMaxElements"), k(run, "rc.MAXEL")},
                                       {k(w, "kMaxNod"), k(rec, "kMaxNodes"), k(run, "rc.MAXNOD")}}},
                {"segments per pile / segment types", {{k(w, "kMaxSgp")}, {k(w, "kMaxSeg")}}},
                {"cross sections", {{k(w, "kMaxCrs"), k(geo, "kMaxSections"), k(run, "rc.MAXCRS")}}},
                {"materials", {{k(w, "kMaxMat")}}},
                {"special node value rows", {{k(w, "kMaxSpc")}}},
                {"soil layers", {{k(b, "kMaxLay"), k("terlan/model/soil_data.hpp", "kSoilLayers"), k(run, "rc.MAXLAY")}}},
                {"soil types / depth-table rows", {{k(b, "kMaxTyp")}, {k(b, "kMaxTqz")}}},
                {"curve diameters", {{k(b, "kMaxDia"), k(run, "rc.MAXDIA")}}},
                {"points of a curve",
                 {{k(b, "kMaxSlt"), k(run, "rc.MAXPTS")},
                  {pattern(curves, R"(npts < ([0-9]+) \|\| npts > kt.max_points)")},
                  {pattern(curves, R"("MANUAL P-Y DATA SECTION"[^}]*kLayPyCode, ([0-9]+)\})")},
                  {pattern(curves, R"(npts < ([0-9]+) \|\| npts > kt.max_points)")},
                  {pattern(curves, R"("MANUAL T-Z DATA SECTION"[^}]*kLayTzCode, ([0-9]+)\})"),
                   pattern(curves, R"("MANUAL Q-Z DATA SECTION"[^}]*kLayQzCode, ([0-9]+)\})")}}},
                {"given soil displacement levels", {{k(b, "kMaxDsp"), k(run, "rc.MAXSDS")}}},
                {"point loads on the soil surface / point forces", {{k(b, "kMaxFrc")}, {k(run, "rc.MAXFRC")}}},
                {"load vectors", {{k(run, "rc.MAXVEC")}}},
                {"increments per load vector", {{k(in, "kMaxIncrements")}}},
                {"iterations per increment", {{k(in, "kMaxIterations")}}},
                {"superstructure supports", {{k("terlan/model/support_matching.cpp", "kMaxSupports")}}},
                {"interaction entries per pile node",
                 {{k("terlan/model/source_code.hpp", "kMaxInteractionEntries")},
                  {k("terlan/model/mindlin.cpp", "kErrPileEntries")},
                  {k("terlan/model/mindlin.cpp", "kErrForceEntries")}}},
                {"a value line", {{k("frame/input_reader.hpp", "kLogicalLineLength")}, {k("frame/input_reader.hpp", "kRecordLength")}}},
            });
}

TEST(WarningLinesTable, EveryThresholdAndCountIsTheConstantOfItsCheck) {
  const std::string springs = "terlan/solve/soil_springs.cpp", head = "terlan/solve/head_stiffness.cpp";
  const std::string in = "terlan/model/input_reader.cpp", consts = "terlan/model/constants.hpp";
  // The tip factor's floor is EPS to the fifth power (pile_tip.cpp), EPS set at the start of the run.
  Held floor = pattern("terlan/model/run_control.cpp", R"(rc\.EPS = ([0-9.e-]+);)");
  floor.power = 5;
  hold_rows("listings.md", {"text", "where", "meaning"}, 2,
            {
                // The columns of the stiffness warning: the curve numbers and a printed example, held by the
                // quotes' test; its lower bound 0 is the spring's sign.
                {"` ** WARNING IN STIFF`", {{}}, R"(\(1 t-z, 2 p-y, 3 q-z\)|`[^`]*`)"},
                {"` ***** SR/STIFF : OVERSHOOT", {{k(springs, "kNearYield", 100)}}},
                {"` ***** 25 WARNING MESSAGES", {{k(springs, "kMessageCap")}}},
                {"` WARNING FROM SR/HEADST :  PILE HEAD LOCAL FORCES MIS-MATCH`",
                 {{k(head, "kForceMismatch", 100)}, {k(head, "kAcceptedRatio", 100)}}},
                // J's meanings are the three tip factors in their order.
                {"` WARNING :  BAD PILE MODELLING", {{floor}}, R"(\(J: 1 axial, 2 torsion, 3 lateral\))"},
                {"` WARNING FROM SR/READSP : POINT FORCES Z-LEVEL", {}},
                {"` WARNING FROM SR/READSP :  JECHO =",
                 {{pattern(in, R"(rc\.JECHO < (-?[0-9]+) \|\| rc\.JECHO > [0-9]+)")},
                  {pattern(in, R"(rc\.JECHO < -?[0-9]+ \|\| rc\.JECHO > ([0-9]+))")},
                  {pattern(in, R"(rc\.JECHO = rc\.JECHO < [0-9]+ \? ([0-9]+) :)")},
                  {pattern(in, R"(rc\.JECHO = rc\.JECHO < [0-9]+ \? [0-9]+ : ([0-9]+);)")}}},
                {"` WARNING FROM SR/READSP : \"CONV\" CHANGED TO`", {{k(consts, "kSmallSingle")}, {k(consts, "kDefaultConv")}}},
                {"`    ** WARNING **  NON CONVERGING SOLUTION", {}},
            });
}

// The warnings of the generators' message logs (docs/listings.md): the ranges and limits they are given
// beyond, as the readers check them.
TEST(WarningTables, EveryLimitOfTheGeneratorsWarningsIsTheReadersOwn) {
  const std::string in = "burmet/input_reader.cpp", types = "burmet/soil_sections.cpp", bc = "burmet/constants.hpp";
  // "0" where the reader compares with its smallest number (EPS) rather than with 0 itself.
  Held below_eps = pattern(in, R"(s\.SUSTIF < s\.EPS)");
  below_eps.fixed = 0.0;
  Held not_positive = pattern("burmet/layer_build.cpp", R"(GAMEFF\(nl\) (<=|<) )");
  not_positive.fixed = 0.0;
  hold_rows("listings.md", {"Warning", "Meaning"}, 1,
            {
                {"\" **** WARNING FROM SR/READGE : SUSTIF = \"",
                 {{below_eps}, {pattern(in, R"(s\.SUSTIF / s\.ATMPRS > ([0-9.]+)\))")}}},
                {"\" **** WARNING FROM SR/READGE : JPRINT =\"",
                 {{pattern(in, R"(s\.JPRINT < ([0-9]+) \|\| s\.JPRINT > [0-9]+)")}, {pattern(in, R"(s\.JPRINT < [0-9]+ \|\| s\.JPRINT > ([0-9]+))")},
                  {pattern(in, R"(s\.JPRINT = s\.JPRINT < [0-9]+ \? ([0-9]+) :)")}, {pattern(in, R"(s\.JPRINT = s\.JPRINT < [0-9]+ \? [0-9]+ : ([0-9]+);)")}}},
                {"\" **** WARNING FROM SR/READGE : JECHO =\"",
                 {{pattern(in, R"(s\.JECHO < ([0-9]+) \|\| s\.JECHO > [0-9]+)")}, {pattern(in, R"(s\.JECHO < [0-9]+ \|\| s\.JECHO > ([0-9]+))")}}},
                {"\" **** SR/READG2 : TYP,GAMTOT,GAMMAW=\"",
                 {{pattern(bc, R"(kSp0p1 = static_cast<double>\(([0-9.]+)f\))")}, {pattern(types, R"(ratio < kSp0p1 \|\| ratio > ([0-9.]+)\))")}}},
                {"\" **** WARNING FROM SR/READG2 : TCMP.LT.TTNS\"", {}},
                {"\" **** SR/READGE WARNING : PILE TIP TENSION ALLOWED\"", {}},
                {"\" WARNING FROM SR/BUILD : LAY,GAMEFF=\"", {{not_positive}}},
                {"\" WARNING FROM SR/API84 : ND,NL,EXPN=\"", {{pattern(bc, R"(kSp1p01 = static_cast<double>\(([0-9.]+)f\))")}},
                 R"(1984 API)"},  // the rule's name
                {"\" **** WARNING FROM SR/QZMISC : INITIAL STIFFNESS PROBLEM\"", {}},
            });
  const std::string w = "wodrix/input_reader.cpp";
  Held nu_zero = pattern(w, R"(nu < -pc_\.EPS \|\|)");
  nu_zero.fixed = 0.0;
  hold_rows("listings.md", {"warning", "cause"}, 1,
            {
                {"\" WARNING FROM SR/READPI :  JPRINT=\"",
                 {{pattern(w, R"(std::clamp\(pc_\.JPRINT, ([0-9]+), [0-9]+\))")}, {pattern(w, R"(std::clamp\(pc_\.JPRINT, [0-9]+, ([0-9]+)\))")},
                  {pattern(w, R"(std::clamp\(pc_\.JPRINT, ([0-9]+), [0-9]+\))")}, {pattern(w, R"(std::clamp\(pc_\.JPRINT, [0-9]+, ([0-9]+)\))")}}},
                {"\" WARNING FROM SR/READPI :  JECHO=\"",
                 {{pattern(w, R"(std::clamp\(pc_\.JECHO, ([0-9]+), [0-9]+\))")}, {pattern(w, R"(std::clamp\(pc_\.JECHO, [0-9]+, ([0-9]+)\))")}}},
                // Poisson's ratio E / (2 G) - 1, from 0 (less the smallest number) to the limit.
                {"\" WARNING FROM SR/READPI :  N,EMOD,GMOD=\"",
                 {{pattern(w, R"(e / \(([0-9.]+) \* g\) - [0-9.]+;)")}, {pattern(w, R"(e / \([0-9.]+ \* g\) - ([0-9.]+);)")},
                  {nu_zero}, {k("wodrix/constants.hpp", "kPoissonLimit")}}},
                {"\" WARNING FROM SR/READPI :  N,EMOD,SIGYLD=\"",
                 {{pattern(w, R"(e / sy < ([0-9.]+) \|\| e / sy > [0-9.]+)")}, {pattern(w, R"(e / sy < [0-9.]+ \|\| e / sy > ([0-9.]+)\))")}}},
                {"\" WARNING FROM SR/READPI :  N,EPSTMP=\"", {{k("wodrix/constants.hpp", "kEpsTmpLimit")}}},
            });
}

TEST(InteractionStatusTable, EveryStatusAndLimitIsTheKernelsOwn) {
  const std::string m = "terlan/model/mindlin.cpp", c = "terlan/model/constants.hpp";
  hold_rows("messages.md", {"status", "cause"}, 0,
            {
                {"1", {{k(m, "kNuNegative")}}},
                {"2", {{k(m, "kNuAboveHalf")}, {pattern(m, R"(if \(NU > ([0-9.]+)\) return kNuAboveHalf)")}}},
                {"3", {{k(m, "kTooClose")}, {k(c, "kMindlinOtherDistance")}, {k(c, "kMindlinOwnDistance")}}},
                {"4", {{k(m, "kMudlineModulusNegative")}}},
                {"5", {{k(m, "kGradientNegative")}}},
                {"6", {{k(m, "kSourceDepthNegative")}}},
                {"7", {{k(m, "kFieldDepthNegative")}}},
                // The ratio is MISC(2) / 100 from MISC(2) = 11 on (the index 2 of the flag is its name).
                {"8",
                 {{k(m, "kRatioTooSmall")},
                  {pattern(m, R"(rc\.MISC\(2\) < [0-9]+ \? 1\.0 : rc\.MISC\(2\) / ([0-9.]+);)")},
                  {pattern(m, R"(rc\.MISC\(2\) < ([0-9]+) \? 1\.0 : rc\.MISC\(2\) / [0-9.]+;)")},
                  {k(c, "kMindlinSmallestRatio")}},
                 R"(`MISC`\(2\))"},
                {"9", {{k(m, "kRatioTooLarge")}, {k(m, "kLargestRatio")}}},
                {"10", {{k(m, "kNoModulus")}, {pattern(m, R"(if \(E0 == ([0-9.]+) && E1 == [0-9.]+\) return kNoModulus)")}}},
            });
}

// ---- defaults ------------------------------------------------------------------------------------------

// The defaults the soil-curve generator's readers put in for a value below the smallest number: "if
// (s.NAME(t) < eps) s.NAME(t) = VALUE;", VALUE a number or a constant of burmet/constants.hpp.
std::map<std::string, double> reader_defaults() {
  std::map<std::string, double> out;
  const std::string constants = testsupport::read_file(docstest::source_path("burmet/constants.hpp"));
  static const std::regex rule(R"(if \(s\.([A-Z0-9]+)\((\w+)\) < eps\) s\.\1\(\2\) = ([A-Za-z0-9_.]+);)");
  for (const char* file : {"burmet/soil_sections.cpp", "burmet/input_reader.cpp", "burmet/curve_sections.cpp"}) {
    const std::string text = testsupport::read_file(docstest::source_path(file));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), rule); it != std::sregex_iterator(); ++it) {
      const std::string v = (*it)[3];
      std::smatch m;
      if (std::regex_search(constants, m, std::regex(v + R"( = static_cast<double>\(([0-9.e-]+)f\))"))) {
        out[(*it)[1]] = std::stod(m[1]);
      } else {
        out[(*it)[1]] = std::stod(v);
      }
    }
  }
  return out;
}

TEST(DeckDefaults, EveryZeroBecomesIsTheReadersDefault) {
  const std::map<std::string, double> defaults = reader_defaults();
  ASSERT_GE(defaults.size(), 5u) << "the defaults of burmet/soil_sections.cpp";
  int stated = 0;
  for (const char* page : {"burmet-input.md", "wodrix-input.md", "terlan-input.md"}) {
    for (const docstest::Statement& s : docstest::page_statements(page)) {
      if (s.form != docstest::Form::TableRow) continue;
      std::smatch m;
      if (!std::regex_search(s.text, m, std::regex(R"((^|[;,.]\s*)0 becomes (-?[0-9.]+))"))) continue;
      ++stated;
      // The value the row is of: its value cell's name.
      const std::vector<std::string> cells = docstest::cells_of(s.text);
      std::smatch n;
      std::string name;
      for (const std::string& cell : cells) {
        if (std::regex_match(cell, n, std::regex(R"(`([A-Z0-9]+)`)"))) name = n[1];
      }
      ASSERT_TRUE(defaults.count(name) != 0) << s.where(page) << ": `" << name << "` has a default on the page and none in the readers";
      EXPECT_NEAR(std::stod(m[2]), defaults.at(name), 1e-6 * defaults.at(name)) << s.where(page) << ": the default of `" << name << "`";
    }
  }
  EXPECT_EQ(stated, static_cast<int>(defaults.size())) << "the defaults the readers put in, each stated once on the pages";
}

}  // namespace
