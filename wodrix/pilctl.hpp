// Control area of the pile-model generator: units, error flag, constants and limits, the values of the
// CONTROL SECTION, the text buffers and the model arrays of materials, cross sections, segment types,
// piles, nodes, elements and special-node rows.
// Invariants: every array is a platform::OneBased table named as the area names it, 1-based with the
//   first index varying fastest, reached only through its accessor, which checks each index in every
//   build; a fresh PILCTL holds the start values of the run (all arrays zero, units and limits as the
//   control routine sets them), so a fresh object is the reset.
// Failure: none here; the routines that fill the area report through IERR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/input_copy.hpp"
#include "frame/section_columns.hpp"
#include "gencommon/runtim.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace frame {
struct FrameContext;
}

namespace wodrix {

inline constexpr std::int32_t kMaxPil = 100;
inline constexpr std::int32_t kMaxCrs = 100;
inline constexpr std::int32_t kMaxMat = 10;
inline constexpr std::int32_t kMaxSeg = 100;
inline constexpr std::int32_t kMaxElm = 100;
inline constexpr std::int32_t kMaxNod = 101;
inline constexpr std::int32_t kMaxSgp = 50;
inline constexpr std::int32_t kMaxSpc = 500;

// Codes of the special pile node rows.
inline constexpr std::int32_t kSpecSpring = 1;
inline constexpr std::int32_t kSpecLoad = 2;
inline constexpr std::int32_t kSpecSoilDispl = 3;
inline constexpr std::int32_t kSpecTemperature = 4;

// The columns of the 15-value section row written to the pile data file.
namespace seccol = frame::seccol;

// The seven given values of a section input row (SECINP).
namespace secinp {
inline constexpr std::int32_t kDiameter = 1;
inline constexpr std::int32_t kThickness = 2;
inline constexpr std::int32_t kAxial = 3;
inline constexpr std::int32_t kBending = 4;
inline constexpr std::int32_t kShear = 5;
inline constexpr std::int32_t kTorsion = 6;
inline constexpr std::int32_t kFluidWeight = 7;
}  // namespace secinp

struct PILCTL {
  // Units, error flag, line count.
  std::int32_t NFSTD = 5;
  std::int32_t NFMSG = 6;
  std::int32_t NFPILE = 7;
  std::int32_t NFLOAD = 9;
  std::int32_t NFINP = 11;
  std::int32_t NFTMP = 12;
  std::int32_t NFLIS = 13;
  std::int32_t IERR = 0;
  std::int32_t LINCNT = 0;

  // Constants and limits.
  double PI = 3.141592653589793;
  double EPS = 1.0e-10;
  std::int32_t MAXPIL = kMaxPil;
  std::int32_t MAXCRS = kMaxCrs;
  std::int32_t MAXMAT = kMaxMat;
  std::int32_t MAXSEG = kMaxSeg;
  std::int32_t MAXELM = kMaxElm;
  std::int32_t MAXNOD = kMaxNod;
  std::int32_t MAXSGP = kMaxSgp;
  std::int32_t MAXSPC = kMaxSpc;
  platform::FixedText<50> EXTXT = "NORMAL EXIT FROM WODRIX";

  // CONTROL SECTION and text buffers.
  double FORFAC = 0.0;
  double LENFAC = 0.0;
  std::int32_t NUMPIL = 0;
  std::int32_t NUMCRS = 0;
  std::int32_t NUMMAT = 0;
  std::int32_t NUMSEG = 0;
  std::int32_t NLOAD = 0;
  std::int32_t JPRINT = 0;
  std::int32_t JECHO = 0;
  std::int32_t NSPEC = 0;
  platform::FixedText<80> LABEL;
  platform::FixedText<640> LINBUF;

  // Materials.
  platform::OneBased<double, kMaxMat> EMOD{"EMOD"}, GMOD{"GMOD"}, SIGYLD{"SIGYLD"}, GAMMAT{"GAMMAT"},
      EPSTMP{"EPSTMP"};
  // Cross sections.
  platform::OneBased<std::int32_t, kMaxCrs> SECMAT{"SECMAT"};
  platform::OneBased<double, 7, kMaxCrs> SECINP{"SECINP"};
  platform::OneBased<double, seccol::kCount, kMaxCrs> SECROW{"SECROW"};
  // Segment types.
  platform::OneBased<std::int32_t, 2, kMaxSeg> SEGSEC{"SEGSEC"};
  platform::OneBased<double, kMaxSeg> SEGLEN{"SEGLEN"};
  platform::OneBased<std::int32_t, kMaxSeg> SEGNEL{"SEGNEL"};
  // Piles.
  platform::OneBased<std::int32_t, kMaxPil> NGEN{"NGEN"}, NSYM{"NSYM"};
  platform::OneBased<double, 3, kMaxPil> PHEAD{"PHEAD"}, PTIP{"PTIP"};
  platform::OneBased<std::int32_t, kMaxPil> NSEGP{"NSEGP"};
  platform::OneBased<std::int32_t, kMaxSgp, kMaxPil> SEGLST{"SEGLST"};
  platform::OneBased<std::int32_t, kMaxPil> ICTIP{"ICTIP"}, IFIX{"IFIX"}, NEL{"NEL"};
  // Nodes and elements.
  platform::OneBased<double, kMaxNod, kMaxPil> XNODE{"XNODE"}, YNODE{"YNODE"}, ZNODE{"ZNODE"}, TNODE{"TNODE"};
  platform::OneBased<std::int32_t, kMaxElm, kMaxPil> ISECEL{"ISECEL"};
  // Special pile node rows.
  platform::OneBased<std::int32_t, 4, kMaxSpc> SPCRNG{"SPCRNG"};
  platform::OneBased<std::int32_t, kMaxSpc> SPCCOD{"SPCCOD"};
  platform::OneBased<double, 6, kMaxSpc> SPCVAL{"SPCVAL"};
};

// The generator's run context: the frame's context and the control area (on the heap, it is large).
struct WodrixContext {
  explicit WodrixContext(frame::FrameContext& frame_context)
      : fc(frame_context), area(std::make_unique<PILCTL>()), pc(*area) {}
  WodrixContext(const WodrixContext&) = delete;
  WodrixContext& operator=(const WodrixContext&) = delete;

  frame::FrameContext& fc;
  std::unique_ptr<PILCTL> area;
  PILCTL& pc;
  gencommon::RunStamp stamp;  // start count of the run stamp

  // How the comment-free copy of WODRIX.INP ended (the lines it holds, the failed read that cut it).
  frame::InputCopy input_copy;
};

// Clears the pile arrays before the input is read: NSEGP, NEL, IFIX, ICTIP, every TNODE and SEGLST.
void INITPL(WodrixContext& wc);

}  // namespace wodrix
