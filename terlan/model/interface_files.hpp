// The open and the close of the two interface files of the analysis: the matrix interface file (M-file,
// entry 1, MD-file 1) and the pile input interface file (T-file, entry 2, MD-file 2).
// OPEMIF starts the toolkit and makes each file in use an MD-file of the data-handling library: a
// sequential file (FORMATTED or UNFORMATTED) is copied whole into its MD-file and its unit stays open,
// read-only; a FELDOK file is opened as the MD-file itself, the M-file through a work copy of it (the
// name + ".new") on which the library makes its updates. MD-file k is left selected as both input and
// output results file.
// Before the M-file is read OPEMIF takes an exclusive lock on ".<name>.lock" beside it, held until the end
// of its write-back (or of a run without one), so that two runs never work on one M-file; it notes the file
// as it is then. A symbolic link under the M-file's name stands for the file it leads to, for every form:
// that file is read and replaced, its work copy, ".bak" and lock file beside it, and the link stays.
// CLOMIF writes a sequential M-file anew from MD-file 1, ending it with the end record "IEND" 2.0; a
// FELDOK M-file has its group headers stored and is written back and closed. Either way the new file is
// complete and on the disk before it takes the M-file's name, the file read at the start then kept as its
// ".bak" (platform/file_replacement.hpp), and SIGTERM, SIGINT and SIGHUP wait until CLOMIF is done. A file
// under the name that is no longer the one read (another program's) is left as it is, the new file under
// its work name. Both files are closed (the T-file's unit and MD-file closed, never written) before the new
// M-file takes the name. The end of the run calls CLOMIF only for a run that has gone well; any other end
// gives the M-file up as read (leave_interface_files).
// OPEMIF refuses an M-file in a directory that takes no new names (it makes and removes the work name
// there, for every form), as it refuses one whose lock file cannot be made.
// Every argument array holds the M-file's entry first and the T-file's second; the in-use flags are
// logicals (-1 true, 0 false).
// Failure: each failing call is reported once through STSRPT under the calling routine's name and the
// name of the failed routine. OPEMIF returns that status (-1 for a FELDOK open that failed; for a FELDOK
// M-file whose work copy could not be made, the I/O status of the failed file operation, which is named as
// the routine: the file is then not opened; 1 under "CioLock" when another run holds the M-file, or its lock
// file or its work name cannot be made, with a line on standard error, nothing of the M-file touched) and stops at once; CLOMIF stops at once, leaving the rest
// unclosed, and sets IERR of the run to the status (1 when it is 0), so that a run whose M-file could not
// be written back never ends as a success. A write-back that fails, at any step, leaves the M-file as it
// was read and no work file (a file operation of the replacement is named as the routine, as above); only
// a failed flush of the directory after the new file has taken the name leaves the complete new file, the
// file read kept as its ".bak". A file no longer as read is reported on its own line (log and listing),
// the new file left as "<name>.new", and IERR becomes 1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/fixed_text.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// The fixed values of the toolkit start: print unit aside, the file system's start-up report on unit 27,
// 50 array slots, its Master-file and CD-file on units 20 and 21, two MD-files on units 22 and 23.
inline constexpr std::int32_t kToolkitReportUnit = 27;
inline constexpr std::int32_t kToolkitSlots = 50;
inline constexpr std::int32_t kMatrixFile = 1;  // MD-file of the M-file for the whole run
inline constexpr std::int32_t kPileFile = 2;    // MD-file of the T-file for the whole run

using InterfaceDirs = std::span<const platform::FixedText<52>, 2>;
using InterfaceNames = std::span<const platform::FixedText<52>, 2>;
using InterfaceExts = std::span<const platform::FixedText<4>, 2>;
using InterfaceForms = std::span<const platform::FixedText<11>, 2>;
using InterfacePaths = std::span<platform::FixedText<108>, 2>;
using InterfaceUnits = std::span<const std::int32_t, 2>;

void OPEMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT, std::int32_t IPRINT,
            std::int32_t& ISTAT);

void CLOMIF(TerlanContext& ctx, std::span<const std::int32_t, 2> LUSED, InterfaceDirs DIR, InterfaceNames NAME,
            InterfaceExts EXT, InterfaceForms FORM, InterfacePaths PATH, InterfaceUnits IFUNIT,
            std::int32_t IPRINT);

// Our own helpers for TERLA1 and RUNTRC: the arguments of both routines taken from RUNCOM (LMFILE/LTFILE,
// MFDIR/TFDIR, MFNAME/TFNAME, MFEXT/TFEXT, MFFORM/TFFORM, MFPATH/TFPATH, units NF28 and NF29, NF16).
void open_interface_files(TerlanContext& ctx, std::int32_t& status);
// CLOMIF; at the end of a run `before_new_name` finishes what else of the run's end can fail (the
// library's other files, the listing and the log) once both files are closed and before the new M-file
// takes the name, and says whether all of it went well: when not, the M-file is left as read (the new
// file removed, leave_interface_files says so) and nothing is reported here.
void close_interface_files(TerlanContext& ctx, const std::function<bool()>& before_new_name = {});
// The work copy of a direct-access M-file that CLOMIF did not put in the M-file's place (a run that ends
// without the write-back) is removed and the M-file's lock given up; writes nothing and asks for no
// memory of its own (the run context's destructor calls it).
void drop_interface_work_files(TerlanContext& ctx);
// The end of a run: after the library's last close, an M-file that was read and not written back (a
// failed run) is given up as drop_interface_work_files does, and one line on the message log and the
// listing says that it was left as read.
// The line goes to standard error where the log cannot take it.
void leave_interface_files(TerlanContext& ctx);
// Its counterpart on standard error for a run that fails after its M-file took the new file (a lost exit
// line, a failed flush of the directory after the rename): one line saying that the M-file was written
// back. Nothing when it was not.
void tell_written_back(TerlanContext& ctx);

}  // namespace terlan
