// Record-oriented file I/O on numbered units (see units.hpp for the contract).
// Invariants:
// - a Unit's `pos` is the byte offset of the next record, counting the records still in its write buffer
//   `wbuf`, which go to the file from byte pos - wbuf.size() on; the read buffer `rbuf` holds the file's
//   bytes from `rbuf_off` on, and is dropped whenever the unit writes or moves;
// - whatever a unit does other than write a record starts by writing out `wbuf`, so a read, a move, an
//   inquiry or a close always meets the file as the unit's records have made it;
// - a gathered unit hands the system whole blocks of kWriteBlock bytes (only its last block before another
//   operation is shorter); a line-by-line unit one write per record;
// - a write that fails part-way is cut back to the start of what it was writing (the block, or the record
//   of a line-by-line unit), so a failed write never leaves a torn block behind; a gathered unit whose
//   block failed keeps that status in `failure` and reports it for every later write and its close;
// - units 5 and 6 are the process's standard input and output unless reopened; closing them never closes
//   descriptors 0 and 1.
#include "platform/units.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "platform/fixed_text.hpp"
#include "platform/output_guard.hpp"
#include "platform/scratch_view.hpp"
#include "platform/word_order.hpp"

namespace platform {

namespace {

constexpr std::size_t kMaxPath = 255;
constexpr std::size_t kReadChunk = 65536;
// The longest formatted record a read keeps: a longer line (a file without line ends, a device such as
// /dev/zero) ends the read with 22 instead of growing memory without bound.
constexpr std::size_t kMaxLineRecord = 65536;
// A read buffer grows by at most this much per system call, so that a length word asking for more than the
// file holds costs no more memory than the file's own bytes.
constexpr std::size_t kMaxReadStep = 16 * kReadChunk;
constexpr int kScratchTries = 100;
// The most segments one vectored transfer takes.
#ifdef IOV_MAX
constexpr std::size_t kMaxSegments = IOV_MAX;
#else
constexpr std::size_t kMaxSegments = 1024;
#endif
// A gathered unit's buffer: a block and room for the record made past its end.
constexpr std::size_t kGatherRoom = IoContext::kWriteBlock + 4096;

bool word_is(std::string_view word, std::string_view want) { return text_equal(word, want); }

void put_u32(std::byte* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFFu);
}
std::uint32_t get_u32(const std::byte* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

std::string random_suffix() {
  constexpr std::string_view chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
  std::string s(12, 'x');
  for (char& c : s) c = chars[pick(rd)];
  return s;
}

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

}  // namespace

// The records of a unit not yet written: grown without filling, as records are made in place at its end.
class WriteBuffer {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return cap_; }
  char* data() { return data_.get(); }
  void clear() { size_ = 0; }
  // Room for `more` characters after the ones held; returns where they go. The first `kept` characters
  // already written there stay when the buffer grows.
  char* room(std::size_t more, std::size_t kept = 0) {
    if (cap_ - size_ < more) grow(size_ + more, size_ + kept);
    return data_.get() + size_;
  }
  void append(const char* p, std::size_t n) {
    if (n == 0) return;
    std::memcpy(room(n), p, n);
    size_ += n;
  }
  void added(std::size_t n) { size_ += n; }  // n characters were written into the room
  void shrink_to(std::size_t n) { size_ = n; }
  void drop_front(std::size_t n) {
    if (n < size_) std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ = n < size_ ? size_ - n : 0;
  }

