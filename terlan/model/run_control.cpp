#include "terlan/model/run_control.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "feldok/files/md_files.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_reader.hpp"
#include "frame/messages.hpp"
#include "frame/registry.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "terlan/model/input_reader.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/load_file.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/mindlin.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/support_matching.hpp"
#include "terlan/model/tfile_piles.hpp"
#include "terlan/model/tfile_records.hpp"
#include "terlan/model/summaries.hpp"

namespace terlan {
namespace {

constexpr std::string_view kNormalExit = " NORMAL EXIT FROM TERLAN";
constexpr std::string_view kErrorExit = " ERROR EXIT FROM TERLAN";
constexpr std::int32_t kDirectRecordWords = 256;
constexpr std::int32_t kMindlinRecordWords = 64;

// " **** SR/TERLA1 : " + text + "  IERR=" and the status, then the meaning of the five I/O codes it names.
void open_error(TerlanContext& ctx, std::string_view text, std::int32_t status) {
  const std::int32_t nf16 = ctx.rc().nftab.NF16;
  checked_write(ctx, "TERLA1", nf16, sr_layout("TERLA1", "A,'  IERR=',I5"), text, status);
  std::string_view meaning;
  switch (status) {
    case platform::iostat::kFileNotFound: meaning = " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND"; break;
    case platform::iostat::kOpenFailure: meaning = " ABOVE ERROR CODE MEANS OPEN FAILURE"; break;
    case platform::iostat::kInvalidUnit: meaning = " ABOVE ERROR CODE MEANS INVALID LOGICAL UNIT NUMBER"; break;
    case platform::iostat::kUnitAlreadyOpen: meaning = " ABOVE ERROR CODE MEANS UNIT ALREADY OPEN"; break;
    case platform::iostat::kFileNameError: meaning = " ABOVE ERROR CODE MEANS FILE NAME SPECIFICATION ERROR"; break;
    default: break;
  }
  if (!meaning.empty()) checked_write(ctx, "TERLA1", nf16, "(A)", meaning);
}

[[noreturn]] void open_error_end(TerlanContext& ctx, std::string_view text, std::int32_t status,
                                 std::int32_t run_code) {
  open_error(ctx, text, status);
  error_end(ctx, status, run_code);
}

// The scratch copy of the input is the run's first file in the scratch directory, a name the user never
// sees: when the system refused it, the line after its open error says which directory that was and why,
// with TMPDIR's value when it is set and the directory used instead when it is not.
void scratch_directory_note(TerlanContext& ctx, int reason) {
  if (reason == 0) return;
  std::string text;
  const std::optional<std::string> tmpdir = ctx.fc.sys->env("TMPDIR");
  if (tmpdir && !tmpdir->empty()) {
    text = " SCRATCH FILES ARE MADE IN TMPDIR=\"" + *tmpdir + "\"";
  } else {
    text = " SCRATCH FILES ARE MADE IN \"/tmp\" (TMPDIR IS NOT SET)";
  }
  platform::FixedText<120> why;
  frame::GetErrnoText(reason, why.span());
  checked_write(ctx, "TERLA1", ctx.rc().nftab.NF16, "(A)", text + ": " + why.trimmed());
}

// A negative INTER takes the interaction values that an earlier run kept in MINDL.11 and computes none.
// The run is allowed to go on after a failed open of the file, but with a negative INTER a file that is
// missing, empty or cannot be opened (a directory, a file the user may not read) can only fail later, at
// the first sum of the values, with a message about a transfer of a work file; so the run ends here, with
// a line that says what the file was wanted for, why it cannot serve (the system's reason for a failed
// open), and names the ".bak" that a refused or failed run with a positive INTER leaves the earlier
// values in. `reason` is the errno of the failed open (0 when the record layer refused it by itself).
void earlier_mindlin_values(TerlanContext& ctx, int reason) {
  RUNCOM& rc = ctx.rc();
  frame::FrameContext& fc = ctx.fc;
  const NFTAB& nf = rc.nftab;
  platform::UnitInfo backup;
  fc.io.inquire_file("MINDL.11.bak", backup);
  const std::string_view kept = backup.exists ? std::string_view("; \"MINDL.11.bak\" MAY HOLD THEM") : "";
  std::int32_t status = rc.IERR;
  if (rc.IERR == platform::iostat::kFileNotFound) {
    checked_write(ctx, "TERLA1", nf.NF16,
                  sr_layout("TERLA1", "'FILE \"MINDL.11\" NOT FOUND: A NEGATIVE INTER READS THE MINDLIN INFLUENCE "
                            "VALUES OF AN EARLIER RUN',A,'. IERR=',I5"),
                  kept, status);
  } else if (rc.IERR != 0) {
    std::string why;
    if (reason != 0) {
      platform::FixedText<120> text;
      frame::GetErrnoText(reason, text.span());
      why = text.trimmed();
    } else {
      why = frame::iostat_text(rc.IERR);
    }
    checked_write(ctx, "TERLA1", nf.NF16,
                  sr_layout("TERLA1", "'FILE \"MINDL.11\" CANNOT BE OPENED (',A,'): A NEGATIVE INTER READS THE "
                            "MINDLIN INFLUENCE VALUES OF AN EARLIER RUN',A,'. IERR=',I5"),
                  why, kept, status);
  } else if (fc.io.file_bytes(nf.NF11) == 0) {
    // Its first record is past the end of the file.
    status = platform::iostat::kEndOfFile;
    checked_write(ctx, "TERLA1", nf.NF16,
                  sr_layout("TERLA1", "'FILE \"MINDL.11\" IS EMPTY: A NEGATIVE INTER READS THE MINDLIN INFLUENCE "
                            "VALUES OF AN EARLIER RUN',A,'. IERR=',I5"),
                  kept, status);
  } else {
    return;
  }
  error_end(ctx, status, kRunCodeStopNoFiles);
}

}  // namespace

void terla1_note(TerlanContext& ctx, std::string_view text) {
  checked_write(ctx, "TERLA1", ctx.rc().nftab.NF16, sr_layout("TERLA1", "A"), text);
}

void set_run_constants(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  rc.PI = 3.141592653589793;
  rc.EPS = 1e-6;
  rc.ZERO = 0.0;
  rc.ONE = 1.0;
  rc.IERR = 0;
  rc.NPAGE = 0;
  rc.KZERO = 0;
  NFTAB& nf = rc.nftab;
  nf.NF5 = 25;
  nf.NF7 = 7;
  nf.NF8 = 8;
  nf.NF9 = 9;
  nf.NF10 = 10;
  nf.NF11 = 11;
  nf.NF12 = 12;
  nf.NF13 = 13;
  nf.NF14 = 14;
  nf.NF15 = 15;
  nf.NF16 = 6;
  nf.NF17 = 17;
  nf.NF18 = 18;
  nf.NF19 = 19;
  nf.NF26 = 26;
  nf.NF27 = 27;
  nf.NF28 = 28;
  nf.NF29 = 29;
  rc.MAXPIL = 100;
  rc.MAXLAY = 100;
  rc.MAXSDS = 25;
  rc.MAXDIA = 50;
  rc.MAXPTS = 23;
  rc.MAXNOD = 101;
  rc.MAXEL = 100;
  rc.MAXCRS = 100;
  rc.MAXVEC = 5000;
  rc.MAXFRC = 45;
  rc.NUMI = 302;
  rc.NUMR = 14118;
}

namespace {

// The closing sequence: the exit text on NF16, the run's units closed.
void close_run_units(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const NFTAB& nf = rc.nftab;
  // Unchecked: only the error end writes it, and a refused line would end the run again inside its end.
  unchecked_write(ctx.fc, nf.NF16, "(/A)", ctx.exit_text.trimmed());
  std::int32_t status = 0;
  frame::CLOSEQ(ctx.fc, nf.NF26, status);
  for (const std::int32_t unit : {nf.NF11, nf.NF12, nf.NF13, nf.NF15, nf.NF18, nf.NF19}) {
    frame::CLODIR(ctx.fc, unit, status);
  }
  if (rc.LOAPIL == 1) frame::CLOSEQ(ctx.fc, nf.NF9, status);
  if (ctx.nf17_open) {
    frame::CLOSEQ(ctx.fc, nf.NF17, status);
    ctx.nf17_open = false;
  }
}

// The support matching of the route: ZERJAC against the M-file for piles from PILE.07, ZERJAC_KDMR for
// piles from the T-file.
void match_supports(TerlanContext& ctx) {
  if (ctx.rc().LTFILE) {
    ZERJAC_KDMR(ctx);
  } else {
    ZERJAC(ctx);
  }
}

}  // namespace

void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release) {
  frame::package_identity("TERLAN", name, title, version, update, notes, release);
}

