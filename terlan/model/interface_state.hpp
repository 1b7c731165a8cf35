// State of the interface-file route of the analysis: the tables that the readers of the pile input
// interface file (T-file) and the support matching against the matrix interface file (M-file) fill once
// and the later routines of the route read. Every table is a heap work array: empty (all extents 0, every
// index refused) until its routine allocates it through allocate_work_array.
// Coordinates are kept as 64-bit reals holding the single-precision values the record readers return.
// Owners: SupportTables is filled by the support matching of the T-file route; TFileModel by the T-file
// pile reader (and released, all but its coordinate tables, by the pile record builder of that route);
// TFileSpecials by the reader of the T-file's springs, loads and boundary conditions.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"

namespace terlan {

// Kept by the support matching of the T-file route for the loads, the interface equations and the
// write-back.
struct SupportTables {
  std::int32_t NMNODE = 0;  // number of GCOORD records (nodes) of the M-file
  std::int32_t NPNODE = 0;  // number of pile nodes of the T-file piles: the sum of NEL(i) + 1
  platform::OneBasedDynamic<float, 1> REC_GELMNT1{"REC_GELMNT1"};  // NMNODE + 8 values
  platform::OneBasedDynamic<double, 2> XYZG{"XYZG"};               // (3, NMNODE) M-file nodes as read
  platform::OneBasedDynamic<double, 2> XYZ{"XYZ"};                 // (3, NMNODE) in pile-group axes
  platform::OneBasedDynamic<double, 2> XYZ_COUPL{"XYZ_COUPL"};     // (3, NSUPRT) connection nodes
  platform::OneBasedDynamic<std::int32_t, 1> NODE_COUPL{"NODE_COUPL"};  // (NSUPRT) M-file node of support k
  platform::OneBasedDynamic<std::int32_t, 2> NODW_DISP{"NODW_DISP"};    // (largest NEL + 1, NPILTF)
};

// The pile model read from the T-file.
struct TFileModel {
  std::int32_t NTFREC = 0;  // number of GELMNT1 records
  std::int32_t NTFNOD = 0;  // number of GNODE records
  platform::OneBasedDynamic<std::int32_t, 2> I_GELMNT1{"I_GELMNT1"};  // (6, NTFREC)
  platform::OneBasedDynamic<std::int32_t, 1> I_GNODE{"I_GNODE"};      // (NTFNOD)
  platform::OneBasedDynamic<double, 2> XYZG{"XYZG"};                  // (3, NTFNOD) as read
  platform::OneBasedDynamic<double, 2> XYZ{"XYZ"};                    // (3, NTFNOD) in pile-group axes
  double TOLCON = 0.0;
  std::int32_t NPILTF = 0;  // number of pile concepts (T-file piles)
  platform::OneBased<std::int32_t, 100> CONNUM{"CONNUM"};
  platform::OneBased<std::int32_t, 100> FIXTO{"FIXTO"};
  platform::OneBasedDynamic<std::int32_t, 2> INTERFELNO{"INTERFELNO"};    // (100, NPILTF)
  platform::OneBasedDynamic<std::int32_t, 2> INTERFNODNO{"INTERFNODNO"};  // (101, NPILTF)
  platform::OneBasedDynamic<double, 2> CROSS_ATTR{"CROSS_ATTR"};          // (6, NPILTF)
  platform::OneBasedDynamic<std::int32_t, 1> ICROSS_ATTR{"ICROSS_ATTR"};  // (NPILTF)
  platform::OneBasedDynamic<double, 2> XYZG_COUPL{"XYZG_COUPL"};          // (3, NSUPRT) as read
  std::int32_t NGPIPE = 0;
  platform::OneBasedDynamic<double, 2> R_GPIPE{"R_GPIPE"};    // (8, NGPIPE)
  platform::OneBasedDynamic<double, 2> R_GBEAMG{"R_GBEAMG"};  // (16, NGPIPE)
  std::int32_t NMISO = 0;
  platform::OneBasedDynamic<double, 2> R_MISOSEL{"R_MISOSEL"};  // (6, NMISO)
  std::int32_t NPCNOD = 0;  // pile nodes of the NPILTF piles plus NSUPRT connection nodes
  std::int32_t NELTOT = 0;
  platform::OneBasedDynamic<std::int32_t, 2> IEL_CRS_COMB{"IEL_CRS_COMB"};          // (3, NELTOT)
  platform::OneBasedDynamic<std::int32_t, 2> ICROSS_ALL_PILES{"ICROSS_ALL_PILES"};  // (largest NEL, NPH)
  // The temperature strain of every element of every pile: the element's own temperature times its
  // material's expansion, also where the element shares a cross-section row made by another element.
  platform::OneBasedDynamic<double, 2> TEMP_STRAIN{"TEMP_STRAIN"};  // (largest NEL, NPH)
};

// The springs to ground, nodal loads of load case 1 and boundary conditions of the T-file.
struct TFileSpecials {
  std::int32_t NSPRNG = 0, NBNLOD = 0, NBNBCD = 0;
  platform::OneBasedDynamic<std::int32_t, 1> I_SPRING{"I_SPRING"};    // (NTFREC)
  platform::OneBasedDynamic<double, 2> R_SPRING{"R_SPRING"};          // (6, NTFREC)
  platform::OneBasedDynamic<std::int32_t, 2> I_BNLOAD{"I_BNLOAD"};    // (2, records)
  platform::OneBasedDynamic<double, 2> R_BNLOAD{"R_BNLOAD"};          // (6, records)
  platform::OneBasedDynamic<std::int32_t, 2> I_BNBCD{"I_BNBCD"};      // (8, records)
  platform::OneBasedDynamic<double, 2> R_BNDISPL{"R_BNDISPL"};        // (6, records)
};

struct InterfaceRoute {
  SupportTables support;
  TFileModel model;
  TFileSpecials specials;
};

}  // namespace terlan
