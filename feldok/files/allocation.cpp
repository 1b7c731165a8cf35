/*
 * Hands out and takes back areas of the MD-files and words of the CD-arrays, with the bookkeeping
 * kept as words of CD-array 10. A file's ten-word account there holds the current free slot, the
 * end of the used part, the limit and the head of a chain of further free areas. ALOP03 lays the
 * array out and ALMD03 attaches a file's account to it, before areas can be requested. A request
 * tries slot, chain and end of file in that order; a release merges the area with its free
 * neighbours and puts it back in one of the three. Errors travel in the shared `IERR`: negative
 * stops the work, positive is a warning.
 */
#include "feldok/files/allocation.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/cd_open.hpp"
#include "feldok/files/library_messages.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "platform/fixed_text.hpp"
#include "platform/format.hpp"

namespace feldok {

namespace {

// ---- the account array (CD-array 10) -------------------------------------------------------------------
constexpr std::int64_t kAccountArray = 10;
// Accounts, the header in front of them and the pieces written by `put_words` share this length,
// so the address formulas below depend on it.
constexpr std::int64_t kAccountWords = 10;
constexpr std::int64_t kMinArrays = 10;  // accounts exist only with CD-array 10
// Header word 2 holds the length L of a free-list block; ALOP03 writes it as NWR - 3 and ALRE03
// renews it.
constexpr std::int64_t kHeaderL = 2;

// The words of one account, from 10k + 1.
namespace acc {
// The numbers below are 1-based positions within an account and are added to `account_word(k, 0)`.
constexpr std::int64_t kStatus = 1;
// Unit of the file where the stored account begins, just past the packet's name and length unit;
// stays 0 for an account that ALMD03 creates as kInMemory.
constexpr std::int64_t kISAV = 2;
// First word of the slot; 0 means there is no slot. The release keeps the slot above the areas of
// the free list.
constexpr std::int64_t kIPSL1 = 3;
// One past the last word of the slot, so its length is IPSL2 - IPSL1.
constexpr std::int64_t kIPSL2 = 4;
// One past the last word in use: new space at the end of the file starts here.
constexpr std::int64_t kIPL1 = 5;
// One past the last word allowed (maximum length + 1). A negative limit is reported as write
// protection when a request finds no space.
constexpr std::int64_t kIPL2 = 6;
// Lowest word that may be handed out. New accounts start it at NWR + 1, which keeps the first
// block of the file out of reach.
constexpr std::int64_t kIPLU = 7;
// Position in CD-array 10 of the first free-list block; 0 when the account has none.
constexpr std::int64_t kIPRFI = 8;
}  // namespace acc

// Account status values.
constexpr std::int64_t kNoAccount = 0;
// Given by ALOP03 and by the keywords SCRATCH, UNKNOWN and ANY. An account stored with this status
// is not taken up again by "OLD".
constexpr std::int64_t kInMemory = 1;
// Given by NEW and EMPTY; the only stored status whose pointers ALMD03 puts back to use.
constexpr std::int64_t kStored = 2;
// Given by READ: `attempt_file` refuses such a file, and the request ends with -319 instead of -3.
constexpr std::int64_t kProtected = 3;

using Account = std::array<std::int64_t, kAccountWords>;

// `r` is one of the 1-based acc positions, hence the shift by one.
std::int64_t& field(Account& a, std::int64_t r) { return a[static_cast<std::size_t>(r - 1)]; }

// Words 1 to 10 are the header, so file 1 starts at word 11. Word 7 of file 3 is 10 * 3 + 7 = 37;
// r = 0 gives the base to which the acc positions are added.
std::int64_t account_word(std::int64_t k, std::int64_t r) { return kAccountWords * k + r; }
// The table of first-free words follows the last account: with NMDF = 20 the accounts end at word
// 210 and the table starts at 211.
std::int64_t first_free_table(const FileSystemContext& fs) { return kAccountWords * fs.NMDF + 11; }
// One word per CD-array, j counted from 1. The entry for array 10 itself also bounds the free-list
// blocks.
std::int64_t first_free_word(const FileSystemContext& fs, std::int64_t j) { return first_free_table(fs) + j - 1; }

// A failed read shows only in `IERR`, so callers test it before they act on the values.
std::int64_t get(FileSystemContext& fs, std::int64_t w) { return ICDR00(fs, kAccountArray, w); }

// NCDW01 takes the position by reference and moves it on, so it gets a local copy.
void put(FileSystemContext& fs, std::int64_t w, std::int64_t v) {
  std::int64_t ip = w;
  const std::array<std::int64_t, 1> a{v};
  NCDW01(fs, kAccountArray, ip, 1, a);
}

// Writes the words from w on, ten at a time (a shorter last piece).
void put_words(FileSystemContext& fs, std::int64_t w, std::span<const std::int64_t> a) {
  // NCDW01 advances `ip` past each piece; the loop itself must not add to it.
  std::int64_t ip = w;
  for (std::size_t at = 0; at < a.size() && fs.IERR >= 0; at += kAccountWords) {
    const std::size_t n = std::min<std::size_t>(kAccountWords, a.size() - at);
    NCDW01(fs, kAccountArray, ip, static_cast<std::int64_t>(n), a.subspan(at, n));
  }
}

// A count of zero or less writes nothing.
void put_zeros(FileSystemContext& fs, std::int64_t w, std::int64_t n) {
  const std::vector<std::int64_t> zeros(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0);
  put_words(fs, w, zeros);
}

Account read_account(FileSystemContext& fs, std::int64_t k) {
  Account a{};
  std::int64_t ip = account_word(k, 1);
  NCDR01(fs, kAccountArray, ip, kAccountWords, a);
  return a;
}

// A line through the print-line routine.
template <class... A>
void print_line(FileSystemContext& fs, std::string_view layout, const A&... a) {
  platform::FixedText<kReportLength> line;
  platform::write_internal(fs.fc.io.formats(), line.span(), layout, platform::out_items(a...));
  PRTL00(fs, line.span(), static_cast<std::int64_t>(platform::blank_trimmed_length(line.view())));
}

// ---- the free-area list --------------------------------------------------------------------------------
// A block at b: link at b, entry count at b + 1, entry i as (start, end) at b + 2i, b + 2i + 1. The walk
// stops at a link that cannot name a block of the account array (below X0 or at or beyond its first-free
// word) and after as many blocks as the array can hold, so that a damaged chain is never followed in a
// circle or outside the array.
struct FreeList {
  FileSystemContext& fs;
  // Block length in words, link and count included.
  std::int64_t L;
  std::int64_t first;  // the account array's first free word: no block lies at or beyond it
  // A chain with more blocks than fit below `first` must run in a circle. With first = 1001 and L
  // = 125 the walk ends after 10 blocks.
  std::int64_t max_blocks;

  // Members are initialised in the order of declaration, so `max_blocks` may use L and first. Both
  // are read once: a list built before a new block is taken does not know that block.
  FreeList(FileSystemContext& f)
      : fs(f), L(get(f, kHeaderL)), first(get(f, first_free_word(f, kAccountArray))),
        max_blocks(L > 0 ? first / L + 2 : 0) {}

  // L > 3 leaves room for the link, the count and at least one (start, end) pair; the whole block
  // must end below the first free word.
  bool block_ok(std::int64_t b) const { return b > 0 && L > 3 && b + L <= first; }

  // Calls visit(b, n) for each block of the chain from `b`; visit returns false to stop.
  template <class F>
  void walk(std::int64_t b, F&& visit) {
    for (std::int64_t steps = 0; block_ok(b) && steps < max_blocks && fs.IERR >= 0; ++steps) {
      const std::int64_t n = get(fs, b + 1);
      // A count read from the array is limited to the entries that fit: L = 125 gives 61, whose
      // last word is b + 123.
      if (fs.IERR < 0 || !visit(b, std::clamp<std::int64_t>(n, 0, (L - 2) / 2))) return;
      // The link is read after the visit, so a visitor may change entries and count but must leave
      // word b alone.
      b = get(fs, b);
    }
  }

