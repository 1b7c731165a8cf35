#include "terlan/model/input_reader.hpp"

namespace terlan {

void READSP(TerlanContext&, std::int32_t, std::int32_t) {}

}  // namespace terlan
