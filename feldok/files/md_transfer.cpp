#include "feldok/files/md_transfer.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

constexpr std::int64_t kFileCodeScale = 1000;    // per-file code: 1000 x NSPI + precision code
constexpr std::int64_t kConversionUnits = 1024;  // integers converted by one MARI02 / MAWI02 call
constexpr std::int64_t kFillWords = 1024;        // MDCI02's block
constexpr std::int64_t kLargeTransfer = 10000;   // MAWT02 reports writes of this many values with IPSWMD >= 1

// IERR of the routines.
constexpr std::int64_t kErrPool = -1;
constexpr std::int64_t kErrArgument = -2;
constexpr std::int64_t kErrOutside = -3;
constexpr std::int64_t kErrLimit = -4;
constexpr std::int64_t kErrSector = -5;
constexpr std::int64_t kErrDirect = -6;
constexpr std::int64_t kErrExtend = -7;
constexpr std::int64_t kErrControl = -8;
constexpr std::int64_t kErrConvert = -9;
constexpr std::int64_t kErrNotOpen = -218;
constexpr std::int64_t kErrProtected = -219;

// Operation codes of the trace record.
constexpr std::int64_t kTraceError = 3;
constexpr std::int64_t kTraceWrite = 4;
constexpr std::int64_t kTraceRead = 5;

// One call of a routine, for its trace lines and its error block.
struct Call {
  std::string_view name;
  std::int64_t IFILE;
  std::int64_t pointer;
  std::int64_t NW;
  bool write;
};

// What went wrong: the routine's IERR, the transfer status and the packet concerned (for the messages).
struct Failure {
  std::int64_t code = 0;  // 0: no failure
  std::int64_t ist = 0;
  std::int64_t indt = 0;
};

std::int64_t indt_of(std::int64_t IFILE) { return kPacketWords * (IFILE - 1) + 1; }

bool file_number_ok(const FileSystemContext& fs, std::int64_t IFILE) { return IFILE >= 1 && IFILE <= fs.NMDF; }

// The 19 words of one IO packet, checked once: word r (1..19) of the packet with base INDT.
class PacketView {
 public:
  PacketView(FileSystemContext& fs, std::int64_t INDT) : words_(fs.IA.span(INDT + 1, kPacketWords)) {}
  std::int64_t& operator()(std::int64_t r) const { return words_[static_cast<std::size_t>(r - 1)]; }

 private:
  std::span<std::int64_t> words_;
};

// The caller's array must hold the n elements the call moves (checked in every build).
template <class T>
void require_elements(std::span<T> A, std::int64_t n, const char* routine) {
  if (n < 0 || static_cast<std::uint64_t>(n) > A.size()) {
    const std::int64_t index[1] = {n};
    const std::int32_t extent[1] = {static_cast<std::int32_t>(std::min<std::size_t>(A.size(), INT32_MAX))};
    platform::index_outside(routine, index, extent);
  }
}

// Units of a word: the library keeps two 4-byte units in a word, the first one its low 32 bits (the first
// four bytes of the word in the file); a library of one unit per word keeps the unit sign-extended.
std::int64_t units_per_word(const FileSystemContext& fs) { return fs.NSPI == 1 ? 1 : 2; }

std::int32_t unit_of(std::int64_t w, std::int64_t j) {
  const auto bits = static_cast<std::uint64_t>(w);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(j == 0 ? bits : bits >> 32));
}

std::int64_t with_unit(std::int64_t w, std::int64_t j, std::int32_t u, std::int64_t n) {
  if (n == 1) return u;
  const auto bits = static_cast<std::uint64_t>(w);
  const auto unit = static_cast<std::uint64_t>(static_cast<std::uint32_t>(u));
  const std::uint64_t merged =
      j == 0 ? (bits & 0xFFFFFFFF00000000ULL) | unit : (bits & 0x00000000FFFFFFFFULL) | (unit << 32);
  return static_cast<std::int64_t>(merged);
}

// ---- lines ---------------------------------------------------------------------------------------------

std::int64_t written_length_of(FileSystemContext& fs, std::int64_t IFILE) {
  return file_number_ok(fs, IFILE) ? packet_word(fs, indt_of(IFILE), packet::kWrittenLength) : 0;
}

