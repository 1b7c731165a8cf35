// The pile record PILREC and the blocked record service of the analysis' work files.
// PILREC keeps the whole state of one pile: 302 32-bit integers followed by 14118 64-bit reals. Every field
// has a named 1-based offset in its part; arrays of several components per node or element keep the
// components together (component first), so field F(k, n) of c components lies at kF + c(n-1) + k-1.
// Nodes run 1..101 from the head, elements 1..100. Every index is checked in every build.
// A record is moved by SPEED_DA in blocks of B 4-byte words (B = 64 on unit 11, else 256): ceil(NUMI / B)
// integer blocks followed by ceil(NUMR / (B/2)) real blocks, each little-endian; the last block of each part
// is filled up with zeros. A pile record takes 2 + 111 = 113 direct-access records.
// IRECPT keeps per unit 1..99 the number of the next direct-access record, initially 1.
// Failure: SPEED_DA returns its status in IERR (0 success) and reports every error on the message log;
// BACSPACE_DA gives -1 for a pointer that is no longer positive. Neither ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace terlan {

struct TerlanContext;

namespace detail {
// An index outside a table is a fault of the program: the run ends with an internal-error message.
[[noreturn]] inline void index_fault(const char* table, std::int64_t index) {
  std::fprintf(stderr, " *** INTERNAL ERROR *** INDEX %lld OUTSIDE TABLE %s\n", static_cast<long long>(index),
               table);
  std::abort();
}
inline std::int32_t checked(std::int32_t i, std::int32_t first, std::int32_t last, const char* table) {
  if (i < first || i > last) index_fault(table, i);
  return i;
}
}  // namespace detail

inline constexpr std::int32_t kNUMI = 302, kNUMR = 14118;
inline constexpr std::int32_t kMaxNodes = 101, kMaxElements = 100;

// Offsets of the integer part.
inline constexpr std::int32_t kLAYNOD = 1;    // 101: soil layer of each node
inline constexpr std::int32_t kICRSEL = 102;  // 100: cross-section number of each element
inline constexpr std::int32_t kIDIANO = 202;  // 101: p-y diameter number of each node

// Offsets of the real part.
inline constexpr std::int32_t kDIAEL = 1;      // 100: element diameters
inline constexpr std::int32_t kELLEN = 101;    // 100: element lengths
inline constexpr std::int32_t kTEMPEL = 201;   // 100: element temperature strains
inline constexpr std::int32_t kTIPSPR = 301;   // 6: tip springs
inline constexpr std::int32_t kSPV1 = 307;     // 6 x 101: special node values, springs
inline constexpr std::int32_t kSPV2 = 913;     // 6 x 101: loads
inline constexpr std::int32_t kSPV3 = 1519;    // 6 x 101: given soil displacements
inline constexpr std::int32_t kNDSRES = 2125;  // 6 x 101: resulting node displacements
inline constexpr std::int32_t kGAPND = 2731;   // 101: gap per node
inline constexpr std::int32_t kDMAXND = 2832;  // 101: largest lateral displacement per node
inline constexpr std::int32_t kELSTRS = 2933;  // 101: combined element stress
inline constexpr std::int32_t kLATSIN = 3034;  // 101: direction of lateral movement per node
inline constexpr std::int32_t kLATCOS = 3135;  // 101
inline constexpr std::int32_t kSOLRES = 3236;  // 4 x 101: resulting soil reactions
inline constexpr std::int32_t kSDIMP = 3640;   // 3 x 101: imposed soil displacements
inline constexpr std::int32_t kSDRES = 3943;   // 3 x 101: resulting soil displacements
inline constexpr std::int32_t kTORSTF = 4246;  // 101: torsional soil stiffness per node
inline constexpr std::int32_t kELSINC = 4347;  // 3 x 100: soil force increments per element
inline constexpr std::int32_t kSOMOM1 = 4647;  // 101: second order moment terms per node
inline constexpr std::int32_t kSOMOM2 = 4748;  // 101
inline constexpr std::int32_t kELFRES = 4849;  // 12 x 100: resulting element end forces
inline constexpr std::int32_t kELFINC = 6049;  // 12 x 100: incremental element end forces
inline constexpr std::int32_t kELLOAD = 7249;  // 3 x 100: distributed element loads
inline constexpr std::int32_t kKLAT1 = 7549;   // 101: spring stiffnesses per node
inline constexpr std::int32_t kKLAT2 = 7650;   // 101
inline constexpr std::int32_t kKAXL = 7751;    // 101
inline constexpr std::int32_t kDSPOLD = 7852;  // 6 x 101: node displacements of the previous pass
inline constexpr std::int32_t kDSPNEW = 8560;  // 6 x 101: node displacements of the current pass
inline constexpr std::int32_t kSDINC = 9170;   // 3 x 101: incremental soil displacements
inline constexpr std::int32_t kWORK = 9473;    // the work values of the solution, up to the end

