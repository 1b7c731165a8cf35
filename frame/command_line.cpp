// Command line and argument file.
#include "frame/command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <new>
#include <string>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/strings.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"

namespace frame {

namespace {

// One row of the built-in keyword table. negatable is 1 where a "NO" form is accepted, and choices
// is filled just for ARG_CHOICE rows. build_known_args turns the rows into the run's own KnownArg
// entries.
struct KnownArgRow {
  const char* name;
  std::int32_t negatable;
  std::int32_t type;
  std::vector<std::string> choices;
};

// The known keywords in table order. The second page-feed choice of "PRINT-FORMFEED" stands for the
// convention of a control character in column 1 of each printed line.
std::vector<KnownArgRow> known_arg_rows() {
  // Row order matters. ParseCmdLine and ParseWords address "EXECUTABLE" as index 0 and "INTERFACE"
  // as index 6, so a row inserted above either shifts them. Choice order matters too: the position
  // is stored as the argument's data, and a "NO" form picks the first choice. For "ARGINFO" that
  // position becomes the report level: NONE 0, ERROR 1, ALL 2.
  return {
      {"EXECUTABLE", 0, ARG_FILE_NAME, {}},
      {"HEADER", 1, ARG_CHOICE, {"NONE", "SHORT"}},
      {"PREFIX", 0, ARG_FILE_NAME, {}},
      {"NAME", 0, ARG_FILE_NAME, {}},
      {"STATUS", 0, ARG_CHOICE, {"NEW", "OLD", "UNKNOWN"}},
      {"ARGFILE", 1, ARG_FILE_NAME, {}},
      {"INTERFACE", 0, ARG_CHOICE, {"LINE", "WINDOWS", "PICK", "COMMAND"}},
      {"COMPANY-NAME", 1, ARG_TEXT, {}},
      {"DISPLAY-DEVICE",
       0,
       ARG_CHOICE,
       {"3279", "APOLLO", "CDC-721", "DUMMY", "EGA", "SVGA-600x800", "SVGA-1024x768", "TDV-2200", "TPAZ-MONO",
        "TPAZ-COLOUR", "TX4014-15-16-54", "TX4105", "TX4107-09-13-15", "VT125", "VT240", "VT340", "VGA",
        "WESTWARD-3219", "WESTWARD-3220", "X-WINDOW"}},
      {"DISPLAY-COLOUR", 0, ARG_CHOICE, {"ON", "OFF"}},
      {"PLOT-COLOUR", 0, ARG_CHOICE, {"ON", "OFF", "GREYSCALE"}},
      {"PLOT-FORMAT",
       0,
       ARG_CHOICE,
       {"CGM-BINARY", "HPGL-2", "HPGL-7470", "HPGL-7550", "LN03-PLUS", "POSTSCRIPT", "QUARO-NEUTRAL",
        "WINDOWS-PRINTER"}},
      {"PLOT-PAGE-SIZE", 0, ARG_CHOICE, {"A0", "A1", "A2", "A3", "A4", "A5"}},
      {"PLOT-ORIENTATION", 0, ARG_CHOICE, {"PORTRAIT", "LANDSCAPE"}},
      {"READ-SUPERELEMENT", 1, ARG_INTEGER, {}},
      {"WRITE-SUPERELEMENT", 1, ARG_INTEGER, {}},
      {"COMMAND-FILE", 1, ARG_FILE_NAME, {}},
      {"FORCED-EXIT", 1, ARG_SWITCH, {}},
      {"MENUFILE", 1, ARG_FILE_NAME, {}},
      {"HELPFILE", 1, ARG_FILE_NAME, {}},
      {"ARGINFO", 1, ARG_CHOICE, {"NONE", "ERROR", "ALL"}},
      {"STRUCTURE-TYPE", 0, ARG_TEXT, {}},
      {"EYEDIR-X", 0, ARG_REAL, {}},
      {"EYEDIR-Y", 0, ARG_REAL, {}},
      {"EYEDIR-Z", 0, ARG_REAL, {}},
      {"PROGRAM", 1, ARG_TEXT, {}},
      {"VERSION", 1, ARG_TEXT, {}},
      {"MODE", 1, ARG_TEXT, {}},
      {"PARENT-NETADDR", 0, ARG_INTEGER, {}},
      {"PARENT-NODE", 0, ARG_TEXT, {}},
      {"NETDEBUG", 1, ARG_SWITCH, {}},
      {"WINDOW-SIZE", 0, ARG_INTEGER, {}},
      {"PRINT-FORMFEED", 0, ARG_CHOICE, {"ASCII", "CARRIAGE-CONTROL"}},
      {"INPUT-FILE", 1, ARG_FILE_NAME, {}},
  };
}

constexpr std::string_view kArgInfoName = "ARGINFO";
constexpr std::string_view kArgFileName = "ARGFILE";
// A section under this name in the argument file is read whatever the program is called.
constexpr std::string_view kFamilyName = "QUARO";
// This name has no row in the table, so ParseArgWord stores it as a plain text argument and BATMOD
// finds it by name.
constexpr std::string_view kRunModeName = "RUN-MODE";

// Messages are joined from constant texts and the user's words, never used as templates themselves, so a
// "%" in a keyword or value is written as it stands.
void report_problem(CommandLineState& cl, std::string message) {
  // The message is kept and counted at any report level; the level decides only whether it is
  // written. Callers end the message with its own newline.
  cl.last_message = std::move(message);
  ++cl.problem_count;
  if (cl.report_level > 0) write_standard_output("Cmd.Line: " + cl.last_message);
}

// A problem whose message is kept but never written: the summary line stands in for it.
void count_silent_problem(CommandLineState& cl, std::string message) {
  cl.last_message = std::move(message);
  ++cl.problem_count;
}

void build_known_args(CommandLineState& cl) {
  // The table is built once per state, on first need. Rebuilding it would drop the stored_index
  // values that SetKnownArg has set.
  if (!cl.known_args.empty()) return;
  for (auto& row : known_arg_rows()) {
    cl.known_args.push_back(KnownArg{row.name, row.negatable, 0, row.type, std::move(row.choices), -1});
  }
  // The plain names come first, at the same indices as known_args, and the "NO" forms follow in
  // table order. LookupKnownArg depends on this layout to turn a found position back into a
  // keyword.
  for (const auto& k : cl.known_args) cl.known_names.emplace_back(k.name);
  for (const auto& k : cl.known_args) {
    if (k.negatable == 1) cl.known_names.push_back(std::string("NO") + k.name);
  }
}

// FindKeyword over a list of texts.
std::int32_t find_in(const std::vector<std::string>& names, const std::string& word) {
  // An empty list gives -2, which callers read as not found; -1 is kept for an ambiguous word.
  if (names.empty()) return -2;
  std::vector<const char*> list;
  list.reserve(names.size());
  // The pointers refer into names, so they hold only while that vector is unchanged, which covers
  // the call below.
  for (const auto& n : names) list.push_back(n.c_str());
  return FindKeyword(list.data(), static_cast<std::int32_t>(list.size()), word.c_str());
}

// FindKeyword over the stored names.
std::int32_t find_stored(const CommandLineState& cl, std::string_view name) {
  std::vector<std::string> names;
  names.reserve(cl.args.size());
  for (const auto& a : cl.args) names.push_back(a.name);
  return find_in(names, std::string(name));
}

// A blank-padded name as the null-terminated text the tables compare with.
std::string name_text(std::string_view name) { return platform::blank_nul_trimmed(name); }

// Compares whole texts of equal length, so no abbreviation passes here. StoreArg and the section
// test rely on that.
bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_case(a[i]) != upper_case(b[i])) return false;
  }
  return true;
}