void error_end(TerlanContext& ctx, std::int32_t status, std::int32_t run_code) {
  RUNCOM& rc = ctx.rc();
  ctx.exit_text = kErrorExit;
  // The exit text of the end-of-run printer follows IERR: an error end whose status is 0 still ends as an
  // error, with exit code 1.
  rc.IERR = status != 0 ? status : 1;
  close_run_units(ctx);
  end_run(ctx, run_code);
}

namespace {

// " **** SR/TERLA1 : OUT OF MEMORY  IERR=   41" on `unit`, and the frame's line on standard error. Unchecked,
// as the exit text after it: the run ends with the status of the memory it lacked whatever the log takes.
void out_of_memory_lines(frame::FrameContext& fc, std::int32_t unit) {
  unchecked_write(fc, unit, sr_layout("TERLA1", "A,'  IERR=',I5"), "OUT OF MEMORY", platform::iostat::kNoMemory);
  frame::tell_out_of_memory(fc);
}

}  // namespace

void out_of_memory_end(TerlanContext& ctx) {
  // Memory may have run out before the unit table was set: the end needs its units.
  if (ctx.rc().nftab.NF16 == 0) set_run_constants(ctx);
  out_of_memory_lines(ctx.fc, ctx.rc().nftab.NF16);
  error_end(ctx, platform::iostat::kNoMemory, kRunCodeStopNoFiles);
}