 private:
  void grow(std::size_t need, std::size_t keep) {
    const std::size_t cap = std::max(need, 2 * cap_);
    auto bigger = std::make_unique_for_overwrite<char[]>(cap);
    if (keep > 0) std::memcpy(bigger.get(), data_.get(), keep);
    data_ = std::move(bigger);
    cap_ = cap;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

struct IoContext::Unit {
  int fd = -1;
  bool standard = false;  // descriptor 0 or 1: never closed here
  bool seekable = true;
  bool regular = true;
  bool by_line = false;  // standard stream, terminal or message log: each record is written as it comes
  bool message_log = false;  // named a message log (set_message_log)
  bool shared = false;   // another unit was connected to the same file when this one was opened
  std::string path;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int64_t record_length = 0;
  bool read_only = false;
  bool scratch = false;
  bool scratch_linked = false;  // a scratch file whose name could not be unlinked at once: removed at close
  dev_t dev = 0;
  ino_t ino = 0;

  std::int64_t pos = 0;
  std::int64_t size = 0;           // direct access: the file's size as this unit knows it
  bool truncate_on_write = false;  // the first write after positioning ends the file there
  bool at_eof = false;             // the last read met the end of the file
  std::string rbuf;
  std::int64_t rbuf_off = 0;
  WriteBuffer wbuf;              // records not yet written, from byte pos - wbuf.size() of the file
  std::vector<char> fill;        // direct access: a record's fill behind its data (made at first use)
  std::vector<char> skip;        // direct access: where the rest of a record read goes (made at first use)
  std::int32_t failure = 0;      // the status of a block that could not be written
  // A scratch file whose file system writes a page over in place (found at the open): records written
  // over may be copied into its view.
  bool overwrites_in_place = false;
  FileView view;                 // direct access on a scratch file: the view its reads copy from
  ScratchRecords records;        // direct access: what the unit knows its file holds

  void drop_buffer() {
    rbuf.clear();
    rbuf_off = pos;
  }
  void moved() {
    drop_buffer();
    at_eof = false;
    truncate_on_write = true;
  }
};

namespace {

std::int64_t file_size(const IoContext::Unit& u) {
  struct stat st {};
  if (::fstat(u.fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// Makes at least `want` bytes from the unit's position available in rbuf (fewer only at end of file).
// Returns the status; `avail` the bytes available from pos.
std::int32_t ensure(IoContext::Unit& u, std::size_t want, std::size_t& avail) {
  if (u.pos < u.rbuf_off || u.pos > u.rbuf_off + static_cast<std::int64_t>(u.rbuf.size())) u.drop_buffer();
  for (;;) {
    avail = u.rbuf.size() - static_cast<std::size_t>(u.pos - u.rbuf_off);
    if (avail >= want) return iostat::kOk;
    // The bytes before the position have been read: they go before more are read, so that the buffer
    // holds what is still to be read and one chunk more, and a file read line by line reuses the same
    // memory throughout instead of growing a buffer to the file's size.
    if (u.pos > u.rbuf_off) {
      u.rbuf.erase(0, static_cast<std::size_t>(u.pos - u.rbuf_off));
      u.rbuf_off = u.pos;
    }
    std::size_t chunk = std::clamp(want - avail, kReadChunk, kMaxReadStep);
    const std::size_t old = u.rbuf.size();
    // A regular file is read no further than where it ends now: a small file (an input, an argument
    // file) takes a buffer of its own size instead of a whole chunk, which is then filled with zeros
    // only to be overwritten, and its end is found without a read that returns nothing.
    bool to_end = false;
    if (u.seekable && u.regular) {
      const std::int64_t end = file_size(u);
      const std::int64_t from = u.rbuf_off + static_cast<std::int64_t>(old);
      if (end >= 0 && end - from < static_cast<std::int64_t>(chunk)) {
        if (end <= from) {
          avail = old - static_cast<std::size_t>(u.pos - u.rbuf_off);
          return iostat::kOk;
        }
        chunk = static_cast<std::size_t>(end - from);
        to_end = true;
      }
    }
    if (u.rbuf.capacity() < old + chunk) {
      u.rbuf.reserve(to_end ? old + chunk : std::max({old + chunk, 2 * u.rbuf.capacity(), 2 * kReadChunk}));
    }
    u.rbuf.resize(old + chunk);
    ssize_t r;
    do {
      r = u.seekable ? ::pread(u.fd, u.rbuf.data() + old, chunk, static_cast<off_t>(u.rbuf_off + old))
                     : ::read(u.fd, u.rbuf.data() + old, chunk);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      const int err = errno;
      u.rbuf.resize(old);
      return iostat::from_errno(err, iostat::kReadError);
    }
    u.rbuf.resize(old + static_cast<std::size_t>(r));
    if (r == 0) {
      avail = u.rbuf.size() - static_cast<std::size_t>(u.pos - u.rbuf_off);
      return iostat::kOk;
    }
  }
}

const char* buffered(const IoContext::Unit& u) { return u.rbuf.data() + (u.pos - u.rbuf_off); }

// Reads n bytes at absolute offset `at` (seekable units); `got` the bytes read before end of file.
std::int32_t read_at(const IoContext::Unit& u, std::int64_t at, char* out, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(u.fd, out + got, n - got, static_cast<off_t>(at + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return iostat::from_errno(errno, iostat::kReadError);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return iostat::kOk;
}

// ---- runs of direct-access records ----
// A run lays the data out over consecutive records, `piece` bytes of it to each record of `length` bytes
// (piece <= length): where the two are equal the run is the data itself, followed by the fill of its last
// record, and moves in one system call.

// The records a run of `bytes` takes, `piece` to a record.
std::int64_t run_records(std::size_t bytes, std::int64_t piece) {
  return (static_cast<std::int64_t>(bytes) + piece - 1) / piece;
}

// The records a run of parts takes: each part starts a record of its own.
std::int64_t run_records(std::span<const RunPart> parts, std::int64_t piece) {
  std::int64_t records = 0;
  for (const RunPart& p : parts) records += run_records(p.bytes, piece);
  return records;
}

// How many of `count` records from `record` on have a byte offset the system can take (a record number
// from INT64_MAX / length on has none).
std::int64_t records_with_offset(std::int64_t record, std::int64_t length, std::int64_t count) {
  const std::int64_t last = INT64_MAX / length;
  return record > last ? 0 : std::min(count, last - record + 1);
}

// How many of `count` records from byte `at` on start inside a file of `size` bytes.
std::int64_t records_inside(std::int64_t at, std::int64_t length, std::int64_t count, std::int64_t size) {
  if (size <= at) return 0;
  return std::min(count, (size - at + length - 1) / length);
}

// The unit's bytes that fill a record up behind its data (zeros, blanks in a formatted file), and the
// place the rest of a record read goes to: one record length each, made at first use.
char* fill_record(IoContext::Unit& u) {
  if (u.fill.empty()) {
    u.fill.assign(static_cast<std::size_t>(u.record_length), u.form == Form::Formatted ? ' ' : '\0');
  }
  return u.fill.data();
}
char* skip_record(IoContext::Unit& u) {
  if (u.skip.empty()) u.skip.resize(static_cast<std::size_t>(u.record_length));
  return u.skip.data();
}

// The pieces of the first `records` records of the run in file order: each record's share of its part and,
// where it does not fill the record, the rest from `rest` (the fill of a write, the skip area of a read).
std::vector<iovec> record_segments(std::span<const RunPart> parts, std::int64_t piece, std::int64_t length,
                                   std::int64_t records, char* rest) {
  std::vector<iovec> segments;
  const auto add = [&segments](void* at, std::size_t n) {
    if (n > 0) segments.push_back(iovec{at, n});
  };
  if (piece != length) segments.reserve(2 * static_cast<std::size_t>(records));
  std::int64_t left = records;
  for (const RunPart& p : parts) {
    if (left == 0) break;
    const std::int64_t here = std::min(left, run_records(p.bytes, piece));
    left -= here;
    const auto whole = static_cast<std::size_t>(here * length);
    if (piece == length) {
      const std::size_t taken = std::min(p.bytes, whole);
      add(p.data, taken);
      add(rest, whole - taken);  // the part of the last record the data does not reach
      continue;
    }
    for (std::int64_t k = 0; k < here; ++k) {
      const auto from = static_cast<std::size_t>(k * piece);
      const std::size_t n = std::min(p.bytes - from, static_cast<std::size_t>(piece));
      add(p.data + from, n);
      add(rest, static_cast<std::size_t>(length) - n);
    }
  }
  return segments;
}

// Whether the unit reads its file through a view of it: a scratch file that has no name and that no other
// unit has open, so that nothing but this unit can cut the file short under the view. Every other file
// (any named one, which another process may cut while it is read) is read through the system.
bool views_its_file(const IoContext::Unit& u) {
  return u.scratch && !u.scratch_linked && !u.shared && u.regular && u.seekable;
}

// Whether the unit keeps which of its records the file holds as zeros: a file that it views, of
// unformatted records, so that nothing but this unit changes what the file holds, and a record's fill is
// zeros.
bool keeps_zero_records(const IoContext::Unit& u) { return views_its_file(u) && u.form == Form::Unformatted; }

// Whether the unit writes its records over what it wrote before by copying them into its view of the
// file, which is the file's own pages, shared, instead of handing them to the system: a unit that keeps
// its zero records and may write, on a file system that writes those pages over in place. Elsewhere a
// page written over may need new room on the disk, which a full disk would refuse by SIGBUS at the copy:
// there every record goes to the system, which refuses it with ENOSPC.
bool writes_into_view(const IoContext::Unit& u) {
  return keeps_zero_records(u) && !u.read_only && u.overwrites_in_place;
}

// The number of bytes from the start of the segments up to and including their last byte that is not
// zero; `zeros` (a fill of zeros) is known to be all zero and is not read.
std::size_t bytes_before_zero_end(const std::vector<iovec>& segments, const char* zeros) {
  std::size_t total = 0;
  for (const iovec& s : segments) total += s.iov_len;
  for (std::size_t i = segments.size(); i-- > 0;) {
    const iovec& s = segments[i];
    total -= s.iov_len;
    if (s.iov_base == zeros) continue;
    if (const std::size_t n = up_to_last_nonzero(static_cast<const std::byte*>(s.iov_base), s.iov_len); n > 0) {
      return total + n;
    }
  }
  return 0;
}

// The segments cut back to their first `bytes` bytes.
void keep_first_bytes(std::vector<iovec>& segments, std::size_t bytes) {
  std::size_t i = 0;
  for (; i < segments.size() && bytes > 0; ++i) {
    if (segments[i].iov_len >= bytes) {
      segments[i].iov_len = bytes;
      bytes = 0;
    } else {
      bytes -= segments[i].iov_len;
    }
  }
  segments.resize(i);
}

// Moves the segments to or from the file from byte `at` on, as many segments per call as the system takes,
// through signals and short transfers. Returns 0 or the errno of the failing call; `done` is the bytes
// moved (a read stops short at the end of the file).
int transfer_segments(int fd, bool write, std::vector<iovec>& segments, std::int64_t at, std::size_t& done) {
  done = 0;
  std::size_t first = 0;
  while (first < segments.size()) {
    const int n = static_cast<int>(std::min<std::size_t>(segments.size() - first, kMaxSegments));
    const off_t offset = static_cast<off_t>(at + static_cast<std::int64_t>(done));
    const ssize_t r = write ? ::pwritev(fd, &segments[first], n, offset) : ::preadv(fd, &segments[first], n, offset);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0 && !write) return 0;
    done += static_cast<std::size_t>(r);
    for (auto left = static_cast<std::size_t>(r); left > 0;) {
      iovec& s = segments[first];
      if (left < s.iov_len) {
        s.iov_base = static_cast<char*>(s.iov_base) + left;
        s.iov_len -= left;
        break;
      }
      left -= s.iov_len;
      ++first;
    }
  }
  return 0;
}

// A read that met the end of the file inside the run's last record (`done` bytes of the first `records`
// records of the run read): the data that lies beyond it reads zeros, as a record inside the file never
// written does.
void zero_unread(std::span<const RunPart> parts, std::int64_t piece, std::int64_t length, std::int64_t records,
                 std::size_t done) {
  const std::int64_t first_short = static_cast<std::int64_t>(done) / length;
  if (first_short >= records) return;
  std::int64_t k = 0;  // the run's record at the start of the part
  for (const RunPart& p : parts) {
    const std::int64_t in_part = run_records(p.bytes, piece);
    for (std::int64_t j = std::max<std::int64_t>(first_short - k, 0); j < in_part && k + j < records; ++j) {
      const std::int64_t read_here = std::max<std::int64_t>(static_cast<std::int64_t>(done) - (k + j) * length, 0);
      const auto from = static_cast<std::size_t>(j * piece);
      const std::size_t n = std::min(p.bytes - from, static_cast<std::size_t>(piece));
      const std::size_t kept = std::min(n, static_cast<std::size_t>(std::min(read_here, piece)));
      std::fill(p.data + from + kept, p.data + from + n, std::byte{0});
    }
    k += in_part;
    if (k >= records) break;
  }
}

// The first write after the unit was positioned ends the file there (after an open that does not append,
// a rewind, a backspace or a read): the rare step of prepare_write, out of the way of every record.
[[gnu::noinline]] std::int32_t truncate_at_position(IoContext::Unit& u) {
  u.truncate_on_write = false;
  // A file that already ends at the position is left alone: cutting it there would change nothing
  // but mark a just-created file as replaced, which makes the file system write it to disk at its close.
  if (u.seekable && u.regular && file_size(u) != u.pos && ::ftruncate(u.fd, static_cast<off_t>(u.pos)) != 0)
    return iostat::from_errno(errno, iostat::kWriteError);
  return iostat::kOk;
}

inline std::int32_t prepare_write(IoContext::Unit& u) {
  if (u.read_only) return iostat::kWriteToReadOnly;
  u.drop_buffer();
  u.at_eof = false;
  if (u.truncate_on_write) [[unlikely]] return truncate_at_position(u);
  return iostat::kOk;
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

// ---- context ------------------------------------------------------------------------------------------

IoContext::IoContext() { connect_standard_units(); }

// The units are closed without the standard streams being connected again: a destructor must not ask for
// memory, which may be what ran out.
IoContext::~IoContext() {
  while (!units_.empty()) close_unit(units_.begin()->first, false);
}

void IoContext::connect_standard_units() {
  for (const std::int32_t n : {5, 6}) {
    if (units_.count(n) != 0) continue;
    auto u = std::make_unique<Unit>();
    u->fd = n == 5 ? 0 : 1;
    u->standard = true;
    u->by_line = true;
    u->path = n == 5 ? "/dev/stdin" : "/dev/stdout";
    u->seekable = ::lseek(u->fd, 0, SEEK_CUR) >= 0;
    struct stat st {};
    if (::fstat(u->fd, &st) == 0) {
      u->regular = S_ISREG(st.st_mode);
      u->dev = st.st_dev;
      u->ino = st.st_ino;
    }
    if (u->seekable) u->pos = ::lseek(u->fd, 0, SEEK_CUR);
    u->read_only = n == 5;
    u->rbuf_off = u->pos;
    forget_last_unit();
    units_[n] = std::move(u);
  }
}

IoContext::Unit* IoContext::find_unit(std::int32_t unit) {
  if (last_ != nullptr && last_unit_ == unit) return last_;
  auto it = units_.find(unit);
  if (it == units_.end()) return nullptr;
  last_unit_ = unit;
  last_ = it->second.get();
  return last_;
}

bool IoContext::take_planted_failure(IoOp op, int& err) {
  auto it = failures_.find(op);
  if (it == failures_.end()) return false;
  if (--it->second.countdown > 0) return false;
  err = it->second.err;
  failures_.erase(it);
  return true;
}

void IoContext::fail_after(IoOp op, int n, int err) { failures_[op] = Failure{n, err}; }
void IoContext::clear_failures() { failures_.clear(); }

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
  for (auto& [n, u] : units_) write_out(n, *u);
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

// A record is complete: a line-by-line unit writes it now.
std::int32_t IoContext::end_record(std::int32_t unit, Unit& u) {
  return u.by_line ? write_out(unit, u) : iostat::kOk;
}

std::int32_t IoContext::set_message_log(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  const std::int32_t st = write_out(unit, u);
  u.by_line = true;
  u.message_log = true;
  return st;
}

std::int32_t IoContext::open_scratch(int flags, std::string& path, int& fd, bool& linked) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (dir.back() != '/') dir += '/';
  // A fresh name each time, created exclusively and never through a link: a name that is taken (by a file
  // or by a planted link) is passed over for another suffix.
  for (int attempt = 0; attempt < kScratchTries; ++attempt) {
    std::string suffix;
    if (!scratch_suffixes_.empty()) {
      suffix = scratch_suffixes_.front();
      scratch_suffixes_.erase(scratch_suffixes_.begin());
    } else {
      suffix = random_suffix();
    }
    path = dir + "scratch-" + suffix;
    if (path.size() > kMaxPath) {
      open_errno_ = ENAMETOOLONG;
      return iostat::kFileNameError;
    }
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The name goes at once: the open descriptor keeps the file for the run, and the system frees it
      // whatever way the process ends. Should the unlink fail, the close removes the file as before.
      linked = ::unlink(path.c_str()) != 0;
      return iostat::kOk;
    }
    if (errno != EEXIST) {
      open_errno_ = errno;
      return iostat::from_errno(errno, iostat::kOpenFailure);
    }
  }
  open_errno_ = EEXIST;
  return iostat::kFileExists;
}

std::int32_t IoContext::open(std::int32_t unit, const OpenRequest& rq) {
  if (unit < 0) return iostat::kInvalidUnit;
  if (is_open(unit)) {
    if (unit != 5 && unit != 6) return iostat::kUnitAlreadyOpen;
  }
  const bool scratch = word_is(rq.status, "SCRATCH");
  const bool is_old = word_is(rq.status, "OLD");
  const bool is_read = word_is(rq.status, "READ");
  const bool is_append = word_is(rq.status, "APPEND");
  const bool is_new = word_is(rq.status, "NEW") || word_is(rq.status, "PRINT");
  const bool is_unknown = word_is(rq.status, "UNKNOWN");
  if (!(scratch || is_old || is_read || is_append || is_new || is_unknown)) return iostat::kKeywordValueError;
  if (rq.access == Access::Direct && rq.record_length <= 0) return iostat::kKeywordValueError;
  if (rq.record_length < 0) return iostat::kKeywordValueError;
  if (!scratch && (rq.path.empty() || rq.path.size() > kMaxPath)) return iostat::kFileNameError;
  if (!scratch && rq.path.find('\0') != std::string::npos) return iostat::kFileNameError;

  int err = 0;
  open_errno_ = 0;
  if (take_failure(IoOp::Open, err)) {
    open_errno_ = err;
    return iostat::from_errno(err, iostat::kOpenFailure);
  }
  // A second connection to a file, or an open that moves or replaces one, meets every record written.
  write_out_all();

  const bool read_only = rq.read_only || is_read;
  auto u = std::make_unique<Unit>();
  int fd = -1;
  std::string path = rq.path;
  bool ro = read_only;
  bool scratch_linked = false;
  if (scratch) {
    const std::int32_t st = open_scratch(O_RDWR, path, fd, scratch_linked);
    if (st != iostat::kOk) return st;
  } else {
    // A named file is opened without waiting, so that a FIFO, whose open for reading waits for a writer,
    // is found below instead of holding the run for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (read_only) {
      flags |= O_RDONLY;
    } else {
      flags |= O_RDWR;
      if (is_new) flags |= O_CREAT | O_EXCL;
      if (is_unknown) flags |= O_CREAT;
    }
    fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && is_old && (errno == EACCES || errno == EROFS)) {
      // An existing file that may only be read is still connected; writing to it then gives 47.
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      ro = true;
    }
    if (fd < 0) {
      open_errno_ = errno;
      // The system refuses to open a socket at all (ENXIO): it is refused as the FIFO is below, the status
      // its only reason.
      struct stat sst {};
      if (open_errno_ == ENXIO && ::stat(path.c_str(), &sst) == 0 && S_ISSOCK(sst.st_mode)) {
        open_errno_ = 0;
        return iostat::kInconsistentFileOrganization;
      }
      return iostat::from_errno(open_errno_, iostat::kOpenFailure);
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    open_errno_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    if (scratch_linked) ::unlink(path.c_str());
    return iostat::kOpenFailure;
  }
  // Records live in regular files and come from character devices (/dev/zero, /dev/null); a FIFO, a
  // socket or a block device is no file of records, and a read of a FIFO would wait for ever for a
  // writer that never comes. No system call failed: open_errno stays 0.
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return iostat::kInconsistentFileOrganization;
  }
  if (!scratch) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
      open_errno_ = errno;
      ::close(fd);
      return iostat::from_errno(open_errno_, iostat::kOpenFailure);
    }
  }
  if (is_open(unit)) close(unit);  // units 5 and 6 give up their standard stream

  u->fd = fd;
  u->path = path;
  u->form = rq.form;
  u->access = rq.access;
  u->record_length = rq.record_length;
  u->read_only = ro;
  u->scratch = scratch;
  u->scratch_linked = scratch_linked;
  // Asked once: the file system a scratch file is made on stays the same for the run.
  u->overwrites_in_place = scratch && !scratch_copy_on_write_ && platform::overwrites_in_place(fd);
  u->regular = S_ISREG(st.st_mode);
  u->seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
  u->dev = st.st_dev;
  u->ino = st.st_ino;
  u->pos = (is_append && u->seekable) ? static_cast<std::int64_t>(st.st_size) : 0;
  u->truncate_on_write = !is_append;
  u->size = static_cast<std::int64_t>(st.st_size);
  u->rbuf_off = u->pos;
  u->by_line = ::isatty(fd) == 1;
  for (auto& [n, other] : units_) {
    if (other->dev == u->dev && other->ino == u->ino) other->shared = u->shared = true;
  }
  forget_last_unit();
  units_[unit] = std::move(u);
  return iostat::kOk;
}

std::int32_t IoContext::close(std::int32_t unit, bool remove) noexcept { return close_unit(unit, remove); }

// The gathered bytes go out before the descriptor is closed; their failure is the close's status. Nothing
// here asks for memory (a lost block is kept without its path when its copy finds none), so the unit
// always leaves the table, its descriptor is released and a scratch file whose name is left is removed.
std::int32_t IoContext::close_unit(std::int32_t unit, bool remove) noexcept {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kOk;
  std::int32_t status = write_out(unit, *it->second);
  std::unique_ptr<Unit> u = std::move(it->second);
  forget_last_unit();
  units_.erase(it);
  int err = 0;
  if (take_failure(IoOp::Close, err) && status == iostat::kOk) status = iostat::from_errno(err, iostat::kCloseError);
  if (!u->standard) {
    forget_kill_log(u->fd);
    if (::close(u->fd) != 0 && status == iostat::kOk) status = iostat::from_errno(errno, iostat::kCloseError);
    // A scratch file's name was unlinked at the open: unlinking it again could remove another file made
    // under that name since.
    if (u->scratch ? u->scratch_linked : remove) ::unlink(u->path.c_str());
  }
  return status;
}

LostBlock IoContext::close_all() {
  while (!units_.empty()) close_unit(units_.begin()->first, false);
  // Every file is closed by now: standard streams that cannot be connected again for want of memory stay
  // unconnected (a later record on them is refused as on any unit that is not open).
  try {
    connect_standard_units();
  } catch (const std::bad_alloc&) {
  }
  return lost_;
}

LostBlock IoContext::flush_all() {
  write_out_all();
  return lost_;
}

std::int32_t IoContext::flush(std::int32_t unit) {
  auto it = units_.find(unit);
  return it == units_.end() ? iostat::kNotOpen : write_out(unit, *it->second);
}

bool IoContext::is_open(std::int32_t unit) const { return units_.count(unit) != 0; }

std::int64_t IoContext::file_bytes(std::int32_t unit) const {
  const auto it = units_.find(unit);
  if (it == units_.end() || !it->second->regular) return -1;
  return file_size(*it->second);
}

int IoContext::descriptor(std::int32_t unit) const {
  const auto it = units_.find(unit);
  return it == units_.end() ? -1 : it->second->fd;
}

namespace {
void fill_info(const IoContext::Unit& u, std::int32_t unit, UnitInfo& info) {
  info.exists = true;
  info.opened = true;
  info.unit = unit;
  info.path = u.path;
  info.form = u.form;
  info.access = u.access;
  info.record_length = static_cast<std::int32_t>(u.record_length);
  info.read_only = u.read_only;
  info.scratch = u.scratch;
}
}  // namespace

std::int32_t IoContext::inquire_unit(std::int32_t unit, UnitInfo& info) {
  info = UnitInfo{};
  if (unit < 0) return iostat::kInvalidUnit;
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kOk;
  fill_info(*it->second, unit, info);
  return write_out(unit, *it->second);
}

std::int32_t IoContext::inquire_file(std::string_view path, UnitInfo& info) {
  info = UnitInfo{};
  const std::string p(path);
  if (p.empty() || p.size() > kMaxPath) return iostat::kFileNameError;
  write_out_all();
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return iostat::kOk;
  info.exists = true;
  info.path = p;
  for (const auto& [n, u] : units_) {
    if (u->dev == st.st_dev && u->ino == st.st_ino) {
      fill_info(*u, n, info);
      return u->failure;
    }
  }
  return iostat::kOk;
}

std::int32_t IoContext::rewind(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kOk;
  Unit& u = *it->second;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
  if (!u.seekable) return iostat::kOk;
  u.pos = 0;
  u.moved();
  return iostat::kOk;
}

std::int32_t IoContext::backspace(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
  if (!u.seekable) return iostat::kBackspaceError;
  if (u.at_eof) {  // the end of the file was met: back before it, at the end of the last record
    u.moved();
    return iostat::kOk;
  }
  if (u.pos == 0) return iostat::kOk;
  if (u.form == Form::Unformatted) {
    if (u.pos < 8) return iostat::kBadUnformattedStructure;
    std::byte trailer[4];
    std::size_t got = 0;
    std::int32_t st = read_at(u, u.pos - 4, reinterpret_cast<char*>(trailer), 4, got);
    if (st != iostat::kOk) return st;
    if (got != 4) return iostat::kBadUnformattedStructure;
    const std::int64_t len = get_u32(trailer);
    const std::int64_t start = u.pos - 8 - len;
    if (start < 0) return iostat::kBadUnformattedStructure;
    std::byte header[4];
    st = read_at(u, start, reinterpret_cast<char*>(header), 4, got);
    if (st != iostat::kOk) return st;
    if (got != 4 || get_u32(header) != static_cast<std::uint32_t>(len)) return iostat::kBadUnformattedStructure;
    u.pos = start;
    u.moved();
    return iostat::kOk;
  }
  // Formatted: back to the character after the line end that precedes the last line.
  std::int64_t end = u.pos;
  char c = 0;
  std::size_t got = 0;
  std::int32_t st = read_at(u, end - 1, &c, 1, got);
  if (st != iostat::kOk) return st;
  if (got == 1 && c == '\n') --end;
  std::int64_t start = 0;
  std::string chunk;
  while (end > 0) {
    const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kReadChunk));
    chunk.resize(static_cast<std::size_t>(end - from));
    st = read_at(u, from, chunk.data(), chunk.size(), got);
    if (st != iostat::kOk) return st;
    chunk.resize(got);
    const auto nl = chunk.rfind('\n');
    if (nl != std::string::npos) {
      start = from + static_cast<std::int64_t>(nl) + 1;
      break;
    }
    end = from;
  }
  u.pos = start;
  u.moved();
  return iostat::kOk;
}