// The cast is needed because std::isspace is undefined for negative values, which a plain char
// above 127 may have.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A unit for the argument file that no one else holds.
std::int32_t free_unit(FrameContext& fc) {
  // Searches from 99 down to 10 and gives -1 when all of them are open; ReadArgFile turns that
  // into an invalid unit status.
  for (std::int32_t u = 99; u >= 10; --u) {
    if (!fc.io.is_open(u)) return u;
  }
  return -1;
}

}  // namespace

// Each text goes out in whole with write(2) straight away, so that nothing waits in a buffer when the run
// ends; a write that fails drops the rest of the text.
void write_standard_output(std::string_view text) {
  while (!text.empty()) {
    const auto n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) return;
    // write(2) may take only part of the text, so the loop goes on with what is left.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Handles the command line first and the argument file second, because the file is read in a mode
// where values already stored are kept. The result is the number of problems met, or
// kArgOutOfMemory, in which case the refused words and the file are not reached.
std::int32_t ParseCmdLine(FrameContext& fc, std::string_view program_name, std::span<const std::string> words) {
  CommandLineState& cl = fc.cmdline;
  cl.command_line = " ";
  for (const auto& w : words) cl.command_line += " " + w;
  std::int32_t problems = 0;
  if (!words.empty()) {
    // SetKnownArg returns nothing, so its problems are found as the growth of problem_count. The
    // same is done around ReadArgFile below.
    const std::int32_t before = cl.problem_count;
    SetKnownArg(fc, 0, 0, std::string_view(words[0]));
    problems += cl.problem_count - before;
    const std::int32_t parsed = ParseArgs(fc, words.subspan(1));
    // The code is passed on as it is, since adding it to the sum would make it look like a problem
    // count.
    if (parsed == kArgOutOfMemory) return kArgOutOfMemory;
    problems += parsed;
  }
  // A word the process entry could not quote is not in the text: it is refused here, after the command
  // line's own words so that their "ARGINFO" decides whether the message is written.
  for (const std::string& word : cl.refused_words) {
    report_problem(cl, word + " has been ignored: its value holds both quote characters.\n");
    ++problems;
  }
  // Cleared so that a second call does not report the same words again.
  cl.refused_words.clear();
  if (!name_text(program_name).empty()) {
    const std::int32_t before = cl.problem_count;
    ReadArgFile(fc, program_name);
    problems += cl.problem_count - before;
  }
  return problems;
}

// Joins the words into one text and has ParseWords split it again, so word boundaries survive only
// where blanks were quoted, as command_text_word does. On problems, the summary replaces the last
// single message in last_message.
std::int32_t ParseArgs(FrameContext& fc, std::span<const std::string> words) {
  CommandLineState& cl = fc.cmdline;
  std::string text;
  try {
    for (const auto& w : words) text += " " + w;
  } catch (const std::bad_alloc&) {
    write_standard_output("OUT OF MEMORY\n");
    return kArgOutOfMemory;
  }
  // An empty text holds no problem.
  const std::int32_t problems = std::max(0, ParseWords(fc, text));
  if (problems == 1) {
    cl.last_message = "1 error in parsing of command line arguments.\n";
  } else if (problems > 1) {
    cl.last_message = std::to_string(problems) + " errors in parsing of command line arguments.\n";
  }
  // The level is tested after the parsing, so an "ARGINFO" among these very words already decides
  // whether the summary appears.
  if (problems > 0 && cl.report_level > 0) write_standard_output("Cmd.Line: " + cl.last_message);
  return problems;
}

// Splits text into "-L" or "-LINE", plain words and "/keyword" with an optional "= value", and
// stores each as it is met. Returns the number of problems added, or -1 for a blank text. For
// example, "abc /HEADER = SHORT" stores ARG1 as "abc" and HEADER as "SHORT", as blanks around "="
// are allowed.
std::int32_t ParseWords(FrameContext& fc, std::string_view text) {
  CommandLineState& cl = fc.cmdline;
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && is_space(text[p])) ++p;
  if (p >= n) return -1;
  const std::int32_t before = cl.problem_count;

  // p is the read position. Every branch moves it forward by at least one character before the
  // next turn, which is what ends the loop.
  while (p < n) {
    while (p < n && is_space(text[p])) ++p;
    if (p >= n) break;
    const char c = text[p];

    // Only a dash followed by L is special; other words with a dash fall through to the plain
    // words below.
    if (c == '-' && p + 1 < n && upper_case(text[p + 1]) == 'L') {
      std::size_t end = p;
      while (end < n && !is_space(text[end])) ++end;
      // The word runs to the next blank, slashes included, so "-LINE/NAME=x" is refused and
      // skipped as a whole, with "-LINE" shown in the message.
      const std::string_view word = text.substr(p, end - p);
      if (equal_no_case(word, "-L") || equal_no_case(word, "-LINE")) {
        SetKnownArg(fc, 6, 0, std::string_view("LINE"));
      } else {
        const std::size_t shown = (word.size() >= 5 && equal_no_case(word.substr(0, 5), "-LINE")) ? 5 : 2;
        report_problem(cl, std::string(word.substr(0, shown)) + " must stand by itself.\n");
      }
      p = end;
      continue;
    }

    if (c != '/') {
      std::size_t end = p;
      while (end < n && !is_space(text[end]) && text[end] != '/') ++end;
      // The count lives in the state and continues over calls. From the fourth plain word on,
      // words are counted but neither stored nor reported. A plain word also ends at "/", so "a/b"
      // gives ARG1 "a" and then the keyword "b".
      ++cl.positional_count;
      if (cl.positional_count <= 3) {
        const std::string name = "ARG" + std::to_string(cl.positional_count);
        StoreArg(fc, ARG_TEXT, 0, 0.0, name, text.substr(p, end - p));
      }
      p = end;
      continue;
    }

    // A keyword after "/".
    ++p;
    std::size_t end = p;
    while (end < n && !is_space(text[end]) && text[end] != '=' && text[end] != '/') ++end;
    // Met for "/ ", "//" and "/=". After "/=x" the rest of the word is skipped so that "=x" is not
    // taken for a plain word; after "//X" the second slash starts keyword X as usual.
    if (end == p) {
      report_problem(cl, "Missing command line argument after / \n");
      if (p < n && text[p] == '=') {
        while (p < n && !is_space(text[p])) ++p;
      }
      continue;
    }
    const std::string keyword(text.substr(p, end - p));
    p = end;
    // q looks ahead past blanks for "=" while p stays just behind the keyword. Without a "=", the
    // following word is left for the next turn instead of being taken as the value.
    std::size_t q = p;
    while (q < n && is_space(text[q])) ++q;
    if (q < n && text[q] == '=') {
      ++q;
      while (q < n && is_space(text[q])) ++q;
      // A "=" with nothing but blanks after it ends the text, so there is nothing left to parse.
      if (q >= n) {
        count_silent_problem(cl, "Missing value after /" + keyword + "= \n");
        break;
      }
      std::string value;
      if (text[q] == '\'' || text[q] == '"') {
        const char quote = text[q];
        ++q;
        // Quotes let a value hold blanks and slashes. The first matching quote closes it, with no
        // escape, and a missing one makes the value run to the end of the text.
        const std::size_t close = text.find(quote, q);
        if (close == std::string_view::npos) {
          value = std::string(text.substr(q));
          q = n;
        } else {
          value = std::string(text.substr(q, close - q));
          q = close + 1;
        }
      } else {
        // An unquoted value stops at a blank or "/", and may be empty: "/PREFIX= /NAME=x" gives
        // PREFIX an empty value and goes on with NAME.
        std::size_t v = q;
        while (v < n && !is_space(text[v]) && text[v] != '/') ++v;
        value = std::string(text.substr(q, v - q));
        q = v;
      }
      ParseArgWord(fc, std::string_view(value), keyword);
      p = q;
    } else {
      ParseArgWord(fc, std::nullopt, keyword);
    }
  }
  return cl.problem_count - before;
}

