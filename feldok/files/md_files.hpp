// MD-files of the direct-access file system: the library's file-system context and the closing of files.
// The context keeps whether the system was started, the control area GVRCTL (the common error flag IERR,
// the print unit IW, the counts and the print switches of the layers) and the further named parameters
// that are read and set by name through IGVR00 (control_parameters.hpp). A fresh context holds the values
// the library starts with.
// MACL02 with file number 0 writes back and closes every MD-file and then the whole system; before the
// system was started there is no MD-file, pool or CD storage, so it does nothing and leaves IERR alone.
// MACL02 does not look at IERR, so that files are closed after errors too: an earlier error is set aside
// while everything is written back and closed, and is in force again afterwards. A file opened by MAOP02
// for writing is committed before its unit is closed. Failure: -201 file number, +209 the file is not open
// (a warning), -2 a buffer, the commit or the close could not be written, -204 a buffer chain longer than
// the pool, -211 a pending transfer failed, -255 the hashing table does not hold a buffer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "feldok/files/start_state.hpp"
#include "frame/file_units.hpp"
#include "platform/cio.hpp"
#include "platform/one_based.hpp"

namespace frame {
struct FrameContext;
}

namespace feldok {

// ---- the file area and its IO packets -------------------------------------------------------------------
// The file area IA(1..LENGT+1): IA(1) holds the packet length 19, IA(2..LENGT+1) the IO packets and the
// buffers. Packet k occupies IA(19(k-1)+2 .. 19k+1) and is named by its base index INDT = 19(k-1)+1; word r
// of the packet is IA(INDT + r), reached only through packet_word().
inline constexpr std::int64_t kPacketWords = 19;

// The words of an IO packet.
namespace packet {
inline constexpr std::int64_t kFileEnd = 1;         // end of the file in words; -e: at least e, reads not clipped
inline constexpr std::int64_t kPosition = 2;        // position in words of a sequential file (from 1)
inline constexpr std::int64_t kUnit = 3;            // unit number given by the caller
inline constexpr std::int64_t kSectorWords = 4;     // words per sector (direct), record length (sequential): NWS
inline constexpr std::int64_t kOrganisation = 5;    // 1 sequential, 2 direct access
inline constexpr std::int64_t kTransferCount = 6;   // words moved since the last check; -1 no counting
inline constexpr std::int64_t kHandle = 7;          // CIO handle of a direct-access file; the unit of a sequential one
inline constexpr std::int64_t kSpare8 = 8;          // not set by the library
inline constexpr std::int64_t kExtension = 9;       // 19 x packet number of the extension file (negated: closed)
inline constexpr std::int64_t kSaveKind = 10;       // save files: -1 sequential, 0 direct access
inline constexpr std::int64_t kOpenedBy = 11;       // 0 opened at system start, -1 reserved or opened by MAOP02
inline constexpr std::int64_t kPendingWrite = 12;   // minus the buffer with an asynchronous write pending
inline constexpr std::int64_t kFileCode = 13;       // 1000 x NSPI + precision code
inline constexpr std::int64_t kBlockCode = 14;      // block-size code
inline constexpr std::int64_t kMaxLength = 15;      // maximum length in words; 0 not open; negative read-only
inline constexpr std::int64_t kUnitIndex = 16;      // the packet's own INDT
inline constexpr std::int64_t kPreviousBuffer = 17; // previous buffer of the file's chain (INDT+18: empty)
inline constexpr std::int64_t kNextBuffer = 18;     // next buffer of the file's chain (INDT+18: empty)
inline constexpr std::int64_t kWrittenLength = 19;  // written length of the file in words
}  // namespace packet

// Organisation codes of packet word 5.
inline constexpr std::int64_t kSequential = 1;
inline constexpr std::int64_t kDirectAccess = 2;

// Largest lengths ICAT00 gives for the two organisations.
inline constexpr std::int64_t kSequentialMaxLength = 1000000000;
inline constexpr std::int64_t kDirectMaxLength = 137438952960;  // 2**37 - 512

// Byte-order modes of the packets' slots (CioSwapMode): slot (INDT + 18) / 19, 1..100.
inline constexpr std::int32_t kSwapSlots = 100;
inline constexpr std::int64_t kSwapTest = -2;        // test the file's byte order at its next opening
inline constexpr std::int64_t kSwapForced = 1;       // byte-swapped by order (nothing in this system sets it)
inline constexpr std::int64_t kSwapDetected = 2;     // found byte-swapped at opening

struct ByteOrderTable {
  ByteOrderTable() { mode.fill(kSwapTest); }
  platform::OneBased<std::int64_t, kSwapSlots> mode{"SWAPMODE"};
};

// The counts of IO packets in use in the file area, one per kind of file (set by the openers of
// MD-files, save files and CD storage; read-only through IGVR00).
struct FileAreaCounts {
  std::int64_t NMDF = 0;  // IO packets of MD-files
  std::int64_t NSF = 0;   // IO packets of save files
  std::int64_t NCDF = 0;  // IO packets of the CD storage
};

// The length of the file area a fresh library has.
inline constexpr std::int64_t kDefaultLENGT = 1000000;

// The trace record of the buffer layer (IBTR02 prints it): operation code 1 IBWT02, 2 IBRD02, 3 internal
// error, 4 the MD-file write routines, 5 the MD-file read routines, 6 write-back by FLSH02 or CLOS02.
struct PoolTrace {
  std::int64_t op = 0;
  std::int64_t INDX = 0;
  std::int64_t N = 0;     // words still to move
  std::int64_t IP = 0;    // file address
  std::int64_t IA = 0;    // position in the caller's array
  std::int64_t IBUF = 0;  // buffer
  std::int64_t IST = 0;   // last transfer status
};

// What the allocation routines keep for the whole run: whether each allocation routine (IAMS03, IAMD03,
// IAMI03) has printed its warning of small remaining space, and IACD03's last result.
struct AllocationRunState {
  bool space_warned[3] = {false, false, false};
  std::int64_t iacd03_last = 0;
};

struct FileSystemContext {
  explicit FileSystemContext(frame::FrameContext& frame_context) : fc(frame_context) { IA.word(1) = kPacketWords; }
  frame::FrameContext& fc;
  bool started = false;  // set by the system start
  StartState start;      // the start counter, the pool scalars and the once-per-run flags

