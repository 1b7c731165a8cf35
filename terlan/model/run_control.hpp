// Run control of the analysis up to the pile records: the identity PROGID and the road of the main routine
// TERLA1 (terlan/solve/analysis_run.hpp) that opens the run's files, reads the input and prints the start
// of the run.
// TERLA1 ends the run itself through the end-of-run printer (RUNTRC); it returns only where the road is
// not yet complete. Every error end sets IERR to the failing status (1 when that is 0) before the
// end-of-run printer runs, so that a failed run never ends with the normal-exit text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "terlan/model/run_context.hpp"

namespace frame {
struct FrameContext;
}

namespace terlan {

// Program identity: name (10), title (100), version (10), update (10), notes (100), release date (11).
void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release);

// Our own helper for TERLA1 (and tests): TERLA1's road from PROGID up to the pile data storage files
// (RUNTRC(3), NFOLD = NF12, NFNEW = NF13) and, with a superstructure (JACK not 0), the matching of its
// supports to the pile heads. The pile model comes from PILE.07 or, when there is no such file, from the
// T-file; the interface files in use (the M-file with a superstructure, the T-file without PILE.07) are
// opened after FELDOK.MNT. Returns with both storage files open and positioned after their last record;
// every error on the way ends the run.
void run_to_pile_records(TerlanContext& ctx);

// Our own helper for TERLA1 (and tests): the constants, the unit table NFTAB and the dimension limits.
void set_run_constants(TerlanContext& ctx);

// Our own helper for TERLA1 (and tests): RESTART.17 on NF17, "NEW" when the tens digit of ISTART is set and
// the units digit 0, "OLD" when the units digit is set, not opened for ISTART 0; a failure is reported and
// the run goes on.
void open_restart_unit(TerlanContext& ctx);

// " **** SR/TERLA1 : " + text on NF16, after an empty line.
void terla1_note(TerlanContext& ctx, std::string_view text);

// Run codes handed to RUNTRC at an error end.
constexpr std::int32_t kRunCodeStop = -1;        // closes the interface files when the M-file is in use
constexpr std::int32_t kRunCodeStopNoFiles = -2;  // no interface files to close

// The error end of the analysis: the exit text becomes " ERROR EXIT FROM TERLAN", IERR := status (1 when
// status is 0), the closing sequence runs (exit text on NF16, the run's units closed) and RUNTRC ends the
// run with the run code. Does not return.
[[noreturn]] void error_end(TerlanContext& ctx, std::int32_t status, std::int32_t run_code);

// The out-of-memory end, for the application body when std::bad_alloc reaches it from the run: " **** SR/TERLA1 :
// OUT OF MEMORY  IERR=   41" on NF16, the frame's line on standard error, then the error end with status
// 41 and run code -2, so that no interface file is written back from a run cut short. Does not return.
[[noreturn]] void out_of_memory_end(TerlanContext& ctx);

// The same lines when the run's tables could not be made at all, on the message log that the program's
// start opened, then " ERROR EXIT FROM TERLAN", the program's end and status 41. Does not return.
[[noreturn]] void tables_out_of_memory_end(frame::FrameContext& fc, std::string_view program);

// For the load-vector driver: whether restart values may be stored on NF17 now. NF17 opened "OLD" for
// reading only (ISTART 1 or 2) or never opened prints why the values are not stored and answers false.
bool restart_store_allowed(TerlanContext& ctx);

}  // namespace terlan