// A missing value is std::nullopt, which differs from an empty one. Keywords not in the table are
// no problem: they are stored as text under the name given, so programs can have arguments of
// their own.
void ParseArgWord(FrameContext& fc, std::optional<std::string_view> value, std::string_view keyword) {
  std::int32_t negated = 0;
  const std::int32_t index = LookupKnownArg(fc, keyword, negated);
  if (index == kKnownArgAmbiguous) {
    report_problem(fc.cmdline, "Ambiguous match: /" + std::string(keyword) + " has been ignored.\n");
  } else if (index >= 0) {
    SetKnownArg(fc, index, negated, value);
  } else {
    StoreArg(fc, ARG_TEXT, 0, 0.0, keyword, value);
  }
}

// Returns the table index, kKnownArgAmbiguous or kKnownArgUnknown; negated becomes 1 only for a
// match on a "NO" form.
std::int32_t LookupKnownArg(FrameContext& fc, std::string_view keyword, std::int32_t& negated) {
  CommandLineState& cl = fc.cmdline;
  build_known_args(cl);
  negated = 0;
  const std::int32_t found = find_in(cl.known_names, std::string(keyword));
  if (found < 0) return found == -1 ? kKnownArgAmbiguous : kKnownArgUnknown;
  const auto count = static_cast<std::int32_t>(cl.known_args.size());
  if (found < count) return found;
  // A "NO" form: the n-th negatable keyword in table order.
  std::int32_t nth = found - count;
  // Counts through the negatable rows only. With nth = 1, HEADER at index 1 uses up the one and
  // ARGFILE at index 5 is returned, matching "NOARGFILE" as the second "NO" name.
  for (std::int32_t i = 0; i < count; ++i) {
    if (cl.known_args[static_cast<std::size_t>(i)].negatable != 1) continue;
    if (nth == 0) {
      negated = 1;
      return i;
    }
    --nth;
  }
  return kKnownArgUnknown;
}

