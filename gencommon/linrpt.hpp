// Input error report of the generators.
// LINRPT shows the last lines read (at most 12) of the comment-free input copy on unit NFR, with their line
// numbers and the cause of the failure, on the message unit NFW. It rewinds NFR and changes nothing else.
// JCAUSE: 1 unreadable line, 2 end of file, 3 error found by LINERD, 4 non-accepted values; any other
// value writes no cause line.
#pragma once

#include <cstdint>

namespace frame {
struct FrameContext;
}

namespace gencommon {

inline constexpr std::int32_t kCauseUnreadable = 1;
inline constexpr std::int32_t kCauseEndOfFile = 2;
inline constexpr std::int32_t kCauseLinerd = 3;
inline constexpr std::int32_t kCauseNotAccepted = 4;

void LINRPT(frame::FrameContext& fc, std::int32_t NFR, std::int32_t NFW, std::int32_t NLINES,
            std::int32_t JCAUSE);

}  // namespace gencommon
