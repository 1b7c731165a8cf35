#include "terlan/model/input_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_copy.hpp"
#include "frame/input_reader.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"

namespace terlan {
namespace {

// Causes shown by INPERR.
constexpr std::int32_t kCauseReadError = frame::kCauseUnreadable;
constexpr std::int32_t kCauseEndOfFile = frame::kCauseEndOfFile;
constexpr std::int32_t kCauseLinerd = frame::kCauseLinerd;
constexpr std::int32_t kCauseValue = frame::kCauseNotAccepted;

constexpr std::int32_t kMaxIncrements = 25;
constexpr std::int32_t kMaxIterations = 100;
constexpr std::size_t kDirectoryLength = 52;
constexpr std::size_t kFormLength = 11;
constexpr double kNoScour = 1000000.0;

// One pass of READSP over the scratch copy: the reads of text and value lines with their location codes,
// and the one error report. Each read answers false after the error has been reported.
class InputPass {
 public:
  explicit InputPass(TerlanContext& ctx) : ctx_(ctx), rc_(ctx.rc()), fc_(ctx.fc) {}

  // " **** SR/READSP : " + text and the integers (I5 each), after an empty line, on NF16.
  void message(std::string_view text, std::initializer_list<std::int32_t> ints = {}) {
    const std::vector<std::int32_t> v(ints);
    checked_write(ctx_, "READSP", rc_.nftab.NF16, sr_layout("READSP", "A,20I5"), text, v);
  }

  // The end of the reading after an error: the last lines read, IERR := 1. The report takes the scratch
  // copy's unit, the message unit, the lines read and the cause, in the reader's own argument order.
  bool fail(std::int32_t cause) {
    frame::INPERR(fc_, rc_.nftab.NF26, rc_.nftab.NF16, ctx_.line_count, cause);
    rc_.IERR = 1;
    return false;
  }

  // The read error at a location: a line that could not be read, or one that TERLAN.INP could not give
  // (the copy was cut there by a failed read).
  bool read_failed(std::int32_t location) {
    message("FORMAT ERROR AT LOCATION =", {location});
    return fail(kCauseReadError);
  }

  // A text line of 80 characters.
  bool text(std::int32_t location, platform::FixedText<80>& line) {
    const std::int32_t status = fc_.io.read_fmt(rc_.nftab.NF26, "(A80)", platform::in_items(line));
    if (status == platform::iostat::kEndOfFile && ctx_.input_copy.cut_at(ctx_.line_count)) return read_failed(location);
    if (status == platform::iostat::kEndOfFile) {
      message("END-OF-FILE AT LOCATION = ", {location});
      return fail(kCauseEndOfFile);
    }
    if (status != platform::iostat::kOk) return read_failed(location);
    ++ctx_.line_count;
    return true;
  }

  bool skip(std::int32_t location) {
    platform::FixedText<80> line;
    return text(location, line);
  }

  // A logical line of n values through LINERD; the line counter advances by its physical lines.
  bool values(std::int32_t location, std::int32_t n) {
    std::int32_t expected = n;
    std::int32_t records = 0;
    const frame::ValueLine outcome = frame::read_value_line(fc_, ctx_.input_copy, ctx_.line_count, expected, location,
                                                            rc_.nftab.NF26, rc_.nftab.NF16, line_.span(), values_,
                                                            records);
    ctx_.line_count += records;
    if (outcome == frame::ValueLine::CutCopy) return read_failed(location);
    if (outcome == frame::ValueLine::LinerdError) {
      message("ERROR FROM SR/LINERD AT LOCATION = ", {location});
      return fail(kCauseLinerd);
    }
    return true;
  }

  double real(std::int32_t k) const { return values_[static_cast<std::size_t>(k - 1)]; }
  // Value k times a unit factor, refused as the read error at the location when the product is no longer
  // a finite number (a level of 1e308 times a length factor of 10 would otherwise enter the run as
  // infinity).
  bool scaled(std::int32_t location, std::int32_t k, double factor, double& v) {
    const double product = real(k) * factor;
    if (!std::isfinite(product)) return read_failed(location);
    v = product;
    return true;
  }
  std::int32_t integer(std::int32_t k) const { return frame::nint(real(k)); }

