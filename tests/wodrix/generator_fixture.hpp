// Test fixture of the pile-model generator: a run context in a fresh directory, the standard input deck
// of four battered piles, and readers of the message log and of the unformatted data files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_context.hpp"
#include "platform/units.hpp"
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

// The records of an unformatted sequential file, read back through the record layer.
inline std::vector<std::vector<std::byte>> read_records(const std::string& path) {
  platform::IoContext io;
  platform::OpenRequest r;
  r.path = path;
  r.status = "OLD";
  r.form = platform::Form::Unformatted;
  std::vector<std::vector<std::byte>> records;
  EXPECT_EQ(io.open(20, r), 0) << path;
  for (;;) {
    std::vector<std::byte> rec;
    const std::int32_t st = io.read_record(20, rec);
    if (st != 0) {
      EXPECT_EQ(st, -1);
      break;
    }
    records.push_back(std::move(rec));
  }
  io.close(20);
  return records;
}

inline std::vector<double> f64s(const std::vector<std::byte>& rec) {
  EXPECT_EQ(rec.size() % 8, 0u);
  std::vector<double> v(rec.size() / 8);
  platform::RecordReader r(rec);
  EXPECT_TRUE(r.f64s(v));
  return v;
}

inline std::vector<std::int32_t> i32s(const std::vector<std::byte>& rec) {
  EXPECT_EQ(rec.size() % 4, 0u);
  std::vector<std::int32_t> v(rec.size() / 4);
  platform::RecordReader r(rec);
  EXPECT_TRUE(r.i32s(v));
  return v;
}

inline std::uint32_t le32(const std::string& raw, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(raw[at + static_cast<std::size_t>(k)]);
  return v;
}

// The file's records by their framing, checked independently of the record layer: a 4-byte
// little-endian count before and after each record's bytes.
inline std::vector<std::string> framed_records(const std::string& raw) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < raw.size()) {
    EXPECT_LE(at + 4, raw.size());
    const std::uint32_t n = le32(raw, at);
    EXPECT_LE(at + 8 + n, raw.size());
    EXPECT_EQ(le32(raw, at + 4 + n), n) << "trailer of record " << records.size() + 1;
    records.push_back(raw.substr(at + 4, n));
    at += 8 + n;
  }
  return records;
}

inline std::string le_f64(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  std::string s;
  for (int k = 0; k < 8; ++k) s += static_cast<char>((bits >> (8 * k)) & 0xff);
  return s;
}
inline std::string le_i32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string s;
  for (int k = 0; k < 4; ++k) s += static_cast<char>((u >> (8 * k)) & 0xff);
  return s;
}

inline std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace wodrixtest
