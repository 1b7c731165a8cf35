#include "wodrix/pile_file.hpp"

namespace wodrix {

void SAVE_WDRX(WodrixContext&) {}

}  // namespace wodrix
