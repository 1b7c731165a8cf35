#include "feldok/files/md_control.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/basic_io.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/cio_layer.hpp"
#include "feldok/files/library_messages.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "frame/file_units.hpp"
#include "frame/messages.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// ---- packed text ----
constexpr std::int64_t kMaxPackedChars = 80;    // characters TXPK02 packs at most
constexpr std::int64_t kUnpackLine = 132;       // the line TXPK02 unpacks into
constexpr std::int64_t kMaxUnpackUnits = kUnpackLine / 4 + 1;  // count unit and 33 units of characters
constexpr std::int64_t kCountBase = 256;        // count unit: NWORD + 256 x NCHAR

// The four characters of a 4-byte unit in file order (the first character is the unit's low byte).
std::array<char, 4> chars_of_unit(std::int32_t unit) {
  const auto u = static_cast<std::uint32_t>(unit);
  return {static_cast<char>(u & 0xFFu), static_cast<char>((u >> 8) & 0xFFu), static_cast<char>((u >> 16) & 0xFFu),
          static_cast<char>((u >> 24) & 0xFFu)};
}

std::int32_t unit_of_chars(const char* c) {
  const std::uint32_t u = static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24;
  return static_cast<std::int32_t>(u);
}

// Unit i (from 1) of a caller's array of units; an index beyond it ends the run with the internal-error
// message of a 1-based table.
std::int32_t& caller_unit(std::span<std::int32_t> a, std::int64_t i, const char* name) {
  if (i < 1 || static_cast<std::uint64_t>(i) > a.size()) {
    const std::array<std::int64_t, 1> index{i};
    const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(std::min<std::size_t>(a.size(), INT32_MAX))};
    platform::index_outside(name, index, extent);
  }
  return a[static_cast<std::size_t>(i - 1)];
}

// ---- per-file codes ----
constexpr std::int64_t kFileCodeScale = 1000;  // per-file code: 1000 x NSPI + precision code

// The error lines of the per-file accessors: -1 after a file number outside 1..NMDF.
template <class... A>
void accessor_error(FileSystemContext& fs, std::string_view layout, const A&... a) {
  fs.IERR = -1;
  PrintUnit out(fs);
  out.write(layout, fs.IERR, a...);
}

}  // namespace

void TXPK02(std::span<char> TEXT, std::int64_t& NCHAR, std::span<std::int32_t> IWORD, std::int64_t& NWORD,
            std::int64_t IOP) {
  if (IOP == 1) {
    NCHAR = std::min<std::int64_t>(static_cast<std::int64_t>(TEXT.size()), kMaxPackedChars);
    NWORD = (NCHAR - 1) / 4 + 2;
    caller_unit(IWORD, NWORD, "IWORD");
    caller_unit(IWORD, 1, "IWORD") = static_cast<std::int32_t>(NWORD + kCountBase * NCHAR);
    for (std::int64_t k = 2; k <= NWORD; ++k) {
      std::array<char, 4> c{' ', ' ', ' ', ' '};
      for (std::int64_t j = 0; j < 4; ++j) {
        const std::int64_t at = 4 * (k - 2) + j;
        if (at < NCHAR) c[static_cast<std::size_t>(j)] = TEXT[static_cast<std::size_t>(at)];
      }
      caller_unit(IWORD, k, "IWORD") = unit_of_chars(c.data());
    }
    return;
  }
  if (IOP != 2) return;
  const std::int32_t count = caller_unit(IWORD, 1, "IWORD");
  NWORD = count % kCountBase;
  NCHAR = count / kCountBase;
  // The count is also held to the line the text is unpacked into and to the units the caller passed, so
  // that a damaged count read from a file can neither write beyond the line nor read beyond the units.
  const bool valid = NWORD >= 2 && NCHAR >= NWORD - 1 && NCHAR <= 4 * (NWORD - 1) && NWORD <= kMaxUnpackUnits &&
                     static_cast<std::uint64_t>(NWORD) <= IWORD.size();
  if (!valid) {
    platform::blank_text(TEXT);
    NCHAR = 0;
    return;
  }
  platform::FixedText<kUnpackLine> line;
  auto out = line.span();
  for (std::int64_t k = 2; k <= NWORD; ++k) {
    const auto c = chars_of_unit(caller_unit(IWORD, k, "IWORD"));
    std::copy(c.begin(), c.end(), out.begin() + 4 * (k - 2));
  }
  platform::assign_text(TEXT, line.view());
}

std::int64_t TXSW02(FileSystemContext& fs, std::int64_t IFILE, std::span<std::int64_t> IWORD8) {
  if (CioSwapMode(fs, 0, IFILE) <= 0) return 0;
  if (IWORD8.empty()) return 0;
  const std::int64_t words = IWORD8[0] % kCountBase;
  const std::int64_t last = std::min<std::int64_t>(words, static_cast<std::int64_t>(IWORD8.size()));
  constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
  for (std::int64_t j = 2; j <= last; ++j) {
    auto& w = IWORD8[static_cast<std::size_t>(j - 1)];
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(w) & 0xFFFFFFFFu);
    const std::uint32_t reversed = (low >> 24) | ((low >> 8) & 0xFF00u) | ((low << 8) & 0xFF0000u) | (low << 24);
    w = static_cast<std::int64_t>(kBlankHigh | reversed);
  }
  return words;
}

std::int64_t MDIP02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM MDIP02 ***'//5X,'ERROR FLAG =',I3)");
    return 0;
  }
  return packet_word(fs, kPacketWords * (IFILE - 1) + 1, packet::kFileCode) / kFileCodeScale;
}

std::int64_t MDPR02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM MDPR02 ***'//5X,'ERROR FLAG =',I3)");
    return 0;
  }
  return packet_word(fs, kPacketWords * (IFILE - 1) + 1, packet::kFileCode) % kFileCodeScale;
}

