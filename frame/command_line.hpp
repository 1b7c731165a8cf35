// Command line and argument file.
// Turns the command text that the process entry builds and the lines of an optional argument file into
// stored named arguments. Keywords known to the system are checked against KnownArgTable (type, negation,
// choices, abbreviation); any other keyword is stored as a plain text argument.
// Keeps (in CommandLineState, one per run): the known-keyword table and its name list (built at the first
// look-up), the stored arguments (at most 100, in order of first storing, never removed), the whole command
// line, the count of positional words, the override flag (1 except while the argument file is read), the
// text of the last problem, the report level (1 at start; "ARGINFO" sets it) and the batch-mode answer.
// Failure: parsing never stops the program; each problem is counted and, while the report level is above
// 0, written to the process's standard output as "Cmd.Line: " and its message; the problem of a name past
// the 100th ("Too many command line arguments. Max 100 allowed.") is written once per run, however many
// names are refused. An argument file that is a FIFO, a socket or a block device is not read (its read
// would wait for ever): one problem, told while the report level is above 0 as "Arg. file : " + name +
// " cannot be read: 51:INCONSISTENT FILE ORGANIZATION". -99 stands for memory exhaustion, -4 for a value
// cut to the caller's text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

// Argument types (5 is also the type of pointer arguments).
inline constexpr std::int32_t ARG_SWITCH = 1;
inline constexpr std::int32_t ARG_CHOICE = 2;
inline constexpr std::int32_t ARG_FILE_NAME = 3;
inline constexpr std::int32_t ARG_TEXT = 4;
inline constexpr std::int32_t ARG_INTEGER = 5;
inline constexpr std::int32_t ARG_REAL = 6;
inline constexpr std::int32_t ARG_POINTER = 5;

// Status values.
inline constexpr std::int32_t kArgFound = 0;
inline constexpr std::int32_t kArgNotGiven = 1;  // not given, or given without value
inline constexpr std::int32_t kArgAmbiguous = 2;
inline constexpr std::int32_t kArgValueCut = -4;
inline constexpr std::int32_t kArgOutOfMemory = -99;

// LookupKnownArg results besides an index.
inline constexpr std::int32_t kKnownArgAmbiguous = -1;
inline constexpr std::int32_t kKnownArgUnknown = -2;

inline constexpr std::size_t kMaxArgs = 100;
inline constexpr std::size_t kArgFileLineLength = 255;

// One known keyword of KnownArgTable.
struct KnownArg {
  const char* name;
  std::int32_t negatable;  // 1: may be given as "NO" + name
  std::int32_t reserved;   // always 0
  std::int32_t type;
  std::vector<std::string> choices;
  std::int32_t stored_index = -1;  // index in ArgValueTable, -1 until stored
};

// One stored argument of ArgValueTable.
struct ArgValue {
  std::string name;
  std::optional<std::string> value;  // none: given without value
  double numeric = 0.0;
  std::int32_t type = ARG_TEXT;
  // Switch 1/0, choice index (-1 not a choice), integer value, or (pointer argument) the pointer.
  std::int64_t data = 0;
};

struct CommandLineState {
  std::vector<KnownArg> known_args;      // KnownArgTable, built at the first look-up
  std::vector<std::string> known_names;  // the 34 names, then "NO" + each negatable name
  std::vector<ArgValue> args;            // ArgValueTable, at most kMaxArgs
  std::string command_line;              // a blank, then a blank and each word
  std::int32_t positional_count = 0;
  std::int32_t override_flag = 1;
  std::string last_message;
  std::int32_t report_level = 1;  // 0 none, 1 errors, 2 all
  std::int32_t problem_count = 0;  // problems found in this run, for the parsers' counts
  bool too_many_told = false;      // the problem of a name past the 100th has been written
  bool batch_asked = false;
  std::int32_t batch_mode = 0;  // -1 / 0, fixed at the first BATMOD
  // Words of the user's command line that the process entry could not put into the command text (see
  // command_text_word); ParseCmdLine reports each as a problem.
  std::vector<std::string> refused_words;
};

// Our own helper for the process entry, which joins the user's words into the command text: a word as it
// goes into that text. A "/KEY=value" word whose value is empty, holds white space or a "/", or begins
// with a quote character gets the value quoted (in double quotes, in apostrophes when it holds a double
// quote), because the tokenizer ends an unquoted value at a blank or "/", takes the next word for an empty
// one and reads a leading quote as an opening one. std::nullopt when such a value holds both quote
// characters: it cannot be quoted, and the word is left out (and kept in refused_words). Other words go in
// as they stand.
std::optional<std::string> command_text_word(std::string_view word);

// Keeps the whole command line, stores words[0] as "EXECUTABLE", parses the other words, then reads the
// argument file when a program name is given. Returns the number of problems (or -99).
std::int32_t ParseCmdLine(FrameContext& fc, std::string_view program_name, std::span<const std::string> words);
// Joins the words, each after a blank, parses them and writes the summary line. Returns the problems.
std::int32_t ParseArgs(FrameContext& fc, std::span<const std::string> words);
// The tokenizer: number of problems, -1 for an empty text.
std::int32_t ParseWords(FrameContext& fc, std::string_view text);
// Stores one keyword with its value (none: given without "=").
void ParseArgWord(FrameContext& fc, std::optional<std::string_view> value, std::string_view keyword);
// Index of the known keyword the word selects and whether it was the "NO" form (1/0); -1 ambiguous, -2 none.
std::int32_t LookupKnownArg(FrameContext& fc, std::string_view keyword, std::int32_t& negated);
void SetKnownArg(FrameContext& fc, std::int32_t index, std::int32_t negated, std::optional<std::string_view> value);
// Stores or (while the override flag is 1) replaces an argument. Returns its index, -1 when not stored.
std::int32_t StoreArg(FrameContext& fc, std::int32_t type, std::int64_t data, double numeric, std::string_view name,
                      std::optional<std::string_view> value);
// 1 when exactly one stored argument matches the name (exact or unambiguous abbreviation), else 0.
std::int32_t HasArg(FrameContext& fc, std::string_view name);
// The matching argument's value text; status 0 found, 1 not given or without value, 2 ambiguous.
std::string GetArgValue(FrameContext& fc, std::string_view name, std::int32_t& status);
void SetArgPointer(FrameContext& fc, std::string_view name, void* p);
void ReadArgFile(FrameContext& fc, std::string_view program_name);
// Blank-padded value of a named argument; status as GetArgValue, -4 when cut to the text's length.
void ARGVAL(FrameContext& fc, std::string_view name, std::span<char> text, std::int32_t& status);
// The whole command line, blank-padded or cut.
void CMDLIN(FrameContext& fc, std::span<char> text);
// -1 when "RUN-MODE" is "BATCH" (in capitals, first 10 characters), else 0; fixed at the first call.
std::int32_t BATMOD(FrameContext& fc);

// Our own helper: writes the text to standard output at once (the frame's messages that go there, unbuffered).
void write_standard_output(std::string_view text);

}  // namespace frame
