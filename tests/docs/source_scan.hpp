// The sources of the package read as C++ tokens, for the docs tests that hold a page to what the programs
// can print: string literals (escapes decoded, adjacent literals joined) with their lines, and the calls of
// a named function with their arguments.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.hpp"

namespace docstest {

// ---- tokens --------------------------------------------------------------------------------------------

enum class Kind { Identifier, Number, String, Char, Punct };

struct Token {
  Kind kind;
  std::string text;  // a string literal: its value, escapes decoded, adjacent literals joined
  int line;
};

struct Source {
  std::string path;  // relative to the tree's root
  std::vector<Token> tokens;
};

inline bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
inline bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The tokens of a C++ source without its comments and preprocessor lines. Good enough for this tree: raw
// string literals are read, trigraphs and line splices are not.
inline std::vector<Token> tokenize(const std::string& s) {
  static const std::vector<std::string> kLong = {"<<=", ">>=", "...", "<=>", "::", "->", "++", "--", "<<", ">>",
                                                 "<=",  ">=",  "==",  "!=",  "&&", "||", "+=", "-=", "*=", "/=",
                                                 "%=",  "&=",  "|=",  "^="};
  std::vector<Token> out;
  int line = 1;
  bool line_start = true;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto escape = [&](std::size_t& p) {
    const char c = s[p + 1];
    p += 2;
    switch (c) {
      case 'n': return '\n';
      case 't': return '\t';
      case '0': return '\0';
      default: return c;
    }
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
      continue;
    }
    if (line_start && c == '#') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    line_start = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    // A raw string literal: R"delim( ... )delim".
    if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
      const std::size_t open = s.find('(', i + 2);
      const std::string delim = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const std::size_t close = s.find(delim, open);
      const std::string value = s.substr(open + 1, close - open - 1);
      out.push_back({Kind::String, value, line});
      line += static_cast<int>(std::count(value.begin(), value.end(), '\n'));
      i = close + delim.size();
      continue;
    }
    if (c == '"') {
      std::string value;
      std::size_t p = i + 1;
      while (p < n && s[p] != '"') value += s[p] == '\\' ? escape(p) : s[p++];
      i = p + 1;
      // Adjacent literals are one literal.
      if (!out.empty() && out.back().kind == Kind::String) {
        out.back().text += value;
      } else {
        out.push_back({Kind::String, value, line});
      }
      continue;
    }
    if (c == '\'') {
      std::string value;
      std::size_t p = i + 1;
      while (p < n && s[p] != '\'') value += s[p] == '\\' ? escape(p) : s[p++];
      i = p + 1;
      out.push_back({Kind::Char, value, line});
      continue;
    }
    if (ident_start(c)) {
      std::size_t p = i;
      while (p < n && ident_char(s[p])) ++p;
      // An encoding prefix belongs to the literal after it.
      const std::string word = s.substr(i, p - i);
      if (p < n && s[p] == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
        i = p;
        continue;
      }
      out.push_back({Kind::Identifier, word, line});
      i = p;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
        (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])) != 0)) {
      std::size_t p = i;
      while (p < n) {
        const char d = s[p];
        if (ident_char(d) || d == '.') {
          ++p;
        } else if (d == '\'' && p + 1 < n && ident_char(s[p + 1])) {
          ++p;  // a digit separator
        } else if ((d == '+' || d == '-') && (s[p - 1] == 'e' || s[p - 1] == 'E' || s[p - 1] == 'p')) {
          ++p;
        } else {
          break;
        }
      }
      out.push_back({Kind::Number, s.substr(i, p - i), line});
      i = p;
      continue;
    }
    std::string punct(1, c);
    for (const std::string& l : kLong) {
      if (s.compare(i, l.size(), l) == 0) {
        punct = l;
        break;
      }
    }
    out.push_back({Kind::Punct, punct, line});
    i += punct.size();
  }
  return out;
}

inline std::vector<Source> sources_under(const std::vector<std::string>& folders) {
  const std::filesystem::path root = testsupport::source_dir();
  std::vector<Source> out;
  for (const std::string& folder : folders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      out.push_back({std::filesystem::relative(entry.path(), root).string(), tokenize(testsupport::read_file(entry.path().string()))});
    }
  }
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
  return out;
}

inline bool is(const Token& t, std::string_view text) { return t.kind != Kind::String && t.kind != Kind::Char && t.text == text; }

// An integer literal's value (suffixes and digit separators dropped); none for anything else.
inline std::optional<std::int64_t> integer_literal(const Token& t) {
  if (t.kind != Kind::Number) return std::nullopt;
  std::string digits;
  for (const char c : t.text) {
    if (c != '\'') digits += c;
  }
  while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' || digits.back() == 'L')) {
    digits.pop_back();
  }
  if (digits.find_first_of(".eE") != std::string::npos && digits.rfind("0x", 0) != 0) return std::nullopt;
  try {
    std::size_t used = 0;
    const std::int64_t v = std::stoll(digits, &used, 0);
    if (used != digits.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

inline std::string joined(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t.kind == Kind::String ? "\"" + t.text + "\"" : t.text;
  }
  return out;
}

// ---- calls ---------------------------------------------------------------------------------------------

struct Call {
  const Source* source;
  std::size_t at;                         // index of the called name
  std::vector<std::vector<Token>> args;  // the arguments, split at the commas of their own level
  std::string where() const { return source->path + ":" + std::to_string(source->tokens[at].line); }
  std::string text() const {
    std::string t = source->tokens[at].text + "(";
    for (std::size_t k = 0; k < args.size(); ++k) t += (k > 0 ? ", " : "") + joined(args[k]);
    return t + ")";
  }
};

inline bool opens(const Token& t) { return is(t, "(") || is(t, "[") || is(t, "{"); }
inline bool closes(const Token& t) { return is(t, ")") || is(t, "]") || is(t, "}"); }

// The arguments of the call whose "(" is at `open`; the index after its ")" in `end`.
inline std::vector<std::vector<Token>> arguments(const std::vector<Token>& tk, std::size_t open, std::size_t& end) {
  std::vector<std::vector<Token>> args(1);
  int depth = 0;
  for (std::size_t j = open + 1; j < tk.size(); ++j) {
    if (depth == 0 && is(tk[j], ")")) {
      end = j + 1;
      if (args.size() == 1 && args[0].empty()) args.clear();
      return args;
    }
    if (opens(tk[j])) ++depth;
    if (closes(tk[j])) --depth;
    if (depth == 0 && is(tk[j], ",")) {
      args.emplace_back();
      continue;
    }
    args.back().push_back(tk[j]);
  }
  end = tk.size();
  return args;
}

// Every call of `name` in `src`; a declaration or definition (the name after a type word) is no call.
inline std::vector<Call> calls_of(const Source& src, std::string_view name) {
  static const std::set<std::string> kBeforeCall = {"return", "else", "do", "case", "co_return", "throw"};
  std::vector<Call> out;
  const std::vector<Token>& tk = src.tokens;
  for (std::size_t i = 0; i + 1 < tk.size(); ++i) {
    if (tk[i].kind != Kind::Identifier || tk[i].text != name || !is(tk[i + 1], "(")) continue;
    if (i > 0 && tk[i - 1].kind == Kind::Identifier && kBeforeCall.count(tk[i - 1].text) == 0) continue;
    if (i > 0 && (is(tk[i - 1], ".") || is(tk[i - 1], "->"))) continue;  // a member of something else
    std::size_t end = 0;
    out.push_back({&src, i, arguments(tk, i + 1, end)});
  }
  return out;
}

}  // namespace docstest