std::int64_t NWSI02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM NWSI02 ***'//5X,'ERROR FLAG =',I3//5X,' IFILE=',I5)", IFILE);
    return 0;
  }
  const std::int64_t INDT = kPacketWords * (IFILE - 1) + 1;
  if (packet_word(fs, INDT, packet::kMaxLength) == 0) return 0;
  const std::int64_t precision = packet_word(fs, INDT, packet::kFileCode) % kFileCodeScale;
  const std::int64_t block = packet_word(fs, INDT, packet::kBlockCode);
  const std::int64_t words = precision > 0 ? block / precision : block;
  return std::max<std::int64_t>(words, 1);
}


// ---- the file control information ----------------------------------------------------------------------

namespace {

constexpr std::int64_t kFileNumberBits = std::int64_t{1} << 30;  // file numbers count modulo 2**30
constexpr std::size_t kNameUnits = 3;          // a packet name: count unit and 8 characters
constexpr std::size_t kHeadUnits = 6;          // what a walk reads of a packet first: name, N and two units
constexpr std::int64_t kMaxPacketData = 10;    // data units (with the count N) a "FELDOK" packet may have
constexpr std::int64_t kMaxExtendData = 64;    // data units of an "EXTEND" packet: 5 and a packed name
constexpr std::int64_t kBadFeldokPacket = -204;  // control information this library cannot read

std::int64_t packet_base(std::int64_t ifile) { return kPacketWords * (ifile - 1) + 1; }

std::string trimmed(std::string_view text) { return std::string(text.substr(0, platform::blank_trimmed_length(text))); }

// The opening modes of the status keywords (ICAT00's status codes); 0 for a keyword the library does not
// know, which ICAT00 refuses. EMPTY writes its packets as UNKNOWN does and opens as UNKNOWN does.
std::int64_t mode_of(std::string_view keyword) {
  struct Entry {
    std::string_view keyword;
    std::int64_t mode;
  };
  static constexpr Entry kModes[] = {{"NEW", kIstatNew},         {"OLD", kIstatOld},         {"ANY", kIstatUnknown},
                                     {"UNKNOWN", kIstatUnknown}, {"EMPTY", kIstatUnknown},   {"RESTART", kIstatOld},
                                     {"EXTEND", kIstatOld},      {"SCRATCH", kIstatScratch}, {"READ", kIstatRead}};
  for (const auto& e : kModes)
    if (e.keyword == keyword) return e.mode;
  return 0;
}

// The reason lines of a failed opening, by the status of ICAT00.
std::string_view reason_of(std::int64_t status) {
  switch (status) {
    case kOpenNoSpace: return "     File space not available.";
    case kOpenLocked: return "     File locked by another user.";
    case kOpenNotFound: return "     File not found.";
    case kOpenExists: return "     File already exist.";
    case kOpenNotCreated: return "     File could not be created.";
    case -14: return "     File specification in error.";
    case kOpenProtection: return "     File protection violation.";
    case -16: return "     File rename failed.";
    case kOpenNameTooLong: return "     File name too long.";
    case kOpenReadOnly: return "     File is protected or read only.";
    default: return {};
  }
}

void error_return(FileSystemContext& fs, PrintUnit& out, std::int64_t code) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM MAOP02 ***'//5X,'ERROR FLAG =',I8)", fs.IERR);
}

// The packet name of 8 characters at units[0..2] (blank when the count is not that of a packed text).
std::string packet_name(std::span<std::int32_t> units) {
  std::array<char, 8> name{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(name, nchar, units.first(kNameUnits), nword, 2);
  return trimmed(std::string_view(name.data(), name.size()));
}

// Units of one file's control information, read and written with the unit routines.
bool read_units(FileSystemContext& fs, std::int64_t ifile, std::int64_t u, std::span<std::int32_t> a) {
  std::int64_t ip = u;
  MARS02(fs, ifile, ip, static_cast<std::int64_t>(a.size()), a);
  return fs.IERR >= 0;
}

bool write_units(FileSystemContext& fs, std::int64_t ifile, std::int64_t& u, std::span<const std::int32_t> a) {
  MAWS02(fs, ifile, u, static_cast<std::int64_t>(a.size()), a);
  return fs.IERR >= 0;
}

// Writes the packet NAME followed by its data units (the first of them its count N) at unit u (advanced).
bool write_packet(FileSystemContext& fs, std::int64_t ifile, std::int64_t& u, std::string_view name,
                  std::span<const std::int32_t> data) {
  std::array<char, 8> text{};
  platform::assign_text(text, name);
  std::array<std::int32_t, kNameUnits> head{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, head, nword, 1);
  return write_units(fs, ifile, u, head) && write_units(fs, ifile, u, data);
}

// The data units of a first packet that carries the written length: as "FELDOK" for NSPI above 1
// (0, precision code, NSPI, the length as two units, a spare unit), else N = `short_count` with the length
// and the precision code (and, for "FELDOK", NSPI and a spare unit).
std::vector<std::int32_t> length_packet(std::int64_t nspi, std::int64_t precision, bool feldok) {
  const auto p = static_cast<std::int32_t>(precision);
  if (nspi > 1) return {static_cast<std::int32_t>(nspi + 5), 0, p, static_cast<std::int32_t>(nspi), 0, 0, 0};
  if (feldok) return {5, 0, p, static_cast<std::int32_t>(nspi), 0};
  return {3, 0, p};
}

// 64-bit values held in two units, low unit first.
std::int64_t joined(std::int32_t low, std::int32_t high) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
}

