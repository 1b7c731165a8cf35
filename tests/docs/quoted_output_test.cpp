// Every text the manual quotes from the programs' output is one the programs print. A quote is a stretch of
// a page in double quotes, or a code span that reads like a line of output (see printed_span) in prose or in
// the first column of a table (any column on the messages page). What the programs can print is taken from
// two places: the layouts and message texts of their sources, each compiled into the pattern of the line it
// prints (its quoted pieces as they stand, a number field of its width, a text field where a name is filled
// in at run time, blanks for nX), and the listings and message logs of the three bundled examples as they
// come out. A quote matches when it is a stretch of such a line: its blanks as printed, "..." standing for
// any text, a line break of the page for one or more blanks. A field takes run-time values only: a number
// field digits, signs, points and exponents, a text field one word; and a quote must take at least one letter
// or digit from the source's own text, so that a changed word of a message never passes for a field.
// Quotes that are no output (a word of the prose in quotes, a value a user types) are listed, page by page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/docs/source_scan.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using namespace docstest;

// ---- the pattern of a printed line ---------------------------------------------------------------------

// One place of a printed line's pattern. A loop place takes any number of its characters, none included.
struct Place {
  enum Kind : char { Char, Digit, DigitLoop, WordLoop, BlankLoop } kind;
  char c = 0;
  bool loop() const { return kind == DigitLoop || kind == WordLoop || kind == BlankLoop; }
  bool takes(char x) const {
    switch (kind) {
      case Char: return x == c;
      case Digit:
      case DigitLoop:
        return x == ' ' || x == '+' || x == '-' || x == '.' || x == '*' || x == 'E' || x == 'D' ||
               std::isdigit(static_cast<unsigned char>(x)) != 0;
      case WordLoop: return x != ' ';
      case BlankLoop: return x == ' ';
    }
    return false;
  }
};
using Pattern = std::vector<Place>;

struct Printed {
  Pattern pattern;
  std::string where;
  std::string literal;  // the pattern's own characters, each field a NUL: for a quick first look
  bool field = false;   // whether it has a text field
};

// Where a source puts a text together at run time ("..." + name + "..."), the run-time part is this.
constexpr char kRunTime = '\x03';

void add_chars(Pattern& p, std::string_view text) {
  for (const char c : text) p.push_back(c == kRunTime ? Place{Place::WordLoop} : Place{Place::Char, c});
}

// The lines a layout prints, or none when the text is no layout. A repeat count repeats its field or group
// (a group at most four times: enough for any quote); the reversion when items remain adds nothing new.
class LayoutCompiler {
 public:
  explicit LayoutCompiler(std::string_view text) : s_(text) {}

  std::optional<std::vector<Pattern>> lines() {
    lines_.assign(1, {});
    skip_blanks();
    if (p_ >= s_.size() || s_[p_] != '(') return std::nullopt;
    ++p_;
    if (!group()) return std::nullopt;
    skip_blanks();
    if (p_ != s_.size()) return std::nullopt;
    return lines_;
  }