  bool one_real(std::int32_t location, double& v) {
    if (!values(location, 1)) return false;
    v = real(1);
    return true;
  }
  bool one_integer(std::int32_t location, std::int32_t& v) {
    if (!values(location, 1)) return false;
    v = integer(1);
    return true;
  }

  // A rule violation: the message, then the report with cause 4.
  bool reject(std::string_view text, std::initializer_list<std::int32_t> ints) {
    message(text, ints);
    return fail(kCauseValue);
  }

  // The blank line that opens a section, then its heading line.
  bool section(std::int32_t location, std::string_view name) {
    platform::FixedText<80> line;
    if (!text(location, line)) return false;
    if (!line.is_blank()) {
      const std::string quoted = "\"" + std::string(name) + "\"";
      checked_write(ctx_, "READSP", rc_.nftab.NF16, sr_layout("READSP", "'NO BLANK LINE AT START OF ',A/1X,A"), quoted,
                    line.trimmed());
      return fail(kCauseValue);
    }
    return skip(location);
  }

  // A text line trimmed from its first to its last non-blank character, at most `limit` characters.
  // A longer text is refused rather than cut, so that a cut directory or name can never address another
  // file.
  bool trimmed_text(std::int32_t location, std::size_t limit, std::string& out) {
    platform::FixedText<80> line;
    if (!text(location, line)) return false;
    const std::int32_t first = frame::FSTCHR(line.view());
    out.clear();
    if (first > 0) {
      const std::int32_t last = frame::LENTRM(line.view());
      out = std::string(line.view().substr(static_cast<std::size_t>(first - 1),
                                           static_cast<std::size_t>(last - first + 1)));
    }
    if (out.size() > limit) {
      checked_write(ctx_, "READSP", rc_.nftab.NF16,
                    sr_layout("READSP", "'TEXT TOO LONG AT LOCATION =',I5/'  LENGTH,MAX=',2I5"),
                    location, static_cast<std::int32_t>(out.size()), static_cast<std::int32_t>(limit));
      return fail(kCauseValue);
    }
    return true;
  }

  // " WARNING FROM SR/READSP :  " + text and the integers (I5 each), after an empty line, on NF16.
  void warning(std::string_view text, std::initializer_list<std::int32_t> ints) {
    const std::vector<std::int32_t> v(ints);
    checked_write(ctx_, "READSP", rc_.nftab.NF16, warning_layout("READSP", "' ',A,20I5"), text, v);
  }

  void note(std::string_view layout, std::string_view text) {
    checked_write(ctx_, "READSP", rc_.nftab.NF16, layout, text);
  }