void entering_line(FileSystemContext& fs, PrintUnit& out, const Call& c, bool blank_before) {
  if (c.write) {
    out.write(blank_before ? "(/5X,'ENTERING ',A,': ','IFILE=',I4,'  IPT=',I12,'  NW=',I10,'  MRC=',I12)"
                           : "(5X,'ENTERING ',A,': ','IFILE=',I4,'  IPT=',I12,'  NW=',I10,'  MRC=',I12)",
              c.name, c.IFILE, c.pointer, c.NW, written_length_of(fs, c.IFILE));
  } else {
    out.write(blank_before ? "(/5X,'ENTERING ',A,' : IFILE=',I4,' IPT=',I15,' NW=',I8)"
                           : "(5X,'ENTERING ',A,' : IFILE=',I4,' IPT=',I15,' NW=',I8)",
              c.name, c.IFILE, c.pointer, c.NW);
  }
}

// The trace lines on entry and on the way out: reads with IPSWMD > 0, writes with IPSWMD >= 2.
bool traced(const FileSystemContext& fs, const Call& c) { return c.write ? fs.IPSWMD >= 2 : fs.IPSWMD > 0; }

void enter(FileSystemContext& fs, const Call& c) {
  if (!traced(fs, c)) return;
  PrintUnit out(fs);
  entering_line(fs, out, c, !c.write);
}

void leave(FileSystemContext& fs, const Call& c, std::int64_t pointer) {
  if (!traced(fs, c)) return;
  PrintUnit out(fs);
  if (c.write) {
    out.write("(5X,'LEAVING ',A,' : IPT=',I12)", c.name, pointer);
  } else {
    out.write("(/5X,'LEAVING ',A,' : IPT=',I15)", c.name, pointer);
  }
}

// The error block: IERR (unless a lower layer has set it already), the routine's message, the flag and
// the arguments; the trace is dumped while IPSWMD is positive.
void fail(FileSystemContext& fs, const Call& c, const Failure& f) {
  if (fs.IERR >= 0) fs.IERR = f.code;
  PrintUnit out(fs);
  out.write("(///' *** ERROR RETURN FROM ',A,' ***')", c.name);
  switch (f.code) {
    case kErrArgument: out.write("(5X,'Error in input argument.')"); break;
    case kErrOutside: out.write("(5X,'Attempt to read outside written data.')"); break;
    case kErrLimit: out.write("(5X,'Attempt to write outside file limit.')"); break;
    case kErrSector: out.write("(5X,'Pointer is not a sector boundary on direct transfer.')"); break;
    case kErrDirect: out.write("(5X,'Error status from direct transfer routine.',I8)", f.ist); break;
    case kErrExtend:
      out.write("(5X,'Unable to increase file size. ','IST=',I8,' INDF=',I5,' MRC=',I12,'KMAX=',I12)", f.ist,
                packet_word(fs, f.indt, packet::kUnitIndex), packet_word(fs, f.indt, packet::kWrittenLength),
                packet_word(fs, f.indt, packet::kMaxLength));
      break;
    case kErrControl: out.write("(5X,'Error in file control information.')"); break;
    case kErrConvert: out.write("(5X,'Unable to convert integer data.')"); break;
    case kErrNotOpen: out.write("(5X,'File is not open. IFILE',I4)", c.IFILE); break;
    case kErrProtected: out.write("(5X,'File is protected against writing. IFILE=',I4)", c.IFILE); break;
    default: break;
  }
  out.write("(/5X,'ERROR FLAG =',I3)", fs.IERR);
  entering_line(fs, out, c, false);
  fs.trace.op = kTraceError;
  if (fs.IPSWMD > 0) IBTR02(fs, 1);
}

// ---- pointer arithmetic, checked before use --------------------------------------------------------------

// The first file word t of value IPT and the word count of NW values s words wide; false when it would
// overflow (or t is not positive).
bool word_range(std::int64_t IPT, std::int64_t NW, std::int64_t s, std::int64_t& t, std::int64_t& words) {
  std::int64_t offset = 0;
  std::int64_t last = 0;
  if (IPT <= 0) return false;
  if (__builtin_mul_overflow(IPT - 1, s, &offset) || __builtin_add_overflow(offset, 1, &t)) return false;
  if (__builtin_mul_overflow(NW, s, &words) || __builtin_add_overflow(t, words - 1, &last)) return false;
  return true;
}

