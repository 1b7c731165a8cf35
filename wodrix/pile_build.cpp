#include "wodrix/pile_build.hpp"

namespace wodrix {

void BUILD_WDRX(WodrixContext&) {}

}  // namespace wodrix
