// Named-routine table and version registry.
#include "frame/registry.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/frame_context.hpp"

namespace {

// Each of the six fields gets a different text, so a lookup that picks the wrong field fails on
// its string.
void ident_a(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
             std::span<char> notes, std::span<char> release) {
  platform::assign_text(name, "TERLAN");
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::assign_text(update, "U1");
  platform::assign_text(notes, "NOTES");
  platform::assign_text(release, "27-APR-2011");
}

// Writes only the name and leaves the other five spans as they were; the name alone tells it from
// ident_a.
void ident_b(std::span<char> name, std::span<char>, std::span<char>, std::span<char>, std::span<char>,
             std::span<char>) {
  platform::assign_text(name, "OTHER");
}

class Registry : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the table starts empty and version numbering
  // starts at 0.
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
};

// Runs the routine and returns the outcome it stored, which tells which body was found. A lookup
// that found nothing, or an entry of another kind, gives -1.
int calls(const frame::FuncRoutine& r, frame::FrameContext& fc) {
  const auto* body = std::get_if<frame::BodyRoutine>(&r);
  if (body == nullptr) return -1;
  (*body)(fc);
  return fc.run.outcome;
}

using RegisterFuncTest = Registry;
TEST_F(RegisterFuncTest, MatchFlagDecidesCaseAndReRegistrationKeepsPlace) {
  frame::BodyRoutine one = [](frame::FrameContext& c) { c.run.outcome = 1; };
  frame::BodyRoutine two = [](frame::FrameContext& c) { c.run.outcome = 2; };
  EXPECT_EQ(frame::RegisterFunc(*fc, one, "AppMain", 1), 0);
  EXPECT_EQ(frame::RegisterFunc(*fc, one, "Exact", 0), 0);
  EXPECT_EQ(calls(frame::LookupFunc(*fc, "APPMAIN"), *fc), 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(frame::LookupFunc(*fc, "EXACT")));
  EXPECT_EQ(calls(frame::LookupFunc(*fc, "Exact"), *fc), 1);
  // Match flag 1 makes "APPMAIN" meet the existing "AppMain": the routine is replaced in place, so
  // there are still two entries, the first spelling stays and the lookup now yields 2.
  EXPECT_EQ(frame::RegisterFunc(*fc, two, "APPMAIN", 1), 0);
  ASSERT_EQ(fc->functable.entries.size(), 2u);
  EXPECT_EQ(fc->functable.entries[0].name, "AppMain");
  EXPECT_EQ(calls(frame::LookupFunc(*fc, "appmain"), *fc), 2);
  EXPECT_EQ(frame::RegisterFunc(*fc, two, "", 1), 1);
  EXPECT_EQ(frame::RegisterFunc(*fc, two, nullptr, 1), 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(frame::LookupFunc(*fc, nullptr)));
}

TEST_F(RegisterFuncTest, BlankPaddedFormsTrimAndIgnoreCase) {
  // Starts at a value no check expects, so the 0 below must have been written by the call.
  std::int32_t status = -5;
  frame::RegisterFuncF(*fc, frame::IdentRoutine{ident_a}, "Padded    ", status);
  EXPECT_EQ(status, 0);
  frame::FuncRoutine r;
  frame::LookupFuncF(*fc, "PADDED  ", r, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::holds_alternative<frame::IdentRoutine>(r));
  frame::LookupFuncF(*fc, "NONE", r, status);
  EXPECT_EQ(status, 1);
  frame::RegisterFuncF(*fc, frame::IdentRoutine{ident_a}, "    ", status);
  EXPECT_EQ(status, 1);
}

using GETVRSTest = Registry;
TEST_F(GETVRSTest, FieldsByCapitalLetterOnly) {
  frame::RegisterVersion(*fc, ident_a);
  EXPECT_EQ(fc->functable.entries[0].name, "VERSION_0");
  // The title is exactly 40 characters long, so it fits this field whole with no padding.
  platform::FixedText<40> t;
  frame::GETVRS(*fc, "VERSION_0", "V", t.span());
  EXPECT_EQ(t.trimmed(), "V6.4-04");
  frame::GETVRS(*fc, "version_0", "Date", t.span());
  EXPECT_EQ(t.trimmed(), "27-APR-2011");
  frame::GETVRS(*fc, "VERSION_0", "P", t.span());
  EXPECT_EQ(t.trimmed(), "TERLAN");
  frame::GETVRS(*fc, "VERSION_0", "S", t.span());
  EXPECT_EQ(t.trimmed(), "Structure/Pile/Soil Interaction Analysis");
  frame::GETVRS(*fc, "VERSION_0", "I", t.span());
  EXPECT_EQ(t.trimmed(), "U1");
  frame::GETVRS(*fc, "VERSION_0", "R", t.span());
  EXPECT_EQ(t.trimmed(), "NOTES");
  // A small "v" selects no field, and the error text arrives in the output field itself, as there
  // is no status to test.
  frame::GETVRS(*fc, "VERSION_0", "version", t.span());
  EXPECT_EQ(t.trimmed(), "Error in GETVRS");
  // An unknown entry blanks the field, wiping the error text left by the call before.
  frame::GETVRS(*fc, "VERSION_9", "V", t.span());
  EXPECT_TRUE(t.is_blank());
  // A field that is too short takes the leading characters: five of the title's 40.
  platform::FixedText<5> shortt;
  frame::GETVRS(*fc, "VERSION_0", "S", shortt.span());
  EXPECT_EQ(shortt.view(), "Struc");
}

TEST_F(GETVRSTest, VersionNumbersCountRegistrations) {
  // Registering the same routine again adds a new entry each time. Numbers start at 0, so the
  // eleventh call, with i at 10, files ident_b as "VERSION_10".
  for (int i = 0; i < 11; ++i) frame::RegisterVersion(*fc, i == 10 ? ident_b : ident_a);
  EXPECT_EQ(fc->functable.version_count, 11);
  EXPECT_EQ(fc->functable.entries[9].name, "VERSION_9");
  EXPECT_EQ(fc->functable.entries[10].name, "VERSION_10");
  platform::FixedText<10> t;
  frame::GETVRS(*fc, "VERSION_10", "P", t.span());
  EXPECT_EQ(t.trimmed(), "OTHER");
}

TEST_F(GETVRSTest, GetVersionTextNullCasesAndTrim) {
  frame::RegisterVersion(*fc, ident_a);
  EXPECT_EQ(frame::GetVersionText(*fc, nullptr, "S"), nullptr);
  EXPECT_EQ(frame::GetVersionText(*fc, "VERSION_0", nullptr), nullptr);
  // Only VERSION_0 exists here. Unlike GETVRS, which blanks its field, this form answers an
  // unknown entry with null.
  EXPECT_EQ(frame::GetVersionText(*fc, "VERSION_1", "S"), nullptr);
  const frame::HeapText t = frame::GetVersionText(*fc, "VERSION_0", "S");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t.get(), "Structure/Pile/Soil Interaction Analysis");
}

}  // namespace
