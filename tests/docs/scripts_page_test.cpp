// What the pages say of the scripts and of the other processors, held to the scripts, the toolchain files
// and the frame's source:
// - every synopsis of a script on docs/development.md ("./scripts/cross-check.sh [--examples-only]
//   [aarch64|s390x ...]") is one the script's own header gives, every option a page passes to a script is
//   one the script reads, and every build folder the page names under build-*/ is one a script makes;
// - the variables and CMake options the page names are read by the scripts, the tests or the build;
// - the processors the pages name for the programs are x86-64 and those of cmake/toolchains/, the
//   big-endian ones as their toolchain files say, and the cross check's targets are the same;
// - the files the pages say must agree between processors, and those that may differ, are those
//   scripts/cross-check.sh compares and only reports;
// - the banner's computer code the pages give is the one the frame prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

std::string read(const std::string& relative) { return testsupport::read_file(docstest::source_path(relative)); }

// A page's text with the lines of each paragraph joined by one blank (code blocks and table rows kept as
// lines of their own), so that a phrase broken over two lines is found.
std::string joined(const std::string& relative) {
  std::string out;
  bool code = false;
  for (const std::string& line : testsupport::lines_of(read(relative))) {
    const std::string bare = testsupport::trim_blanks(line);
    if (bare.rfind("```", 0) == 0) code = !code;
    const bool alone = code || bare.empty() || bare[0] == '|' || bare[0] == '#' || line.rfind("    ", 0) == 0;
    out += (alone || out.empty() || out.back() == '\n' ? "\n" : " ") + bare;
    if (alone) out += "\n";
  }
  return out;
}

std::string listed(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : ", ") + x;
  return "{" + out + "}";
}

// The lines of a script that are no comments.
std::string script_code(const std::string& script) {
  std::string out;
  for (const std::string& line : testsupport::lines_of(read(script))) {
    if (testsupport::trim_blanks(line).rfind('#', 0) != 0) out += line + "\n";
  }
  return out;
}

// ---- the scripts ---------------------------------------------------------------------------------------

struct Invocation {
  std::string script;  // scripts/NAME.sh
  std::string args;    // what follows, trimmed
  std::string where;
};

// Every invocation of a script on the page: a line of a code block or a code span beginning with
// "./scripts/" or "scripts/".
std::vector<Invocation> invocations(const std::string& page) {
  std::vector<Invocation> out;
  static const std::regex call(R"((?:^|`)(?:\./)?(scripts/[a-z-]+\.sh)((?: [^`\n]*)?)(?:`|$))");
  int number = 0;
  for (const std::string& line : testsupport::lines_of(read(page))) {
    ++number;
    const std::string bare = testsupport::trim_blanks(line);
    const bool block = line.rfind("    ", 0) == 0;
    const std::string& text = block ? bare : line;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      if (!block && (*it)[0].str().front() != '`') continue;
      out.push_back({(*it)[1], testsupport::trim_blanks((*it)[2].str()), page + " line " + std::to_string(number)});
    }
  }
  return out;
}

// The synopses a script's header gives: "#   scripts/NAME.sh ARGS   (remark)" (ARGS up to two blanks).
std::vector<std::string> synopses(const std::string& script) {
  std::vector<std::string> out;
  const std::regex line("^#\\s+" + script + "( ([^ ]+( [^ ]+)*))?( {2,}.*)?$");
  for (const std::string& l : testsupport::lines_of(read(script))) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out.push_back(m[2]);
  }
  return out;
}

