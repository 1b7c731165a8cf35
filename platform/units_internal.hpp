// One connected unit of the record layer: private to the files of the record layer (units.cpp,
// units_buffer.cpp, units_sequential.cpp, units_direct.cpp, units_packing.cpp), which share units.hpp for
// the contract and this header for what a unit holds.
//
// Invariants of every unit between two calls of the record layer (numbered, so that a check can name one):
// 1. `pos` is the byte offset of the next record, counting the records still in the write buffer `wbuf`,
//    which go to the file from byte pos - wbuf.size() on;
// 2. the read buffer `rbuf` holds the file's bytes from `rbuf_off` on, and is dropped whenever the unit
//    writes or moves: a unit never holds records to write and bytes read at once, and a direct-access
//    unit, which moves each run of records at once, holds neither;
// 3. whatever a unit does other than write a record starts by writing out `wbuf`, so a read, a move, an
//    inquiry or a close always meets the file as the unit's records have made it;
// 4. a gathered unit hands the system whole blocks of kWriteBlock bytes (only its last block before another
//    operation is shorter); a line-by-line unit one write per record, so it holds none between calls;
// 5. a write that fails part-way is cut back to the start of what it was writing (the block, or the record
//    of a line-by-line unit), so a failed write never leaves a torn block behind; a gathered unit whose
//    block failed keeps that status in `failure`, holds nothing gathered, and reports it for every later
//    write and its close;
// 6. units 5 and 6 are the process's standard input and output unless reopened; closing them never closes
//    descriptors 0 and 1;
// 7. a unit's `record_path` is the one its fields choose (chosen_record_path).
// A build without NDEBUG checks what of these a unit's fields show at each public entry of the record
// layer that takes the unit (check_invariants); the rest is kept by the order of the steps of each call.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/scratch_view.hpp"
#include "platform/units.hpp"

namespace platform {

// A gathered unit's buffer: a block and room for the record made past its end.
inline constexpr std::size_t kGatherRoom = IoContext::kWriteBlock + 4096;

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

// How a direct-access unit moves its records, each path doing all that the one before it does. Chosen
// from what the unit is (chosen_record_path) when it is opened, and chosen again when another unit is
// connected to its file, which is the one thing it depends on that changes after the open: the file system
// is asked once, at the open, and a mapping that the system refuses sends that transfer through the system
// without changing the path.
enum class RecordPath : std::uint8_t {
  // Every record through system calls: any named file (another process may cut it short while it is read,
  // which would end the run by SIGBUS under a mapping), a scratch file whose name is left, or that another
  // unit has open, and a file that is not a regular one.
  System,
  // Records read by copying them out of the unit's view of its file: a scratch file that has no name and
  // that no other unit has open, so that nothing but this unit can cut the file short under the view.
  View,
  // And which of its records the file holds as zeros is kept: the file's records are unformatted, so that a
  // record's fill is zeros.
  ViewKeepingZeros,
  // And records written over what the unit wrote before are copied into its view, the file's own pages,
  // shared, instead of being handed to the system: a unit that may write, on a file system that writes
  // those pages over in place. Elsewhere a page written over may need new room on the disk, which a full
  // disk would refuse by SIGBUS at the copy: there every record goes to the system, which refuses it with
  // ENOSPC.
  IntoView,
};

struct IoContext::Unit {
  int fd = -1;
  bool standard = false;  // descriptor 0 or 1: never closed here
  bool seekable = true;
  bool regular = true;
  bool by_line = false;  // standard stream, terminal or message log: each record is written as it comes
  bool message_log = false;  // named a message log (set_message_log)
  bool shared = false;   // another unit is or was connected to the same file while this one is open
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
  RecordPath record_path = RecordPath::System;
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
  bool views_its_file() const { return record_path >= RecordPath::View; }
  bool keeps_zero_records() const { return record_path >= RecordPath::ViewKeepingZeros; }
  bool writes_into_view() const { return record_path == RecordPath::IntoView; }
};

// The path of the unit's records as its fields now say.
inline RecordPath chosen_record_path(const IoContext::Unit& u) {
  if (!u.scratch || u.scratch_linked || u.shared || !u.regular || !u.seekable) return RecordPath::System;
  if (u.form != Form::Unformatted) return RecordPath::View;
  if (u.read_only || !u.overwrites_in_place) return RecordPath::ViewKeepingZeros;
  return RecordPath::IntoView;
}

// The invariants above that the unit's fields show, by number; nothing in a build with NDEBUG.
inline void check_invariants([[maybe_unused]] const IoContext::Unit& u) {
#ifndef NDEBUG
  [[maybe_unused]] const auto read_at = [&u] {
    return u.rbuf_off <= u.pos && u.pos <= u.rbuf_off + static_cast<std::int64_t>(u.rbuf.size());
  };
  assert(u.pos >= 0 && static_cast<std::uint64_t>(u.pos) >= u.wbuf.size());                        // 1.
  assert(u.rbuf.empty() || (u.wbuf.empty() && read_at()));                                         // 2.
  assert(u.access != Access::Direct || (u.rbuf.empty() && u.wbuf.empty()));                        // 2.
  assert(u.by_line ? u.wbuf.empty() : u.wbuf.size() <= IoContext::kWriteBlock);                    // 4.
  assert(u.failure == 0 || u.wbuf.empty());                                                        // 5.
  assert(!u.standard || u.fd == 0 || u.fd == 1);                                                   // 6.
  assert(u.record_path == chosen_record_path(u));                                                  // 7.
#endif
}

// The size of the unit's file as the system has it now; -1 when the system cannot tell.
inline std::int64_t file_size(const IoContext::Unit& u) {
  struct stat st {};
  if (::fstat(u.fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace platform
