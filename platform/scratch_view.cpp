// The view of a scratch file and what its unit knows it holds (see scratch_view.hpp for the contract).
// Invariants of FileView: [base_, base_ + reserved_) is reserved address space of this view; [0, file_)
// of it is the file's pages mapped shared, [file_, zero_) private zero pages, the rest inaccessible; a
// range whose mapping fails is reserved again (or, where even that fails, the view ends there), so that
// nothing else is ever placed inside it.
#include "platform/scratch_view.hpp"

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kFirstReservation = std::size_t{64} << 20;

std::size_t page_bytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

bool overwrites_in_place(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  // ext2, ext3 and ext4 share one magic number.
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == static_cast<unsigned long>(TMPFS_MAGIC) || type == static_cast<unsigned long>(EXT4_SUPER_MAGIC);
}

// The bytes are compared with zeros a few kilobytes at a time from the end, by the library's compare, which
// runs at the rate the memory gives; only the piece that holds the last byte that is not zero is searched,
// by lines of 64 bytes and then byte by byte.
std::size_t up_to_last_nonzero(const std::byte* p, std::size_t n) {
  static constexpr std::array<std::byte, 4096> kZeros{};
  while (n > 0) {
    const std::size_t piece = std::min(n, kZeros.size());
    if (std::memcmp(p + n - piece, kZeros.data(), piece) != 0) {
      constexpr std::size_t kLine = 64;
      while (n % kLine != 0 && p[n - 1] == std::byte{0}) --n;
      while (n >= kLine && std::memcmp(p + n - kLine, kZeros.data(), kLine) == 0) n -= kLine;
      while (p[n - 1] == std::byte{0}) --n;
      return n;
    }
    n -= piece;
  }
  return 0;
}

// ---- the view ---------------------------------------------------------------------------------------------

const std::byte* FileView::cover(int fd, std::size_t end, std::size_t file_bytes) {
  const std::size_t page = page_bytes();
  const auto up = [page](std::size_t n) { return (n + page - 1) / page * page; };
  const std::size_t file_end = up(file_bytes);
  const std::size_t need = std::max(up(end), file_end);
  if (need > reserved_ && !reserve(std::max(2 * need, kFirstReservation))) return nullptr;
  if (file_end < file_) {
    if (!zeros(file_end, file_)) return nullptr;
    file_ = file_end;
  }
  if (file_end > file_) {
    // The pages are entered in the page tables at once: the views read them all, and one call enters
    // them faster than a fault of each page at its first reading. Pages for writing are entered writable
    // (a page entered for reading would take a fault at its first write); where the system cannot do
    // that, each page takes that fault instead.
    void* at = ::mmap(base_ + file_, file_end - file_, writable_ ? PROT_READ | PROT_WRITE : PROT_READ,
                      MAP_SHARED | MAP_FIXED | (writable_ ? 0 : MAP_POPULATE), fd, static_cast<off_t>(file_));
#ifdef MADV_POPULATE_WRITE
    if (writable_ && at != MAP_FAILED) ::madvise(at, file_end - file_, MADV_POPULATE_WRITE);
#endif
    if (at == MAP_FAILED) {
      // The range may have been unmapped: it is reserved again, so that nothing else is ever placed there.
      restore(file_, file_end);
      return nullptr;
    }
    file_ = file_end;
    zero_ = std::max(zero_, file_);
  }
  if (up(end) > zero_) {
    if (!zeros(zero_, up(end))) return nullptr;
    zero_ = up(end);
  }
  return base_;
}

void FileView::drop() {
  if (base_ != nullptr) ::munmap(base_, reserved_);
  for (const auto& [at, n] : outgrown_) ::munmap(at, n);
  outgrown_.clear();
  base_ = nullptr;
  reserved_ = file_ = zero_ = 0;
}

bool FileView::reserve(std::size_t bytes) {
  void* at = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return false;
  if (base_ != nullptr) outgrown_.emplace_back(base_, reserved_);
  base_ = static_cast<std::byte*>(at);
  reserved_ = bytes;
  file_ = zero_ = 0;
  return true;
}

bool FileView::zeros(std::size_t from, std::size_t to) {
  if (to <= from) return true;
  void* at = ::mmap(base_ + from, to - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (at != MAP_FAILED) return true;
  restore(from, to);
  return false;
}

void FileView::restore(std::size_t from, std::size_t to) {
  if (::mmap(base_ + from, to - from, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) ==
      MAP_FAILED) {
    // Not even reserved again: the view ends here, so that no later mapping lands over what took the hole.
    reserved_ = std::min(reserved_, from);
  }
  if (file_ > from) file_ = from;
  if (zero_ > from) zero_ = std::max(from, file_);
}

// ---- what the unit knows the file holds ------------------------------------------------------------------

void ScratchRecords::written(std::size_t first, std::int64_t count, std::int64_t zero_from, std::int64_t length,
                             bool keep_zeros) {
  const std::int64_t at = static_cast<std::int64_t>(first) * length;
  if (at > written_to_) return;
  written_to_ = std::max(written_to_, at + count * length);
  if (!keep_zeros) return;
  const std::size_t end = first + static_cast<std::size_t>(count);
  if (zeros_.size() < end) zeros_.resize(end, false);
  const auto zeros_at = zeros_.begin() + static_cast<std::ptrdiff_t>(first);
  std::fill(zeros_at, zeros_at + zero_from, false);
  std::fill(zeros_at + zero_from, zeros_at + count, true);
}

void ScratchRecords::refused(std::size_t first, std::int64_t length) {
  if (zeros_.size() > first) zeros_.resize(first);
  written_to_ = std::min(written_to_, static_cast<std::int64_t>(first) * length);
}

}  // namespace platform
