#include "burmet/modify.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
void MODIFY(BurmetContext&) {}
}  // namespace burmet
