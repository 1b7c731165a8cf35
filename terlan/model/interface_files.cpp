#include "terlan/model/interface_files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "platform/cio.hpp"
#include "platform/iostat.hpp"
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

// A sequential file is copied whole into MD-file k and its unit stays open, read-only.
std::string_view open_sequential(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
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
  return {};
}

// The copy of a direct-access M-file as its ".bak": its bytes go to the backup name + ".tmp", reach the disk
// and take the backup name in one rename, so that an older backup stays until the new one is complete.
// Returns the name of the failed file operation (empty when the backup is there, or when there is no regular
// file to keep: the open reports what stands there); status: the I/O status of its system error.
std::string_view keep_backup(platform::CioFiles& cio, const std::string& path, std::int32_t& status) {
  const std::string backup = path + ".bak";
  const std::string work = backup + ".tmp";
  std::int64_t size = 0;
  int err = 0;
  const auto failed = [&](std::string_view routine, std::int32_t fallback) {
    status = platform::iostat::from_errno(err, fallback);
    return routine;
  };
  // Only the bytes of a regular file, as long as it is now: a device or a pipe under the name is no file
  // to keep, and would never end.
  if (cio.file_size(path, size, err) != 0) return {};
  const int from = cio.open(path, platform::CioMode::ReadOnly, size, err);
  if (from < 0) return failed("CioOpen", platform::iostat::kOpenFailure);
  int ignored = 0;
  cio.remove(work, ignored);  // a work file a killed run left
  std::int64_t made = 0;
  const int to = cio.open(work, platform::CioMode::Create, made, err);
  if (to < 0) {
    cio.close(from, ignored);
    return failed("CioOpen", platform::iostat::kOpenFailure);
  }
  // Everything after the work file's open drops it again on a failure.
  const auto drop = [&](std::string_view routine, std::int32_t fallback) {
    const std::string_view r = failed(routine, fallback);
    cio.close(from, ignored);
    cio.close(to, ignored);
    cio.remove(work, ignored);
    return r;
  };
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::byte> chunk(kChunk);
  std::int64_t offset = 0;
  while (offset < size) {
    const std::span<std::byte> room(chunk.data(), static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - offset)));
    const std::int64_t got = cio.read(from, room, offset, err);
    if (got < 0 && err == EINTR) continue;
    if (got < 0) return drop("CioTransfer", platform::iostat::kReadError);
    if (got == 0) break;
    std::int64_t done = 0;
    while (done < got) {
      const std::span<const std::byte> rest(chunk.data() + done, static_cast<std::size_t>(got - done));
      const std::int64_t put = cio.write(to, rest, offset + done, err);
      if (put < 0 && err == EINTR) continue;
      if (put <= 0) return drop("CioTransfer", platform::iostat::kWriteError);
      done += put;
    }
    offset += got;
  }
  if (cio.commit(to, err) != 0) return drop("CioCommit", platform::iostat::kWriteError);
  cio.close(from, ignored);
  if (cio.close(to, err) != 0) {
    cio.remove(work, ignored);
    return failed("CioClose", platform::iostat::kCloseError);
  }
  if (cio.rename(work, backup, err) != 0) {
    cio.remove(work, ignored);
    return failed("CioRename", platform::iostat::kWriteError);
  }
  status = 0;
  return {};
}

// A FELDOK file is opened as MD-file k itself, selected and its superelement 0 restored.
// The M-file is updated in place, where the sequential forms are written anew: so that the file read at the
// start survives as its ".bak" all the same (a run ended or killed during the write-back's last flush would
// otherwise leave only a half-updated file), it is copied there before the library opens it, and an M-file
// that cannot be kept so is not opened, so nothing is ever written into it.
std::string_view open_feldok(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  if (f.k == kMatrixFile) {
    std::array<char, kJoinedPath> joined{};  // joined as the MD-file open joins it
    frame::FILNAM(f.dir.view(), f.name.view(), f.ext.view(), joined);
    const std::string_view failed =
        keep_backup(ctx.fs.cio, platform::trimmed(std::string_view(joined.data(), joined.size())), status);
    if (!failed.empty()) return failed;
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
  return {};
}

// MACL02(k) judged on its own: an error the library met before has been reported where it arose.
std::int32_t close_md_file(TerlanContext& ctx, std::int32_t k) {
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, k);
  return ctx.fs.IERR < 0 ? static_cast<std::int32_t>(ctx.fs.IERR) : 0;
}

// The unit of a sequential file is closed. The T-file's MD-file is closed, never written; the M-file is
// written anew from MD-file 1, the file read at the start kept as its ".bak".
std::string_view close_sequential(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  frame::CLOSRF(ctx.fc, f.unit, status);
  if (status != 0) return "CLOSRF";
  if (f.k == kPileFile) {
    status = close_md_file(ctx, kPileFile);
    return status != 0 ? "MACL02" : "";
  }
  frame::OPENRF(ctx.fc, f.unit, f.dir.view(), f.name.view(), f.ext.view(), "NEW", f.form, status);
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

// A FELDOK file has its group headers stored and is closed in place.
std::string_view close_feldok(TerlanContext& ctx, const InterfaceFile& f, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  feldok::PSEL73(results, 0, status);
  if (status == st73::kSuperelementExists) status = 0;
  if (status != 0) return "PSEL73";
  feldok::RSEL73(results, status);
  if (status != 0) return "RSEL73";
  status = close_md_file(ctx, f.k);
  return status != 0 ? "MACL02" : "";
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

void CLOMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT,
            std::int32_t IPRINT) {
  (void)IPRINT;  // the reports go through the message module
  if (none_in_use(LUSED)) return;
  std::int32_t status = 0;
  const StepFailure failed = each_file_in_use(ctx, &FormRoute::close, LUSED, DIR, NAME, EXT, FORM, IFUNIT, status);
  if (failed.routine.empty()) return;
  if (failed.routine == "PRES73") {
    STSRPT(ctx.fc, {"CLOMIF", "PRES73"}, "NOT POSSIBLE TO WRITE 'END OF FILE' 'IEND' ",
           "RECORD TO MATRIX INTERFACE FILE.", {}, {}, 0, PATH[0].span(), status);
  } else {
    file_report(ctx, "CLOMIF", failed.routine, failed.k, PATH[static_cast<std::size_t>(failed.k - 1)], status);
  }
  // The close has no status of its own: a file that could not be written back or closed ends the run
  // as an error, never with the normal exit.
  ctx.rc().IERR = status != 0 ? status : 1;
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

void close_interface_files(TerlanContext& ctx) {
  InterfaceArguments a(ctx.rc());
  CLOMIF(ctx, a.used, a.dir, a.name, a.ext, a.form, a.path, a.units, ctx.rc().nftab.NF16);
}

}  // namespace terlan
