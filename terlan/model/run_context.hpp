// Run context of the analysis: the run-control area RUNCOM with its unit table NFTAB, the load-vector table
// LVTAB and the point forces and scour levels PFORCE, together with the clock state of the progress
// printer and the state of the restart unit.
// A fresh TerlanContext is the state at program start: every field zero or blank. TERLA1 fills the
// constants, the unit table and the limits; READSP fills the input values.
// Every table is a platform::OneBased table named as the area names it: 1-based, reached through its
// accessor only, which checks each index in every build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/input_copy.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/interface_state.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "platform/cio.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace frame {
struct FrameContext;
}

namespace terlan {

struct SOILCV;  // the soil curves of SOIL.10 (terlan/model/soil_data.hpp)

// The unit table: the 18 units NF5 to NF29 of the run.
struct NFTAB {
  std::int32_t NF5 = 0, NF7 = 0, NF8 = 0, NF9 = 0, NF10 = 0, NF11 = 0, NF12 = 0, NF13 = 0, NF14 = 0, NF15 = 0,
               NF16 = 0, NF17 = 0, NF18 = 0, NF19 = 0, NF26 = 0, NF27 = 0, NF28 = 0, NF29 = 0;
};

struct RUNCOM {
  // Real values.
  double ESOL0 = 0.0, ESOL1 = 0.0, POSAVR = 0.0;
  double PI = 0.0;
  double DISTIN = 0.0, QTOT = 0.0, CONV = 0.0, QINC = 0.0, SCOUR = 0.0;
  double ACCX = 0.0, ACCY = 0.0, ACCZ = 0.0;
  double QPREV = 0.0, FFORCE = 0.0, FLENGT = 0.0;
  double EPS = 0.0, ZERO = 0.0, ONE = 0.0;
  double EQERR = 0.0;  // the largest absolute residual of the last residual check of the interface equations
  platform::OneBased<double, 3> VFACT{"VFACT"};
  double ALFA = 0.0, BETA = 0.0, DELTAX = 0.0, DELTAY = 0.0, DELTAZ = 0.0;
  platform::OneBased<double, 3, 3> COS{"COS"};

  // Logicals and texts.
  bool NOPOS = false, LMFILE = false, LTFILE = false, LNEWSH = false;
  platform::FixedText<52> MFDIR, TFDIR;
  platform::FixedText<52> MFNAME, TFNAME;
  platform::FixedText<11> MFFORM, TFFORM;
  platform::FixedText<4> MFEXT, TFEXT;
  platform::FixedText<108> MFPATH, TFPATH;
  // The five 80-character texts at the head of the area: the run title, the two title lines of the load
  // routines and the two texts that follow them.
  platform::FixedText<80> TITLE, TITLE2, TITLE3, TEXT4, TEXT5;
  platform::FixedText<11> RELDAT;
  platform::FixedText<80> SSDESC;  // the superstructure description line
  platform::FixedText<80> PFDESC;  // the pile model description line of the T-file

  // Integers.
  std::int32_t NPH = 0, NLPH = 0, JACK = 0, LAYER = 0, NSDSP = 0, NUMVEC = 0, ISTART = 0, ISECM = 0, INTER = 0;
  platform::OneBased<std::int32_t, 11> MISC{"MISC"};
  NFTAB nftab;
  std::int32_t NUMINC = 0, IFRC = 0, NINC = 0, MAXIT = 0, IGROUP = 0, IPRT1 = 0, IPRT2 = 0, IPRT3 = 0;
  std::int32_t JECHO = 0, NPTRC = 0;
  platform::OneBased<std::int32_t, 100> NEL{"NEL"}, IFIX{"IFIX"}, ICTIP{"ICTIP"};
  std::int32_t NSUPRT = 0;
  platform::OneBased<std::int32_t, 100> ISUPPL{"ISUPPL"};
  std::int32_t NDUMMY = 0;
  platform::OneBased<std::int32_t, 100> IDUMMY{"IDUMMY"};
  std::int32_t NUMCRS = 0, IERR = 0, NFOLD = 0, NFNEW = 0, ICONV = 0, IT = 0, INCRD = 0;
  std::int32_t MODE = 0, SUBMODE = 0, IOPDA = 0, NUMI = 0, NUMR = 0, LVEC = 0, KEEP = 0, KZERO = 0;
  std::int32_t NUMDIA = 0, LOAPIL = 0, NPAGE = 0;
  // The print switch of the fixed interface loads: taken by LOAD from SUBMODE at the first load vector and
  // kept for the rest of the run.
  std::int32_t fixed_load_print = 0;
  std::int32_t MAXPIL = 0, MAXLAY = 0, MAXSDS = 0, MAXDIA = 0, MAXPTS = 0, MAXNOD = 0, MAXEL = 0, MAXCRS = 0,
               MAXVEC = 0, MAXFRC = 0;

  // Clock values of the latest RUNTRC call; the month abbreviation is taken at code 1.
  std::int32_t IYEAR = 0, IMONTH = 0, IDAY = 0, IHOUR = 0, IMIN = 0, ISEC = 0;
  platform::FixedText<3> MONTH;
};

// One load vector: number of increments, keep code, three load factors.
struct LoadVector {
  std::int32_t NUMINC = 0;
  std::int32_t KEEP = 0;
  std::array<double, 3> VECFAC{};
};

}  // namespace terlan

// An empty load vector is zero bytes: the table lies in zero pages and only the entries a run reads in are
// ever touched.
template <>
inline constexpr bool platform::zero_bytes_are_value<terlan::LoadVector> = true;