  // Empties entry i of block b and, when it was the last, lowers the count past trailing empty entries.
  void clear(std::int64_t b, std::int64_t i, std::int64_t n) {
    // A start of 0 marks an entry as empty; the searches skip it and FRIN03 fills it again.
    put(fs, b + 2 * i, 0);
    put(fs, b + 2 * i + 1, 0);
    // An entry cleared in the middle stays as a hole, because the later entries keep their places.
    if (i != n) return;
    // With four entries of which the third is already empty, clearing the fourth lowers the count
    // to 2. It may reach 0; the block then stays in the chain.
    std::int64_t m = n - 1;
    while (m > 0 && get(fs, b + 2 * m) <= 0 && fs.IERR >= 0) --m;
    put(fs, b + 1, m);
  }
};

// ---- messages -------------------------------------------------------------------------------------------

enum class Unit { Single, Double, Word };

// The allocation and release routines share one body each, and a Variant carries what differs
// between them: the name in the messages and the unit of NW and of the pointer.
struct Variant {
  std::string_view name;
  std::size_t flag;  // its warning flag
  // Single counts units of which `nspi` make a word, Double counts values of R words, Word counts
  // words.
  Unit unit;
};

constexpr Variant kIAMS{"IAMS03", 0, Unit::Single};
constexpr Variant kIAMD{"IAMD03", 1, Unit::Double};
constexpr Variant kIAMI{"IAMI03", 2, Unit::Word};
constexpr Variant kREMS{"REMS03", 0, Unit::Single};
constexpr Variant kREMD{"REMD03", 1, Unit::Double};
constexpr Variant kREMI{"REMI03", 2, Unit::Word};

// `blank_lines` is a run of slashes for the print layout, each of which starts a new line before
// the heading.
std::string error_head(std::string_view blank_lines, std::string_view name) {
  return "(" + std::string(blank_lines) + "' *** ERROR RETURN FROM " + std::string(name) + " ***')";
}

// The request of an allocation variant in words before rounding, or -1 when it cannot be held.
std::int64_t request_words(Unit unit, std::int64_t NW, std::int64_t nspi, std::int64_t R) {
  switch (unit) {
    // A part of a word takes a whole one: NW = 5 with nspi = 2 gives 3 words.
    case Unit::Single: return NW / nspi + (NW % nspi != 0 ? 1 : 0);
    // The division tests for overflow before the product is formed. R must be positive; callers
    // refuse other values first.
    case Unit::Double: return NW > std::numeric_limits<std::int64_t>::max() / R ? -1 : NW * R;
    case Unit::Word: return NW;
  }
  return -1;
}

// Rounded up to whole sectors of S words; -1 when it cannot be held.
std::int64_t whole_sectors(std::int64_t words, std::int64_t S) {
  if (words < 0) return -1;
  // With S = 128 a request of 130 words takes 2 sectors, 256 words. Release rounds the same way,
  // so it gives back exactly what was handed out.
  const std::int64_t sectors = words / S + (words % S != 0 ? 1 : 0);
  return sectors > std::numeric_limits<std::int64_t>::max() / S ? -1 : sectors * S;
}

// Kept at 1 or more because it is used as a divisor.
std::int64_t library_nspi(const FileSystemContext& fs) { return std::max<std::int64_t>(fs.NSPI, 1); }

// The sector size and the precision code of file k as the allocation routines use them.
struct FileUnits {
  std::int64_t S = 0;
  std::int64_t R = 0;
};

FileUnits file_units(FileSystemContext& fs, std::int64_t k) {
  FileUnits u;
  // The sign of the sector size does not matter here; 0 stands for a file that is not open.
  u.S = std::abs(NWSI02(fs, k));
  u.R = MDPR02(fs, k);
  return u;
}

// ---- allocation -----------------------------------------------------------------------------------------

// The outcome of one attempt on a file.
struct Attempt {
  std::int64_t P = 0;         // first word, 0 when no space
  bool protected_ = false;    // status 3 or a negative limit
  bool has_account = false;
};

// Steps 4 to 8 on file k: the slot, the free list, the end of the file. `eighty` uses 80 per cent of the
// limit; `end_only` goes straight to the end of the file.
Attempt attempt_file(FileSystemContext& fs, std::int64_t k, std::int64_t W, bool eighty, bool end_only) {
  Attempt r;
  const std::int64_t base = account_word(k, 0);
  const std::int64_t status = get(fs, base + acc::kStatus);
  if (fs.IERR < 0) return r;
  // Remembered so that the request can end with the protection message rather than as lack of
  // space.
  if (status == kProtected) r.protected_ = true;
  if (status <= kNoAccount || status == kProtected) return r;
  r.has_account = true;
  if (fs.IPSWAL > 3) ALDU03(fs, k);
  const std::int64_t IPLU = get(fs, base + acc::kIPLU);
  const std::int64_t IPL2 = get(fs, base + acc::kIPL2);
  std::int64_t IPSL1 = get(fs, base + acc::kIPSL1);
  std::int64_t IPSL2 = get(fs, base + acc::kIPSL2);
  // Dividing first avoids overflow and rounds down: IPL2 = 1005 gives 800.
  const std::int64_t limit = eighty ? IPL2 / 10 * 8 : IPL2;
  // The attempt goes on, but the end of the file cannot serve it, since IPL1 is not below a
  // negative limit.
  if (limit < 0) r.protected_ = true;
  if (fs.IERR < 0) return r;

  // A slot that can hold the request but lies below IPLU sends the request to the end of the file.
  const bool slot_holds = IPSL2 - W >= IPSL1;
  // Both the slot and the list are independent of the limit, so a second try with a higher limit
  // passes `end_only` and skips them.
  if (!end_only) {
    // The slot.
    if (slot_holds && (IPSL1 >= IPLU || IPSL2 - W >= IPLU)) {
      // Take the front of the slot when it lies at or above IPLU, otherwise the back. With IPLU =
      // 500, slot [100, 1000) and W = 256 the front is too low, so the area is 744 and the slot
      // shrinks to [100, 744).
      if (IPSL1 >= IPLU) {
        r.P = IPSL1;
        IPSL1 += W;
        put(fs, base + acc::kIPSL1, IPSL1);
      } else {
        IPSL2 -= W;
        r.P = IPSL2;
        put(fs, base + acc::kIPSL2, IPSL2);
      }
      // A used-up slot is refilled at once from the list, so that the slot again holds the highest
      // free area.
      if (IPSL2 <= IPSL1) FRSL03(fs, k);
      return r;
    }
    // The free-area list, first fit.
    if (!slot_holds && IPSL1 > IPLU) {
      // The list is searched only when the slot starts above IPLU: its areas lie below the slot,
      // so under a lower slot they would all be too low. An empty slot (0, 0) goes with an empty
      // list.
      FreeList list(fs);
      list.walk(get(fs, base + acc::kIPRFI), [&](std::int64_t b, std::int64_t n) {
        for (std::int64_t i = 1; i <= n && fs.IERR >= 0; ++i) {
          std::int64_t s = get(fs, b + 2 * i);
          std::int64_t e = get(fs, b + 2 * i + 1);
          // Skips empty entries and areas that are too short; an exact fit is accepted.
          if (s <= 0 || e - W < s) continue;
          // Front or back is chosen by the same rule as for the slot.
          if (s >= IPLU) {
            r.P = s;
            s += W;
            put(fs, b + 2 * i, s);
          } else if (e - W >= IPLU) {
            e -= W;
            r.P = e;
            put(fs, b + 2 * i + 1, e);
          } else {
            continue;
          }
          // An exact fit leaves start and end equal, and the entry must be emptied or it would
          // stay as a free area of length 0.
          if (e <= s) list.clear(b, i, n);
          // Returning false ends the walk at the first area that fits.
          return false;
        }
        return true;
      });
      if (r.P > 0 || fs.IERR < 0) return r;
    }
  }

  // The end of the file.
  const std::int64_t IPL1 = get(fs, base + acc::kIPL1);
  if (fs.IERR < 0) return r;
  // Compared as limit - W because IPL1 + W could overflow for a very large request.
  if (IPL1 <= limit - W) {
    if (IPL1 >= IPLU) {
      r.P = IPL1;
    } else if (IPLU <= limit - W) {
      // The gap below IPLU becomes the new slot and the old slot goes to the list. FRIN03 must run
      // first: it sees the slot still occupied and therefore uses the list. With IPL1 = 129, IPLU
      // = 1025 and W = 256 the area is 1025, the slot [129, 1025) and IPL1 becomes 1281.
      if (IPSL1 > 0) FRIN03(fs, k, IPSL1, IPSL2);
      put(fs, base + acc::kIPSL1, IPL1);
      put(fs, base + acc::kIPSL2, IPLU);
      r.P = IPLU;
    } else {
      // P stays 0: the area would have to start at IPLU, and from there it passes the limit.
      return r;
    }
    put(fs, base + acc::kIPL1, r.P + W);
  }
  return r;
}

// The -3 explanation for file k with the limit that was used.
void explain_no_space(FileSystemContext& fs, PrintUnit& out, const Variant& v, std::int64_t k, std::int64_t W,
                      bool eighty) {
  out.write("(5X,'Allocation not possible or space not available in file',I5)", k);
  print_line(fs, "(A)", "");
  print_line(fs, "(A)", " *** Error in GVR file area allocation.");
  print_line(fs, "(5X,'Allocation not possible or space not available in file',I5)", k);
  // Without an account there are no pointers to quote, so only the general lines are printed.
  if (fs.NCDA < kMinArrays || k < 1 || k > fs.NMDF) return;
  const std::int64_t base = account_word(k, 0);
  const std::int64_t IPL2 = get(fs, base + acc::kIPL2);
  const std::int64_t IPL1 = get(fs, base + acc::kIPL1);
  const std::int64_t IPLU = get(fs, base + acc::kIPLU);
  if (fs.IERR < 0) return;
  // Must be the same formula as in `attempt_file`, so that the message quotes the limit that
  // refused the request.
  const std::int64_t limit = eighty ? IPL2 / 10 * 8 : IPL2;
  if (IPLU > limit - W || IPL1 > limit - W) print_line(fs, "(5X,A)", "Previous allocation plus the present request will exceed");
  // The integer divisions come before the factor NBYIN, so the size is rough: a limit of 2^31
  // words counts as 2 * NBYIN, and one well below 2^30 words as 0.
  const std::int64_t G = fs.NBYIN * ((((limit / 1024) + 1) / 1024) / 1024);
  const bool single = v.unit == Unit::Single;
  print_line(fs, single ? "(5X,'allocation limit',I20,' corresponding to',I10,'GByte file size.')"
                        : "(5X,'allocation limit',I20,' corresponding to',I10,'GB file size.')",
             limit, G);
  print_line(fs, single ? "(5X,'Largest integer pointer is',I20,' on the current version.')"
                        : "(5X,'Largest integer pointer is',I20,' on the current processor.')",
             std::numeric_limits<std::int64_t>::max());
  out.write("(5X,'Dump of allocation account of file',I5,' is attempted')", k);
  ALDU03(fs, k);
}

// A negative IFILE asks for the 80 per cent rule and lets a later file serve the request. On
// return IFILE is the positive number of the file that served it, and the result is a pointer in
// the caller's unit, or 0 on failure.
std::int64_t allocate(FileSystemContext& fs, const Variant& v, std::int64_t& IFILE, std::int64_t NW) {
  if (fs.IERR < 0) return 0;
  // A warning left by an earlier call is dropped; an error has already returned above.
  if (fs.IERR > 0) fs.IERR = 0;
  PrintUnit out(fs);
  const std::int64_t caller = IFILE;
  const std::int64_t F = caller < 0 ? -caller : caller;
  const bool eighty = caller < 0;
  if (fs.IPSWAL > 2) out.write("(/5X,'ENTERING " + std::string(v.name) + " : IFILE=',I5,' NW=',I8)", caller, NW);

  std::int64_t result = 0;
  std::int64_t code = 0;
  std::int64_t W = 0;
  bool explain_eighty = eighty;
  // Common exit for failures. `code` is 0 when a lower routine failed: its own `IERR` is then kept
  // and the result is still 0.
  auto leave = [&]() {
    IFILE = F;
    if (code != 0) {
      if (code == -319) {
        out.write(error_head("//", v.name));
        out.write("(5X,'File is protected against writing. IFILE=',I5)", F);
        print_line(fs, "(5X,'File is protected against writing. IFILE=',I5)", F);
      } else if (code != -3 || fs.IPSWAL >= 0) {
        // Lack of space (-3) is reported only when IPSWAL is not negative; the other codes are
        // reported whatever its value.
        out.write(error_head("//", v.name) + "");
        out.write("(5X,'ERROR FLAG =',I3,'  IFILE=',I5,'  NW=',I8)", code, caller, NW);
        if (code == -3) explain_no_space(fs, out, v, F, W, explain_eighty);
      }
      // Set only after the messages: `explain_no_space` reads the account and ALDU03 refuses to
      // dump while `IERR` is negative.
      fs.IERR = code;
      result = 0;
    }
    if (fs.IPSWAL > 2) out.write("(/5X,'LEAVING " + std::string(v.name) + " : " + std::string(v.name) + "=',I15,' IFILE=',I4)", result, IFILE);
    return result;
  };

  if (caller == 0 || F > fs.NMDF || NW <= 0) {
    code = -2;
    return leave();
  }
  if (fs.NCDA < kMinArrays) {
    code = -3;
    return leave();
  }
  const std::int64_t nspi = library_nspi(fs);
  const FileUnits fu = file_units(fs, F);
  if (fs.IERR < 0) return leave();
  // A file that is not open (sector size 0) or has a precision code of 0 cannot be counted in: the
  // rounding and the pointer conversions would divide by zero. The request is refused as an argument error.
  if (fu.S <= 0 || fu.R <= 0) {
    code = -2;
    return leave();
  }
  W = whole_sectors(request_words(v.unit, NW, nspi, fu.R), fu.S);
  // The request is too large to be counted in words, which is an argument error and not a lack of
  // space.
  if (W < 0) {
    code = -2;
    return leave();
  }

  // Turns the first word into the caller's counting, the reverse of the conversion in `release`:
  // word 129 becomes 257 for Single with nspi = 2, 65 for Double with R = 2, and stays 129 for
  // Word.
  auto pointer_of = [&](std::int64_t P, std::int64_t R) -> std::int64_t {
    switch (v.unit) {
      case Unit::Single: return (P - 1) * nspi + 1;
      case Unit::Double: return (P - 1) / R + 1;
      case Unit::Word: return P;
    }
    return P;
  };
  // Successful requests leave here and not through `leave`, which would set IFILE back to F
  // although file k served the request.
  auto served = [&](std::int64_t k, std::int64_t P, std::int64_t R) {
    if (fs.IPSWAL > 3) ALDU03(fs, k);
    result = pointer_of(P, R);
    IFILE = k;
    if (fs.IPSWAL > 2) out.write("(/5X,'LEAVING " + std::string(v.name) + " : " + std::string(v.name) + "=',I15,' IFILE=',I4)", result, IFILE);
    return result;
  };

  Attempt first = attempt_file(fs, F, W, eighty, false);
  if (fs.IERR < 0) return leave();
  if (first.P > 0) return served(F, first.P, fu.R);

  if (eighty && fs.IERR <= 0) {
    // Only files numbered above F are tried, each again up to 80 per cent of its own limit.
    for (std::int64_t k = F + 1; k <= fs.NMDF; ++k) {
      const FileUnits other = file_units(fs, k);
      if (fs.IERR < 0) return leave();
      // The sector size and precision code must match those of the file asked for, so that the
      // same NW takes the same number of words and the pointer is counted alike.
      if (other.S != fu.S || other.S == 0 || other.R != fu.R) continue;
      const Attempt a = attempt_file(fs, k, whole_sectors(request_words(v.unit, NW, nspi, other.R), other.S), true, false);
      if (fs.IERR < 0) return leave();
      if (a.P > 0) return served(k, a.P, other.R);
    }
    // Set on each such request, while the message below appears once per variant. It is a warning:
    // the request may still be served from the last fifth of file F.
    fs.IERR = 3;
    bool& warned = fs.allocation.space_warned[v.flag];
    if (!warned) {
      warned = true;
      out.write(v.unit == Unit::Single ? "(//'   * WARNING from IAMS03 *')"
                                       : "(//'   * WARNING from " + std::string(v.name) + " * ')");
      out.write("(5X,'Remaining space in MD-file',I5,' is small.'/)", caller);
    }
    // From here on a refusal is due to the full limit, and the explanation must quote that one.
    explain_eighty = false;
    // A file without an account, or a protected one, has nothing to gain from the full limit.
    if (first.has_account) {
      const Attempt again = attempt_file(fs, F, W, false, true);
      if (fs.IERR < 0) return leave();
      if (again.P > 0) return served(F, again.P, fu.R);
      first.protected_ = first.protected_ || again.protected_;
    }
  }
  code = first.protected_ ? -319 : -3;
  return leave();
}

// ---- release --------------------------------------------------------------------------------------------

struct ReleaseReport {
  FileSystemContext& fs;
  const Variant& v;
  std::int64_t IFILE, IP, NW;

