// Input error report of the generators: the last lines read from the comment-free input copy.
#include "gencommon/linrpt.hpp"

#include <string>

#include "frame/frame_context.hpp"
#include "frame/input_reader.hpp"
#include "platform/fixed_text.hpp"

namespace gencommon {

namespace {
constexpr std::int32_t kMaxShown = 12;
}  // namespace

void LINRPT(frame::FrameContext& fc, std::int32_t NFR, std::int32_t NFW, std::int32_t NLINES,
            std::int32_t JCAUSE) {
  auto& io = fc.io;
  io.rewind(NFR);
  std::int32_t first = 1;
  // A zero or negative count is announced as 0, and the listing loop below then makes no pass,
  // since first stays 1.
  std::int32_t shown = NLINES > 0 ? NLINES : 0;
  std::string line;
  if (NLINES > kMaxShown) {
    for (std::int32_t k = 1; k <= NLINES - kMaxShown; ++k) {
      if (io.read_line(NFR, line) != 0) break;
    }
    first = NLINES - kMaxShown + 1;
    shown = kMaxShown;
  }
  io.write(NFW, "(/' The ',I2,' last lines read from the temporary',' input file are shown below.')", shown);
  const std::string_view cause = frame::input_cause_text(JCAUSE);
  if (!cause.empty()) {
    io.write(NFW, "(A)", cause);
    io.write(NFW, "(A)", " ");
  }
  for (std::int32_t n = first; n <= NLINES; ++n) {
    if (io.read_line(NFR, line) != 0) {
      // A line that cannot be read still gets its number, without text, and ends the listing, so
      // fewer lines than announced may follow.
      io.write(NFW, "(I5,' : ')", n);
      break;
    }
    platform::FixedText<70> head(line);
    io.write(NFW, "(I5,' : ',A)", n, head);
  }
}

}  // namespace gencommon
