// Record-oriented file I/O on numbered units.
// One IoContext per run keeps the connected units, the run's parsed layouts and the failure injection of
// tests. Units 5 and 6 start connected to standard input and standard output and may be reopened. The
// statuses are those of platform/iostat.hpp, whose table says when the layer gives each.
//
// Files:
// - formatted sequential: one line per record, "\n" line ends; a trailing "\r" is dropped on input. A read
//   keeps at most 64 KiB of a record: a longer one (or a file or device without line ends) gives 22.
// - unformatted sequential: each record framed by its byte count as a 4-byte little-endian integer before
//   and after the data (backspace reads the trailer); a record length limits nothing.
// - direct access: a fixed record length in bytes, record n at byte (n-1) x length.
//   - Reading past the end of the file is end of file (-1); a record inside the file never written reads
//     zeros. A transfer longer than the record length is 66, a record number below 1 is 25: nothing is
//     moved in either case.
//   - A run of consecutive records moves in one call (write_direct and read_direct with record_bytes): one
//     system call for the whole run where each record takes its whole length from the data, a few calls
//     for a long run where each takes less. A run may be made of parts held apart (each part from a
//     record of its own).
//
// Open (status words as the record layer knows them, compared without regard to trailing blanks):
// - "OLD": an existing file (29 when missing);
// - "READ": an existing file, read-only;
// - "APPEND": an existing file, positioned at its end;
// - "NEW", "PRINT": an exclusive create (601 when the file exists: the caller moves an older file aside
//   first);
// - "SCRATCH": a new file in $TMPDIR (else /tmp), created O_CREAT|O_EXCL mode 0600 with a fresh random
//   suffix and unlinked as soon as it is open, so that no end of the run, not even a kill, leaves it
//   behind (inquire by unit still reports the name it was made under; inquire by that name finds no
//   file);
// - "UNKNOWN": the file if present, else created.
// Any other status word, an unknown form or a bad access word opens nothing and gives 45. A named file is
// a regular file or a character device; a FIFO, a socket or a block device is found without waiting (a
// FIFO is never waited on for a writer).
//
// Gathered output, in short: the records of a sequential unit reach the system in whole blocks, before
// any other operation on the unit and at close; message logs, the standard streams and terminals go line
// by line. A failed block is reported no later than the next operation on the unit, and from then on by
// every write and the close of that unit (the details: units_buffer.cpp).
// How a direct-access unit moves its records (system calls, or a mapping of a scratch file that only it
// can reach) is said at the head of units_direct.cpp; the failure injection of tests at fail_after.
//
// Message logs: a record of a message log that the system refuses is returned as the write's status, and
// the run's first such record is kept (lost_log_line), since the log itself cannot tell of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/format.hpp"
#include "platform/iostat.hpp"
#include "platform/word_order.hpp"

namespace platform {

enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };

struct OpenRequest {
  std::string path;                // as the system spells it; not used for "SCRATCH"
  std::string status = "UNKNOWN";  // OLD, READ, APPEND, NEW, PRINT, SCRATCH, UNKNOWN
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int32_t record_length = 0;  // bytes (direct access); 0 = none given
  bool read_only = false;          // action READ (also implied by status "READ")
};

// What an inquiry tells about a unit or a file.
struct UnitInfo {
  bool exists = false;  // inquire by name: the file exists
  bool opened = false;
  std::int32_t unit = -1;  // by name: the unit the file is connected to, else -1
  std::string path;        // the path as opened (scratch: the real temporary path)
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int32_t record_length = 0;
  bool read_only = false;
  bool scratch = false;
};

enum class IoOp { Open, Read, Write, Close, BlockWrite, LineWrite, Map };

// The first gathered block of the run that could not be written: its unit, the unit's path and the status.
struct LostBlock {
  std::int32_t unit = -1;
  std::string path;  // empty when no memory was left for its copy
  std::int32_t status = 0;  // 0: every block reached the system
};

// One part of a run of direct-access records as the record layer moves it: `bytes` bytes from `data` on.
struct RunPart {
  std::byte* data = nullptr;
  std::size_t bytes = 0;
};

class IoContext {
 public:
  IoContext();
  ~IoContext();  // closes every unit as close_all does, without connecting the standard streams again
  IoContext(const IoContext&) = delete;
  IoContext& operator=(const IoContext&) = delete;

