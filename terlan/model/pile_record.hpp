// The pile record PILREC and the blocked record service of the analysis' work files.
// PILREC keeps the whole state of one pile: 302 32-bit integers followed by 14118 64-bit reals. Every field
// has a named 1-based offset in its part; arrays of several components per node or element keep the
// components together (component first), so field F(k, n) of c components lies at kF + c(n-1) + k-1.
// Nodes run 1..101 from the head, elements 1..100. Every index is checked in every build.
// A record is moved by SPEED_DA in blocks of B 4-byte words (B = 64 on unit 11, else 256): ceil(NUMI / B)
// integer blocks followed by ceil(NUMR / (B/2)) real blocks, each little-endian; the last block of each part
// is filled up with zeros. A pile record takes 2 + 111 = 113 direct-access records. The blocks of one call
// move together, as one run of direct-access records (one system call): on a host of the file's order
// straight between the file and the caller's two arrays, elsewhere through a block area of the run
// (TerlanContext::record_blocks) that keeps the largest record moved so far.
// The interaction file, which each pass reads through in order, is read ahead: one view of the file (a
// mapping of a scratch file, see IoContext::view_direct) takes up to 16 MiB of records from the one asked
// for, never beyond where the file ends at that moment, and the reads after it take their blocks from there
// (RecordReadAhead); where no view can be had (a named file, which is never mapped, or a mapping the system
// refuses), one read of the system takes up to 256 KiB into an area. The records are read, counted and
// checked as the reads of the record service that each call would have made, in the same order: a read
// ahead that fails at a record holds the records before it and gives its status to the call whose blocks
// reach it, as if that call had read it.
// A file that ends before a record a read asks for (cut short by another program, or an earlier run's file
// of a smaller model) is found at the call that reaches its end; SPEED_DA's line for it on the message log
// is followed by a line that names "MINDL.11" and says that the file is shorter than the run expects.
// A run of records written one after another (write_speed_records) goes to the file in one call of the
// record service, with the checks, statuses, pointer and messages of one SPEED_DA write per record.
// IRECPT keeps per unit 1..99 the number of the next direct-access record, initially 1.
// Failure: SPEED_DA returns its status in IERR and reports every one but 0 on the message log (5 to 8 never
// occur):
//   1                           an operation outside 1..4
//   2                           nothing to move
//   10                          a backspace to a pointer that is not positive (the pointer keeps it)
//   4, 9                        the first block that fails, of the integer or of the real part, is at the
//                               end of the file
//   sign(s) x (|s| + 100000),   the first block that fails, of the integer or of the real part, has any
//   sign(s) x (|s| + 1000000)   other status s of the record service
// The blocks before the one that fails are moved (and, on reading, their values are in the caller's
// arrays), that block and the ones after it are not, as if each block moved by itself. BACSPACE_DA gives -1
// for a pointer that is no longer positive. Neither ends the run; the callers do. A caller's array shorter
// than its count is a fault of the program and ends the run as an index outside a table does.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <span>
#include <vector>

#include "platform/one_based.hpp"

namespace terlan {

struct TerlanContext;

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
// The head condensation of the pile (written by the head stiffness, kept between its two passes). The
// lateral transfer values take the lateral components in the order 1, 2, 4, 5; matrices column by column.
inline constexpr std::int32_t kHTRA = 9473;      // 4: axial transfer
inline constexpr std::int32_t kHTRT = 9477;      // 4: torsional transfer
inline constexpr std::int32_t kHK = 9481;        // 6 x 6: head stiffness in pile axes
inline constexpr std::int32_t kHL = 9517;        // 6: head load correction in pile axes
inline constexpr std::int32_t kHTRLU0 = 9523;    // 4: lateral head displacements at zero tip values
inline constexpr std::int32_t kHTRLF0 = 9527;    // 4: lateral head forces at zero tip values
inline constexpr std::int32_t kHTRLA = 9531;     // 4 x 4: head displacements per unit tip value
inline constexpr std::int32_t kHTRLB = 9547;     // 4 x 4: head forces per unit tip value
inline constexpr std::int32_t kHTRLAINV = 9563;  // 4 x 4: the inverse of HTRLA, up to 9578
// Real positions 8458-8559, 9166-9169 and 9579-14118 hold no field and stay zero. They are part of the
// record all the same: the interface output file INTERF.15 exports raw records, so their zeros go out
// with it.

// The components k of an element's end forces ELFRES(k, e) and ELFINC(k, e): each force at the element's
// first end (towards the head), then at its second, in the order shear 1, shear 2, axial force, moment 1,
// moment 2, torsion.
namespace endforce {
inline constexpr std::int32_t kShear1First = 1, kShear1Second = 2, kShear2First = 3, kShear2Second = 4;
inline constexpr std::int32_t kAxialFirst = 5, kAxialSecond = 6;
inline constexpr std::int32_t kMoment1First = 7, kMoment1Second = 8, kMoment2First = 9, kMoment2Second = 10;
inline constexpr std::int32_t kTorsionFirst = 11, kTorsionSecond = 12;
inline constexpr std::int32_t kCount = 12;  // the components of one element
}  // namespace endforce

struct PILREC {
  std::int32_t& I(std::int32_t p) { return ints_(p); }
  std::int32_t I(std::int32_t p) const { return ints_(p); }
  double& R(std::int32_t p) { return reals_(p); }
  double R(std::int32_t p) const { return reals_(p); }