// The file words of a transfer of c.NW values from value IPT into or out of `values` values: the
// file's precision code s, the first word t and the word count. A precision code of 0 or below gives no
// word position and would divide the pointer returned by 0: refused for reads as for writes. A file
// whose code claims integers of several words (none of this library's files does) needs more words than
// the caller's values hold: the file's control information is damaged, not the call. False, with the
// failure reported, when the transfer cannot be made.
bool value_words(FileSystemContext& fs, const Call& c, std::int64_t indt, std::int64_t IPT, std::size_t values,
                 std::int64_t& s, std::int64_t& t, std::int64_t& words) {
  s = packet_word(fs, indt, packet::kFileCode) % kFileCodeScale;
  if (s <= 0) {
    fail(fs, c, {kErrControl});
    return false;
  }
  if (!word_range(IPT, c.NW, s, t, words)) {
    fail(fs, c, {kErrArgument});
    return false;
  }
  if (s > 1 && static_cast<std::uint64_t>(words) > values) {
    fail(fs, c, {kErrControl});
    return false;
  }
  return true;
}

// The words that units IP .. IP + NW - 1 touch: first word w1, last word wl, last unit.
struct UnitRange {
  std::int64_t w1 = 0;
  std::int64_t wl = 0;
  std::int64_t last = 0;
  std::int64_t words() const { return wl - w1 + 1; }
};

bool unit_range(std::int64_t IP, std::int64_t NW, std::int64_t n, UnitRange& r) {
  if (IP <= 0 || __builtin_add_overflow(IP, NW - 1, &r.last)) return false;
  r.w1 = (IP - 1) / n + 1;
  r.wl = (r.last - 1) / n + 1;
  return true;
}

// ---- the files of a chain ------------------------------------------------------------------------------

enum class Place { Found, End, Damaged };

// Moves (indt, lt) along the extension files until word lt lies within the file's KMAX. Writing, a file
// whose KMAX is not positive ends the chain. Links that name no MD-file, or more links than MD-files,
// are damaged control information.
Place locate(FileSystemContext& fs, std::int64_t& indt, std::int64_t& lt, bool writing) {
  for (std::int64_t hops = 0;; ++hops) {
    const std::int64_t kmax_word = packet_word(fs, indt, packet::kMaxLength);
    if (kmax_word == INT64_MIN) return Place::Damaged;
    if (writing && kmax_word <= 0) return Place::End;
    const std::int64_t kmax = kmax_word < 0 ? -kmax_word : kmax_word;
    if (lt <= kmax) return Place::Found;
    const std::int64_t link = packet_word(fs, indt, packet::kExtension);
    if (link <= 0) return Place::End;
    if (hops >= fs.NMDF || link % kPacketWords != 0 || !file_number_ok(fs, link / kPacketWords)) {
      return Place::Damaged;
    }
    std::int64_t next = 0;
    if (__builtin_add_overflow(lt - kmax, fs.NWR, &next)) return Place::Damaged;
    indt = link - (kPacketWords - 1);
    lt = next;
  }
}

std::int64_t max_length_of(FileSystemContext& fs, std::int64_t indt) {
  const std::int64_t k = packet_word(fs, indt, packet::kMaxLength);
  return k < 0 ? -k : k;
}

