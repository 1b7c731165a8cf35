// Test fixture of the pile-model generator: a run context in a fresh directory, the standard input deck
// of four battered piles, and readers of the message log and of the unformatted data files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_context.hpp"
#include "platform/units.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/test_support.hpp"
#include "wodrix/pilctl.hpp"

namespace wodrixtest {

// The four battered piles: pile 1 from (10, 10, 0) to (11.5, 11.5, 36) in one segment of 36.0625 in 18
// elements; piles 2 to 4 generated from it by symmetry; node temperature 20; one load vector.
// Line numbers of the comment-free copy are given beside the lines that tests refer to.
inline std::vector<std::string> base_deck() {
  return {
      "FOUR BATTERED PILES",                      // 1
      "",                                         // 2
      "  CONTROL SECTION",                        // 3
      "  1.0",                                    // 4  215 FORFAC
      "  1.0",                                    // 5  220 LENFAC
      "  4",                                      // 6  225 NUMPIL
      "  1",                                      // 7  230 NUMCRS
      "  1",                                      // 8  235 NUMMAT
      "  1",                                      // 9  240 NUMSEG
      "  1",                                      // 10 245 NLOAD
      "  2",                                      // 11 250 JPRINT
      "  0",                                      // 12 255 JECHO
      "",                                         // 13
      "  MATERIAL TYPES SECTION",                 // 14
      "  NUM  EMOD  GMOD  SIGYLD  GAMMA  EPSTMP", // 15
      "  1 2.1E8 8.1E7 3.55E5 78.5 1.2E-5",       // 16 301
      "",                                         // 17
      "  CROSS SECTION TYPE DATA",                // 18
      "  NUM MAT  D  T  EA  EI  GA  GJ  GAMFL",   // 19
      "  1 1 1.524 0.05 0 0 0 0 0",               // 20 401
      "",                                         // 21
      "  PILE SEGMENT TYPE DATA",                 // 22
      "  NUM FIRST LAST LENGTH NEL",              // 23
      "  1 1 1 36.0625 18",                       // 24 501
      "",                                         // 25
      "  PILE GEOMETRY SECTION",                  // 26
      "  NP NGEN NSYM XH YH ZH XT YT ZT",         // 27
      "  1 0 0 10 10 0 11.5 11.5 36",             // 28 601
      "  2 1 1 0 0 0 0 0 0",                      // 29 602
      "  3 1 2 0 0 0 0 0 0",                      // 30 603
      "  4 2 2 0 0 0 0 0 0",                      // 31 604
      "  SEGMENT TABLE  NP NSEG TYPES",           // 32 700
      "  1 1 1",                                  // 33 701
      "  TIP/FIX TABLE  NP1 NP2 ITIP IFIX",       // 34 800
      "  1 4 0 0",                                // 35 801
      "",                                         // 36
      "  SPECIAL PILE NODE VALUES",               // 37
      "  NP1 NP2 ND1 ND2 CODE VALUES",            // 38
      "  1 4 1 19 4 20 0 0 0 0 0",                // 39 901
      "  0 0 0 0 0 0 0 0 0 0 0",                  // 40 902
      "",                                         // 41 1100
      "  LOAD VECTOR SECTION",                    // 42 1100
      "FIRST LOAD VECTOR",                        // 43 1201
      "  4",                                      // 44 1301
      "  1.0",                                    // 45 1401
      "  NP FX FY FZ MX MY MZ",                   // 46 1501
      "  1 100 0 1000 0 0 0",                     // 47 2101
      "  2 100 0 1000 0 0 0",                     // 48 2102
      "  3 -100 0 1000 0 0 0",                    // 49 2103
      "  4 -100 0 1000 0 0 50",                   // 50 2104
      "END",
  };
}

// Replaces line n (1-based) of a deck.
inline void set_line(std::vector<std::string>& deck, std::size_t n, std::string text) {
  ASSERT_GE(n, 1u);
  ASSERT_LE(n, deck.size());
  deck[n - 1] = std::move(text);
}

inline std::string join(const std::vector<std::string>& deck) {
  std::string s;
  for (const auto& l : deck) s += l + "\n";
  return s;
}

constexpr std::int32_t kMessageUnit = 6;

// A generator run context in a fresh directory, with the message unit on the file MSG.LOG.
class GeneratorRun {
 public:
  GeneratorRun() : cd_(dir_.path()), wc_(fc_) {
    platform::OpenRequest log;
    log.path = "MSG.LOG";
    log.status = "UNKNOWN";
    EXPECT_EQ(fc_.io.open(kMessageUnit, log), 0);
  }

  frame::FrameContext& fc() { return fc_; }
  wodrix::WodrixContext& wc() { return wc_; }
  wodrix::PILCTL& pc() { return wc_.pc; }
  const testsupport::TempDir& dir() const { return dir_; }

  // Writes WODRIX.INP and opens it on NFINP and the scratch copy on NFTMP.
  void open_input(const std::vector<std::string>& deck) {
    testsupport::write_file(dir_.file("WODRIX.INP"), join(deck));
    platform::OpenRequest in;
    in.path = "WODRIX.INP";
    in.status = "OLD";
    ASSERT_EQ(fc_.io.open(pc().NFINP, in), 0);
    platform::OpenRequest tmp;
    tmp.status = "SCRATCH";
    ASSERT_EQ(fc_.io.open(pc().NFTMP, tmp), 0);
  }

  // Opens a data file (unformatted, new) or a listing (formatted, new) on a unit.
  void open_output(std::int32_t unit, const std::string& name, bool unformatted) {
    platform::OpenRequest r;
    r.path = name;
    r.status = "NEW";
    r.form = unformatted ? platform::Form::Unformatted : platform::Form::Formatted;
    ASSERT_EQ(fc_.io.open(unit, r), 0);
  }

  std::string messages() {
    fc_.io.flush(kMessageUnit);
    return testsupport::read_file(dir_.file("MSG.LOG"));
  }
  std::vector<std::string> message_lines() {
    fc_.io.flush(kMessageUnit);
    return testsupport::read_lines(dir_.file("MSG.LOG"));
  }
  // Closes a unit and gives the file's text back.
  std::string closed_text(std::int32_t unit, const std::string& name) {
    fc_.io.close(unit);
    return testsupport::read_file(dir_.file(name));
  }

 private:
  testsupport::TempDir dir_;
  testsupport::ChangeDir cd_;
  frame::FrameContext fc_;
  wodrix::WodrixContext wc_;
};

// The framing helpers of the unformatted data files.
using testsupport::f64s;
using testsupport::framed_records;
using testsupport::i32s;
using testsupport::le32;
using testsupport::le_f64;
using testsupport::le_i32;
using testsupport::read_records;

inline std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace wodrixtest
