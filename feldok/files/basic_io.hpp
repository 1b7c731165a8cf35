// Basic file input/output of the direct-access file system: cataloguing a file into an IO packet of the
// file area (ICAT00 and its scratch and unknown entries), whole-sector transfers between memory and a
// direct-access file (IINP00, IOUT00), the transfer bookkeeping (ICLR00, ICHK00, IWAT00), commit and close
// of a unit (ICMT00, ICLU00), and the backup of an existing file before a new one is made (DAOP00).
// The upper layers name a file by the base index INDT of its packet; word r is IA(INDT + r)
// (packet_word, md_files.hpp).
// Invariants: a failed cataloguing leaves the packet as it was; a failed transfer leaves the file end
//   (word 1) and the transfer count (word 6) unchanged; a write never reads past the caller's N words.
// Failure: every routine returns its status (0 or the words moved on success, negative on failure) after
//   its report on IW (the report pattern of library_messages.hpp); only IINP00/IOUT00 set IERR (-7, no
//   space on the device).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Status codes of ICAT00 (ISTAT on entry): 1 NEW, 2 OLD, 3 UNKNOWN, 5 SCRATCH, 6 READ. On return: 0 an empty
// OLD/READ direct file or any sequential file but SCRATCH, 3 a direct file that holds words, 4 an empty
// one, 5 a scratch file, 6 a swapped file opened OLD.
inline constexpr std::int64_t kIstatNew = 1;
inline constexpr std::int64_t kIstatOld = 2;
inline constexpr std::int64_t kIstatUnknown = 3;
inline constexpr std::int64_t kIstatEmpty = 4;
inline constexpr std::int64_t kIstatScratch = 5;
inline constexpr std::int64_t kIstatRead = 6;

// Longest file name ICAT00 opens (without trailing blanks).
inline constexpr std::size_t kFileNameLength = 260;

// Statuses of a failed direct-access opening (the reason lines of MAOP02 name them).
inline constexpr std::int64_t kOpenNoSpace = -7;
inline constexpr std::int64_t kOpenLocked = -10;
inline constexpr std::int64_t kOpenNotFound = -11;
inline constexpr std::int64_t kOpenExists = -12;
inline constexpr std::int64_t kOpenNotCreated = -13;
inline constexpr std::int64_t kOpenProtection = -15;
inline constexpr std::int64_t kOpenNameTooLong = -17;
inline constexpr std::int64_t kOpenReadOnly = -18;
inline constexpr std::int64_t kOpenFailed = -1;

// Statuses of the transfers.
inline constexpr std::int64_t kTransferRefused = -1;    // index 0 or an address not at a sector start
inline constexpr std::int64_t kTransferEnd = -3;        // nothing to read at that address
inline constexpr std::int64_t kTransferNoSpace = -7;    // no space on the device (IERR -7)
inline constexpr std::int64_t kTransferNothing = -100;  // a write that moved no word
inline constexpr std::int64_t kBackupFailed = -205;     // DAOP00: the backup rename failed

// Catalogues a file into the packet with base INDU: NWS words per sector / record length, MXPHYS the
// maximum length (out), IU the unit, CNAME the name (blank: a default name), ISTAT the status code (in/out),
// IORG 1 sequential or 2 direct access. 0 on success; a direct file opened OLD or READ under a name ending
// ".JXD" whose first read (the byte-order test) fails returns that read's status, after the report of a
// failed read, and is closed again.
std::int64_t ICAT00(FileSystemContext& fs, std::int64_t INDU, std::int64_t NWS, std::int64_t& MXPHYS,
                    std::int64_t IU, std::string_view CNAME, std::int64_t& ISTAT, std::int64_t IORG);
// Scratch entry: the packet at the file area's next free index (fs.start.NEXT), status SCRATCH, a blank name;
// direct access for IU >= 0, sequential on unit |IU| for IU < 0. IU returns the packet base used.
std::int64_t ICAT00_scratch(FileSystemContext& fs, std::int64_t& IU, std::int64_t NWS, std::int64_t& MXPHYS);
// Unknown entry (no caller in this system): as the scratch entry with status UNKNOWN and the caller's name;
// afterwards word 1 of the packet holds the unit number.
std::int64_t ICAT00_unknown(FileSystemContext& fs, std::int64_t& IU, std::int64_t NWS, std::int64_t& MXPHYS,
                            std::string_view CNAME);

// N words between A and the direct-access file of packet INDU from the word address IP (from 0, a sector
// start); INDT names the packet whose transfer count is raised. A must hold N words. Result: the words
// moved, 0 for N = 0 (after a warning), or a negative status. A write moves N rounded up to whole sectors
// (the words beyond A's N are IZERO); A is not changed by a write.
std::int64_t IINP00(FileSystemContext& fs, std::int64_t INDU, std::int64_t N, std::span<std::int64_t> A,
                    std::int64_t IP, std::int64_t INDT);
std::int64_t IOUT00(FileSystemContext& fs, std::int64_t INDU, std::int64_t N, std::span<std::int64_t> A,
                    std::int64_t IP, std::int64_t INDT);

// Transfer bookkeeping (word 6): IWAT00 ends the counting (-1); ICHK00 takes and clears the count of INDT
// (0 when |INDU| does not count); ICLR00 starts it (0).
std::int64_t IWAT00(FileSystemContext& fs, std::int64_t INDU);
std::int64_t ICHK00(FileSystemContext& fs, std::int64_t INDU, std::int64_t INDT);
std::int64_t ICLR00(FileSystemContext& fs, std::int64_t INDU);
// The same body as ICLR00 (no caller in this system).
std::int64_t ICLR00_twin(FileSystemContext& fs, std::int64_t INDU);

// Commits a direct-access file to disk (the commit status); 0 for a sequential file.
std::int64_t ICMT00(FileSystemContext& fs, std::int64_t INDU);
// Closes the unit of packet INDU: 0, or the negative status of a failed close.
std::int64_t ICLU00(FileSystemContext& fs, std::int64_t INDU, std::int64_t ANY);

// With ISTAT 1 (NEW) and a name that is not blank keeps an existing file NAME as NAME + ".bak" by the rule
// of every new file (platform/new_file_backup.hpp: an empty one is removed instead, so that it never
// replaces the backup; a symbolic link under NAME stands for the file the links lead to, whose ".bak" is
// made beside it, and the link stays): 0, or -205 when it cannot be moved aside (the system's reason
// reported) or when no regular file stands there (a directory, a FIFO, a device, links in a loop: left as
// it stands, the report's reason line "DAOP00 cannot make the new file <name>: it is <what>, left as it
// stands"). ICAT00's sequential NEW keeps the backup by the same rule; what is no regular file fails its
// open with status 601 and that line after the open's report.
std::int64_t DAOP00(FileSystemContext& fs, std::string_view NAME, std::int64_t ISTAT);

// ---- routines without caller in this system ----
// |word 1| of packet |X|, after setting word 6 to 0 when it was not negative.
std::int64_t packet_file_end(FileSystemContext& fs, std::int64_t X);
// OP 1 writes, OP 2 reads N words (negative N counts as 0) of A as record REC of the platform's direct-access
// unit UNIT: the platform's status, -3 at the end of the file (or status 36), -999 for any other OP.
std::int64_t direct_record_transfer(FileSystemContext& fs, std::int64_t OP, std::int64_t UNIT, std::int64_t REC,
                                    std::span<std::int64_t> A, std::int64_t N);

}  // namespace feldok