// A direct transfer of m words at word lt of an unbuffered file (whole sectors of |code| words; a write's
// last sector is made up with IZERO by the file layer). The transfer state (word 11, when not negative)
// holds the words the last transfer was to move; the file layer's count must agree with it at the next
// transfer.
Failure direct_transfer(FileSystemContext& fs, const Call& c, std::int64_t indt, bool write, std::int64_t lt,
                        std::int64_t m, std::span<std::int64_t> a) {
  const std::int64_t sector = -packet_word(fs, indt, packet::kBlockCode);
  if ((lt - 1) % sector != 0) return {kErrSector, 0, indt};
  const std::int64_t indf = packet_word(fs, indt, packet::kUnitIndex);
  std::int64_t& state = packet_word(fs, indt, packet::kOpenedBy);
  if (state > 0) {
    const std::int64_t moved = ICHK00(fs, indf, indt);
    if (moved != state) {
      PrintUnit out(fs);
      out.write("(/' *** WARNING FROM ',A,' ***'//5X,' Incomplete asynchronous transfer from MD-file',I3,"
                "' FILE IDENTIFIER',I8,' STATUS=',I8,' NWTR=',I8)",
                c.name, c.IFILE, packet_word(fs, indt, packet::kHandle), moved, state);
    }
    state = 0;
  }
  if (state >= 0) {
    state = write ? (m - 1) / sector * sector + sector : m;
    ICLR00(fs, indf);
  }
  fs.trace = PoolTrace{write ? kTraceWrite : kTraceRead, indt + packet::kNextBuffer, m, lt - 1, 1, 0, 0};
  if (fs.IPSWMD != 0) IBTR02(fs, 0);
  const std::int64_t r = write ? IOUT00(fs, indf, m, a, lt - 1, indt) : IINP00(fs, indf, m, a, lt - 1, indt);
  fs.trace.IST = r;
  if (write && r == kTransferNoSpace) return {kErrExtend, r, indt};
  // A read that brings fewer words than asked (a file cut short) fails as well: the caller's words would
  // otherwise keep what they held.
  if (r <= 0 || r < m) return {kErrDirect, r, indt};
  if (write) {
    std::int64_t& mrc = packet_word(fs, indt, packet::kWrittenLength);
    mrc = std::max(mrc, lt + m - 1);
  }
  return {};
}

// A failed read through the pool: words that the file does not hold (cut short of its recorded length)
// fail as an unbuffered read of them does, with -6; any other failure of the pool is -1.
Failure pool_failure(std::int64_t r, std::int64_t indt) {
  return {r == kPoolBeyondFileEnd ? kErrDirect : kErrPool, r, indt};
}

// m words at word lt of the one file indt, through the pool or directly.
Failure read_segment(FileSystemContext& fs, const Call& c, std::int64_t indt, std::int64_t lt, std::int64_t m,
                     std::span<std::int64_t> dst) {
  const std::int64_t code = packet_word(fs, indt, packet::kBlockCode);
  if (code > 0) {
    std::int64_t ip = lt;
    const std::int64_t r = IBRD02(fs, indt + packet::kNextBuffer, m, dst.first(static_cast<std::size_t>(m)), ip);
    if (r != m) return pool_failure(r, indt);
    return {};
  }
  if (code < 0 && code != INT64_MIN) return direct_transfer(fs, c, indt, false, lt, m, dst);
  return {kErrControl, 0, indt};  // a memory-held file, which no open of this library makes
}

Failure write_segment(FileSystemContext& fs, const Call& c, std::int64_t indt, std::int64_t lt, std::int64_t m,
                      std::span<const std::int64_t> src) {
  const std::int64_t code = packet_word(fs, indt, packet::kBlockCode);
  const auto words = src.first(static_cast<std::size_t>(m));
  if (code > 0) {
    std::int64_t ip = lt;
    const std::int64_t r = IBWT02(fs, indt + packet::kNextBuffer, m, words, ip);
    if (r == m) return {};
    if (r == kTransferNoSpace || fs.IERR == kTransferNoSpace) return {kErrExtend, r, indt};
    return {kErrPool, r, indt};
  }
  if (code < 0 && code != INT64_MIN) {
    // IOUT00 takes the words of a write as they are and never changes them.
    const std::span<std::int64_t> out(const_cast<std::int64_t*>(words.data()), words.size());
    return direct_transfer(fs, c, indt, true, lt, m, out);
  }
  return {kErrControl, 0, indt};
}

