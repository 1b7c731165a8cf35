// Record-oriented file I/O on numbered units: the gathered write buffer.
//
// Gathered output:
// - the records of a sequential unit are gathered in the unit's write buffer and go to the system in
//   whole blocks of kWriteBlock bytes;
// - the buffer is written out before any other operation on the unit (read, rewind, backspace, endfile,
//   inquire, flush, close) and by close_all; every unit's buffer is written out before any open and
//   before an inquire by name, and a read of a file that another unit has open writes that unit out
//   first, so no connection ever reads stale bytes;
// - units 5 and 6 while connected to the standard streams, a terminal, and a unit named a message log
//   (set_message_log) go line by line: each record reaches the system with one write before the write
//   call returns;
// - a block whose write fails is reported with the write-failure status of its errno (608 for ENOSPC) no
//   later than the next operation on the unit or its close; the file is cut back to the block's start,
//   and from then on every write and the close of that unit report the same status.
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/units.hpp"
#include "platform/units_internal.hpp"

namespace platform {

namespace {

// Writes all of `data` at byte `at` (at the descriptor's own position when it cannot seek), through signals
// and short writes. Returns 0 or the errno of the failing call; `done` is what reached the file.
int write_fully(int fd, bool seekable, const char* data, std::size_t n, std::int64_t at, std::size_t& done) {
  done = 0;
  while (done < n) {
    const ssize_t w = seekable ? ::pwrite(fd, data + done, n - done, static_cast<off_t>(at + done))
                               : ::write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// Keeps a lost block of the run. The copy of its path may find no memory, which may be what the run ran
// out of: the unit and the status are kept all the same, without the path, so that no write and no close
// throws for it.
void keep_lost(LostBlock& kept, std::int32_t unit, const std::string& path, std::int32_t status) noexcept {
  kept.unit = unit;
  kept.status = status;
  try {
    kept.path = path;
  } catch (const std::bad_alloc&) {
    kept.path.clear();
  }
}

}  // namespace

// ---- the write buffer -----------------------------------------------------------------------------------

// Hands the unit's gathered bytes to the system. A failure cuts the file back to where they were to begin
// and drops them; on a gathered unit it stays as the unit's status, and the run's first lost block is kept
// for close_all.
std::int32_t IoContext::write_out(std::int32_t unit, Unit& u) { return write_front(unit, u, u.wbuf.size()); }

// Hands the first n gathered bytes to the system as one block; the rest stays gathered.
std::int32_t IoContext::write_front(std::int32_t unit, Unit& u, std::size_t n) {
  if (u.failure != iostat::kOk) return u.failure;
  if (n == 0) return iostat::kOk;
  const std::int64_t start = u.pos - static_cast<std::int64_t>(u.wbuf.size());
  std::size_t done = 0;
  int err = 0;
  if (!take_failure(u.by_line ? IoOp::LineWrite : IoOp::BlockWrite, err)) {
    err = write_fully(u.fd, u.seekable, u.wbuf.data(), n, start, done);
  }
  if (err == 0) {
    u.wbuf.drop_front(n);
    return iostat::kOk;
  }
  u.wbuf.clear();
  if (u.seekable && u.regular && done > 0) {
    if (::ftruncate(u.fd, static_cast<off_t>(start)) != 0) { /* the status below reports the failure */ }
  }
  u.pos = start;
  u.drop_buffer();
  const std::int32_t status = iostat::from_errno(err, iostat::kWriteError);
  if (!u.by_line) {
    u.failure = status;
    if (lost_.status == iostat::kOk) keep_lost(lost_, unit, u.path, status);
  } else if (u.message_log && lost_log_.status == iostat::kOk) {
    // The log stays usable (a later line may find room again), but the run keeps its first lost line, so
    // that the loss can be told where the log no longer can tell it.
    keep_lost(lost_log_, unit, u.path, status);
  }
  return status;
}

// Before another connection may look at a file: every unit's gathered bytes go out (a failure stays with
// its unit, which reports it at its next operation).
void IoContext::write_out_all() {
  for (auto& [n, u] : units_) {
    check_invariants(*u);
    write_out(n, *u);
  }
}

// Before a unit reads a file that another unit has open too.
void IoContext::write_out_sharers(const Unit& reader) {
  if (!reader.shared) return;
  for (auto& [n, u] : units_) {
    if (u.get() != &reader && u->dev == reader.dev && u->ino == reader.ino) write_out(n, *u);
  }
}

// Appends bytes of a record to the unit's buffer; a gathered unit hands each full block to the system.
std::int32_t IoContext::put(std::int32_t unit, Unit& u, const char* data, std::size_t n) {
  if (u.by_line) {
    u.wbuf.append(data, n);
    u.pos += static_cast<std::int64_t>(n);
    return iostat::kOk;
  }
  if (u.wbuf.capacity() < kWriteBlock) u.wbuf.room(kGatherRoom);
  while (n > 0) {
    if (u.wbuf.size() == kWriteBlock) {
      if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
    }
    const std::size_t take = std::min(n, kWriteBlock - u.wbuf.size());
    u.wbuf.append(data, take);
    u.pos += static_cast<std::int64_t>(take);
    data += take;
    n -= take;
  }
  return iostat::kOk;
}

std::int32_t IoContext::set_message_log(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  check_invariants(u);
  const std::int32_t st = write_out(unit, u);
  u.by_line = true;
  u.message_log = true;
  return st;
}
}  // namespace platform