 private:
  void skip_blanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == kRunTime)) ++p_;
  }
  std::optional<int> number() {
    const std::size_t from = p_;
    while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])) != 0) ++p_;
    if (p_ == from || p_ - from > 4) return std::nullopt;
    return std::stoi(std::string(s_.substr(from, p_ - from)));
  }
  char upper_at(std::size_t at) const {
    return at < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[at]))) : '\0';
  }
  void put(Place::Kind kind, char c = 0) { lines_.back().push_back({kind, c}); }

  // The items up to the ")" that closes the group; p_ after it.
  bool group() {
    for (;;) {
      skip_blanks();
      if (p_ >= s_.size()) return false;
      const char c = s_[p_];
      if (c == ')') {
        ++p_;
        return true;
      }
      if (c == ',' || c == ':') {
        ++p_;
        continue;
      }
      if (c == '/') {
        ++p_;
        lines_.emplace_back();
        continue;
      }
      if (c == '\'' || c == '"') {
        quoted(c);
        continue;
      }
      const bool sign = c == '-' || c == '+';
      if (sign) ++p_;
      const std::optional<int> n = number();
      const char d = upper_at(p_);
      if (d == 'P') {
        ++p_;
        continue;
      }
      if (sign || d == '\0') return false;
      const int times = n.value_or(1);
      ++p_;
      if (d == '(') {
        const std::size_t at = p_;
        if (!group()) return false;
        const std::size_t end = p_;
        for (int k = 1; k < std::min(times, 4); ++k) {
          p_ = at;
          if (!group()) return false;
        }
        p_ = end;
      } else if (d == '/') {
        for (int k = 0; k < times; ++k) lines_.emplace_back();
      } else if (d == 'X') {
        for (int k = 0; k < times; ++k) put(Place::Char, ' ');
      } else if (d == 'H') {
        if (!n || p_ + static_cast<std::size_t>(*n) > s_.size()) return false;
        add_chars(lines_.back(), s_.substr(p_, static_cast<std::size_t>(*n)));
        p_ += static_cast<std::size_t>(*n);
      } else if (d == 'T') {
        const char e = upper_at(p_);
        if (e == 'L' || e == 'R') ++p_;
        const std::optional<int> w = number();
        if (!w) return false;
        for (int k = 0; e == 'R' && k < *w; ++k) put(Place::Char, ' ');
        if (e != 'R') put(Place::BlankLoop);
      } else if (d == 'B' || d == 'S') {
        if (std::string_view("NZPS").find(upper_at(p_)) != std::string_view::npos && upper_at(p_) != '\0') ++p_;
      } else if (d == 'I' || d == 'F' || d == 'E' || d == 'D' || d == 'G') {
        const std::optional<int> w = number();
        if (p_ < s_.size() && s_[p_] == '.') {
          ++p_;
          if (!number()) return false;
        }
        if (upper_at(p_) == 'E' && std::isdigit(static_cast<unsigned char>(p_ + 1 < s_.size() ? s_[p_ + 1] : 'x')) != 0) {
          ++p_;
          number();
        }
        for (int k = 0; k < std::min(times, 12); ++k) {
          for (int j = 0; w && j < *w; ++j) put(Place::Digit);
          if (!w || *w == 0) put(Place::DigitLoop);
        }
      } else if (d == 'A') {
        // A text, or several (nA): one field, so that a layout of texts alone ("(1X,100A)") is no
        // pattern of any words.
        number();
        put(Place::BlankLoop);
        put(Place::WordLoop);
      } else {
        return false;
      }
    }
  }

  void quoted(char q) {
    ++p_;
    std::string piece;
    while (p_ < s_.size()) {
      if (s_[p_] == q) {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
          piece += q;
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      piece += s_[p_++];
    }
    add_chars(lines_.back(), piece);
  }

  std::string_view s_;
  std::size_t p_ = 0;
  std::vector<Pattern> lines_;
};

// A plain text's lines, a printf field ("%d", "%.3f") standing for a number, "%s" for a word.
std::vector<Pattern> plain_lines(std::string_view text) {
  std::vector<Pattern> out(1);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\n') {
      out.emplace_back();
      continue;
    }
    if (c == '%' && k + 1 < text.size()) {
      std::size_t j = k + 1;
      while (j < text.size() && std::string_view("-+ #0123456789.*lhz").find(text[j]) != std::string_view::npos) ++j;
      if (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])) != 0) {
        out.back().push_back({text[j] == 's' || text[j] == 'c' ? Place::WordLoop : Place::DigitLoop});
        k = j;
        continue;
      }
    }
    add_chars(out.back(), text.substr(k, 1));
  }
  return out;
}

// The lines go to `out`; the lines of a layout of several lines (the heading lines of a table, with each
// field a NUL) also to `blocks`, for the columns a page names by their headings.
void add_printed(std::vector<Printed>& out, const std::vector<Pattern>& lines, const std::string& where,
                 std::vector<std::vector<std::string>>* blocks = nullptr) {
  if (blocks != nullptr && lines.size() > 1) blocks->emplace_back();
  for (const Pattern& p : lines) {
    if (p.empty()) continue;
    std::string literal;
    for (const Place& place : p) literal += place.kind == Place::Char ? place.c : '\0';
    const bool field = std::any_of(p.begin(), p.end(), [](const Place& x) { return x.kind == Place::WordLoop; });
    out.push_back({p, where, literal, field});
    if (blocks != nullptr && lines.size() > 1) blocks->back().push_back(literal);
  }
}