// Checks the value against the keyword's type, converts it and hands it to StoreArg. When a check
// fails it returns before storing, so an earlier value of the argument stays.
void SetKnownArg(FrameContext& fc, std::int32_t index, std::int32_t negated, std::optional<std::string_view> value) {
  CommandLineState& cl = fc.cmdline;
  build_known_args(cl);
  if (index < 0 || index >= static_cast<std::int32_t>(cl.known_args.size())) {
    report_problem(cl, "SetKnownArg called with illegal index: " + std::to_string(index) + "\n");
    return;
  }
  KnownArg& k = cl.known_args[static_cast<std::size_t>(index)];
  const std::string name = k.name;
  const bool no_form = negated != 0;
  if (no_form && k.negatable != 1) {
    report_problem(cl, "Negation (/NO" + name + ") of /" + name + " is not allowed.\n");
    return;
  }

  std::int32_t type = k.type;
  std::int64_t data = 0;
  double numeric = 0.0;
  std::optional<std::string> stored_value;
  switch (k.type) {
    case ARG_SWITCH:
      stored_value = no_form ? "OFF" : "ON";
      data = no_form ? 0 : 1;
      break;
    case ARG_CHOICE:
      if (no_form) {
        // The first choice serves as the "off" value, so "/NOHEADER" stores "NONE" with data 0. A
        // negatable choice row therefore needs at least one choice.
        stored_value = k.choices.front();
        data = 0;
      } else if (!value) {
        report_problem(cl, "/" + name + " must have a value.\n");
        return;
      } else {
        const std::int32_t choice = find_in(k.choices, std::string(*value));
        if (choice == -1) return;  // an ambiguous choice stores nothing
        if (choice >= 0) {
          // The table's spelling is stored rather than the user's, so readers can compare with the
          // full choice text.
          stored_value = k.choices[static_cast<std::size_t>(choice)];
          data = choice;
        } else {
          // A value outside the list is kept as typed and not counted as a problem; data -1 tells
          // readers that it matched no choice.
          stored_value = std::string(*value);
          data = -1;
        }
      }
      break;
    case ARG_FILE_NAME:
    case ARG_TEXT:
      // Without a value, or in the "NO" form, the argument is stored with none: HasArg then gives
      // 1 but GetArgValue gives kArgNotGiven. This is how "/NOARGFILE" keeps ReadArgFile from
      // opening a file.
      if (!no_form && value) stored_value = std::string(*value);
      break;
    case ARG_INTEGER:
      if (!no_form) {
        std::int32_t v = 0;
        if (!value) {
          report_problem(cl, "/" + name + " must have an integer value.\n");
          return;
        }
        const std::string s(*value);
        if (ParseInt(s.c_str(), v) != 1) {
          report_problem(cl, "/" + name + "(=" + s + ") must have an integer value.\n");
          return;
        }
        // The text is stored as typed next to the converted number, which goes into both data and
        // numeric. The real case below fills numeric alone.
        stored_value = s;
        data = v;
        numeric = v;
      }
      break;
    case ARG_REAL:
      if (!no_form) {
        double v = 0.0;
        if (!value) {
          report_problem(cl, "/" + name + " must have a numerical value.\n");
          return;
        }
        const std::string s(*value);
        if (ParseReal(s.c_str(), v) != 1) {
          report_problem(cl, "/" + name + "(=" + s + ") must have a numerical value.\n");
          return;
        }
        stored_value = s;
        numeric = v;
      }
      break;
    default:
      report_problem(cl, "Illegal argument type for: /" + name + "\n");
      return;
  }

  const std::int32_t stored =
      StoreArg(fc, type, data, numeric, name,
               stored_value ? std::optional<std::string_view>(*stored_value) : std::optional<std::string_view>());
  // A full table gives -1, and then neither the index nor the report level may be touched.
  if (stored >= 0) {
    k.stored_index = stored;
    // The stored argument's data, not the value just offered: a kept earlier value keeps its level.
    if (name == kArgInfoName) cl.report_level = static_cast<std::int32_t>(cl.args[static_cast<std::size_t>(stored)].data);
  }
}