// n words from word t of file IFILE and its extension files. Beyond KMAX of the last file the read fails
// with `beyond`; within a file's KMAX but beyond its written data with -3. The words between the written
// length and KMAX are the file's own, never the extension's: going on into the extension there would
// hand out the extension's control information as data.
Failure read_words(FileSystemContext& fs, const Call& c, std::int64_t IFILE, std::int64_t t, std::int64_t n,
                   std::span<std::int64_t> dst, std::int64_t beyond) {
  std::int64_t indt = indt_of(IFILE);
  std::int64_t lt = t;
  std::size_t pos = 0;
  while (n > 0) {
    const Place place = locate(fs, indt, lt, false);
    if (place == Place::End) return {beyond, 0, indt};
    if (place == Place::Damaged) return {kErrControl, 0, indt};
    const std::int64_t end = std::min(packet_word(fs, indt, packet::kWrittenLength), max_length_of(fs, indt));
    if (lt > end) return {kErrOutside, 0, indt};
    const std::int64_t m = std::min(n, end - lt + 1);
    const Failure f = read_segment(fs, c, indt, lt, m, dst.subspan(pos));
    if (f.code != 0) return f;
    lt += m;
    pos += static_cast<std::size_t>(m);
    n -= m;
  }
  return {};
}

// n words to word t of file IFILE, on into its extension files when `follow`; -4 where the chain ends
// (the words before stay written).
Failure write_words(FileSystemContext& fs, const Call& c, std::int64_t IFILE, std::int64_t t, std::int64_t n,
                    std::span<const std::int64_t> src, bool follow) {
  std::int64_t indt = indt_of(IFILE);
  std::int64_t lt = t;
  std::size_t pos = 0;
  while (n > 0) {
    const std::int64_t first_indt = indt;
    const Place place = locate(fs, indt, lt, true);
    if (place == Place::Damaged) return {kErrControl, 0, indt};
    if (place == Place::End || (!follow && indt != first_indt)) return {kErrLimit, 0, indt};
    const std::int64_t m = std::min(n, packet_word(fs, indt, packet::kMaxLength) - lt + 1);
    const Failure f = write_segment(fs, c, indt, lt, m, src.subspan(pos));
    if (f.code != 0) return f;
    lt += m;
    pos += static_cast<std::size_t>(m);
    n -= m;
  }
  return {};
}

// Word w of file IFILE (in its chain as a write finds it) as it stands: IZERO beyond the written data.
Failure existing_word(FileSystemContext& fs, const Call& c, std::int64_t IFILE, std::int64_t w,
                      std::int64_t& value) {
  value = fs.IZERO;
  std::int64_t indt = indt_of(IFILE);
  std::int64_t lt = w;
  const Place place = locate(fs, indt, lt, true);
  if (place == Place::Damaged) return {kErrControl, 0, indt};
  if (place == Place::End || lt > packet_word(fs, indt, packet::kWrittenLength)) return {};
  const std::int64_t code = packet_word(fs, indt, packet::kBlockCode);
  if (code >= 0 || code == INT64_MIN) {
    std::array<std::int64_t, 1> one{};
    const Failure f = read_segment(fs, c, indt, lt, 1, one);
    value = one[0];
    return f;
  }
  // Direct reads begin at a sector boundary.
  const std::int64_t from = lt - (lt - 1) % -code;
  std::vector<std::int64_t> sector(static_cast<std::size_t>(lt - from + 1));
  const Failure f = direct_transfer(fs, c, indt, false, from, lt - from + 1, sector);
  value = sector.back();
  return f;
}

// The words of a call: on the stack for the usual short requests. Words that a read fills whole before
// any of them is used (Fill::Overwritten) are not cleared first: a request of millions of words, which a
// damaged count asks for, would otherwise write them all once for nothing (and take their pages even when
// the read fails at once).
class WordBuffer {
 public:
  enum class Fill { Zero, Overwritten };
  explicit WordBuffer(std::int64_t n, Fill fill = Fill::Zero) : n_(static_cast<std::size_t>(n)) {
    if (n_ <= small_.size()) return;
    large_ = fill == Fill::Zero ? std::make_unique<std::int64_t[]>(n_) : std::make_unique_for_overwrite<std::int64_t[]>(n_);
  }
  std::span<std::int64_t> span() {
    return n_ > small_.size() ? std::span(large_.get(), n_) : std::span(small_).first(n_);
  }

 private:
  std::size_t n_;
  std::array<std::int64_t, 64> small_{};
  std::unique_ptr<std::int64_t[]> large_;
};

// ---- the bodies ----------------------------------------------------------------------------------------

