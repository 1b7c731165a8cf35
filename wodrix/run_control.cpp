#include "wodrix/run_control.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_reader.hpp"
#include "frame/registry.hpp"
#include "frame/run_frame.hpp"
#include "gencommon/runtim.hpp"
#include "gencommon/write_error.hpp"
#include "platform/iostat.hpp"
#include "platform/output_guard.hpp"
#include "platform/units.hpp"
#include "wodrix/input_reader.hpp"
#include "wodrix/listing.hpp"
#include "wodrix/load_vectors.hpp"
#include "wodrix/pile_build.hpp"
#include "wodrix/pile_file.hpp"

namespace wodrix {
namespace {

class Control {
 public:
  explicit Control(WodrixContext& wc) : wc_(wc), pc_(wc.pc), fc_(wc.fc) {}
  void run();

 private:
  template <class... A>
  void msg(std::string_view layout, const A&... a) {
    fc_.io.write(pc_.NFMSG, layout, a...);
  }
  bool open_files();
  bool guard(std::int32_t unit);
  bool listing_written(std::int32_t status);
  bool steps();
  void wind_up(bool normal);

  WodrixContext& wc_;
  PILCTL& pc_;
  frame::FrameContext& fc_;
  frame::VERSTR id_;
  std::array<std::int32_t, 6> idt_{};
};

// A data file is guarded as soon as it is open: when the run ends through the error exit (or is killed)
// the file is left empty, never half-written under its real name, and the last good one stays in its
// ".bak". A file that cannot be guarded is not used: that is the open failure of the file.
bool Control::guard(std::int32_t unit) {
  platform::UnitInfo info;
  fc_.io.inquire_unit(unit, info);
  return info.opened && platform::guard_output_file(info.path);
}

// Every write to the listing outside the result pages is checked too: a failed one ends the run through
// the error exit with the unit and its status.
bool Control::listing_written(std::int32_t status) {
  if (status == 0) return true;
  gencommon::write_error_report(fc_.io, pc_.NFMSG, "CONTRL", pc_.NFLIS, status);
  pc_.IERR = 1;
  return false;
}

// PILE.07 is opened first, before the input is read: a failed run leaves it empty, and an older one is
// kept under its name with ".bak" appended.
bool Control::open_files() {
  std::int32_t status = 0;
  frame::NULSUB("PUT-IDENT", "PILE-DATA");
  frame::OPNSEQ(fc_, pc_.NFPILE, " ", "PILE", ".07", "NEW", "UNFORMATTED", status);
  if (status == 0 && !guard(pc_.NFPILE)) status = platform::iostat::kOpenFailure;
  pc_.IERR = status;
  if (status != 0) {
    msg("(/,' **** SR/CONTRL  FILE PILE.O7 OPEN PROBLEM  IERR=',I5)", status);
    return false;
  }
  frame::NULSUB("PUT-IDENT", "WODRIX-INPUT");
  frame::OPNSEQ(fc_, pc_.NFINP, " ", "WODRIX", ".INP", "OLD", "FORMATTED", status);
  pc_.IERR = status;
  if (status != 0) {
    msg("(/,' **** SR/CONTRL  FILE WODRIX.INP OPEN PROBLEM  IERR=',I5)", status);
    if (status == platform::iostat::kFileNotFound) msg("(' ABOVE ERROR CODE MEANS FILE WODRIX.INP NOT FOUND')");
    return false;
  }
  frame::NULSUB("PUT-IDENT", "SCRATCH-F");
  frame::OPNSEQ(fc_, pc_.NFTMP, " ", "WODRIX", ".TMP", "SCRATCH", "FORMATTED", status);
  pc_.IERR = status;
  if (status != 0) {
    msg("(/,' **** SR/CONTRL  FILE WODRIX.TMP OPEN PROBLEM  IERR=',I5)", status);
    return false;
  }
  frame::NULSUB("PUT-IDENT", "WODRIX-RESULT");
  frame::OPNFMT(fc_, pc_.NFLIS, " ", "WODRIX", ".LIS", "NEW", status);
  pc_.IERR = status;
  if (status != 0) {
    msg("(/,' **** SR/CONTRL  FILE WODRIX.LIS OPEN PROBLEM  IERR=',I5)", status);
    return false;
  }
  return true;
}

bool Control::steps() {
  if (!open_files()) return false;
  if (!listing_written(fc_.io.write(
          pc_.NFLIS, "(' PROGRAM WODRIX   Pile Data Generator for Program TERLAN',/,/,' VERSION :  ',1X,2A)",
          id_.version.view(), id_.release.view()))) {
    return false;
  }
  std::int32_t seconds = 0;
  gencommon::RUNTIM(fc_, wc_.stamp, 1, pc_.NFLIS, 0, seconds, idt_);
  // The start stamp's lines are written by the stamp routine; a failure of theirs that the unit still
  // holds shows at the flush.
  if (!listing_written(fc_.io.flush(pc_.NFLIS))) return false;

  INITPL(wc_);
  READPI(wc_);
  if (pc_.IERR != 0) {
    msg("(/,' **** SR/CONTRL  ERROR FROM SR/READPI  IERR=',I5)", pc_.IERR);
    return false;
  }
  msg("(' +++++ INPUT FILE READ , LABEL LINE :',/,1X,A)", pc_.LABEL.sub(1, 78));

  if (pc_.NLOAD > 0) {
    std::int32_t status = 0;
    frame::NULSUB("PUT-IDENT", "LOAD-VECTOR");
    frame::OPNSEQ(fc_, pc_.NFLOAD, " ", "LOAD", ".09", "NEW", "UNFORMATTED", status);
    if (status == 0 && !guard(pc_.NFLOAD)) status = platform::iostat::kOpenFailure;
    pc_.IERR = status;
    if (status != 0) {
      msg("(/,' **** SR/CONTRL  FILE LOAD.09 OPEN PROBLEM  IERR=',I5)", status);
      return false;
    }
  }
  if (pc_.JECHO == 1) {
    if (!listing_written(frame::ECHO(fc_, pc_.NFINP, pc_.NFLIS))) return false;
  }

  BUILD_WDRX(wc_);
  if (pc_.IERR != 0) {
    msg("(/,' **** SR/CONTRL  ERROR FROM SR/BUILD  IERR=',I5)", pc_.IERR);
    return false;
  }
  msg("(' +++++ PILE GEOMETRY VALUES COMPUTED')");

  if (pc_.JPRINT > 0) {
    PRINT_WDRX(wc_, id_.release.view(), id_.version.view(), idt_);
    if (pc_.IERR != 0) {
      msg("(/,' **** SR/CONTRL  ERROR FROM SR/PRINT  IERR=',I5)", pc_.IERR);
      return false;
    }
    msg("(' +++++ RESULT FILE WODRIX.LIS HAS BEEN PRINTED')");
  }
  if (pc_.JPRINT != 0) {
    const std::int32_t n = pc_.NUMPIL;
    std::vector<double> x(2 * static_cast<std::size_t>(n));
    std::vector<double> y(2 * static_cast<std::size_t>(n));
    for (std::int32_t p = 1; p <= n; ++p) {
      const std::size_t head = static_cast<std::size_t>(p) - 1;
      const std::size_t tip = head + static_cast<std::size_t>(n);
      x[head] = pc_.XNODE(1, p);
      y[head] = pc_.YNODE(1, p);
      x[tip] = pc_.XNODE(pc_.NEL(p) + 1, p);
      y[tip] = pc_.YNODE(pc_.NEL(p) + 1, p);
    }
    if (!listing_written(fc_.io.write(pc_.NFLIS,
                                      "(/,1X,A,/,/,/,/,' BELOW SKETCH SHOWS PILE HEADS (',I3.3,' - ',I3.3,"
                                      "') AND PILE TIPS (',I3.3,' - ',I3.3,')',/,/,' ')",
                                      pc_.LABEL.view(), 1, n, n + 1, 2 * n)) ||
        !listing_written(SKETCH(fc_, x, y, 2 * n, 50, 100, pc_.NFLIS))) {
      return false;
    }
  }

  SAVE_WDRX(wc_);
  if (pc_.IERR != 0) {
    msg("(/,' **** SR/CONTRL  ERROR FROM SR/SAVE  IERR=',I5)", pc_.IERR);
    return false;
  }
  msg("(' +++++ TERLAN INPUT FILE PILE.07 HAS BEEN GENERATED')");

  if (pc_.NLOAD <= 0) {
    msg("(' +++++ NO LOAD VECTOR WAS GIVEN',/,' ')");
    return true;
  }
  LOADS(wc_);
  if (pc_.IERR != 0) {
    msg("(/,' **** SR/CONTRL  ERROR RETURN FROM SR/LOADS  IERR=',I5)", pc_.IERR);
    return false;
  }
  msg("(' +++++ TERLAN INPUT FILE LOAD.09 HAS BEEN GENERATED',/,' ')");
  return true;
}

void Control::wind_up(bool normal) {
  std::int32_t status = 0;
  frame::CLOSEQ(fc_, pc_.NFINP, status);
  frame::CLOSEQ(fc_, pc_.NFTMP, status);
  frame::CLOSEQ(fc_, pc_.NFLIS, status);
  // The listing is whole only once its last lines are out: a failed close ends the run as an error too.
  if (status != 0 && normal) {
    gencommon::write_error_report(fc_.io, pc_.NFMSG, "CONTRL", pc_.NFLIS, status);
    pc_.IERR = 1;
    normal = false;
  }
  // The data files are complete only once their last records reach the disk: a failed close of either
  // is a write error of its writer and turns the run into an error exit.
  frame::CLOSEQ(fc_, pc_.NFPILE, status);
  if (status != 0 && normal) {
    gencommon::write_error_report(fc_.io, pc_.NFMSG, "SAVE", pc_.NFPILE);
    pc_.IERR = 1;
    normal = false;
  }
  if (pc_.NLOAD > 0) {
    frame::CLOSEQ(fc_, pc_.NFLOAD, status);
    if (status != 0 && normal) {
      gencommon::write_error_report(fc_.io, pc_.NFMSG, "LOADS", pc_.NFLOAD);
      pc_.IERR = 1;
      normal = false;
    }
  }
  if (!normal) {
    pc_.EXTXT = "ERROR EXIT FROM WODRIX";
    // The run's process ends with status 1 after the error exit, so that a script can stop a chain.
    frame::set_run_outcome(fc_, 1);
  }
  msg("(1X,A)", pc_.EXTXT.view());
}

void Control::run() {
  frame::fill_identity(PROGID, id_);
  pc_.NFSTD = 5;
  pc_.NFMSG = 6;
  pc_.IERR = 0;
  msg("(/,' +++++ START PROGRAM WODRIX   VERSION = ',1X,2A)", id_.version.view(), id_.release.view());
  pc_.PI = 3.141592653589793;
  pc_.EPS = 1.0e-10;
  pc_.NFPILE = 7;
  pc_.NFLOAD = 9;
  pc_.NFINP = 11;
  pc_.NFTMP = 12;
  pc_.NFLIS = 13;
  pc_.EXTXT = "NORMAL EXIT FROM WODRIX";
  bool normal = false;
  try {
    normal = steps();
  } catch (const std::bad_alloc&) {
    // Memory that ran out anywhere in the run ends it through the error exit like any other failure: the
    // units closed, PILE.07 and LOAD.09 left empty.
    gencommon::out_of_memory_report(fc_, pc_.NFMSG, "CONTRL");
  }
  wind_up(normal);
}

}  // namespace

void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release) {
  frame::package_identity("WODRIX", name, title, version, update, notes, release);
}

void CONTRL_WDRX(WodrixContext& wc) {
  Control control(wc);
  control.run();
}

void CONTRL_WDRX(frame::FrameContext& fc) {
  std::unique_ptr<WodrixContext> wc;
  try {
    wc = std::make_unique<WodrixContext>(fc);
  } catch (const std::bad_alloc&) {
    gencommon::context_out_of_memory_exit(fc, "ERROR EXIT FROM WODRIX");
    return;
  }
  CONTRL_WDRX(*wc);
}

}  // namespace wodrix
