#include "terlan/model/interface_files.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "frame/run_frame.hpp"
#include "platform/cio.hpp"
#include "platform/file_replacement.hpp"
#include "platform/format.hpp"
#include "platform/output_guard.hpp"
#include "terlan/model/message_printers.hpp"

namespace terlan {
namespace {

constexpr std::string_view kFeldok = "FELDOK";
constexpr std::string_view kFormatted = "FORMATTED";
constexpr std::string_view kUnformatted = "UNFORMATTED";
constexpr std::size_t kJoinedPath = 512;

namespace st73 = feldok::status73;

// One file of OPEMIF and CLOMIF: entry k of their argument arrays (1 the M-file, 2 the T-file).
struct InterfaceFile {
  std::int32_t k;
  const platform::FixedText<52>& dir;
  const platform::FixedText<52>& name;
  const platform::FixedText<4>& ext;
  std::string form;  // the form word without trailing blanks
  std::int32_t unit;
};

// Each step on one file gives the name of the failed routine, empty when the step went well.
using FileStep = std::string_view (*)(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status);

// The open and the close of a file of one form.
struct FormRoute {
  FileStep open;
  FileStep close;
};

// The report of a failed open (OPEMIF) or close (CLOMIF) of file k: one value line with the file number.
void file_report(TerlanContext& ctx, std::string_view caller, std::string_view routine, std::int32_t k,
                 platform::FixedText<108>& path, std::int32_t status) {
  const bool open = caller == "OPEMIF";
  std::string_view text1;
  if (open) {
    text1 = k == kMatrixFile ? "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE."
                             : "NOT POSSIBLE TO OPEN PILE INPUT INTERFACE FILE.";
  } else {
    text1 = k == kMatrixFile ? "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE."
                             : "NOT POSSIBLE TO CLOSE PILE INPUT INTERFACE FILE.";
  }
  const std::array<MessageLine, 1> lines{
      MessageLine(open ? "'MD-file' NUMBER (INTERNAL) BEING OPENED:" : "'MD-file' NUMBER (INTERNAL) BEING CLOSED:")};
  const std::array<std::int32_t, 1> values{k};
  STSRPT(ctx.fc, {caller, routine}, text1, "", lines, values, 1, path.span(), status);
}

// The path of file f joined as the MD-file open and the record layer join it.
std::string joined_path(const InterfaceFile& f) {
  std::array<char, kJoinedPath> joined{};
  frame::FILNAM(f.dir.view(), f.name.view(), f.ext.view(), joined);
  return platform::trimmed(std::string_view(joined.data(), joined.size()));
}

// The routine named in the open's report when the M-file's lock cannot be had.
constexpr std::string_view kLockRoutine = "CioLock";

// The lock file of an M-file: ".<name>.lock" beside it.
std::string lock_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "." + file + ".lock";
  return file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".lock";
}

// The line of the M-file written back (on standard error, and as the note of a kill).
std::string written_back_layout() {
  return sr_layout("RUNTRC", "'MATRIX INTERFACE FILE WRITTEN BACK, THE FILE AS READ KEPT AS ITS .bak: ',A", 0);
}

// The line of the M-file given up without its write-back, on the message log (after an empty line) and
// the listing, and as the note of a kill.
std::string left_as_read_layout(int empty_lines) {
  return sr_layout("RUNTRC", "'MATRIX INTERFACE FILE NOT WRITTEN BACK, LEFT AS READ: ',A", empty_lines);
}

// The names the write-back makes beside the M-file, judged before the M-file is read, so that no analysis
// runs to a write-back that cannot be made: the work name must take a new file, whatever stands there or
// however the system refuses it (a full disk or quota, a read-only mount, a directory the run may not
// write), and in a directory with the sticky bit the M-file, its ".bak" and its ".bak.tmp" must be the
// run's user's own (otherwise the renames of the write-back are refused). A regular file under the work
// name is a work file a killed run left: it is removed, and the log says so; anything else there (a
// directory, a FIFO, a link) stays as it is and refuses the run. `refuse` gives the open's refusal of a
// name and the system's reason for it.
template <class Refuse>
std::string_view judge_write_back_names(TerlanContext& ctx, const Refuse& refuse, int& err) {
  const TerlanContext::MatrixFileHold& hold = ctx.mfile;
  const std::string work = platform::work_name(hold.file);
  std::int64_t size = 0;
  int ignored = 0;
  if (ctx.fs.cio.file_size(work, size, err) == 0) {
    if (ctx.fs.cio.remove(work, err) != 0) return refuse(work, err);
    checked_write(ctx, "OPEMIF", ctx.rc().nftab.NF16,
                  sr_layout("OPEMIF", "'WORK FILE OF THE MATRIX INTERFACE FILE LEFT BY AN EARLIER RUN, REMOVED: ',A"),
                  work);
  } else if (err == EISDIR) {
    return refuse(work, err);
  }
  // Anything else under the work name is refused by the exclusive create (EEXIST).
  const int made = ctx.fs.cio.open(work, platform::CioMode::Create, size, err);
  if (made < 0) return refuse(work, err);
  ctx.fs.cio.close(made, ignored);
  ctx.fs.cio.remove(work, ignored);
  if (const std::string other = platform::name_of_another_user(hold.file); !other.empty()) return refuse(other, EPERM);
  return {};
}

// Before the M-file is read. One run at a time per M-file: two runs in two directories whose decks name
// one M-file would each take the other's work file for one a killed run left, and the file both read would
// end in neither name. So the run holds an exclusive lock on ".<name>.lock" beside the file the M-file's
// name stands for (where a symbolic link under the name leads) from here to the end of its write-back, and
// a second run is refused at once, before it touches any file of the M-file. That file is noted as it is
// now, so that the write-back can tell whether another program replaced or changed it during the run. A
// directory that is not there holds no M-file: the open reports that.
// The write-back makes new names beside the file (its work name, its ".bak"): a directory that takes
// none (one the run may not write, a read-only mount, a full disk) is refused here too, for every form,
// whether or not a lock file already stands there (which locks read-only): otherwise the whole analysis
// would run before the write-back failed (judge_write_back_names). Whether it takes one is judged by
// making one, the work name, as the write-back will: the system's permission test is wrong for root and
// for a read-only mount.
std::string_view hold_matrix_file(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  TerlanContext::MatrixFileHold& hold = ctx.mfile;
  const std::string path = joined_path(f);
  hold.file = platform::linked_file(ctx.fs.cio, path);
  // The file that cannot be made beside the M-file, and why: the run is refused with status 1.
  const auto refuse = [&](const std::string& made, int err) {
    platform::FixedText<120> reason;
    frame::GetErrnoText(err, reason.span());
    frame::write_standard_error("TERLAN cannot lock the matrix interface file " + path + ": " +
                                made.substr(made.rfind('/') + 1) + " cannot be made in " +
                                platform::directory_of(hold.file) + ": " + reason.trimmed());
    status = 1;
    return kLockRoutine;
  };
  int err = 0;
  if (hold.lock < 0) {
    const std::string lock = lock_name(hold.file);
    platform::LockRefusal refusal;
    hold.lock = ctx.fs.cio.lock(lock, refusal);
    if (hold.lock < 0 && (refusal.err == EWOULDBLOCK || !refusal.standing.empty())) {
      // Another run holds it, or what stands under the lock file's name is the reason, and it is named
      // there: the directory is not at fault.
      frame::write_standard_error(refusal.err == EWOULDBLOCK
                                      ? "another TERLAN run is using the matrix interface file " + path
                                      : "TERLAN cannot lock the matrix interface file " + path + ": " + lock + ": " +
                                            refusal.standing);
      status = 1;
      return kLockRoutine;
    }
    if (hold.lock < 0 && refusal.err != ENOENT && refusal.err != ENOTDIR) return refuse(lock, refusal.err);
    if (hold.lock < 0) return {};  // no such directory
  }
  if (const std::string_view refused = judge_write_back_names(ctx, refuse, err); !refused.empty()) return refused;
  hold.identity_known = ctx.fs.cio.identity(hold.file, hold.as_read, err) == 0;
  return {};
}

// The M-file has been read: from now on every end of the run either writes it back or gives it up, and a
// signal that ends the run before the write-back says in the message log that it was left as read.
void matrix_file_read(TerlanContext& ctx) {
  ctx.mfile.read = true;
  const std::string path = ctx.rc().MFPATH.trimmed();
  platform::set_kill_note(platform::format_line(left_as_read_layout(0), platform::out_items(path)));
}

// A sequential file is copied whole into MD-file k and its unit stays open, read-only.
std::string_view open_sequential(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  if (f.k == kMatrixFile) {
    if (const std::string_view failed = hold_matrix_file(ctx, f, status); !failed.empty()) return failed;
  }
  frame::OPENRF(ctx.fc, f.unit, f.dir.view(), f.name.view(), f.ext.view(), "OLD", f.form, status);
  if (status != 0) return "OPENRF";
  std::int32_t nin = f.unit;
  std::int32_t nout = f.k;
  feldok::SRES73(results, nin, f.form, nout, kFeldok, 0, status);
  if (status != 0) return "SRES73";
  feldok::MRES73(results, 0, status);
  // The copy into the MD-file ends at the end of the file or of its superelement.
  if (status == st73::kEndOfResultFile || status == st73::kEndOfSuperelement) status = 0;
  if (status != 0) return "MRES73";
  nin = f.k;
  nout = f.k;
  feldok::SRES73(results, nin, kFeldok, nout, kFeldok, 0, status);
  if (status != 0) return "SRES73";
  if (f.k == kMatrixFile) matrix_file_read(ctx);
  return {};
}

// The work copy of a direct-access M-file is the library's file from now on: it opens the copy whenever
// it is given the M-file's name, and a run ended by a signal removes it.
void use_work_copy(TerlanContext& ctx, const std::string& path, const std::string& work) {
  ctx.fs.work_copies[path] = work;
  // A full table costs only the removal by a signal: the next run removes a work copy it finds.
  platform::remove_work_file_on_kill(work);
}

// The lock of the M-file is given up (the end of its write-back, or of a run without it).
void release_matrix_file(TerlanContext& ctx) {
  int ignored = 0;
  if (ctx.mfile.lock >= 0) ctx.fs.cio.close(ctx.mfile.lock, ignored);
  ctx.mfile.lock = -1;
}

// The work copies the library still works on are removed: the M-file stays as it was read.
void drop_work_copies(TerlanContext& ctx) {
  int ignored = 0;
  for (const auto& [path, work] : ctx.fs.work_copies) {
    ctx.fs.cio.remove(work, ignored);
    platform::drop_work_file(work);
  }
  ctx.fs.work_copies.clear();
}

// A FELDOK file is opened as MD-file k itself, selected and its superelement 0 restored.
// The M-file is updated in place by the library, where the sequential forms are written anew. So that a
// run ended or killed in the middle of an update never leaves a half-updated file under the M-file's name,
// the library works on a copy of it (its work name), which takes the name, the file read keeping its
// ".bak", only when the close has written it back whole (file_replacement.hpp). A symbolic link under the
// name stands for the file it leads to, as with the sequential forms: the copy is made beside that file,
// and the library given the M-file's name opens the copy. A file that is no regular file, or that may not
// be written, is opened as it stands: the open reports what it finds.
std::string_view open_feldok(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  if (f.k == kMatrixFile) {
    if (const std::string_view failed = hold_matrix_file(ctx, f, status); !failed.empty()) return failed;
    const std::string& file = ctx.mfile.file;
    std::int64_t size = 0;
    int err = 0;
    if (ctx.fs.cio.file_size(file, size, err) == 0 && ctx.fs.cio.test(file, platform::CioAccess::Writable, err) == 1) {
      const std::string work = platform::work_name(file);
      const std::string_view failed = platform::copy_file(ctx.fs.cio, file, work, false, status);
      if (!failed.empty()) return failed;
      use_work_copy(ctx, joined_path(f), work);
    }
  }
  std::array<char, 50> text{};
  platform::assign_text(text, "OLD");
  feldok::OPEN73(results, f.k, f.dir.view(), f.name.view(), f.ext.view(), text);
  if (platform::FixedText<5>(std::string_view(text.data(), 5)) == "ERROR") {
    status = -1;
    return "OPEN73";
  }
  std::int32_t nin = f.k;
  std::int32_t nout = f.k;
  feldok::SRES73(results, nin, f.form, nout, f.form, 0, status);
  if (status != 0) return "SRES73";
  std::int32_t isel = 0;
  feldok::CSEL73(results, isel, status);
  if (status != 0) return "CSEL73";
  if (f.k == kMatrixFile) matrix_file_read(ctx);
  return {};
}

// MACL02(k) judged on its own: an error the library met before has been reported where it arose.
std::int32_t close_md_file(TerlanContext& ctx, std::int32_t k) {
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, k);
  return ctx.fs.IERR < 0 ? static_cast<std::int32_t>(ctx.fs.IERR) : 0;
}