std::int32_t IoContext::endfile(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (u.read_only) return iostat::kWriteToReadOnly;
  if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
  if (!u.seekable || !u.regular) return iostat::kOk;
  if (::ftruncate(u.fd, static_cast<off_t>(u.pos)) != 0) return iostat::from_errno(errno, iostat::kEndfileError);
  u.drop_buffer();
  u.truncate_on_write = false;
  u.at_eof = false;
  return iostat::kOk;
}

// ---- formatted sequential -------------------------------------------------------------------------------

// The checks before a formatted record is written, and the failure injection of a write. Taken into
// each record's path (placed_line, put_line) rather than called: the checks are a few loads of the unit.
[[gnu::always_inline]] inline std::int32_t IoContext::begin_formatted_write(Unit& u) {
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (u.form != Form::Formatted) return iostat::kInconsistentRecordType;
  if (u.read_only) return iostat::kWriteToReadOnly;
  int err = 0;
  if (take_failure(IoOp::Write, err)) return iostat::from_errno(err, iostat::kWriteError);
  if (u.failure != iostat::kOk) return u.failure;
  if (const std::int32_t st = prepare_write(u); st != iostat::kOk) return st;
  return iostat::kOk;
}

// One formatted record and its line end, straight into the unit's buffer.
std::int32_t IoContext::put_line(std::int32_t unit, Unit& u, std::string_view line) {
  if (const std::int32_t st = begin_formatted_write(u); st != iostat::kOk) return st;
  if (const std::int32_t st = put(unit, u, line.data(), line.size()); st != iostat::kOk) return st;
  if (const std::int32_t st = put(unit, u, "\n", 1); st != iostat::kOk) return st;
  return end_record(unit, u);
}

