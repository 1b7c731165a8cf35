#include "terlan/model/run_trace.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "frame/banner.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_control.hpp"

namespace terlan {
namespace {

constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// The texts of the run parameter print, 1-based.
constexpr std::array<std::string_view, 11> kParameterTexts = {
    "NO JACKET PRESENT", "INCLUDE JACKET", "NO RESTART",     "WRITE ONLY",           "READ ONLY",
    "READ AND WRITE",    "DISREGARD",      "INCLUDE",        "NO INTERACTION",       "DIFFERENT PILES ONLY",
    "FULL INTERACTION"};

std::string_view parameter_text(std::int32_t k) {
  if (k < 1 || k > static_cast<std::int32_t>(kParameterTexts.size())) return {};
  return kParameterTexts[static_cast<std::size_t>(k - 1)];
}

// Our own helper: the digits of columns from..to of a text as an integer (0 when there are none).
std::int32_t digits(std::string_view text, std::size_t from, std::size_t to) {
  std::int32_t v = 0;
  for (const char c : platform::text_sub(text, from, to)) {
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

// The clock of the call: date and time of day into RUNCOM, elapsed whole seconds on the monotonic clock.
// Elapsed time is counted from the first call on the monotonic clock, so that a run across midnight, or
// one started at 00:00:00, still shows the seconds it took.
void take_clock(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  platform::FixedText<8> date;
  platform::FixedText<8> time;
  frame::GETDAT(ctx.fc, date.span());
  frame::GETTIM(ctx.fc, time.span());
  rc.IYEAR = digits(date.view(), 1, 4);
  rc.IMONTH = digits(date.view(), 5, 6);
  rc.IDAY = digits(date.view(), 7, 8);
  rc.IHOUR = digits(time.view(), 1, 2);
  rc.IMIN = digits(time.view(), 4, 5);
  rc.ISEC = digits(time.view(), 7, 8);
  // The month abbreviation follows every call, so that a run ended before its start block still shows its
  // date whole.
  if (rc.IMONTH >= 1 && rc.IMONTH <= 12) {
    rc.MONTH = kMonths.substr(static_cast<std::size_t>(rc.IMONTH - 1) * 3, 3);
  }
  const double now = ctx.fc.sys->monotonic_seconds();
  if (!ctx.clock.started) {
    ctx.clock.started = true;
    ctx.clock.start_seconds = now;
  }
  ctx.clock.elapsed = static_cast<std::int64_t>(std::floor(now - ctx.clock.start_seconds));
}

bool listing_open(const TerlanContext& ctx) { return ctx.fc.io.is_open(ctx.rc().nftab.NF14); }

// Every write of the run has reached the system so far: each block its units gathered (handed over now),
// and each line of the message log.
bool every_write_kept(platform::IoContext& io) {
  return io.flush_all().status == 0 && io.lost_log_line().status == 0;
}

// The library's final close: every file of the data-handling library written back and closed. An error
// the library met earlier has been reported where it arose; the close is judged on its own.
void close_library(TerlanContext& ctx) {
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
  if (ctx.fs.IERR < 0) ctx.rc().IERR = static_cast<std::int32_t>(ctx.fs.IERR);
}

// A progress line on NF16: the text, then "TIME=" in columns 65-69 and the elapsed seconds in 70-77.
void progress(TerlanContext& ctx, std::string_view layout_head, std::string_view text) {
  const std::string layout = "(" + std::string(layout_head) + "A,T65,'TIME=',I8)";
  checked_write(ctx, "RUNTRC", ctx.rc().nftab.NF16, layout, text, ctx.clock.elapsed);
}

// The iteration lines of codes 8 to 11: six blanks, "ITERATION =", the iteration and the stage.
void iteration_line(TerlanContext& ctx, std::int32_t iteration, std::string_view stage) {
  checked_write(ctx, "RUNTRC", ctx.rc().nftab.NF16, "(6X,'ITERATION =',I4,A,T65,'TIME=',I8)", iteration, stage,
                ctx.clock.elapsed);
}

void increment_echo(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  checked_write(ctx, "RUNTRC", rc.nftab.NF16,
                "(//' NINC  =',I3,3X,'IPRT2 =',I6,3X,'NPTRC =',I6,5X,'QTOT  =',F9.5/"
                "' MAXIT =',I3,3X,'IPRT3 =',I6,3X,'CONV  =',F9.5/' MISC(6-11) =',I6,5I8//)",
                rc.INCRD, rc.IPRT2, rc.NPTRC, rc.QTOT, rc.MAXIT, rc.IPRT3, rc.CONV, rc.MISC(6), rc.MISC(7),
                rc.MISC(8), rc.MISC(9), rc.MISC(10), rc.MISC(11));
}

void start_block(TerlanContext& ctx, std::string_view version) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t nf16 = rc.nftab.NF16;
  const std::string version_text = platform::trimmed(version);
  const std::string reldat = rc.RELDAT.trimmed();
  checked_write(ctx, "RUNTRC", nf16, "(//' PROGRAM VERSION : ',A11,1X,A15)", version_text, reldat);
  checked_write(ctx, "RUNTRC", nf16,
                "(/' START OF PROGRAM TERLAN           ',I2.2,'-',A3,'-',I4.4,3X,I2.2,':',I2.2,':',I2.2,8X,"
                "'TIME=',I8)",
                rc.IDAY, rc.MONTH, rc.IYEAR, rc.IHOUR, rc.IMIN, rc.ISEC, ctx.clock.elapsed);
  checked_write(ctx, "RUNTRC", nf16, "(/1X,A/)", rc.TITLE);
  checked_write(ctx, "RUNTRC", nf16,
                "(/' NPH  =',I3,4X,'LAYER =',I3,4X,'NUMVEC =',I3,4X,'ISECM =',I3,4X,'IPRT1 =',I6/"
                "' NLPH =',I3,4X,'NSDSP =',I3,4X,'ISTART =',I3.2,4X,'INTER =',I3,4X,'JECHO =',I6/"
                "' JACK =',I3,4X,'LOAPIL=',I3,4X,'IFRC  =',I3,4X,'MISC(1-5)=',5I5)",
                rc.NPH, rc.LAYER, rc.NUMVEC, rc.ISECM, rc.IPRT1, rc.NLPH, rc.NSDSP, rc.ISTART, rc.INTER, rc.JECHO,
                rc.JACK, rc.LOAPIL, rc.IFRC, rc.MISC(1), rc.MISC(2), rc.MISC(3), rc.MISC(4), rc.MISC(5));
  checked_write(ctx, "RUNTRC", nf16,
                "(//' ALFA   =',F10.2,4X,'BETA   =',F10.2/' DELTAX =',1PE10.3,4X,'DELTAY =',E10.3,4X,"
                "'DELTAZ =',E10.3)",
                rc.ALFA, rc.BETA, rc.DELTAX, rc.DELTAY, rc.DELTAZ);
  checked_write(ctx, "RUNTRC", nf16, "(/' COS11-31',5X,'COS12-32',5X,'COS13-33')");
  for (std::int32_t i = 1; i <= 3; ++i) {
    checked_write(ctx, "RUNTRC", nf16, "(1X,F8.5,5X,F8.5,5X,F8.5)", rc.COS(i, 1), rc.COS(i, 2), rc.COS(i, 3));
  }
  checked_write(ctx, "RUNTRC", nf16,
                "(//' DISTIN=',F9.2,4X,'SCOUR=',F9.2/' ACCX  =',F9.2,4X,'ACCY =',F9.2,4X,'ACCZ  =',F9.2//)",
                rc.DISTIN, rc.SCOUR, rc.ACCX, rc.ACCY, rc.ACCZ);
  PAGEHD(ctx);
  if (listing_open(ctx)) {
    checked_write(ctx, "RUNTRC", rc.nftab.NF14,
                  "(//' EXECUTION OF THIS RUN STARTED :  ',I2.2,'-',A3,'-',I4.4,'  AT',3X,I2.2,':',I2.2,':',I2.2,"
                  "' HOURS')",
                  rc.IDAY, rc.MONTH, rc.IYEAR, rc.IHOUR, rc.IMIN, rc.ISEC);
  }
}

[[noreturn]] void end_of_run(TerlanContext& ctx, std::int32_t code) {
  RUNCOM& rc = ctx.rc();
  auto& io = ctx.fc.io;
  const std::int32_t nf14 = rc.nftab.NF14;
  const std::int32_t nf16 = rc.nftab.NF16;
  const bool listing = listing_open(ctx);
  // The write-back is considered only with the M-file in use (JACK = 1), the data-handling library
  // started (the library start OPEN00, reached through the open of the interface files) and a code other
  // than -2, which every end before the interface files are open gives (a failed open, a lost line of the
  // input copy): such a run leaves the user's M-file untouched.
  // Only a run that has gone well (IERR 0, every write of the run kept: every block of its files handed
  // to the system and every line of its message log written; the run that ends with status 0) writes the
  // M-file back. A failed run would write a file that ends with its end record as if complete while it
  // holds the displacements of only the load vectors done, and the next run would then keep that file as
  // the backup in place of the file as read. So that nothing after the new file has taken the name can
  // still turn the run into a failed one but the exit lines, everything else of the run's end that can
  // fail comes first: the library's final close and the flush of every unit, once the interface files
  // are closed, and the new file takes the name only when those too went well. Every other end leaves the
  // M-file and its ".bak" as they were, and says so after the library's last close.
  bool library_closed = false;
  if (rc.JACK == 1 && code != kRunCodeStopNoFiles && ctx.fs.started) {
    const bool gone_well = rc.IERR == 0 && (!ctx.mfile.read || every_write_kept(io));
    if (gone_well) {
      close_interface_files(ctx, [&] {
        close_library(ctx);
        library_closed = true;
        return rc.IERR == 0 && every_write_kept(io);
      });
    }
  }
  // Every file of the data-handling library is written back and closed before the exit text is chosen,
  // so that a file that could not be written ends the run as an error.
  if (!library_closed) close_library(ctx);
  leave_interface_files(ctx);
  if (listing) {
    unchecked_write(ctx.fc, nf14,
                    "(//' EXECUTION OF THIS RUN TERMINATED :  ',I2.2,'-',A3,'-',I4.4,'  AT',3X,I2.2,':',I2.2,':',"
                    "I2.2,' HOURS'///' LAST PILE SOLUTION ON FILE :',I5)",
                    rc.IDAY, rc.MONTH, rc.IYEAR, rc.IHOUR, rc.IMIN, rc.ISEC, rc.NFOLD);
  }
  unchecked_write(ctx.fc, nf16, "(/1X,A/)", rc.TITLE);
  unchecked_write(ctx.fc, nf16,
                  "(//' END OF PROGRAM TERLAN            ',I2.2,'-',A3,'-',I4.4,3X,I2.2,':',I2.2,':',I2.2,9X,"
                  "'TIME=',I8)",
                  rc.IDAY, rc.MONTH, rc.IYEAR, rc.IHOUR, rc.IMIN, rc.ISEC, ctx.clock.elapsed);
  unchecked_write(ctx.fc, nf16, "(/' TIME USED = ',I15,' SECONDS'/A)", ctx.clock.elapsed, " ");
  if (listing) unchecked_write(ctx.fc, nf14, "(/' TIME USED = ',I15,' SECONDS'/A)", ctx.clock.elapsed, " ");
  // Every unit hands what it gathered to the system before the exit text is chosen, and the listing its
  // exit line after that: a run whose last block was refused (a full disk), or whose log lost a line, ends
  // with 1 at the program end, so its log ends with the error exit, never the normal one, wherever the log
  // still takes it. IERR stays as it is: the program end turns the lost write into 1 and names the file on
  // standard error.
  bool lost = !every_write_kept(io);
  if (rc.IERR != 0 || lost) {
    if (listing) unchecked_write(ctx.fc, nf14, "(/A)", " ERROR EXIT FROM TERLAN");
  } else {
    if (listing) unchecked_write(ctx.fc, nf14, "(/A)", " NORMAL EXIT FROM TERLAN");
  }
  if (listing && io.flush(nf14) != 0) lost = true;
  if (rc.IERR == 0) unchecked_write(ctx.fc, nf16,
                                    "(/A)", lost ? " ERROR EXIT FROM TERLAN" : " NORMAL EXIT FROM TERLAN");
  // The M-file took its new file before these exit lines: a run that loses one of them (or whose
  // directory could not be flushed after the rename) fails all the same, and standard error says that the
  // M-file was written back.
  if (rc.IERR != 0 || !every_write_kept(io)) tell_written_back(ctx);
  frame::PRGEND(ctx.fc, "TERLAN");
  // IERR is the exit code; a code whose low 8 bits are 0 leaves the process as 1, never as success.
  frame::PGEXIT(ctx.fc, rc.IERR);
}

}  // namespace

void RUNTRC(TerlanContext& ctx, std::int32_t code, std::int32_t i1, std::int32_t i2, std::string_view version) {
  take_clock(ctx);
  RUNCOM& rc = ctx.rc();
  const std::int32_t nf16 = rc.nftab.NF16;
  switch (code) {
    case 1:
      start_block(ctx, version);
      return;
    case 2:
      progress(ctx, "/", " SOIL AND PILE CROSS SECTION DATA HAVE BEEN READ");
      return;
    case 3:
      progress(ctx, "", " PILE DATA FILE NF12 HAS BEEN GENERATED");
      return;
    case 4:
      progress(ctx, "", " MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED ");
      return;
    case 6:
      progress(ctx, "/", " PROGRAM INITIATION IS COMPLETE");
      return;
    case 7:
      checked_write(ctx, "RUNTRC", nf16, "(/' LOAD INCREMENT =',I4,'  START',T65,'TIME=',I8)", i1, ctx.clock.elapsed);
      increment_echo(ctx);
      return;
    case 8:
      iteration_line(ctx, i2, "  START");
      return;
    case 9:
      iteration_line(ctx, i2, "  HEAD STIFFNESSES COMPUTED");
      return;
    case 10:
      iteration_line(ctx, i2, "  INTERFACE EQUATIONS SOLVED");
      return;
    case 11:
      checked_write(ctx, "RUNTRC", nf16,
                    "(6X,'ITERATION =',I4,'  NEW DISPL COMPUTED',10X,'ICONV=',I4,3X,T65,'TIME=',I8)", i2, i1,
                    ctx.clock.elapsed);
      return;
    case 12:
      checked_write(ctx, "RUNTRC", nf16,
                    "(' LOAD INCREMENT =',I4,'  SOLUTION OBTAINED AFTER ',I3,' ITERATIONS',T65,'TIME=',I8)", i1,
                    i2, ctx.clock.elapsed);
      return;
    case 13:
      checked_write(ctx, "RUNTRC", nf16, "(' LOAD INCREMENT =',I4,'  RESULTING VALUES UPDATED',T65,'TIME=',I8)", i1,
                    ctx.clock.elapsed);
      return;
    case 14:
      checked_write(ctx, "RUNTRC", nf16,
                    "(' RE-START VALUES READ FROM FILE',19X,'NF17=',I3,T65,'TIME=',I8)", rc.nftab.NF17,
                    ctx.clock.elapsed);
      return;
    case 15:
      checked_write(ctx, "RUNTRC", nf16,
                    "(' RE-START VALUES STORED ON FILE',19X,'NF17=',I3,T65,'TIME=',I8)", rc.nftab.NF17,
                    ctx.clock.elapsed);
      return;
    case 16:
      checked_write(ctx, "RUNTRC", nf16, "(3I10)", code, i1, i2);
      return;
    case 99:
      checked_write(ctx, "RUNTRC", nf16, "(' TRACE MSG  LOC=',I3,'  NP=',I3)", i1, i2);
      return;
    default:
      end_of_run(ctx, code);
  }
}

void end_run(TerlanContext& ctx, std::int32_t code) {
  // Codes that print progress lines would return: the end of the run is reached only through the end codes.
  const std::int32_t end_code = (code >= 1 && code <= 16 && code != 5) || code == 99 ? -1 : code;
  RUNTRC(ctx, end_code, 0, 0);
  // RUNTRC ends the process for every end code; the frame's program end is the fallback.
  frame::PGEXIT(ctx.fc, ctx.rc().IERR);
}

void PRTPAR(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t nf14 = rc.nftab.NF14;
  if (!listing_open(ctx)) return;
  checked_write(ctx, "PRTPAR", nf14,
                "(//' NUMBER OF PILE HEADS',I19/' NUMBER OF LOADED PILE HEADS',I12/' JACKET CODE',I28,2X,A)",
                rc.NPH, rc.NLPH, rc.JACK, parameter_text(rc.JACK + 1));
  checked_write(ctx, "PRTPAR", nf14,
                "(/' NUMBER OF SOIL LAYERS',I18/' NUMBER OF SOIL DISPL LEVELS',I12)", rc.LAYER, rc.NSDSP);
  std::string_view restart = "NO RESTART";
  if (rc.ISTART == 1 || rc.ISTART == 2) restart = "READ ONLY";
  if (rc.ISTART == 10) restart = "WRITE ONLY";
  if (rc.ISTART == 11 || rc.ISTART == 12) restart = "READ AND WRITE";
  checked_write(ctx, "PRTPAR", nf14, "(/' NUMBER OF LOAD VECTORS   ',I14)", rc.NUMVEC);
  checked_write(ctx, "PRTPAR", nf14,
                "(/' RE-START CODE',I26,2X,A/' SECOND ORDER MOMENTS CODE',I14,2X,A)", rc.ISTART, restart,
                rc.ISECM, parameter_text(rc.ISECM + 7));
  if (rc.ISTART == 1 || rc.ISTART == 2 || rc.ISTART == 11 || rc.ISTART == 12) {
    checked_write(ctx, "PRTPAR", nf14, "(60X,A)",
                  rc.ISTART == 2 || rc.ISTART == 12 ? "RE-START VALUES ARE INCR AND RESL"
                                                     : "RE-START VALUES ARE INCREMENTAL ONLY");
  }
  checked_write(ctx, "PRTPAR", nf14,
                "(/' MINDLIN INTERACTION CODE',I15,2X,A/' START CONDITION OUTPUT CODE',I12)", rc.INTER,
                parameter_text(9 + std::abs(rc.INTER)), rc.IPRT1);
  checked_write(ctx, "PRTPAR", nf14, "(/' MISC(1-5)',5I6)", rc.MISC(1), rc.MISC(2), rc.MISC(3), rc.MISC(4), rc.MISC(5));
  checked_write(ctx, "PRTPAR", nf14, "(//' FILE NUMBERS SET BY PROGRAM'/)");
  const NFTAB& nf = rc.nftab;
  struct Row {
    std::string_view label1;
    std::int32_t unit1;
    std::string_view role1;
    std::string_view label2;
    std::int32_t unit2;
    std::string_view role2;
    bool gap_before;
  };
  const std::array<Row, 8> rows = {{
      {"NF7  =", nf.NF7, "  PILE DATA INPUT", "NF13 =", nf.NF13, "  PILE DATA STORAGE 2", false},
      {"NF8  =", nf.NF8, "  JACKET STIFFNESS", "NF14 =", nf.NF14, "  OUTPUT FILE 1  FORMATTED", false},
      {"NF9  =", nf.NF9, "  FIXED LOADS", "NF15 =", nf.NF15, "  OUTPUT FILE 2  UN-FORMATTED", false},
      {"NF10 =", nf.NF10, "  SOIL DATA INPUT", "NF16 =", nf.NF16, "  OUTPUT FILE 3  USER TERMINAL", true},
      {"NF11 =", nf.NF11, "  MINDLIN INFLUENCE", "NF17 =", nf.NF17, "  RE-START VALUES", false},
      {"NF12 =", nf.NF12, "  PILE DATA STORAGE 1", "NF18 =", nf.NF18, "  SCRATCH FOR INTERNAL USE", false},
      {"NF5  =", nf.NF5, "  INPUT FILE WITH COMMENTS", "NF19 =", nf.NF19, "  SCRATCH FOR INTERNAL USE", true},
      {"NF26 =", nf.NF26, "  INPUT FILE WITHOUT CMNTS", "NF27 =", nf.NF27, "  FELDOK/PLIDKIT MAINT. FILE", false},
  }};
  for (const Row& r : rows) {
    if (r.gap_before) checked_write(ctx, "PRTPAR", nf14, "()");
    checked_write(ctx, "PRTPAR", nf14,
                  "(1X,A,I3,A,T41,A,I3,A)", r.label1, r.unit1, r.role1, r.label2, r.unit2, r.role2);
  }
  checked_write(ctx, "PRTPAR", nf14,
                "(' IFUNIT(1) =',I3,'  MATRIX INTERFACE FILE ',' IFUNIT(2) =',I3,'  PILE INPUT INTERFACE FILE')",
                nf.NF28, nf.NF29);
  PAGEHD(ctx);
  checked_write(ctx, "PRTPAR", nf14, "(//' NUMBER OF SINGLE POINT FORCES  ',I8)", rc.IFRC);
  checked_write(ctx, "PRTPAR", nf14, "(/' MAXIMUM INTERACTION DISTANCE',F11.3)", rc.DISTIN);
  checked_write(ctx, "PRTPAR", nf14, "(/' SCOUR LEVEL',F28.3)", rc.SCOUR);
  checked_write(ctx, "PRTPAR", nf14,
                "(/' X-ACCELERATION RATIO',F19.3/' Y-ACCELERATION RATIO',F19.3/' Z-ACCELERATION RATIO',F19.3)",
                rc.ACCX, rc.ACCY, rc.ACCZ);
}

void PAGEHD(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t nf14 = rc.nftab.NF14;
  if (!listing_open(ctx)) return;
  if (rc.NPAGE < 1) {
    const std::string stars(59, '*');
    const std::string empty_box = "I" + std::string(57, ' ') + "I";
    checked_write(ctx, "PAGEHD", nf14, "('1'//////////)");
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", stars);
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", empty_box);
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", "I    PROGRAM TERLAN    STRUCTURE/PILE/SOIL INTERACTION    I");
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", empty_box);
    checked_write(ctx, "PAGEHD", nf14, "(9X,'I       VERSION : ',A11,5X,'DOUBLE PRECISION',8X,'I')", rc.RELDAT);
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", empty_box);
    checked_write(ctx, "PAGEHD", nf14, "(9X,A)", stars);
    checked_write(ctx, "PAGEHD", nf14,
                  "(//9X,'NON-LINEAR ANALYSIS OF PILE GROUPS IN SOIL, COUPLED TO A'/"
                  "9X,'SUPERSTRUCTURE THROUGH ITS CONDENSED STIFFNESS AND LOADS.')");
    checked_write(ctx, "PAGEHD", nf14, "(///9X,'CONTENTS OF THE LISTING'/)");
    const std::array<std::string_view, 12> contents = {
        "ECHO PRINT OF THE INPUT DATA", "RUN PARAMETERS AND FILE NUMBERS",
        "SOIL DATA AT THE PILE NODES",  "PILE GEOMETRY AND CROSS SECTIONS",
        "INPUT AND CAPACITY SUMMARIES", "LOAD VECTORS AND INCREMENTS",
        "ITERATION PROGRESS",           "PILE-HEAD DISPLACEMENTS AND FORCES",
        "PILE ELEMENT SOLUTIONS",       "SOIL SPRINGS AND REACTIONS",
        "RESTART VALUES",               "END OF RUN AND TIME USED"};
    for (std::size_t k = 0; k < contents.size(); k += 2) {
      const platform::FixedText<40> left(contents[k]);
      const platform::FixedText<40> right(contents[k + 1]);
      checked_write(ctx, "PAGEHD", nf14, "(5X,A40,5X,A40)", left, right);
    }
  }
  ++rc.NPAGE;
  checked_write(ctx, "PAGEHD", nf14,
                "('1'/' TERLAN Output   Program Version = ',A11,'    Time = ',I2.2,'-',A3,'-',I4.4,2X,I2.2,':',I2.2,"
                "':',I2.2)",
                rc.RELDAT, rc.IDAY, rc.MONTH, rc.IYEAR, rc.IHOUR, rc.IMIN, rc.ISEC);
  checked_write(ctx, "PAGEHD", nf14, "(/1X,A80,16X,'PAGE:',I4)", rc.TITLE, rc.NPAGE);
}

}  // namespace terlan