struct PILREC {
  std::int32_t& I(std::int32_t p) { return ints_[index(p, kNUMI, "PILREC integers")]; }
  std::int32_t I(std::int32_t p) const { return ints_[index(p, kNUMI, "PILREC integers")]; }
  double& R(std::int32_t p) { return reals_[index(p, kNUMR, "PILREC reals")]; }
  double R(std::int32_t p) const { return reals_[index(p, kNUMR, "PILREC reals")]; }

  std::span<std::int32_t, kNUMI> ints() { return ints_; }
  std::span<const std::int32_t, kNUMI> ints() const { return ints_; }
  std::span<double, kNUMR> reals() { return reals_; }
  std::span<const double, kNUMR> reals() const { return reals_; }

  void clear() {
    ints_.fill(0);
    reals_.fill(0.0);
  }

  // One accessor per field; the field's own index range is checked before the position is formed.
  std::int32_t& LAYNOD(std::int32_t n) { return I(kLAYNOD + field(n, kMaxNodes, "LAYNOD") - 1); }
  std::int32_t LAYNOD(std::int32_t n) const { return I(kLAYNOD + field(n, kMaxNodes, "LAYNOD") - 1); }
  std::int32_t& ICRSEL(std::int32_t n) { return I(kICRSEL + field(n, kMaxElements, "ICRSEL") - 1); }
  std::int32_t ICRSEL(std::int32_t n) const { return I(kICRSEL + field(n, kMaxElements, "ICRSEL") - 1); }
  std::int32_t& IDIANO(std::int32_t n) { return I(kIDIANO + field(n, kMaxNodes, "IDIANO") - 1); }
  std::int32_t IDIANO(std::int32_t n) const { return I(kIDIANO + field(n, kMaxNodes, "IDIANO") - 1); }
  double& DIAEL(std::int32_t n) { return R(kDIAEL + field(n, kMaxElements, "DIAEL") - 1); }
  double DIAEL(std::int32_t n) const { return R(kDIAEL + field(n, kMaxElements, "DIAEL") - 1); }
  double& ELLEN(std::int32_t n) { return R(kELLEN + field(n, kMaxElements, "ELLEN") - 1); }
  double ELLEN(std::int32_t n) const { return R(kELLEN + field(n, kMaxElements, "ELLEN") - 1); }
  double& TEMPEL(std::int32_t n) { return R(kTEMPEL + field(n, kMaxElements, "TEMPEL") - 1); }
  double TEMPEL(std::int32_t n) const { return R(kTEMPEL + field(n, kMaxElements, "TEMPEL") - 1); }
  double& TIPSPR(std::int32_t n) { return R(kTIPSPR + field(n, 6, "TIPSPR") - 1); }
  double TIPSPR(std::int32_t n) const { return R(kTIPSPR + field(n, 6, "TIPSPR") - 1); }
  double& SPV1(std::int32_t k, std::int32_t n) { return R(at(kSPV1, k, n, 6, kMaxNodes, "SPV1")); }
  double SPV1(std::int32_t k, std::int32_t n) const { return R(at(kSPV1, k, n, 6, kMaxNodes, "SPV1")); }
  double& SPV2(std::int32_t k, std::int32_t n) { return R(at(kSPV2, k, n, 6, kMaxNodes, "SPV2")); }
  double SPV2(std::int32_t k, std::int32_t n) const { return R(at(kSPV2, k, n, 6, kMaxNodes, "SPV2")); }
  double& SPV3(std::int32_t k, std::int32_t n) { return R(at(kSPV3, k, n, 6, kMaxNodes, "SPV3")); }
  double SPV3(std::int32_t k, std::int32_t n) const { return R(at(kSPV3, k, n, 6, kMaxNodes, "SPV3")); }
  double& NDSRES(std::int32_t k, std::int32_t n) { return R(at(kNDSRES, k, n, 6, kMaxNodes, "NDSRES")); }
  double NDSRES(std::int32_t k, std::int32_t n) const { return R(at(kNDSRES, k, n, 6, kMaxNodes, "NDSRES")); }
  double& GAPND(std::int32_t n) { return R(kGAPND + field(n, kMaxNodes, "GAPND") - 1); }
  double GAPND(std::int32_t n) const { return R(kGAPND + field(n, kMaxNodes, "GAPND") - 1); }
  double& DMAXND(std::int32_t n) { return R(kDMAXND + field(n, kMaxNodes, "DMAXND") - 1); }
  double DMAXND(std::int32_t n) const { return R(kDMAXND + field(n, kMaxNodes, "DMAXND") - 1); }
  double& ELSTRS(std::int32_t n) { return R(kELSTRS + field(n, kMaxNodes, "ELSTRS") - 1); }
  double ELSTRS(std::int32_t n) const { return R(kELSTRS + field(n, kMaxNodes, "ELSTRS") - 1); }
  double& LATSIN(std::int32_t n) { return R(kLATSIN + field(n, kMaxNodes, "LATSIN") - 1); }
  double LATSIN(std::int32_t n) const { return R(kLATSIN + field(n, kMaxNodes, "LATSIN") - 1); }
  double& LATCOS(std::int32_t n) { return R(kLATCOS + field(n, kMaxNodes, "LATCOS") - 1); }
  double LATCOS(std::int32_t n) const { return R(kLATCOS + field(n, kMaxNodes, "LATCOS") - 1); }
  double& SOLRES(std::int32_t k, std::int32_t n) { return R(at(kSOLRES, k, n, 4, kMaxNodes, "SOLRES")); }
  double SOLRES(std::int32_t k, std::int32_t n) const { return R(at(kSOLRES, k, n, 4, kMaxNodes, "SOLRES")); }
  double& SDIMP(std::int32_t k, std::int32_t n) { return R(at(kSDIMP, k, n, 3, kMaxNodes, "SDIMP")); }
  double SDIMP(std::int32_t k, std::int32_t n) const { return R(at(kSDIMP, k, n, 3, kMaxNodes, "SDIMP")); }
  double& SDRES(std::int32_t k, std::int32_t n) { return R(at(kSDRES, k, n, 3, kMaxNodes, "SDRES")); }
  double SDRES(std::int32_t k, std::int32_t n) const { return R(at(kSDRES, k, n, 3, kMaxNodes, "SDRES")); }
  double& TORSTF(std::int32_t n) { return R(kTORSTF + field(n, kMaxNodes, "TORSTF") - 1); }
  double TORSTF(std::int32_t n) const { return R(kTORSTF + field(n, kMaxNodes, "TORSTF") - 1); }
  double& ELSINC(std::int32_t k, std::int32_t n) { return R(at(kELSINC, k, n, 3, kMaxElements, "ELSINC")); }
  double ELSINC(std::int32_t k, std::int32_t n) const { return R(at(kELSINC, k, n, 3, kMaxElements, "ELSINC")); }
  double& SOMOM1(std::int32_t n) { return R(kSOMOM1 + field(n, kMaxNodes, "SOMOM1") - 1); }
  double SOMOM1(std::int32_t n) const { return R(kSOMOM1 + field(n, kMaxNodes, "SOMOM1") - 1); }
  double& SOMOM2(std::int32_t n) { return R(kSOMOM2 + field(n, kMaxNodes, "SOMOM2") - 1); }
  double SOMOM2(std::int32_t n) const { return R(kSOMOM2 + field(n, kMaxNodes, "SOMOM2") - 1); }
  double& ELFRES(std::int32_t k, std::int32_t n) { return R(at(kELFRES, k, n, 12, kMaxElements, "ELFRES")); }
  double ELFRES(std::int32_t k, std::int32_t n) const { return R(at(kELFRES, k, n, 12, kMaxElements, "ELFRES")); }
  double& ELFINC(std::int32_t k, std::int32_t n) { return R(at(kELFINC, k, n, 12, kMaxElements, "ELFINC")); }
  double ELFINC(std::int32_t k, std::int32_t n) const { return R(at(kELFINC, k, n, 12, kMaxElements, "ELFINC")); }
  double& ELLOAD(std::int32_t k, std::int32_t n) { return R(at(kELLOAD, k, n, 3, kMaxElements, "ELLOAD")); }
  double ELLOAD(std::int32_t k, std::int32_t n) const { return R(at(kELLOAD, k, n, 3, kMaxElements, "ELLOAD")); }
  double& KLAT1(std::int32_t n) { return R(kKLAT1 + field(n, kMaxNodes, "KLAT1") - 1); }
  double KLAT1(std::int32_t n) const { return R(kKLAT1 + field(n, kMaxNodes, "KLAT1") - 1); }
  double& KLAT2(std::int32_t n) { return R(kKLAT2 + field(n, kMaxNodes, "KLAT2") - 1); }
  double KLAT2(std::int32_t n) const { return R(kKLAT2 + field(n, kMaxNodes, "KLAT2") - 1); }
  double& KAXL(std::int32_t n) { return R(kKAXL + field(n, kMaxNodes, "KAXL") - 1); }
  double KAXL(std::int32_t n) const { return R(kKAXL + field(n, kMaxNodes, "KAXL") - 1); }
  double& DSPOLD(std::int32_t k, std::int32_t n) { return R(at(kDSPOLD, k, n, 6, kMaxNodes, "DSPOLD")); }
  double DSPOLD(std::int32_t k, std::int32_t n) const { return R(at(kDSPOLD, k, n, 6, kMaxNodes, "DSPOLD")); }
  double& DSPNEW(std::int32_t k, std::int32_t n) { return R(at(kDSPNEW, k, n, 6, kMaxNodes, "DSPNEW")); }
  double DSPNEW(std::int32_t k, std::int32_t n) const { return R(at(kDSPNEW, k, n, 6, kMaxNodes, "DSPNEW")); }
  double& SDINC(std::int32_t k, std::int32_t n) { return R(at(kSDINC, k, n, 3, kMaxNodes, "SDINC")); }
  double SDINC(std::int32_t k, std::int32_t n) const { return R(at(kSDINC, k, n, 3, kMaxNodes, "SDINC")); }