// The record of `length` characters made at the end of the unit's buffer, and its line end, become the
// unit's next record: the checks and failures of put_line, and the same blocks handed to the system.
std::int32_t IoContext::placed_line(std::int32_t unit, Unit& u, std::size_t length) {
  // The usual record of a listing: a gathered formatted unit that may be written, no failure planted or
  // met, no truncation due, and the record and its line end fit in the room and stay within the block.
  // Every check of begin_formatted_write then passes, its only effects are the two below, and no block
  // is due: the same bytes and state as the full path, without its calls.
  if (failures_.empty() && u.failure == iostat::kOk && !u.by_line && !u.truncate_on_write &&
      u.access == Access::Sequential && u.form == Form::Formatted && !u.read_only &&
      u.wbuf.capacity() - u.wbuf.size() > length && u.wbuf.size() + length + 1 <= kWriteBlock) [[likely]] {
    u.drop_buffer();
    u.at_eof = false;
    u.wbuf.data()[u.wbuf.size() + length] = '\n';
    u.wbuf.added(length + 1);
    u.pos += static_cast<std::int64_t>(length + 1);
    return iostat::kOk;
  }
  return placed_line_checked(unit, u, length);
}

std::int32_t IoContext::placed_line_checked(std::int32_t unit, Unit& u, std::size_t length) {
  if (const std::int32_t st = begin_formatted_write(u); st != iostat::kOk) return st;
  u.wbuf.room(length + 1, length)[length] = '\n';
  u.wbuf.added(length + 1);
  u.pos += static_cast<std::int64_t>(length + 1);
  if (u.by_line) return write_out(unit, u);
  // A block goes out once a byte past it is there, as put hands it over.
  while (u.wbuf.size() > kWriteBlock) {
    if (const std::int32_t st = write_front(unit, u, kWriteBlock); st != iostat::kOk) return st;
  }
  return iostat::kOk;
}

