// Listing BURMET.LIS: page header, summary of the layer data, curve pages and the soil displacement table.
#include "burmet/listing.hpp"

#include <array>
#include <string_view>

#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "gencommon/runtim.hpp"
#include "gencommon/write_error.hpp"

namespace burmet {

namespace {

// The position is the contract: indexes are 1-based and method_name_index computes or assigns
// them, so a moved entry relabels the curves. Each name is padded to six characters to fill the A6
// fields.
constexpr std::array<std::string_view, kMethodNames> kNames{
    " API84", " API87", " VRK80", "MANUAL", "LINEAR", "AUTO-1", "AUTO-2", "AUTO-3",
    " KRAFT", "ELAPLA", " ?????", "STATIC", "CYCLIC", " API93", "ISO-04", "MODMAT"};
constexpr std::int32_t kUnknownName = 11;
// These two entries are loading words rather than methods; they share the table so that
// method_name can serve both.
constexpr std::int32_t kStatic = 12;
constexpr std::int32_t kCyclic = 13;
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Fetches the current date and time into the record and writes the page header; the write's status.
std::int32_t page_header(BurmetContext& ctx, std::string_view release, std::array<std::int32_t, 6>& idt) {
  std::int32_t isec = 0;
  gencommon::RUNTIM(ctx.fc, ctx.runstamp, 0, 0, 0, isec, std::span<std::int32_t, 6>(idt));
  // A month outside 1 to 12 is taken as 1, which keeps the substr offset inside kMonths. Month 3
  // gives offset 6 and "MAR".
  const std::int32_t month = idt[1] >= 1 && idt[1] <= 12 ? idt[1] : 1;
  const std::string_view mon = kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3);
  return ctx.fc.io.write(ctx.solctl.NFLIS,
                         "(/'1'/' BURMET Output   Program Version = ',A11,5X,'Time = ',I2.2,'-',A3,'-',I4,2X,"
                         "I2.2,':',I2.2,':',I2.2)",
                         release, idt[2], mon, idt[0], idt[3], idt[4], idt[5]);
}

}  // namespace

// The general rule is code minus 95, so 101 gives 6, "AUTO-1". Codes the rule cannot place are
// overridden per curve kind, and what is still outside the table becomes unknown: 999 gives 904,
// then 11.
std::int32_t method_name_index(CurveKind kind, std::int32_t code) {
  std::int32_t index = code - 95;
  // Every code below 100, zero and negative ones included, prints as "MANUAL".
  if (code < 100) {
    index = 4;
  } else if (kind == CurveKind::PY) {
    if (code == 284) index = 1;
    if (code == 287) index = 2;
    if (code == 380) index = 3;
    if (code == 404) index = 15;
    if (code == 570) index = 16;
  } else {
    // Code 200 is the one whose name depends on the kind: " KRAFT" for TZ, "ELAPLA" for the
    // remaining kind.
    if (code == 200) index = kind == CurveKind::TZ ? 9 : 10;
    if (code == 293) index = 14;
  }
  // A code whose index falls outside the name table prints as unknown rather than reading past it.
  if (index < 1 || index > kMethodNames) index = kUnknownName;
  return index;
}

// The index is checked again because callers may pass one that did not come from
// method_name_index, as the loading words do.
std::string_view method_name(std::int32_t index) {
  if (index < 1 || index > kMethodNames) index = kUnknownName;
  return kNames[static_cast<std::size_t>(index - 1)];
}

namespace {

// The pages; the status of the first listing write that failed (0: all written). The pages end at that
// write, so that a listing cut short (a full disk, a file-size limit) is never taken for a whole one.
std::int32_t write_pages(BurmetContext& ctx, std::string_view release, std::array<std::int32_t, 6>& idt) {
  const auto& s = ctx.solctl;
  const auto& c = ctx.crvtab;
  auto& io = ctx.fc.io;
  const std::int32_t lis = s.NFLIS;
  std::int32_t st = 0;
  // Keeps the status of the latest write. Since every caller returns on true, st still holds the
  // failing write's status when it is returned.
  const auto failed = [&st](std::int32_t status) {
    st = status;
    return status != 0;
  };

  if (failed(page_header(ctx, release, idt))) return st;
  if (failed(io.write(
          lis,
          "(/1X,A80//' SUMMARY OF LAYER DATA'/1X,'*********************'//"
          "' LAY TYP ZBOTM     ZLAY     DEPTH      GAMEFF  PHIR  ','SURED   SIGZRES   DSIGZ   PY  TZ  QZ'/' ')",
          s.LABEL.view())))
    return st;
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    // The 0P before F5.1 is needed: a scale factor of 1P still in force would print an angle of
    // 35.0 as 350.0.
    if (failed(io.write(lis, "(I3,I4,3G10.3,1P,E9.2,0P,F5.1,1P,3E9.2,0P,3I4.3)", nl, s.LAYCOD(kLayTyp, nl), s.ZBOTM(nl),
                        s.ZLAY(nl), s.DEPTH(nl), s.GAMEFF(nl), s.PHIR(nl), s.SURED(nl), s.SIGZRES(nl), s.DSIGZ(nl),
                        s.LAYCOD(kLayPyCode, nl), s.LAYCOD(kLayTzCode, nl), s.LAYCOD(kLayQzCode, nl))))
      return st;
    // An empty line separates runs of equal soil type: types 1, 1, 2 give one after layer 2. The
    // test nl < NUMLAY comes first so that no layer beyond the last is looked up.
    const bool type_changes = nl < s.NUMLAY && s.LAYCOD(kLayTyp, nl + 1) != s.LAYCOD(kLayTyp, nl);
    if (type_changes && failed(io.write(lis, "(' ')"))) return st;
  }
  if (s.MIDBOT == 1 && failed(io.write(lis, "(/' P-Y AND T-Z DATA TO BE GENERATED AT LAYER MID POINT')"))) return st;
  if (s.MIDBOT == 2 && failed(io.write(lis, "(/' P-Y AND T-Z DATA TO BE GENERATED AT LAYER BOTTOM')"))) return st;
  // Below 2 the listing ends with the summary; the displacement table further down is left out
  // along with the curve pages.
  if (s.JPRINT < 2) return 0;