  void flag_line(PrintUnit& out, std::string_view what, std::int64_t flag) {
    if (v.unit == Unit::Word)
      out.write("(5X,'" + std::string(what) + "',I3,' IFILE=',I5,' IP=',I5,' NW=',I5)", flag, IFILE, IP, NW);
    else
      out.write("(5X,'" + std::string(what) + "',I3,' IFILE=',I5,' IP=',I15,' NW=',I10)", flag, IFILE, IP, NW);
  }

  // Reports in both message and dump before `IERR` is set, because ALDU03 prints no account once
  // `IERR` is negative.
  void error(std::int64_t code) {
    PrintUnit out(fs);
    out.write(error_head(v.unit == Unit::Double ? "//" : "///", v.name));
    if (v.unit == Unit::Single) out.write("()");
    flag_line(out, "ERROR FLAG =", code);
    if (v.unit != Unit::Double) out.write("()");
    out.write("(5X,'DUMP OF ALLOCATION ACCOUNT OF FILE',I5,' IS ATTEMPTED')", IFILE);
    ALDU03(fs, IFILE);
    fs.IERR = code;
  }

  // Only prints; the caller decides on `IERR`, so the flag is the same when a negative IPSWAL
  // keeps the message back.
  void warning(std::string_view text, std::string_view flag_text, std::int64_t flag) {
    if (fs.IPSWAL < 0) return;
    PrintUnit out(fs);
    out.write("(///' *** WARNING FROM " + std::string(v.name) + " ***')");
    out.write("(5X,A)", text);
    flag_line(out, flag_text, flag);
  }