  std::span<std::int32_t, kNUMI> ints() { return std::span<std::int32_t, kNUMI>(ints_.storage().data(), kNUMI); }
  std::span<const std::int32_t, kNUMI> ints() const {
    return std::span<const std::int32_t, kNUMI>(ints_.storage().data(), kNUMI);
  }
  std::span<double, kNUMR> reals() { return std::span<double, kNUMR>(reals_.storage().data(), kNUMR); }
  std::span<const double, kNUMR> reals() const {
    return std::span<const double, kNUMR>(reals_.storage().data(), kNUMR);
  }

  // Zero everywhere again. The record is cleared once per pile and then filled and written at once, so its
  // pages stay in use: only the pieces that are not zero already are written, where giving the pages back
  // would cost two faults per page at its next read and write.
  void clear() {
    platform::clear_nonzero(ints_.storage().data(), ints_.storage().size_bytes());
    platform::clear_nonzero(reals_.storage().data(), reals_.storage().size_bytes());
  }

  // One accessor per field; the field's own index range is checked before the position is formed.
  std::int32_t& LAYNOD(std::int32_t n) { return I(kLAYNOD + field<kMaxNodes>("LAYNOD", n)); }
  std::int32_t LAYNOD(std::int32_t n) const { return I(kLAYNOD + field<kMaxNodes>("LAYNOD", n)); }
  std::int32_t& ICRSEL(std::int32_t n) { return I(kICRSEL + field<kMaxElements>("ICRSEL", n)); }
  std::int32_t ICRSEL(std::int32_t n) const { return I(kICRSEL + field<kMaxElements>("ICRSEL", n)); }
  std::int32_t& IDIANO(std::int32_t n) { return I(kIDIANO + field<kMaxNodes>("IDIANO", n)); }
  std::int32_t IDIANO(std::int32_t n) const { return I(kIDIANO + field<kMaxNodes>("IDIANO", n)); }
  double& DIAEL(std::int32_t n) { return R(kDIAEL + field<kMaxElements>("DIAEL", n)); }
  double DIAEL(std::int32_t n) const { return R(kDIAEL + field<kMaxElements>("DIAEL", n)); }
  double& ELLEN(std::int32_t n) { return R(kELLEN + field<kMaxElements>("ELLEN", n)); }
  double ELLEN(std::int32_t n) const { return R(kELLEN + field<kMaxElements>("ELLEN", n)); }
  double& TEMPEL(std::int32_t n) { return R(kTEMPEL + field<kMaxElements>("TEMPEL", n)); }
  double TEMPEL(std::int32_t n) const { return R(kTEMPEL + field<kMaxElements>("TEMPEL", n)); }
  double& TIPSPR(std::int32_t n) { return R(kTIPSPR + field<6>("TIPSPR", n)); }
  double TIPSPR(std::int32_t n) const { return R(kTIPSPR + field<6>("TIPSPR", n)); }
  double& SPV1(std::int32_t k, std::int32_t n) { return R(kSPV1 + field<6, kMaxNodes>("SPV1", k, n)); }
  double SPV1(std::int32_t k, std::int32_t n) const { return R(kSPV1 + field<6, kMaxNodes>("SPV1", k, n)); }
  double& SPV2(std::int32_t k, std::int32_t n) { return R(kSPV2 + field<6, kMaxNodes>("SPV2", k, n)); }
  double SPV2(std::int32_t k, std::int32_t n) const { return R(kSPV2 + field<6, kMaxNodes>("SPV2", k, n)); }
  double& SPV3(std::int32_t k, std::int32_t n) { return R(kSPV3 + field<6, kMaxNodes>("SPV3", k, n)); }
  double SPV3(std::int32_t k, std::int32_t n) const { return R(kSPV3 + field<6, kMaxNodes>("SPV3", k, n)); }
  double& NDSRES(std::int32_t k, std::int32_t n) { return R(kNDSRES + field<6, kMaxNodes>("NDSRES", k, n)); }
  double NDSRES(std::int32_t k, std::int32_t n) const { return R(kNDSRES + field<6, kMaxNodes>("NDSRES", k, n)); }
  double& GAPND(std::int32_t n) { return R(kGAPND + field<kMaxNodes>("GAPND", n)); }
  double GAPND(std::int32_t n) const { return R(kGAPND + field<kMaxNodes>("GAPND", n)); }
  double& DMAXND(std::int32_t n) { return R(kDMAXND + field<kMaxNodes>("DMAXND", n)); }
  double DMAXND(std::int32_t n) const { return R(kDMAXND + field<kMaxNodes>("DMAXND", n)); }
  double& ELSTRS(std::int32_t n) { return R(kELSTRS + field<kMaxNodes>("ELSTRS", n)); }
  double ELSTRS(std::int32_t n) const { return R(kELSTRS + field<kMaxNodes>("ELSTRS", n)); }
  double& LATSIN(std::int32_t n) { return R(kLATSIN + field<kMaxNodes>("LATSIN", n)); }
  double LATSIN(std::int32_t n) const { return R(kLATSIN + field<kMaxNodes>("LATSIN", n)); }
  double& LATCOS(std::int32_t n) { return R(kLATCOS + field<kMaxNodes>("LATCOS", n)); }
  double LATCOS(std::int32_t n) const { return R(kLATCOS + field<kMaxNodes>("LATCOS", n)); }
  double& SOLRES(std::int32_t k, std::int32_t n) { return R(kSOLRES + field<4, kMaxNodes>("SOLRES", k, n)); }
  double SOLRES(std::int32_t k, std::int32_t n) const { return R(kSOLRES + field<4, kMaxNodes>("SOLRES", k, n)); }
  double& SDIMP(std::int32_t k, std::int32_t n) { return R(kSDIMP + field<3, kMaxNodes>("SDIMP", k, n)); }
  double SDIMP(std::int32_t k, std::int32_t n) const { return R(kSDIMP + field<3, kMaxNodes>("SDIMP", k, n)); }
  double& SDRES(std::int32_t k, std::int32_t n) { return R(kSDRES + field<3, kMaxNodes>("SDRES", k, n)); }
  double SDRES(std::int32_t k, std::int32_t n) const { return R(kSDRES + field<3, kMaxNodes>("SDRES", k, n)); }
  double& TORSTF(std::int32_t n) { return R(kTORSTF + field<kMaxNodes>("TORSTF", n)); }
  double TORSTF(std::int32_t n) const { return R(kTORSTF + field<kMaxNodes>("TORSTF", n)); }
  double& ELSINC(std::int32_t k, std::int32_t n) { return R(kELSINC + field<3, kMaxElements>("ELSINC", k, n)); }
  double ELSINC(std::int32_t k, std::int32_t n) const { return R(kELSINC + field<3, kMaxElements>("ELSINC", k, n)); }
  double& SOMOM1(std::int32_t n) { return R(kSOMOM1 + field<kMaxNodes>("SOMOM1", n)); }
  double SOMOM1(std::int32_t n) const { return R(kSOMOM1 + field<kMaxNodes>("SOMOM1", n)); }
  double& SOMOM2(std::int32_t n) { return R(kSOMOM2 + field<kMaxNodes>("SOMOM2", n)); }
  double SOMOM2(std::int32_t n) const { return R(kSOMOM2 + field<kMaxNodes>("SOMOM2", n)); }
  double& ELFRES(std::int32_t k, std::int32_t n) { return R(kELFRES + field<endforce::kCount, kMaxElements>("ELFRES", k, n)); }
  double ELFRES(std::int32_t k, std::int32_t n) const { return R(kELFRES + field<endforce::kCount, kMaxElements>("ELFRES", k, n)); }
  double& ELFINC(std::int32_t k, std::int32_t n) { return R(kELFINC + field<endforce::kCount, kMaxElements>("ELFINC", k, n)); }
  double ELFINC(std::int32_t k, std::int32_t n) const { return R(kELFINC + field<endforce::kCount, kMaxElements>("ELFINC", k, n)); }
  double& ELLOAD(std::int32_t k, std::int32_t n) { return R(kELLOAD + field<3, kMaxElements>("ELLOAD", k, n)); }
  double ELLOAD(std::int32_t k, std::int32_t n) const { return R(kELLOAD + field<3, kMaxElements>("ELLOAD", k, n)); }
  double& KLAT1(std::int32_t n) { return R(kKLAT1 + field<kMaxNodes>("KLAT1", n)); }
  double KLAT1(std::int32_t n) const { return R(kKLAT1 + field<kMaxNodes>("KLAT1", n)); }
  double& KLAT2(std::int32_t n) { return R(kKLAT2 + field<kMaxNodes>("KLAT2", n)); }
  double KLAT2(std::int32_t n) const { return R(kKLAT2 + field<kMaxNodes>("KLAT2", n)); }
  double& KAXL(std::int32_t n) { return R(kKAXL + field<kMaxNodes>("KAXL", n)); }
  double KAXL(std::int32_t n) const { return R(kKAXL + field<kMaxNodes>("KAXL", n)); }
  double& DSPOLD(std::int32_t k, std::int32_t n) { return R(kDSPOLD + field<6, kMaxNodes>("DSPOLD", k, n)); }
  double DSPOLD(std::int32_t k, std::int32_t n) const { return R(kDSPOLD + field<6, kMaxNodes>("DSPOLD", k, n)); }
  double& DSPNEW(std::int32_t k, std::int32_t n) { return R(kDSPNEW + field<6, kMaxNodes>("DSPNEW", k, n)); }
  double DSPNEW(std::int32_t k, std::int32_t n) const { return R(kDSPNEW + field<6, kMaxNodes>("DSPNEW", k, n)); }
  double& SDINC(std::int32_t k, std::int32_t n) { return R(kSDINC + field<3, kMaxNodes>("SDINC", k, n)); }
  double SDINC(std::int32_t k, std::int32_t n) const { return R(kSDINC + field<3, kMaxNodes>("SDINC", k, n)); }
  double& HTRA(std::int32_t k) { return R(kHTRA + field<4>("HTRA", k)); }
  double HTRA(std::int32_t k) const { return R(kHTRA + field<4>("HTRA", k)); }
  double& HTRT(std::int32_t k) { return R(kHTRT + field<4>("HTRT", k)); }
  double HTRT(std::int32_t k) const { return R(kHTRT + field<4>("HTRT", k)); }
  double& HK(std::int32_t i, std::int32_t j) { return R(kHK + field<6, 6>("HK", i, j)); }
  double HK(std::int32_t i, std::int32_t j) const { return R(kHK + field<6, 6>("HK", i, j)); }
  double& HL(std::int32_t i) { return R(kHL + field<6>("HL", i)); }
  double HL(std::int32_t i) const { return R(kHL + field<6>("HL", i)); }
  double& HTRLU0(std::int32_t k) { return R(kHTRLU0 + field<4>("HTRLU0", k)); }
  double HTRLU0(std::int32_t k) const { return R(kHTRLU0 + field<4>("HTRLU0", k)); }
  double& HTRLF0(std::int32_t k) { return R(kHTRLF0 + field<4>("HTRLF0", k)); }
  double HTRLF0(std::int32_t k) const { return R(kHTRLF0 + field<4>("HTRLF0", k)); }
  double& HTRLA(std::int32_t i, std::int32_t j) { return R(kHTRLA + field<4, 4>("HTRLA", i, j)); }
  double HTRLA(std::int32_t i, std::int32_t j) const { return R(kHTRLA + field<4, 4>("HTRLA", i, j)); }
  double& HTRLB(std::int32_t i, std::int32_t j) { return R(kHTRLB + field<4, 4>("HTRLB", i, j)); }
  double HTRLB(std::int32_t i, std::int32_t j) const { return R(kHTRLB + field<4, 4>("HTRLB", i, j)); }
  double& HTRLAINV(std::int32_t i, std::int32_t j) { return R(kHTRLAINV + field<4, 4>("HTRLAINV", i, j)); }
  double HTRLAINV(std::int32_t i, std::int32_t j) const { return R(kHTRLAINV + field<4, 4>("HTRLAINV", i, j)); }

