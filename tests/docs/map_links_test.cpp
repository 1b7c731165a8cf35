// The map of the code (docs/code-map.md) held to the build and the sources, row by row:
// - the "may use" column of the layers table is what the folder's library links in its CMakeLists.txt,
//   with the libraries those link in turn ("`X` and below" being X with all it uses);
// - a routine the "owns" column names for a folder is defined in a source of that folder, not only called
//   there;
// - a routine the page names with a file ("`CONTRL` (`burmet/control.cpp`)", "(`LOAD`,
//   `terlan/solve/load_vectors.cpp`)", "`end_of_run` in `terlan/model/run_trace.cpp`") is defined or
//   declared in that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

const char* const kPage = "docs/code-map.md";

// The rows of the layers table: folder -> (owns, may use), with the page line.
struct LayerRow {
  std::string folder, owns, uses, where;
};
std::vector<LayerRow> layer_rows() {
  std::vector<LayerRow> out;
  std::vector<std::string> header;
  int last = -10;
  for (const docstest::Statement& s : docstest::page_statements("code-map.md")) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (s.line > last + 1) {  // a header: a row not right below another (its ruler is no statement)
      header = cells;
      last = s.line + 1;
      continue;
    } else if (header.size() == 3 && header[0] == "folder" && header[2] == "may use" && cells.size() == 3) {
      std::string folder = cells[0];
      folder.erase(std::remove(folder.begin(), folder.end(), '`'), folder.end());
      out.push_back({folder, cells[1], cells[2], s.where(kPage)});
    }
    last = s.line;
  }
  return out;
}

// ---- the libraries of the build ------------------------------------------------------------------------

// Per folder with a package_library its target name and what it links (targets, BLAS::BLAS as "BLAS").
struct Library {
  std::string target;
  std::vector<std::string> links;
};
std::map<std::string, Library> libraries() {
  std::map<std::string, Library> out;
  const fs::path root = testsupport::source_dir();
  static const std::regex call(R"(package_library\(\s*([A-Za-z0-9_]+)((?:\s+[A-Za-z0-9_:]+)*)\s*\))");
  for (const char* top : {"platform", "frame", "gencommon", "burmet", "wodrix", "feldok", "terlan"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      if (e.path().filename() != "CMakeLists.txt") continue;
      const std::string text = testsupport::read_file(e.path().string());
      std::smatch m;
      if (!std::regex_search(text, m, call)) continue;
      Library lib{m[1], {}};
      bool links = false;
      for (const std::string& w : docstest::words_of(m[2])) {
        if (w == "LINKS") {
          links = true;
        } else if (links) {
          lib.links.push_back(w == "BLAS::BLAS" ? "BLAS" : w);
        }
      }
      out[fs::relative(e.path().parent_path(), root).string() + "/"] = lib;
    }
  }
  return out;
}

// The folders (and "BLAS") a folder's library reaches through its links, itself left out.
std::set<std::string> reached(const std::string& folder, const std::map<std::string, Library>& libs) {
  std::map<std::string, std::string> folder_of;
  for (const auto& [f, lib] : libs) folder_of[lib.target] = f;
  std::set<std::string> out;
  std::vector<std::string> todo = {folder};
  while (!todo.empty()) {
    const std::string f = todo.back();
    todo.pop_back();
    const auto lib = libs.find(f);
    if (lib == libs.end()) continue;
    for (const std::string& t : lib->second.links) {
      const std::string g = t == "BLAS" ? "BLAS" : folder_of.count(t) != 0 ? folder_of[t] : "?" + t;
      if (out.insert(g).second) todo.push_back(g);
    }
  }
  return out;
}

// What a "may use" cell names: its folders, "`X` and below" as X with all X reaches, "the BLAS".
std::set<std::string> named_uses(const std::string& cell, const std::map<std::string, Library>& libs) {
  std::set<std::string> out;
  static const std::regex folder("`([a-z/]+/)`( and below)?");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), folder); it != std::sregex_iterator(); ++it) {
    const std::string f = (*it)[1];
    // A folder that is no library of its own ("`feldok/`") stands for the libraries below it.
    std::vector<std::string> inside;
    for (const auto& [g, lib] : libs) {
      if (g.rfind(f, 0) == 0) inside.push_back(g);
    }
    if (inside.empty()) out.insert("?" + f);
    for (const std::string& g : inside) {
      out.insert(g);
      if ((*it)[2].matched) {
        for (const std::string& r : reached(g, libs)) out.insert(r);
      }
    }
  }
  if (cell.find("the BLAS") != std::string::npos) out.insert("BLAS");
  return out;
}

std::string listed(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : ", ") + x;
  return "{" + out + "}";
}

TEST(MapLayers, EachFolderMayUseWhatItsLibraryLinks) {
  const std::map<std::string, Library> libs = libraries();
  ASSERT_GE(libs.size(), 9u) << "the libraries of the tree";
  std::set<std::string> rows;
  for (const LayerRow& r : layer_rows()) {
    SCOPED_TRACE(r.where + ": " + r.folder);
    ASSERT_TRUE(libs.count(r.folder) != 0) << "the folder has no package_library";
    rows.insert(r.folder);
    EXPECT_EQ(listed(named_uses(r.uses, libs)), listed(reached(r.folder, libs)))
        << "the \"may use\" column (\"" << r.uses << "\") against the links of " << r.folder << "CMakeLists.txt";
  }
  for (const auto& [folder, lib] : libs) EXPECT_EQ(rows.count(folder), 1u) << "the layers table has no row for " << folder;
}