  void not_allocated() {
    fs.IERR = 1;
    warning("Attempt to release area that was not allocated.", "ERROR FLAG =", 1);
  }
};

// IP and NW are in the unit of the variant and must describe an area as it was handed out. The
// outcome is in `IERR`: negative for an error, 1 for an area that was not allocated, 2 (Double
// only) for a file without allocation.
void release(FileSystemContext& fs, const Variant& v, std::int64_t IFILE, std::int64_t IP, std::int64_t NW) {
  if (fs.IERR < 0) return;
  fs.IERR = 0;
  PrintUnit out(fs);
  ReleaseReport report{fs, v, IFILE, IP, NW};
  if (fs.IPSWAL > 2) {
    if (v.unit == Unit::Word)
      out.write("(/5X,'ENTERING " + std::string(v.name) + " : IFILE=',I5,' IP=',I5,' NW=',I5)", IFILE, IP, NW);
    else
      out.write("(/5X,'ENTERING " + std::string(v.name) + " : IFILE=',I5,' IP=',I15,' NW=',I10)", IFILE, IP, NW);
  }
  auto leave = [&]() {
    if (fs.IPSWAL > 2) out.write(v.unit == Unit::Double ? "(5X,'LEAVING REMD03')" : "(/5X,'LEAVING " + std::string(v.name) + "')");
  };
  if (IFILE <= 0 || IFILE > fs.NMDF || IP <= 0 || NW <= 0) {
    report.error(-2);
    return leave();
  }
  const std::int64_t nspi = library_nspi(fs);
  const FileUnits fu = file_units(fs, IFILE);
  if (fs.IERR < 0) return leave();
  // Only the Double variant treats a closed file as a warning with `IERR` 0; for the others it
  // becomes error -2 below.
  if (v.unit == Unit::Double && fu.S == 0) {
    fs.IERR = 0;
    report.warning("Attempt to release area on file that was not open.", "STATUS FLAG =", 0);
    return leave();
  }
  // As for allocation: a sector size or precision code of 0 cannot be counted in and is refused.
  if (fu.S <= 0 || fu.R <= 0) {
    report.error(-2);
    return leave();
  }
  // A is the first word of the area. For Single with nspi = 2, IP = 257 gives 257 / 2 + 1 = 129.
  std::int64_t A = IP;
  if (v.unit == Unit::Single && nspi != 1) A = IP / nspi + 1;
  if (v.unit == Unit::Double) {
    // Makes sure that (IP - 1) * R + 1 can be held before it is computed.
    if (IP - 1 > (std::numeric_limits<std::int64_t>::max() - 1) / fu.R) {
      report.error(-2);
      return leave();
    }
    A = (IP - 1) * fu.R + 1;
  }
  const std::int64_t W = whole_sectors(request_words(v.unit, NW, nspi, fu.R), fu.S);
  // An area starts on the first word of a sector: with S = 128, A = 129 passes and A = 130 is
  // refused. The last test keeps A + W from overflowing.
  if ((A - 1) % fu.S != 0 || W < 0 || A > std::numeric_limits<std::int64_t>::max() - W) {
    report.error(-2);
    return leave();
  }
  // B is one past the area, in the same form as IPSL2 and IPL1, so touching areas show as equal
  // values.
  std::int64_t B = A + W;

  const std::int64_t status = fs.NCDA < kMinArrays ? kNoAccount : get(fs, account_word(IFILE, acc::kStatus));
  if (fs.IERR < 0) return leave();
  // The Double variant reports a file without an account; the other two return without a message
  // and with `IERR` 0.
  if (v.unit == Unit::Double) {
    if (status < 0) {
      report.error(-2);
      return leave();
    }
    if (status == kNoAccount) {
      fs.IERR = 2;
      report.warning("Attempt to release area on file without allocation.", "STATUS FLAG =", status);
      return leave();
    }
  } else if (status <= kNoAccount) {
    return leave();
  }

  if (fs.IPSWAL > 3) ALDU03(fs, IFILE);
  const std::int64_t base = account_word(IFILE, 0);
  const std::int64_t IPSL1 = get(fs, base + acc::kIPSL1);
  const std::int64_t IPSL2 = get(fs, base + acc::kIPSL2);
  if (fs.IERR < 0) return leave();

  auto set_slot = [&](std::int64_t s, std::int64_t e) {
    put(fs, base + acc::kIPSL1, s);
    put(fs, base + acc::kIPSL2, e);
  };

  // The area starts above the slot's start, so it is beyond the slot, inside it or directly behind
  // it. No list area is involved, since those lie below the slot.
  if (A > IPSL1) {
    const std::int64_t IPL1 = get(fs, base + acc::kIPL1);
    if (fs.IERR < 0) return leave();
    if (A > IPSL2) {
      if (A >= IPL1 || B > IPL1) {
        report.not_allocated();
      } else if (B == IPL1) {
        // The last area in use: the end of the used part moves down to A and the slot stays as it
        // is.
        put(fs, base + acc::kIPL1, A);
      } else {
        // The new area is now the highest free one and becomes the slot. The old slot must reach
        // the list before `set_slot` overwrites it. Slot [1000, 1256) and release of [2000, 2256)
        // leave [1000, 1256) in the list.
        if (IPSL1 > 0) FRIN03(fs, IFILE, IPSL1, IPSL2);
        set_slot(A, B);
      }
    } else if (A < IPSL2) {
      // A lies inside the slot, which is already free.
      report.not_allocated();
    } else if (B > IPL1) {
      report.not_allocated();
    } else if (B < IPL1) {
      // The area begins where the slot ends, so the slot just grows up to B.
      put(fs, base + acc::kIPSL2, B);
    } else {
      // Slot and area together reach the end of the used part, so both are given back to the file.
      // FRSL03 then overwrites the slot words with the next free area, or with zeros.
      put(fs, base + acc::kIPL1, IPSL1);
      FRSL03(fs, IFILE);
    }
    return leave();
  }

  // Where the merged area goes: 0 into the list, 1 into the slot, 2 back to the end of the file.
  int mode = 0;
  // Here A is at or below IPSL1; an area that starts with the slot or reaches into it is already
  // free, at least in part.
  if (A == IPSL1 || B > IPSL1) {
    report.not_allocated();
    return leave();
  }
  if (B == IPSL1) {
    if (IPSL1 <= IPSL2) {
      // The area ends where the slot begins: it takes the slot in, and the result will replace the
      // slot.
      B = IPSL2;
      mode = 1;
    } else {
      // A slot whose start is past its end is empty, so B stays; whether the area reaches the end
      // of the used part then decides.
      const std::int64_t IPL1 = get(fs, base + acc::kIPL1);
      mode = B < IPL1 ? 1 : 2;
    }
  }

  // The merge walk: free areas that touch [A, B) join it.
  bool below = false;
  // Set when the released area shares words with a free one.
  bool overlap = false;
  FreeList list(fs);
  // Example: releasing [300, 400) with [200, 300) and [400, 500) in the list clears both entries
  // and leaves [200, 500). The absorbed entries must go, or their words would be free twice.
  list.walk(get(fs, base + acc::kIPRFI), [&](std::int64_t b, std::int64_t n) {
    for (std::int64_t i = 1; i <= n && fs.IERR >= 0; ++i) {
      const std::int64_t s = get(fs, b + 2 * i);
      const std::int64_t e = get(fs, b + 2 * i + 1);
      if (s <= 0) continue;
      bool absorbed = false;
      if (A < s) {
        if (B == s) {
          B = e;
          absorbed = true;
        } else if (B > s) {
          overlap = true;
        }
      } else if (A == s) {
        overlap = true;
      } else if (A > e) {
        // Some free area remains below the released one, so the list can refill the slot in mode
        // 2.
        below = true;
      } else if (A < e) {
        overlap = true;
      } else {
        // The area starts exactly where this free one ends, so A moves down to its start.
        A = s;
        absorbed = true;
      }
      if (overlap) return false;
      if (absorbed) list.clear(b, i, n);
    }
    return true;
  });
  if (fs.IERR < 0) return leave();
  if (overlap) {
    report.not_allocated();
    return leave();
  }
  if (mode == 0) {
    // The slot is still occupied here, so FRIN03 places the area in the list.
    FRIN03(fs, IFILE, A, B);
  } else if (mode == 1) {
    set_slot(A, B);
  } else {
    put(fs, base + acc::kIPL1, A);
    // The slot was empty or merged away; it is cleared first, and the list is asked only when the
    // walk saw an area below.
    set_slot(0, 0);
    if (below) FRSL03(fs, IFILE);
  }
  leave();
}

// ---- the ALLOCATE packet ---------------------------------------------------------------------------------
constexpr std::int64_t kNameUnits = 3;
// Three name units, the count N and two more: an even number, so that they pair up into three
// 64-bit words for TXSW02.
constexpr std::int64_t kHeadUnits = 6;

// The last argument of TXPK02 gives the direction: 1 packs text into units, 2 in `packet_at`
// unpacks it.
std::array<std::int32_t, kNameUnits> packed_name(std::string_view name) {
  std::array<char, 8> text{};
  platform::assign_text(text, name);
  std::array<std::int32_t, kNameUnits> units{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, units, nword, 1);
  return units;
}

// The halves pass through unsigned types so that a negative low half does not spread its sign:
// joined(-1, 0) is 4294967295.
std::int64_t joined(std::int32_t low, std::int32_t high) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
}

// Reads the head of the packet at unit u: its name (byte swap undone) and its count N; "" when the read
// fails (IERR is then reset to 0).
std::string packet_at(FileSystemContext& fs, std::int64_t ifile, std::int64_t u, std::int64_t& N) {
  std::array<std::int32_t, kHeadUnits> head{};
  std::int64_t ip = u;
  MARS02(fs, ifile, ip, kHeadUnits, head);
  // A failed read counts as "no packet here", which lets ALMD03 look at a file that has none.
  if (fs.IERR < 0) {
    fs.IERR = 0;
    N = 0;
    return {};
  }
  std::array<std::int64_t, kHeadUnits / 2> words{};
  for (std::size_t k = 0; k < words.size(); ++k) words[k] = joined(head[2 * k], head[2 * k + 1]);
  // TXSW02 works on the joined words in place; the units are rebuilt from them only when it
  // reports a change.
  if (TXSW02(fs, ifile, words) > 0) {
    for (std::size_t k = 0; k < words.size(); ++k) {
      head[2 * k] = static_cast<std::int32_t>(words[k] & 0xFFFFFFFF);
      head[2 * k + 1] = static_cast<std::int32_t>(static_cast<std::uint64_t>(words[k]) >> 32);
    }
  }
  std::array<char, 8> name{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(name, nchar, std::span(head).first(kNameUnits), nword, 2);
  // The unit after the name counts the rest of the packet including itself, so the next packet
  // starts at u + 3 + N.
  N = head[3];
  const std::string_view v(name.data(), name.size());
  return std::string(v.substr(0, platform::blank_trimmed_length(v)));
}

// Writes the "ALLOCATE" packet with the account at unit IPU (advanced past it).
void write_packet(FileSystemContext& fs, std::int64_t ifile, std::int64_t& IPU, const Account& a) {
  const std::int64_t nspi = library_nspi(fs);
  std::vector<std::int32_t> units;
  const auto name = packed_name("ALLOCATE");
  units.insert(units.end(), name.begin(), name.end());
  // The length unit counts itself and the account: with nspi = 2 it is 21, and the packet takes 24
  // units.
  units.push_back(static_cast<std::int32_t>(kAccountWords * nspi + 1));
  for (const std::int64_t w : a) {
    if (nspi == 1) {
      units.push_back(static_cast<std::int32_t>(w));
      continue;
    }
    // Low half first, the order in which `read_stored` joins them.
    units.push_back(static_cast<std::int32_t>(w & 0xFFFFFFFF));
    units.push_back(static_cast<std::int32_t>(static_cast<std::uint64_t>(w) >> 32));
    for (std::int64_t extra = 2; extra < nspi; ++extra) units.push_back(0);
  }
  MAWS02(fs, ifile, IPU, static_cast<std::int64_t>(units.size()), units);
}

// Reads the stored account at IPU (just past the name and the length unit), t units per value; IPU is
// advanced past it. False when the read fails (IERR reset to 0).
bool read_stored(FileSystemContext& fs, std::int64_t ifile, std::int64_t& IPU, std::int64_t t, Account& a) {
  // The file's own units per value are used, since it may have been written with another word
  // size; a value below 1 falls back to the library's.
  const std::int64_t per = t >= 1 ? t : library_nspi(fs);
  // MARS02 sets every unit or fails, and the units are looked at only after it succeeded: they are not
  // cleared first (a damaged t asks for millions of them).
  const auto count = static_cast<std::size_t>(kAccountWords * per);
  const auto stored = std::make_unique_for_overwrite<std::int32_t[]>(count);
  const std::span<std::int32_t> units(stored.get(), count);
  MARS02(fs, ifile, IPU, static_cast<std::int64_t>(units.size()), units);
  if (fs.IERR < 0) {
    fs.IERR = 0;
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t at = i * static_cast<std::size_t>(per);
    // Only the first two units of a value carry it; further ones are skipped.
    a[i] = per == 1 ? std::int64_t{units[at]} : joined(units[at], units[at + 1]);
  }
  return true;
}

// A stored account is put to use only when its pointers keep every area it can hand out above the
// file's control information: read from a damaged packet, a low IPLU or IPL1 would let the next
// allocations overwrite the control packets. `widened_empty` marks a slot stored as (0, 0) in a file of
// one unit per word, which the widening turns into (1, 0).
bool account_usable(const FileSystemContext& fs, Account& a, bool widened_empty, std::int64_t MAXLEN) {
  const std::int64_t IPLU = field(a, acc::kIPLU);
  const std::int64_t IPL1 = field(a, acc::kIPL1);
  const std::int64_t IPSL1 = field(a, acc::kIPSL1);
  const std::int64_t IPSL2 = field(a, acc::kIPSL2);
  const std::int64_t ISAV = field(a, acc::kISAV);
  // The lowest word in use must lie above the first block, which holds the control information.
  if (IPLU <= fs.NWR || IPLU > IPL1) return false;
  // The words in use must lie within the file's length as it is opened (IPL2 := |MAXLEN| + 1), so that no
  // area handed out from the stored free list lies beyond it.
  if (IPL1 > std::abs(MAXLEN) + 1) return false;
  // (0, 0) is the mark for no slot, and its widened form (1, 0) would fail the range test below.
  const bool no_slot = (IPSL1 == 0 && IPSL2 == 0) || widened_empty;
  // The start may exceed the end by one because widening rounds inwards: an empty slot at unit 258
  // becomes (130, 129).
  const bool slot_inside = IPSL1 >= IPLU && IPSL2 <= IPL1 && IPSL1 <= IPSL2 + 1;
  if (!no_slot && !slot_inside) return false;
  // The account itself must be stored within the first block, counted here in units.
  return ISAV >= 1 && ISAV <= fs.NWR * library_nspi(fs);
}

// The warning of a stored account that is not put to use; IERR +2.
void not_valid_warning(FileSystemContext& fs, PrintUnit& out, std::int64_t IFILE) {
  fs.IERR = 2;
  if (fs.IPSWAL >= 0) {
    out.write("(//'   * WARNING from ALMD03 *')");
    out.write("(5X,'Allocation account stored in MD-file',I5,' is not valid.')", IFILE);
    out.write("(5X,'The file is opened without allocation.')");
  }
}

}  // namespace

// ---- public routines --------------------------------------------------------------------------------------

void ALOP03(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  auto fail = [&]() {
    fs.IERR = -1;
    out.write("(//' *** ERROR RETURN FROM ALOP03 ***'/5X,'ERROR FLAG =',I3)", fs.IERR);
  };
  if (fs.NCDA < kMinArrays) return fail();
  const std::int64_t L = NWR - 3;
  // Blocks need at least four words: link, count and one entry.
  if (L <= 3) return fail();
  const std::int64_t T = first_free_table(fs);
  // q and X0 place the first block on the first multiple of L, plus 1, behind the table. With NMDF
  // = 20, NCDA = 50 and L = 125 the table ends at word 260, q = 259 / 125 = 2 and X0 = 376.
  const std::int64_t q = (kAccountWords * fs.NMDF + 10 + fs.NCDA - 1) / L;
  const std::int64_t X0 = (q + 1) * L + 1;

  // Only the block size, the block length and the position of the first-free table are filled in.
  Account header{NWR, L, 0, 0, 0, 0, 0, 0, 0, T};
  put_words(fs, 1, header);
  std::int64_t X = X0;
  std::vector<std::int64_t> blocks;
  for (std::int64_t k = 1; k <= fs.NMDF && fs.IERR >= 0; ++k) {
    const bool opened = caller_entry(MMDFU, k, "MMDFU") > 0;
    Account a{};
    // A file without an entry in MMDFU also gets its ten words, with status 0, so that account k
    // stays at 10k + 1.
    field(a, acc::kStatus) = opened ? kInMemory : kNoAccount;
    field(a, acc::kIPL1) = NWR + 1;
    field(a, acc::kIPL2) = caller_entry(LMAX, k, "LMAX") + 1;
    field(a, acc::kIPLU) = NWR + 1;
    if (opened) {
      // Each opened file gets one free-list block of its own; further ones come from IACD03
      // through FRIN03.
      field(a, acc::kIPRFI) = X;
      blocks.push_back(X);
      X += L;
    }
    put_words(fs, account_word(k, 1), a);
  }
  // Every CD-array starts out empty, with word 1 as its first free word.
  const std::vector<std::int64_t> ones(static_cast<std::size_t>(fs.NCDA), 1);
  put_words(fs, T, ones);
  // Zeros give a block without successor and without entries.
  for (const std::int64_t b : blocks) put_zeros(fs, b, L);
  // Must follow the table of ones, which would otherwise set array 10 back to 1 and expose the
  // accounts and blocks just written.
  put(fs, first_free_word(fs, kAccountArray), X);
  if (fs.IERR < 0) return fail();

  if (fs.IPSWAL >= 0) {
    out.write("(5X,'ALLOCATION ACCOUNT OPENED FOR',I4,' CD-ARRAYS')", fs.NCDA);
    for (std::int64_t k = 1; k <= fs.NMDF; ++k)
      if (caller_entry(MMDFU, k, "MMDFU") > 0) out.write("(5X,'ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.',I5)", k);
  }
}

void ALRE03(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX) {
  if (fs.IERR < 0 || fs.NCDA < kMinArrays) return;
  PrintUnit out(fs);
  put(fs, kHeaderL, NWR - 3);
  for (std::int64_t k = 1; k <= fs.NMDF && fs.IERR >= 0; ++k) {
    const std::int64_t lmax = caller_entry(LMAX, k, "LMAX");
    if (lmax <= 0 || caller_entry(MMDFU, k, "MMDFU") <= 0) continue;
    // The limit is divided by the precision code, with 1 in place of a code of 0 or less: LMAX =
    // 10000 and R = 2 give IPL2 = 5001.
    std::int64_t R = MDPR02(fs, k);
    if (R <= 0) R = 1;
    put(fs, account_word(k, acc::kIPL2), lmax / R + 1);
  }
  if (fs.IERR < 0) {
    fs.IERR = -1;
    out.write("(//' *** ERROR RETURN FROM ALRE03 ***'/5X,'ERROR FLAG =',I3)", fs.IERR);
    return;
  }
  if (fs.IPSWAL >= 0) {
    for (std::int64_t k = 1; k <= fs.NMDF; ++k)
      if (caller_entry(MMDFU, k, "MMDFU") > 0) out.write("(5X,'ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO.',I4)", k);
  }
}

// Opens the account of one file by its status keyword. IPU is the packet position in the file and
// moves past what was read or written; for a file with one unit per word under a two-unit library
// MAXLEN is replaced by the stored limit.
void ALMD03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t NWR, std::int64_t ALLOC, std::int64_t& MAXLEN,
            std::span<char> STATUS, std::int64_t& IPU) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  const std::string_view given(STATUS.data(), STATUS.size());
  const std::string keyword(given.substr(0, platform::blank_trimmed_length(given)));
  auto fail = [&](std::int64_t code) {
    fs.IERR = code;
    out.write("(//' *** ERROR RETURN FROM ALMD03 ***'/5X,'ERROR FLAG =',I3,'  IFILE=',I5)", fs.IERR, IFILE);
  };
  const bool creates = keyword == "SCRATCH" || keyword == "UNKNOWN" || keyword == "ANY" || keyword == "NEW" ||
                       keyword == "EMPTY";
  const bool reads = keyword == "OLD" || keyword == "READ" || keyword == "RESTART";
  if (!creates && !reads) {
    out.write("(5X,'UNKNOWN FILE STATUS KEYWORD:',A)", keyword);
    return fail(-2);
  }
  // Without CD-array 10 there are no accounts: the file is opened without one.
  if (fs.NCDA < kMinArrays) return;
  if (IFILE < 1 || IFILE > fs.NMDF) return fail(-2);

  const std::int64_t L = get(fs, kHeaderL);
  // The same layout formula as in ALOP03; L is kept at 1 or more only for the division.
  const std::int64_t q = (kAccountWords * fs.NMDF + 10 + fs.NCDA - 1) / std::max<std::int64_t>(L, 1);
  const std::int64_t X0 = (q + 1) * L + 1;
  std::int64_t X = keyword == "RESTART" ? X0 : get(fs, first_free_word(fs, kAccountArray));
  if (fs.IERR < 0) return fail(-1);
  const std::int64_t nspi = library_nspi(fs);
  Account a{};
  std::int64_t taken = 0;  // the free-list block taken for the account (0: none)

  if (creates) {
    if (ALLOC > 0) {
      const bool stored = keyword == "NEW" || keyword == "EMPTY";
      if (stored) {
        // At the head of the file a packet named FELDOK or SCRATCH is stepped over, so the account
        // goes behind it: N = 13 moves IPU from 1 to 17.
        if (IPU == 1) {
          std::int64_t N = 0;
          const std::string name = packet_at(fs, IFILE, IPU, N);
          if (name == "FELDOK" || name == "SCRATCH") IPU += kNameUnits + N;
        }
        fs.IERR = 0;
      }
      field(a, acc::kStatus) = stored ? kStored : kInMemory;
      // Computed before `write_packet`, which stores it and moves IPU on: IPU = 17 gives 21, the
      // first account unit after three name units and the length.
      if (stored) field(a, acc::kISAV) = IPU + kNameUnits + 1;
      field(a, acc::kIPL1) = NWR + 1;
      field(a, acc::kIPL2) = MAXLEN + 1;
      field(a, acc::kIPLU) = NWR + 1;
      write_packet(fs, IFILE, IPU, a);
      if (fs.IERR < 0) return fail(-1);
      // Set after the packet is written, so the file holds 0 here: a position in CD-array 10 is
      // valid only for this run.
      field(a, acc::kIPRFI) = X;
      taken = X;
      X += L;
    }
  } else {
    std::int64_t N = 0;
    const std::string name = packet_at(fs, IFILE, IPU, N);
    Account s{};
    bool found = name == "ALLOCATE";
    const std::int64_t t = MDIP02(fs, IFILE);
    const bool narrow = t == 1 && nspi == 2;
    bool widened_empty = false;
    if (found) {
      // A copy is read from, so that IPU moves only when the whole account could be read.
      std::int64_t ip = IPU + kNameUnits + 1;
      found = read_stored(fs, IFILE, ip, t, s);
      if (found) IPU = ip;
    }
    if (found && narrow) {
      if (keyword == "READ") {
        MAXLEN = field(s, acc::kIPL2) - 1;
      } else {
        // Noted before the conversion, after which an empty slot can no longer be told by its
        // zeros.
        widened_empty = field(s, acc::kIPSL1) == 0 && field(s, acc::kIPSL2) == 0;
        // Two units make one word. The slot shrinks to whole words, its start rounding up (258 to
        // 130) and its end down (258 to 129), while IPL1 rounds up so that a partly used word
        // stays in use.
        field(s, acc::kIPSL1) = field(s, acc::kIPSL1) / 2 + 1;
        field(s, acc::kIPSL2) = (field(s, acc::kIPSL2) + 1) / 2;
        field(s, acc::kIPL1) = field(s, acc::kIPL1) / 2 + 1;
        field(s, acc::kIPLU) = (field(s, acc::kIPLU) + 1) / 2;
        MAXLEN = (field(s, acc::kIPL2) - 1) / 2;
      }
    }
    // Stays 0 when no packet was found.
    const std::int64_t stored_status = field(s, acc::kStatus);

    if (keyword == "READ") {
      if (found) {
        // A file opened to read gets no areas, so it needs no free-list block and returns before
        // one is taken.
        field(s, acc::kStatus) = kProtected;
        field(s, acc::kIPRFI) = 0;
        put_words(fs, account_word(IFILE, 1), s);
        if (fs.IERR < 0) return fail(-1);
      }
      if (fs.IPSWAL >= 0) out.write("(5X,'MD-FILE',I5,' ALLOCATION ACCOUNT OPENED')", IFILE);
      return;
    }

    if (keyword == "RESTART") {
      // Without a usable packet the account that CD-array 10 already holds is left as it is.
      if (!found || (stored_status != kInMemory && stored_status != kStored)) return;
      if (stored_status == kStored && !account_usable(fs, s, widened_empty, MAXLEN)) {
        // As for "OLD": a damaged stored account is not put to use, and the file is restarted without
        // allocation.
        put_words(fs, account_word(IFILE, 1), Account{});
        if (fs.IERR < 0) return fail(-1);
        not_valid_warning(fs, out, IFILE);
        return;
      }
      if (stored_status == kStored) {
        field(s, acc::kIPL2) = std::abs(MAXLEN) + 1;
        put_words(fs, account_word(IFILE, 1), s);
      } else {
        // For this status the account in CD-array 10 remains the valid one and only its limit
        // changes.
        put(fs, account_word(IFILE, acc::kIPL2), MAXLEN + 1);
        const Account now = read_account(fs, IFILE);
        if (now[acc::kStatus - 1] != kStored && fs.IERR >= 0)
          packet_word(fs, kPacketWords * (IFILE - 1) + 1, packet::kWrittenLength) = now[acc::kIPL1 - 1] - 1;
      }
      if (fs.IERR < 0) return fail(-1);
      if (fs.IPSWAL >= 0) out.write("(5X,'MD-FILE',I5,' ALLOCATION ACCOUNT MODIFIED')", IFILE);
      return;
    }

    // "OLD".
    if (found && stored_status == kStored) {
      if (account_usable(fs, s, widened_empty, MAXLEN)) {
        a = s;
        // The stored slot and pointers are taken over, but the free list starts with a new, empty
        // block of this run.
        field(a, acc::kIPRFI) = X;
        field(a, acc::kIPL2) = std::abs(MAXLEN) + 1;
        taken = X;
        X += L;
      } else {
        // A damaged account is not put to use: the file is opened without allocation, so that it can
        // still be read but no area is handed out over its control information.
        not_valid_warning(fs, out, IFILE);
      }
    } else if (found && stored_status != kNoAccount) {
      fs.IERR = 0;
    } else if (!found) {
      fs.IERR = 0;
    }
  }

  // A warning of 2 for a damaged account must outlast the writes below, and so is saved and put
  // back.
  const std::int64_t keep = fs.IERR;
  // Without allocation `a` is still all zeros, which marks the file as having no account.
  put_words(fs, account_word(IFILE, 1), a);
  if (taken > 0) put_zeros(fs, taken, L);
  // Claims the new block; X is unchanged when none was taken.
  put(fs, first_free_word(fs, kAccountArray), X);
  if (fs.IERR < 0) return fail(-1);
  fs.IERR = keep;
  if (fs.IPSWAL >= 0) out.write("(5X,'MD-FILE',I5,' ALLOCATION ACCOUNT OPENED')", IFILE);
}