// Adds or replaces an argument and returns its index, or -1 when a new name finds the table full.
// Names are matched in full without regard to case, and a replaced argument keeps its first
// spelling.
std::int32_t StoreArg(FrameContext& fc, std::int32_t type, std::int64_t data, double numeric, std::string_view name,
                      std::optional<std::string_view> value) {
  CommandLineState& cl = fc.cmdline;
  std::size_t index = 0;
  while (index < cl.args.size() && !equal_no_case(cl.args[index].name, name)) ++index;
  if (index < cl.args.size()) {
    // With the flag at 0, as during the argument file, the first value stored wins; the index is
    // still returned as a success. New names are added whatever the flag says.
    if (cl.override_flag != 1) return static_cast<std::int32_t>(index);
  } else {
    if (cl.args.size() >= kMaxArgs) {
      // Every name past the last one stored is a problem of its own, but the line is the same for each:
      // it is written once, so that a long command line does not bury the run's output under it.
      const std::string message = "Too many command line arguments. Max " + std::to_string(kMaxArgs) + " allowed.\n";
      if (cl.too_many_told) {
        count_silent_problem(cl, message);
      } else {
        cl.too_many_told = true;
        report_problem(cl, message);
      }
      return -1;
    }
    cl.args.push_back(ArgValue{std::string(name), std::nullopt, 0.0, ARG_TEXT, 0});
  }
  // Taken after the push_back, which may move the elements and would leave an earlier reference
  // dangling.
  ArgValue& a = cl.args[index];
  a.value = value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
  a.numeric = numeric;
  a.type = type;
  a.data = data;
  // Level 2, "ALL", lists each argument as it is stored. SetKnownArg raises the level only after
  // this call, so the "/ARGINFO=ALL" that first asks for the list is not in it.
  if (cl.report_level > 1) {
    write_standard_output("     /" + a.name + " = " + (a.value ? *a.value : std::string("(Not specified)")) + "\n");
  }
  return static_cast<std::int32_t>(index);
}

