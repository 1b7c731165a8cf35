#include "wodrix/input_reader.hpp"

namespace wodrix {

void READPI(WodrixContext&) {}

}  // namespace wodrix