TEST(ScriptsPage, EverySynopsisAndOptionIsTheScriptsOwn) {
  const std::vector<Invocation> calls = invocations("docs/development.md");
  ASSERT_GE(calls.size(), 8u) << "the scripts docs/development.md runs";
  static const std::regex option(R"((^|\s|\[)(--[a-z-]+))");
  for (const Invocation& c : calls) {
    SCOPED_TRACE(c.where + ": " + c.script + " " + c.args);
    ASSERT_TRUE(fs::exists(docstest::source_path(c.script))) << "no such script";
    if (c.args.find('[') != std::string::npos) {
      const std::vector<std::string> own = synopses(c.script);
      EXPECT_TRUE(std::find(own.begin(), own.end(), c.args) != own.end())
          << "the synopsis is none of the script's header (\"" << c.script << " " << (own.empty() ? "" : own.front()) << "\" ...)";
    }
    const std::string code = script_code(c.script);
    for (auto it = std::sregex_iterator(c.args.begin(), c.args.end(), option); it != std::sregex_iterator(); ++it) {
      // The script compares its arguments with the option ("$1" = "--x", "case ... --x)", "= --x ]").
      const std::regex read_as("(\"" + (*it)[2].str() + "\"|\\s" + (*it)[2].str() + "(\\)|\\s|$))");
      EXPECT_TRUE(std::regex_search(code, read_as)) << "the script reads no option " << (*it)[2];
    }
    // A harness passed by name is one of fuzz/.
    static const std::regex harness(R"(\b([a-z_]+_fuzz)\b)");
    for (auto it = std::sregex_iterator(c.args.begin(), c.args.end(), harness); it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(fs::exists(docstest::source_path("fuzz/" + (*it)[1].str() + ".cpp"))) << "no harness " << (*it)[1];
    }
  }
}

// The paths a script names in its code: its quoted and bare words with "$root/" dropped and its own
// variables put in ("$build/fuzz-work" with build="$root/build-asan"); a variable it does not set (a loop
// variable) stays as "$".
std::vector<std::string> script_paths(const std::string& script) {
  const std::string code = script_code(script);
  std::map<std::string, std::string> vars;
  static const std::regex assign(R"re(^\s*([a-z_]+)="?([^"\s;]*)"?\s*$)re");
  for (const std::string& line : testsupport::lines_of(code)) {
    std::smatch m;
    if (std::regex_match(line, m, assign)) vars[m[1]] = m[2];
  }
  vars.erase("root");  // the tree's root, which the paths are relative to
  auto expand = [&](std::string s) {
    // Each round puts in every variable once, left to right (a value may name its own variable:
    // need="$need ...").
    for (int round = 0; round < 4; ++round) {
      std::string out;
      for (std::size_t k = 0; k < s.size();) {
        std::smatch m;
        const std::string rest = s.substr(k);
        static const std::regex ref(R"(^\$(\{([a-z_]+)\}|([a-z_]+)))");
        if (s[k] == '$' && std::regex_search(rest, m, ref)) {
          const std::string name = m[2].matched ? m[2] : m[3];
          out += vars.count(name) != 0 ? vars[name] : m[0].str();
          k += static_cast<std::size_t>(m.length(0));
        } else {
          out += s[k++];
        }
      }
      s = out;
    }
    for (std::size_t at; (at = s.find("$root/")) != std::string::npos;) s.erase(at, 6);
    s = std::regex_replace(s, std::regex(R"(\$\{?[A-Za-z_]+\}?)"), "$");
    return s;
  };
  std::vector<std::string> out;
  static const std::regex word(R"([^\s"'()<>|;&]+)");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string w = expand(it->str());
    if (w.find("build") == std::string::npos) continue;
    // The path and the folders it lies in.
    for (std::size_t at = w.find('/'); at != std::string::npos; at = w.find('/', at + 1)) {
      if (w.substr(0, at).find("build") != std::string::npos) out.push_back(w.substr(0, at));
    }
    out.push_back(w);
  }
  return out;
}

// Whether a script's path ("build-cross-$", "build-asan/fuzz-work/logs/$.log") is the page's
// ("build-cross-aarch64", "build-asan/fuzz-work/logs/<harness>.log").
bool same_path(const std::string& script, const std::string& page) {
  std::string re;
  for (const char c : script) re += c == '$' ? std::string("[^/]+") : std::string(std::strchr(".[]{}()*+?^\\|", c) != nullptr ? "\\" : "") + c;
  const std::string p = std::regex_replace(page, std::regex("<[a-z]+>"), "X");
  return std::regex_match(p, std::regex(re + "/?"));
}

TEST(ScriptsPage, EveryBuildFolderItNamesIsOneTheScriptsMake) {
  std::vector<std::string> paths;
  for (const char* s : {"scripts/build.sh", "scripts/cross-check.sh", "scripts/fuzz.sh", "scripts/sanitizer-build.sh",
                        "scripts/test-sanitizers.sh", "scripts/test.sh", "scripts/run-example.sh", ".ci/run"}) {
    const std::vector<std::string> p = script_paths(s);
    paths.insert(paths.end(), p.begin(), p.end());
  }
  const std::string page = read("docs/development.md");
  static const std::regex span(R"(`(build-[^`\s]+)`)");
  int named = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), span); it != std::sregex_iterator(); ++it) {
    const std::string p = (*it)[1];
    ++named;
    const auto used = [&](const std::string& q) {
      return std::any_of(paths.begin(), paths.end(), [&](const std::string& s) { return same_path(s, q); });
    };
    // A cross build has the layout of build/: its programs stand where the scripts take them from build/.
    const std::size_t slash = p.find('/');
    const bool program_of_a_cross_build = p.rfind("build-cross-", 0) == 0 && slash != std::string::npos &&
                                          used(p.substr(0, slash)) && used("build" + p.substr(slash));
    EXPECT_TRUE(used(p) || program_of_a_cross_build)
        << "docs/development.md names `" << p << "`, which no script makes or uses";
  }
  EXPECT_GE(named, 8);
}

