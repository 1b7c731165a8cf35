// Record-oriented file I/O on numbered units: formatted and unformatted sequential records, and the moves
// of a sequential unit (rewind, backspace, endfile); see units.hpp for the contract.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/units.hpp"
#include "platform/units_internal.hpp"
#include "platform/word_order.hpp"

namespace platform {

namespace {

constexpr std::size_t kReadChunk = 65536;
// The longest formatted record a read keeps: a longer line (a file without line ends, a device such as
// /dev/zero) ends the read with 22 instead of growing memory without bound.
constexpr std::size_t kMaxLineRecord = 65536;
// A read buffer grows by at most this much per system call, so that a length word asking for more than the
// file holds costs no more memory than the file's own bytes.
constexpr std::size_t kMaxReadStep = 16 * kReadChunk;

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

}  // namespace

// The unit of a formatted or unformatted write (here, where each record's path can take it inline).
inline IoContext::Unit* IoContext::find_unit(std::int32_t unit) {
  if (last_ != nullptr && last_unit_ == unit) return last_;
  auto it = units_.find(unit);
  if (it == units_.end()) return nullptr;
  last_unit_ = unit;
  last_ = it->second.get();
  return last_;
}

// A record is complete: a line-by-line unit writes it now.
inline std::int32_t IoContext::end_record(std::int32_t unit, Unit& u) {
  return u.by_line ? write_out(unit, u) : iostat::kOk;
}

// ---- moves of a sequential unit -------------------------------------------------------------------------

std::int32_t IoContext::rewind(std::int32_t unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kOk;
  Unit& u = *it->second;
  check_invariants(u);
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
  check_invariants(u);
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
    const std::int64_t len = file_value<std::uint32_t>(trailer);
    const std::int64_t start = u.pos - 8 - len;
    if (start < 0) return iostat::kBadUnformattedStructure;
    std::byte header[4];
    st = read_at(u, start, reinterpret_cast<char*>(header), 4, got);
    if (st != iostat::kOk) return st;
    if (got != 4 || file_value<std::uint32_t>(header) != static_cast<std::uint32_t>(len)) {
      return iostat::kBadUnformattedStructure;
    }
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
  check_invariants(u);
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
  check_invariants(*it->second);
  return put_line(unit, *it->second, line);
}

std::int32_t IoContext::read_line(std::int32_t unit, std::string& line) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  Unit& u = *it->second;
  check_invariants(u);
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
  check_invariants(u);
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
  check_invariants(u);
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
  put_file_value(static_cast<std::uint32_t>(data.size()), word);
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
  check_invariants(u);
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
  const std::uint32_t len = file_value<std::uint32_t>(reinterpret_cast<const std::byte*>(buffered(u)));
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
  if (file_value<std::uint32_t>(p + 4 + len) != len) return iostat::kBadUnformattedStructure;
  data.assign(p + 4, p + 4 + len);
  u.pos += static_cast<std::int64_t>(whole);
  u.truncate_on_write = true;
  return iostat::kOk;
}

}  // namespace platform
