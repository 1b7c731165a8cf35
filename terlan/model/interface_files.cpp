#include "terlan/model/interface_files.hpp"

#include <array>
#include <string>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "terlan/model/message_printers.hpp"

namespace terlan {
namespace {

constexpr std::string_view kFeldok = "FELDOK";
constexpr std::string_view kFormatted = "FORMATTED";
constexpr std::string_view kUnformatted = "UNFORMATTED";

namespace st73 = feldok::status73;

bool sequential_form(const platform::FixedText<11>& form) { return form == kFormatted || form == kUnformatted; }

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

// One file of OPEMIF; the name of the failed routine, empty when the file is open.
std::string_view open_one(TerlanContext& ctx, std::int32_t k, const platform::FixedText<52>& dir,
                          const platform::FixedText<52>& name, const platform::FixedText<4>& ext,
                          const platform::FixedText<11>& form, std::int32_t unit, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  const std::string form_word = form.trimmed();
  if (sequential_form(form)) {
    frame::OPENRF(ctx.fc, unit, dir.view(), name.view(), ext.view(), "OLD", form_word, status);
    if (status != 0) return "OPENRF";
    std::int32_t nin = unit;
    std::int32_t nout = k;
    feldok::SRES73(results, nin, form_word, nout, kFeldok, 0, status);
    if (status != 0) return "SRES73";
    feldok::MRES73(results, 0, status);
    // The copy into the MD-file ends at the end of the file or of its superelement.
    if (status == st73::kEndOfResultFile || status == st73::kEndOfSuperelement) status = 0;
    if (status != 0) return "MRES73";
    nin = k;
    nout = k;
    feldok::SRES73(results, nin, kFeldok, nout, kFeldok, 0, status);
    if (status != 0) return "SRES73";
  } else if (form == kFeldok) {
    std::array<char, 50> text{};
    platform::assign_text(text, "OLD");
    feldok::OPEN73(results, k, dir.view(), name.view(), ext.view(), text);
    if (platform::FixedText<5>(std::string_view(text.data(), 5)) == "ERROR") {
      status = -1;
      return "OPEN73";
    }
    std::int32_t nin = k;
    std::int32_t nout = k;
    feldok::SRES73(results, nin, form_word, nout, form_word, 0, status);
    if (status != 0) return "SRES73";
    std::int32_t isel = 0;
    feldok::CSEL73(results, isel, status);
    if (status != 0) return "CSEL73";
  }
  // Any other form is never given by the input reader: the file is passed over.
  return {};
}

// MACL02(k) judged on its own: an error the library met before has been reported where it arose.
std::int32_t close_md_file(TerlanContext& ctx, std::int32_t k) {
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, k);
  return ctx.fs.IERR < 0 ? static_cast<std::int32_t>(ctx.fs.IERR) : 0;
}

// One file of CLOMIF; the name of the failed routine, empty when the file is closed.
std::string_view close_one(TerlanContext& ctx, std::int32_t k, const platform::FixedText<52>& dir,
                           const platform::FixedText<52>& name, const platform::FixedText<4>& ext,
                           const platform::FixedText<11>& form, std::int32_t unit, std::int32_t& status) {
  feldok::ResultsContext& results = ctx.results;
  const std::string form_word = form.trimmed();
  status = 0;
  if (sequential_form(form)) {
    frame::CLOSRF(ctx.fc, unit, status);
    if (status != 0) return "CLOSRF";
    if (k == kPileFile) {
      status = close_md_file(ctx, kPileFile);
      return status != 0 ? "MACL02" : "";
    }
    // The M-file is written anew from MD-file 1; the file read at the start is kept as its ".bak".
    frame::OPENRF(ctx.fc, unit, dir.view(), name.view(), ext.view(), "NEW", form_word, status);
    if (status != 0) return "OPENRF";
    std::int32_t nin = kMatrixFile;
    std::int32_t nout = unit;
    feldok::SRES73(results, nin, kFeldok, nout, form_word, 1, status);
    if (status != 0) return "SRES73";
    feldok::MRES73(results, 0, status);
    if (status == st73::kEndOfSuperelement || status == st73::kEndOfDataGroup) status = 0;
    if (status != 0) return "MRES73";
    const std::array<float, 4> end_record{2.0F, 0.0F, 0.0F, 0.0F};
    std::int32_t ndim = 200;
    feldok::PRES73(results, "IEND", 4, end_record, ndim, status);
    if (status != 0) return "PRES73";
    // The close hands the file's last gathered block to the system: a lost block is a lost file.
    frame::CLOSRF(ctx.fc, unit, status);
    if (status != 0) return "CLOSRF";
    status = close_md_file(ctx, kMatrixFile);
    return status != 0 ? "MACL02" : "";
  }
  if (form == kFeldok) {
    feldok::PSEL73(results, 0, status);
    if (status == st73::kSuperelementExists) status = 0;
    if (status != 0) return "PSEL73";
    feldok::RSEL73(results, status);
    if (status != 0) return "RSEL73";
    status = close_md_file(ctx, k);
    return status != 0 ? "MACL02" : "";
  }
  return {};
}

}  // namespace

void OPEMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT, std::int32_t IPRINT,
            std::int32_t& ISTAT) {
  if (LUSED[0] == 0 && LUSED[1] == 0) return;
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
  for (std::int32_t k = 1; k <= 2; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (LUSED[i] == 0) continue;
    const std::string_view failed = open_one(ctx, k, DIR[i], NAME[i], EXT[i], FORM[i], IFUNIT[i], ISTAT);
    if (!failed.empty()) {
      file_report(ctx, "OPEMIF", failed, k, PATH[i], ISTAT);
      return;
    }
  }
  ISTAT = 0;
}

void CLOMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT,
            std::int32_t IPRINT) {
  (void)IPRINT;  // the reports go through the message module
  if (LUSED[0] == 0 && LUSED[1] == 0) return;
  for (std::int32_t k = 1; k <= 2; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (LUSED[i] == 0) continue;
    std::int32_t status = 0;
    const std::string_view failed = close_one(ctx, k, DIR[i], NAME[i], EXT[i], FORM[i], IFUNIT[i], status);
    if (failed.empty()) continue;
    if (failed == "PRES73") {
      STSRPT(ctx.fc, {"CLOMIF", "PRES73"}, "NOT POSSIBLE TO WRITE 'END OF FILE' 'IEND' ",
             "RECORD TO MATRIX INTERFACE FILE.", {}, {}, 0, PATH[0].span(), status);
    } else {
      file_report(ctx, "CLOMIF", failed, k, PATH[i], status);
    }
    // The close has no status of its own: a file that could not be written back or closed ends the run
    // as an error, never with the normal exit.
    ctx.rc().IERR = status != 0 ? status : 1;
    return;
  }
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