std::int32_t IoContext::write_line(std::int32_t unit, std::string_view line) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  return put_line(unit, *it->second, line);
}

std::int32_t IoContext::read_line(std::int32_t unit, std::string& line) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (u.form != Form::Formatted) return iostat::kInconsistentRecordType;
  if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
  write_out_sharers(u);
  int err = 0;
  if (take_failure(IoOp::Read, err)) return iostat::from_errno(err, iostat::kReadError);
  std::size_t avail = 0;
  std::size_t searched = 0;
  for (;;) {
    if (const std::int32_t st = ensure(u, searched + 1, avail); st != iostat::kOk) return st;
    const char* p = buffered(u);
    const void* nl = avail > searched ? std::memchr(p + searched, '\n', avail - searched) : nullptr;
    if (nl != nullptr) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
      if (n > kMaxLineRecord) return iostat::kInputRecordTooLong;
      line.assign(p, n);
      u.pos += static_cast<std::int64_t>(n + 1);
      break;
    }
    if (avail > kMaxLineRecord) return iostat::kInputRecordTooLong;
    if (avail == searched) {  // end of file
      if (avail == 0) {
        u.at_eof = true;
        return iostat::kEndOfFile;
      }
      line.assign(p, avail);
      u.pos += static_cast<std::int64_t>(avail);
      break;
    }
    searched = avail;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  u.truncate_on_write = true;
  return iostat::kOk;
}

// Each record the format engine makes is made in place at the end of the unit's buffer; when it is done
// it becomes a record of the unit as put_line would have made it.
class IoContext::LineArea final : public RecordArea {
 public:
  LineArea(IoContext& io, std::int32_t unit, Unit& u) : io_(io), unit_(unit), u_(u) {}
  std::span<char> room(std::size_t size, std::size_t kept) override {
    WriteBuffer& b = u_.wbuf;
    // The usual record: the buffer has its gathering room and the record and its line end fit after what
    // it holds, so neither step below would grow it, and the room is the same.
    if (b.capacity() >= kWriteBlock && b.capacity() - b.size() > size) [[likely]]
      return {b.data() + b.size(), b.capacity() - b.size() - 1};
    return grown_room(size, kept);
  }
  std::int32_t done(std::size_t length) override {
    status = io_.placed_line(unit_, u_, length);
    return status;
  }
  std::int32_t status = iostat::kOk;

 private:
  // Apart, so that the usual room above calls nothing and saves no registers.
  [[gnu::noinline]] std::span<char> grown_room(std::size_t size, std::size_t kept) {
    WriteBuffer& b = u_.wbuf;
    if (b.capacity() < kWriteBlock) b.room(kGatherRoom, kept);
    char* at = b.room(size + 1, kept);  // and the line end
    return {at, b.capacity() - b.size() - 1};
  }
  IoContext& io_;
  std::int32_t unit_;
  Unit& u_;
};

std::int32_t IoContext::write_fmt(std::int32_t unit, std::string_view layout, std::span<const OutItem> items) {
  Unit* const found = find_unit(unit);
  if (found == nullptr) return iostat::kNotOpen;
  Unit& u = *found;
  std::int32_t st = iostat::kOk;
  const Layout* parsed = formats_.get(layout, st);
  if (parsed == nullptr) return st != iostat::kOk ? st : iostat::kFormatSyntaxError;
  const std::int64_t start = u.pos;
  LineArea sink(*this, unit, u);
  st = format_output(*parsed, items, sink);
  // Items the layout cannot take write nothing: the records made before the engine met them are taken
  // back out of the buffer while they are still there.
  if (st != iostat::kOk && sink.status == iostat::kOk && !u.by_line && u.failure == iostat::kOk) {
    const std::int64_t made = u.pos - start;
    if (made > 0 && made <= static_cast<std::int64_t>(u.wbuf.size())) {
      u.wbuf.shrink_to(u.wbuf.size() - static_cast<std::size_t>(made));
      u.pos = start;
    }
  }
  return st;
}

