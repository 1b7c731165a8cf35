// The out-of-line part of the 1-based table: the internal-error message and the table's own pages.
#include "platform/one_based.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/program_end.hpp"

namespace platform {

namespace {

void append_number(std::string& out, std::int64_t v) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, result.ptr);
}

// One line on standard error, written whole even when the descriptor takes it in parts.
void write_standard_error(const std::string& line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

template <class V>
void append_list(std::string& out, std::span<const V> values, bool whole_first) {
  out += '(';
  for (std::size_t d = 0; d < values.size(); ++d) {
    if (d > 0) out += ',';
    if (d == 0 && whole_first) {
      out += ':';
    } else {
      append_number(out, values[d]);
    }
  }
  out += ')';
}

}  // namespace

void index_outside(const char* name, std::span<const std::int64_t> index, std::span<const std::int32_t> extents,
                   bool whole_first) {
  std::string line = " **** INTERNAL ERROR : INDEX ";
  append_list(line, index, whole_first);
  line += " OUTSIDE TABLE ";
  line += name;
  append_list(line, extents, false);
  line += '\n';
  write_standard_error(line);
  throw ProgramEnd(kInternalErrorCode);
}

void one_based_detail::extent_refused(const char* name, std::span<const std::int64_t> extents) {
  std::string line = " **** INTERNAL ERROR : TABLE ";
  line += name;
  append_list(line, extents, false);
  line += " CANNOT BE MADE\n";
  write_standard_error(line);
  throw ProgramEnd(kInternalErrorCode);
}

// A table's region: whole large units, starting at a unit boundary, so that a block the run writes whole
// can be served by large pages (one fault for a unit instead of one per small page).
std::size_t region_bytes(std::size_t bytes) { return (bytes + kLargeUnit - 1) / kLargeUnit * kLargeUnit; }

namespace {

// A reserve of `region` bytes (whole large units) starting at a unit boundary: one unit more is asked for,
// and the ends beyond the aligned region handed back.
char* map_aligned(std::size_t region) {
  void* raw = ::mmap(nullptr, region + kLargeUnit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (first + kLargeUnit - 1) / kLargeUnit * kLargeUnit;
  if (start > first) ::munmap(raw, start - first);
  if (first + kLargeUnit > start) ::munmap(reinterpret_cast<void*>(start + region), first + kLargeUnit - start);
  return reinterpret_cast<char*>(start);
}

std::size_t small_page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

void* map_zero_pages(std::size_t bytes) { return map_aligned(region_bytes(bytes)); }

void unmap_pages(void* pages, std::size_t bytes) noexcept { ::munmap(pages, region_bytes(bytes)); }

void unmap_region(void* pages, std::size_t region) noexcept { ::munmap(pages, region); }

// Private anonymous pages given back with MADV_DONTNEED read as zero at their next use; only the pages the
// run touched are given back (a large page whole where the region is whole units). Should the system
// refuse, the bytes are cleared instead.
void zero_region(void* pages, std::size_t region, std::size_t bytes) noexcept {
  if (::madvise(pages, region, MADV_DONTNEED) != 0) std::memset(pages, 0, bytes);
}

// The pages holding bytes [from, to) of a region taken in one call, zero as they would be at their first
// use. A system without the call leaves them to be taken page by page as they are used. A unit of the
// region of which the range covers kLargeWorth bytes or more is marked for a large page first: zeroing one
// large page costs less than the faults of that many small ones (a system without large pages, or one
// that refuses the advice, takes small pages as before).
void populate_pages(void* pages, std::size_t from, std::size_t to) noexcept {
#ifdef MADV_POPULATE_WRITE
  // The units are those of the address space: a table in shared pages need not start at one.
  const std::size_t page = small_page();
  const auto base = reinterpret_cast<std::uintptr_t>(pages);
  const std::uintptr_t lo = (base + from) / page * page;
  const std::uintptr_t hi = (base + to + page - 1) / page * page;
  if (hi <= lo) return;
#ifdef MADV_HUGEPAGE
  for (std::uintptr_t unit = lo / kLargeUnit * kLargeUnit; unit < hi; unit += kLargeUnit) {
    const std::size_t covered = std::min<std::uintptr_t>(hi, unit + kLargeUnit) - std::max(lo, unit);
    if (covered >= kLargeWorth) (void)::madvise(reinterpret_cast<void*>(unit), kLargeUnit, MADV_HUGEPAGE);
  }
#endif
  (void)::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)pages;
  (void)from;
  (void)to;
#endif
}

namespace {
// clear_nonzero compares pieces of this many bytes with a block of zeros through the library's
// comparison, which reads many bytes at a time.
constexpr std::size_t kZeroPiece = 4096;
constexpr std::array<unsigned char, kZeroPiece> kZeroBytes{};
}  // namespace

void clear_nonzero(void* p, std::size_t bytes) noexcept {
  auto* const at = static_cast<unsigned char*>(p);
  for (std::size_t done = 0; done < bytes; done += kZeroPiece) {
    const std::size_t n = std::min(kZeroPiece, bytes - done);
    if (std::memcmp(at + done, kZeroBytes.data(), n) != 0) std::memset(at + done, 0, n);
  }
}

void clear_pages(void* pages, std::size_t from, std::size_t to) noexcept {
  if (to <= from) return;
  char* const base = static_cast<char*>(pages);
  const auto at = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t lo = (at + from + kLargeUnit - 1) / kLargeUnit * kLargeUnit;  // the first whole unit
  const std::uintptr_t hi = (at + to) / kLargeUnit * kLargeUnit;                     // the end of the last
  // The bytes outside the whole units (up to a unit at each end) are cleared where they are not zero.
  if (hi <= lo) {
    clear_nonzero(base + from, to - from);
    return;
  }
  clear_nonzero(base + from, lo - (at + from));
  clear_nonzero(base + (hi - at), at + to - hi);
  if (::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) != 0) {
    std::memset(base + (lo - at), 0, hi - lo);
  }
}

