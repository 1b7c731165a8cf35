#include "terlan/solve/matrix_writeback.hpp"

namespace terlan {

void write_back_displacements(TerlanContext& ctx, bool pile_nodes) {
  (void)ctx;
  (void)pile_nodes;
}

void DATINF(TerlanContext& ctx, std::span<char> path, std::int32_t& status) {
  (void)ctx;
  (void)path;
  status = 0;
}

}  // namespace terlan