// The M-file written anew from MD-file 1 under the work name `work`; the name of the failed routine.
std::string_view write_sequential(TerlanContext& ctx, const InterfaceFile& f, const std::string& work,
                                  std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  frame::OPENRF(ctx.fc, f.unit, "", "", work, "NEW", f.form, status);
  if (status != 0) return "OPENRF";
  std::int32_t nin = kMatrixFile;
  std::int32_t nout = f.unit;
  feldok::SRES73(results, nin, kFeldok, nout, f.form, 1, status);
  if (status != 0) return "SRES73";
  feldok::MRES73(results, 0, status);
  if (status == st73::kEndOfSuperelement || status == st73::kEndOfDataGroup) status = 0;
  if (status != 0) return "MRES73";
  const std::array<float, 4> end_record{2.0F, 0.0F, 0.0F, 0.0F};
  std::int32_t ndim = 200;
  feldok::PRES73(results, "IEND", 4, end_record, ndim, status);
  if (status != 0) return "PRES73";
  // The close hands the file's last gathered block to the system: a lost block is a lost file.
  frame::CLOSRF(ctx.fc, f.unit, status);
  if (status != 0) return "CLOSRF";
  status = close_md_file(ctx, kMatrixFile);
  return status != 0 ? "MACL02" : "";
}

