// Heap work arrays of the interface-file route. allocate_work_array gives a table its extents (every
// element zero) and reports a failed allocation by the allocation report of its kind: ALCEI1/ALCEI2 for
// integers, ALCER1/ALCER2 for reals, with one or two dimensions, under the calling routine's name and the
// table's own name. The caller ends the run on false.
// A test makes the allocation of one table fail by naming it in TerlanContext::failing_allocation.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

#include "platform/one_based.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// Gives the table's storage back: all extents 0, every index refused. The table keeps its name.
template <class T, std::size_t R>
void release_work_array(platform::OneBasedDynamic<T, R>& table) {
  table = platform::OneBasedDynamic<T, R>("released");
}

// status: 0 on success; after a failure the status the allocation report leaves (negative).
template <class T, std::size_t R, std::integral... E>
  requires(sizeof...(E) == R && (R == 1 || R == 2))
bool allocate_work_array(TerlanContext& ctx, std::string_view routine, platform::OneBasedDynamic<T, R>& table,
                         std::int32_t& status, E... extents) {
  status = 0;
  bool failed = !ctx.failing_allocation.empty() && ctx.failing_allocation == table.name();
  if (!failed) {
    try {
      table = platform::OneBasedDynamic<T, R>("work array", extents...);  // every element T{}
      return true;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  }
  release_work_array(table);
  status = 1;
  const std::int32_t dims[] = {static_cast<std::int32_t>(extents)...};
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (R == 1) {
      ALCER1(ctx.fc, routine, table.name(), dims[0], status);
    } else {
      ALCER2(ctx.fc, routine, table.name(), dims[0], dims[1], status);
    }
  } else {
    if constexpr (R == 1) {
      ALCEI1(ctx.fc, routine, table.name(), dims[0], status);
    } else {
      ALCEI2(ctx.fc, routine, table.name(), dims[0], dims[1], status);
    }
  }
  return false;
}

}  // namespace terlan