// Tells whether the name was stored, with or without a value. An ambiguous name gives 0, the same
// as an unknown one; GetArgValue tells the two apart.
std::int32_t HasArg(FrameContext& fc, std::string_view name) {
  return find_stored(fc.cmdline, name_text(name)) >= 0 ? 1 : 0;
}

std::string GetArgValue(FrameContext& fc, std::string_view name, std::int32_t& status) {
  const CommandLineState& cl = fc.cmdline;
  const std::int32_t found = find_stored(cl, name_text(name));
  if (found == -1) {
    status = kArgAmbiguous;
    return {};
  }
  // An argument stored without a value is reported the same way as one never stored. An empty
  // value counts as found.
  if (found < 0 || !cl.args[static_cast<std::size_t>(found)].value) {
    status = kArgNotGiven;
    return {};
  }
  status = kArgFound;
  return *cl.args[static_cast<std::size_t>(found)].value;
}

// Keeps the address in data, with no value text, so GetArgValue gives kArgNotGiven for it. Only
// the address is held: the object must outlive any use of it through the argument.
void SetArgPointer(FrameContext& fc, std::string_view name, void* p) {
  StoreArg(fc, ARG_POINTER, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p)), 0.0, name_text(name),
           std::nullopt);
}

// Prepares one word for the joined text so that ParseWords reads its value back unchanged:
// "/PREFIX=a b" becomes /PREFIX="a b". Words without a leading "/" or without "=" pass as they
// are. The result is empty when quotes are needed but the value holds both kinds.
std::optional<std::string> command_text_word(std::string_view word) {
  const std::size_t eq = word.find('=');
  if (word.empty() || word[0] != '/' || eq == std::string_view::npos) return std::string(word);
  const std::string_view value = word.substr(eq + 1);
  // An empty value needs quotes because the parser skips blanks after "=" and would take the next
  // word as the value. A quote matters only in first place, since the parser looks for one only
  // there.
  const bool needs_quotes =
      value.empty() || value[0] == '"' || value[0] == '\'' ||
      std::any_of(value.begin(), value.end(), [](char c) { return c == '/' || is_space(c); });
  if (!needs_quotes) return std::string(word);
  const bool has_double = value.find('"') != std::string_view::npos;
  const bool has_single = value.find('\'') != std::string_view::npos;
  if (has_double && has_single) return std::nullopt;
  // The quote kind not found in the value is used, as the parser closes at the first matching one.
  const char quote = has_double ? '\'' : '"';
  std::string out(word.substr(0, eq + 1));
  out += quote;
  out += value;
  out += quote;
  return out;
}

