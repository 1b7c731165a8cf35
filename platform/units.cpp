// Record-oriented file I/O on numbered units (see units.hpp for the contract): the context, open and
// close, inquiry and the failures planted by tests. What a unit holds and its invariants are in
// units_internal.hpp; the gathered write buffer, the sequential records, the runs of direct-access records
// and the record packing have a file each (units_buffer.cpp, units_sequential.cpp, units_direct.cpp,
// units_packing.cpp).
#include "platform/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <random>

#include "platform/fixed_text.hpp"
#include "platform/output_guard.hpp"
#include "platform/scratch_view.hpp"
#include "platform/units_internal.hpp"

namespace platform {

namespace {

constexpr std::size_t kMaxPath = 255;
constexpr int kScratchTries = 100;

bool word_is(std::string_view word, std::string_view want) { return text_equal(word, want); }

std::string random_suffix() {
  constexpr std::string_view chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
  std::string s(12, 'x');
  for (char& c : s) c = chars[pick(rd)];
  return s;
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
    if (other->dev == u->dev && other->ino == u->ino) {
      other->shared = u->shared = true;
      other->record_path = chosen_record_path(*other);
    }
  }
  u->record_path = chosen_record_path(*u);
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
  check_invariants(*it->second);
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
  if (it == units_.end()) return iostat::kNotOpen;
  check_invariants(*it->second);
  return write_out(unit, *it->second);
}

bool IoContext::is_open(std::int32_t unit) const { return units_.count(unit) != 0; }

std::int64_t IoContext::file_bytes(std::int32_t unit) const {
  const auto it = units_.find(unit);
  if (it == units_.end()) return -1;
  check_invariants(*it->second);
  if (!it->second->regular) return -1;
  return file_size(*it->second);
}

int IoContext::descriptor(std::int32_t unit) const {
  const auto it = units_.find(unit);
  if (it == units_.end()) return -1;
  check_invariants(*it->second);
  return it->second->fd;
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
  check_invariants(*it->second);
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

}  // namespace platform