  // ---- the direct-access file layer ----
  frame::OffsetArea IA{file_area_words(kDefaultLENGT)};  // the file area, IA(1) = 19 (see lay_out_file_area)
  platform::CioFiles cio;                          // the open direct-access files (handles)
  ByteOrderTable byte_order;                       // byte-order mode of each packet slot
  std::map<std::int64_t, std::int64_t> swap_flag;  // by handle: 1 = every transfer reverses 4-byte groups
  std::int64_t message_unit = 0;                   // unit of the message file FELDOK.MLG (0: none)
  PoolTrace trace;                                 // the buffer layer's last operation
  // Chain heads (INDX) of the MD-files opened with a recorded length beyond their end rounded up to a
  // block: the pool refuses reads of the blocks they lack. Cleared when the file's unit is closed.
  std::set<std::int64_t> cut_short;
  AllocationRunState allocation;                   // the allocation routines' flags for the run
  std::vector<std::int64_t> work_area;             // the real work area of NWORK words (taken at its first use)
  // Files the library opens by one name and works on under another (a copy of the file that takes its
  // name only when the caller says so, so that the file under its name never holds a half-made update):
  // CioOpen opens the work file whenever it is given the name. Set and cleared by the caller.
  std::map<std::string, std::string, std::less<>> work_copies;

  static std::size_t file_area_words(std::int64_t lengt) {
    return static_cast<std::size_t>(lengt < 0 ? 1 : lengt + 1);
  }

  // ---- GVRCTL, in the order of the control area ----
  std::int64_t IERR = 0;         // common error flag of the library
  std::int64_t IW = 6;           // print unit of every library message, trace and error report
  std::int64_t MAXSUB = 36;      // submatrix size (kept and reported only)
  std::int64_t NWORK = 1000000;  // real work area length in words
  std::int64_t NCDA = 0;         // number of CD-arrays of the system start
  std::int64_t NMDF = 0;         // number of MD-files of the system start
  std::int64_t NSF = 0;          // number of save files of the system start
  std::int64_t NIWORK = 1000000; // integer work area length in words (bounds save-file records)
  std::int64_t IPSW01 = 0;       // print switch of the matrix routines INSM11 and MULT10
  std::int64_t IPSW02 = 0;       // IPSW02 .. IPSW09: further print switches, kept and reported only
  std::int64_t IPSW03 = 0;
  std::int64_t IPSW04 = 0;
  std::int64_t IPSW05 = 0;
  std::int64_t IPSW06 = 0;
  std::int64_t IPSW07 = 0;
  std::int64_t IPSW08 = 0;
  std::int64_t IPSW09 = 0;
  std::int64_t IPSWCD = 0;  // print switch of the CD-array layer
  std::int64_t IPSWMD = 0;  // print switch of the MD-file layer
  std::int64_t IPSWAL = 0;  // print switch of the allocation layer, the system start and IGVR00's trace
  std::int64_t IPSWSA = 0;  // print switch of the save files

  // ---- the further parameters, reached by name through IGVR00 ----
  std::int64_t LENGT = kDefaultLENGT;  // length of the file area in words
  std::int64_t NWR = 1024;       // buffer size in words; the default block size of MD-files
  FileAreaCounts area;           // IO packets in use (IGVR00's NMDF, NSF and NCDF)
  std::int64_t NWS = 64;         // words per sector (kept and reported only)
  std::int64_t DIRTRA = 16000;   // direct-transfer threshold in words
  std::int64_t LENEXT = 0;       // words of the extended buffer area taken from the heap (0: none)
  std::int64_t NBYIN = 8;        // bytes per integer word
  std::int64_t NIPRL = 1;        // precision code of MD-files that do not carry their own
  bool LMASY = false;            // asynchronous transfers of the MD layer (this system transfers synchronously)
  bool LASY = false;             // asynchronous transfers of the buffer pool
  bool LZERO = true;             // new file space is filled with IZERO when first written
  std::int64_t IZERO = 0;        // fill value of new file space and of the unread rest of a short read
  std::int64_t NSPI = 2;         // single-precision (4-byte) units per file word
  std::int64_t FSAVE = 0;        // FSAVE, MEMA .. MEMV: kept and reported only
  std::int64_t MEMA = 0;
  std::int64_t MEMH = 0;
  std::int64_t MEMR = 0;
  std::int64_t MEMP = 0;
  std::int64_t MEMV = 0;
};

// Word r (1..19) of the IO packet with base index INDT: IA(INDT + r). Both are checked in every build.
std::int64_t& packet_word(FileSystemContext& fs, std::int64_t INDT, std::int64_t r);
std::int64_t packet_word(const FileSystemContext& fs, std::int64_t INDT, std::int64_t r);

// Makes the file area IA(1..LENGT+1) for the LENGT in force, all words 0 but IA(1) = 19. Nothing is done
// when the area has that size already (its words and heap blocks stay as they are).
void lay_out_file_area(FileSystemContext& fs);

// Closes MD-file IFIL (modulo 2**30, sign kept); 0 closes every MD-file and the system.
void MACL02(FileSystemContext& fs, std::int64_t IFIL);

}  // namespace feldok