 private:
  TerlanContext& ctx_;
  RUNCOM& rc_;
  frame::FrameContext& fc_;
  platform::FixedText<640> line_;
  std::array<double, 52> values_{};
};

// Copies NF5 to NF26 without comment lines, up to the end marker "END" in columns 1-3. The title line is
// always copied and is never taken for the end marker. A read of NF5 that fails ends the copy and is kept
// with it, so that the reader reports it where it reaches it. Every line of the copy is checked as it is
// written, and so is the rewind that completes it: a copy that could not be written is reported as the
// write failure it is, with its status (which becomes IERR), never later as an end of file in the user's
// intact input. Answers false after that report.
bool copy_without_comments(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t status = frame::copy_without_comments(ctx.fc.io, rc.nftab.NF5, rc.nftab.NF26,
                                                           frame::TitleLine::AlwaysCopied, ctx.input_copy);
  if (status == 0) return true;
  checked_write(ctx, "READSP", rc.nftab.NF16,
                sr_layout("READSP", "'WRITE ERROR ON UNIT',I5,'  IERR=',I5"), rc.nftab.NF26, status);
  rc.IERR = status;
  return false;
}

bool read_control(InputPass& in, RUNCOM& rc) {
  if (!in.section(100, "CONTROL SECTION")) return false;
  if (!in.one_real(105, rc.FFORCE)) return false;
  if (rc.FFORCE < rc.EPS) rc.FFORCE = 1.0;
  if (!in.one_real(110, rc.FLENGT)) return false;
  if (rc.FLENGT < rc.EPS) rc.FLENGT = 1.0;
  if (!in.one_integer(115, rc.NPH)) return false;
  if (rc.NPH < 1 || rc.NPH > rc.MAXPIL) return in.reject("NUMBER OF PILES   NPH,MAX=", {rc.NPH, rc.MAXPIL});
  if (!in.one_integer(120, rc.NLPH)) return false;
  if (rc.NLPH < 0 || rc.NLPH > rc.NPH) {
    return in.reject("NUMBER OF LOADED PILES  NLPH,NPH=", {rc.NLPH, rc.NPH});
  }
  std::int32_t jack = 0;
  if (!in.one_integer(125, jack)) return false;
  if (jack == 10 || jack == 11) {
    rc.LNEWSH = true;
    rc.JACK = jack - 10;
    in.note(sr_layout("READSP", "'JACK SET TO 10 OR 11 =>  ',A/18X,'SHEAR DEFORMATION.'"),
            "'NEW' 'CORRECT' CALCULATION OF PILE");
  } else {
    rc.LNEWSH = false;
    rc.JACK = jack;
    in.note(sr_layout("READSP", "'JACK SET TO 0 OR 1 =>  ',A/18X,'SHEAR DEFORMATION.'"),
            "'OLD' APPROXIMATE CALCULATION OF PILE");
  }
  if (rc.JACK != 0 && rc.JACK != 1) return in.reject("JACKET CODE =", {rc.JACK});
  if (!in.one_integer(126, rc.LOAPIL)) return false;
  if (rc.LOAPIL != 0 && rc.LOAPIL != 1) return in.reject("LOAD FROM WODRIX CODE =", {rc.LOAPIL});
  if (!in.one_integer(130, rc.LAYER)) return false;
  if (rc.LAYER < 1 || rc.LAYER > rc.MAXLAY) return in.reject("SOIL LAYERS   LAYER,MAX=", {rc.LAYER, rc.MAXLAY});
  if (!in.one_integer(135, rc.NSDSP)) return false;
  if (rc.NSDSP < 0 || rc.NSDSP > rc.MAXSDS) {
    return in.reject("SOIL DISPL LEVELS   NSDSP,MAX=", {rc.NSDSP, rc.MAXSDS});
  }
  if (!in.one_integer(140, rc.NUMVEC)) return false;
  if (rc.NUMVEC < 1 || rc.NUMVEC > rc.MAXVEC) {
    return in.reject("LOAD VECTORS   NUMVEC,MAX=", {rc.NUMVEC, rc.MAXVEC});
  }
  if (!in.one_integer(145, rc.ISTART)) return false;
  {
    const bool valid = rc.ISTART >= 0 && rc.ISTART / 10 <= 1 && rc.ISTART % 10 <= 2;
    if (!valid) return in.reject("ISTART CODE =", {rc.ISTART});
  }
  if (!in.one_integer(150, rc.ISECM)) return false;
  if (rc.ISECM != 0 && rc.ISECM != 1) return in.reject("ISECM CODE =", {rc.ISECM});
  if (!in.one_integer(155, rc.IPRT1)) return false;
  if (!in.one_integer(160, rc.JECHO)) return false;
  if (rc.JECHO < 0 || rc.JECHO > 1) {
    in.warning("JECHO =", {rc.JECHO});
    rc.JECHO = rc.JECHO < 1 ? 0 : 1;
  }
  if (!in.values(165, 5)) return false;
  for (std::int32_t j = 1; j <= 5; ++j) rc.MISC(j) = in.integer(j);
  return true;
}

// Names and form of the interface files (locations 167 to 169) and their joined paths.
bool read_interface_files(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!in.section(166, "NAME AND TYPE OF MATRIX INT. FILE")) return false;
  std::string directory, name, form;
  if (!in.trimmed_text(167, kDirectoryLength, directory)) return false;
  if (!in.trimmed_text(168, kDirectoryLength, name)) return false;
  if (!in.trimmed_text(169, kFormLength, form)) return false;
  rc.MFDIR = directory;
  rc.TFDIR = directory;
  rc.MFNAME = name.empty() ? std::string("M21") : name;
  rc.MFFORM = form.empty() ? std::string("UNFORMATTED") : form;
  if (rc.MFFORM == "FORMATTED") {
    rc.MFEXT = ".JXT";
  } else if (rc.MFFORM == "UNFORMATTED") {
    rc.MFEXT = ".JXB";
  } else if (rc.MFFORM == "FELDOK") {
    rc.MFEXT = ".JXD";
  } else {
    const MessageLine text1("FORMAT OF MATRIX INTERF. FILE IS NOT 'FORMATTED'/'UNFORMATTED' OR");
    const MessageLine text2("'FELDOK', WHICH IT SHOULD BE. SPECIFIED: " + form);
    ERRWRN(ctx.fc, "READSP", text1, text2, {}, {}, 0, -1);
    return in.fail(kCauseValue);
  }
  frame::FILNAM(rc.MFDIR, rc.MFNAME, rc.MFEXT, rc.MFPATH.span());
  if (rc.JACK == 1) {
    in.note(sr_layout("READSP", "'MATRIX INTERFACE FILE NAME: ',A"), rc.MFPATH.trimmed());
  }
  rc.TFNAME = "T1";
  rc.TFEXT = ".FEM";
  rc.TFFORM = "FORMATTED";
  frame::FILNAM(rc.TFDIR, rc.TFNAME, rc.TFEXT, rc.TFPATH.span());
  rc.NOPOS = true;
  return true;
}

// Angles, offsets and direction cosines of the pile group (locations 171 to 177).
bool read_position(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t nf16 = rc.nftab.NF16;
  if (!in.section(170, "POSITION OF TERLAN/PILE GROUP")) return false;
  if (!in.one_real(171, rc.ALFA)) return false;
  if (!in.one_real(172, rc.BETA)) return false;
  if (!in.one_real(173, rc.DELTAX)) return false;
  if (!in.one_real(174, rc.DELTAY)) return false;
  if (!in.one_real(174, rc.DELTAZ)) return false;
  for (std::int32_t i = 1; i <= 3; ++i) {
    if (!in.values(174 + i, 3)) return false;
    for (std::int32_t j = 1; j <= 3; ++j) rc.COS(i, j) = in.real(j);
  }
  const bool alfa = std::fabs(rc.ALFA) >= kSmallSingle;
  const bool beta = std::fabs(rc.BETA) >= kSmallSingle;
  bool cosines = false;
  for (const double c : rc.COS.storage()) cosines = cosines || std::fabs(c) >= kSmallSingle;
  const bool angles = alfa || beta;
  if (alfa && beta) {
    checked_write(ctx, "READSP", nf16,
                  sr_layout("READSP", "'BOTH ALFA AND BETA FOR SUPERSTRUCTURE SPECIFIED',2F8.5"), rc.ALFA, rc.BETA);
    return in.fail(kCauseValue);
  }
  if (angles && cosines) {
    checked_write(ctx, "READSP", nf16,
                  sr_layout("READSP", "'BOTH ALFA/BETA, AND DIRCOS SPECIFIED FOR SUPERSTRUCTURE'/"
                  "16X,'THE DIRECTION COSINES ARE USED'"));
  } else if (!cosines) {
    if (!angles) {
      rc.ALFA = 180.0;
      checked_write(ctx, "READSP", nf16,
                    sr_layout("READSP", "'NEITHER ALFA/BETA, NOR DIRCOS SPECIFIED FOR SUPERSTRUCTURE'/"
                    "18X,'ALFA= 180.0 DEGR. USED AS DEFAULT.'//", 2));
    }
    const double a = rc.ALFA * rc.PI / 180.0;
    const double b = rc.BETA * rc.PI / 180.0;
    rc.COS(1, 1) = std::cos(b);
    rc.COS(1, 2) = std::sin(b) * std::sin(a);
    rc.COS(1, 3) = std::sin(b) * std::cos(a);
    rc.COS(2, 1) = 0.0;
    rc.COS(2, 2) = std::cos(a);
    rc.COS(2, 3) = -std::sin(a);
    rc.COS(3, 1) = -std::sin(b);
    rc.COS(3, 2) = std::cos(b) * std::sin(a);
    rc.COS(3, 3) = std::cos(b) * std::cos(a);
  }
  rc.NOPOS = false;
  return true;
}

// Interaction code, distance and the scour lines (locations 205 to 220 + k).
bool read_interaction(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!in.section(200, "INTERACTION AND PILE SCOUR")) return false;
  if (!in.one_integer(205, rc.INTER)) return false;
  if (rc.INTER < -2 || rc.INTER > 2) return in.reject("INTERACTION CODE INTER =", {rc.INTER});
  if (!in.values(210, 1)) return false;
  if (!in.scaled(210, 1, rc.FLENGT, rc.DISTIN)) return false;
  if (!in.skip(215)) return false;
  rc.SCOUR = kNoScour;
  for (std::int32_t k = 1;; ++k) {
    if (!in.values(220 + k, 3)) return false;
    const std::int32_t first = in.integer(1);
    const std::int32_t last = in.integer(2);
    double level = in.real(3);
    // A level that is no longer finite once scaled is refused with the line's message.
    if (first < 1 || last > rc.NPH || first > last || (k == 1 && first != 1) || !std::isfinite(level * rc.FLENGT)) {
      checked_write(ctx, "READSP", rc.nftab.NF16,
                    sr_layout("READSP", "'PILE SCOUR LINE ',I2,' :',2I5,F10.4"), k, first, last, level);
      return in.fail(kCauseValue);
    }
    level *= rc.FLENGT;
    for (std::int32_t p = first; p <= last; ++p) ctx.pforce.SCOURL(p) = level;
    rc.SCOUR = std::min(rc.SCOUR, level);
    if (last == rc.NPH) break;
  }
  return true;
}