  // One page per pair, with the diameter as the outer loop: 2 diameters and 10 layers give 20
  // pages, each with a freshly fetched time.
  for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
    for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
      const std::int32_t typ = s.LAYCOD(kLayTyp, nl);
      if (failed(page_header(ctx, release, idt))) return st;
      if (failed(io.write(lis,
                          "(/1X,A80//' COMPLETE P-Y / T-Z / Q-Z RESULTS',3X,'LAYER:',I3,'  DEPTH:',G10.3,' DIAM:',"
                          "G10.3/1X,'********************************',14X,'ZBOTM:',G10.3)",
                          s.LABEL.view(), nl, s.DEPTH(nl), s.DIAM(nd), s.ZBOTM(nl))))
        return st;
      // A curve level less than ZCYC is labelled cyclic, an equal one static: with ZCYC 5.0, ZLAY
      // 3.0 is cyclic and 5.0 is static.
      const std::string_view loading = method_name(s.ZCYC > s.ZLAY(nl) ? kCyclic : kStatic);
      // BUILD_BRMT rejects a layer with both strengths above EPS, so the friction angle alone
      // decides. A layer with neither strength is listed as clay.
      if (s.PHIR(nl) > s.EPS) {
        if (failed(io.write(lis, "(/' SOIL TYPE : SAND   PHI =',F5.1,' DEGR   GAMEFF =',E11.4,3X,A6,' P-Y')",
                            s.PHIR(nl), s.GAMEFF(nl), loading)))
          return st;
      } else {
        if (failed(io.write(lis, "(/' SOIL TYPE : CLAY  SU =',E10.3,' GAMEFF =',E10.3,' EPS50 =',F6.4,2X,A6,' P-Y')",
                            s.SURED(nl), s.GAMEFF(nl), s.EPS50(typ), loading)))
          return st;
      }
      const std::int32_t py = s.LAYCOD(kLayPyCode, nl);
      const std::int32_t tz = s.LAYCOD(kLayTzCode, nl);
      const std::int32_t qz = s.LAYCOD(kLayQzCode, nl);
      if (failed(io.write(lis,
                          "(/10X,' PY-CODE=',I4.3,2X,A6,4X,'TZ-CODE=',I4.3,2X,A6,4X,'QZ-CODE=',I4.3,2X,A6//"
                          "'   POINT   PY-STRESS  PY-DISPLC    TZ-STRESS  TZ-DISPLC',4X,'QZ-STRESS  QZ-DISPLC'/' ')",
                          py, method_name(method_name_index(CurveKind::PY, py)), tz,
                          method_name(method_name_index(CurveKind::TZ, tz)), qz,
                          method_name(method_name_index(CurveKind::QZ, qz)))))
        return st;
      for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
        if (failed(io.write(lis, "(I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,E11.3)", k, c.PYSTR(k, nd, nl),
                            c.PYDSP(k, nd, nl), c.TZSTR(k, nd, nl), c.TZDSP(k, nd, nl), c.QZSTR(k, nd, nl),
                            c.QZDSP(k, nd, nl))))
          return st;
        // Empty lines before and after row kOriginSlot set it apart from the rows on either side.
        if ((k == kOriginSlot - 1 || k == kOriginSlot) && failed(io.write(lis, "(' ')"))) return st;
      }
    }
  }

  // NUMDSP may be 0, which READGE accepts; the page is then omitted rather than printed without
  // rows.
  if (s.NUMDSP > 0) {
    if (failed(page_header(ctx, release, idt))) return st;
    if (failed(
            io.write(lis,
                     "(/1X,A80//' GIVEN SOIL DISPLACEMENTS AND OPEN HOLE'/1X,'**************************************'//"
                     "' POINT  Z-LEVEL    DISPL-X     DISPL-Y','     DISPL-Z   OPEN HOLE DIAM')",
                     s.LABEL.view())))
      return st;
    for (std::int32_t m = 1; m <= s.NUMDSP; ++m) {
      if (failed(io.write(lis, "(I4,F11.3,1P,4E12.3)", m, s.ZDSP(m), s.DSPX(m), s.DSPY(m), s.DSPZ(m), s.HOLDIA(m))))
        return st;
    }
  }
  return 0;
}

}  // namespace

// Works on a copy of the date record, because each page header overwrites it; the caller's array
// stays unchanged. IERR is set to 1 on a failed write and otherwise left as it was.
void PRINT(BurmetContext& ctx, std::string_view release, std::string_view version,
           std::span<const std::int32_t, 6> idt_in) {
  static_cast<void>(version);  // not used
  std::array<std::int32_t, 6> idt{};
  for (std::size_t i = 0; i < idt.size(); ++i) idt[i] = idt_in[i];
  if (const std::int32_t st = write_pages(ctx, release, idt); st != 0) {
    unit_write_error(ctx, "PRINT", ctx.solctl.NFLIS, st);
    ctx.solctl.IERR = 1;
  }
}

// Reports on NFMSG, not on the unit that failed, and leaves IERR alone: PRINT and READGE each set
// it themselves.
void unit_write_error(BurmetContext& ctx, std::string_view routine, std::int32_t unit, std::int32_t status) {
  gencommon::write_error_report(ctx.fc.io, ctx.solctl.NFMSG, routine, unit, status);
}

}  // namespace burmet