// A literal with the literals the source adds to it at run time ("..." + name + "..."), joined at
// kRunTime.
std::string joined_literal(const std::vector<Token>& tk, std::size_t at) {
  std::string text = (at > 0 && (is(tk[at - 1], "+") || is(tk[at - 1], "+=")) ? std::string(1, kRunTime) : "") + tk[at].text;
  std::size_t k = at + 1;
  while (k < tk.size() && is(tk[k], "+")) {
    // The run-time part: the tokens up to the next "+" of their own level, a literal after it.
    std::size_t j = k + 1;
    int depth = 0;
    bool found = false;
    for (; j < tk.size() && j < k + 16; ++j) {
      if (depth == 0 && tk[j].kind == Kind::String) {
        found = j == k + 1;
        break;
      }
      if (opens(tk[j])) ++depth;
      if (closes(tk[j]) && depth-- == 0) break;
      if (depth == 0 && (is(tk[j], ";") || is(tk[j], ","))) break;
      if (depth == 0 && is(tk[j], "+")) {
        found = j + 1 < tk.size() && tk[j + 1].kind == Kind::String;
        ++j;
        break;
      }
    }
    if (!found) {
      text += kRunTime;
      break;
    }
    if (j != k + 1) text += kRunTime;
    text += tk[j].text;
    k = j + 1;
  }
  return text;
}

// The printed lines of the sources under `folders`: every layout and every other text, and the message
// layouts of the analysis made of a routine's name and the rest of a layout.
std::vector<Printed> printed_by_sources(const std::vector<std::string>& folders, std::set<std::string>& texts,
                                        std::vector<std::vector<std::string>>& blocks) {
  std::vector<Printed> out;
  for (const Source& src : sources_under(folders)) {
    const std::vector<Token>& tk = src.tokens;
    for (std::size_t i = 0; i < tk.size(); ++i) {
      if (tk[i].kind != Kind::String) continue;
      const std::string text = joined_literal(tk, i);
      const std::string where = src.path + ":" + std::to_string(tk[i].line);
      if (auto lines = LayoutCompiler(text).lines()) {
        add_printed(out, *lines, where, &blocks);
      } else if (auto piece = LayoutCompiler("(" + text + ")").lines(); piece && text.find('\'') != std::string::npos) {
        add_printed(out, *piece, where);
      }
      // Also as a plain text: a message written without a layout, or a layout a page quotes as such.
      add_printed(out, plain_lines(text), where);
      if (!tk[i].text.empty() && tk[i].text.find('\n') == std::string::npos) texts.insert(tk[i].text);
    }
    for (const auto& [form, head] :
         {std::pair{"sr_layout", " **** SR/"}, std::pair{"warning_layout", " WARNING FROM SR/"}}) {
      for (const Call& c : calls_of(src, form)) {
        if (c.args.size() < 2) continue;
        const std::string routine =
            c.args[0].size() == 1 && c.args[0][0].kind == Kind::String ? c.args[0][0].text : std::string(1, kRunTime);
        std::string rest;
        for (std::size_t k = 0; k < c.args[1].size(); ++k) {
          if (c.args[1][k].kind == Kind::String) {
            rest = joined_literal(c.args[1], k);
            break;
          }
        }
        const std::string layout = "('" + std::string(head) + routine + " : '" + (rest.empty() ? "" : "," + rest) + ")";
        if (auto lines = LayoutCompiler(layout).lines()) add_printed(out, *lines, c.where());
      }
    }
  }
  return out;
}

// The texts in double quotes of the scripts a user runs (what they print besides the programs), as plain
// texts.
void printed_by_scripts(std::vector<Printed>& out, std::set<std::string>& texts) {
  for (const char* script : {"scripts/run-chain.sh", "scripts/run-example.sh", "scripts/show-write-back.sh"}) {
    int number = 0;
    for (const std::string& line : testsupport::read_lines(source_path(script))) {
      ++number;
      if (testsupport::trim_blanks(line).rfind('#', 0) == 0) continue;
      for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        const std::size_t end = line.find('"', at + 1);
        if (end == std::string::npos) break;
        const std::string text = line.substr(at + 1, end - at - 1);
        add_printed(out, plain_lines(text), std::string(script) + ":" + std::to_string(number));
        texts.insert(text);
        at = end;
      }
    }
  }
}

// The listings and message logs of the three bundled examples, line by line; `files` gets their lines.
std::vector<Printed> printed_by_examples(std::vector<std::vector<std::string>>& files) {
  std::vector<Printed> out;
  for (const Example& e : {case_example(), jacket_example(), tfile_example()}) {
    testsupport::TempDir dir;
    copy_example(e, dir);
    const testsupport::RunResult r = run_chain(dir, e.wodrix);
    EXPECT_EQ(r.exit_status, 0) << e.name << ": " << r.out << r.err;
    for (const char* stem : {"BURMET", "WODRIX", "TERLAN"}) {
      for (const char* ext : {".LIS", ".MLG"}) {
        const std::string file = dir.file(std::string(stem) + ext);
        if (!testsupport::file_exists(file)) continue;
        int line = 0;
        files.push_back(testsupport::read_lines(file));
        for (const std::string& text : files.back()) {
          Pattern p;
          add_chars(p, text);
          add_printed(out, {p}, std::string("examples/") + e.name + " " + stem + ext + ":" + std::to_string(++line));
        }
      }
    }
  }
  return out;
}

