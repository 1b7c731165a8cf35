#include "burmet/soil_file.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
void SAVE(BurmetContext&) {}
void save_write_error(BurmetContext&, std::int32_t) {}
}  // namespace burmet