 private:
  // The 0-based offset of a field's element within the field, laid out as a 1-based table of the field's
  // extents (component first); an index outside the field ends the run as for any table.
  template <std::int32_t... D, std::integral... N>
  static std::int32_t field(const char* name, N... idx) {
    static constexpr std::array<std::int32_t, sizeof...(D)> extents{D...};
    return static_cast<std::int32_t>(platform::table_offset(name, extents, idx...));
  }

  platform::OneBased<std::int32_t, kNUMI> ints_{"PILREC"};
  platform::OneBased<double, kNUMR> reals_{"PILREC"};
};

// The record pointer of the blocked work files: per unit 1..99 the next direct-access record, initially 1.
using RecordPointers = platform::OneBased<std::int32_t, 99>;
inline RecordPointers initial_record_pointers() {
  RecordPointers p("IRECPT");
  p.fill(1);
  return p;
}

// SPEED_DA's read-ahead of the interaction file (unit 11), which every pass reads from its first record to
// its last in order: a run of records taken in one call, from which the reads that follow take their blocks.
// It holds records first .. first + held - 1 whole from `at` on, taken from the file at the latest up to where
// the file ended when they were taken: in a view of the file that the record service gives (a mapping that
// never moves), else read into `area`. status is the record service's status for the record after them
// (0: it was not read). first is 0 when nothing is held. Every write, backspace and rewind of the unit and
// every status but 0 drops what is held, and with it the areas given up while records lent from them could
// still be in use (lent_areas), which are kept as spare areas for the reads after it; a reader that is done
// with the records it was lent gives them back in the same way.
// An area of the read-ahead: its bytes are not cleared when it is made, since every record is read into it
// before it is taken from there.
struct ReadAheadArea {
  std::unique_ptr<std::byte[]> bytes;
  std::size_t size = 0;
};
struct RecordReadAhead {
  ReadAheadArea area;  // records read, from a cache line of it on
  const std::byte* at = nullptr;
  std::int32_t first = 0;
  std::int32_t held = 0;
  std::int32_t status = 0;
  bool lent = false;  // a record was lent since `area` was last filled
  std::vector<ReadAheadArea> lent_areas;
  // The areas given up in the pass before the last drop, filled again in the next pass before any other
  // is made: a pass that reads the file through the system then costs no new memory after the first.
  std::vector<ReadAheadArea> spare_areas;
};

// Operation codes of SPEED_DA.
inline constexpr std::int32_t kSpeedWrite = 1, kSpeedRead = 2, kSpeedBackspace = 3, kSpeedRewind = 4;

// IWR 1 write, 2 read, 3 backspace by NUMI direct-access records, 4 rewind; NF the unit; NUMI and NUMR the
// counts of IARR and RARR (which must hold them); IERR the status.
void SPEED_DA(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
              std::span<std::int32_t> IARR, std::span<double> RARR, std::int32_t& IERR);
void REWIND_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t& IERR);
void BACSPACE_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t N, std::int32_t& IERR);