  std::int32_t open(std::int32_t unit, const OpenRequest& request);
  // The system's reason (errno) of the last open's failure: its failed system call's, ENAMETOOLONG for a
  // scratch file's name too long for a path; 0 after an open that succeeded or that the record layer
  // refused by itself: before any system call (a status word, a unit), or a file that is no file of
  // records (51: a FIFO, a socket or a block device, whether the system opened it or refused it).
  int open_errno() const { return open_errno_; }
  // Closes the unit (writing out what it gathered: a lost block is the close's status); a named file is
  // removed when `remove` is set, a scratch file whose name could not be unlinked at its open always.
  // Closing a unit that is not open returns 0. A unit whose descriptor is the kill log
  // (platform/output_guard.hpp) clears that log first, so the signal handler never writes to a closed or
  // reused descriptor. Asks for no memory and never throws: the unit is closed whatever has run out.
  std::int32_t close(std::int32_t unit, bool remove = false) noexcept;
  // Writes out and closes every unit; units 5 and 6 go back to stdin/stdout. Returns the first block of the
  // run that was lost (status 0 when none was), wherever it was reported before.
  LostBlock close_all();
  // Writes out every unit (a failure stays with its unit, as above); returns the first block of the run
  // that was lost, as close_all does.
  LostBlock flush_all();
  // The first record of a message log that the system refused in this run (status 0 when none was).
  const LostBlock& lost_log_line() const { return lost_log_; }
  // Writes out what the unit has gathered; the status of a failed block write.
  std::int32_t flush(std::int32_t unit);
  // From now on every record of the unit goes to the system as it is written (a message log), so that a
  // reader sees each line as it comes and a crash keeps the messages. 26 when the unit is not open.
  std::int32_t set_message_log(std::int32_t unit);

  bool is_open(std::int32_t unit) const;
  // The system's file descriptor of an open unit (-1 when the unit is not open), for the kill log.
  int descriptor(std::int32_t unit) const;
  // The size in bytes of the regular file an open unit is connected to, as the system has it; -1 when the
  // unit is not open or is connected to no regular file (a terminal, a pipe).
  std::int64_t file_bytes(std::int32_t unit) const;
  // Both write out first: inquire by unit that unit (its failure is the status, the information is given
  // all the same), inquire by name every unit (the status is that of the unit connected to the file).
  std::int32_t inquire_unit(std::int32_t unit, UnitInfo& info);
  // By name: a second spelling of the same file (another relative form, a link) is recognised by device
  // and inode.
  std::int32_t inquire_file(std::string_view path, UnitInfo& info);

  std::int32_t rewind(std::int32_t unit);
  std::int32_t backspace(std::int32_t unit);
  std::int32_t endfile(std::int32_t unit);  // truncates the file at the current position

  // Formatted sequential.
  std::int32_t write_line(std::int32_t unit, std::string_view line);
  std::int32_t read_line(std::int32_t unit, std::string& line);  // -1 at end of file
  // Through the format engine: every record the layout makes is written / read in turn. Output goes
  // straight into the unit's buffer; a statement whose items the layout cannot take (61) takes the records
  // it made back out of a gathered unit's buffer.
  std::int32_t write_fmt(std::int32_t unit, std::string_view layout, std::span<const OutItem> items);
  template <class... A>
  std::int32_t write(std::int32_t unit, std::string_view layout, const A&... a) {
    const auto items = out_items(a...);
    return write_fmt(unit, layout, items);
  }
  std::int32_t read_fmt(std::int32_t unit, std::string_view layout, std::span<const InItem> items);

  // Unformatted sequential.
  std::int32_t write_record(std::int32_t unit, std::span<const std::byte> data);
  std::int32_t read_record(std::int32_t unit, std::vector<std::byte>& data);  // -1 at end of file