// The names of first packets that carry a written length: only such a packet gets a length written back,
// and an extension file must begin with one, so that a path named in a file can never be overwritten.
bool carries_length(std::string_view name) {
  return name == "FELDOK" || name == "SCRATCH" || name == "UNKNOWN" || name == "EMPTY";
}

// ---- the allocation accounts (CD-array 10) ----
constexpr std::int64_t kAccountArray = 10;
constexpr std::int64_t kAccountWords = 10;
constexpr std::int64_t kStoredAccount = 2;  // account status: kept in the file's "ALLOCATE" packet
// Words of an account that hold word pointers (slot, end, limit, lowest word).
constexpr std::int64_t kAccountISAV = 2;
constexpr std::int64_t kAccountIPSL1 = 3;
constexpr std::int64_t kAccountIPSL2 = 4;
constexpr std::array<std::int64_t, 4> kAccountPointers{3, 5, 6, 7};

// The accounts exist once the start has CD-array 10 on its Master-file and CD-file.
bool accounts_exist(const FileSystemContext& fs) {
  const CdStorage& cd = fs.start.cd;
  return fs.NCDA >= kAccountArray && cd.master_packet > 0 && cd.cd_packet > 0 &&
         packet_word(fs, cd.master_packet, packet::kMaxLength) != 0 &&
         packet_word(fs, cd.cd_packet, packet::kMaxLength) != 0;
}

// The ten words of file k's account.
std::array<std::int64_t, kAccountWords> read_account(FileSystemContext& fs, std::int64_t k) {
  std::array<std::int64_t, kAccountWords> a{};
  std::int64_t ip = kAccountWords * k + 1;
  NCDR01(fs, kAccountArray, ip, kAccountWords, a);
  return a;
}

// The units of the ten account words: `per` units a value, the low 32 bits first.
std::vector<std::int32_t> account_units(std::span<const std::int64_t> a, std::int64_t per) {
  std::vector<std::int32_t> units;
  for (const std::int64_t w : a) {
    units.push_back(static_cast<std::int32_t>(w & 0xFFFFFFFF));
    if (per >= 2) units.push_back(static_cast<std::int32_t>(static_cast<std::uint64_t>(w) >> 32));
    for (std::int64_t extra = 2; extra < per; ++extra) units.push_back(0);
  }
  return units;
}

// Writes the account of file `ifile` back at its ISAV when its status is 2. A file of one unit per word
// (its own NSPI 1 while the library's is 2) stores 4-byte values and unit pointers: each word pointer p
// goes back as the unit pointer (p - 1) x 2 + 1 of its first unit, and an empty slot as (0, 0), so that
// the widening on the next opening gives the same account. An ISAV that would put the words outside the
// first block is not used: nothing may be written over data.
void write_account(FileSystemContext& fs, std::int64_t ifile) {
  if (fs.IERR < 0 || !accounts_exist(fs)) return;
  std::array<std::int64_t, kAccountWords> a = read_account(fs, ifile);
  if (fs.IERR < 0 || a[0] != kStoredAccount) return;
  const std::int64_t nspi = std::max<std::int64_t>(fs.NSPI, 1);
  const std::int64_t own = packet_word(fs, packet_base(ifile), packet::kFileCode) / 1000;
  const bool narrow = own == 1 && nspi == 2;
  const std::int64_t per = narrow ? 1 : nspi;
  if (narrow) {
    auto& sl1 = a[kAccountIPSL1 - 1];
    auto& sl2 = a[kAccountIPSL2 - 1];
    if (sl2 <= sl1) sl1 = sl2 = 0;
    for (const std::int64_t r : kAccountPointers) {
      auto& p = a[static_cast<std::size_t>(r - 1)];
      if (p > 0) p = (p - 1) * nspi + 1;
    }
    if (sl2 > 0) sl2 = (sl2 - 1) * nspi + 1;
  }
  std::int64_t at = a[kAccountISAV - 1];
  const std::vector<std::int32_t> units = account_units(a, per);
  if (at < 1 || at + static_cast<std::int64_t>(units.size()) - 1 > nspi * fs.NWR) return;
  write_units(fs, ifile, at, units);
}

// ALMD03 for file `ifile` opened on unit IUNIT with the status keyword; IPU as ALMD03's. The limit handed
// over is the file's maximum length as opened (negative for a read-only file); ALMD03's conversion of it
// stays in the account and never changes the file's own maximum length. Without the accounts (fewer than
// 10 CD-arrays, or CD storage that is not on its two files) there is nothing to open: no packet is
// written and a packet met is passed over.
void open_account(FileSystemContext& fs, std::int64_t ifile, std::int64_t IUNIT, std::string_view keyword,
                  std::int64_t& IPU) {
  if (!accounts_exist(fs)) return;
  std::int64_t maxlen = packet_word(fs, packet_base(ifile), packet::kMaxLength);
  std::array<char, 8> status{};
  platform::assign_text(status, keyword);
  ALMD03(fs, ifile, fs.NWR, IUNIT, maxlen, status, IPU);
}

// One MAOP02 for file `ifile`; `forced_mode` > 0 is the mode of the file whose extension this is.
void open_md_file(FileSystemContext& fs, std::int64_t ifile, std::int64_t& NWS, std::int64_t IUNIT,
                  std::span<char> NAME, std::span<char> STATUS, std::int64_t forced_mode);

// The names a packet of the file control information can have.
bool packet_name_known(std::string_view name) {
  static constexpr std::string_view kNames[] = {"FELDOK",   "SCRATCH", "UNKNOWN", "EMPTY", "FILENAME",
                                                "ALLOCATE", "EXTEND",  "RESULTS", "IEXT",  "IEND"};
  for (const std::string_view n : kNames)
    if (n == name) return true;
  return false;
}

// Why a file opened OLD is refused: its words would otherwise be taken for data.
enum class Damage { kNone, kNoMdFile, kOtherByteOrder, kImpossibleLength };

