// Input error report of the generators.
// LINRPT shows the last lines read (at most 12) of the comment-free input copy on unit NFR, with their line
// numbers and the cause of the failure, on the message unit NFW. It rewinds NFR and changes nothing else.
// JCAUSE: the frame's cause codes (frame::kCauseUnreadable ... kCauseNotAccepted, with their texts); any
// other value writes no cause line.
#pragma once

#include <cstdint>

namespace frame {
struct FrameContext;
}

namespace gencommon {

void LINRPT(frame::FrameContext& fc, std::int32_t NFR, std::int32_t NFW, std::int32_t NLINES,
            std::int32_t JCAUSE);

}  // namespace gencommon