// The file as read, for the replacement's check, when the open could note it.
const platform::FileIdentity* as_read(const TerlanContext& ctx) {
  return ctx.mfile.identity_known ? &ctx.mfile.as_read : nullptr;
}

// The unit of a sequential file is closed. The T-file's MD-file is closed, never written; the M-file is
// written anew from MD-file 1. The new file is made under the M-file's work name and takes the name only
// when it is complete and on the disk, the file read at the start keeping its ".bak"
// (file_replacement.hpp): the file under the M-file's name is never an empty or a half-written one. A
// symbolic link under the name stands for the file it leads to: that file is replaced, beside it, and the
// link stays. A new file that may not take the name because another file, or a later state of the file,
// stands there now is left under its work name.
std::string_view close_sequential(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  frame::CLOSRF(ctx.fc, f.unit, status);
  if (status != 0) return "CLOSRF";
  if (f.k == kPileFile) {
    status = close_md_file(ctx, kPileFile);
    return status != 0 ? "MACL02" : "";
  }
  const std::string& file = ctx.mfile.file;
  const std::string work = platform::work_name(file);
  int ignored = 0;
  ctx.fs.cio.remove(work, ignored);  // a work file a killed run left
  const std::string_view failed = write_sequential(ctx, f, work, status);
  if (!failed.empty()) {
    ctx.fs.cio.remove(work, ignored);
    return failed;
  }
  ctx.mfile.new_file = work;
  return {};
}