// ---- the quotes ----------------------------------------------------------------------------------------

// Where a page breaks a quote over two lines: one or more blanks of the line printed.
constexpr char kBreak = '\x02';
// What a page writes "..." for: any text of the line.
constexpr char kAny = '\x01';
// What a page writes for a number of the line ("AFTER     n ITERATIONS"): a small letter standing alone.
constexpr char kNumber = '\x04';

struct Quote {
  std::string page;
  int line = 0;
  std::string text;  // with kBreak and kAny
  bool code = false;  // a code span
  std::string shown() const {
    std::string s;
    for (const char c : text) {
      s += c == kBreak ? std::string(" ") : c == kAny ? std::string("...") : c == kNumber ? std::string("n") : std::string(1, c);
    }
    return s;
  }
};

// Every page of the manual and the root README.
const std::vector<std::string> kPages = {"README.md",       "burmet-input.md",    "wodrix-input.md",
                                         "terlan-input.md", "listings.md",        "interface-files.md",
                                         "messages.md",     "development.md",     "../README.md"};


// A quote with its "..." and its numbers written as letters marked.
std::string marked(std::string q) {
  for (std::size_t at; (at = q.find("...")) != std::string::npos;) q.replace(at, 3, 1, kAny);
  for (std::size_t k = 0; k < q.size(); ++k) {
    const bool alone = (k == 0 || q[k - 1] == ' ' || q[k - 1] == kBreak) &&
                       (k + 1 == q.size() || q[k + 1] == ' ' || q[k + 1] == kBreak);
    if (alone && std::islower(static_cast<unsigned char>(q[k])) != 0) q[k] = kNumber;
  }
  return q;
}

// A code span that reads like a line of output: a routine's message marker, or two or more words in
// capitals in a row.
bool printed_span(const std::string& span) {
  if (span.find("SR/") != std::string::npos || span.find("****") != std::string::npos) return true;
  int run = 0, best = 0;
  std::string word;
  for (const char c : span + " ") {
    if (c != ' ') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    const auto capitals = std::count_if(word.begin(), word.end(), [](unsigned char x) { return std::isupper(x) != 0; });
    const bool lower = std::any_of(word.begin(), word.end(), [](unsigned char x) { return std::islower(x) != 0; });
    run = capitals >= 2 && !lower ? run + 1 : 0;
    best = std::max(best, run);
    word.clear();
  }
  return best >= 2;
}

// The quotes of a page: double quotes outside code spans (a quote inside a quote, as in "... START OF "LOAD
// VECTOR SECTION"", stays in it) and the code spans that printed_span takes.
std::vector<Quote> quotes_of(const std::string& page, const std::string& text) {
  // Blocks: a paragraph or a list item with its lines joined at kBreak, a table row, a heading.
  struct Block {
    std::string text;
    std::vector<int> line;  // of each character
  };
  std::vector<Block> blocks;
  bool fence = false, open = false;
  const std::vector<std::string> lines = testsupport::lines_of(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string bare = testsupport::trim_blanks(lines[k]);
    const int number = static_cast<int>(k + 1);
    if (bare.rfind("```", 0) == 0) fence = !fence;
    if (fence || bare.empty() || bare.rfind("```", 0) == 0) {
      open = false;
      continue;
    }
    const bool alone = bare[0] == '|' || bare[0] == '#';
    const bool item = bare.rfind("- ", 0) == 0 || (std::isdigit(static_cast<unsigned char>(bare[0])) != 0 &&
                                                   bare.find(". ") != std::string::npos && bare.find(". ") < 4);
    if (alone || item || !open) {
      blocks.push_back({});
    } else {
      blocks.back().text += kBreak;
      blocks.back().line.push_back(number);
    }
    blocks.back().text += bare;
    blocks.back().line.insert(blocks.back().line.end(), bare.size(), number);
    open = !alone;
  }
  std::vector<Quote> out;
  for (const Block& b : blocks) {
    const std::string& t = b.text;
    const bool row = t[0] == '|';
    int cell = 0;  // the column of a table row, from 1
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (row && t[i] == '|') ++cell;
      if (t[i] == '`') {
        const std::size_t end = t.find('`', i + 1);
        if (end == std::string::npos) break;
        const std::string span = t.substr(i + 1, end - i - 1);
        if (printed_span(span) && (!row || cell == 1 || page == "messages.md")) {
          out.push_back({page, b.line[i], marked(span), true});
        }
        i = end;
        continue;
      }
      if (t[i] != '"') continue;
      int depth = 1;
      std::size_t j = i + 1;
      for (; j < t.size() && depth > 0; ++j) {
        if (t[j] != '"') continue;
        const bool after_blank = t[j - 1] == ' ' || t[j - 1] == kBreak;
        const bool before_word = j + 1 < t.size() && std::isalnum(static_cast<unsigned char>(t[j + 1])) != 0;
        depth += after_blank && before_word ? 1 : -1;
      }
      if (depth != 0) break;
      out.push_back({page, b.line[i], marked(t.substr(i + 1, j - i - 2)), false});
      i = j - 1;
    }
  }
  return out;
}