namespace terlan {

// The load-vector table of 5000 entries, on the heap.
using LVTAB = platform::OneBased<LoadVector, 5000>;

struct PFORCE {
  platform::OneBased<double, 45> PFX{"PFX"}, PFY{"PFY"}, PFZ{"PFZ"};
  platform::OneBased<double, 45> PFFX{"PFFX"}, PFFY{"PFFY"}, PFFZ{"PFFZ"};
  platform::OneBased<double, 100> SCOURL{"SCOURL"};
};

// Clock state of RUNTRC: elapsed seconds are counted on the monotonic clock from the first call.
struct RunClock {
  bool started = false;
  double start_seconds = 0.0;
  std::int64_t elapsed = 0;
};

// State of the solution that lives for the whole run outside the pile records.
// STIFF's two message counters (OVERSHOOT messages and stiffness messages), cleared at the first iteration
// of every increment line numbered 1, and the values of its last evaluation for the trace print; whether
// HEADST has printed its head-force mismatch warning (once per run).
struct SolutionState {
  std::int32_t NOVSHT = 0;
  std::int32_t NSTFWN = 0;
  bool head_force_warned = false;

  // STIFF's last evaluation, printed by its trace: the layer, the curve diameter number and the node
  // diameter, the new soil stress, the largest stress of the work curve (the smallest after an OVERSHOOT
  // message for a negative stress) and the initial stiffness. A node above the scour level evaluates
  // nothing, so its trace shows the values of the evaluation before it.
  std::int32_t STIFF_L = 0;
  std::int32_t STIFF_ND = 0;
  double STIFF_DM = 0.0;
  double STIFF_Q = 0.0;
  double STIFF_SMAX = 0.0;
  double STIFF_KINIT = 0.0;
  // Whether STIFF has warned of a work curve whose first segment has zero width, per curve kind (1 t-z,
  // 2 p-y, 3 q-z), curve diameter number and layer: each curve is reported once per run.
  platform::OneBased<std::uint8_t, 3, 50, 100> zero_width_warned{"ZERO_WIDTH_WARNED"};
};

// The pile record, the pile geometry, the cross-section table and the soil curves are on the heap, made
// zero with the context.
struct TerlanContext {
  explicit TerlanContext(frame::FrameContext& frame_context);
  ~TerlanContext();
  TerlanContext(const TerlanContext&) = delete;
  TerlanContext& operator=(const TerlanContext&) = delete;

  frame::FrameContext& fc;
  std::unique_ptr<RUNCOM> runcom;
  LVTAB lvtab{"LVTAB"};
  PFORCE pforce;
  RunClock clock;
  feldok::FileSystemContext fs;  // the data-handling library of this run
  feldok::ResultsContext results{fs};  // the results layer and toolkit over it (interface files)
  InterfaceRoute route;  // tables of the interface-file route (T-file model, M-file support matching)
  // Failure injection (tests): the heap work array of this name fails to allocate, as if memory ran out.
  std::string failing_allocation;
  std::unique_ptr<PILREC> pilrec;
  std::unique_ptr<PILGEO> pilgeo;
  std::unique_ptr<SECTAB> sectab;
  std::unique_ptr<SOILCV> soilcv;
  std::unique_ptr<HEADVL> headvl;
  std::unique_ptr<EQUATION_WORK> eqwork;  // work arrays of the interface equations
  // The interaction force increments of every element of every pile in global axes (pile, element, 3).
  platform::OneBased<double, 100, 100, 3> NODFRC{"NODFRC"};
  SolutionState solution;
  RecordPointers IRECPT = initial_record_pointers();  // next direct-access record of each work-file unit
  // SPEED_DA's blocks of one logical record as they lie on the file, kept from call to call.
  std::vector<std::byte> record_blocks;
  RecordReadAhead record_ahead;  // SPEED_DA's read-ahead of the interaction file
  // MINSUM's meaning of every source code the model can name, made at its first call (the piles, their
  // elements and the point forces are known by then and stay): for each code from 0 on, the place in
  // NODFRC of the first force of its element, -f for point force f, or kNoSource for a code that names
  // nothing of this model.
  std::vector<std::ptrdiff_t> source_places;

  // Input reader state: the number of the last physical line read from the scratch copy and the number of
  // increment lines read so far.
  std::int32_t line_count = 0;
  std::int32_t increment_lines = 0;
  // How the scratch copy ended: the lines it holds and the status of the read of TERLAN.INP that stopped
  // it (0 when the input ended or its "END" line was met). A reader that comes to the end of a copy cut by
  // a failed read reports that read failure at the location it has reached, not an end of file.
  frame::InputCopy input_copy;

  // The restart unit NF17: whether it is open and whether only for reading (opened "OLD").
  bool nf17_open = false;
  bool nf17_read_only = false;

  // The interface output file INTERF.15 on NF15: whether it is open, and whether a failed open has
  // disabled it for the rest of the run.
  bool nf15_open = false;
  bool nf15_disabled = false;

  // The matrix interface file from its open to the end of its write-back: the file its name stands for
  // (where a symbolic link under the name leads), that file as the run read it, and the handle in fs.cio
  // of the lock on ".<name>.lock" beside it (-1: none). `read`: OPEMIF has read it, and it has been neither
  // written back nor given up since.
  struct MatrixFileHold {
    std::string file;
    platform::FileIdentity as_read;
    bool identity_known = false;
    int lock = -1;
    bool read = false;
    // The complete new file of the write-back, under its work name, until it takes the M-file's name
    // (empty: none waiting); `written_back`: it took the name.
    std::string new_file;
    bool written_back = false;
  } mfile;

  // Exit text and version text of TERLA1.
  platform::FixedText<50> exit_text;
  platform::FixedText<10> version;

  RUNCOM& rc() { return *runcom; }
  const RUNCOM& rc() const { return *runcom; }
};

}  // namespace terlan