// The bytes of a word in the reverse order.
std::int64_t reversed_word(std::int64_t w) {
  auto bits = static_cast<std::uint64_t>(w);
  std::uint64_t r = 0;
  for (int k = 0; k < 8; ++k, bits >>= 8) r = r << 8 | (bits & 0xFFu);
  return static_cast<std::int64_t>(r);
}

// Whether the first words of a file, as read, are those of a "FELDOK" packet written on a machine of the
// other byte order: the file holds its words as that machine's memory does, so each 8-byte word read here
// is the byte-reverse of the word written there, and the packet's count unit 2051 and its name "FELDOK  "
// appear only with each word turned round. (The byte-order test of the file layer looks for another
// layout, which the files of this library never have.)
bool feldok_words_reversed(std::span<const std::int64_t> words, std::int64_t nspi) {
  if (nspi != 2 || words.size() < 2) return false;
  std::array<std::int32_t, 4> units{};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::int64_t w = reversed_word(words[k]);
    units[2 * k] = static_cast<std::int32_t>(w & 0xFFFFFFFF);
    units[2 * k + 1] = static_cast<std::int32_t>(static_cast<std::uint64_t>(w) >> 32);
  }
  return units[0] == 2051 && packet_name(units) == "FELDOK";
}

// Reads the chain of packets of an OLD, EXTEND or READ file. Returns whether a "RESULTS" packet was met.
// `recorded` tells whether a "FELDOK" packet gave the length. With status OLD the walk stops at a first
// packet whose name is none of the packet names (but in a file found written in the other byte order,
// whose packets this library does not recognise) and at a recorded length below 0 or above the file's
// maximum length, and says so in `damage`.
bool read_control_information(FileSystemContext& fs, PrintUnit& out, std::int64_t ifile, std::int64_t& NWS,
                              std::int64_t IUNIT, std::span<char> NAME, std::span<char> STATUS,
                              std::string_view keyword, std::int64_t mode, bool& recorded, Damage& damage,
                              std::int64_t& impossible) {
  const std::int64_t INDT = packet_base(ifile);
  const std::int64_t nspi = std::max<std::int64_t>(fs.NSPI, 1);
  // The walk may read the whole first block; the recorded length is put in force when the walk is done,
  // so that a length recorded as 0 cannot stop the walk before it reaches the later packets.
  packet_word(fs, INDT, packet::kWrittenLength) = fs.NWR;
  const std::int64_t limit = nspi * fs.NWR;
  std::int64_t length = fs.NWR;
  bool results = false;
  std::set<std::int64_t> visited;
  std::int64_t u = 1;

  // A file whose "FELDOK" packet this library cannot read is left read-only, so that no close writes a
  // length into control information that was not understood.
  auto bad_feldok = [&]() {
    std::int64_t& kmax = packet_word(fs, INDT, packet::kMaxLength);
    if (kmax > 0) kmax = -kmax;
    platform::assign_text(STATUS, "ERROR");
    error_return(fs, out, -204);
    out.write("(' *** Integer data type in file:',I8)", ifile);
    const std::string_view text = " cannot be processed by this library version.";
    out.write("(A)", text);
    std::array<char, 46> line{};
    platform::assign_text(line, text);
    PRTL00(fs, line, static_cast<std::int64_t>(line.size()));
  };

  // A walk ends, as at an unknown name, at a packet beyond the first block or a count below 1.
  while (u >= 1 && u + static_cast<std::int64_t>(kHeadUnits) - 1 <= limit) {
    std::array<std::int32_t, kHeadUnits> head{};
    if (!read_units(fs, ifile, u, head)) break;
    std::array<std::int64_t, kHeadUnits / 2> words{};
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = joined(head[2 * k], head[2 * k + 1]);
    if (TXSW02(fs, ifile, words) > 0) {
      for (std::size_t k = 0; k < words.size(); ++k) {
        head[2 * k] = static_cast<std::int32_t>(words[k] & 0xFFFFFFFF);
        head[2 * k + 1] = static_cast<std::int32_t>(static_cast<std::uint64_t>(words[k]) >> 32);
      }
    }
    const std::string name = packet_name(head);
    if (keyword == "OLD" && u == 1 && !packet_name_known(name) && CioSwapMode(fs, 0, ifile) <= 0) {
      damage = feldok_words_reversed(words, nspi) ? Damage::kOtherByteOrder : Damage::kNoMdFile;
      return results;
    }
    const std::int64_t N = head[3];
    if (N < 1) break;
    const std::int64_t data_at = u + static_cast<std::int64_t>(kNameUnits);
    const std::int64_t next = data_at + N;
    // Data unit k (from 1, unit 1 being N) of the packet, once read.
    std::array<std::int32_t, kMaxExtendData> d{};
    auto read_data = [&](std::int64_t n) {
      if (data_at + n - 1 > limit) return false;
      return read_units(fs, ifile, data_at, std::span(d).first(static_cast<std::size_t>(n)));
    };
    auto unit = [&](std::size_t k) { return d[k - 1]; };

    if (name == "FELDOK") {
      if (N < 3 || N > kMaxPacketData) {
        bad_feldok();
        return results;
      }
      if (!read_data(N)) break;
      recorded = true;
      length = unit(2);
      packet_word(fs, INDT, packet::kFileCode) = unit(3);
      if (N == 3) {
        if (fs.NSPI != 0 && fs.NSPI != 1) {
          length = (static_cast<std::int64_t>(unit(2)) + 1) / fs.NSPI;
          packet_word(fs, INDT, packet::kFileCode) = 1000 + static_cast<std::int64_t>(unit(3));
        }
      } else if (unit(4) == fs.NSPI) {
        if (N >= 5 && unit(4) == 2) {
          packet_word(fs, INDT, packet::kFileCode) = 2000 + static_cast<std::int64_t>(unit(3));
          length = joined(unit(5), unit(6));
        }
      } else if (unit(4) == 1) {
        length = (static_cast<std::int64_t>(unit(2)) + 1) / nspi;
        packet_word(fs, INDT, packet::kFileCode) = 1000 + static_cast<std::int64_t>(unit(3));
      } else {
        bad_feldok();
        return results;
      }
      const std::int64_t kmax = packet_word(fs, INDT, packet::kMaxLength);
      if (keyword == "OLD" && (length < 0 || length > (kmax < 0 ? -kmax : kmax))) {
        damage = Damage::kImpossibleLength;
        impossible = length;
        return results;
      }
      if (keyword == "OLD" && (length <= next || length <= fs.NWR)) platform::assign_text(STATUS, "EMPTY");
    } else if (name == "FILENAME") {
    } else if (name == "ALLOCATE") {
      // The account of a file opened with a unit is read from the packet, which moves the walk past it.
      if (IUNIT > 0) {
        std::int64_t ipu = u;
        open_account(fs, ifile, IUNIT, keyword, ipu);
        if (fs.IERR < 0) break;
        u = ipu > u ? ipu : next;
        continue;
      }
    } else if (name == "EXTEND") {
      const std::int64_t n = std::min<std::int64_t>(N, kMaxExtendData);
      if (!read_data(n)) break;
      const bool read_only = keyword == "READ" || mode == kIstatRead;
      // The length up to which the file itself is used is taken only when it is positive: a length of 0
      // or below, which only damaged control information holds, would make the open file look closed (so
      // that no close writes it back or gives its handle up) or a read-only file writable.
      if (unit(2) > 0) packet_word(fs, INDT, packet::kMaxLength) = read_only ? -std::int64_t{unit(2)} : unit(2);
      std::int64_t nchar = 0, nword = 0;
      if (n > 5) TXPK02(NAME, nchar, std::span(d).subspan(5, static_cast<std::size_t>(n - 5)), nword, 2);
      else platform::blank_text(NAME);
      std::int64_t& link = packet_word(fs, INDT, packet::kExtension);
      const std::int64_t target = link < 0 ? -link / kPacketWords : 0;
      if (link >= 0 || target < 1 || target > fs.area.NMDF) {
        out.write("(/' Extension file control packet not defined.'/' Unable to open Extension file:',A)",
                  trimmed(std::string_view(NAME.data(), NAME.size())));
        packet_word(fs, INDT, packet::kWrittenLength) = length;
        error_return(fs, out, -7);
        return results;
      }
      link = -link;
      const std::int64_t ext = packet_base(target);
      if (packet_word(fs, ext, packet::kMaxLength) != 0) {
        packet_word(fs, INDT, packet::kWrittenLength) = length;
        out.write("(/' *** File is open, IFILE:',I8)", target);
        error_return(fs, out, -208);
        return results;
      }
      std::int64_t ext_nws = NWS;
      std::array<char, 8> ext_status{};
      platform::assign_text(ext_status, "EXTEND");
      open_md_file(fs, target, ext_nws, -packet_word(fs, ext, packet::kUnitIndex), NAME, ext_status, mode);
      if (fs.IERR < 0) {
        packet_word(fs, INDT, packet::kWrittenLength) = length;
        return results;
      }
      // An extension file must be an MD-file: its first packet carries a written length.
      std::array<std::int32_t, kNameUnits> ext_head{};
      const bool readable = read_units(fs, target, 1, ext_head);
      if (!readable || !carries_length(packet_name(ext_head))) {
        if (!readable) fs.IERR = 0;
        // Closed as a read-only file: nothing of it is written, and its buffers go back to the pool.
        std::int64_t& ext_kmax = packet_word(fs, ext, packet::kMaxLength);
        if (ext_kmax > 0) ext_kmax = -ext_kmax;
        MACL02(fs, target);
        link = -link;
        packet_word(fs, INDT, packet::kWrittenLength) = length;
        out.write("(/' Unable to open Extension file:',A)", trimmed(std::string_view(NAME.data(), NAME.size())));
        error_return(fs, out, -7);
        return results;
      }
    } else if (name == "RESULTS") {
      results = true;
      if (fs.IPSWMD > 0) out.write("(5X,'MD-FILE',I5,' Is Feldok direct access Results file.')", ifile);
    } else if (name == "IEXT") {
      if (N < 3 || !read_data(std::min<std::int64_t>(N, 4))) break;
      const std::int64_t target = nspi > 1 && N >= 4 ? joined(unit(3), unit(4)) : unit(3);
      // A chain that comes back to a packet already visited would never end.
      if (!visited.insert(target).second) break;
      u = target;
      continue;
    } else {
      break;
    }
    u = next;
  }
  if (fs.IERR >= 0) packet_word(fs, INDT, packet::kWrittenLength) = length;
  return results;
}