// ---- the match -----------------------------------------------------------------------------------------

bool letter_or_digit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool number_char(char c) {
  return c == ' ' || c == '.' || c == '+' || c == '-' || c == 'E' || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The plain texts of the sources (no layout, nothing put in at run time), sorted, and sorted again written
// backwards: the texts that a layout's text field may be filled with.
struct Texts {
  std::set<std::string> whole;
  std::vector<std::string> forwards, backwards;
  bool prefix_of_one(const std::string& s) const {
    const auto at = std::lower_bound(forwards.begin(), forwards.end(), s);
    return at != forwards.end() && at->compare(0, s.size(), s) == 0;
  }
  bool suffix_of_one(std::string s) const {
    std::reverse(s.begin(), s.end());
    const auto at = std::lower_bound(backwards.begin(), backwards.end(), s);
    return at != backwards.end() && at->compare(0, s.size(), s) == 0;
  }
};

// A quote made ready for the match: where a text of the sources may stand in it.
struct Prepared {
  std::string text;
  // A text of the sources in a text field counts as the line's own characters when it has eight letters or
  // more (a name such as "SR" or "AT" could stand in a field of any line).
  using Ends = std::vector<std::pair<std::size_t, bool>>;
  std::vector<Ends> ends;  // ends[k]: every m where quote[k, m) may be a text, and whether it counts as own
  Ends from_start;         // every m where quote[0, m) ends a text
  bool needs_own = false;
};

Prepared prepare(const std::string& quote, const Texts& texts) {
  Prepared q{quote, std::vector<Prepared::Ends>(quote.size() + 1), {}};
  std::string plain = quote;
  std::replace(plain.begin(), plain.end(), kBreak, ' ');
  const auto special = [](char c) { return c == kAny || c == kNumber; };
  q.needs_own = std::any_of(quote.begin(), quote.end(), letter_or_digit);
  const auto letters = [](const std::string& t) {
    return std::count_if(t.begin(), t.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
  };
  for (std::size_t k = 0; k < plain.size(); ++k) {
    for (std::size_t m = k + 1; m <= plain.size() && !special(plain[m - 1]); ++m) {
      const std::string piece = plain.substr(k, m - k);
      // A whole text, or the beginning of one that the quote cuts off with "..." or its end.
      const bool cut = m == plain.size() || plain[m] == kAny;
      const auto n = letters(piece);
      if (texts.whole.count(piece) != 0 || (cut && n >= 3 && texts.prefix_of_one(piece))) q.ends[k].emplace_back(m, n >= 8);
      if (k == 0 && n >= 3 && texts.suffix_of_one(piece)) q.from_start.emplace_back(m, n >= 8);
    }
  }
  return q;
}

// Whether the quote is a stretch of a line the pattern prints that takes at least one letter or digit from
// the pattern's own characters or from a text of the sources put in a text field (when the quote has any
// letter or digit). The places where the quote read so far may end are kept twice: [0] before such a
// character was taken, [1] after.
bool matches(const Prepared& q, const Pattern& p, std::vector<char>& scratch) {
  const std::size_t n = p.size();
  const std::size_t len = q.text.size();
  const std::size_t width = n + 1;
  // at(k, f)[i]: after k characters of the quote, with (f 1) or without (f 0) a character of its own.
  if (scratch.size() < (len + 1) * 2 * width) scratch.resize((len + 1) * 2 * width);
  std::size_t zeroed = 0;  // the rows below it are zeroed or in use
  std::size_t marked = 0;  // the last row a text field's text reaches
  auto row = [&](std::size_t k) {
    for (; zeroed <= k; ++zeroed) std::fill_n(scratch.data() + zeroed * 2 * width, 2 * width, 0);
  };
  auto at = [&](std::size_t k, int f) { return scratch.data() + (k * 2 + static_cast<std::size_t>(f)) * width; };
  auto close = [&](std::size_t k) {
    for (int f = 0; f < 2; ++f) {
      char* a = at(k, f);
      for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != 0 && p[i].loop()) a[i + 1] = 1;
      }
    }
  };
  auto any = [&](std::size_t k, int f) {
    const char* a = at(k, f);
    return std::any_of(a, a + width, [](char x) { return x != 0; });
  };
  // From the places after k characters, one character more (into k + 1) that the places take.
  auto step = [&](std::size_t k, const auto& takes, bool own) {
    bool moved = false;
    for (int f = 0; f < 2; ++f) {
      const char* from = at(k, f);
      for (std::size_t i = 0; i < n; ++i) {
        if (from[i] == 0 || !takes(p[i])) continue;
        const int g = f == 1 || (own && p[i].kind == Place::Char) ? 1 : 0;
        char& to = at(k + 1, g)[p[i].loop() ? i : i + 1];
        moved = moved || to == 0;
        to = 1;
      }
    }
    close(k + 1);
    return moved;
  };
  // One or more characters that the places take: the steps repeated from k + 1 onto itself.
  auto steps = [&](std::size_t k, const auto& takes) {
    step(k, takes, false);
    std::vector<char> before(at(k, 0), at(k, 0) + 2 * width);
    for (bool grew = true; grew;) {
      std::copy(at(k + 1, 0), at(k + 1, 0) + 2 * width, at(k, 0));
      grew = step(k, takes, false);
    }
    std::copy(before.begin(), before.end(), at(k, 0));
  };
  row(0);
  std::fill(at(0, 0), at(0, 0) + width, 1);
  for (const auto& [m, own] : q.from_start) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i].kind != Place::WordLoop) continue;
      row(m);
      at(m, own ? 1 : 0)[i + 1] = 1;
      marked = std::max(marked, m);
    }
  }
  for (std::size_t k = 0; k < len; ++k) {
    row(k + 1);
    close(k);
    if (!any(k, 0) && !any(k, 1)) {
      if (marked <= k) return false;
      continue;
    }
    // A text field filled with a text of the sources.
    for (int f = 0; f < 2; ++f) {
      for (std::size_t i = 0; i < n; ++i) {
        if (at(k, f)[i] == 0 || p[i].kind != Place::WordLoop) continue;
        for (const auto& [m, own] : q.ends[k]) {
          row(m);
          at(m, f == 1 || own ? 1 : 0)[i + 1] = 1;
          marked = std::max(marked, m);
        }
      }
    }
    const char c = q.text[k];
    if (c == kAny) {
      for (int f = 0; f < 2; ++f) {
        const char* a = at(k, f);
        const std::size_t first = static_cast<std::size_t>(std::find(a, a + width, 1) - a);
        std::fill(at(k + 1, f) + first, at(k + 1, f) + width, 1);
      }
    } else if (c == kBreak) {
      steps(k, [](const Place& x) { return x.takes(' '); });
    } else if (c == kNumber) {
      steps(k, [](const Place& x) { return x.kind != Place::Char || number_char(x.c); });
    } else {
      step(k, [c](const Place& x) { return x.takes(c); }, letter_or_digit(c));
    }
  }
  close(len);
  return any(len, 1) || (!q.needs_own && any(len, 0));
}

