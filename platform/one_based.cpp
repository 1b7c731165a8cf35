// The out-of-line part of the 1-based table: the internal-error message and the table's own pages.
#include "platform/one_based.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/program_end.hpp"

namespace platform::one_based_detail {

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

void extent_refused(const char* name, std::span<const std::int64_t> extents) {
  std::string line = " **** INTERNAL ERROR : TABLE ";
  line += name;
  append_list(line, extents, false);
  line += " CANNOT BE MADE\n";
  write_standard_error(line);
  throw ProgramEnd(kInternalErrorCode);
}

void* map_zero_pages(std::size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

void unmap_pages(void* pages, std::size_t bytes) noexcept { ::munmap(pages, bytes); }

// Private anonymous pages given back with MADV_DONTNEED read as zero at their next use; only the pages the
// run touched are given back. Should the system refuse, the bytes are cleared instead.
void zero_pages(void* pages, std::size_t bytes) noexcept {
  if (::madvise(pages, bytes, MADV_DONTNEED) != 0) std::memset(pages, 0, bytes);
}

// The pages holding bytes [from, to) of a region taken in one call, zero as they would be at their first
// use. A system without the call leaves them to be taken page by page as they are used.
void populate_pages(void* pages, std::size_t from, std::size_t to) noexcept {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  from = from / page * page;
  to = (to + page - 1) / page * page;
  if (to > from) (void)::madvise(static_cast<char*>(pages) + from, to - from, MADV_POPULATE_WRITE);
#else
  (void)pages;
  (void)from;
  (void)to;
#endif
}

}  // namespace platform::one_based_detail