void read_values(FileSystemContext& fs, const Call& c, std::int64_t& IPT, std::span<std::int64_t> A,
                 std::int64_t beyond) {
  if (!file_number_ok(fs, c.IFILE)) return fail(fs, c, {kErrArgument});
  if (c.NW <= 0) return;
  const std::int64_t indt = indt_of(c.IFILE);
  const PacketView pk(fs, indt);
  std::int64_t s = 0;
  std::int64_t t = 0;
  std::int64_t words = 0;
  if (!value_words(fs, c, indt, IPT, A.size(), s, t, words)) return;
  require_elements(A, words, c.name.data());
  // The common case: buffered words within the written data of the file itself.
  const std::int64_t kmax = pk(packet::kMaxLength);
  const std::int64_t last = t + words - 1;
  if (pk(packet::kBlockCode) > 0 && last <= pk(packet::kWrittenLength) && kmax != INT64_MIN &&
      last <= (kmax < 0 ? -kmax : kmax)) {
    std::int64_t ip = t;
    const std::int64_t r = IBRD02(fs, indt + packet::kNextBuffer, words, A.first(static_cast<std::size_t>(words)), ip);
    if (r != words) return fail(fs, c, pool_failure(r, indt));
  } else {
    const Failure f = read_words(fs, c, c.IFILE, t, words, A, beyond);
    if (f.code != 0) return fail(fs, c, f);
  }
  IPT = (t + words - 1) / s + 1;
  leave(fs, c, IPT);
}

// MAWT02 and MAWI02: `limit_by_state` gives -218 / -219 for a file that is closed or read-only, else -4.
void write_values(FileSystemContext& fs, const Call& c, std::int64_t& IPT, std::span<const std::int64_t> A,
                  bool limit_by_state) {
  if (!file_number_ok(fs, c.IFILE) || c.NW < 0) return fail(fs, c, {kErrArgument});
  if (c.NW == 0) return;
  if (fs.IPSWMD >= 1 && c.NW >= kLargeTransfer) {
    PrintUnit out(fs);
    out.write("(/5X,'Large MD transfer:','  IFILE=',I4,'  IPT=',I12,'  NW=',I10)", c.IFILE, IPT, c.NW);
  }
  const std::int64_t indt = indt_of(c.IFILE);
  std::int64_t s = 0;
  std::int64_t t = 0;
  std::int64_t words = 0;
  if (!value_words(fs, c, indt, IPT, A.size(), s, t, words)) return;
  require_elements(A, words, c.name.data());
  const std::int64_t kmax = packet_word(fs, indt, packet::kMaxLength);
  if (t + words - 1 > kmax) {
    if (limit_by_state && kmax == 0) return fail(fs, c, {kErrNotOpen});
    if (limit_by_state && kmax < 0) return fail(fs, c, {kErrProtected});
    return fail(fs, c, {kErrLimit});
  }
  const Failure f = write_words(fs, c, c.IFILE, t, words, A, false);
  if (f.code != 0) return fail(fs, c, f);
  IPT = (t + words - 1) / s + 1;
  leave(fs, c, IPT);
}

// Does file IFILE hold 4-byte integers (one unit per word in its code while the library has more)?
bool four_byte_integers(const FileSystemContext& fs, std::int64_t IFILE) {
  if (!file_number_ok(fs, IFILE)) return false;
  return packet_word(fs, indt_of(IFILE), packet::kFileCode) / kFileCodeScale == 1 && fs.NSPI != 1;
}

}  // namespace

void MARD02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<std::int64_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MARD02", IFILE, IPT, NW, false};
  enter(fs, c);
  read_values(fs, c, IPT, A, kErrOutside);
}

void MAWT02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<const std::int64_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MAWT02", IFILE, IPT, NW, true};
  enter(fs, c);
  write_values(fs, c, IPT, A, true);
}

void MARI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<std::int64_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MARI02", IFILE, IPT, NW, false};
  enter(fs, c);
  if (NW > 0 && four_byte_integers(fs, IFILE)) {
    if (NW > kConversionUnits) return fail(fs, c, {kErrConvert});
    require_elements(A, NW, "MARI02");
    std::array<std::int32_t, kConversionUnits> units{};
    std::int64_t ip = IPT;
    MARS02(fs, IFILE, ip, NW, std::span(units).first(static_cast<std::size_t>(NW)));
    if (fs.IERR < 0) return;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NW); ++i) A[i] = units[i];
    IPT = ip;
    leave(fs, c, IPT);
    return;
  }
  read_values(fs, c, IPT, A, kErrLimit);
}