std::int64_t IAMS03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW) { return allocate(fs, kIAMS, IFILE, NW); }
std::int64_t IAMD03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW) { return allocate(fs, kIAMD, IFILE, NW); }

std::int64_t IAMI03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW) {
  if (fs.IERR < 0) return 0;
  const std::int64_t F = IFILE < 0 ? -IFILE : IFILE;
  // A file of one unit per word is counted in units when the library's words hold more than one.
  if (F >= 1 && F <= fs.NMDF && fs.NSPI != 1 && MDIP02(fs, F) == 1) return allocate(fs, kIAMS, IFILE, NW);
  return allocate(fs, kIAMI, IFILE, NW);
}

void REMS03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW) { release(fs, kREMS, IFILE, IP, NW); }
void REMD03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW) { release(fs, kREMD, IFILE, IP, NW); }

// Must choose the variant by the same test as IAMI03, or the pointer would be read in another unit
// than it was given out in.
void REMI03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW) {
  if (fs.IERR < 0) return;
  if (IFILE >= 1 && IFILE <= fs.NMDF && fs.NSPI != 1 && MDIP02(fs, IFILE) == 1) return release(fs, kREMS, IFILE, IP, NW);
  release(fs, kREMI, IFILE, IP, NW);
}

// Takes NW words at the end of CD-array IARR by moving its first-free word up. NW = 0 takes
// nothing and returns the first free word.
std::int64_t IACD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t NW) {
  std::int64_t& last = fs.allocation.iacd03_last;
  if (fs.IERR < 0) return last;
  PrintUnit out(fs);
  constexpr std::string_view kEntry = "(5X,'ENTERING IACD03 : IARR=',I6,' NW=',I6)";
  if (fs.IPSWAL > 2) out.write("(/5X,'ENTERING IACD03 : IARR=',I6,' NW=',I6)", IARR, NW);
  auto fail = [&](std::int64_t code) {
    fs.IERR = code;
    out.write("(///' *** ERROR RETURN FROM IACD03 ***'//5X,'ERROR FLAG =',I3)", fs.IERR);
    out.write(kEntry, IARR, NW);
    last = 0;
    return last;
  };
  if (IARR < 1 || IARR > fs.NCDA || NW < 0 || fs.NCDA < kMinArrays) return fail(-2);
  const std::int64_t w = first_free_word(fs, IARR);
  std::int64_t IP = get(fs, w);
  if (fs.IERR < 0) return fail(-1);
  if (NW == 0) return last = IP;
  // A pointer of 0 or less is replaced by 1 with a message, and the request goes on with `IERR`
  // back at 0.
  if (IP <= 0) {
    fs.IERR = 2;
    out.write(kEntry, IARR, NW);
    out.write("(///' *** WARNING FROM IACD03 ***',' FLAG =',I3,' ALLOCATION POINTER IS NEGATIVE.',' IP=',I6)",
              fs.IERR, IP);
    IP = 1;
    fs.IERR = 0;
    out.write("(5X,'LEAVING IACD03 : IP=',I6)", IP);
  }
  const std::int64_t room = IRCD03(fs, IARR, IP);
  if (fs.IERR < 0) return fail(-1);
  if (room < NW) {
    // Lack of room returns 0 but keeps the remembered pointer, which `fail` has just cleared.
    const std::int64_t keep = last;
    fail(-3);
    last = keep;
    return 0;
  }
  put(fs, w, IP + NW);
  if (fs.IERR < 0) return fail(-1);
  if (fs.IPSWAL > 2) out.write("(5X,'LEAVING IACD03 : IP=',I6)", IP);
  return last = IP;
}