TEST(ScriptsPage, TheVariablesAndOptionsItNamesAreRead) {
  const std::string page = read("docs/development.md");
  std::string scripts;
  for (const auto& e : fs::directory_iterator(docstest::source_path("scripts"))) scripts += testsupport::read_file(e.path().string());
  const std::string support = read("tests/support/test_support.cpp");
  std::string build = read("CMakeLists.txt");
  for (const auto& e : fs::directory_iterator(docstest::source_path("cmake"))) {
    if (e.is_regular_file()) build += testsupport::read_file(e.path().string());
  }
  // "`JOBS=n`", "`UPDATE_GOLDEN=1`": an environment variable a script reads or the tests take.
  static const std::regex variable(R"(`([A-Z_]+)=[^`]*`)");
  int n = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), variable); it != std::sregex_iterator(); ++it, ++n) {
    const std::string v = (*it)[1];
    const bool read_by_script = scripts.find("${" + v) != std::string::npos || scripts.find("$" + v) != std::string::npos;
    const bool read_by_tests = support.find("getenv(\"" + v + "\")") != std::string::npos;
    EXPECT_TRUE(read_by_script || read_by_tests) << "docs/development.md names " << v << ", which no script or test reads";
  }
  // "-DOFFSHORE_PILES_...=": an option of the build.
  static const std::regex cmake_option(R"(-D(OFFSHORE_PILES_[A-Z_]+)=(ON|OFF))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), cmake_option); it != std::sregex_iterator(); ++it, ++n) {
    EXPECT_NE(build.find("option(" + (*it)[1].str() + " "), std::string::npos)
        << "docs/development.md names -D" << (*it)[1] << ", which is no option of the build";
  }
  EXPECT_GE(n, 4);
}

// ---- other processors ----------------------------------------------------------------------------------

// The processors of the toolchain files, and those among them that the files call big-endian.
struct Toolchains {
  std::set<std::string> processors, big_endian;
};
Toolchains toolchains() {
  Toolchains t;
  static const std::regex processor(R"(set\(CMAKE_SYSTEM_PROCESSOR ([a-z0-9_]+)\))");
  for (const auto& e : fs::directory_iterator(docstest::source_path("cmake/toolchains"))) {
    const std::string text = testsupport::read_file(e.path().string());
    std::smatch m;
    if (!std::regex_search(text, m, processor)) continue;
    t.processors.insert(m[1]);
    if (text.find("big-endian") != std::string::npos) t.big_endian.insert(m[1]);
  }
  return t;
}