// The readings of a quote: as it stands, and with each "A/B" of two words read as A or as B (the pages
// write "RESULTING/INCREMENTAL" for a line that says one of them), at most a few.
std::vector<std::string> readings(const std::string& quote) {
  std::vector<std::string> out = {quote};
  for (std::size_t at = quote.find('/'); at != std::string::npos && out.size() < 16; at = quote.find('/', at + 1)) {
    if (at == 0 || at + 1 >= quote.size() || std::isupper(static_cast<unsigned char>(quote[at - 1])) == 0 ||
        std::isupper(static_cast<unsigned char>(quote[at + 1])) == 0) {
      continue;
    }
    std::size_t b = at, e = at + 1;
    while (b > 0 && (std::isupper(static_cast<unsigned char>(quote[b - 1])) != 0 || quote[b - 1] == '-')) --b;
    while (e < quote.size() && (std::isupper(static_cast<unsigned char>(quote[e])) != 0 || quote[e] == '-')) ++e;
    const std::size_t count = out.size();
    for (std::size_t r = 0; r < count; ++r) {
      const std::size_t here = out[r].find(quote.substr(b, e - b));
      if (here == std::string::npos) continue;
      out.push_back(out[r].substr(0, here) + quote.substr(b, at - b) + out[r].substr(here + e - b));
      out.push_back(out[r].substr(0, here) + quote.substr(at + 1, e - at - 1) + out[r].substr(here + e - b));
    }
  }
  return out;
}