// Space returns only from the end of the array. With the first free word at 501, giving back 100
// words at 401 moves it to 401, while 100 words at 301 are accepted without any change.
void RECD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t IP, std::int64_t NW) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  constexpr std::string_view kEntry = "(5X,'ENTERING RECD03 : IARR=',I6,' IP=',I6,' NW=',I6)";
  if (fs.IPSWAL > 2) out.write("(/5X,'ENTERING RECD03 : IARR=',I6,' IP=',I6,' NW=',I6)", IARR, IP, NW);
  auto fail = [&](std::int64_t code) {
    fs.IERR = code;
    out.write("(///' *** ERROR RETURN FROM RECD03 ***'//5X,'ERROR FLAG =',I3)", fs.IERR);
    out.write(kEntry, IARR, IP, NW);
  };
  if (IARR < 1 || IARR > fs.NCDA || IP <= 0 || NW <= 0 || fs.NCDA < kMinArrays) return fail(-2);
  const std::int64_t w = first_free_word(fs, IARR);
  const std::int64_t f = get(fs, w);
  if (fs.IERR < 0) return fail(-1);
  // Refuses an area that reaches past the first free word; f - NW is used because IP + NW could
  // overflow.
  if (IP > f - NW) {
    fail(-3);
    out.write("(/5X,'FIRST FREE ELEMENT IN CD-ARRAY:',I6)", f);
    return;
  }
  if (IP == f - NW) put(fs, w, IP);
  if (fs.IERR < 0) return fail(-1);
  if (fs.IPSWAL > 2) out.write("(5X,'LEAVING RECD03')");
}