void MAWI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<const std::int64_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MAWI02", IFILE, IPT, NW, true};
  enter(fs, c);
  if (NW > 0 && four_byte_integers(fs, IFILE)) {
    if (NW > kConversionUnits) return fail(fs, c, {kErrConvert});
    require_elements(A, NW, "MAWI02");
    std::array<std::int32_t, kConversionUnits> units{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(NW); ++i) {
      units[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(A[i])));
    }
    std::int64_t ip = IPT;
    MAWS02(fs, IFILE, ip, NW, std::span(units).first(static_cast<std::size_t>(NW)));
    if (fs.IERR < 0) return;
    IPT = ip;
    leave(fs, c, IPT);
    return;
  }
  write_values(fs, c, IPT, A, false);
}

void MARS02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW,
            std::span<std::int32_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MARS02", IFILE, IP, NW, false};
  enter(fs, c);
  if (!file_number_ok(fs, IFILE)) return fail(fs, c, {kErrArgument});
  if (NW <= 0) return;
  const std::int64_t n = units_per_word(fs);
  UnitRange r;
  if (!unit_range(IP, NW, n, r)) return fail(fs, c, {kErrArgument});
  require_elements(A, NW, "MARS02");
  // read_words moves every word or fails, and the units are taken only after it succeeded.
  WordBuffer buffer(r.words(), WordBuffer::Fill::Overwritten);
  const auto words = buffer.span();
  const Failure f = read_words(fs, c, IFILE, r.w1, r.words(), words, kErrOutside);
  if (f.code != 0) return fail(fs, c, f);
  for (std::int64_t k = 0; k < NW; ++k) {
    const std::int64_t u = IP + k - 1;  // 0-based unit
    A[static_cast<std::size_t>(k)] = unit_of(words[static_cast<std::size_t>(u / n - (r.w1 - 1))], u % n);
  }
  IP = r.last + 1;
  leave(fs, c, IP);
}

void MAWS02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW,
            std::span<const std::int32_t> A) {
  if (fs.IERR < 0) return;
  const Call c{"MAWS02", IFILE, IP, NW, true};
  enter(fs, c);
  if (!file_number_ok(fs, IFILE) || NW < 0) return fail(fs, c, {kErrArgument});
  if (NW == 0) return;
  const std::int64_t n = units_per_word(fs);
  UnitRange r;
  if (!unit_range(IP, NW, n, r)) return fail(fs, c, {kErrArgument});
  require_elements(A, NW, "MAWS02");
  const std::int64_t kmax = packet_word(fs, indt_of(IFILE), packet::kMaxLength);
  if (kmax == 0) return fail(fs, c, {kErrNotOpen});
  if (kmax < 0) return fail(fs, c, {kErrProtected});

  WordBuffer buffer(r.words());
  const auto words = buffer.span();
  // A first or last word of which the request fills one unit keeps its other unit.
  const bool partial_first = (IP - 1) % n != 0;
  const bool partial_last = r.last % n != 0;
  if (partial_first) {
    const Failure f = existing_word(fs, c, IFILE, r.w1, words.front());
    if (f.code != 0) return fail(fs, c, f);
  }
  if (partial_last && !(partial_first && r.wl == r.w1)) {
    const Failure f = existing_word(fs, c, IFILE, r.wl, words.back());
    if (f.code != 0) return fail(fs, c, f);
  }
  for (std::int64_t k = 0; k < NW; ++k) {
    const std::int64_t u = IP + k - 1;
    std::int64_t& w = words[static_cast<std::size_t>(u / n - (r.w1 - 1))];
    w = with_unit(w, u % n, A[static_cast<std::size_t>(k)], n);
  }
  const Failure f = write_words(fs, c, IFILE, r.w1, r.words(), words, true);
  if (f.code != 0) return fail(fs, c, f);
  IP = r.last + 1;
  leave(fs, c, IP);
}