void tables_out_of_memory_end(frame::FrameContext& fc, std::string_view program) {
  std::int32_t input_unit = 0;
  std::int32_t output_unit = 0;
  frame::UNITNO(fc, 2, input_unit, output_unit);
  out_of_memory_lines(fc, output_unit);
  unchecked_write(fc, output_unit, "(/A)", kErrorExit);
  frame::PRGEND(fc, program);
  frame::PGEXIT(fc, platform::iostat::kNoMemory);
}

bool restart_store_allowed(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  // Restart values go only into a file opened for writing: a file the user gave for reading (ISTART 1 or
  // 2) is never overwritten, and a unit that was never opened is never written.
  std::string_view reason;
  if (!ctx.nf17_open) {
    reason = "IS NOT OPEN";
  } else if (ctx.nf17_read_only || (rc.ISTART % 10 != 0 && rc.ISTART / 10 == 0)) {
    reason = "IS READ ONLY";
  }
  if (reason.empty()) return true;
  checked_write(ctx, "INCDRV", rc.nftab.NF16,
                sr_layout("INCDRV", "'RE-START VALUES NOT STORED, \"RESTART.17\" ',A"), reason);
  return false;
}

void open_restart_unit(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  frame::FrameContext& fc = ctx.fc;
  const NFTAB& nf = rc.nftab;
  const std::int32_t tens = rc.ISTART / 10;
  const std::int32_t units = rc.ISTART % 10;
  if (tens >= 1 || units > 0) {
    const bool old = units > 0;
    frame::OPNSEQ(fc, nf.NF17, "", "RESTART", ".17", old ? "OLD" : "NEW", "UNFORMATTED", rc.IERR);
    if (rc.IERR == 0) {
      ctx.nf17_open = true;
      ctx.nf17_read_only = old && tens == 0;
    } else {
      checked_write(ctx, "TERLA1", nf.NF16,
                    sr_layout("TERLA1", "'FILE \"RESTART.17\" NOT POSSIBLE TO OPEN, NO RE-START VALUES MAY BE STORED. "
                    "IERR=',I5"),
                    rc.IERR);
    }
  }
}