// Reads the file named by "ARGFILE" and stores the arguments of the sections meant for this
// program. Problems are added to problem_count, which the caller compares before and after.
void ReadArgFile(FrameContext& fc, std::string_view program_name) {
  CommandLineState& cl = fc.cmdline;
  std::int32_t status = 0;
  const std::string file = GetArgValue(fc, kArgFileName, status);
  if (status != kArgFound) return;
  const std::int32_t unit = free_unit(fc);
  platform::OpenRequest request;
  request.path = file;
  request.status = "READ";
  const std::int32_t open_status = unit < 0 ? platform::iostat::kInvalidUnit : fc.io.open(unit, request);
  if (open_status == platform::iostat::kInconsistentFileOrganization) {
    // A FIFO, a socket or a block device is refused by the open rather than read, where the run would wait
    // for ever for a writer; unlike a missing file, the user named something that is there, so it is told
    // as an error.
    count_silent_problem(cl, "Arg. file : " + file + " cannot be read.\n");
    if (cl.report_level > 0) {
      write_standard_output("Arg. file : " + file + " cannot be read: " + iostat_text(open_status) + "\n");
    }
    return;
  }
  if (open_status != 0) {
    // A file that does not open is not counted as a problem and is mentioned only at level 2.
    if (cl.report_level > 1) write_standard_output("Arg. file : " + file + " not found\n");
    return;
  }
  if (cl.report_level > 1) write_standard_output("Reading arg. file: " + file + "\n");

  const std::string program = name_text(program_name);
  // From here stored values are kept, so the command line wins over the file and an earlier line
  // over a later one. Every way out of the loop must reach the end of the function, where the flag
  // is set back.
  cl.override_flag = 0;
  // Lines ahead of the first section heading belong to no section and are skipped.
  bool in_section = false;
  std::string line;
  std::int32_t line_number = 0;
  for (;;) {
    const std::int32_t iostat = fc.io.read_line(unit, line);
    if (iostat == platform::iostat::kEndOfFile) break;
    ++line_number;
    // A line that cannot be read (one without a line end within the record layer's limit, as /dev/zero
    // gives, or a failed read) cannot be used, and the rest of the file cannot be found behind it: the
    // reading ends there, whichever section the line stood in, and the run goes on.
    if (iostat != platform::iostat::kOk) {
      count_silent_problem(cl, "Line " + std::to_string(line_number) + " cannot be read.\n");
      if (cl.report_level > 0) {
        write_standard_output("Cannot interpret: line " + std::to_string(line_number) + " of " + file + ": " +
                              iostat_text(iostat) + "\n");
      }
      break;
    }
    // A line longer than the file's line length is refused whole, so that its tail cannot be read as a
    // line of its own.
    if (line.size() > kArgFileLineLength) {
      if (!in_section) continue;
      count_silent_problem(cl, "Line longer than " + std::to_string(kArgFileLineLength) + " characters.\n");
      if (cl.report_level > 0) write_standard_output("Cannot interpret: " + line + "\n");
      continue;
    }
    std::size_t p = 0;
    while (p < line.size() && is_space(line[p])) ++p;
    const std::string_view rest = std::string_view(line).substr(p);
    if (!rest.empty() && rest.front() == '[') {
      std::size_t close = rest.find(']');
      // Without a "]" the name runs to the end of the line. The name is compared whole, so blanks
      // inside the brackets prevent a match.
      const std::string_view section = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      in_section = equal_no_case(section, program) || equal_no_case(section, kFamilyName);
      continue;
    }
    if (!in_section) continue;
    // A line holding nothing has nothing to interpret.
    if (rest.empty()) continue;
    // The leading "/" may be left out in the file: "HEADER = SHORT" is parsed as "/HEADER =
    // SHORT".
    const std::string words = rest.front() == '/' ? std::string(rest) : "/" + std::string(rest);
    // ParseWords is called directly, as ParseArgs would write a summary for each line and replace
    // last_message.
    const std::int32_t problems = ParseWords(fc, words);
    if (problems > 0 && cl.report_level > 0) write_standard_output("Cannot interpret: " + std::string(rest) + "\n");
  }
  fc.io.close(unit);
  // Later calls, such as SetArgPointer, can replace stored values again.
  cl.override_flag = 1;
}