// A FELDOK file has its group headers stored and is closed; a direct-access M-file was worked on as its
// work copy, which then takes the M-file's name, the file read at the start kept as its ".bak".
std::string_view close_feldok(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  feldok::PSEL73(results, 0, status);
  if (status == st73::kSuperelementExists) status = 0;
  if (status != 0) return "PSEL73";
  feldok::RSEL73(results, status);
  if (status != 0) return "RSEL73";
  status = close_md_file(ctx, f.k);
  if (status != 0) return "MACL02";
  if (f.k != kMatrixFile) return {};
  const auto work = ctx.fs.work_copies.find(joined_path(f));
  if (work == ctx.fs.work_copies.end()) return {};  // opened as it stood
  ctx.mfile.new_file = work->second;
  return {};
}

// The new M-file the close made takes the M-file's name, the file read at the start kept as its ".bak"
// (file_replacement.hpp); the name of the failed routine. One that may not take it because another file,
// or a later state of the file, stands there now stays under its work name; after any other failure it
// goes.
// The backup's work name ("<name>.bak.tmp") goes with the write-back however it ended; `left` is set to
// it when it cannot be removed.
std::string_view write_back(TerlanContext& ctx, std::int32_t& status, std::string& left) {
  TerlanContext::MatrixFileHold& hold = ctx.mfile;
  const std::string work = std::exchange(hold.new_file, {});
  const std::string_view failed = platform::replace_file(ctx.fs.cio, work, hold.file, status, as_read(ctx));
  const std::string backup_work = hold.file + ".bak.tmp";
  platform::FileIdentity there;
  int err = 0;
  if (ctx.fs.cio.identity(backup_work, there, err) == 0 && ctx.fs.cio.remove(backup_work, err) != 0) {
    left = backup_work;
  }
  // A failure before the rename leaves the new file under its work name; only the flush of the directory
  // comes after it.
  int ignored = 0;
  std::int64_t size = 0;
  hold.written_back =
      failed.empty() || (failed != platform::kNotAsRead && ctx.fs.cio.file_size(work, size, ignored) != 0);
  if (hold.written_back) {
    // A signal held during the write-back, or one that comes later, ends the run with the line that the
    // M-file was written back (on the kill log and standard error), never with the line of a file left as
    // read.
    const std::string path = ctx.rc().MFPATH.trimmed();
    platform::set_kill_note(platform::format_line(written_back_layout(), platform::out_items(path)), true);
  } else if (failed == platform::kNotAsRead) {
    platform::set_kill_note("");  // another program's file stands under the name: the report names it
  }
  if (failed.empty() || failed == platform::kNotAsRead) {
    // The M-file now, or the file the message names: no longer a work copy to remove.
    platform::drop_work_file(work);
    std::erase_if(ctx.fs.work_copies, [&](const auto& copy) { return copy.second == work; });
  } else {
    ctx.fs.cio.remove(work, ignored);
  }
  return failed;
}