// The processor names of a stretch of text: x86-64 and words of letters with digits ("aarch64", "s390x").
std::set<std::string> processors_in(const std::string& text) {
  std::set<std::string> out;
  static const std::regex name(R"((^|[^A-Za-z0-9_.-])(x86-64|[a-z]+[0-9][a-z0-9_]*)(?=$|[^A-Za-z0-9_-]))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) out.insert((*it)[2]);
  return out;
}

TEST(OtherProcessors, TheProcessorsNamedAreThoseOfTheToolchainFiles) {
  const Toolchains t = toolchains();
  ASSERT_GE(t.processors.size(), 2u) << "cmake/toolchains/";
  std::set<std::string> all = t.processors;
  all.insert("x86-64");
  // The statements: where the programs build, and which processors are other than x86-64.
  struct Statement {
    const char* page;
    const char* pattern;  // group 1: the list of processors
    bool others;          // the list is of the processors other than x86-64
  };
  const std::vector<Statement> statements = {
      {"docs/README.md", R"(processor other than x86-64 \(([^)]*)\))", true},
      {"README.md", R"(64-bit Linux on ([^;)]*))", false},
      {"docs/development.md", R"(build on 64-bit Linux on ([^.]*)\.)", false},
      {"docs/development.md", R"(\[--examples-only\] \[([a-z0-9|]+) \.\.\.\])", true},
      {"docs/interface-files.md", R"(little-endian machine \(([^)]*)\).*big-endian machine \(([^)]*)\))", false},
  };
  for (const Statement& s : statements) {
    const std::string text = joined(s.page);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(s.pattern))) << s.page << " no longer says it in these words: " << s.pattern;
    std::string list;
    for (std::size_t g = 1; g < m.size(); ++g) list += m[g].str() + " ";
    std::replace(list.begin(), list.end(), '|', ' ');
    const std::set<std::string> named = processors_in(list);
    EXPECT_EQ(listed(named), listed(s.others ? t.processors : all)) << s.page << ": \"" << m[0] << "\"";
    // A processor called big-endian is one its toolchain file calls so.
    static const std::regex big(R"(big-endian (?:machine \()?([a-z0-9_]+)|([a-z0-9_]+) \(big-endian\))");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), big); it != std::sregex_iterator(); ++it) {
      const std::string p = (*it)[1].matched ? (*it)[1] : (*it)[2];
      EXPECT_EQ(t.big_endian.count(p), 1u) << s.page << " calls " << p << " big-endian";
    }
    if (s.page == std::string("docs/interface-files.md")) {
      EXPECT_EQ(listed(processors_in(m[2])), listed(t.big_endian)) << s.page << ": the big-endian machines";
      std::set<std::string> little = all;
      for (const std::string& b : t.big_endian) little.erase(b);
      EXPECT_EQ(listed(processors_in(m[1])), listed(little)) << s.page << ": the little-endian machines";
    }
  }
  // The cross check's targets are those of the toolchain files.
  const std::string script = script_code("scripts/cross-check.sh");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(script, m, std::regex(R"(\|\| set -- ([a-z0-9 ]+))")));
  EXPECT_EQ(listed(processors_in(m[1])), listed(t.processors)) << "scripts/cross-check.sh's default targets";
}

