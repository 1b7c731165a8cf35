#include "wodrix/listing.hpp"

namespace wodrix {

void PRINT_WDRX(WodrixContext&, std::string_view, std::string_view, std::span<const std::int32_t, 6>) {}
void SKETCH(frame::FrameContext&, std::span<const double>, std::span<const double>, std::int32_t, std::int32_t,
            std::int32_t, std::int32_t) {}

}  // namespace wodrix
