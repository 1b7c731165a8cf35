// File units, file names and I/O status texts.
// The frame's layer over the numbered units of the run's IoContext: opening sequential and direct-access
// files from a directory, a name and an extension with a status word and a form word, keeping an older file
// as a backup before a new one is written (by the rule of platform/new_file_backup.hpp: an empty one is
// removed instead, so it never replaces the backup; a symbolic link under the name is followed and kept),
// closing, one direct-access record per call, the text of an I/O
// status, the small routines on blank-padded texts, the run's temporary name, the text of a system error
// number, and heap blocks addressed as offsets from a base area.
// State: the run's temporary name (FileUnitsState in the FrameContext), blank until first asked for.
// Failure: every open and close returns the record layer's I/O status (platform/iostat.hpp) and reports
// nothing itself, but for a new file refused because no regular file stands under its name (or where a
// link under it leads: a directory, a FIFO, a device, links in a loop): 601, left as it stands, after the
// line "<program> cannot make the new file <name>: it is <what stands there>, left as it stands" on
// standard error (the program of the run's name). DIRREC returns -3 at end of file and -999 for a mode
// other than "R" and "W"; RENBAK -2 for a name longer than 255 characters, 1 when the file does not exist,
// -1 when the rename failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

// State of the file-unit routines: the run's temporary name, blank until first asked for, then fixed.
struct FileUnitsState {
  platform::FixedText<80> temporary_name;
  bool temporary_name_set = false;
};

// Status values of the frame's own (besides the record layer's codes).
constexpr std::int32_t kDirrecEndOfFile = -3;
constexpr std::int32_t kDirrecBadMode = -999;
constexpr std::int32_t kRenbakNameTooLong = -2;
constexpr std::int32_t kRenbakNoFile = 1;
constexpr std::int32_t kRenbakFailed = -1;

// Longest path the openers join (FILNAM's 255-character field).
constexpr std::size_t kPathLength = 255;

// ---- opening and closing -------------------------------------------------------------------------------
void OPNSEQ(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, std::int32_t& iostat);
void OPNFMT(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::int32_t& iostat);
void OPENRF(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, std::int32_t& iostat);
// record_length: in 4-byte words for form "UNFORMATTED", in characters otherwise.
void OPNDIR(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::int32_t record_length, std::string_view form, std::int32_t& iostat);
void CLOSEQ(FrameContext& fc, std::int32_t unit, std::int32_t& iostat);
void CLODIR(FrameContext& fc, std::int32_t unit, std::int32_t& iostat);
void CLOSRF(FrameContext& fc, std::int32_t unit, std::int32_t& iostat);

// One direct-access record: mode 'W' writes, 'R' reads 4 x length_words bytes of `buffer` (which must hold
// them) at record `record` (from 1).
void DIRREC(FrameContext& fc, char mode, std::int32_t unit, std::int32_t record, std::span<std::byte> buffer,
            std::int32_t length_words, std::int32_t& iostat);

void RENBAK(std::string_view name, std::string_view backup, std::int32_t& status);

// ---- texts and names -----------------------------------------------------------------------------------
std::int32_t LENTRM(std::string_view text);
std::int32_t FSTCHR(std::string_view text);
void FILNAM(std::string_view dir, std::string_view name, std::string_view ext, std::span<char> path);
void UPCASE(std::span<char> text);
void IOSTXT(std::int32_t iostat, std::span<char> text);
// IOSTXT's text of a status without the blanks around it, "608:NO SPACE LEFT ON DEVICE", for lines that
// quote it.
std::string iostat_text(std::int32_t iostat);
void TMPNAM(FrameContext& fc, std::span<char> text);
void ENVVAL(FrameContext& fc, std::string_view name, std::span<char> value);
std::int32_t PROCID(FrameContext& fc);
void GetErrnoText(std::int32_t errnum, std::span<char> buffer);
void NULSUB();
inline void NULSUB(std::string_view) {}
inline void NULSUB(std::string_view, std::string_view) {}

// ---- heap blocks as offsets from a base area -----------------------------------------------------------
// A base area of 64-bit words, addressed from 1. AllocOffset extends it by heap blocks that lie, in the
// area's word numbering, after its own words (and after earlier blocks): a block of `bytes` bytes at byte
// offset `off` from the area's first word covers words off/8 + 1 ... off/8 + ceil(bytes/8). Every word,
// the area's own and the blocks', goes through word(i); a word in no block is our own invariant (assert).
// The area's own words are taken zero from the system (pages of their own for a large area), so a large
// area costs nothing until it is used.
// span(first, count) gives words first .. first+count-1 as one contiguous span, so that a buffer's data
// words are copied in one move: they must lie together in the area's own words or inside one block,
// which is checked in every build (else the run ends with an internal error, as for a 1-based table).
class OffsetArea {
 public:
  explicit OffsetArea(std::size_t words);
  ~OffsetArea();
  OffsetArea(OffsetArea&& other) noexcept;
  OffsetArea& operator=(OffsetArea&& other) noexcept;
  OffsetArea(const OffsetArea&) = delete;
  OffsetArea& operator=(const OffsetArea&) = delete;
  std::int64_t& word(std::int64_t i);
  std::int64_t word(std::int64_t i) const;
  std::span<std::int64_t> span(std::int64_t first, std::int64_t count);
  std::span<const std::int64_t> span(std::int64_t first, std::int64_t count) const;
  // Sets words first .. first+count-1 to zero; the run is checked as for span(). In a large area the
  // large units wholly inside the run are given back to the system rather than written (they read zero
  // at their next use), and so is the last unit when the run reaches the area's last word from that
  // unit's start or below, so that clearing a fresh area takes few of its pages. A mapped area smaller
  // than a large unit gives back the small pages wholly inside the run likewise.
  void clear(std::int64_t first, std::int64_t count);
  std::size_t size() const { return size_; }
  std::size_t block_count() const { return blocks_.size(); }

 private:
  friend void AllocOffset(std::int64_t bytes, OffsetArea& base, std::int64_t& offset);
  friend void FreeOffset(OffsetArea& base, std::int64_t& offset);
  struct FreeWords {
    void operator()(std::int64_t* p) const { std::free(p); }
  };
  struct Block {
    std::int64_t words = 0;
    std::unique_ptr<std::int64_t[], FreeWords> data;
  };
  std::int64_t* words_ = nullptr;  // zero pages of the system (mapped_) or a calloc block
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::map<std::int64_t, Block> blocks_;  // by byte offset from word 1
  std::int64_t next_offset_ = 0;          // first free byte offset after the area and its blocks (0: unset)
  const Block* find_block(std::int64_t i, std::int64_t& index_in_block) const;
};

// Offset: a positive byte distance from the area's word 1, a multiple of 8; 0 when the block cannot be had
// (a size below 1 or beyond what the system gives). FreeOffset gives the block back and sets offset to 0.
void AllocOffset(std::int64_t bytes, OffsetArea& base, std::int64_t& offset);
void FreeOffset(OffsetArea& base, std::int64_t& offset);

}  // namespace frame
