#include "terlan/model/support_matching.hpp"

namespace terlan {

void ZERJAC(TerlanContext&) {}

}  // namespace terlan