std::int32_t IoContext::read_fmt(std::int32_t unit, std::string_view layout, std::span<const InItem> items) {
  if (!is_open(unit)) return iostat::kNotOpen;
  std::int32_t st = iostat::kOk;
  const Layout* parsed = formats_.get(layout, st);
  if (parsed == nullptr) return st != iostat::kOk ? st : iostat::kFormatSyntaxError;
  const RecordSource source = [this, unit](std::string& record) { return read_line(unit, record); };
  return format_input(*parsed, source, items);
}

// ---- unformatted sequential -----------------------------------------------------------------------------

std::int32_t IoContext::write_record(std::int32_t unit, std::span<const std::byte> data) {
  Unit* const found = find_unit(unit);
  if (found == nullptr) return iostat::kNotOpen;
  Unit& u = *found;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (u.form != Form::Unformatted) return iostat::kInconsistentRecordType;
  if (u.read_only) return iostat::kWriteToReadOnly;
  if (data.size() > 0x7FFFFFFFu) return iostat::kOutputOverflowsRecord;
  int err = 0;
  if (take_failure(IoOp::Write, err)) return iostat::from_errno(err, iostat::kWriteError);
  if (u.failure != iostat::kOk) return u.failure;
  if (const std::int32_t st = prepare_write(u); st != iostat::kOk) return st;
  // Length word, data, length word, straight into the unit's buffer.
  std::byte word[4];
  put_u32(word, static_cast<std::uint32_t>(data.size()));
  const char* w = reinterpret_cast<const char*>(word);
  // A gathered unit's record that ends within the current block: the three puts below would append and
  // hand no block over (put writes a block out only when one is full before more is appended), so the
  // record goes in at once.
  if (!u.by_line && u.wbuf.capacity() >= kWriteBlock && u.wbuf.size() <= kWriteBlock &&
      data.size() + 8 <= kWriteBlock - u.wbuf.size()) {
    char* at = u.wbuf.room(data.size() + 8);
    std::memcpy(at, w, 4);
    if (!data.empty()) std::memcpy(at + 4, data.data(), data.size());
    std::memcpy(at + 4 + data.size(), w, 4);
    u.wbuf.added(data.size() + 8);
    u.pos += static_cast<std::int64_t>(data.size() + 8);
    return iostat::kOk;
  }
  std::int32_t st = put(unit, u, w, 4);
  if (st == iostat::kOk) st = put(unit, u, reinterpret_cast<const char*>(data.data()), data.size());
  if (st == iostat::kOk) st = put(unit, u, w, 4);
  return st == iostat::kOk ? end_record(unit, u) : st;
}

std::int32_t IoContext::read_record(std::int32_t unit, std::vector<std::byte>& data) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  if (u.access == Access::Direct) return iostat::kMixedAccessMode;
  if (u.form != Form::Unformatted) return iostat::kInconsistentRecordType;
  if (const std::int32_t st = write_out(unit, u); st != iostat::kOk) return st;
  write_out_sharers(u);
  int err = 0;
  if (take_failure(IoOp::Read, err)) return iostat::from_errno(err, iostat::kReadError);
  std::size_t avail = 0;
  if (const std::int32_t st = ensure(u, 4, avail); st != iostat::kOk) return st;
  if (avail == 0) {
    u.at_eof = true;
    return iostat::kEndOfFile;
  }
  if (avail < 4) return iostat::kBadUnformattedStructure;
  const std::uint32_t len = get_u32(reinterpret_cast<const std::byte*>(buffered(u)));
  const std::size_t whole = static_cast<std::size_t>(len) + 8;
  // A length word beyond what is left of the file is a corrupt record: refused before any buffer grows. A
  // record the buffer already holds whole was read from the file, so only a longer one asks the system.
  if (avail < whole && u.seekable && u.regular) {
    const std::int64_t size = file_size(u);
    if (size < 0) return iostat::from_errno(errno, iostat::kReadError);
    if (static_cast<std::int64_t>(whole) > size - u.pos) return iostat::kBadUnformattedStructure;
  }
  if (const std::int32_t st = ensure(u, whole, avail); st != iostat::kOk) return st;
  if (avail < whole) return iostat::kBadUnformattedStructure;
  const auto* p = reinterpret_cast<const std::byte*>(buffered(u));
  if (get_u32(p + 4 + len) != len) return iostat::kBadUnformattedStructure;
  data.assign(p + 4, p + 4 + len);
  u.pos += static_cast<std::int64_t>(whole);
  u.truncate_on_write = true;
  return iostat::kOk;
}

// ---- direct access --------------------------------------------------------------------------------------

// The direct-access unit of a transfer at `record` (a write when `write`) in u, or the status that refuses
// the transfer: the unit not connected, connected for sequential access, read-only for a write, or the
// record number below 1.
std::int32_t IoContext::direct_unit(std::int32_t unit, bool write, std::int64_t record, Unit*& u) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  u = it->second.get();
  if (u->access != Access::Direct) return iostat::kMixedAccessMode;
  if (write && u->read_only) return iostat::kWriteToReadOnly;
  if (record < 1) return iostat::kRecordNumberOutsideRange;
  return 0;
}

namespace {

RunPart part_of(std::span<const std::byte> data) { return RunPart{const_cast<std::byte*>(data.data()), data.size()}; }
RunPart part_of(std::span<std::byte> data) { return RunPart{data.data(), data.size()}; }

template <class Bytes>
std::vector<RunPart> parts_of(std::span<const Bytes> parts) {
  std::vector<RunPart> run;
  run.reserve(parts.size());
  for (const Bytes& p : parts) run.push_back(part_of(p));
  return run;
}

}  // namespace

// The single record of one call is a run of one record taking the record length from the data.
std::int32_t IoContext::write_direct(std::int32_t unit, std::int64_t record, std::span<const std::byte> data) {
  Unit* u = nullptr;
  if (const std::int32_t s = direct_unit(unit, true, record, u); s != 0) return s;
  if (static_cast<std::int64_t>(data.size()) > u->record_length) return iostat::kOutputOverflowsRecord;
  std::int64_t moved = 0;
  const RunPart part = part_of(data);
  return write_records(*u, record, {&part, 1}, u->record_length, 1, moved);
}

std::int32_t IoContext::read_direct(std::int32_t unit, std::int64_t record, std::span<std::byte> data) {
  Unit* u = nullptr;
  if (const std::int32_t s = direct_unit(unit, false, record, u); s != 0) return s;
  if (static_cast<std::int64_t>(data.size()) > u->record_length) return iostat::kOutputOverflowsRecord;
  std::int64_t moved = 0;
  const RunPart part = part_of(data);
  return read_records(*u, record, {&part, 1}, u->record_length, 1, moved);
}

std::int32_t IoContext::write_direct(std::int32_t unit, std::int64_t record, std::span<const std::byte> data,
                                     std::int64_t record_bytes, std::int64_t& moved) {
  const std::span<const std::byte> parts[1] = {data};
  return write_direct(unit, record, std::span<const std::span<const std::byte>>(parts), record_bytes, moved);
}

std::int32_t IoContext::read_direct(std::int32_t unit, std::int64_t record, std::span<std::byte> data,
                                    std::int64_t record_bytes, std::int64_t& moved) {
  const std::span<std::byte> parts[1] = {data};
  return read_direct(unit, record, std::span<const std::span<std::byte>>(parts), record_bytes, moved);
}