// The restart walk: the "FELDOK" packet without the checks of its count, up to an "ALLOCATE" packet.
void restart_walk(FileSystemContext& fs, std::int64_t ifile, std::int64_t IUNIT, std::span<char> STATUS) {
  const std::int64_t INDT = packet_base(ifile);
  const std::int64_t limit = std::max<std::int64_t>(fs.NSPI, 1) * fs.NWR;
  packet_word(fs, INDT, packet::kWrittenLength) = fs.NWR;
  std::int64_t length = fs.NWR;
  std::int64_t u = 1;
  while (u + static_cast<std::int64_t>(kHeadUnits) - 1 <= limit) {
    std::array<std::int32_t, kHeadUnits> head{};
    if (!read_units(fs, ifile, u, head)) break;
    const std::string name = packet_name(head);
    const std::int64_t N = head[3];
    if (N < 1) break;
    const std::int64_t next = u + static_cast<std::int64_t>(kNameUnits) + N;
    if (name == "FELDOK") {
      std::array<std::int32_t, kMaxPacketData> d{};
      const std::int64_t n = std::min<std::int64_t>(N, kMaxPacketData);
      if (u + 2 + n > limit || !read_units(fs, ifile, u + 3, std::span(d).first(static_cast<std::size_t>(n)))) break;
      if (N >= 5 && d[3] == 2) {
        packet_word(fs, INDT, packet::kFileCode) = 2000 + static_cast<std::int64_t>(d[2]);
        length = joined(d[4], d[5]);
      } else {
        packet_word(fs, INDT, packet::kFileCode) = d[2];
        length = n >= 2 ? d[1] : 0;
      }
      if (length <= next) platform::assign_text(STATUS, "EMPTY");
    } else if (name == "FILENAME") {
    } else {
      // "ALLOCATE" hands the account over (IUNIT > 0) and ends the walk; any other name ends it too.
      if (name == "ALLOCATE" && IUNIT > 0) {
        std::int64_t ipu = u;
        open_account(fs, ifile, IUNIT, "RESTART", ipu);
      }
      break;
    }
    u = next;
  }
  if (fs.IERR >= 0) packet_word(fs, INDT, packet::kWrittenLength) = length;
}

