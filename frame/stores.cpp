#include "frame/stores.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void UNITNO(FrameContext& fc, std::int32_t mode, std::int32_t& input_unit, std::int32_t& output_unit) {
  if (mode == 2) {
    input_unit = fc.unitno.input_unit;
    output_unit = fc.unitno.output_unit;
  }
}
void PRGNAM(FrameContext&, std::string_view, std::span<char>) {}
void NAMVAL(FrameContext&, std::string_view, std::string_view, std::span<char> value) {
  platform::blank_text(value);
}
void TAGBUF(FrameContext&, std::string_view, std::string_view, std::span<char>, std::size_t, std::int32_t,
            std::int32_t& delivered, std::int32_t& status) {
  delivered = 0;
  status = 0;
}

}  // namespace frame