// Single point forces (locations 305 to 320 + k).
bool read_point_forces(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  PFORCE& pf = ctx.pforce;
  if (!in.section(300, "POINT FORCES SECTION")) return false;
  if (!in.one_integer(305, rc.IFRC)) return false;
  // A negative count is refused like one above the limit: it would otherwise pass as "no forces".
  if (rc.IFRC < 0 || rc.IFRC > rc.MAXFRC) return in.reject("POINT FORCES   IFRC,MAX=", {rc.IFRC, rc.MAXFRC});
  if (!in.skip(310)) return false;
  for (std::int32_t k = 1; k <= rc.IFRC; ++k) {
    if (!in.values(320 + k, 7)) return false;
    const std::int32_t number = in.integer(1);
    if (number != k) return in.reject("POINT FORCES SEQUENCE ", {k, number});
    const std::int32_t location = 320 + k;
    if (!in.scaled(location, 2, rc.FLENGT, pf.PFX(k)) || !in.scaled(location, 3, rc.FLENGT, pf.PFY(k)) ||
        !in.scaled(location, 4, rc.FLENGT, pf.PFZ(k)) || !in.scaled(location, 5, rc.FFORCE, pf.PFFX(k)) ||
        !in.scaled(location, 6, rc.FFORCE, pf.PFFY(k)) || !in.scaled(location, 7, rc.FFORCE, pf.PFFZ(k))) {
      return false;
    }
    if (pf.PFZ(k) < rc.SCOUR - rc.EPS) {
      for (const std::int32_t unit : {rc.nftab.NF14, rc.nftab.NF16}) {
        if (!ctx.fc.io.is_open(unit)) continue;
        checked_write(ctx, "READSP", unit,
                      warning_layout("READSP", "'POINT FORCES Z-LEVEL :'/"
                      "' FORCE, Z-LEV, SOIL SURF =',I5,2F13.3"),
                      k, pf.PFZ(k), rc.SCOUR);
      }
    }
  }
  return true;
}