// Warns when the recorded length of a file opened OLD, EXTEND or READ lies beyond its end, and marks the
// file for the pool: the words it lacks are no data, and reading them is an error (never IZERO).
void check_recorded_length(FileSystemContext& fs, std::int64_t INDT, std::int64_t block, std::string_view name) {
  const std::int64_t length = packet_word(fs, INDT, packet::kWrittenLength);
  const std::int64_t end = std::max<std::int64_t>(packet_word(fs, INDT, packet::kFileEnd), 0);
  const std::int64_t rounded = block > 0 ? (end + block - 1) / block * block : end;
  if (length <= rounded) return;
  fs.cut_short.insert(INDT + packet::kNextBuffer);
  frame::MSGPUT(fs.fc, "MD-file " + std::string(name) + " is shorter than its recorded length:");
  frame::MSGPUT(fs.fc, "recorded length " + std::to_string(length) + " words, file length " + std::to_string(end) +
                           " words");
  frame::MSGUSE(fs.fc, 2);
}

// A file opened OLD whose control information no MD-file can have: -204 with the error-return lines
// and a line naming the file; the file is closed as a read-only file (nothing of it written, its buffers
// back in the pool) and its packet left free for another attempt.
void refuse_damaged(FileSystemContext& fs, PrintUnit& out, std::int64_t ifile, std::string_view name,
                    std::span<char> STATUS, Damage damage, std::int64_t length) {
  const std::int64_t INDT = packet_base(ifile);
  std::int64_t& kmax = packet_word(fs, INDT, packet::kMaxLength);
  if (kmax > 0) kmax = -kmax;
  const std::int64_t saved = fs.IERR;
  MACL02(fs, ifile);
  if (fs.IERR > 0) fs.IERR = saved;
  for (std::int64_t r = packet::kFileCode; r <= packet::kWrittenLength; ++r) packet_word(fs, INDT, r) = 0;
  platform::assign_text(STATUS, "ERROR");
  error_return(fs, out, kBadFeldokPacket);
  if (damage == Damage::kOtherByteOrder) {
    out.write("(' *** MD-file ',A,' was written on a machine of the other byte order:"
              " such a file crosses as .JXT or .JXB.')",
              name);
  } else if (damage == Damage::kNoMdFile) {
    out.write("(' *** File ',A,' is no MD-file: its first packet has none of the packet names.')", name);
  } else {
    out.write("(' *** MD-file ',A,' is damaged: recorded length',I21,' words.')", name, length);
  }
}

