#include "feldok/files/cio_layer.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/file_replacement.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {

namespace {

// The name without trailing blanks; at least one character stays.
std::string_view cut_name(std::string_view name) {
  std::size_t n = name.size();
  while (n > 1 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  return name.substr(0, n);
}

platform::CioMode mode_of(std::int64_t MODE) {
  switch (MODE) {
    case kCioNew: return platform::CioMode::Create;
    case kCioOld: return platform::CioMode::Existing;
    case kCioScratch: return platform::CioMode::Scratch;
    case kCioRead: return platform::CioMode::ReadOnly;
    default: return platform::CioMode::OpenOrCreate;
  }
}

bool no_space(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Reverses the bytes of every 4-byte group of the moved bytes in place (a trailing part counts as a group).
void swap_groups(std::span<std::byte> bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::size_t end = std::min(bytes.size(), i + 4);
    std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

}  // namespace

void CioOpen(FileSystemContext& fs, std::int64_t MODE, std::int64_t& ERR, std::int64_t& HANDLE, std::int64_t& SIZE,
             std::string_view NAME) {
  ERR = 0;
  const std::string_view name = cut_name(NAME);
  if (name.size() > kCioNameLength) {
    HANDLE = -1;
    return;
  }
  std::int64_t bytes = 0;
  int err = 0;
  const auto work = fs.work_copies.find(name);
  // A new file is made where a symbolic link under the name leads (DAOP00 has moved the file there aside),
  // so that the link stays and names the new file; an exclusive create through the link would be refused.
  std::string file;
  if (work != fs.work_copies.end()) {
    file = work->second;
  } else if (MODE == kCioNew) {
    file = platform::linked_file(fs.cio, std::string(name));
  } else {
    file = name;
  }
  const int h = fs.cio.open(file, mode_of(MODE), bytes, err);
  if (h < 0) {
    HANDLE = -1;
    ERR = err;
    return;
  }
  HANDLE = h;
  SIZE = bytes / 8;
  fs.swap_flag[HANDLE] = 0;
}

// The file holds the words as the machine's memory does, so the words' bytes go to the system as they
// lie; only a swapped handle's reads are turned round, group by group.
void CioTransfer(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t OP, std::int64_t IP, std::int64_t COUNT,
                 std::span<std::int64_t> DATA, std::int64_t& ERR, std::int64_t& DONE) {
  ERR = 0;
  const bool write = OP == kCioWrite;
  const auto flag = fs.swap_flag.find(HANDLE);
  const bool swapped = flag != fs.swap_flag.end() && flag->second == 1;
  if (COUNT < 0 || static_cast<std::uint64_t>(COUNT) > DATA.size() || IP < 0 || IP > INT64_MAX / 8 ||
      HANDLE < 0 || HANDLE > INT32_MAX) {
    ERR = EINVAL;
    DONE = -1;
    return;
  }
  // A file found swapped is read-only: writing through its handle would mix byte orders in one file.
  if (write && swapped) {
    ERR = EBADF;
    DONE = -1;
    return;
  }
  const auto bytes = std::as_writable_bytes(DATA.first(static_cast<std::size_t>(COUNT)));
  const int h = static_cast<int>(HANDLE);
  std::size_t moved = 0;
  while (moved < bytes.size()) {
    int err = 0;
    const std::int64_t offset = IP * 8 + static_cast<std::int64_t>(moved);
    const std::int64_t n = write ? fs.cio.write(h, bytes.subspan(moved), offset, err)
                                 : fs.cio.read(h, bytes.subspan(moved), offset, err);
    if (n < 0) {
      if (err == EINTR) continue;
      ERR = err;
      DONE = no_space(err) ? kCioNoSpace : n;
      return;
    }
    if (n == 0) {
      // End of the file for a read; a write that moves nothing and names no error is taken as a full
      // device rather than looped on.
      if (write) {
        ERR = ENOSPC;
        DONE = kCioNoSpace;
        return;
      }
      break;
    }
    moved += static_cast<std::size_t>(n);
  }
  if (swapped && moved > 0) swap_groups(bytes.first(moved));
  DONE = static_cast<std::int64_t>(moved / 8);
}

void CioCommit(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t& ERR, std::int64_t& STATUS) {
  int err = 0;
  STATUS = HANDLE < 0 || HANDLE > INT32_MAX ? (err = EBADF, -1) : fs.cio.commit(static_cast<int>(HANDLE), err);
  ERR = err;
}

void CioClose(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t& ERR, std::int64_t& STATUS) {
  int err = 0;
  STATUS = HANDLE < 0 || HANDLE > INT32_MAX ? (err = EBADF, -1) : fs.cio.close(static_cast<int>(HANDLE), err);
  ERR = err;
  fs.swap_flag.erase(HANDLE);
}

void CioSetSwap(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t VALUE) { fs.swap_flag[HANDLE] = VALUE; }

void CioRename(FileSystemContext& fs, std::string_view OLD, std::string_view NEW, std::int64_t& ERR,
               std::int64_t& STATUS) {
  ERR = 0;
  const std::string_view from = cut_name(OLD);
  const std::string_view to = cut_name(NEW);
  if (from.size() > kCioNameLength || to.size() > kCioNameLength) {
    STATUS = -17;
    return;
  }
  int err = 0;
  const int exists = fs.cio.test(from, platform::CioAccess::Exists, err);
  if (exists == 0) {
    STATUS = 1;
    return;
  }
  if (exists < 0) {
    STATUS = 0;
    return;
  }
  if (fs.cio.test(from, platform::CioAccess::Writable, err) != 1) {
    ERR = err;
    STATUS = -18;
    return;
  }
  // rename(2) replaces an older NEW in one step, so that a failed rename never loses it.
  if (fs.cio.rename(from, to, err) != 0) {
    ERR = err;
    const bool target = err == EISDIR || err == ENOTEMPTY || err == EEXIST || err == EBUSY;
    STATUS = target && fs.cio.test(to, platform::CioAccess::Exists, err) == 1 ? -16 : -1;
    return;
  }
  STATUS = 0;
}

std::int64_t CioSwapMode(FileSystemContext& fs, std::int64_t VALUE, std::int64_t SLOT) {
  if (SLOT < 1 || SLOT > kSwapSlots) {
    // Packets beyond the table's slots are native.
    return VALUE == 0 ? -1 : VALUE;
  }
  auto& mode = fs.byte_order.mode(static_cast<std::int32_t>(SLOT));
  if (VALUE != 0) mode = VALUE;
  return mode;
}

}  // namespace feldok