// The files scripts/cross-check.sh compares after its mask, byte for byte, or only reports: the patterns of
// its case branches, by what the branch does.
struct Compared {
  std::set<std::string> masked, exact, reported;
};
Compared compared() {
  Compared c;
  const std::vector<std::string> lines = testsupport::lines_of(script_code("scripts/cross-check.sh"));
  static const std::regex branch(R"(^\s+([A-Z0-9.*]+(?: \| [A-Z0-9.*]+)*)\)\s*$)");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::smatch m;
    if (!std::regex_match(lines[k], m, branch)) continue;
    std::string body;
    for (std::size_t j = k + 1; j < lines.size() && lines[j].find(";;") == std::string::npos; ++j) body += lines[j] + "\n";
    std::set<std::string>* into = body.find("mask ") != std::string::npos      ? &c.masked
                                  : body.find("result FAIL") != std::string::npos ? &c.exact
                                  : body.find("result note") != std::string::npos ? &c.reported
                                                                                  : nullptr;
    if (into == nullptr) continue;
    const std::string list = m[1];
    static const std::regex name(R"([A-Z0-9.*]+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it) {
      // The M-file in any of its forms is "the M-file".
      into->insert(it->str().rfind("M21.", 0) == 0 ? "M-file" : it->str());
    }
  }
  return c;
}

// The file names of a stretch of a page, in code spans, "the M-file" (written back) as "M-file".
std::set<std::string> files_in(const std::string& text) {
  std::set<std::string> out;
  static const std::regex span(R"(`(\*?\.?[A-Z0-9*]+\.[A-Z0-9]+)`)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it) out.insert((*it)[1]);
  if (std::regex_search(text, std::regex("M-file"))) out.insert("M-file");
  return out;
}

TEST(OtherProcessors, TheFilesThatMustAgreeOrMayDifferAreThoseTheCrossCheckCompares) {
  const Compared c = compared();
  ASSERT_FALSE(c.masked.empty() || c.exact.empty() || c.reported.empty()) << "the branches of scripts/cross-check.sh";
  const std::string dev = joined("docs/development.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dev, m, std::regex(R"(Every (.*?) must be equal once .*?, and (.*?) byte for byte; (.*?) (are|is) only reported)")))
      << "docs/development.md no longer says it in these words";
  EXPECT_EQ(listed(files_in(m[1])), listed(c.masked)) << "docs/development.md: the listings compared once masked";
  EXPECT_EQ(listed(files_in(m[2])), listed(c.exact)) << "docs/development.md: the files equal byte for byte";
  EXPECT_EQ(listed(files_in(m[3])), listed(c.reported)) << "docs/development.md: the files only reported";
  const std::string readme = joined("docs/README.md");
  ASSERT_TRUE(std::regex_search(readme, m, std::regex(R"(What may differ between processors are (.*?): they come from)")))
      << "docs/README.md (On other processors) no longer says it in these words";
  EXPECT_EQ(listed(files_in(m[1])), listed(c.reported)) << "docs/README.md: what may differ";
}

TEST(OtherProcessors, TheBannersComputerCodeIsTheFramesOwn) {
  // CPUTYP of the frame: the code of an x86_64 machine, and the one it starts from for any other.
  const std::string config = read("frame/config.cpp");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(config, m, std::regex(R"(std::int32_t type = (-?[0-9]+);\s*if \(m == "x86_64"\) \{\s*type = (-?[0-9]+);)")))
      << "frame/config.cpp's CPUTYP no longer reads so";
  const std::string other = m[1], x86_64 = m[2];
  int stated = 0;
  static const std::regex code(R"(([0-9]+) on x86-64 and ([0-9]+) (elsewhere|on a processor other than x86))");
  for (const char* page : {"docs/README.md", "docs/development.md", "README.md", "scripts/cross-check.sh"}) {
    const std::string text = std::regex_replace(joined(page), std::regex(R"(\n#?\s*)"), " ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it, ++stated) {
      EXPECT_EQ((*it)[1].str(), x86_64) << page << ": \"" << (*it)[0] << "\": the code of x86-64";
      EXPECT_EQ((*it)[2].str(), other) << page << ": \"" << (*it)[0] << "\": the code of any other processor";
    }
  }
  EXPECT_GE(stated, 3) << "the pages that give the banner's computer code";
}

}  // namespace
