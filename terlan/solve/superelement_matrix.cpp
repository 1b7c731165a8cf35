#include "terlan/solve/superelement_matrix.hpp"

namespace terlan {

SuperelementMatrix find_superelement_matrix(TerlanContext& ctx, std::string_view routine,
                                            const AmatrixMissingTexts& missing) {
  (void)ctx;
  (void)routine;
  (void)missing;
  return {};
}

}  // namespace terlan