void run_to_pile_records(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  frame::FrameContext& fc = ctx.fc;
  platform::FixedText<10> name;
  platform::FixedText<100> title;
  platform::FixedText<10> update;
  platform::FixedText<100> notes;
  PROGID(name.span(), title.span(), ctx.version.span(), update.span(), notes.span(), rc.RELDAT.span());
  set_run_constants(ctx);
  ctx.exit_text = kNormalExit;
  const NFTAB& nf = rc.nftab;

  frame::OPNFMT(fc, nf.NF14, "", "TERLAN", ".LIS", "NEW", rc.IERR);
  if (rc.IERR != 0) open_error_end(ctx, "OPEN ERROR FOR FILE \"TERLAN.LIS\"", rc.IERR, kRunCodeStopNoFiles);
  frame::OPNSEQ(fc, nf.NF5, "", "TERLAN", ".INP", "OLD", "FORMATTED", rc.IERR);
  if (rc.IERR != 0) open_error_end(ctx, "OPEN ERROR FOR FILE \"TERLAN.INP\"", rc.IERR, kRunCodeStopNoFiles);
  frame::OPNSEQ(fc, nf.NF26, "", "TERLAN", ".TMP", "SCRATCH", "FORMATTED", rc.IERR);
  if (rc.IERR != 0) {
    const int reason = fc.io.open_errno();
    open_error(ctx, "OPEN ERROR FOR FILE \"TERLAN.TMP\"", rc.IERR);
    scratch_directory_note(ctx, reason);
    error_end(ctx, rc.IERR, kRunCodeStopNoFiles);
  }

  frame::MESSAG(fc, nf.NF16, 5, 2);
  READSP(ctx, 0, 0);
  if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStopNoFiles);
  if (rc.JECHO == 1) {
    if (const std::int32_t echo_status = frame::ECHO(fc, nf.NF5, nf.NF14); echo_status != 0) {
      checked_write(ctx, "TERLA1", nf.NF16,
                    sr_layout("TERLA1", "'WRITE ERROR ON UNIT',I5,'  IERR=',I5"), nf.NF14, echo_status);
      error_end(ctx, echo_status, kRunCodeStopNoFiles);
    }
  }
  std::int32_t status = 0;
  frame::CLOSEQ(fc, nf.NF5, status);

  RUNTRC(ctx, 1, rc.KZERO, rc.KZERO, ctx.version.view());

  if (rc.LOAPIL == 1) {
    frame::OPNSEQ(fc, nf.NF9, "", "LOAD", ".09", "OLD", "UNFORMATTED", rc.IERR);
    if (rc.IERR != 0) {
      checked_write(ctx, "TERLA1", nf.NF16,
                    sr_layout("TERLA1", "'FILE \"LOAD.09\" NOT FOUND, NO PILEHEAD LOAD FILE AVAILABLE. OPENING CODE=',"
                    "I5"),
                    rc.IERR);
    } else if (rc.NLPH != 0) {
      count_load_vectors(ctx);
    }
  }

  const std::string_view mindlin_status = rc.INTER > 0 ? "NEW" : (rc.INTER < 0 ? "OLD" : "SCRATCH");
  frame::OPNDIR(fc, nf.NF11, "", "MINDL", ".11", mindlin_status, kMindlinRecordWords, "UNFORMATTED", rc.IERR);
  if (rc.INTER < 0) earlier_mindlin_values(ctx, fc.io.open_errno());
  if (rc.IERR != 0) {
    checked_write(ctx, "TERLA1", nf.NF16,
                  sr_layout("TERLA1", "'FILE \"MINDL.11\" NOT POSSIBLE TO OPEN, NO MINDLIN INFLUENCE VALUES MAY BE "
                  "STORED. IERR=',I5"),
                  rc.IERR);
  }

  open_restart_unit(ctx);

  rc.LMFILE = rc.JACK != 0;
  rc.LTFILE = false;
  frame::OPNSEQ(fc, nf.NF7, "", "PILE", ".07", "OLD", "UNFORMATTED", rc.IERR);
  if (rc.IERR == platform::iostat::kFileNotFound) {
    rc.LTFILE = true;
    rc.IERR = 0;
  } else if (rc.IERR != 0) {
    // Only a missing pile data file selects the T-file; a file that is there but cannot be read is an
    // error, so that a run never silently takes its pile model from elsewhere.
    open_error_end(ctx, "OPEN ERROR FOR FILE \"PILE.07\"", rc.IERR, kRunCodeStopNoFiles);
  } else {
    checked_write(ctx, "TERLA1", nf.NF16,
                  sr_layout("TERLA1", "'PILE INPUT FILE NAME:  ',A/18X,'PILE GEOMETRY NOT TAKEN FROM ''T-FILE'' FROM "
                  "KADMERA'"),
                  "PILE.07");
  }
  if (rc.LTFILE) {
    const std::string path = rc.TFPATH.trimmed();
    terla1_note(ctx, "PILE INPUT INTERFACE FILE NAME: " + (path.empty() ? std::string(" ") : path));
  }
  if (rc.LMFILE || rc.LTFILE) {
    frame::OPNFMT(fc, nf.NF27, "", "FELDOK", ".MNT", "NEW", rc.IERR);
    if (rc.IERR == 0) open_interface_files(ctx, rc.IERR);
    if (rc.IERR != 0) open_error_end(ctx, "OPEN ERROR FOR MATRIX INTERFACE FILE", rc.IERR, kRunCodeStopNoFiles);
  }

  frame::OPNSEQ(fc, nf.NF10, "", "SOIL", ".10", "OLD", "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) open_error_end(ctx, "OPEN ERROR FOR FILE \"SOIL.10\"", rc.IERR, kRunCodeStop);
  const std::array<std::pair<std::int32_t, std::string_view>, 4> scratch = {
      {{nf.NF12, ".12"}, {nf.NF13, ".13"}, {nf.NF18, ".18"}, {nf.NF19, ".19"}}};
  for (const auto& [unit, ext] : scratch) {
    frame::OPNDIR(fc, unit, "", "SCRATCH", ext, "SCRATCH", kDirectRecordWords, "UNFORMATTED", rc.IERR);
    if (rc.IERR != 0) {
      open_error_end(ctx, "OPEN ERROR FOR FILE \"SCRATCH" + std::string(ext) + "\"", rc.IERR, kRunCodeStop);
    }
  }

  PRTPAR(ctx);
  SOILIN(ctx);
  frame::CLOSEQ(fc, nf.NF10, status);
  if (rc.LTFILE) {
    PILEIN_KDMR(ctx);
  } else {
    PILEIN(ctx);
  }
  // The superstructure's supports are read before the pile records are built and matched after them.
  if (rc.JACK != 0) {
    rc.LVEC = -1;
    match_supports(ctx);
  }

  RUNTRC(ctx, 2, rc.KZERO, rc.KZERO);
  if (rc.LTFILE) {
    CRNF12_KDMR(ctx);
  } else {
    CRNF12(ctx);
    frame::CLOSEQ(fc, nf.NF7, status);
  }
  if (rc.IERR != 0) error_end(ctx, rc.IERR, rc.LMFILE ? kRunCodeStop : kRunCodeStopNoFiles);

  rc.NFOLD = nf.NF12;
  rc.NFNEW = nf.NF13;
  RUNTRC(ctx, 3, rc.KZERO, rc.KZERO);
  if (rc.JACK != 0) {
    rc.LVEC = 0;
    match_supports(ctx);
  }
}

}  // namespace terlan
