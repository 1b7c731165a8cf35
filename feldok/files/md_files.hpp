// MD-files of the direct-access file system: the library's file-system context and the closing of files.
// The context keeps whether the system was started, the control area GVRCTL (the common error flag IERR,
// the print unit IW, the counts and the print switches of the layers) and the further named parameters
// that are read and set by name through IGVR00 (control_parameters.hpp). A fresh context holds the values
// the library starts with.
// MACL02 with file number 0 writes back and closes every MD-file and then the whole system; before the
// system was started there is no MD-file, pool or CD storage, so it does nothing and leaves IERR alone.
// MACL02 does not look at IERR, so that files are closed after errors too.
#pragma once

#include <cstdint>

#include "feldok/files/start_state.hpp"

namespace frame {
struct FrameContext;
}

namespace feldok {

// The counts of IO packets in use in the file area, one per kind of file (set by the openers of
// MD-files, save files and CD storage; read-only through IGVR00).
struct FileAreaCounts {
  std::int64_t NMDF = 0;  // IO packets of MD-files
  std::int64_t NSF = 0;   // IO packets of save files
  std::int64_t NCDF = 0;  // IO packets of the CD storage
};

struct FileSystemContext {
  explicit FileSystemContext(frame::FrameContext& frame_context) : fc(frame_context) {}
  frame::FrameContext& fc;
  bool started = false;  // set by the system start
  StartState start;      // the start counter, the pool scalars and the once-per-run flags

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
  std::int64_t LENGT = 1000000;  // length of the file area in words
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

// Closes MD-file IFIL (modulo 2**30, sign kept); 0 closes every MD-file and the system.
void MACL02(FileSystemContext& fs, std::int64_t IFIL);

}  // namespace feldok