void ARGVAL(FrameContext& fc, std::string_view name, std::span<char> text, std::int32_t& status) {
  const std::string value = GetArgValue(fc, name, status);
  platform::assign_text(text, value);
  // The caller still gets the leading part that fits; this status tells that the rest was lost.
  if (status == kArgFound && value.size() > text.size()) status = kArgValueCut;
}

void CMDLIN(FrameContext& fc, std::span<char> text) { platform::assign_text(text, fc.cmdline.command_line); }

// Returns -1 for batch mode and 0 otherwise, so "/RUN-MODE=batch" gives -1. The answer is worked
// out on the first call and kept, so that call must come after the arguments are parsed; later
// changes to the argument have no effect.
std::int32_t BATMOD(FrameContext& fc) {
  CommandLineState& cl = fc.cmdline;
  if (!cl.batch_asked) {
    platform::FixedText<10> mode;
    std::int32_t status = 0;
    ARGVAL(fc, kRunModeName, std::span<char>(mode.data(), 10), status);
    UPCASE(std::span<char>(mode.data(), 10));
    cl.batch_mode = platform::text_equal(std::string_view(mode.data(), 10), "BATCH") ? -1 : 0;
    cl.batch_asked = true;
  }
  return cl.batch_mode;
}

}  // namespace frame
