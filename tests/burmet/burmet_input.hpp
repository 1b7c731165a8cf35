// Test input of the soil-curve generator: a small two-layer BURMET.INP built line by line, each value line
// tagged with its location code so that a test can replace it or add lines after it; and a run frame for
// the readers (message log, input and scratch units in a temporary directory).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "burmet/control.hpp"
#include "burmet/input_reader.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace burmet_test {

// Sand (type 1: GAMTOT 20, PHI 35) from 0 to 10, soft clay (type 2: GAMTOT 18, SU0 20, SU100 220) to 40;
// diameters 1.0 and 2.0; ZWATER -50, GAMPWP 10, GAMWAT 10, ATMPRS 101.3, MIDBOT 1; depth-table rows at 0
// and 40 with POIS 0.30 and 0.45, G0SOIL 0; all factors 1; no scour, no surface loads; codes 100.
class InputBuilder {
 public:
  InputBuilder() {
    add(0, "SMALL TWO-LAYER CASE");
    section(" CONTROL SECTION", 1, 200);
    for (auto [loc, v] : std::vector<std::pair<int, std::string>>{
             {215, "1.0"}, {220, "1.0"}, {225, "2"}, {230, "2"}, {235, "2"}, {240, "0"}, {245, "1"},
             {250, "10.0"}, {252, "101.3"}, {255, "0.0"}, {260, "100.0"}, {265, "1"}, {270, "0"}}) {
      add(loc, v);
    }
    section(" MATERIAL COEFFICIENTS SECTION", 1, 300);
    for (int loc : {305, 310, 315, 320}) add(loc, "1.0");
    section(" PILE DIAMETER AND GROUP EFFECTS", 1, 400);
    add(405, "2");
    add(410, "1.0 2.0");
    add(415, "0.0");
    add(420, "0.0");
    add(425, "0.3");
    section(" SOIL SURFACE AND GROUND WATER", 1, 500);
    for (auto [loc, v] : std::vector<std::pair<int, std::string>>{
             {505, "0.0"}, {510, "0.0"}, {515, "0.0"}, {520, "0.0"}, {525, "-50.0"}, {530, "10.0"}}) {
      add(loc, v);
    }
    section(" LOADS AT SOIL SURFACE SECTION", 1, 550);
    for (int loc : {555, 560, 565, 570, 575, 580, 585, 590, 595}) add(loc, "0");
    section(" SOIL TYPE AND PROPERTY SECTION", 2, 600);
    add(601, "1 20.0 35.0 0.0 0.0 0.0 0.0 0.0 0 0.0 0.0");
    add(602, "2 18.0 0.0 20.0 220.0 0.02 0.0 0.5 0 0.0 0.0");
    section(" SKIN FRICTION AND TIP RESISTANCE", 1, 700);
    add(705, "2.0");
    add(710, "0.5");
    add(715, " ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D");
    add(721, "0.0 10.0 10.0 0.0 0.01 100.0 0.30 0.05");
    add(722, "40.0 10.0 10.0 0.0 0.01 100.0 0.45 0.05");
    section(" SOIL LAYER DIVISIONS AND CODES", 5, 800);
    add(801, "1 1 1 10.0 100 100 100");
    add(802, "2 2 2 40.0 100 100 100");
    section(" MANUAL P-Y DATA SECTION", 2, 900);
    section(" P-Y DATA MODIFICATION SECTION", 2, 1000);
    add(1001, "0 0 0 0 0 0 0 0 0");
    section(" MANUAL T-Z DATA SECTION", 2, 1100);
    section(" T-Z DATA MODIFICATION SECTION", 2, 1300);
    add(1301, "0 0 0 0 0 0 0 0");
    section(" MANUAL Q-Z DATA SECTION", 2, 1400);
    section(" Q-Z DATA MODIFICATION SECTION", 2, 1600);
    add(1601, "0 0 0 0 0 0 0 0");
    add(0, "END");
  }