// Accelerations and the load vector lines (locations 405 to 420 + k), then the heading of the increments.
bool read_load_application(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!in.section(400, "LOAD APPLICATION SECTION")) return false;
  if (!in.values(405, 3)) return false;
  rc.ACCX = in.real(1);
  rc.ACCY = in.real(2);
  rc.ACCZ = in.real(3);
  if (!in.skip(410)) return false;
  for (std::int32_t k = 1; k <= rc.NUMVEC; ++k) {
    if (!in.values(420 + k, 6)) return false;
    const std::int32_t number = in.integer(1);
    LoadVector& lv = ctx.lvtab(k);
    lv.NUMINC = in.integer(2);
    lv.KEEP = in.integer(3);
    for (std::int32_t j = 1; j <= 3; ++j) lv.VECFAC[static_cast<std::size_t>(j - 1)] = in.real(3 + j);
    if (number != k) return in.reject("LOAD VECTOR LINES SEQUENCE ", {k, number});
    if (lv.NUMINC < 1 || lv.NUMINC > kMaxIncrements) {
      return in.reject("LOAD VECTOR INCRMNTS  N,NUMINC,MAX=", {k, lv.NUMINC, kMaxIncrements});
    }
    if (lv.KEEP != 0 && lv.KEEP != 1) return in.reject("LOAD VECTOR KEEP CODE   N,KEEP=", {k, lv.KEEP});
  }
  return in.skip(500);
}

