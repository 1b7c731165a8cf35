// MD-files of the direct-access file system: the library's file-system context and the closing of files.
// The context keeps whether the system was started, the common error flag IERR and the print unit IW.
// MACL02 with file number 0 writes back and closes every MD-file and then the whole system; before the
// system was started there is no MD-file, pool or CD storage, so it does nothing and leaves IERR alone.
// MACL02 does not look at IERR, so that files are closed after errors too.
#pragma once

#include <cstdint>

namespace frame {
struct FrameContext;
}

namespace feldok {

struct FileSystemContext {
  explicit FileSystemContext(frame::FrameContext& frame_context) : fc(frame_context) {}
  frame::FrameContext& fc;
  bool started = false;     // set by the system start
  std::int64_t IERR = 0;    // common error flag of the library
  std::int64_t IW = 6;      // print unit
  std::int64_t NMDF = 0;    // number of MD-files of the system start
};

// Closes MD-file IFIL (modulo 2**30, sign kept); 0 closes every MD-file and the system.
void MACL02(FileSystemContext& fs, std::int64_t IFIL);

}  // namespace feldok
