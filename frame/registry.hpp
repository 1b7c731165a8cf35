// Named-routine table and version registry.
// FuncTable maps names to routines in registration order; a name registered again keeps its entry's place
// and gets the new routine and match flag. An entry with match flag 1 is found whatever the letter case
// (the first 95 characters of both names compared in capitals); flag 0 only by the exact spelling.
// The version registry files each program's identification routine under "VERSION_" and the number of
// identification routines registered before it; GETVRS reads the program identity back through it.
// Entries are never removed; the table lives in the run context.
// Failure: 1 for a null or empty name, -99 when memory runs out (nothing stored).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frame/strings.hpp"
#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

// Identification routine: fills name (10), title (100), version (10), implementation update (10),
// special notes (100) and release date (11) blank-padded; the span lengths are the text lengths.
using IdentRoutine = void (*)(std::span<char> name, std::span<char> title, std::span<char> version,
                              std::span<char> update, std::span<char> notes, std::span<char> release);
// Application body and main routines of the programs.
using BodyRoutine = std::function<void(FrameContext&)>;

// A routine filed in the table: nothing (the null routine), an identification routine or a body.
using FuncRoutine = std::variant<std::monostate, IdentRoutine, BodyRoutine>;

struct FuncTable {
  struct Entry {
    std::string name;
    std::int32_t match_flag = 0;
    FuncRoutine routine;
  };
  std::vector<Entry> entries;       // registration order
  std::int32_t version_count = 0;   // identification routines registered so far
};

// The program identity: name 10, title 100, version 10, implementation update 10, special notes 100,
// release date 11 (DD-MMM-YYYY).
struct VERSTR {
  platform::FixedText<10> name;
  platform::FixedText<100> title;
  platform::FixedText<10> version;
  platform::FixedText<10> update;
  platform::FixedText<100> notes;
  platform::FixedText<11> release;
};

// Our own helper: fills the identity through an identification routine (blanks first).
void fill_identity(IdentRoutine ident, VERSTR& identity);
// Our own helper for the programs' identification routines: the title, version and release date that the
// package's programs share, under the program's name, with blank update and notes.
void package_identity(std::string_view program, std::span<char> name, std::span<char> title,
                      std::span<char> version, std::span<char> update, std::span<char> notes,
                      std::span<char> release);

std::int32_t RegisterFunc(FrameContext& fc, FuncRoutine routine, const char* name, std::int32_t match_flag);
FuncRoutine LookupFunc(const FrameContext& fc, const char* name);
// Blank-padded name forms (the view's length is the name length).
void RegisterFuncF(FrameContext& fc, FuncRoutine routine, std::string_view name, std::int32_t& status);
void LookupFuncF(const FrameContext& fc, std::string_view name, FuncRoutine& routine, std::int32_t& status);

void RegisterVersion(FrameContext& fc, IdentRoutine routine);
// Field by first character of `field`: D release date, I implementation update, P program name,
// R special notes, S title, V version; anything else gives "Error in GETVRS".
void GETVRS(FrameContext& fc, std::string_view name, std::string_view field, std::span<char> text);
// Null when either argument is null or nothing is registered under the name.
HeapText GetVersionText(FrameContext& fc, const char* name, const char* field);

}  // namespace frame