bool initial_read(InputPass& in, TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!copy_without_comments(ctx)) return false;
  ctx.line_count = 0;
  if (!in.text(100, rc.TITLE)) return false;
  return read_control(in, rc) && read_interface_files(in, ctx) && read_position(in, ctx) &&
         read_interaction(in, ctx) && read_point_forces(in, ctx) && read_load_application(in, ctx);
}

bool increment_read(InputPass& in, TerlanContext& ctx, std::int32_t LC, std::int32_t INC) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t k = ++ctx.increment_lines;
  if (!in.values(600 + k, 14)) return false;
  const std::int32_t vector = in.integer(1);
  rc.INCRD = in.integer(2);
  rc.MAXIT = in.integer(3);
  rc.IPRT2 = in.integer(4);
  rc.IPRT3 = in.integer(5);
  rc.NPTRC = in.integer(6);
  rc.QTOT = in.real(7);
  for (std::int32_t j = 6; j <= 11; ++j) rc.MISC(j) = in.integer(3 + j);
  if (!in.scaled(600 + k, 8, rc.FLENGT, rc.CONV)) return false;
  if (vector != LC || rc.INCRD != INC) {
    checked_write(ctx, "READSP", rc.nftab.NF16,
                  sr_layout("READSP", "'LOAD INCREMENT LINE SEQUENCE ERROR'/' VECTOR,INCR=',2I5,"
                  "'   EXPECTED VALUES=',2I5"),
                  vector, rc.INCRD, LC, INC);
    return in.fail(kCauseValue);
  }
  if (rc.MAXIT < 0 || rc.MAXIT > kMaxIterations) return in.reject("LOAD INCREMENT LINE   MAXIT=", {rc.MAXIT});
  // A negative trace pile is refused like one beyond the last pile: no pile has that number.
  if (rc.NPTRC < 0 || rc.NPTRC > rc.NPH) {
    return in.reject("LOAD INCREMENT LINE   NPRTC,MAX=", {rc.NPTRC, rc.NPH});
  }
  if (rc.CONV < kSmallSingle) {
    rc.CONV = kDefaultConv;
    checked_write(ctx, "READSP", rc.nftab.NF16, warning_layout("READSP", "'\"CONV\" CHANGED TO  ',F8.5"), rc.CONV);
  }
  return true;
}

// After an error on an increment line other than the very first one, a run without restart file gets a
// new one, so that the driver can store the values computed so far.
void open_restart_after_error(TerlanContext& ctx, std::int32_t LC, std::int32_t INC) {
  RUNCOM& rc = ctx.rc();
  if (rc.ISTART != 0 || (LC <= 1 && INC <= 1)) return;
  std::int32_t status = 0;
  frame::OPNSEQ(ctx.fc, rc.nftab.NF17, "", "RESTART", ".17", "NEW", "UNFORMATTED", status);
  if (status == 0) {
    ctx.nf17_open = true;
    ctx.nf17_read_only = false;
    return;
  }
  rc.IERR = status;
  checked_write(ctx, "READSP", rc.nftab.NF16,
                sr_layout("READSP", "'FILE \"RESTART.17\" NOT POSSIBLE TO OPEN. THEREFORE RESTART'/"
                "18X,'AFTER FORMAT ERROR WITH CALCULATED VALUES FROM THIS RUN IS'/"
                "18X,'NOT POSSIBLE. IERR=',I5"),
                status);
}

}  // namespace

void READSP(TerlanContext& ctx, std::int32_t LC, std::int32_t INC) {
  RUNCOM& rc = ctx.rc();
  rc.PI = 3.141592653589793;
  InputPass in(ctx);
  if (LC == 0) {
    if (initial_read(in, ctx)) {
      ctx.increment_lines = 0;
      rc.IERR = 0;
    }
    return;
  }
  if (!increment_read(in, ctx, LC, INC)) open_restart_after_error(ctx, LC, INC);
}

}  // namespace terlan