  // Direct access (record numbers from 1).
  std::int32_t write_direct(std::int32_t unit, std::int64_t record, std::span<const std::byte> data);
  std::int32_t read_direct(std::int32_t unit, std::int64_t record, std::span<std::byte> data);
  // A run of consecutive records: `data` fills records record, record + 1, ... with `record_bytes` of its
  // bytes each (the last record with what is left; empty data moves nothing). Writing fills each record up
  // as a single record is; reading passes over the rest of each record and reads zeros for a record inside
  // the file never written. Each record of the run is checked and counted as one transfer of its own would
  // be, planted failures included: the run ends at the first record that fails, with the status its own
  // transfer would give (the end of file at the first record beyond the file), and `moved` is the number of
  // records before it, which are moved whole; it and the records after it are not. record_bytes above the
  // record length is 66, below 1 it is 48; a record number below 1 is 25; nothing is moved then.
  std::int32_t write_direct(std::int32_t unit, std::int64_t record, std::span<const std::byte> data,
                            std::int64_t record_bytes, std::int64_t& moved);
  std::int32_t read_direct(std::int32_t unit, std::int64_t record, std::span<std::byte> data,
                           std::int64_t record_bytes, std::int64_t& moved);
  // A run made of parts, each starting a record of its own: the parts' records follow one another, each
  // part laid over its records as the data of a run above (its last record filled up on writing, passed
  // over on reading), so that values held apart go to and from the file in one system call without being
  // gathered first. Checked, counted and ended at a failure as the run above.
  std::int32_t write_direct(std::int32_t unit, std::int64_t record, std::span<const std::span<const std::byte>> parts,
                            std::int64_t record_bytes, std::int64_t& moved);
  std::int32_t read_direct(std::int32_t unit, std::int64_t record, std::span<const std::span<std::byte>> parts,
                           std::int64_t record_bytes, std::int64_t& moved);
  // A view of a run of `count` whole records from `record` on, in place of reading them: data points at the
  // first record's bytes as the file holds them, `moved` records of the record length each, read-only. The
  // records are checked and counted as read_direct with `record_bytes` a record reads the same run, planted
  // failures included, and give the same status and `moved` (record_bytes above the record length is 66,
  // below 1 it is 48; a view is only of whole records, so a shorter record_bytes gives no view); a record
  // inside the unit's known length that lies beyond where the file now ends reads zeros. The view is a
  // mapping of the file, made no further than where the file ends when the view is asked for: its bytes
  // stay where they are, and readable, until the unit is closed (or cuts its file back after a write that
  // failed part-way), whatever views are asked for and records written in between (a record written over
  // reads as written now). Only a scratch file that has no name
  // and no other unit open is viewed, since nobody else can cut it short under the mapping. false when the
  // unit gives no view (a named file, a file that the system refuses to map, a pipe): nothing is counted
  // then and the caller reads the records instead.
  struct DirectView {
    const std::byte* data = nullptr;  // nullptr when no record was moved
    std::int64_t moved = 0;
    std::int32_t status = 0;
  };
  bool view_direct(std::int32_t unit, std::int64_t record, std::int64_t count, std::int64_t record_bytes,
                   DirectView& view);

  FormatCache& formats() { return formats_; }

  // The size of the blocks a gathered unit hands to the system.
  static constexpr std::size_t kWriteBlock = 65536;

  // Tests: fail_after(op, n, err) makes the n-th following operation of that kind
  // (counting from 1) fail as if the system call had set errno to err; nothing is written or read. What each
  // kind counts:
  // - Write: the records written (the failing record is refused at its write call, the unit stays usable);
  // - Read and Write: each record of a direct-access run as an operation of its own, so that the n-th record
  //   fails wherever it lies in a run, as it would if each record were moved by itself;
  // - BlockWrite: the blocks of gathered units handed to the system (the failure of a block write above);
  // - LineWrite: the records that line-by-line units hand to the system, each refused as the system refuses
  //   a write (the record is lost, the unit stays usable);
  // - Map: the times a unit maps more of its scratch file for a view or a read, each refused as the system
  //   refuses a mapping (nothing is counted of the view, and the records are read through the system
  //   instead).
  void fail_after(IoOp op, int n, int err);
  void clear_failures();
  // Tests: the name suffixes the next scratch opens try first, in order (random suffixes follow).
  void plant_scratch_suffixes(std::vector<std::string> suffixes) { scratch_suffixes_ = std::move(suffixes); }
  // Tests: the scratch files opened from now on are taken to lie on a file system that needs new room on
  // the disk to write a page over (as a copy-on-write one does), whatever the system says of it, so that
  // their records written over go to the system as they do there.
  void take_scratch_as_copy_on_write(bool on) { scratch_copy_on_write_ = on; }

  struct Unit;  // one connected unit: its descriptor, position and buffers (platform/units_internal.hpp)