void open_md_file(FileSystemContext& fs, std::int64_t ifile, std::int64_t& NWS, std::int64_t IUNIT,
                  std::span<char> NAME, std::span<char> STATUS, std::int64_t forced_mode) {
  PrintUnit out(fs);
  const std::string keyword = trimmed(std::string_view(STATUS.data(), STATUS.size()));
  std::int64_t mode = forced_mode > 0 ? forced_mode : mode_of(keyword);
  const std::int64_t INDT = packet_base(ifile);

  // A file with a maximum length is open, whatever its written length: opening it again would lose its
  // handle.
  if (packet_word(fs, INDT, packet::kMaxLength) != 0) {
    out.write("(/' *** File is open, IFILE:',I8)", ifile);
    error_return(fs, out, -208);
    return;
  }
  if (NWS == 0) {
    out.write("(5X,'*** NWS=0 I=',I4,' ILLEGAL FOR STANDARD VERSION ***')", ifile);
    error_return(fs, out, -206);
    return;
  }
  const std::int64_t block = NWS < 0 ? -NWS : (NWS == 1 ? fs.NWR : NWS);
  const std::string name = trimmed(std::string_view(NAME.data(), NAME.size()));

  if (keyword == "NEW") {
    const std::int64_t renamed = DAOP00(fs, name, kIstatNew);
    if (renamed != 0) {
      out.write("(5X,'RENAME failed, IER = ',I10)", renamed);
      error_return(fs, out, -205);
      return;
    }
  }

  std::int64_t max_length = 0;
  std::int64_t istat = mode;
  const std::int64_t unit = IUNIT < 0 ? -IUNIT : IUNIT;
  const std::int64_t status = ICAT00(fs, INDT, block, max_length, unit, name, istat, kDirectAccess);
  if (status < 0) {
    fs.IERR = status;
    if (fs.IPSWMD != -1) {
      out.write("(5X,' *** MD-FILE',I5,' NOT OPENED. UNIT',I4,' INDEX',I4,' STATUS:',I8)", ifile, unit, INDT,
                status);
      out.write("(17X,' NAME   ',A)", name);
      out.write("(17X,' STATUS ',A)", keyword);
    }
    const std::string_view reason = reason_of(status);
    if (!reason.empty()) out.write("(A)", reason);
    platform::assign_text(STATUS, "ERROR");
    for (std::int64_t r = packet::kFileCode; r <= packet::kWrittenLength; ++r) packet_word(fs, INDT, r) = 0;
    return;
  }
  if (fs.IPSWMD >= 0) {
    out.write("(5X,'MD-FILE',I5,' OPENED ON UNIT',I4,' WITH INDEX',I4,' MAX LENGTH=',I15,' WORDS',"
              "' AND BLOCKSIZE=',I6)",
              ifile, unit, INDT, max_length, block);
    out.write("(17X,' NAME   ',A)", name);
    out.write("(17X,' STATUS ',A)", keyword);
  }
  NWS = NWS == 1 ? 1 : (NWS < 0 ? -block : block);
  packet_word(fs, INDT, packet::kOpenedBy) = -1;
  if (packet_word(fs, INDT, packet::kFileCode) == 0) packet_word(fs, INDT, packet::kFileCode) = fs.NIPRL;
  packet_word(fs, INDT, packet::kBlockCode) = NWS;
  packet_word(fs, INDT, packet::kMaxLength) = max_length;
  packet_word(fs, INDT, packet::kUnitIndex) = INDT;
  packet_word(fs, INDT, packet::kPreviousBuffer) = INDT + packet::kNextBuffer;
  packet_word(fs, INDT, packet::kNextBuffer) = INDT + packet::kNextBuffer;
  packet_word(fs, INDT, packet::kWrittenLength) = 0;
  if (max_length == kSequentialMaxLength) {
    out.write("(/' *** ADDRESSABLE FILE ON MAGNETIC TAPE',' ILLEGAL FOR STANDARD VERSION ***')");
    error_return(fs, out, -203);
    return;
  }

  if (istat == kIstatRead && mode == kIstatOld) {
    frame::MSGPUT(fs.fc, "Only Reading is allowed from existing file " + name);
    frame::MSGUSE(fs.fc, 2);
    mode = kIstatRead;
  }
  if (keyword == "READ" || mode == kIstatRead)
    packet_word(fs, INDT, packet::kMaxLength) = -packet_word(fs, INDT, packet::kMaxLength);
  if (NWS < 0) return;

  std::int64_t& code = packet_word(fs, INDT, packet::kFileCode);
  const std::int64_t precision = code % 1000;
  // The "ALLOCATE" packet of a file opened with a unit, written at u (advanced past it).
  auto account = [&](std::int64_t& u) {
    if (IUNIT > 0) open_account(fs, ifile, IUNIT, keyword, u);
    return fs.IERR >= 0;
  };
  if (keyword == "OLD" || keyword == "EXTEND" || keyword == "READ") {
    bool recorded = false;
    Damage damage = Damage::kNone;
    std::int64_t impossible = 0;
    const bool results = read_control_information(fs, out, ifile, NWS, IUNIT, NAME, STATUS, keyword, mode,
                                                  recorded, damage, impossible);
    if (damage != Damage::kNone) {
      refuse_damaged(fs, out, ifile, name, STATUS, damage, impossible);
      return;
    }
    if (results) platform::assign_text(STATUS, "RESULTS");
    if (fs.IERR >= 0 && recorded) check_recorded_length(fs, INDT, block, name);
  } else if (keyword == "RESTART") {
    restart_walk(fs, ifile, IUNIT, STATUS);
  } else if (keyword == "NEW") {
    std::int64_t u = 1;
    const auto feldok = length_packet(fs.NSPI, precision, true);
    std::array<std::int32_t, 21> packed{};
    std::int64_t nchar = 0, nword = 0;
    std::string shown = name;
    TXPK02(shown, nchar, packed, nword, 1);
    std::vector<std::int32_t> filename{static_cast<std::int32_t>(nword + 1)};
    filename.insert(filename.end(), packed.begin(), packed.begin() + nword);
    const std::array<std::int32_t, 5> iend{5, 0, 0, 0, 0};
    if (write_packet(fs, ifile, u, "FELDOK", feldok) && write_packet(fs, ifile, u, "FILENAME", filename) &&
        account(u) &&
        write_packet(fs, ifile, u, "IEND", iend)) {
      platform::assign_text(STATUS, "EMPTY");
    }
    code = 1000 * fs.NSPI + precision;
  } else if (keyword == "SCRATCH" || keyword == "UNKNOWN" || keyword == "EMPTY") {
    std::int64_t u = 1;
    const auto first = length_packet(fs.NSPI, precision, false);
    const std::array<std::int32_t, 5> iend{5, 0, 0, 0, 0};
    if (write_packet(fs, ifile, u, keyword, first) &&
        account(u) &&
        write_packet(fs, ifile, u, "IEND", iend))
      platform::assign_text(STATUS, "EMPTY");
    code = 1000 * fs.NSPI + precision;
  }
}