std::int32_t IoContext::write_direct(std::int32_t unit, std::int64_t record,
                                     std::span<const std::span<const std::byte>> parts, std::int64_t record_bytes,
                                     std::int64_t& moved) {
  moved = 0;
  Unit* u = nullptr;
  if (const std::int32_t s = direct_unit(unit, true, record, u); s != 0) return s;
  if (record_bytes > u->record_length) return iostat::kOutputOverflowsRecord;
  if (record_bytes < 1) return iostat::kInvalidArgument;
  const std::vector<RunPart> run = parts_of(parts);
  return write_records(*u, record, run, record_bytes, run_records(run, record_bytes), moved);
}

std::int32_t IoContext::read_direct(std::int32_t unit, std::int64_t record, std::span<const std::span<std::byte>> parts,
                                    std::int64_t record_bytes, std::int64_t& moved) {
  moved = 0;
  Unit* u = nullptr;
  if (const std::int32_t s = direct_unit(unit, false, record, u); s != 0) return s;
  if (record_bytes > u->record_length) return iostat::kOutputOverflowsRecord;
  if (record_bytes < 1) return iostat::kInvalidArgument;
  const std::vector<RunPart> run = parts_of(parts);
  return read_records(*u, record, run, record_bytes, run_records(run, record_bytes), moved);
}

// Of the next n operations of a kind, the index (from 0) of the one a planted failure makes fail, with its
// errno in err; n when none of them fails. The n operations are counted either way.
std::int64_t IoContext::failing_among(IoOp op, std::int64_t n, int& err) {
  if (failures_.empty() || n <= 0) return n;
  auto it = failures_.find(op);
  if (it == failures_.end()) return n;
  if (it->second.countdown > n) {
    it->second.countdown -= static_cast<int>(n);
    return n;
  }
  const std::int64_t at = std::max(it->second.countdown, 1) - 1;
  err = it->second.err;
  failures_.erase(it);
  return at;
}

namespace {

// How many of `allowed` records from byte `at` on a read finds inside the file, as far as the unit knows
// its size, asking the system only when the unit's size ends before them (the file may have grown through
// another connection); `end_status` is the status of the first record beyond them.
std::int64_t records_to_read(IoContext::Unit& u, std::int64_t at, std::int64_t allowed, std::int32_t& end_status) {
  const std::int64_t length = u.record_length;
  std::int64_t inside = records_inside(at, length, allowed, u.size);
  end_status = iostat::kEndOfFile;
  if (inside < allowed) {
    u.size = file_size(u);
    if (u.size < 0) {
      end_status = iostat::from_errno(errno, iostat::kReadError);
    } else {
      inside = records_inside(at, length, allowed, u.size);
    }
  }
  return inside;
}

}  // namespace

// The unit's view of bytes [0, end) of its file, which is `now` bytes long, mapped as far as it is not
// yet; nullptr when the system refuses the mapping (or a failure planted on a mapping refuses it).
const std::byte* IoContext::map_view(Unit& u, std::size_t end, std::size_t now) {
  int err = 0;
  if (u.view.covering(end) == nullptr && take_failure(IoOp::Map, err)) return nullptr;
  return u.view.cover(u.fd, end, now);
}

// A file that the unit views, mapped from its start to byte `end`: its records are copied from the
// mapping instead of read. Nobody else can reach the file, and this unit drops the mapping whenever it
// cuts the file shorter, so what stays mapped is always inside the file. nullptr when the records are to
// be read through the system.
const std::byte* IoContext::mapped_records(Unit& u, std::size_t end) {
  if (!views_its_file(u)) return nullptr;
  if (const std::byte* base = u.view.covering(end)) return base;
  if (writes_into_view(u)) u.view.make_writable();
  const std::int64_t now = file_size(u);
  if (now < 0 || static_cast<std::size_t>(now) < end) return nullptr;
  return map_view(u, end, static_cast<std::size_t>(now));
}

// Records record .. record + count - 1 from the data (the record number of each already checked to be
// positive), in the order of single transfers: a record number too large for a byte offset (25), then the
// planted failure, then the system's write. The records before the first failure go to the file in one run.
std::int32_t IoContext::write_records(Unit& u, std::int64_t record, std::span<const RunPart> parts,
                                      std::int64_t piece, std::int64_t count, std::int64_t& moved) {
  moved = 0;
  const std::int64_t length = u.record_length;
  const std::int64_t allowed = records_with_offset(record, length, count);
  if (allowed == 0) return count == 0 ? iostat::kOk : iostat::kRecordNumberOutsideRange;
  int err = 0;
  if (!u.seekable) {
    if (take_failure(IoOp::Write, err)) return iostat::from_errno(err, iostat::kWriteError);
    return iostat::kMixedAccessMode;
  }
  const std::int64_t writable = failing_among(IoOp::Write, allowed, err);
  if (writable > 0) {
    write_out_sharers(u);
    const std::int64_t at = (record - 1) * length;
    std::vector<iovec> segments = record_segments(parts, piece, length, writable, fill_record(u));
    // The records at the end of the run that are all zeros where the file is known to hold zeros already
    // are left as the file holds them: the file ends up with the same bytes as if they were written.
    const bool zeros_kept = keeps_zero_records(u);
    const auto first = static_cast<std::size_t>(record - 1);
    std::int64_t zero_from = writable;  // the first record of the run's all-zero end
    std::int64_t to_write = writable;
    if (zeros_kept) {
      const auto before = static_cast<std::int64_t>(bytes_before_zero_end(segments, u.fill.data()));
      zero_from = (before + length - 1) / length;
      to_write = u.records.before_known_zeros(first, writable, zero_from);
      if (to_write < writable) keep_first_bytes(segments, static_cast<std::size_t>(to_write * length));
    }
    // Records over what the unit has written before, inside its view, are copied into the view: the
    // file's own pages, which the view holds writable, so the file takes the bytes as it would from a
    // write. A run that reaches beyond what it has written goes to the system, which makes the file longer
    // (a copy would land in the page past the file's end and be lost), and the view grows over it at the
    // next read.
    std::byte* view = nullptr;
    if (writes_into_view(u) && at + to_write * length <= u.records.written_to()) {
      view = u.view.writable_covering(static_cast<std::size_t>(at + to_write * length));
    }
    std::size_t done = 0;
    if (view != nullptr) {
      std::byte* to = view + at;
      for (const iovec& s : segments) {
        std::memcpy(to, s.iov_base, s.iov_len);
        to += s.iov_len;
      }
    } else if (const int e = transfer_segments(u.fd, true, segments, at, done); e != 0) {
      // What the file holds from the run's first record on is known no longer: the records that reached
      // it hold values now, where the table may still say zeros.
      u.records.refused(first, length);
      // The records that reached the file whole stay; a record written only in part is taken back off the
      // end of the file.
      const std::int64_t whole = static_cast<std::int64_t>(done) / length;
      const std::int64_t start = at + whole * length;
      if (whole > 0) u.size = std::max(u.size, start);
      const std::int64_t part = static_cast<std::int64_t>(done) - whole * length;
      if (part > 0 && start + part > u.size) {
        u.view.drop();
        if (::ftruncate(u.fd, static_cast<off_t>(std::max(u.size, start))) != 0) { /* reported below */ }
      }
      u.pos = start;
      u.drop_buffer();
      moved = whole;
      return iostat::from_errno(e, iostat::kWriteError);
    }
    // What the file holds is kept for the records from its start without a gap only: a write far beyond
    // the end of the file leaves a hole, and no table grows to reach it.
    u.records.written(first, writable, zero_from, length, zeros_kept);
    u.pos = at + (writable - 1) * length;
    u.drop_buffer();
    u.size = std::max(u.size, at + writable * length);
    moved = writable;
  }
  if (writable < allowed) return iostat::from_errno(err, iostat::kWriteError);
  return allowed < count ? iostat::kRecordNumberOutsideRange : iostat::kOk;
}

