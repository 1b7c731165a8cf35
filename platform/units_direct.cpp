// Record-oriented file I/O on numbered units: direct-access records, moved in runs of consecutive records
// through system calls or, for a scratch file that only its unit can reach, out of and into a mapping of
// the file.
//
// How a direct-access unit moves its records:
// - every file but the scratch files below, a named one above all (another process may cut it short while
//   it is read): read and written through system calls only;
// - a scratch file whose name is gone and that no other unit has open (nobody else can reach the file to
//   cut it short):
//   - a run of its whole records can be viewed instead of read (view_direct): a mapping of the file kept
//     per unit, in reserved address space that never moves, through the unit's writes as far as its
//     close;
//   - its other records are copied out of that mapping instead of read; the unit drops the mapping
//     whenever it cuts the file back itself;
//   - of unformatted records, the unit keeps which records it last wrote as all zeros: zeros at the end of
//     a later run over records the file is known to hold as zeros are left as they are (the file ends up
//     with the same bytes), and those records are read as zeros without being copied;
//   - on a file system known to write a page over in place (tmpfs, ext2/3/4, found once at the open) it
//     maps the file writable as well: records it writes over what it has written before (from the file's
//     start without a gap, so that their pages already hold data and need no new room on the disk) are
//     copied into the mapping, which is the file's own pages, instead of being handed to the system;
//     records beyond go to the system, and the mapping grows over them at the next read;
//   - on any other file system (copy on write, or not known) every record goes to the system, so that a
//     full disk is a write's ENOSPC, never a SIGBUS under the mapping.
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/scratch_view.hpp"
#include "platform/units.hpp"
#include "platform/units_internal.hpp"

namespace platform {

namespace {

// The most segments one vectored transfer takes.
#ifdef IOV_MAX
constexpr std::size_t kMaxSegments = IOV_MAX;
#else
constexpr std::size_t kMaxSegments = 1024;
#endif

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

}  // namespace

// ---- direct access --------------------------------------------------------------------------------------

// The direct-access unit of a transfer at `record` (a write when `write`) in u, or the status that refuses
// the transfer: the unit not connected, connected for sequential access, read-only for a write, or the
// record number below 1.
std::int32_t IoContext::direct_unit(std::int32_t unit, bool write, std::int64_t record, Unit*& u) {
  auto it = units_.find(unit);
  if (it == units_.end()) return iostat::kNotOpen;
  u = it->second.get();
  check_invariants(*u);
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
  if (!u.views_its_file()) return nullptr;
  if (const std::byte* base = u.view.covering(end)) return base;
  if (u.writes_into_view()) u.view.make_writable();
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
    const bool zeros_kept = u.keeps_zero_records();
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
    if (u.writes_into_view() && at + to_write * length <= u.records.written_to()) {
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
  if (!u.views_its_file() || record_bytes != u.record_length) return false;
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

}  // namespace platform
