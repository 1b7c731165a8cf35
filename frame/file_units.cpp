#include "frame/file_units.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "frame/frame_context.hpp"
#include "frame/strings.hpp"
#include "platform/format.hpp"
#include "platform/iostat.hpp"
#include "platform/new_file_backup.hpp"
#include "platform/one_based.hpp"
#include "platform/units.hpp"

namespace frame {

namespace {

using platform::text_equal;
namespace iostat = platform::iostat;

struct StatusText {
  std::int32_t code;
  std::string_view text;
};

// The record layer's status texts, in table order, keyed by the layer's codes (platform/iostat.hpp).
constexpr std::array<StatusText, 56> kStatusTexts{{
    {21, "DUPLICATE FILE SPECIFICATIONS"},
    {22, "INPUT RECORD TOO LONG"},
    {23, "BACKSPACE ERROR"},
    {24, "END-OF-FILE DURING READ"},
    {25, "RECORD NUMBER OUTSIDE RANGE"},
    {26, "OPEN OR DEFINE FILE REQUIRED"},
    {27, "TOO MANY RECORDS IN I/O STATEMEMT"},
    {28, "CLOSE ERROR"},
    {29, "FILE NOT FOUND"},
    {30, "OPEN FAILURE"},
    {31, "MIXED FILE ACCESS MODE"},
    {32, "INVALID LOGICAL UNIT NUMBER"},
    {33, "ENDFILE ERROR"},
    {34, "UNIT ALREADY OPEN"},
    {35, "SEGMENTED RECORD FORMAT ERROR"},
    {36, "ATTEMPT TO ACCESS NON-EXISTENT RECORD"},
    {37, "INCONSISTENT RECORD LENGTH"},
    {38, "ERROR DURING WRITE"},
    {39, "ERROR DURING READ"},
    {40, "RECURSIVE I/O OPERATION"},
    {41, "INSUFFICIENT VIRTUAL MEMORY"},
    {42, "NO SUCH DEVICE"},
    {43, "FILE NAME SPECIFICATION ERROR"},
    {44, "INCONSISTENT RECORD TYPE"},
    {45, "KEYWORD VALUE ERROR IN OPEN STATEMENT"},
    {46, "INCONSISTENT OPEN/CLOSE PARAMETERS"},
    {47, "WRITE TO READONLY FILE"},
    {48, "INVALID ARGUMENT PASSED TO A LIBRARY ROUTINE"},
    {49, "INVALID KEY SPECIFICATION"},
    {50, "INCONSISTENT KEY CHANGE OR DUPLICATE KEY"},
    {51, "INCONSISTENT FILE ORGANIZATION"},
    {52, "SPECIFIED RECORD LOCKED"},
    {53, "NO CURRENT RECORD"},
    {54, "REWRITE ERROR"},
    {55, "DELETE ERROR"},
    {56, "UNLOCK ERROR"},
    {57, "FIND ERROR"},
    {59, "LIST-DIRECTED I/O SYNTAX ERROR"},
    {60, "INFINITE FORMAT LOOP"},
    {61, "FORMAT/VARIABLE-TYPE MISMATCH"},
    {62, "SYNTAX ERROR IN FORMAT"},
    {63, "OUTPUT CONVERSION ERROR"},
    {64, "INPUT CONVERSION ERROR"},
    {66, "OUTPUT STATEMENT OVERFLOWS RECORD"},
    {67, "INPUT STATEMENT REQUIRES TOO MUCH DATA"},
    {68, "VARIABLE FORMAT EXPRESSION VALUE ERROR"},
    {600, "ACCESS NOT ALLOWED"},
    {601, "FILE ALREADY EXISTS"},
    {602, "FILE NOT FOUND"},
    {603, "TOO MANY OPEN FILES"},
    {605, "ILLEGAL STRUCTURE FOR UNFORMATTED FILE"},
    {607, "FILE READ-ONLY OR LOCKED AGAINST WRITING"},
    {608, "NO SPACE LEFT ON DEVICE"},
    {612, "FILE NOT OPEN FOR READING OR FILE LOCKED"},
    {613, "END OF FILE ENCOUNTERED"},
    {616, "INVALID NUMBER IN INPUT"},
}};

// The path of directory, name and extension; 43 when the parts do not fit FILNAM's field, so that no file is
// opened under a cut name.
std::int32_t joined_path(std::string_view dir, std::string_view name, std::string_view ext, std::string& path) {
  if (platform::blank_nul_trimmed_length(dir) + platform::blank_nul_trimmed_length(name) +
          platform::blank_nul_trimmed_length(ext) >
      kPathLength)
    return iostat::kFileNameError;
  platform::FixedText<kPathLength> field;
  FILNAM(dir, name, ext, field.span());
  path = field.trimmed();
  return iostat::kOk;
}

bool form_of(std::string_view word, platform::Form& form) {
  if (text_equal(word, "FORMATTED")) {
    form = platform::Form::Formatted;
    return true;
  }
  if (text_equal(word, "UNFORMATTED")) {
    form = platform::Form::Unformatted;
    return true;
  }
  return false;
}

// The backup before a new file, by the one rule of every new file (platform/new_file_backup.hpp): `path`
// becomes where the new file is made (where a link under the name leads). A file that could be neither
// moved nor removed is left for the create, which then fails with "file already exists". What is no
// regular file is left as it stands and the open fails with that status too, after one line on standard
// error that names the file and what stands there: false then.
bool keep_backup(FrameContext& fc, std::string& path) {
  platform::CioFiles cio;
  const platform::NewFilePlace place = platform::back_up_before_new_file(cio, path);
  if (place.state == platform::NewFileState::Refused) {
    write_standard_error(platform::refused_new_file_line(fc.run.program_name, path, place));
    return false;
  }
  path = place.file;
  return true;
}

}  // namespace

// ---- opening and closing -------------------------------------------------------------------------------

void OPNSEQ(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, std::int32_t& iostat) {
  platform::FixedText<20> form_word(form);
  std::int32_t record_length = 0;
  const std::size_t eq = form_word.view().find('=');
  if (eq != std::string_view::npos) {
    const std::string_view digits = form_word.view().substr(eq + 1, 4);
    std::int32_t value = 0;
    const auto items = platform::in_items(value);
    // A record length that does not read as a number opens nothing.
    if (platform::read_internal(fc.io.formats(), digits, "(I4)", items) != iostat::kOk || value < 0) {
      iostat = iostat::kKeywordValueError;
      return;
    }
    record_length = value;
    form_word.set_sub(eq + 1, 20, "");
  }
  if (form_word == "IEEE-UNFORMATTED") form_word = "UNFORMATTED";

  platform::OpenRequest rq;
  if (!form_of(form_word.view(), rq.form)) {
    iostat = iostat::kKeywordValueError;
    return;
  }
  rq.access = platform::Access::Sequential;
  rq.record_length = record_length;

  const bool scratch = text_equal(status, "SCRATCH");
  bool backup = false;
  if (text_equal(status, "OLD")) {
    rq.status = "OLD";
  } else if (text_equal(status, "READ")) {
    rq.status = "OLD";
    rq.read_only = true;
  } else if (text_equal(status, "APPEND")) {
    rq.status = "APPEND";
  } else if (text_equal(status, "NEW") || text_equal(status, "PRINT")) {
    rq.status = "NEW";
    backup = true;
  } else if (scratch) {
    rq.status = "SCRATCH";
  } else if (text_equal(status, "UNKNOWN")) {
    rq.status = "UNKNOWN";
  } else {
    // Any other status word (also one in small letters) opens nothing.
    iostat = iostat::kKeywordValueError;
    return;
  }
  if (!scratch) {
    iostat = joined_path(dir, name, ext, rq.path);
    if (iostat != iostat::kOk) return;
  }
  if (backup && !keep_backup(fc, rq.path)) {
    iostat = iostat::kFileExists;
    return;
  }
  iostat = fc.io.open(unit, rq);
  if (iostat == iostat::kOk && rq.status != "APPEND") iostat = fc.io.rewind(unit);
}

void OPNFMT(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::int32_t& iostat) {
  OPNSEQ(fc, unit, dir, name, ext, text_equal(status, "NEW") ? std::string_view("PRINT") : status, "FORMATTED",
         iostat);
}

void OPENRF(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, std::int32_t& iostat) {
  OPNSEQ(fc, unit, dir, name, ext, text_equal(status, "OLD") ? std::string_view("READ") : status, form, iostat);
}

void OPNDIR(FrameContext& fc, std::int32_t unit, std::string_view dir, std::string_view name, std::string_view ext,
            std::string_view status, std::int32_t record_length, std::string_view form, std::int32_t& iostat) {
  platform::OpenRequest rq;
  const platform::FixedText<20> form_word(form);
  if (!form_of(form_word.view(), rq.form)) {
    iostat = iostat::kKeywordValueError;
    return;
  }
  rq.access = platform::Access::Direct;
  const std::int64_t bytes =
      rq.form == platform::Form::Unformatted ? std::int64_t{4} * record_length : std::int64_t{record_length};
  if (bytes <= 0 || bytes > INT32_MAX) {
    iostat = iostat::kKeywordValueError;
    return;
  }
  rq.record_length = static_cast<std::int32_t>(bytes);
  rq.status = platform::trimmed(status);
  const bool scratch = text_equal(status, "SCRATCH");
  if (!scratch) {
    iostat = joined_path(dir, name, ext, rq.path);
    if (iostat != iostat::kOk) return;
  }
  if (text_equal(status, "NEW") && !keep_backup(fc, rq.path)) {
    iostat = iostat::kFileExists;
    return;
  }
  iostat = fc.io.open(unit, rq);
}

void CLOSEQ(FrameContext& fc, std::int32_t unit, std::int32_t& iostat) { iostat = fc.io.close(unit); }
void CLODIR(FrameContext& fc, std::int32_t unit, std::int32_t& iostat) { iostat = fc.io.close(unit); }
void CLOSRF(FrameContext& fc, std::int32_t unit, std::int32_t& iostat) { iostat = fc.io.close(unit); }

void DIRREC(FrameContext& fc, char mode, std::int32_t unit, std::int32_t record, std::span<std::byte> buffer,
            std::int32_t length_words, std::int32_t& iostat) {
  if (mode != 'W' && mode != 'R') {
    iostat = kDirrecBadMode;
    return;
  }
  iostat = iostat::kOk;
  if (length_words < 1) return;
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(length_words);
  assert(bytes <= buffer.size());
  if (bytes > buffer.size()) {
    iostat = iostat::kInvalidArgument;
    return;
  }
  const auto data = buffer.first(bytes);
  const std::int64_t rec = record;
  // A transfer longer than the record is refused (66) and a record number below 1 gives 25: neither moves
  // anything, so the neighbouring record stays intact.
  if (mode == 'W') {
    iostat = fc.io.write_direct(unit, rec, data);
  } else {
    iostat = fc.io.read_direct(unit, rec, data);
    if (iostat == iostat::kEndOfFile) iostat = kDirrecEndOfFile;
  }
}

void RENBAK(std::string_view name, std::string_view backup, std::int32_t& status) {
  const std::size_t n = platform::blank_trimmed_length(name);
  const std::size_t b = platform::blank_trimmed_length(backup);
  if (n > kPathLength || b > kPathLength) {
    status = kRenbakNameTooLong;
    return;
  }
  const std::string from(name.substr(0, n));
  const std::string to(backup.substr(0, b));
  struct stat st {};
  if (from.empty() || ::lstat(from.c_str(), &st) != 0) {
    status = kRenbakNoFile;
    return;
  }
  // One rename replaces an older backup in a single step; when it fails the file stays where it is.
  status = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : kRenbakFailed;
}

// ---- texts and names -----------------------------------------------------------------------------------

std::int32_t LENTRM(std::string_view text) {
  return static_cast<std::int32_t>(platform::blank_nul_trimmed_length(text));
}

std::int32_t FSTCHR(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\0') return static_cast<std::int32_t>(i + 1);
  return -1;
}

void FILNAM(std::string_view dir, std::string_view name, std::string_view ext, std::span<char> path) {
  platform::blank_text(path);
  std::size_t at = 0;
  for (const std::string_view part : {dir, name, ext}) {
    const std::size_t n = std::min(platform::blank_nul_trimmed_length(part), path.size() - at);
    std::copy_n(part.data(), n, path.data() + at);
    at += n;
  }
}

void UPCASE(std::span<char> text) {
  for (char& c : text) c = upper_case(c);
}

void IOSTXT(std::int32_t iostat, std::span<char> text) {
  // The two layouts are parsed once per run (IOSTXT has no run context to keep them in).
  static const platform::ParsedLayout kEntry("(I6,':',A)");
  static const platform::ParsedLayout kCode("(I6)");
  platform::blank_text(text);
  std::string work;
  const auto code_items = platform::out_items(iostat);
  for (const StatusText& e : kStatusTexts) {
    if (e.code != iostat) continue;
    platform::FixedText<72> entry;
    const auto items = platform::out_items(e.code, e.text);
    platform::write_internal(entry.span(), kEntry, items, work);
    platform::assign_text(text, entry.view());
    return;
  }
  platform::assign_text(text, "OPERATING SYSTEM MESSAGE NO.:");
  if (text.size() >= 36) platform::write_internal(text.subspan(30, 6), kCode, code_items, work);
}

std::string iostat_text(std::int32_t iostat) {
  platform::FixedText<72> text;
  IOSTXT(iostat, text.span());
  std::string status = text.trimmed();
  status.erase(0, status.find_first_not_of(' '));
  return status;
}

void TMPNAM(FrameContext& fc, std::span<char> text) {
  FileUnitsState& st = fc.files;
  if (!st.temporary_name_set) {
    std::string dir;
    if (const auto tmp = fc.sys->env("TMPDIR"); tmp && LENTRM(*tmp) > 0) dir = *tmp + "/";
    platform::FixedText<80> user;
    USRNAM(fc, user.span());
    if (user.is_blank()) user = "TMP";
    platform::FixedText<10> pid;
    const auto items = platform::out_items(PROCID(fc));
    platform::write_internal(fc.io.formats(), pid.span(), "(I10.10)", items);
    const std::string_view digits = pid.sub(7, 10);
    // A directory too long for the name's 80 characters is left out rather than cut.
    if (dir.size() + platform::blank_nul_trimmed_length(user.view()) + digits.size() > st.temporary_name.size())
      dir.clear();
    FILNAM(dir, user.view(), digits, st.temporary_name.span());
    st.temporary_name_set = true;
  }
  platform::assign_text(text, st.temporary_name.view());
}

void ENVVAL(FrameContext& fc, std::string_view name, std::span<char> value) {
  platform::blank_text(value);
  const std::size_t n = platform::blank_nul_trimmed_length(name);
  if (n >= 80) return;
  const auto v = fc.sys->env(name.substr(0, n));
  if (!v) return;
  platform::assign_text(value.first(std::min<std::size_t>(value.size(), kPathLength)), *v);
}

std::int32_t PROCID(FrameContext& fc) { return fc.sys->process_id() & 0x7FFFFFFF; }

void GetErrnoText(std::int32_t errnum, std::span<char> buffer) {
  char buf[256] = {};
  const char* msg = ::strerror_r(errnum, buf, sizeof buf);
  platform::assign_text(buffer, msg != nullptr ? std::string_view(msg) : std::string_view());
}

void NULSUB() {}

// ---- heap blocks as offsets from a base area -----------------------------------------------------------

const OffsetArea::Block* OffsetArea::find_block(std::int64_t i, std::int64_t& index_in_block) const {
  const std::int64_t byte = (i - 1) * 8;
  auto it = blocks_.upper_bound(byte);
  if (it == blocks_.begin()) return nullptr;
  --it;
  const std::int64_t k = (byte - it->first) / 8;
  if (k >= it->second.words) return nullptr;
  index_in_block = k;
  return &it->second;
}

OffsetArea::OffsetArea(std::size_t words) : size_(words) {
  const std::size_t bytes = (words == 0 ? 1 : words) * sizeof(std::int64_t);
  if (bytes >= platform::kMappedBytes) {
    words_ = static_cast<std::int64_t*>(platform::map_zero_pages(bytes));
    mapped_ = true;
    // A file area is cleared and laid out whole by the start that uses it: large pages from the first
    // word on (word 1 is written at once, which would otherwise fix its unit to small pages).
    if (bytes >= platform::kLargeUnit) {
      platform::advise_large_pages(words_, bytes);
    }
  } else {
    words_ = static_cast<std::int64_t*>(std::calloc(bytes / sizeof(std::int64_t), sizeof(std::int64_t)));
    if (words_ == nullptr) throw std::bad_alloc();
  }
}

OffsetArea::~OffsetArea() {
  if (words_ == nullptr) return;
  if (mapped_) {
    platform::unmap_pages(words_, (size_ == 0 ? 1 : size_) * sizeof(std::int64_t));
  } else {
    std::free(words_);
  }
}

OffsetArea::OffsetArea(OffsetArea&& other) noexcept
    : words_(std::exchange(other.words_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      blocks_(std::move(other.blocks_)),
      next_offset_(std::exchange(other.next_offset_, 0)) {}

OffsetArea& OffsetArea::operator=(OffsetArea&& other) noexcept {
  if (this != &other) {
    OffsetArea moved(std::move(other));
    std::swap(words_, moved.words_);
    std::swap(size_, moved.size_);
    std::swap(mapped_, moved.mapped_);
    std::swap(blocks_, moved.blocks_);
    std::swap(next_offset_, moved.next_offset_);
  }
  return *this;
}

std::int64_t& OffsetArea::word(std::int64_t i) {
  assert(i >= 1);
  if (i <= static_cast<std::int64_t>(size_)) return words_[static_cast<std::size_t>(i - 1)];
  std::int64_t k = 0;
  const Block* b = find_block(i, k);
  assert(b != nullptr);
  return b->data[static_cast<std::size_t>(k)];
}

std::int64_t OffsetArea::word(std::int64_t i) const { return const_cast<OffsetArea*>(this)->word(i); }

std::span<std::int64_t> OffsetArea::span(std::int64_t first, std::int64_t count) {
  const std::int64_t own = static_cast<std::int64_t>(size_);
  if (count == 0 && first >= 1) return {};
  if (first >= 1 && count > 0 && first <= own && count <= own - first + 1)
    return {words_ + (first - 1), static_cast<std::size_t>(count)};
  std::int64_t k = 0;
  if (first > own && count > 0) {
    if (const Block* b = find_block(first, k); b != nullptr && count <= b->words - k)
      return {b->data.get() + k, static_cast<std::size_t>(count)};
  }
  const std::int64_t index[2] = {first, count > 0 ? first + count - 1 : first};
  const std::int32_t extent[1] = {static_cast<std::int32_t>(std::min<std::int64_t>(own, INT32_MAX))};
  platform::index_outside("OFFSET AREA", index, extent);
}

std::span<const std::int64_t> OffsetArea::span(std::int64_t first, std::int64_t count) const {
  return const_cast<OffsetArea*>(this)->span(first, count);
}

void OffsetArea::clear(std::int64_t first, std::int64_t count) {
  const std::span<std::int64_t> run = span(first, count);
  if (run.empty()) return;
  if (mapped_ && run.data() >= words_ && run.data() < words_ + size_) {
    const auto from = static_cast<std::size_t>(run.data() - words_) * sizeof(std::int64_t);
    std::size_t to = from + run.size_bytes();
    // A run to the area's last word that covers the start of its last unit takes the rest of the region
    // with it (no word of the area lies there), so that the last unit is given back whole instead of being
    // written.
    const std::size_t last_unit = to / platform::kLargeUnit * platform::kLargeUnit;
    if (size_ * sizeof(std::int64_t) < platform::kLargeUnit) {
      // An area smaller than a large page has small pages only: those wholly inside the run are given
      // back, and so is its last page when the run reaches the area's last word (no word of the area lies
      // after it), instead of a fresh area's pages being taken only to be cleared.
      if (to == size_ * sizeof(std::int64_t)) to = platform::region_bytes(to);
      platform::clear_small_pages(words_, from, to);
      return;
    }
    if (to == size_ * sizeof(std::int64_t) && last_unit >= from) to = platform::region_bytes(to);
    platform::clear_pages(words_, from, to);
  } else {
    std::memset(run.data(), 0, run.size_bytes());
  }
}

// The block lies after the area's own words, in its word numbering, so that the offset is a positive byte
// distance that fits 64 bits and addresses nothing outside the block (a raw address difference between
// unrelated objects would be meaningless).
void AllocOffset(std::int64_t bytes, OffsetArea& base, std::int64_t& offset) {
  offset = 0;
  if (bytes < 1) return;
  const std::int64_t words = bytes / 8 + (bytes % 8 != 0 ? 1 : 0);
  const std::int64_t start =
      std::max<std::int64_t>(base.next_offset_, static_cast<std::int64_t>(base.size_) * 8);
  if (words > (INT64_MAX - start) / 8 - 1) return;
  if (static_cast<std::uint64_t>(words) > SIZE_MAX / sizeof(std::int64_t)) return;
  try {
    void* p = std::calloc(static_cast<std::size_t>(words), sizeof(std::int64_t));
    if (p == nullptr) return;
    OffsetArea::Block block;
    block.words = words;
    block.data.reset(static_cast<std::int64_t*>(p));
    base.blocks_.emplace(start, std::move(block));
  } catch (const std::bad_alloc&) {
    return;
  }
  base.next_offset_ = start + words * 8;
  offset = start;
}

void FreeOffset(OffsetArea& base, std::int64_t& offset) {
  base.blocks_.erase(offset);
  offset = 0;
}

}  // namespace frame