// Writes the written length of file `ifile` into the packet at unit u of its control information (the data
// units d as read): N <= 3 or a file of one unit per word: unit 2 := NSPI x length; two units per word:
// units 5 and 6 := the length as 64 bits.
void write_length(FileSystemContext& fs, std::int64_t ifile, std::int64_t u, std::span<const std::int32_t> d,
                  std::int64_t N) {
  const std::int64_t length = packet_word(fs, packet_base(ifile), packet::kWrittenLength);
  if (N >= 2 && (N <= 3 || (N >= 4 && d[3] == 1))) {
    std::int64_t at = u + 4;
    const std::array<std::int32_t, 1> v{static_cast<std::int32_t>(fs.NSPI * length)};
    write_units(fs, ifile, at, v);
  } else if (N >= 6 && d[3] == 2) {
    std::int64_t at = u + 7;
    const std::array<std::int32_t, 2> v{static_cast<std::int32_t>(length & 0xFFFFFFFF),
                                        static_cast<std::int32_t>(static_cast<std::uint64_t>(length) >> 32)};
    write_units(fs, ifile, at, v);
  }
}

// Whether file `ifile` may get its control information written: open for writing (never a read-only
// file), buffered with control information, and written beyond the packets' words.
bool takes_control_information(FileSystemContext& fs, std::int64_t ifile) {
  const std::int64_t INDT = packet_base(ifile);
  return packet_word(fs, INDT, packet::kMaxLength) > 0 && packet_word(fs, INDT, packet::kBlockCode) >= 0 &&
         packet_word(fs, INDT, packet::kWrittenLength) >= 6;
}

// The head of the packet at unit u: its name, and its count N with up to 6 data units in d (d[0] = N).
bool read_packet_head(FileSystemContext& fs, std::int64_t ifile, std::int64_t u, std::string& name,
                      std::array<std::int32_t, 6>& d) {
  std::array<std::int32_t, kNameUnits + 6> units{};
  if (!read_units(fs, ifile, u, units)) return false;
  name = packet_name(units);
  std::copy(units.begin() + kNameUnits, units.end(), d.begin());
  return true;
}

}  // namespace

void MAOP02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& NWS, std::int64_t IUNIT, std::span<char> NAME,
            std::span<char> STATUS) {
  if (fs.IERR < 0) return;
  const std::int64_t ifile = IFILE % kFileNumberBits;
  if (ifile < 1 || ifile > fs.area.NMDF) {
    PrintUnit out(fs);
    out.write("(/' *** FILE NUMBER IS WRONG',I8,' MAXIMUM',I8)", ifile, fs.area.NMDF);
    error_return(fs, out, -202);
    return;
  }
  open_md_file(fs, ifile, NWS, IUNIT, NAME, STATUS, 0);
}

void write_control_information(FileSystemContext& fs, std::int64_t u) {
  if (fs.IERR < 0 || u < 1 || u > fs.area.NMDF || !takes_control_information(fs, u)) return;
  std::string name;
  std::array<std::int32_t, 6> d{};
  const std::int64_t saved = fs.IERR;
  if (!read_packet_head(fs, u, 1, name, d)) {
    fs.IERR = saved;
    return;
  }
  if (carries_length(name)) write_length(fs, u, 1, d, d[0]);
  write_account(fs, u);
}

void write_control_information_walk(FileSystemContext& fs, std::int64_t u) {
  if (fs.IERR < 0 || u < 1 || u > fs.area.NMDF || !takes_control_information(fs, u)) return;
  const std::int64_t limit = std::max<std::int64_t>(fs.NSPI, 1) *
                             std::min(packet_word(fs, packet_base(u), packet::kWrittenLength), fs.NWR);
  const std::int64_t saved = fs.IERR;
  std::int64_t at = 1;
  bool first = true;
  while (at >= 1 && at + 8 <= limit) {
    std::string name;
    std::array<std::int32_t, 6> d{};
    if (!read_packet_head(fs, u, at, name, d)) {
      fs.IERR = saved;
      return;
    }
    const std::int64_t N = d[0];
    if (N < 1) return;
    if (name == "FELDOK" || name == "SCRATCH" || (first && carries_length(name))) {
      write_length(fs, u, at, d, N);
    } else if (name == "FILENAME" || name == "UNKNOWN") {
    } else {
      // "ALLOCATE" gets the account back and ends the walk, as does any other name.
      if (name == "ALLOCATE") write_account(fs, u);
      return;
    }
    first = false;
    at += static_cast<std::int64_t>(kNameUnits) + N;
  }
}

}  // namespace feldok

namespace feldok {

void SCRP02(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX) {
  (void)NWR;
  (void)MMDFU;
  (void)LMAX;
  if (fs.IERR < 0) return;
  const bool accounts = accounts_exist(fs);
  const std::int64_t nspi = std::max<std::int64_t>(fs.NSPI, 1);
  const std::array<std::int32_t, 5> iend{5, 0, 0, 0, 0};
  for (std::int64_t i = 1; i <= fs.NMDF; ++i) {
    const std::int64_t INDT = packet_base(i);
    if (packet_word(fs, INDT, packet::kMaxLength) == 0 || packet_word(fs, INDT, packet::kBlockCode) < 0) continue;
    std::int64_t u = 1;
    const std::array<std::int32_t, 6> scratch{6,
                                              static_cast<std::int32_t>(packet_word(fs, INDT, packet::kWrittenLength)),
                                              static_cast<std::int32_t>(packet_word(fs, INDT, packet::kFileCode)),
                                              static_cast<std::int32_t>(nspi),
                                              0,
                                              0};
    if (!write_packet(fs, i, u, "SCRATCH", scratch)) return;
    if (accounts) {
      const std::array<std::int64_t, kAccountWords> a = read_account(fs, i);
      if (fs.IERR < 0) return;
      if (a[0] > 0) {
        std::vector<std::int32_t> data{static_cast<std::int32_t>(kAccountWords * nspi + 1)};
        const std::vector<std::int32_t> units = account_units(a, nspi);
        data.insert(data.end(), units.begin(), units.end());
        if (!write_packet(fs, i, u, "ALLOCATE", data)) return;
      }
    }
    if (!write_packet(fs, i, u, "IEND", iend)) return;
  }
}

}  // namespace feldok