std::int64_t IRCD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t IP) {
  if (fs.IERR < 0) return 0;
  const CdStorage& cd = fs.start.cd;
  if (IARR < 1 || IARR > cd.highest_array || cd.cd_packet <= 0 || cd.NWR <= 3) return 0;
  // m: the CD-file's maximum length; u: the words of its blocks in use.
  const std::int64_t m = std::abs(packet_word(fs, cd.cd_packet, packet::kMaxLength));
  const std::int64_t u = cd.cd_blocks * cd.NWR;
  const std::int64_t written = fs.IA.word(cd_entry_head(fs, IARR) + 1);
  // Whole blocks still free in the CD-file, each with NWR - 3 usable words, plus the words from IP
  // up to `written`. With NWR = 128, m = 12800, u = 5120, written = 500 and IP = 401 this is 59 *
  // 125 + 100 = 7475.
  return ((m - u - 1) / cd.NWR) * (cd.NWR - 3) + written - IP + 1;
}

void ALDU03(FileSystemContext& fs, std::int64_t IFILE) {
  PrintUnit out(fs);
  out.write("(/' Dump of allocation account of file',I3)", IFILE);
  // Callers that report an error must therefore dump before they set a negative flag.
  if (fs.IERR < 0) {
    out.write("(5X,'Dump is prohibited by the error flag')");
    return;
  }
  const bool exists = fs.NCDA >= kMinArrays && IFILE >= 1 && IFILE <= fs.NMDF;
  Account a{};
  if (exists) a = read_account(fs, IFILE);
  if (fs.IERR < 0) return;
  if (!exists || field(a, acc::kStatus) <= kNoAccount) {
    out.write("(5X,'This is a Non-Allocation file')");
    return;
  }
  out.write("(5X,'Main parameters:',' ISAV=',I6,' IPSL1=',I15,' IPSL2=',I15)", field(a, acc::kISAV),
            field(a, acc::kIPSL1), field(a, acc::kIPSL2));
  out.write("(33X,' IPL1 =',I15,' IPL2 =',I15)", field(a, acc::kIPL1), field(a, acc::kIPL2));
  out.write("(21X,' IPLU=',I6,' IPRFI=',I12)", field(a, acc::kIPLU), field(a, acc::kIPRFI));
  out.write("(5X,'Internal free areas:   START      LENGTH    DISTANCE')");
  std::int64_t areas = 0, total = 0, empty = 0;
  const bool all = fs.IPSWAL > 2;
  constexpr std::int64_t kListed = 1000;
  // The slot counts as the first free area, but not for the distances, which start with the list.
  if (field(a, acc::kIPSL2) > field(a, acc::kIPSL1)) {
    ++areas;
    total += field(a, acc::kIPSL2) - field(a, acc::kIPSL1);
    out.write("(21X,2I12)", field(a, acc::kIPSL1), field(a, acc::kIPSL2) - field(a, acc::kIPSL1));
  }
  std::int64_t previous_end = 0;
  FreeList list(fs);
  list.walk(field(a, acc::kIPRFI), [&](std::int64_t b, std::int64_t n) {
    for (std::int64_t i = 1; i <= n && fs.IERR >= 0; ++i) {
      const std::int64_t s = get(fs, b + 2 * i);
      const std::int64_t e = get(fs, b + 2 * i + 1);
      if (s <= 0) {
        ++empty;
        continue;
      }
      ++areas;
      total += e - s;
      // Beyond 1000 areas the lines stop unless IPSWAL is above 2, while the totals go on. The
      // distance is negative when an area lies below the one listed before it, since the list is
      // not sorted.
      if (all || areas <= kListed) out.write("(21X,3I12)", s, e - s, s - previous_end);
      previous_end = e;
    }
    return true;
  });
  if (areas == 0)
    out.write("(26X,'None')");
  else
    out.write("(5X,'Internal free areas total length:',I10,3X,'Number of empty entries',I6)", total, empty);
}

