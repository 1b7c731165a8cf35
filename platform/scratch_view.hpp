// The view of a scratch file that its direct-access unit reads in place, and what the unit knows the file
// holds. Only a scratch file whose name is gone and that no other unit has open is viewed: nobody but its
// unit can reach it to cut it short under the mapping, and the unit drops the view whenever it cuts the
// file itself. A named file (an input, the interaction file) is never mapped: another process may cut it
// while the run reads it, which would end the run by SIGBUS under a mapping.
//
// - FileView: address space reserved once, in which the file's pages are mapped shared from its start, no
//   further than the file reached when they were mapped, and zero pages behind them as far as the views
//   reached. Nothing mapped ever moves while the view lasts.
// - ScratchRecords: the bytes from the file's start that the unit has written without a gap and not cut
//   off since (their pages hold data on the disk), and which of those records it last wrote as all zeros.
//   Records written over inside those bytes may be copied into a writable view instead of handed to the
//   system, but only on a file system that writes a page over in place (overwrites_in_place): elsewhere
//   (copy on write, or not known) a page written over needs new room on the disk, and a disk without it
//   would end the process by SIGBUS at the copy, where a write of the system reports ENOSPC.
//
// Failure: a mapping the system refuses gives no view (nullptr), and the caller reads and writes through
// the system instead; a reservation never moves, so a refused mapping leaves what was mapped in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// Whether the file system of the descriptor's file is one known to write a page of a file over in place,
// without new room on the disk: tmpfs and ext2/3/4. Any other (btrfs, xfs, an overlay, one not known) is
// taken to need new room, as a copy-on-write file system does.
bool overwrites_in_place(int fd);

// The bytes of [p, p + n) up to and including the last one that is not zero (0 when all are zero).
std::size_t up_to_last_nonzero(const std::byte* p, std::size_t n);

// The view of a direct-access file, read-only unless the unit asks for it writable before it is made
// (make_writable): a record inside the unit's known length but beyond where the file now ends reads zeros,
// as a read of the system reads it. The pages of a file that grows are mapped in place after the others,
// and a reservation that grows too small stays mapped as it is while a larger one takes the file, so that
// whatever a view lent out stays readable until the view is dropped (at the unit's close, or when the unit
// cuts its file short).
class FileView {
 public:
  FileView() = default;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  ~FileView() { drop(); }

  // Makes bytes [0, end) of the file readable, the file's own pages as far as `file_bytes` (its size now)
  // reaches and zeros beyond; pages of a file that has become shorter than they reach are made zeros, so
  // that none is ever read beyond the file's end. The start of the view, nullptr when the system refuses.
  const std::byte* cover(int fd, std::size_t end, std::size_t file_bytes);

  // A unit that writes records into its view asks for that before the view is first made: the file's
  // pages are then mapped writable as well as readable.
  void make_writable() {
    if (base_ == nullptr) writable_ = true;
  }
  // The start of the view for writing when bytes [0, end) are mapped writable from the file, else nullptr.
  std::byte* writable_covering(std::size_t end) const { return writable_ && end <= file_ ? base_ : nullptr; }
  // The start of the view when bytes [0, end) are already mapped from the file, else nullptr.
  const std::byte* covering(std::size_t end) const { return end <= file_ ? base_ : nullptr; }

  void drop();

 private:
  bool reserve(std::size_t bytes);
  bool zeros(std::size_t from, std::size_t to);
  void restore(std::size_t from, std::size_t to);

  std::byte* base_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t file_ = 0;  // bytes from the start mapped from the file (whole pages)
  std::size_t zero_ = 0;  // the end of the zero pages behind them (at least file_)
  std::vector<std::pair<std::byte*, std::size_t>> outgrown_;
  bool writable_ = false;
};

// What a direct-access unit knows its file holds. The extent written is kept for every direct-access unit;
// the table of zero records only where the caller keeps it (a scratch file of unformatted records that
// nothing but its unit changes, whose fill is zeros), for the records up to written_to(). Records are
// numbered from 0 here.
class ScratchRecords {
 public:
  // The bytes from the file's start that the unit has written without a gap and not cut off since.
  std::int64_t written_to() const { return written_to_; }
  // Of `count` records from record `first` on, how many are left when the records at the end that the file
  // is known to hold as zeros are taken off, down to `keep` at least.
  std::int64_t before_known_zeros(std::size_t first, std::int64_t count, std::int64_t keep = 0) const {
    while (count > keep && first + static_cast<std::size_t>(count - 1) < zeros_.size() &&
           zeros_[first + static_cast<std::size_t>(count - 1)]) {
      --count;
    }
    return count;
  }
  // `count` records of `length` bytes from record `first` on reached the file whole, the run's records
  // from `zero_from` on all zeros (the table is kept only when `keep_zeros`). A run beyond a gap after the
  // bytes written changes neither: no table grows to reach it.
  void written(std::size_t first, std::int64_t count, std::int64_t zero_from, std::int64_t length, bool keep_zeros);
  // A write from record `first` on was refused part-way: what the file holds from that record on is known
  // no longer, neither its zeros nor that its pages hold data.
  void refused(std::size_t first, std::int64_t length);

 private:
  std::vector<bool> zeros_;
  std::int64_t written_to_ = 0;
};

}  // namespace platform