// ---- routines and their files --------------------------------------------------------------------------

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether a source defines or declares `name`: a type after its keyword, or the name with its parameter
// list after a return type on the same line (a call stands alone, after "=", "(", "return" and the like).
bool defines(const std::string& text, const std::string& name) {
  for (const std::string keyword : {"struct ", "class ", "enum class ", "namespace "}) {
    if (text.find(keyword + name + " ") != std::string::npos || text.find(keyword + name + "\n") != std::string::npos) return true;
  }
  static const std::set<std::string> kNotType = {"return", "else", "case", "co_return", "throw", "delete", "new", "if", "while", "for"};
  for (const std::string& line : testsupport::lines_of(text)) {
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      const std::size_t end = at + name.size();
      if ((at > 0 && ident_char(line[at - 1])) || (end < line.size() && ident_char(line[end]))) continue;
      std::size_t next = end;
      while (next < line.size() && line[next] == ' ') ++next;
      if (next >= line.size() || line[next] != '(') continue;
      // Before the name: a qualification, then a return type (words, "::", "<...>", "*", "&"), nothing else.
      std::string before = line.substr(0, at);
      static const std::regex qualified(R"(([A-Za-z_][A-Za-z0-9_]*::)+$)");
      before = std::regex_replace(before, qualified, "");
      static const std::regex type(R"(^\s*((static|inline|constexpr|extern|virtual|explicit|friend|\[\[[a-z_]+\]\])\s+)*[A-Za-z_][A-Za-z0-9_:<>, ]*[ *&]+$)");
      if (!std::regex_match(before, type)) continue;
      const std::vector<std::string> words = docstest::words_of(before);
      if (!words.empty() && kNotType.count(words.front()) != 0) continue;
      return true;
    }
  }
  return false;
}

std::string source_text(const std::string& relative) { return testsupport::read_file(docstest::source_path(relative)); }

// The texts of the sources under a folder.
std::vector<std::pair<std::string, std::string>> folder_sources(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(docstest::source_path(folder))) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) out.emplace_back(e.path().string(), testsupport::read_file(e.path().string()));
  }
  return out;
}

// A name of a routine or type as the map writes it: an identifier of four characters or more.
bool code_name(const std::string& s) {
  static const std::regex name("([a-z_]+::)*[A-Za-z_][A-Za-z0-9_]{3,}");
  return std::regex_match(s, name);
}
std::string unqualified(const std::string& s) { return s.substr(s.rfind(':') == std::string::npos ? 0 : s.rfind(':') + 1); }

TEST(MapLayers, TheRoutinesOfAFolderAreDefinedInIt) {
  int names = 0;
  for (const LayerRow& r : layer_rows()) {
    const auto sources = folder_sources(r.folder);
    static const std::regex span("`([^`]+)`");
    for (auto it = std::sregex_iterator(r.owns.begin(), r.owns.end(), span); it != std::sregex_iterator(); ++it) {
      const std::string s = (*it)[1];
      if (!code_name(s)) continue;
      ++names;
      const bool found = std::any_of(sources.begin(), sources.end(), [&](const auto& src) { return defines(src.second, unqualified(s)); });
      EXPECT_TRUE(found) << r.where << ": `" << s << "` is named among what " << r.folder << " owns, and no source of "
                         << r.folder << " defines it";
    }
  }
  EXPECT_GE(names, 15) << "the routines the layers table names";
}

// The page's text with its lines joined, table rows kept apart.
std::string joined_page() {
  std::string out;
  for (const std::string& line : testsupport::lines_of(source_text(kPage))) {
    const std::string bare = testsupport::trim_blanks(line);
    out += (bare.empty() || bare[0] == '|' ? "\n" : " ") + bare;
  }
  return out;
}

TEST(MapRoutines, ARoutineNamedWithItsFileIsDefinedInThatFile) {
  const std::string text = joined_page();
  // "`NAME` ... (`path`" with no other code span and a few words between; "(`NAME`, `path`"; "`NAME` in `path`".
  static const std::regex with_file(R"(`([^`]+)`([^`]{0,40}?)\(`([a-z_/]+\.[ch]pp)`)");
  static const std::regex pair_form(R"(\(`([^`]+)`, `([a-z_/]+\.[ch]pp)`)");
  static const std::regex in_form(R"(`([^`]+)` in `([a-z_/]+\.[ch]pp)`)");
  std::set<std::pair<std::string, std::string>> pairs;
  for (const std::regex* re : {&with_file, &pair_form, &in_form}) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1];
      const std::string path = (*it)[re == &with_file ? 3 : 2];
      // A file named for a whole phrase ("the message module `MESSAG` (`frame/messages.hpp`)" is MESSAG's,
      // "the columns ... of `PILE.07` ... (`frame/section_columns.hpp`)" names no routine).
      if (!code_name(name)) continue;
      if (re == &with_file && std::string((*it)[2]).find_first_of(".;") != std::string::npos) continue;
      pairs.insert({name, path});
    }
  }
  EXPECT_GE(pairs.size(), 30u) << "the routines the map names with their files";
  for (const auto& [name, path] : pairs) {
    ASSERT_TRUE(fs::exists(docstest::source_path(path))) << kPage << " names " << path;
    EXPECT_TRUE(defines(source_text(path), unqualified(name)))
        << kPage << " names `" << name << "` with `" << path << "`, which neither defines nor declares it";
  }
}

}  // namespace
