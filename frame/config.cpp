// Configuration file and system information.
#include "frame/config.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "frame/command_line.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/stores.hpp"
#include "frame/strings.hpp"
#include "platform/format.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"

namespace frame {

namespace {

using platform::FixedText;

// Last resort when no ini file or environment variable gives a directory. The candidates in CFGRED
// add "/etc/..." to it, and Linux reads the doubled slash as one.
constexpr std::string_view kDefaultHome = "/opt/quaro/";
constexpr std::string_view kFamilyIni = "belskarn.ini";
constexpr std::string_view kFamilySection = "General";
constexpr std::string_view kFamilyHomeKey = "BELSKARN_HOME";
constexpr std::string_view kQuaroIni = "quaro.ini";
constexpr std::string_view kQuaroSection = "Quaro";
constexpr std::string_view kQuaroHomeKey = "QUARO_HOME";
constexpr std::string_view kConfigFileKey = "CONFIG_FILE";  // names the configuration file directly
constexpr std::string_view kCfgTag = "CFGFIL";
// NUMVAL and NUMINT hand these back in error. kNoDigit comes with the value 0, kFraction with the
// truncated number and kTooLarge with the number held at plus or minus kIntLimit.
constexpr std::int32_t kNoDigit = -3;
constexpr std::int32_t kFraction = -2;
constexpr std::int32_t kTooLarge = -1;
constexpr std::int32_t kIntLimit = 2147483647;
// MEMSIZ passes CFGGET one text of 30 * 50 = 1500 characters, and CFGGET divides it by the
// capacity to get the slots of 50 back. Both places must use the same pair.
constexpr std::int32_t kMemsizeValues = 30;
constexpr std::size_t kMemsizeValueLength = 50;

std::string strip(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// An ini value and the file it came from.
struct IniValue {
  std::string value;
  std::string path;
};

// The ini directories: $XDG_CONFIG_HOME (else $HOME/.config), then /etc. Never the working directory: an
// input folder holding an ini file must not be able to redirect the installation.
std::vector<std::string> ini_directories(const FrameContext& fc) {
  // The order is the order of preference, since ini_find stops at the first directory that gives a
  // value. With neither variable set, only /etc is searched.
  std::vector<std::string> dirs;
  const auto xdg = fc.sys->env("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty()) {
    dirs.push_back(*xdg);
  } else {
    const auto home = fc.sys->env("HOME");
    if (home && !home->empty()) dirs.push_back(*home + "/.config");
  }
  dirs.emplace_back("/etc");
  return dirs;
}

// The value of key in [section] of one ini file; names compared without regard to case.
std::optional<std::string> ini_lookup(const std::string& path, std::string_view section, std::string_view key) {
  // A context of its own keeps unit 1 here apart from the units of fc.io, so the lookup cannot
  // disturb a file the caller has open.
  platform::IoContext io;
  constexpr std::int32_t kIniUnit = 1;
  platform::OpenRequest req;
  req.path = path;
  req.status = "READ";
  if (io.open(kIniUnit, req) != platform::iostat::kOk) return std::nullopt;
  const std::string want_section = upper_case(strip(section));
  const std::string want_key = upper_case(strip(key));
  bool in_section = false;
  std::string line;
  std::optional<std::string> found;
  // The first match ends the search, even when its value is empty. A key that stands twice in the
  // section therefore takes its value from the first line.
  while (!found && io.read_line(kIniUnit, line) == platform::iostat::kOk) {
    const std::string s = strip(line);
    if (s.empty() || s[0] == ';' || s[0] == '#') continue;
    if (s[0] == '[') {
      const auto close = s.find(']');
      // A header without "]" leaves in_section false, so the keys below it are ignored until the
      // next good header. Blanks inside the brackets do not count: "[ General ]" selects
      // "General".
      in_section = close != std::string::npos && upper_case(strip(s.substr(1, close - 1))) == want_section;
      continue;
    }
    if (!in_section) continue;
    const auto eq = s.find('=');
    if (eq == std::string::npos) continue;
    // Only the first "=" divides key and value, so "A = b=c" gives "b=c". Quote characters and
    // text after the value stay part of it.
    if (upper_case(strip(s.substr(0, eq))) == want_key) found = strip(s.substr(eq + 1));
  }
  io.close(kIniUnit);
  return found;
}

// Asks each ini directory in turn and keeps the path with the value, because CFGRED shows it in
// the debug listing.
std::optional<IniValue> ini_find(const FrameContext& fc, std::string_view section, std::string_view key,
                                 std::string_view file) {
  const std::string name = platform::trimmed(file);
  if (name.empty()) return std::nullopt;
  for (const auto& dir : ini_directories(fc)) {
    const std::string path = dir + "/" + name;
    // An empty value counts as not given, so "KEY=" in the user's file does not hide a value in
    // /etc.
    if (auto v = ini_lookup(path, section, key); v && !v->empty()) return IniValue{*v, path};
  }
  return std::nullopt;
}

struct HomeDir {
  std::string dir;
  std::string ini_path;  // the ini file that gave it, empty otherwise
};

// Ini files come before environment variables, and within each kind the family name comes before
// the program's own. ini_path is filled only when an ini file gave the directory.
HomeDir home_directory(const FrameContext& fc) {
  if (auto v = ini_find(fc, kFamilySection, kFamilyHomeKey, kFamilyIni)) return {v->value, v->path};
  if (auto v = ini_find(fc, kQuaroSection, kQuaroHomeKey, kQuaroIni)) return {v->value, v->path};
  for (std::string_view name : {kFamilyHomeKey, kQuaroHomeKey}) {
    const auto e = fc.sys->env(name);
    if (e && !platform::trimmed(*e).empty()) return {*e, {}};
  }
  return {std::string(kDefaultHome), {}};
}

void note_candidate(FrameContext& fc, std::string_view what, const std::string& path) {
  // TAGBUF takes a writable span, so the message needs a text of its own. The delivered count and
  // status are not looked at: a note that cannot be stored does not stop the reading.
  std::string text = std::string(what) + path;
  std::int32_t delivered = 0;
  std::int32_t status = 0;
  TAGBUF(fc, "APPEND", kCfgTag, std::span<char>(text), text.size(), 1, delivered, status);
}

// A record of the configuration file joins the table unless it is dropped by the options in force.
struct ReadState {
  std::string program;    // running program's name, without trailing blanks
  bool dropping = false;  // a left-out "MSIZE-" line drops its continuation lines
};

// Decides by prefix alone, so for program "AB" the lines "MSIZE-AB", "MSIZE-AB-X" and "MSIZE-ABC"
// all stay. A plain "MSIZE" line has no hyphen and stays for every program, which MEMSIZ needs for
// its last key.
bool keeps_msize_line(const CFGTAB& t, const ReadState& st, std::string_view line) {
  if (t.readall || !starts_with(line, "MSIZE-")) return true;
  if (!st.program.empty() && starts_with(line, "MSIZE-" + st.program)) return true;
  for (std::string_view other : {"MSIZE-VOLMAK", "MSIZE-TRIVEN", "MSIZE-HEDNIK"})
    if (starts_with(line, other)) return true;
  return false;
}

void apply_options(CFGTAB& t, std::string_view line) {
  if (line.substr(0, 14) != "CONFIG-OPTIONS") return;
  // The option words count only with a blank on each side inside columns 16 to 70.
  const std::string_view opts = platform::text_sub(line, 16, 70);
  // Each negative word is tested after its positive one and so wins when both stand: " PRINT
  // NOPRINT " turns print on and then off. The keyword fills columns 1 to 14 and the leading blank
  // must be at column 16 or later, so an option word can start at column 17 at the earliest.
  if (opts.find(" PRINT ") != std::string_view::npos) t.print = true;
  if (opts.find(" NOPRINT ") != std::string_view::npos) t.print = false;
  if (opts.find(" READALL ") != std::string_view::npos) t.readall = true;
  if (opts.find(" NOREADALL ") != std::string_view::npos) t.readall = false;
}

// Reads the open unit to its end (or until the table is full) and closes it.
void read_config_unit(FrameContext& fc, std::int32_t unit, ReadState& st) {
  CFGTAB& t = fc.cfgtab;
  // A new file starts clean. Otherwise its leading continuation lines could be dropped for an
  // "MSIZE-" line at the end of the file before.
  st.dropping = false;
  while (t.NLINES < CFGTAB::MAXLIN) {
    std::array<char, 1> c1{};
    std::array<char, 1> c2{};
    FixedText<CFGTAB::LINLEN> line;
    // The first two columns of a record go to c1 and c2, so the stored line begins at column 3 of
    // the file. All column counts used on table lines start there.
    const auto items = platform::in_items(std::span<char>(c1), std::span<char>(c2), line);
    // Any status but kOk ends the reading, end of file and read errors alike. The lines stored so
    // far stay in the table.
    if (fc.io.read_fmt(unit, "(3A)", items) != platform::iostat::kOk) break;
    // This test stands before the continuation test, so a "." record between a dropped line and
    // its continuation lines does not end the dropping.
    if (c1[0] == '.') continue;
    const std::string_view lv = line.view();
    const bool continuation = !lv.empty() && lv[0] == ' ';
    if (continuation && st.dropping) continue;
    st.dropping = false;
    // Options act before the line itself is judged and hold from here on. A READALL does not bring
    // back "MSIZE-" lines that were already dropped further up.
    apply_options(t, lv);
    if (!keeps_msize_line(t, st, lv)) {
      st.dropping = true;
      continue;
    }
    t.LINES.push_back(line);
    ++t.NLINES;
  }
  std::int32_t ios = 0;
  // The unit must be free again here, because CFGRED opens each include file on the same unit.
  CLOSEQ(fc, unit, ios);
}

void write_debug_listing(FrameContext& fc, std::int32_t unit, const std::string& ini_path,
                         const std::string& file_read) {
  std::int32_t ios = 0;
  // The listing is only an aid: when it cannot be opened, nothing is reported and the
  // configuration is used as read.
  OPNSEQ(fc, unit, "", "config", ".dbg", "NEW", "FORMATTED", ios);
  if (ios != platform::iostat::kOk) return;
  if (!ini_path.empty()) fc.io.write(unit, "(2A)", " Private directory: ", ini_path);
  const auto slash = file_read.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : file_read.substr(0, slash + 1);
  fc.io.write(unit, "(2A)", " Config directory : ", dir);
  fc.io.write(unit, "(A,I10)", " No of lines      : ", fc.cfgtab.NLINES);
  for (std::int32_t i = 0; i < fc.cfgtab.NLINES; ++i)
    fc.io.write(unit, "(5X,A)", fc.cfgtab.LINES[static_cast<std::size_t>(i)].trimmed());
  CLOSEQ(fc, unit, ios);
}

// Returns the key's first value, blank-padded to length. For a missing key the result is "," and
// blanks, not an empty text, because CFGGET fills its unused slots that way.
std::string cfg_value(const FrameContext& fc, std::string_view key, std::size_t length) {
  std::string slot(length, ' ');
  std::int32_t count = 0;
  CFGGET(fc, "GET", key, std::span<char>(slot), 1, count);
  return slot;
}

}  // namespace

// Fills the table in four steps: choose and open a file, read it, follow its include lines, and
// turn control characters into blanks. Status is kOk once a file has been opened and negative when
// none could be. The program name "GET-STATUS" reads nothing and only asks whether a reading call
// was made, 1 for yes and -1 for no.
void CFGRED(FrameContext& fc, std::int32_t unit, std::string_view program, std::int32_t& status) {
  CFGTAB& t = fc.cfgtab;
  if (platform::text_equal(program, "GET-STATUS")) {
    status = t.read_done ? 1 : -1;
    return;
  }
  // Set before anything is opened, so "GET-STATUS" answers 1 even after a call that found no file.
  t.read_done = true;

  // Candidates: a file named in an ini file, else the installation directory's two names and the default.
  // A candidate keeps its parts: the opener joins them and refuses, with the file-name error, a path that
  // does not fit its field, so that no file is ever opened under a cut name (a long installation
  // directory cut to "<dir>/etc/lc"). Such a candidate is passed over as one that is not there.
  struct Candidate {
    std::string dir;
    std::string name;
    std::string ext;
    bool note_failure;
    std::string path() const { return platform::trimmed(dir) + platform::trimmed(name) + platform::trimmed(ext); }
  };
  std::vector<Candidate> candidates;
  std::string ini_path;
  std::optional<IniValue> named = ini_find(fc, kFamilySection, kConfigFileKey, kFamilyIni);
  if (!named) named = ini_find(fc, kQuaroSection, kConfigFileKey, kQuaroIni);
  if (named) {
    ini_path = named->path;
    // A file named in an ini file is the only candidate. If it does not open, the installation
    // directory is not tried in its place.
    candidates.push_back({"", named->value, "", true});
  } else {
    const HomeDir home = home_directory(fc);
    ini_path = home.ini_path;
    // This name is tried first but its absence is not noted, while a failure of the names below
    // is.
    candidates.push_back({home.dir, "/etc/lconfig", ".cfg", false});
    candidates.push_back({home.dir, "/etc/q80conf", "", true});
    candidates.push_back({std::string(kDefaultHome), "/etc/q80conf", "", true});
  }

  std::int32_t ios = -1;
  std::string opened;
  for (const auto& c : candidates) {
    OPNSEQ(fc, unit, c.dir, c.name, c.ext, "READ", "FORMATTED", ios);
    if (ios == platform::iostat::kOk) {
      opened = c.path();
      note_candidate(fc, " Configuration file opened: ", opened);
      break;
    }
    if (c.note_failure) note_candidate(fc, " Configuration file failed: ", c.path());
  }
  if (opened.empty()) {
    // The status of the last candidate is returned, always with a minus sign: an open error of 29
    // comes back as -29.
    status = ios < 0 ? ios : -ios;
    return;
  }
  status = platform::iostat::kOk;

  ReadState st;
  st.program = platform::trimmed(program);
  read_config_unit(fc, unit, st);

  // Include lines ("@" and a file name) are followed after each file's end, from the line after the last
  // one handled; a name that does not open is passed over.
  std::int32_t handled = 0;
  // Included lines are added at the end of the table, so this one loop also reaches includes
  // inside included files. The MAXLIN bound ends it even when a file includes itself.
  while (t.NLINES < CFGTAB::MAXLIN && handled < t.NLINES) {
    const auto& line = t.LINES[static_cast<std::size_t>(handled)];
    ++handled;
    if (line.col(1) != '@') continue;
    // The name is copied out before the next read, because read_config_unit appends to LINES and
    // the reference line may no longer be valid after that.
    const std::string name = strip(line.sub(2, CFGTAB::LINLEN));
    if (name.empty()) continue;
    std::int32_t inc_ios = 0;
    OPNSEQ(fc, unit, "", name, "", "READ", "FORMATTED", inc_ios);
    if (inc_ios != platform::iostat::kOk) continue;
    read_config_unit(fc, unit, st);
  }

  // Written before the control characters are replaced, so the listing shows the lines as they
  // were read.
  if (t.print) write_debug_listing(fc, unit, ini_path, opened);

  // CFGGET and LINWRD divide words at blanks only, so a tab left in place would become part of a
  // word. The reading above saw the raw text: a line that begins with a tab counts as a
  // continuation line only from here on.
  for (std::int32_t i = 0; i < t.NLINES; ++i) {
    auto& line = t.LINES[static_cast<std::size_t>(i)];
    for (char* p = line.data(); p != line.data() + CFGTAB::LINLEN; ++p)
      if (*p == '\t' || *p == '\n' || *p == '\r') *p = ' ';
  }
}

// Words are counted by the runs of blanks before them. In "KEY  a b" word 0 is "KEY", word 1 is
// "a" and word 2 is "b"; in a line that begins with a blank, word 0 is empty and word 1 is the
// first real word. GET leaves the line as it is, PUT rewrites it, and other operations do nothing.
void LINWRD(std::string_view operation, std::span<char> line, std::int32_t n, std::span<char> word) {
  const std::string_view lv(line.data(), line.size());
  // Start and end (0-based, end exclusive) of word n: the text after the n-th run of blanks.
  auto locate = [&](std::int32_t k, std::size_t& b, std::size_t& e) {
    std::size_t pos = 0;
    for (std::int32_t run = 0; run < k; ++run) {
      while (pos < lv.size() && lv[pos] != ' ') ++pos;
      if (pos >= lv.size()) return false;
      while (pos < lv.size() && lv[pos] == ' ') ++pos;
      // Blanks at the end of the line are not followed by a word, so the padding of a fixed-length
      // line does not count as one.
      if (pos >= lv.size()) return false;
    }
    b = pos;
    e = lv.find(' ', pos);
    if (e == std::string_view::npos) e = lv.size();
    return true;
  };
  std::size_t b = 0;
  std::size_t e = 0;
  if (operation == "GET") {
    if (locate(n, b, e)) {
      platform::assign_text(word, lv.substr(b, e - b));
    } else {
      platform::blank_text(word);
    }
    return;
  }
  if (operation != "PUT") return;
  const std::string w = platform::trimmed(std::string_view(word.data(), word.size()));
  std::string rebuilt;
  if (locate(n, b, e)) {
    // The new word may be longer or shorter than the old one, and the rest of the line moves with
    // it. What then passes the line's length is cut by assign_text.
    rebuilt = std::string(lv.substr(0, b)) + w + std::string(lv.substr(e));
  } else {
    // Missing words in front of it are written as ",".
    std::int32_t have = 0;
    while (have + 1 < n && locate(have + 1, b, e)) ++have;
    // With the line "KEY a", n = 4 and the word "x", have stops at 1, two " ," are added for words
    // 2 and 3, and the line becomes "KEY a , , x".
    rebuilt = platform::trimmed(lv);
    for (std::int32_t k = have + 1; k < n; ++k) rebuilt += " ,";
    rebuilt += " " + w;
  }
  platform::assign_text(line, rebuilt);
}

// Treats values as capacity slots of equal length. The slots are blanked, filled as the operation
// says, and those still blank at the end get ",". With a capacity below 1 the count is 0 and
// values stays untouched.
void CFGGET(const FrameContext& fc, std::string_view operation, std::string_view key, std::span<char> values,
            std::int32_t capacity, std::int32_t& count) {
  count = 0;
  if (capacity < 1) return;
  const std::size_t len = values.size() / static_cast<std::size_t>(capacity);
  auto slot = [&](std::int32_t i) { return values.subspan(static_cast<std::size_t>(i) * len, len); };
  for (std::int32_t i = 0; i < capacity; ++i) platform::blank_text(slot(i));

  const CFGTAB& t = fc.cfgtab;
  const std::string k = platform::trimmed(key);
  auto line_at = [&](std::int32_t i) { return t.LINES[static_cast<std::size_t>(i)].view(); };

  if (operation == "GET") {
    std::int32_t filled = 0;
    for (std::int32_t i = 0; i < t.NLINES; ++i) {
      const std::string_view l = line_at(i);
      // The blank after the key keeps "MSIZE" from matching a line "MSIZE-X 100". Only the first
      // matching line and its continuation lines are used; later lines with the same key are
      // ignored.
      if (!(starts_with(l, k) && l.size() > k.size() && l[k.size()] == ' ')) continue;
      // The key's line and every following line that begins with a blank.
      for (std::int32_t j = i; j < t.NLINES && filled < capacity; ++j) {
        if (j > i && line_at(j)[0] != ' ') break;
        // LINWRD wants a writable line and the table is const here, so it works on a copy.
        std::string copy(line_at(j));
        // Starting at word 1 skips the key on its own line. It also finds the first word of a
        // continuation line, where the leading blank makes word 0 empty.
        for (std::int32_t n = 1; filled < capacity; ++n) {
          std::string w(CFGTAB::LINLEN, ' ');
          LINWRD("GET", std::span<char>(copy), n, std::span<char>(w));
          if (platform::trimmed(w).empty()) break;
          platform::assign_text(slot(filled), platform::trimmed(w));
          ++filled;
        }
      }
      break;
    }
    // Counted before the unused slots get their ",", so a "," written in the file counts as a
    // value and a filled-in one does not.
    for (std::int32_t i = 0; i < filled; ++i)
      if (platform::blank_trimmed_length(std::string_view(slot(i).data(), len)) > 0) count = i + 1;
  } else if (operation == "GET-TAIL") {
    for (std::int32_t i = 0; i < t.NLINES; ++i) {
      const std::string_view l = line_at(i);
      if (!(starts_with(l, k) && l.size() > k.size() && l[k.size()] == ':')) continue;
      const std::string_view rest = l.substr(k.size() + 1);
      // With a blank after the colon the whole rest is taken, leading blank included: "KEY: a b"
      // gives " a b". Without it only the first word is taken: "KEY:a b" gives "a".
      if (!rest.empty() && rest[0] == ' ') {
        platform::assign_text(slot(0), rest);
      } else {
        platform::assign_text(slot(0), rest.substr(0, rest.find(' ')));
      }
      count = 1;
      break;
    }
  } else if (operation == "IDENTS") {
    for (std::int32_t i = 0; i < t.NLINES && count < capacity; ++i) {
      const std::string_view l = line_at(i);
      // A plain prefix test, unlike the other two operations: the key "MSIZE" lists "MSIZE" and
      // "MSIZE-X" alike. Each match takes one slot, so equal first words are listed more than
      // once.
      if (!starts_with(l, k)) continue;
      platform::assign_text(slot(count), l.substr(0, l.find(' ')));
      ++count;
    }
  }

  for (std::int32_t i = 0; i < capacity; ++i)
    if (platform::blank_trimmed_length(std::string_view(slot(i).data(), len)) == 0)
      platform::assign_text(slot(i), ",");
}

void CMPNAM(FrameContext& fc, std::span<char> text) {
  CFGTAB& t = fc.cfgtab;
  if (!t.computer_known) {
    t.computer = fc.sys->host_name();
    t.computer_known = true;
  }
  platform::assign_text(text, t.computer.trimmed());
}

void CPUTYP(FrameContext& fc, std::span<char> text) {
  CFGTAB& t = fc.cfgtab;
  if (!t.cputype_known) {
    const std::string m = fc.sys->machine();
    // Stays 0 for a machine name not listed here, such as "aarch64", and the text is then "0".
    std::int32_t type = 0;
    if (m == "x86_64") {
      type = 8664;
    } else if (m == "i386") {
      type = 386;
    } else if (m == "i486") {
      type = 486;
    } else if (m == "i586" || m == "i686") {
      type = 586;
    }
    t.cputype = std::to_string(type);
    t.cputype_known = true;
  }
  platform::assign_text(text, t.cputype.trimmed());
}

void OPSYST(FrameContext& fc, std::span<char> text) {
  CFGTAB& t = fc.cfgtab;
  if (!t.opsys_known) {
    // The first three numbers of the kernel release: major, minor and patch level.
    const std::string rel = fc.sys->kernel_release();
    // Numbers that are not found stay 0. The release "5.15.3-generic" gives "Linux 5.15 [3]", and
    // "6.1" gives "Linux 6.1 [0]".
    std::array<std::int64_t, 3> num{0, 0, 0};
    std::size_t found = 0;
    for (std::size_t i = 0; i < rel.size() && found < num.size();) {
      if (std::isdigit(static_cast<unsigned char>(rel[i])) == 0) {
        ++i;
        continue;
      }
      std::int64_t v = 0;
      while (i < rel.size() && std::isdigit(static_cast<unsigned char>(rel[i])) != 0) {
        // Digits are still passed over once v has reached 1000000000 but no longer added, so v
        // stays below 10000000000 and cannot overflow 64 bits.
        if (v < 1000000000) v = v * 10 + (rel[i] - '0');
        ++i;
      }
      num[found++] = v;
    }
    t.opsys = "Linux " + std::to_string(num[0]) + "." + std::to_string(num[1]) + " [" + std::to_string(num[2]) + "]";
    t.opsys_known = true;
  }
  platform::assign_text(text, t.opsys.trimmed());
}

void HOSTNO(FrameContext& fc, std::int32_t& number) {
  CFGTAB& t = fc.cfgtab;
  if (t.hostno == CFGTAB::HOSTNO_UNSET) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    // The last adapter decides, and first is kept for the case that the last one gives 0. The
    // address 00:11:22:33:44:55 gives 0x33225544. Clearing the top bit keeps the number from being
    // negative.
    for (const auto& a : fc.sys->adapter_addresses()) {
      // From the most significant: the fourth, third, sixth and fifth byte, top bit cleared.
      const std::uint32_t v = (static_cast<std::uint32_t>(a[3]) << 24) | (static_cast<std::uint32_t>(a[2]) << 16) |
                              (static_cast<std::uint32_t>(a[5]) << 8) | static_cast<std::uint32_t>(a[4]);
      last = static_cast<std::int32_t>(v & 0x7FFFFFFFu);
      if (first == 0 && last > 0) first = last;
    }
    if (last > 0) {
      t.hostno = last;
    } else if (first > 0) {
      t.hostno = first;
    } else {
      const platform::LocalTime now = fc.sys->local_time();
      // Without a usable adapter the number is built from the year and month. It then holds for
      // this run but differs between runs in different months.
      t.hostno = now.year * 100 + now.month;
    }
  }
  number = t.hostno;
}

std::int32_t LETCAS(FrameContext& fc) {
  CFGTAB& t = fc.cfgtab;
  if (!t.letter_case_known) {
    // The answer is fixed at the first call, so the configuration must be read before it. On an
    // empty table the value is "," and the answer stays 0 for the rest of the run.
    t.letter_case_upper = platform::text_equal(cfg_value(fc, "LETTER-CASE", 10), "UPPER");
    t.letter_case_known = true;
  }
  return t.letter_case_upper ? -1 : 0;
}

// Gathers all the values at the first call and repeats them afterwards. Since INSTALLATION and
// LETTER-CASE come from the table, CFGRED has to run first.
void SYSIDT(FrameContext& fc, std::span<char> installation, std::span<char> cputype, std::span<char> opsys,
            std::int32_t& hostno, std::int32_t& letter_case) {
  CFGTAB& t = fc.cfgtab;
  if (!t.sysidt_known) {
    std::string inst = platform::trimmed(cfg_value(fc, "INSTALLATION", 50));
    std::array<char, 80> computer{};
    CMPNAM(fc, computer);
    const std::string name = platform::trimmed(std::string_view(computer.data(), computer.size()));
    // The computer name is added whole or not at all: 40 characters, a blank and 9 make 50 and
    // fit, while a name of 10 is left out.
    if (inst.size() + 1 + name.size() <= 50) inst += " " + name;
    t.installation = inst;
    // These calls are made for the values they keep in CFGTAB; the text put into scratch is not
    // used.
    std::array<char, 80> scratch{};
    CPUTYP(fc, scratch);
    OPSYST(fc, scratch);
    std::int32_t h = 0;
    HOSTNO(fc, h);
    LETCAS(fc);
    t.sysidt_known = true;
  }
  platform::assign_text(installation, t.installation.trimmed());
  platform::assign_text(cputype, t.cputype.trimmed());
  platform::assign_text(opsys, t.opsys.trimmed());
  hostno = t.hostno;
  letter_case = t.letter_case_upper ? -1 : 0;
}

void USRNAM(FrameContext& fc, std::span<char> text) {
  CFGTAB& t = fc.cfgtab;
  if (!t.user_known) {
    t.user = fc.sys->user_name();
    t.user_known = true;
  }
  platform::assign_text(text, t.user.trimmed());
}

void USRACC(FrameContext& fc, std::span<char> user, std::span<char> account, std::int32_t& batch) {
  USRNAM(fc, user);
  fc.cfgtab.account_known = true;  // the account text is always blank
  platform::assign_text(account, fc.cfgtab.account.trimmed());
  batch = BATMOD(fc);
}

void INIGET(const FrameContext& fc, std::string_view section, std::string_view key, std::string_view file,
            std::span<char> value) {
  const auto v = ini_find(fc, section, key, file);
  // A missing key, an empty value and a blank file name all give a blank text, so the caller
  // cannot tell them apart.
  platform::assign_text(value, v ? v->value : std::string());
}

void HOMDIR(const FrameContext& fc, std::span<char> text) { platform::assign_text(text, home_directory(fc).dir); }

// Tries the keys from the most special to the most general and takes the first number that is not
// 0. On computer "hostA" the line "MSIZE 200 hostA=500" gives 500, and on any other it gives 200.
// When no key gives a number, size stays 0.
void MEMSIZ(FrameContext& fc, std::string_view area, std::int64_t& size) {
  size = 0;
  std::array<char, 20> prog{};
  PRGNAM(fc, "GET", prog);
  const std::string program = platform::trimmed(std::string_view(prog.data(), prog.size()));
  const std::string a = platform::trimmed(area);
  std::vector<std::string> keys;
  if (!a.empty()) keys.push_back("MSIZE-" + program + "-" + a);
  keys.push_back("MSIZE-" + program);
  keys.emplace_back("MSIZE");

  std::array<char, 80> comp{};
  CMPNAM(fc, comp);
  const std::string computer_prefix = platform::trimmed(std::string_view(comp.data(), comp.size())) + "=";

  auto whole = [](std::string_view text) {
    std::int32_t err = 0;
    const std::int32_t v = NUMINT(text, err);
    // A fraction or a number that is too large also counts as 0, so "200.5" is passed over and the
    // search goes on. The "," in unused slots has no digit and gives 0 as well.
    return err == 0 ? v : 0;
  };
  std::string values(kMemsizeValues * kMemsizeValueLength, ' ');
  for (const auto& key : keys) {
    std::int32_t count = 0;
    CFGGET(fc, "GET", key, std::span<char>(values), kMemsizeValues, count);
    auto value_at = [&](std::int32_t i) {
      return std::string_view(values).substr(static_cast<std::size_t>(i) * kMemsizeValueLength, kMemsizeValueLength);
    };
    const std::int32_t plain = whole(value_at(0));
    std::int32_t computer = 0;
    for (std::int32_t i = 0; i < kMemsizeValues; ++i) {
      const std::string_view v = value_at(i);
      // The prefix and the number share one slot of 50 characters. If the computer stands more
      // than once, its last entry counts.
      if (starts_with(v, computer_prefix)) computer = whole(v.substr(computer_prefix.size()));
    }
    if (computer != 0) {
      size = computer;
      return;
    }
    if (plain != 0) {
      size = plain;
      return;
    }
  }
}

std::int64_t MEMSIZ(FrameContext& fc, std::string_view area) {
  std::int64_t size = 0;
  MEMSIZ(fc, area, size);
  return size;
}

double NUMVAL(std::string_view text, std::int32_t& error) {
  const std::size_t n = platform::blank_trimmed_length(text);
  const std::string_view t = text.substr(0, n);
  // This must come before the read, because a blank numeric field would be read as 0 without an
  // error. It also catches "," and a lone sign.
  if (std::none_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    error = kNoDigit;
    return 0.0;
  }
  // The text is read as one field "(Dn.0)" of its own length n. One layout of the widest field, parsed
  // once per run, reads the same: the record is the text, and the columns past its end read as blanks,
  // which do not count. A text wider than that field has no D layout of its length (status 62).
  static const platform::ParsedLayout kWidest("(D" + std::to_string(platform::kWidestField) + ".0)");
  if (n > static_cast<std::size_t>(platform::kWidestField)) {
    error = platform::iostat::kFormatSyntaxError;
    return 0.0;
  }
  double value = 0.0;
  const auto items = platform::in_items(value);
  error = platform::read_internal(t, kWidest, items);
  return error == 0 ? value : 0.0;
}

std::int32_t NUMINT(std::string_view text, std::int32_t& error) {
  const double v = NUMVAL(text, error);
  if (error != 0) return 0;
  // The range is tested on the truncated number and before the cast, which is undefined for a
  // value that does not fit. "-2.7" gives -2 with kFraction, and "3000000000" gives 2147483647
  // with kTooLarge. The lower limit is -2147483647, so "-2147483648" is refused too.
  const double whole = std::trunc(v);
  if (std::fabs(whole) > static_cast<double>(kIntLimit)) {
    error = kTooLarge;
    return whole > 0 ? kIntLimit : -kIntLimit;
  }
  if (whole != v) error = kFraction;
  return static_cast<std::int32_t>(whole);
}

}  // namespace frame