// One record of a run of writes: NUMI = ints.size() integers and NUMR = reals.size() reals, as SPEED_DA
// writes them.
struct SpeedRecord {
  std::span<const std::int32_t> ints;
  std::span<const double> reals;
};

// The records one after another from IRECPT(NF) on, written as SPEED_DA writes each (IWR 1), in one call of
// the record service (a few for a long run). All that is seen is as if SPEED_DA were called for each record
// in turn until one fails: the file holds the records before it and, of it, the blocks before the one that
// fails; IRECPT is where that call leaves it; its status is in IERR and its failure is on the message log
// exactly as SPEED_DA reports it (a record with nothing to move is refused as SPEED_DA refuses it, and the
// records after it are not written). Returns the number of records written whole: records.size() when IERR
// is 0, else the index of the record that failed.
std::size_t write_speed_records(TerlanContext& ctx, std::int32_t NF, std::span<const SpeedRecord> records,
                                std::int32_t& IERR);

// The next pile record of the file being read this pass (NFOLD) into ctx.pilrec; a failed read ends the run
// through pile_record_failed with the routine's name, the pile and the location.
void read_old_pile_record(TerlanContext& ctx, std::string_view routine, std::int32_t pile, std::int32_t location);

// Rewinds a pile data storage file; a rewind of an open work file cannot fail.
void rewind_pile_file(TerlanContext& ctx, std::int32_t unit);

}  // namespace terlan
