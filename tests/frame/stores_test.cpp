// Run stores: standard units, program name, named values and tagged lines.
#include "frame/stores.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Googletest builds a new fixture for each test, so the stores start out empty and the units at
// their defaults. The aliases further down give each routine its own suite name while sharing
// these helpers.
class Stores : public testing::Test {
 protected:
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();

  std::string get(std::string_view name) {
    // The buffer starts as "XXXX" so that an empty result proves NAMVAL wrote blanks for a missing
    // name; an untouched buffer would come back as "XXXX".
    platform::FixedText<90> v("XXXX");
    frame::NAMVAL(*fc, "GET", name, v.span());
    return v.trimmed();
  }
  // The operation word is passed on unchanged, which lets a test try other letter cases.
  void put(std::string_view op, std::string_view name, std::string value) { frame::NAMVAL(*fc, op, name, value); }
  // Appends n lines "<prefix>i" under tag.
  std::int32_t append(std::string_view tag, int n, const std::string& prefix) {
    // The texts lie end to end in cells of 20 characters. With n = 2 and prefix "C" the buffer is
    // "C0" and 18 blanks, then "C1" and 18 blanks, 40 characters in all.
    std::string lines;
    for (int i = 0; i < n; ++i) {
      std::string t = prefix + std::to_string(i);
      t.resize(20, ' ');
      lines += t;
    }
    std::int32_t delivered = 0;
    // The value 99 is none of the expected results, so a 0 or -1 must have been set by TAGBUF.
    std::int32_t status = 99;
    frame::TAGBUF(*fc, "APPEND", tag, lines, 20, n, delivered, status);
    return status;
  }
  std::vector<std::string> fetch(std::string_view tag, int capacity, std::int32_t& status) {
    // Cells are 30 wide here although append uses 20, so the width of a fetch need not be that of
    // the store. The question marks would show up in the results if TAGBUF failed to pad a cell
    // with blanks.
    std::string lines(static_cast<std::size_t>(capacity) * 30, '?');
    std::int32_t delivered = -1;
    frame::TAGBUF(*fc, "get", tag, lines, 30, capacity, delivered, status);
    std::vector<std::string> out;
    // If TAGBUF left delivered at -1, the loop would not run and the result would be empty.
    for (int i = 0; i < delivered; ++i) out.push_back(platform::trimmed(std::string_view(lines).substr(i * 30, 30)));
    return out;
  }
};

using UNITNOTest = Stores;
TEST_F(UNITNOTest, FetchStoreAndIgnoreOtherModes) {
  std::int32_t in = 0, out = 0;
  // Mode 2 fetches the pair of units and mode 1 stores it. Before a store the fetch gives 5 and 6.
  frame::UNITNO(*fc, 2, in, out);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, 6);
  in = 7;
  out = 27;
  frame::UNITNO(*fc, 1, in, out);
  in = out = 0;
  // The zeros serve two checks: mode 3 must not fetch, so in stays 0, and must not store, so the
  // next fetch still gives 7 and 27.
  frame::UNITNO(*fc, 3, in, out);
  EXPECT_EQ(in, 0);
  frame::UNITNO(*fc, 2, in, out);
  EXPECT_EQ(in, 7);
  EXPECT_EQ(out, 27);
}

using PRGNAMTest = Stores;
TEST_F(PRGNAMTest, BlankPutKeepsNameAndFetchPadsOrCuts) {
  // Filled with X so that the blank result shows the fetch overwrote the buffer.
  platform::FixedText<10> got("XXXXXXXXXX");
  frame::PRGNAM(*fc, "GET", got.span());
  EXPECT_TRUE(got.is_blank());
  std::string name = "TERLAN    ";
  frame::PRGNAM(*fc, "put", name);
  std::string blank = "      ";
  frame::PRGNAM(*fc, "PUT", blank);
  frame::PRGNAM(*fc, "GET", got.span());
  EXPECT_EQ(got.view(), "TERLAN    ");
  platform::FixedText<3> cut;
  // A short operation word is enough: "G" fetches, and further down "P" stores and an empty word
  // fetches.
  frame::PRGNAM(*fc, "G", cut.span());
  EXPECT_EQ(cut.view(), "TER");
  std::string long_name(25, 'N');
  frame::PRGNAM(*fc, "P", long_name);
  platform::FixedText<25> all;
  // Of the 25 characters put, 20 are kept; the fetch fills the other five places with blanks.
  frame::PRGNAM(*fc, "", all.span());
  EXPECT_EQ(all.view(), std::string(20, 'N') + "     ");
}