 private:
  static std::size_t index(std::int32_t p, std::int32_t size, const char* table) {
    return static_cast<std::size_t>(detail::checked(p, 1, size, table) - 1);
  }
  static std::int32_t field(std::int32_t n, std::int32_t count, const char* table) {
    return detail::checked(n, 1, count, table);
  }
  static std::int32_t at(std::int32_t first, std::int32_t k, std::int32_t n, std::int32_t components,
                         std::int32_t count, const char* table) {
    detail::checked(k, 1, components, table);
    detail::checked(n, 1, count, table);
    return first + components * (n - 1) + k - 1;
  }

  std::array<std::int32_t, kNUMI> ints_{};
  std::array<double, kNUMR> reals_{};
};

// The record pointer of the blocked work files: per unit 1..99 the next direct-access record, initially 1.
struct RecordPointers {
  static constexpr std::int32_t kUnits = 99;
  std::array<std::int32_t, kUnits> pointer = make_initial();
  std::int32_t& operator()(std::int32_t nf) { return pointer[slot(nf)]; }
  std::int32_t operator()(std::int32_t nf) const { return pointer[slot(nf)]; }

 private:
  static std::size_t slot(std::int32_t nf) {
    return static_cast<std::size_t>(detail::checked(nf, 1, kUnits, "IRECPT") - 1);
  }
  static constexpr std::array<std::int32_t, kUnits> make_initial() {
    std::array<std::int32_t, kUnits> a{};
    a.fill(1);
    return a;
  }
};

// Operation codes of SPEED_DA.
inline constexpr std::int32_t kSpeedWrite = 1, kSpeedRead = 2, kSpeedBackspace = 3, kSpeedRewind = 4;

// IWR 1 write, 2 read, 3 backspace by NUMI direct-access records, 4 rewind; NF the unit; NUMI and NUMR the
// counts of IARR and RARR (which must hold them); IERR the status.
void SPEED_DA(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
              std::span<std::int32_t> IARR, std::span<double> RARR, std::int32_t& IERR);
void REWIND_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t& IERR);
void BACSPACE_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t N, std::int32_t& IERR);

}  // namespace terlan
