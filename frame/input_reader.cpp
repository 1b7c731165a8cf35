// Shared input-line reader (first forms).
#include "frame/input_reader.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void LINERD(FrameContext&, std::int32_t&, std::int32_t, std::int32_t, std::int32_t, std::int32_t& record_count,
            std::span<char>, std::span<double>, std::int32_t& error_flag) {
  record_count = 0;
  error_flag = 1;
}

void LINNUM(FrameContext&, std::string_view, std::int32_t, std::span<double>, std::int32_t& count, std::int32_t,
            std::int32_t& error) {
  count = 0;
  error = 0;
}

void INPERR(FrameContext&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void ECHO(FrameContext&, std::int32_t, std::int32_t) {}

}  // namespace frame