void clear_small_pages(void* pages, std::size_t from, std::size_t to) noexcept {
  if (to <= from) return;
  const std::size_t page = small_page();
  char* const base = static_cast<char*>(pages);
  const auto at = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t lo = (at + from + page - 1) / page * page;  // the first whole page
  const std::uintptr_t hi = (at + to) / page * page;               // the end of the last
  if (hi <= lo) {
    std::memset(base + from, 0, to - from);
    return;
  }
  std::memset(base + from, 0, lo - (at + from));
  std::memset(base + (hi - at), 0, at + to - hi);
  if (::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) != 0) {
    std::memset(base + (lo - at), 0, hi - lo);
  }
}

void advise_large_pages(void* pages, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  (void)::madvise(pages, region_bytes(bytes), MADV_HUGEPAGE);
#else
  (void)pages;
  (void)bytes;
#endif
}

// A reserve is this many large units; a table larger than that has a region of its own, as it would
// outside shared pages.
namespace {
constexpr std::size_t kReserveUnits = 8;
}  // namespace

TablePages::~TablePages() {
  for (const auto& [at, bytes] : untaken_) ::munmap(at, bytes);
  if (next_ != end_) ::munmap(next_, static_cast<std::size_t>(end_ - next_));
}

void* TablePages::take(std::size_t bytes, std::size_t& region) {
  const std::size_t page = small_page();
  constexpr std::size_t kReserve = kReserveUnits * kLargeUnit;
  if (bytes > kReserve) {
    region = region_bytes(bytes);
    return map_zero_pages(bytes);
  }
  const std::size_t own = (bytes + page - 1) / page * page;
  const auto unit_left = [&](const char* at) {
    return kLargeUnit - reinterpret_cast<std::uintptr_t>(at) % kLargeUnit;
  };
  // Where the table would cross a unit boundary it need not cross, it starts at the next unit instead.
  char* at = next_;
  if (at != nullptr && own > unit_left(at) && (own <= kLargeUnit || unit_left(at) != kLargeUnit)) {
    at += unit_left(at) % kLargeUnit;
  }
  untaken_.reserve(untaken_.size() + 1);  // so that recording a gap below cannot fail
  if (at == nullptr || static_cast<std::size_t>(end_ - at) < own) {
    char* const fresh = map_aligned(kReserve);  // may throw: nothing changed yet
    if (next_ != end_) untaken_.emplace_back(next_, static_cast<std::size_t>(end_ - next_));
    next_ = fresh;
    end_ = fresh + kReserve;
    at = fresh;
  } else if (at != next_) {
    untaken_.emplace_back(next_, static_cast<std::size_t>(at - next_));
  }
  next_ = at + own;
  region = own;
  return at;
}

}  // namespace platform