using NAMVALTest = Stores;
TEST_F(NAMVALTest, PutGetReplaceAndMissingIsBlank) {
  EXPECT_EQ(get("OUTNAME"), "");
  put("PUT", "OUTNAME  ", "run.log");
  EXPECT_EQ(get("OUTNAME"), "run.log");
  // A second PUT under the same name replaces the value in place, which is why one entry is
  // counted at the end. Blanks after the name don't make it a different name.
  put("PUT", "OUTNAME", "NOOPEN");
  EXPECT_EQ(get("OUTNAME   "), "NOOPEN");
  EXPECT_EQ(get("outname"), "");  // names are compared with letter case
  EXPECT_EQ(fc->namval.entries.size(), 1u);
}

TEST_F(NAMVALTest, OperationWordIsComparedWithCase) {
  put("put", "INPNAME", "x.inp");
  EXPECT_EQ(get("INPNAME"), "");
  put("PUT", "INPNAME", "x.inp");
  // An operation word that isn't recognized must leave the caller's buffer alone, hence "KEEP".
  // This differs from PRGNAM and TAGBUF, which take lower case words too.
  platform::FixedText<90> v("KEEP");
  frame::NAMVAL(*fc, "get", "INPNAME", v.span());
  EXPECT_EQ(v.trimmed(), "KEEP");
}

TEST_F(NAMVALTest, HundredNamesThenNewNamesIgnoredButValuesReplaced) {
  for (int i = 1; i <= 100; ++i) put("PUT", "N" + std::to_string(i), "V" + std::to_string(i));
  // The store is full at 100 names. The new name is dropped and reads back as blank, while a name
  // already present can still get a new value.
  put("PUT", "N101", "V101");
  EXPECT_EQ(get("N101"), "");
  EXPECT_EQ(fc->namval.entries.size(), 100u);
  put("PUT", "N100", "NEW");
  EXPECT_EQ(get("N100"), "NEW");
  EXPECT_EQ(get("N1"), "V1");
}

// Names are compared whole: two names longer than 90 characters that share their first 90 are two
// entries and never read each other's value.
TEST_F(NAMVALTest, LongNamesAreComparedWhole) {
  const std::string common(90, 'X');
  put("PUT", common + "A", "first");
  put("PUT", common + "B", "second");
  EXPECT_EQ(get(common + "A"), "first");
  EXPECT_EQ(get(common + "B  "), "second");
  // The shared 90 characters alone are a third name, which was not put, so no entry may match by
  // its beginning.
  EXPECT_EQ(get(common), "");
  EXPECT_EQ(fc->namval.entries.size(), 2u);
  put("PUT", common + "A   ", "again");
  EXPECT_EQ(get(common + "A"), "again");
  EXPECT_EQ(fc->namval.entries.size(), 2u);
}

using TAGBUFTest = Stores;

// A count larger than the caller's array stores the array's texts only, and says so.
TEST_F(TAGBUFTest, AppendCountBeyondTheArrayReportsTheShortStore) {
  // Two cells of 20 characters make 40, so a count of 5 can give just two texts.
  const std::string lines = std::string("ONE") + std::string(17, ' ') + "TWO" + std::string(17, ' ');
  std::int32_t delivered = 0;
  std::int32_t status = 99;
  frame::TAGBUF(*fc, "APPEND", "CFGFIL", std::span<char>(const_cast<char*>(lines.data()), lines.size()), 20, 5,
                delivered, status);
  EXPECT_EQ(status, -1);
  ASSERT_EQ(fc->tagbuf.lines.size(), 2u);
  EXPECT_EQ(fc->tagbuf.lines[1].text.trimmed(), "TWO");
  // A count the array holds is no short store.
  frame::TAGBUF(*fc, "APPEND", "CFGFIL", std::span<char>(const_cast<char*>(lines.data()), lines.size()), 20, 2,
                delivered, status);
  EXPECT_EQ(status, 0);
  // Appending under a tag that is already in use adds lines and does not replace the earlier ones.
  EXPECT_EQ(fc->tagbuf.lines.size(), 4u);
}

