// Test writer of the pile data file PILE.07: builds the file from a small description, record for record as
// the pile data file layout gives them, through the record packing and the record layer.
// Records: 1 label (80), 2 counts (8), per section 3 (120); per pile 4 head (16), 5-7 coordinates and the
// eighteen records 8 of NEL+1 reals (8(NEL+1) each) and, when NEL > 0, 9 (16 NEL) and 10 (12 NEL).
// Records 5-10 always carry the count the head record gives (none for a negative NEL): values the
// description lacks are written as 0.0 (section 0), values beyond it are not written.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units.hpp"
#include "tests/support/record_files.hpp"

namespace testsupport {

// The three kinds of special node values, in the file's order for each component.
enum class SpecialKind : std::int32_t { Spring = 0, Load = 1, SoilDisplacement = 2 };

struct PileElementDesc {
  double diameter = 0.0;
  double length = 0.0;
  std::int32_t section = 1;
  double temperature_strain = 0.0;
};

struct PileDesc {
  std::int32_t number = 1;  // NP
  std::int32_t ifix = 0;
  std::int32_t nel = 0;
  std::int32_t ictip = 0;
  std::vector<double> x, y, z;  // nodes 1..NEL+1
  // The eighteen special-value records, for k = 1..6 the spring, load and soil displacement record of
  // component k: special[3(k-1) + kind], each the values of nodes 1..NEL+1.
  std::array<std::vector<double>, 18> special;
  std::vector<PileElementDesc> elements;  // 1..NEL

  // The special value of a kind, component k (1..6) and node n (1..), growing the record as needed.
  double& value(SpecialKind kind, std::int32_t k, std::int32_t n) {
    auto& rec = special[static_cast<std::size_t>(3 * (k - 1) + static_cast<std::int32_t>(kind))];
    if (rec.size() < static_cast<std::size_t>(n)) rec.resize(static_cast<std::size_t>(n), 0.0);
    return rec[static_cast<std::size_t>(n - 1)];
  }
};

struct PileFileDesc {
  std::string label;
  std::vector<std::array<double, 15>> sections;
  std::vector<PileDesc> piles;

  // Counts written in record 2 instead of the sizes of the description.
  std::optional<std::int32_t> numpil, numcrs;
  // When positive: only the first cut_after records are written.
  std::int32_t cut_after = 0;
};

// A straight pile of nel equal elements from the head (xh, yh, zh) to the tip (xt, yt, zt), every element
// of the given diameter and section; lengths from the node coordinates. nel = 0 gives a dummy pile whose
// single node is the head.
inline PileDesc straight_pile(std::int32_t number, std::int32_t nel, std::array<double, 3> head,
                              std::array<double, 3> tip, double diameter, std::int32_t section = 1) {
  PileDesc p;
  p.number = number;
  p.nel = nel;
  p.ifix = nel == 0 ? number : 0;
  for (std::int32_t n = 1; n <= nel + 1; ++n) {
    const double t = nel == 0 ? 0.0 : static_cast<double>(n - 1) / nel;
    p.x.push_back(head[0] + t * (tip[0] - head[0]));
    p.y.push_back(head[1] + t * (tip[1] - head[1]));
    p.z.push_back(head[2] + t * (tip[2] - head[2]));
  }
  for (std::int32_t e = 1; e <= nel; ++e) {
    const auto a = static_cast<std::size_t>(e - 1), b = static_cast<std::size_t>(e);
    const double len = std::hypot(p.x[b] - p.x[a], p.y[b] - p.y[a], p.z[b] - p.z[a]);
    p.elements.push_back({diameter, len, section, 0.0});
  }
  return p;
}

// The number of records of the whole file.
inline std::int32_t pile_record_count(const PileFileDesc& d) {
  std::int32_t n = 2 + static_cast<std::int32_t>(d.sections.size());
  for (const PileDesc& p : d.piles) n += 1 + 3 + 18 + (p.nel > 0 ? 2 : 0);
  return n;
}

inline void write_pile_file(const std::string& path, const PileFileDesc& d) {
  RecordFileOut out(path, d.cut_after);
  {
    platform::RecordWriter w;
    w.text(d.label, 80);
    out.put(w);
  }
  {
    platform::RecordWriter w;
    w.i32(d.numpil.value_or(static_cast<std::int32_t>(d.piles.size())))
        .i32(d.numcrs.value_or(static_cast<std::int32_t>(d.sections.size())));
    out.put(w);
  }
  for (const auto& row : d.sections) {
    platform::RecordWriter w;
    w.f64s(row);
    out.put(w);
  }
  for (const PileDesc& p : d.piles) {
    {
      platform::RecordWriter w;
      w.i32(p.number).i32(p.ifix).i32(p.nel).i32(p.ictip);
      out.put(w);
    }
    // A count beyond any pile the analysis takes (a test of its check) gets records of at most 102 values:
    // the reader stops at the pile's head, and a count near 2**31 could not be written whole.
    constexpr std::size_t kLongestWritten = 102;
    const std::size_t nodes = p.nel >= 0 ? std::min(static_cast<std::size_t>(p.nel) + 1, kLongestWritten) : 0;
    const auto node_record = [&](const std::vector<double>& v) {
      platform::RecordWriter w;
      for (std::size_t n = 0; n < nodes; ++n) w.f64(n < v.size() ? v[n] : 0.0);
      out.put(w);
    };
    node_record(p.x);
    node_record(p.y);
    node_record(p.z);
    for (const auto& rec : p.special) node_record(rec);
    if (p.nel > 0) {
      const auto elements = std::min(static_cast<std::size_t>(p.nel), kLongestWritten - 1);
      platform::RecordWriter sizes;
      for (std::size_t e = 0; e < elements; ++e) {
        const PileElementDesc el = e < p.elements.size() ? p.elements[e] : PileElementDesc{0.0, 0.0, 0, 0.0};
        sizes.f64(el.diameter).f64(el.length);
      }
      out.put(sizes);
      platform::RecordWriter props;
      for (std::size_t e = 0; e < elements; ++e) {
        const PileElementDesc el = e < p.elements.size() ? p.elements[e] : PileElementDesc{0.0, 0.0, 0, 0.0};
        props.i32(el.section).f64(el.temperature_strain);
      }
      out.put(props);
    }
  }
}

}  // namespace testsupport