  // Replaces the text of the line tagged `location` (a value line, or a section's blank line by its
  // section location).
  InputBuilder& set(int location, std::string text) {
    lines_.at(index(location)).second = std::move(text);
    return *this;
  }
  // Inserts lines (tagged `tag`) after the line tagged `location`.
  InputBuilder& insert_after(int location, const std::vector<std::string>& texts, int tag = 0) {
    auto at = lines_.begin() + static_cast<std::ptrdiff_t>(index(location)) + 1;
    for (const auto& t : texts) at = lines_.insert(at, {tag, t}) + 1;
    return *this;
  }
  // Inserts lines (tagged `tag`) before the line tagged `location`.
  InputBuilder& insert_before(int location, const std::vector<std::string>& texts, int tag = 0) {
    auto at = lines_.begin() + static_cast<std::ptrdiff_t>(index(location));
    for (const auto& t : texts) at = lines_.insert(at, {tag, t}) + 1;
    return *this;
  }
  InputBuilder& remove(int location) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index(location)));
    return *this;
  }
  // 1-based line number of the tagged line in the file.
  // (Texts holding "\n" stand for several physical lines.)
  int line_of(int location) const {
    const std::size_t at = index(location);
    int n = 1;
    for (std::size_t i = 0; i < at; ++i) n += 1 + static_cast<int>(std::count(lines_[i].second.begin(), lines_[i].second.end(), '\n'));
    return n;
  }
  // 1-based number of the last physical line of the tagged text.
  int last_line_of(int location) const {
    const auto& t = lines_[index(location)].second;
    return line_of(location) + static_cast<int>(std::count(t.begin(), t.end(), '\n'));
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines_) out += l.second + "\n";
    return out;
  }

 private:
  void add(int loc, std::string t) { lines_.emplace_back(loc, std::move(t)); }
  void section(const std::string& name, int text_lines, int blank_tag = -1) {
    add(blank_tag, "");
    add(0, name);
    for (int k = 1; k < text_lines; ++k) add(0, "  ---");
  }
  std::size_t index(int location) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].first == location) return i;
    }
    ADD_FAILURE() << "no line tagged " << location;
    return 0;
  }
  std::vector<std::pair<int, std::string>> lines_;
};

// The readers' run frame: unit 6 on a message log file, BURMET.INP on unit 14, the scratch copy on 15.
struct ReaderRun {
  testsupport::TempDir dir;
  frame::FrameContext fc;
  std::unique_ptr<burmet::BurmetContext> ctx;

  explicit ReaderRun(const std::string& input) {
    testsupport::write_file(dir.file("BURMET.INP"), input);
    ctx = std::make_unique<burmet::BurmetContext>(fc);
    platform::OpenRequest log;
    log.path = dir.file("MESSAGES.LOG");
    log.status = "UNKNOWN";
    EXPECT_EQ(fc.io.open(6, log), 0);
    platform::OpenRequest inp;
    inp.path = dir.file("BURMET.INP");
    inp.status = "OLD";
    EXPECT_EQ(fc.io.open(14, inp), 0);
    platform::OpenRequest tmp;
    tmp.status = "SCRATCH";
    EXPECT_EQ(fc.io.open(15, tmp), 0);
    burmet::INITCV(*ctx);
  }
  burmet::SOLCTL& s() { return ctx->solctl; }
  std::string log() {
    fc.io.flush(6);
    return testsupport::read_file(dir.file("MESSAGES.LOG"));
  }
  std::vector<std::string> log_lines() {
    fc.io.flush(6);
    return testsupport::read_lines(dir.file("MESSAGES.LOG"));
  }
};

// Reads `in` with READGE and checks the outcome: accepted when `message` is empty; otherwise the message
// line (preceded by an empty line), the report's cause 4 and its bottom line, the line tagged `bottom`.
inline void READGE_for_test(burmet::BurmetContext& ctx) { burmet::READGE(ctx); }
inline void expect_rule(const InputBuilder& in, std::string_view message, int bottom) {
  ReaderRun run(in.text());
  READGE_for_test(*run.ctx);
  const std::string log = run.log();
  if (message.empty()) {
    EXPECT_EQ(run.s().IERR, 0) << log;
    return;
  }
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(log.find("\n" + std::string(message) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Non-accepted value(s) exist in the input :"), std::string::npos) << log;
  const std::string want = platform::format_line("(I5,' : ')", platform::out_items(in.last_line_of(bottom)));
  const auto lines = run.log_lines();
  ASSERT_FALSE(lines.empty()) << "nothing refused";
  EXPECT_EQ(lines.back().substr(0, want.size()), want) << log;
}

// Reads `in` with READGE, whose line tagged `bottom` holds a text that is no number: the reader's
// message names the line's location code, the report gives LINERD as the cause and ends on that line.
inline void expect_linerd_error(const InputBuilder& in, std::string_view routine, int location, int bottom) {
  ReaderRun run(in.text());
  READGE_for_test(*run.ctx);
  const std::string log = run.log();
  EXPECT_EQ(run.s().IERR, 1);
  const std::string message = platform::format_line(
      "(' **** SR/',A,' : ERROR FROM SR/LINERD AT LOCATION = ',I5)", platform::out_items(routine, location));
  EXPECT_NE(log.find("\n" + message + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n The error was detected by SR/LINERD :\n"), std::string::npos) << log;
  const std::string want = platform::format_line("(I5,' : ')", platform::out_items(in.line_of(bottom)));
  const auto lines = run.log_lines();
  ASSERT_FALSE(lines.empty()) << "nothing refused";
  EXPECT_EQ(lines.back().substr(0, want.size()), want) << log;
}

}  // namespace burmet_test
