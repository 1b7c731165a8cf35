// Test writer of the pile-head load file LOAD.09: builds the file from a small description, record for
// record as the load file layout gives them, through the record packing and the record layer.
// Per load vector: a label (80 characters), a count (one 32-bit integer) and one record per loaded pile
// (a 32-bit pile number, then six 64-bit reals: forces in x, y, z and moments about x, y, z).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "tests/support/record_files.hpp"

namespace testsupport {

struct PileLoad {
  std::int32_t pile = 0;
  std::array<double, 6> values{};
};

struct LoadVectorDesc {
  std::string label;
  std::vector<PileLoad> loads;
  std::int32_t count = -1;  // count -1: loads.size() is written as the count record
};

inline void write_load_file(const std::string& path, const std::vector<LoadVectorDesc>& vectors) {
  RecordFileOut out(path, 0);
  for (const LoadVectorDesc& v : vectors) {
    {
      platform::RecordWriter w;
      w.text(v.label, 80);
      out.put(w);
    }
    {
      platform::RecordWriter w;
      w.i32(v.count == -1 ? static_cast<std::int32_t>(v.loads.size()) : v.count);
      out.put(w);
    }
    for (const PileLoad& l : v.loads) {
      platform::RecordWriter w;
      w.i32(l.pile).f64s(l.values);
      out.put(w);
    }
  }
}

}  // namespace testsupport
