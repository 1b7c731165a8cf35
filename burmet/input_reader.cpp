// Input reader of the soil-curve generator: the comment-free copy, the label line and the first four
// sections (CONTROL, MATERIAL COEFFICIENTS, PILE DIAMETER AND GROUP EFFECTS, SOIL SURFACE AND GROUND
// WATER); sections 5 to 15 are read by READG2 and READG3.
#include "burmet/input_reader.hpp"

#include <string>

#include "burmet/constants.hpp"
#include "burmet/input_lines.hpp"
#include "burmet/listing.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_copy.hpp"
#include "frame/numbers.hpp"
#include "gencommon/linrpt.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"

namespace burmet {

namespace {

constexpr std::string_view kRoutine = "READGE";
constexpr std::string_view kBlankText = " **** SR/READ : NO BLANK LINE AT START OF ";
constexpr std::int32_t kStopNoReport = -1;  // reported already; no line report

// Copies BURMET.INP without comment lines, the "END" line and what follows into BURMET.TMP (an "END" title
// line ends the copy too), and notes in the context's InputCopy how many lines the copy holds and how the
// reading of BURMET.INP ended. Returns the status of a failed write of the copy (0 when the copy is whole):
// such a copy lacks lines of an intact input, so it is reported as the write failure it is (unit and status)
// and nothing is read from it.
std::int32_t copy_without_comments(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  const std::int32_t status =
      frame::copy_without_comments(ctx.fc.io, s.NFINP, s.NFTMP, frame::TitleLine::MayEndCopy, ctx.input_copy);
  if (status != 0) unit_write_error(ctx, kRoutine, s.NFTMP, status);
  return status;
}

template <class... A>
void msg(BurmetContext& ctx, std::string_view layout, const A&... a) {
  ctx.fc.io.write(ctx.solctl.NFMSG, layout, a...);
}

std::int32_t control_section(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  if (const auto c = rd.open_section(200, "CONTROL SECTION", 1); c != kReadOk) return c;
  if (const auto c = rd.value(215, s.FORFAC); c != kReadOk) return c;
  if (s.FORFAC < s.EPS) s.FORFAC = 1.0;
  if (const auto c = rd.value(220, s.LENFAC); c != kReadOk) return c;
  if (s.LENFAC < s.EPS) s.LENFAC = 1.0;
  const double sf = s.FORFAC / s.LENFAC / s.LENFAC;

  // Each value is converted as soon as it is read, so that a value the factors make non-finite is
  // reported on its own line; the counts and switches are not converted.
  const std::int32_t locations[] = {225, 230, 235, 240, 245, 250, 252, 255, 260, 265, 270};
  double v[11] = {};
  for (std::size_t i = 0; i < 11; ++i) {
    if (const auto c = rd.value(locations[i], v[i]); c != kReadOk) return c;
    switch (locations[i]) {
      case 250: v[i] = v[i] * sf / s.LENFAC; break;
      case 252: v[i] = v[i] * sf; break;
      case 255: v[i] = v[i] * s.LENFAC; break;
      case 260: v[i] = v[i] * sf; break;
      default: continue;
    }
    if (const auto c = rd.check_scaled(locations[i], v[i]); c != kReadOk) return c;
  }
  s.NUMTYP = frame::nint(v[0]);
  s.NUMTQZ = frame::nint(v[1]);
  s.NUMLAY = frame::nint(v[2]);
  s.NUMDSP = frame::nint(v[3]);
  s.MIDBOT = frame::nint(v[4]);
  s.GAMWAT = v[5];
  s.ATMPRS = v[6];
  s.ZCYC = v[7];
  s.SUSTIF = v[8];
  s.JPRINT = frame::nint(v[9]);
  s.JECHO = frame::nint(v[10]);

  if (s.NUMTYP < 1 || s.NUMTYP > s.MAXTYP) {
    msg(ctx, "(/' **** SR/READGE : NUMTYP ERROR  NUMTYP,MAX=',2I5)", s.NUMTYP, s.MAXTYP);
    return kReadNotAccepted;
  }
  if (s.NUMTQZ < 1 || s.NUMTQZ > s.MAXTQZ) {
    msg(ctx, "(/' **** SR/READGE : NUMTQZ ERROR  NUMTQZ,MAX=',2I5)", s.NUMTQZ, s.MAXTQZ);
    return kReadNotAccepted;
  }
  if (s.NUMLAY < 1 || s.NUMLAY > s.MAXLAY) {
    msg(ctx, "(/' **** SR/READGE : NUMLAY ERROR  NUMLAY,MAX=',2I5)", s.NUMLAY, s.MAXLAY);
    return kReadNotAccepted;
  }
  if (s.NUMDSP < 0 || s.NUMDSP > s.MAXDSP) {
    msg(ctx, "(/' **** SR/READGE : NUMDSP ERROR  NUMDSP,MAX=',2I5)", s.NUMDSP, s.MAXDSP);
    return kReadNotAccepted;
  }
  if (s.MIDBOT != 1 && s.MIDBOT != 2) {
    msg(ctx, "(/' **** SR/READGE : MIDBOT ERROR  MIDBOT = ',I5)", s.MIDBOT);
    return kReadNotAccepted;
  }
  if (s.GAMWAT < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : GAMWAT ERROR  GAMWAT = ',F10.3)", s.GAMWAT);
    return kReadNotAccepted;
  }
  if (s.ATMPRS < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : ATMPRS ERROR  ATMPRS =',F10.3)", s.ATMPRS);
    return kReadNotAccepted;
  }
  if (s.SUSTIF < s.EPS || s.SUSTIF / s.ATMPRS > 10.0) {
    msg(ctx, "(/' **** WARNING FROM SR/READGE : SUSTIF = ',F10.3)", s.SUSTIF);
  }
  if (s.JPRINT < 0 || s.JPRINT > 2) {
    msg(ctx, "(/' **** WARNING FROM SR/READGE : JPRINT =',I5)", s.JPRINT);
    s.JPRINT = s.JPRINT < 1 ? 0 : 2;
  }
  if (s.JECHO < 0 || s.JECHO > 1) {
    msg(ctx, "(/' **** WARNING FROM SR/READGE : JECHO =',I5)", s.JECHO);
    s.JECHO = s.JECHO < 1 ? 0 : 1;
  }
  return kReadOk;
}

std::int32_t material_section(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  if (const auto c = rd.open_section(300, "MATERIAL COEFFICIENTS SECTION", 1); c != kReadOk) return c;
  if (const auto c = rd.value(305, s.SFTPHI); c != kReadOk) return c;
  if (const auto c = rd.value(310, s.SFSU); c != kReadOk) return c;
  if (const auto c = rd.value(315, s.SFSKF); c != kReadOk) return c;
  if (const auto c = rd.value(320, s.SFSIGT); c != kReadOk) return c;
  if (s.SFTPHI < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : SFTPHI ERROR  SFTPHI =',F10.3)", s.SFTPHI);
    return kReadNotAccepted;
  }
  if (s.SFSU < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : SFSU ERROR  SFSU =',F10.3)", s.SFSU);
    return kReadNotAccepted;
  }
  if (s.SFSKF < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : SFSKF ERROR  SFSKF =',F10.3)", s.SFSKF);
    return kReadNotAccepted;
  }
  if (s.SFSIGT < s.EPS) {
    msg(ctx, "(/' **** SR/READGE : SFSIGT ERROR  SFSIGT =',F10.3)", s.SFSIGT);
    return kReadNotAccepted;
  }
  return kReadOk;
}

std::int32_t diameter_section(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  const double sf = s.FORFAC / s.LENFAC / s.LENFAC;
  if (const auto c = rd.open_section(400, "PILE DIAMETER AND GROUP EFFECTS", 1); c != kReadOk) return c;
  double v = 0.0;
  if (const auto c = rd.value(405, v); c != kReadOk) return c;
  s.NUMDIA = frame::nint(v);
  if (s.NUMDIA > s.MAXDIA) {
    msg(ctx, "(/' **** SR/READGE : NUMDIA,MAXDIA=',2I5)", s.NUMDIA, s.MAXDIA);
    return kStopNoReport;
  }
  // A count below 1 goes to LINERD as it stands (0: the numbers of one physical line; negative: LINERD
  // takes the count from the line); the count error follows after the section.
  std::int32_t n = s.NUMDIA;
  if (const auto c = rd.value_line(410, n); c != kReadOk) return c;
  for (std::int32_t k = 1; k <= s.NUMDIA; ++k) {
    s.DIAM(k) = rd.val(static_cast<std::size_t>(k));
    if (const auto c = rd.scale(410, s.DIAM(k), s.LENFAC); c != kReadOk) return c;
  }
  if (const auto c = rd.scaled_value(415, sf, s.ESOL0); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(420, sf / s.LENFAC, s.ESOL1); c != kReadOk) return c;
  if (const auto c = rd.value(425, s.POSAVR); c != kReadOk) return c;

  if (s.NUMDIA < 1) {
    msg(ctx, "(/' **** SR/READGE : NUMDIA ERROR  NUMDIA,MAX=',2I5)", s.NUMDIA, s.MAXDIA);
    return kReadNotAccepted;
  }
  for (std::int32_t k = 2; k <= s.NUMDIA; ++k) {
    if (!(s.DIAM(k) - s.DIAM(k - 1) > s.EPS)) {
      msg(ctx, "(/' **** SR/READGE : DIAM SEQUENCE ERROR',2F10.3)", s.DIAM(k - 1), s.DIAM(k));
      return kReadNotAccepted;
    }
  }
  if (s.ESOL1 < -s.EPS) {
    msg(ctx, "(/' **** SR/READGE : ESOL0,ESOL1 ERROR',2F10.3)", s.ESOL0, s.ESOL1);
    return kReadNotAccepted;
  }
  if (s.POSAVR < -s.EPS || s.POSAVR > kSp0p50001) {
    msg(ctx, "(/' **** SR/READGE : POSAVR ERROR',F10.3)", s.POSAVR);
    return kReadNotAccepted;
  }
  return kReadOk;
}

std::int32_t surface_section(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  const double sf = s.FORFAC / s.LENFAC / s.LENFAC;
  if (const auto c = rd.open_section(500, "SOIL SURFACE AND GROUND WATER", 1); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(505, s.LENFAC, s.ZSURF); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(510, s.LENFAC, s.SCRGEN); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(515, s.LENFAC, s.SCRLOC); c != kReadOk) return c;
  if (const auto c = rd.value(520, s.SCRSLP); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(525, s.LENFAC, s.ZWATER); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(530, sf / s.LENFAC, s.GAMPWP); c != kReadOk) return c;

  if (s.SCRGEN < -s.EPS || s.SCRLOC < -s.EPS || s.SCRLOC - s.SCRGEN < -s.EPS) {
    msg(ctx, "(/' **** SR/READGE : SCRGEN,SCRLOC ERROR',2F10.3)", s.SCRGEN, s.SCRLOC);
    return kReadNotAccepted;
  }
  if (s.SCRSLP > kSp89p9 || s.SCRSLP < -s.EPS || (s.SCRLOC - s.SCRGEN > s.EPS && s.SCRSLP < kSp0p1)) {
    msg(ctx, "(/' **** SR/READGE : LOCAL SCOUR SLOPE ERROR',F10.3)", s.SCRSLP);
    return kReadNotAccepted;
  }
  if (s.GAMPWP < -s.EPS || s.GAMPWP > kSp2p1 * s.GAMWAT) {
    msg(ctx, "(/' **** SR/READGE : GAMPWP,GAMMAW ERROR',2F10.3)", s.GAMPWP, s.GAMWAT);
    return kReadNotAccepted;
  }
  return kReadOk;
}

std::int32_t read_all(BurmetContext& ctx, std::int32_t& RDMODE, std::int32_t& ISLOT0, std::int32_t& LINCNT) {
  auto& s = ctx.solctl;
  SectionReader rd(ctx, kRoutine, kBlankText, LINCNT);
  LINCNT = 0;
  std::string label;
  if (const auto c = rd.text_line(200, label); c != kReadOk) return c;
  s.LABEL = label;
  if (const auto c = control_section(ctx, rd); c != kReadOk) return c;
  if (const auto c = material_section(ctx, rd); c != kReadOk) return c;
  if (const auto c = diameter_section(ctx, rd); c != kReadOk) return c;
  if (const auto c = surface_section(ctx, rd); c != kReadOk) return c;
  s.IERR = 0;
  READG2(ctx, RDMODE, LINCNT);
  if (s.IERR != 0) return s.IERR;
  READG3(ctx, RDMODE, ISLOT0, LINCNT);
  return s.IERR;
}

}  // namespace

void READGE(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  std::int32_t RDMODE = kRdModeLinerd;
  std::int32_t ISLOT0 = s.MAXSLT / 2 + 1;
  std::int32_t LINCNT = 0;
  if (copy_without_comments(ctx) != 0) {
    s.IERR = 1;
    return;
  }
  const std::int32_t code = read_all(ctx, RDMODE, ISLOT0, LINCNT);
  if (code == kStopNoReport) {
    s.IERR = 1;
    return;
  }
  if (code != kReadOk) gencommon::LINRPT(ctx.fc, s.NFTMP, s.NFMSG, LINCNT, code);
  s.IERR = code != kReadOk ? 1 : 0;
}

}  // namespace burmet