 private:
  class LineArea;
  std::map<std::int32_t, std::unique_ptr<Unit>> units_;
  // The unit the last formatted write found, so that a stream of lines to one unit skips the search;
  // forgotten whenever a unit is connected or closed.
  std::int32_t last_unit_ = -1;
  Unit* last_ = nullptr;
  Unit* find_unit(std::int32_t unit);
  void forget_last_unit() {
    last_unit_ = -1;
    last_ = nullptr;
  }
  FormatCache formats_;
  std::string work_;  // the format engine's reused work text
  LostBlock lost_;
  LostBlock lost_log_;
  struct Failure {
    int countdown = 0;
    int err = 0;
  };
  std::map<IoOp, Failure> failures_;
  std::vector<std::string> scratch_suffixes_;
  int open_errno_ = 0;
  bool scratch_copy_on_write_ = false;
  // The usual run plants no failure: that is one test here, before any search of the planted ones.
  bool take_failure(IoOp op, int& err) { return !failures_.empty() && take_planted_failure(op, err); }
  bool take_planted_failure(IoOp op, int& err);
  std::int64_t failing_among(IoOp op, std::int64_t n, int& err);
  std::int32_t direct_unit(std::int32_t unit, bool write, std::int64_t record, Unit*& u);
  const std::byte* map_view(Unit& u, std::size_t end, std::size_t now);
  const std::byte* mapped_records(Unit& u, std::size_t end);
  std::int32_t write_records(Unit& u, std::int64_t record, std::span<const RunPart> parts, std::int64_t piece,
                             std::int64_t count, std::int64_t& moved);
  std::int32_t read_records(Unit& u, std::int64_t record, std::span<const RunPart> parts, std::int64_t piece,
                            std::int64_t count, std::int64_t& moved);
  std::int32_t write_out(std::int32_t unit, Unit& u);
  std::int32_t write_front(std::int32_t unit, Unit& u, std::size_t n);
  std::int32_t placed_line(std::int32_t unit, Unit& u, std::size_t length);
  std::int32_t placed_line_checked(std::int32_t unit, Unit& u, std::size_t length);
  void write_out_all();
  void write_out_sharers(const Unit& u);
  std::int32_t put(std::int32_t unit, Unit& u, const char* data, std::size_t n);
  std::int32_t end_record(std::int32_t unit, Unit& u);
  std::int32_t put_line(std::int32_t unit, Unit& u, std::string_view line);
  std::int32_t begin_formatted_write(Unit& u);
  std::int32_t close_unit(std::int32_t unit, bool remove) noexcept;
  void connect_standard_units();
  std::int32_t open_scratch(int flags, std::string& path, int& fd, bool& linked);
};

// ---- record packing for unformatted files ----------------------------------------------------------
// Little-endian, the byte order of platform/word_order.hpp: 32-bit integers, 64-bit (or 32-bit) IEEE reals;
// blank-padded texts.
class RecordWriter {
 public:
  RecordWriter() = default;
  // The bytes may live inside the writer: it is neither copied nor moved.
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  RecordWriter& i32(std::int32_t v) { return value(v); }
  RecordWriter& i32s(std::span<const std::int32_t> v);
  RecordWriter& f64(double v) { return value(v); }
  RecordWriter& f64s(std::span<const double> v);
  RecordWriter& f32(float v) { return value(v); }
  RecordWriter& text(std::string_view v, std::size_t length);  // cut or blank-padded to length
  std::span<const std::byte> bytes() const { return {data(), size_}; }

 private:
  // A record of the usual size is packed in the writer itself; a longer one moves to the heap.
  static constexpr std::size_t kInlineBytes = 1024;
  std::byte* data() { return spill_.empty() ? inline_.data() : spill_.data(); }
  const std::byte* data() const { return spill_.empty() ? inline_.data() : spill_.data(); }
  std::size_t capacity() const { return spill_.empty() ? kInlineBytes : spill_.size(); }
  // Room for `more` bytes after the ones packed so far.
  std::byte* room(std::size_t more) {
    if (size_ + more > capacity()) [[unlikely]] grow(size_ + more);
    std::byte* at = data() + size_;
    size_ += more;
    return at;
  }
  void grow(std::size_t needed);
  // One value appended in the files' byte order (platform/word_order.hpp).
  template <FileValue T>
  RecordWriter& value(T v) {
    put_file_value(v, room(sizeof(T)));
    return *this;
  }

  std::array<std::byte, kInlineBytes> inline_;
  std::vector<std::byte> spill_;
  std::size_t size_ = 0;
};

class RecordReader {
 public:
  explicit RecordReader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  // Each returns false (and leaves the target unchanged) when the record holds too few bytes: the caller
  // reports 67 (input statement requires too much data).
  bool i32(std::int32_t& v);
  bool i32s(std::span<std::int32_t> v);
  bool f64(double& v);
  bool f64s(std::span<double> v);
  bool f32(float& v);
  bool text(std::span<char> v);
  std::size_t remaining() const { return bytes_.size() - pos_; }

 private:
  std::span<const std::byte> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace platform
