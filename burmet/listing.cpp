#include "burmet/listing.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
std::int32_t method_name_index(CurveKind, std::int32_t) { return 11; }
std::string_view method_name(std::int32_t) { return " ?????"; }
void PRINT(BurmetContext&, std::string_view, std::string_view, std::span<const std::int32_t, 6>) {}
}  // namespace burmet