const Printed* printed_match(const std::string& quote, const std::vector<Printed>& printed, const Texts& texts) {
  std::vector<char> scratch;
  for (const std::string& reading : readings(quote)) {
    const Prepared q = prepare(reading, texts);
    // The letters a text of the sources may give the quote; a run of letters outside them must be among
    // the line's own characters.
    std::vector<char> given(reading.size(), 0);
    for (std::size_t k = 0; k < reading.size(); ++k) {
      for (const auto& [m, own] : q.ends[k]) std::fill(given.begin() + static_cast<std::ptrdiff_t>(k), given.begin() + static_cast<std::ptrdiff_t>(m), 1);
    }
    for (const auto& [m, own] : q.from_start) std::fill(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(m), 1);
    std::vector<std::string> runs, own;
    std::string run;
    bool covered = true;
    for (std::size_t k = 0; k <= reading.size(); ++k) {
      if (k < reading.size() && std::isalpha(static_cast<unsigned char>(reading[k])) != 0) {
        run += reading[k];
        covered = covered && given[k] != 0;
        continue;
      }
      if (run.size() >= 3) runs.push_back(run);
      if (run.size() >= 3 && !covered) own.push_back(run);
      run.clear();
      covered = true;
    }
    auto holds = [](const Printed& line, const std::vector<std::string>& of) {
      return std::any_of(of.begin(), of.end(), [&](const std::string& r) { return line.literal.find(r) != std::string::npos; });
    };
    // A run of letters that no text of the sources can give comes from the line's own characters or from
    // a field: the line holds one of them itself; without such runs, the line has a text field or holds
    // one of the quote's runs.
    for (const Printed& line : printed) {
      const bool near = own.empty() ? runs.empty() || line.field || holds(line, runs) : holds(line, own);
      if (near && matches(q, line.pattern, scratch)) return &line;
    }
  }
  return nullptr;
}

// Whether a quote names a column of a table by its heading, whose words stand one above the other on the
// heading lines of a listing ("HEAD" over "STRESS"): the words cut into two or three groups, each group's
// words (one or more blanks apart) on the line below the group before, and within its columns.
bool column_heading(const std::string& quote, const std::vector<std::vector<std::string>>& files) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : quote + " ") {
    if (c == ' ' || c == kBreak) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.size() < 2 || words.size() > 4) return false;
  // Where the group of words [from, to) stands on the line: [begin, end) of each place found.
  auto places = [&](const std::string& line, std::size_t from, std::size_t to) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t at = line.find(words[from]); at != std::string::npos; at = line.find(words[from], at + 1)) {
      std::size_t end = at + words[from].size();
      bool ok = at == 0 || line[at - 1] == ' ';
      for (std::size_t w = from + 1; ok && w < to; ++w) {
        const std::size_t next = line.find_first_not_of(' ', end);
        ok = next != end && next != std::string::npos && line.compare(next, words[w].size(), words[w]) == 0;
        end = next + words[w].size();
      }
      if (ok && (end == line.size() || line[end] == ' ')) out.emplace_back(at, end);
    }
    return out;
  };
  const std::size_t n = words.size();
  for (std::size_t cuts = 1; cuts < (1u << (n - 1)); ++cuts) {
    std::vector<std::size_t> bounds = {0};
    for (std::size_t w = 1; w < n; ++w) {
      if ((cuts >> (w - 1)) & 1u) bounds.push_back(w);
    }
    bounds.push_back(n);
    if (bounds.size() > 4) continue;
    for (const std::vector<std::string>& lines : files) {
      for (std::size_t l = 0; l + bounds.size() - 1 <= lines.size(); ++l) {
        std::vector<std::pair<std::size_t, std::size_t>> above = places(lines[l], bounds[0], bounds[1]);
        for (std::size_t g = 1; g + 1 < bounds.size() && !above.empty(); ++g) {
          std::vector<std::pair<std::size_t, std::size_t>> below;
          for (const auto& b : places(lines[l + g], bounds[g], bounds[g + 1])) {
            if (std::any_of(above.begin(), above.end(), [&](const auto& a) { return b.first < a.second && a.first < b.second; })) {
              below.push_back(b);
            }
          }
          above = below;
        }
        if (!above.empty()) return true;
      }
    }
  }
  return false;
}