// Records [START, END) as free in the first place available: an empty slot, a hole in the list,
// the end of a block that has room, or a new block. It does not merge, so callers pass areas that
// are already joined with their neighbours.
void FRIN03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t START, std::int64_t END) {
  if (fs.IERR < 0 || IFILE < 1 || IFILE > fs.NMDF) return;
  const std::int64_t base = account_word(IFILE, 0);
  if (get(fs, base + acc::kIPSL1) <= 0) {
    put(fs, base + acc::kIPSL1, START);
    put(fs, base + acc::kIPSL2, END);
    return;
  }
  FreeList list(fs);
  bool placed = false;
  std::int64_t last = 0;
  list.walk(get(fs, base + acc::kIPRFI), [&](std::int64_t b, std::int64_t n) {
    for (std::int64_t i = 1; i <= n && fs.IERR >= 0; ++i) {
      if (get(fs, b + 2 * i) <= 0) {
        put(fs, b + 2 * i, START);
        put(fs, b + 2 * i + 1, END);
        placed = true;
        return false;
      }
    }
    // Entry n + 1 ends at word b + 2n + 3, which must lie within the block. For L = 125 this
    // admits n = 60 (120 < 122) and refuses n = 61.
    if (2 * n < list.L - 3) {
      put(fs, b + 1, n + 1);
      put(fs, b + 2 * (n + 1), START);
      put(fs, b + 2 * (n + 1) + 1, END);
      placed = true;
      return false;
    }
    // The last block visited is the one a new block is linked to.
    last = b;
    return true;
  });
  if (placed || fs.IERR < 0) return;
  const std::int64_t nb = IACD03(fs, kAccountArray, list.L);
  // If no block can be had the area stays unrecorded and `IERR` tells the caller.
  if (fs.IERR < 0 || nb <= 0) return;
  // Links the new block behind the last one, or to the account itself when the chain is empty.
  put(fs, last > 0 ? last : base + acc::kIPRFI, nb);
  // Link 0, count 1 and the entry. The remaining words need no clearing, since only entries within
  // the count are looked at.
  const std::array<std::int64_t, 4> block{0, 1, START, END};
  put_words(fs, nb, block);
}

// Moves the list area with the highest start into the slot, or sets the slot to (0, 0) when the
// list is empty. The old slot is overwritten unsaved, so callers must have used it up or given it
// back first.
void FRSL03(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0 || IFILE < 1 || IFILE > fs.NMDF) return;
  const std::int64_t base = account_word(IFILE, 0);
  FreeList list(fs);
  std::int64_t best = 0, best_b = 0, best_i = 0, best_n = 0;
  list.walk(get(fs, base + acc::kIPRFI), [&](std::int64_t b, std::int64_t n) {
    for (std::int64_t i = 1; i <= n && fs.IERR >= 0; ++i) {
      const std::int64_t s = get(fs, b + 2 * i);
      // Starting from 0, the comparison also passes over empty entries.
      if (s > best) {
        best = s;
        best_b = b;
        best_i = i;
        best_n = n;
      }
    }
    return true;
  });
  if (fs.IERR < 0) return;
  std::int64_t end = 0;
  if (best_b > 0) {
    // The end must be read before `clear` zeroes the entry.
    end = get(fs, best_b + 2 * best_i + 1);
    list.clear(best_b, best_i, best_n);
  }
  put(fs, base + acc::kIPSL1, best);
  put(fs, base + acc::kIPSL2, end);
}

}  // namespace feldok