// Records record .. record + count - 1 into the data, in the order of single transfers: a record number
// too large for a byte offset (25), the planted failure, then the end of the file (-1) at the first record
// that starts at or beyond it. The records before the first that fails are read in one run.
std::int32_t IoContext::read_records(Unit& u, std::int64_t record, std::span<const RunPart> parts,
                                     std::int64_t piece, std::int64_t count, std::int64_t& moved) {
  moved = 0;
  const std::int64_t length = u.record_length;
  const std::int64_t allowed = records_with_offset(record, length, count);
  if (allowed == 0) return count == 0 ? iostat::kOk : iostat::kRecordNumberOutsideRange;
  write_out_sharers(u);
  const std::int64_t at = (record - 1) * length;
  std::int32_t end_status = iostat::kEndOfFile;
  const std::int64_t inside = records_to_read(u, at, allowed, end_status);
  // Each record counts as a transfer up to the first one beyond the end of the file, which counts too.
  const std::int64_t attempted = inside < allowed ? inside + 1 : allowed;
  int err = 0;
  const std::int64_t failing = failing_among(IoOp::Read, attempted, err);
  const std::int64_t readable = std::min(failing, inside);
  if (readable > 0) {
    std::vector<iovec> segments = record_segments(parts, piece, length, readable, skip_record(u));
    if (const std::byte* base = mapped_records(u, static_cast<std::size_t>(at + readable * length))) {
      // The records at the end of the run that the file is known to hold as zeros are cleared, not copied.
      const auto first = static_cast<std::size_t>(record - 1);
      const std::int64_t copied = u.records.before_known_zeros(first, readable);
      const auto copy_end = static_cast<std::size_t>(copied * length);
      std::size_t offset = 0;
      const std::byte* from = base + at;
      const char* skip = u.skip.data();
      for (const iovec& s : segments) {
        if (s.iov_base != skip) {
          auto* to = static_cast<std::byte*>(s.iov_base);
          const std::size_t n = offset < copy_end ? std::min(s.iov_len, copy_end - offset) : 0;
          std::memcpy(to, from, n);
          std::memset(to + n, 0, s.iov_len - n);
        }
        from += s.iov_len;
        offset += s.iov_len;
      }
      moved = readable;
      if (failing < attempted) return iostat::from_errno(err, iostat::kReadError);
      if (readable < allowed) return end_status;
      return allowed < count ? iostat::kRecordNumberOutsideRange : iostat::kOk;
    }
    std::size_t done = 0;
    if (const int e = transfer_segments(u.fd, false, segments, at, done); e != 0) {
      moved = static_cast<std::int64_t>(done) / length;
      return iostat::from_errno(e, iostat::kReadError);
    }
    // A file that ends before the records the unit took it to hold was cut short since the unit last
    // asked its size (by another program, or through another unit): the records that start beyond where
    // it ends now are beyond the end of the file, as for a unit that opened it now. Read as zeros they
    // would pass for values (the last pile's interaction values, say) in a run that ends as if all went well.
    const std::int64_t reached = std::min(readable, (static_cast<std::int64_t>(done) + length - 1) / length);
    zero_unread(parts, piece, length, reached, done);
    moved = reached;
    if (reached < readable) {
      u.size = at + static_cast<std::int64_t>(done);
      return iostat::kEndOfFile;
    }
  }
  if (failing < attempted) return iostat::from_errno(err, iostat::kReadError);
  if (readable < allowed) return end_status;
  return allowed < count ? iostat::kRecordNumberOutsideRange : iostat::kOk;
}

// Checked and counted as read_records reads the same records; the view is made before any record is
// counted, so that a unit that can give none has counted nothing when the caller reads instead.
bool IoContext::view_direct(std::int32_t unit, std::int64_t record, std::int64_t count, std::int64_t record_bytes,
                            DirectView& view) {
  view = DirectView{};
  Unit* found = nullptr;
  std::int32_t refused = direct_unit(unit, false, record, found);
  if (refused == 0 && record_bytes > found->record_length) refused = iostat::kOutputOverflowsRecord;
  if (refused == 0 && record_bytes < 1) refused = iostat::kInvalidArgument;
  if (refused != 0) {
    view.status = refused;
    return true;
  }
  Unit& u = *found;
  if (count <= 0) return true;
  if (!views_its_file(u) || record_bytes != u.record_length) return false;
  const std::int64_t length = u.record_length;
  const std::int64_t allowed = records_with_offset(record, length, count);
  if (allowed == 0) {
    view.status = iostat::kRecordNumberOutsideRange;
    return true;
  }
  write_out_sharers(u);
  const std::int64_t at = (record - 1) * length;
  std::int32_t end_status = iostat::kEndOfFile;
  const std::int64_t inside = records_to_read(u, at, allowed, end_status);
  if (inside > 0) {
    // The file's pages are mapped no further than where it ends at this moment.
    const std::int64_t now = file_size(u);
    if (now < 0) return false;
    const std::byte* base = map_view(u, static_cast<std::size_t>(at + inside * length), static_cast<std::size_t>(now));
    if (base == nullptr) return false;
    view.data = base + at;
  }
  const std::int64_t attempted = inside < allowed ? inside + 1 : allowed;
  int err = 0;
  const std::int64_t failing = failing_among(IoOp::Read, attempted, err);
  view.moved = std::min(failing, inside);
  if (failing < attempted) {
    view.status = iostat::from_errno(err, iostat::kReadError);
  } else if (view.moved < allowed) {
    view.status = end_status;
  } else if (allowed < count) {
    view.status = iostat::kRecordNumberOutsideRange;
  }
  if (view.moved == 0) view.data = nullptr;
  return true;
}

// ---- record packing -------------------------------------------------------------------------------------

void RecordWriter::grow(std::size_t needed) {
  std::vector<std::byte> bigger(std::max(needed, 2 * capacity()));
  std::memcpy(bigger.data(), data(), size_);
  spill_.swap(bigger);
}
RecordWriter& RecordWriter::i32s(std::span<const std::int32_t> v) {
  to_file_order(v, room(4 * v.size()));
  return *this;
}
RecordWriter& RecordWriter::f64s(std::span<const double> v) {
  to_file_order(v, room(8 * v.size()));
  return *this;
}
RecordWriter& RecordWriter::text(std::string_view v, std::size_t length) {
  const std::size_t kept = std::min(v.size(), length);
  std::byte* at = room(length);
  if (kept > 0) std::memcpy(at, v.data(), kept);
  std::memset(at + kept, ' ', length - kept);
  return *this;
}

bool RecordReader::i32(std::int32_t& v) {
  if (remaining() < 4) return false;
  v = static_cast<std::int32_t>(get_u32(bytes_.data() + pos_));
  pos_ += 4;
  return true;
}
bool RecordReader::i32s(std::span<std::int32_t> v) {
  if (remaining() < 4 * v.size()) return false;
  from_file_order(bytes_.data() + pos_, v);
  pos_ += 4 * v.size();
  return true;
}
bool RecordReader::f64(double& v) {
  if (remaining() < 8) return false;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
  v = std::bit_cast<double>(bits);
  pos_ += 8;
  return true;
}
bool RecordReader::f64s(std::span<double> v) {
  if (remaining() < 8 * v.size()) return false;
  from_file_order(bytes_.data() + pos_, v);
  pos_ += 8 * v.size();
  return true;
}
bool RecordReader::f32(float& v) {
  if (remaining() < 4) return false;
  v = std::bit_cast<float>(get_u32(bytes_.data() + pos_));
  pos_ += 4;
  return true;
}
bool RecordReader::text(std::span<char> v) {
  if (remaining() < v.size()) return false;
  for (char& c : v) c = static_cast<char>(bytes_[pos_++]);
  return true;
}

}  // namespace platform