std::string_view pass_over(TerlanContext&, const InterfaceFile&, std::int32_t&) { return {}; }

constexpr FormRoute kSequentialRoute{open_sequential, close_sequential};
constexpr FormRoute kFeldokRoute{open_feldok, close_feldok};
constexpr FormRoute kPassedOver{pass_over, pass_over};

// The route of a file by its form. Any form other than FORMATTED, UNFORMATTED and FELDOK is never given
// by the input reader: such a file is passed over.
const FormRoute& route_of(const platform::FixedText<11>& form) {
  if (form == kFormatted || form == kUnformatted) return kSequentialRoute;
  if (form == kFeldok) return kFeldokRoute;
  return kPassedOver;
}

bool none_in_use(std::span<const std::int32_t, 2> LUSED) { return LUSED[0] == 0 && LUSED[1] == 0; }

// The first failed step of a walk: the file and the routine (empty when every step went well).
struct StepFailure {
  std::int32_t k = 0;
  std::string_view routine;
};

// One step (the open or the close) on each file in use, the M-file first, by its form's route, the
// status cleared before each; the walk stops at the first failure, the status left as its step set it.
StepFailure each_file_in_use(TerlanContext& ctx, FileStep FormRoute::*step, std::span<const std::int32_t, 2> LUSED,
                             InterfaceDirs DIR, InterfaceNames NAME, InterfaceExts EXT, InterfaceForms FORM,
                             InterfaceUnits IFUNIT, std::int32_t& status) {
  for (std::int32_t k = 1; k <= 2; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (LUSED[i] == 0) continue;
    const InterfaceFile f{k, DIR[i], NAME[i], EXT[i], FORM[i].trimmed(), IFUNIT[i]};
    status = 0;
    const std::string_view failed = (route_of(FORM[i]).*step)(ctx, f, status);
    if (!failed.empty()) return {k, failed};
  }
  return {};
}

}  // namespace

void OPEMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT, std::int32_t IPRINT,
            std::int32_t& ISTAT) {
  if (none_in_use(LUSED)) return;
  ISTAT = 0;
  std::int32_t iw = IPRINT;
  std::int32_t iwstart = kToolkitReportUnit;
  std::int32_t narr = kToolkitSlots;
  std::array<std::int32_t, 2> cd_units{20, 21};
  std::int32_t nmd = 2;
  std::array<std::int32_t, 2> md_units{22, 23};
  feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd_units, nmd, md_units, ISTAT);
  if (ISTAT != 0) {
    // The toolkit serves both files: its failure is reported under the M-file.
    file_report(ctx, "OPEMIF", "JXTTOL", kMatrixFile, PATH[0], ISTAT);
    return;
  }
  const StepFailure failed = each_file_in_use(ctx, &FormRoute::open, LUSED, DIR, NAME, EXT, FORM, IFUNIT, ISTAT);
  if (!failed.routine.empty()) {
    file_report(ctx, "OPEMIF", failed.routine, failed.k, PATH[static_cast<std::size_t>(failed.k - 1)], ISTAT);
    return;
  }
  ISTAT = 0;
}

namespace {

// The backup's work name that the write-back could not remove (none when empty), on the message log and
// standard error: a name that no other user's run can take either.
void tell_backup_work_left(TerlanContext& ctx, const std::string& left) {
  if (left.empty()) return;
  frame::write_standard_error(
      platform::format_line(sr_layout("CLOMIF", "'WORK FILE OF THE BACKUP LEFT AS ',A", 0), platform::out_items(left)));
  checked_write(ctx, "CLOMIF", ctx.rc().nftab.NF16, sr_layout("CLOMIF", "'WORK FILE OF THE BACKUP LEFT AS ',A"), left);
}

// CLOMIF, the new M-file taking the name only when `before_new_name` (when given) says that everything
// else of the run's end that can fail has gone well; when it says not, the M-file is left as read
// (leave_interface_files says so), the new file removed.
void close_and_write_back(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR,
                          InterfaceNames NAME, InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH,
                          InterfaceUnits IFUNIT, const std::function<bool()>& before_new_name) {
  if (none_in_use(LUSED)) return;
  // A signal that asks the run to end waits until the write-back is done: it would otherwise leave the
  // new file's work name behind, or end the run between the backup and the rename.
  const platform::KillSignalsHeld held;
  // From here the M-file is written back, or the failure of that is reported: the end of the run no longer
  // says that it was left as read. A signal held meanwhile still says so, until the new file has taken the
  // name (write_back).
  ctx.mfile.read = false;
  std::int32_t status = 0;
  std::string backup_work_left;
  // Both files are closed (the T-file after the M-file) before the new M-file takes the name.
  StepFailure failed = each_file_in_use(ctx, &FormRoute::close, LUSED, DIR, NAME, EXT, FORM, IFUNIT, status);
  if (failed.routine.empty() && !ctx.mfile.new_file.empty() && (!before_new_name || before_new_name())) {
    status = 0;
    failed = {kMatrixFile, write_back(ctx, status, backup_work_left)};
  }
  if (!ctx.mfile.new_file.empty()) {
    // The new file never took the name: the M-file is left as read, and the end of the run says so.
    int ignored = 0;
    ctx.fs.cio.remove(std::exchange(ctx.mfile.new_file, {}), ignored);
    matrix_file_read(ctx);
  }
  // A work copy the close did not put in the M-file's place goes: the M-file stays as it was read.
  drop_work_copies(ctx);
  release_matrix_file(ctx);
  if (failed.routine.empty()) {
    tell_backup_work_left(ctx, backup_work_left);
    return;
  }
  if (failed.routine == platform::kNotAsRead) {
    // Another program moved a file over the M-file, or changed it, while the run worked on it: that file
    // stays under the name and the backup as it was, and the run's new file under its work name.
    const std::string work = platform::work_name(ctx.mfile.file);
    // A line of the run's end, left unchecked as the end's own lines are (message_printers.hpp).
    for (const std::int32_t unit : {ctx.rc().nftab.NF16, ctx.rc().nftab.NF14}) {
      if (!ctx.fc.io.is_open(unit)) continue;
      unchecked_write(ctx.fc, unit,
                      sr_layout("CLOMIF", "'MATRIX INTERFACE FILE CHANGED BY ANOTHER PROGRAM DURING THE RUN, NOT "
                                "REPLACED: ',A/18X,'THE NEW FILE IS LEFT AS ',A"),
                      PATH[0].trimmed(), work);
    }
  } else if (failed.routine == "PRES73") {
    STSRPT(ctx.fc, {"CLOMIF", "PRES73"}, "NOT POSSIBLE TO WRITE 'END OF FILE' 'IEND' ",
           "RECORD TO MATRIX INTERFACE FILE.", {}, {}, 0, PATH[0].span(), status);
  } else {
    file_report(ctx, "CLOMIF", failed.routine, failed.k, PATH[static_cast<std::size_t>(failed.k - 1)], status);
  }
  tell_backup_work_left(ctx, backup_work_left);
  // The close has no status of its own: a file that could not be written back or closed ends the run
  // as an error, never with the normal exit.
  ctx.rc().IERR = status != 0 ? status : 1;
}

}  // namespace

void CLOMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT,
            std::int32_t IPRINT) {
  (void)IPRINT;  // the reports go through the message module
  close_and_write_back(ctx, LUSED, DIR, NAME, EXT, FORM, PATH, IFUNIT, {});
}

namespace {

// The arguments of OPEMIF and CLOMIF from RUNCOM, entry 1 the M-file, entry 2 the T-file.
struct InterfaceArguments {
  std::array<std::int32_t, 2> used{};
  std::array<platform::FixedText<52>, 2> dir, name;
  std::array<platform::FixedText<4>, 2> ext;
  std::array<platform::FixedText<11>, 2> form;
  std::array<platform::FixedText<108>, 2> path;
  std::array<std::int32_t, 2> units{};

  explicit InterfaceArguments(const RUNCOM& rc)
      : used{rc.LMFILE ? -1 : 0, rc.LTFILE ? -1 : 0},
        dir{rc.MFDIR, rc.TFDIR},
        name{rc.MFNAME, rc.TFNAME},
        ext{rc.MFEXT, rc.TFEXT},
        form{rc.MFFORM, rc.TFFORM},
        path{rc.MFPATH, rc.TFPATH},
        units{rc.nftab.NF28, rc.nftab.NF29} {}
};

}  // namespace

void open_interface_files(TerlanContext& ctx, std::int32_t& status) {
  InterfaceArguments a(ctx.rc());
  OPEMIF(ctx, a.used, a.dir, a.name, a.ext, a.form, a.path, a.units, ctx.rc().nftab.NF16, status);
}

void close_interface_files(TerlanContext& ctx, const std::function<bool()>& before_new_name) {
  InterfaceArguments a(ctx.rc());
  close_and_write_back(ctx, a.used, a.dir, a.name, a.ext, a.form, a.path, a.units, before_new_name);
}

void drop_interface_work_files(TerlanContext& ctx) {
  drop_work_copies(ctx);
  if (ctx.mfile.read) platform::set_kill_note("");
  release_matrix_file(ctx);
}

void leave_interface_files(TerlanContext& ctx) {
  if (ctx.mfile.read) {
    // A run that ends without the write-back leaves the M-file and its ".bak" as they were, and says so.
    ctx.mfile.read = false;
    platform::set_kill_note("");
    const RUNCOM& rc = ctx.rc();
    const std::string path = rc.MFPATH.trimmed();
    // Where the log cannot take the line (a full disk), standard error has it.
    if (ctx.fc.io.write(rc.nftab.NF16, left_as_read_layout(1), path) != 0) {
      frame::write_standard_error(platform::format_line(left_as_read_layout(0), platform::out_items(path)));
    }
    // The listing's copy is a line of the run's end, left unchecked (message_printers.hpp).
    if (ctx.fc.io.is_open(rc.nftab.NF14)) unchecked_write(ctx.fc, rc.nftab.NF14, left_as_read_layout(1), path);
  }
  drop_interface_work_files(ctx);
}

void tell_written_back(TerlanContext& ctx) {
  if (!ctx.mfile.written_back) return;
  const std::string path = ctx.rc().MFPATH.trimmed();
  frame::write_standard_error(platform::format_line(written_back_layout(), platform::out_items(path)));
}

}  // namespace terlan
