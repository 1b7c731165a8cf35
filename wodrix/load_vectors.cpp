#include "wodrix/load_vectors.hpp"

namespace wodrix {

void LOADS(WodrixContext&) {}

}  // namespace wodrix