// Fills above 10 x NWORK borrow the library's work area through an allocation on the file; without the
// allocation accounts they take the chunks of the small method, as they do when that allocation finds no
// room in the file.
void MDCI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW, std::int64_t I) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  if (fs.IPSWMD > 2) {
    out.write("(5X,'ENTERING MDCI02 :',' IFILE=',I6,' IP=',I6,' NW=',I6,' I =',I10)", IFILE, IP, NW, I);
  }
  // A file number outside the files is left to MAWI02 to report.
  const std::int64_t z = file_number_ok(fs, IFILE) ? std::max<std::int64_t>(NWSI02(fs, IFILE), 1) : 1;
  std::int64_t ip = IP;
  // Writes NW words of `fill` (chunk words long) at ip of IFILE: whole chunks, then the rest.
  auto write_chunks = [&](std::span<const std::int64_t> fill) {
    const auto chunk = static_cast<std::int64_t>(fill.size());
    for (std::int64_t k = 0; k < NW / chunk; ++k) {
      MAWI02(fs, IFILE, ip, chunk, fill);
      if (fs.IERR < 0) return false;
    }
    const std::int64_t rest = NW % chunk;
    if (rest != 0) MAWI02(fs, IFILE, ip, rest, fill);
    return fs.IERR >= 0;
  };

  // A large fill borrows the work area: it is saved in an area allocated for it, filled, written in
  // chunks of whole sectors and restored. A work area shorter than one sector cannot serve.
  bool small = NW <= 10 * fs.NWORK || fs.NWORK / z < 1;
  std::int64_t saved_on = 0, saved_at = 0;
  if (!small) {
    std::int64_t file = -IFILE;
    const std::int64_t switch_was = fs.IPSWAL;
    fs.IPSWAL = -1;
    saved_at = IAMI03(fs, file, fs.NWORK);
    fs.IPSWAL = switch_was;
    if (fs.IERR == -1 || fs.IERR == -2) {
      fs.IERR = -1;
      out.write("(///' *** ERROR RETURN FROM MDCI02 ***'/5X,'ERROR FLAG =',I3)", fs.IERR);
      out.write("(5X,'ENTERING MDCI02 :',' IFILE=',I6,' IP=',I6,' NW=',I6,' I =',I10)", IFILE, IP, NW, I);
      return;
    }
    if (fs.IERR < 0) {
      fs.IERR = 0;
      small = true;
    } else {
      // The area may lie on another file than the one filled (the allocation moves on to the next file
      // of equal sectors when the first is beyond 80 per cent): it is saved, restored and released on
      // the file that served.
      saved_on = file < 0 ? -file : file;
      if (fs.work_area.size() != static_cast<std::size_t>(fs.NWORK))
        fs.work_area.resize(static_cast<std::size_t>(fs.NWORK), 0);
      std::int64_t at = saved_at;
      MAWI02(fs, saved_on, at, fs.NWORK, fs.work_area);
      if (fs.IERR < 0) return;
    }
  }

  if (small) {
    const std::int64_t chunk = z > kFillWords ? kFillWords : kFillWords / z * z;
    std::array<std::int64_t, kFillWords> block;
    std::fill_n(block.begin(), chunk, I);
    if (!write_chunks(std::span<const std::int64_t>(block.data(), static_cast<std::size_t>(chunk)))) return;
  } else {
    const std::int64_t chunk = fs.NWORK / z * z;
    std::fill(fs.work_area.begin(), fs.work_area.end(), I);
    const bool filled = write_chunks(std::span<const std::int64_t>(fs.work_area).first(static_cast<std::size_t>(chunk)));
    // The work area is given back as it was even after a failed fill; the first error stays in force.
    const std::int64_t failure = fs.IERR < 0 ? fs.IERR : 0;
    if (failure < 0) fs.IERR = 0;
    std::int64_t at = saved_at;
    MARI02(fs, saved_on, at, fs.NWORK, fs.work_area);
    REMI03(fs, saved_on, saved_at, fs.NWORK);
    if (failure < 0) fs.IERR = failure;
    if (!filled || fs.IERR < 0) return;
  }
  IP = ip;
  if (fs.IPSWMD > 2) out.write("(5X,'LEAVING MDCI02 :',' IP=',I6)", IP);
}

}  // namespace feldok