// The store holds 120 lines. After 118 there is room for two more, so M0 and M1 go in, M2 to M4
// are dropped, and the status of -1 reports it.
TEST_F(TAGBUFTest, AppendBeyondCapacityStoresWhatFits) {
  EXPECT_EQ(append("CFGFIL", 118, "L"), 0);
  EXPECT_EQ(append("CFGFIL", 5, "M"), -1);
  EXPECT_EQ(fc->tagbuf.lines.size(), 120u);
  EXPECT_EQ(fc->tagbuf.lines[118].text.trimmed(), "M0");
  EXPECT_EQ(fc->tagbuf.lines[119].text.trimmed(), "M1");
}

TEST_F(TAGBUFTest, ClearByTagKeepsOthersInOrderAndGetByBlankTagGivesAll) {
  append("CFGFIL", 2, "C");
  append("OTHER", 2, "O");
  append("CFGFIL", 1, "D");
  std::int32_t status = 0;
  // A blank tag selects lines of any tag, in the order they were appended.
  EXPECT_EQ(fetch(" ", 10, status), (std::vector<std::string>{"C0", "C1", "O0", "O1", "D0"}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fetch("CFGFIL", 10, status), (std::vector<std::string>{"C0", "C1", "D0"}));
  // Three lines match but the array holds two: the first two are delivered and the status is -1.
  EXPECT_EQ(fetch("CFGFIL", 2, status), (std::vector<std::string>{"C0", "C1"}));
  EXPECT_EQ(status, -1);
  std::int32_t delivered = 0;
  // Clearing needs no text, so the span is empty and the count 0.
  frame::TAGBUF(*fc, "Clear", "CFGFIL", {}, 1, 0, delivered, status);
  EXPECT_EQ(fetch("", 10, status), (std::vector<std::string>{"O0", "O1"}));
  frame::TAGBUF(*fc, "CLEAR", "", {}, 1, 0, delivered, status);
  EXPECT_TRUE(fc->tagbuf.lines.empty());
}

TEST_F(TAGBUFTest, LongTextsAreCutAndPrintGoesToOutputUnit) {
  testsupport::TempDir dir;
  platform::OpenRequest req;
  req.path = dir.file("out.txt");
  req.status = "NEW";
  // Unit 30 has to be open before PRINT writes to it. UNITNO then makes it the output unit, and
  // the input unit keeps its 5.
  ASSERT_EQ(fc->io.open(30, req), 0);
  std::int32_t in = 5, out = 30;
  frame::UNITNO(*fc, 1, in, out);
  // The second text is wholly blank and must still count as a line.
  std::string lines = std::string(140, 'A') + std::string(140, ' ');
  std::int32_t delivered = 0, status = 0;
  frame::TAGBUF(*fc, "APPEND", "CFGFIL", lines, 140, 2, delivered, status);
  EXPECT_EQ(fc->tagbuf.lines[0].text.view(), std::string(132, 'A'));
  frame::TAGBUF(*fc, "PRINT", "CFGFIL", {}, 1, 0, delivered, status);
  // The file is read back through another route, so what the unit still buffers has to be written
  // out first.
  fc->io.flush(30);
  // Printed lines begin with one extra blank. The 140 letters were cut to 132 when stored, and the
  // blank text prints as that leading blank and one more.
  EXPECT_EQ(testsupport::read_lines(dir.file("out.txt")),
            (std::vector<std::string>{" " + std::string(132, 'A'), "  "}));
}

}  // namespace
