// The library's lines on its print unit IW.
// Every report and trace of the library goes through one PrintUnit, which writes each line on the unit
// that IW names at the moment of the write (so a line written after IW was changed lands on the new unit).
// Included only by the library's .cpp files.
// Failure: the first write that fails (a unit that is not open, a unit number outside the range of units,
// a failed system write) ends the printing of that report: the later lines are not attempted, and ok()
// turns false so that the caller can report the failure through its own status.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"

namespace feldok {

class PrintUnit {
 public:
  explicit PrintUnit(FileSystemContext& fs) : fs_(fs) {}

  template <class... A>
  void write(std::string_view layout, const A&... a) {
    if (status_ != platform::iostat::kOk) return;
    if (fs_.IW < std::numeric_limits<std::int32_t>::min() || fs_.IW > std::numeric_limits<std::int32_t>::max()) {
      status_ = platform::iostat::kInvalidUnit;
      return;
    }
    status_ = fs_.fc.io.write(static_cast<std::int32_t>(fs_.IW), layout, a...);
  }

  bool ok() const { return status_ == platform::iostat::kOk; }

 private:
  FileSystemContext& fs_;
  std::int32_t status_ = platform::iostat::kOk;
};

}  // namespace feldok