// ---- the test ------------------------------------------------------------------------------------------

// Quotes that are no output of the programs: a word of the prose in quotes, a value a user types, a name a
// user chooses. By page and text.
const std::set<std::pair<std::string, std::string>> kNotPrinted = {
    // The page's own words.
    {"README.md", "converges"},
    {"README.md", "along the pile"},
    {"README.md", "Convergence"},         // the name of a section of the page
    {"README.md", "Binary, sequential"},  // a form of file in the table of files
    {"burmet-input.md", "Above 0"},
    {"burmet-input.md", "not negative"},
    {"wodrix-input.md", "Heading lines"},
    {"terlan-input.md", "Refused"},
    {"interface-files.md", "counted"},
    // What a user types or writes: a command line, a heading of a deck.
    {"README.md", "scripts/run-chain.sh WORKDIR BURMET WODRIX TERLAN"},
    {"README.md", "ENDING ROWS"},
    // A label of a deck, a value typed wrong, a text of the T-file.
    {"wodrix-input.md", "CASE 1"},
    {"listings.md", "2000X"},
    {"interface-files.md", "T-FILE OF"},
    // Messages whose text is put together with a name at run time: the scratch file's number, the
    // section's name in quotes (held by the section test of the decks).
    {"messages.md", "**** SR/TERLA1 : OPEN ERROR FOR FILE \"SCRATCH.12\"  IERR="},
    {"messages.md", "**** SR/READSP : NO BLANK LINE AT START OF \"CONTROL SECTION\""},
    // What the page's own script prints (run by the recipes' test).
    {"interface-files.md", "largest moment 1.3863E+03 at 6.000 from the head"},
    // Lines put together piece by piece at run time, with a directory the user set and the system's
    // reason, or with a table's name and its bounds.
    {"messages.md", " SCRATCH FILES ARE MADE IN TMPDIR=\"/scratch/run7\": No such file or directory"},
    {"messages.md", "**** INTERNAL ERROR : INDEX (3,51) OUTSIDE TABLE CRVTAB(23,50)"},
};

TEST(QuotedOutput, EveryQuoteOfTheProgramsOutputIsPrinted) {
  Texts texts;
  std::vector<std::vector<std::string>> files;  // the lines of the examples' listings and the layouts' headings
  std::vector<Printed> printed = printed_by_sources(
      {"burmet", "wodrix", "gencommon", "terlan", "frame", "feldok", "platform", "bench"}, texts.whole, files);
  printed_by_scripts(printed, texts.whole);
  texts.forwards.assign(texts.whole.begin(), texts.whole.end());
  for (std::string t : texts.whole) {
    std::reverse(t.begin(), t.end());
    texts.backwards.push_back(t);
  }
  std::sort(texts.backwards.begin(), texts.backwards.end());
  const std::vector<Printed> examples = printed_by_examples(files);
  printed.insert(printed.end(), examples.begin(), examples.end());

  std::size_t count = 0;
  std::set<std::pair<std::string, std::string>> met;
  for (const std::string& page : kPages) {
    for (const Quote& q : quotes_of(page, testsupport::read_file(page_path(page)))) {
      ++count;
      if (kNotPrinted.count({page, q.shown()}) != 0) {
        met.insert({page, q.shown()});
        continue;
      }
      const Printed* hit = printed_match(q.text, printed, texts);
      // A quote in small letters only names a text printed in capitals ("file already exists").
      const bool small = std::none_of(q.text.begin(), q.text.end(), [](unsigned char c) { return std::isupper(c) != 0; });
      if (hit == nullptr && small) {
        std::string capitals = q.text;
        std::transform(capitals.begin(), capitals.end(), capitals.begin(), [](unsigned char c) { return std::toupper(c); });
        hit = printed_match(capitals, printed, texts);
      }
      if (hit == nullptr && !column_heading(q.text, files)) {
        ADD_FAILURE() << page << " line " << q.line << " quotes " << (q.code ? "`" : "\"") << q.shown()
                      << (q.code ? "`" : "\"") << ", which no layout or message text of the programs prints";
      }
    }
  }
  EXPECT_GT(count, 400u);
  for (const auto& [page, text] : kNotPrinted) {
    EXPECT_EQ(met.count({page, text}), 1u) << page << " no longer quotes \"" << text << "\": drop it from the list";
  }
}

}  // namespace
