// Test writer of the soil data file SOIL.10: builds the file from a small description, record for record as
// the soil data file layout gives them, through the record packing and the record layer.
// Records: 1 label (80), 2 counts (12), per layer 3 (92) and per diameter 4 (32), 5 (736), 6 (440); then
// 7 mudline (432) and, when there are displacement levels, 8 (1000).
// Options for the reader's failure paths: other counts in record 2, a file cut after a record, and other
// sequence numbers in one record 3 or 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units.hpp"
#include "tests/support/record_files.hpp"

namespace testsupport {

inline constexpr std::int32_t kSoilSlots = 23;
inline constexpr std::int32_t kSoilDiameterSlots = 50;
inline constexpr std::int32_t kSoilLevelSlots = 25;

// One curve in its 23 slots: the point count, the origin slot and the stress and displacement of each slot
// (slot J at index J-1).
struct SoilCurve {
  std::int32_t count = kSoilSlots;
  std::int32_t origin = 12;
  std::array<double, kSoilSlots> stress{};
  std::array<double, kSoilSlots> disp{};
};

// The three curves of one layer and diameter with their summary: summary[K-1] is the row K of the
// p-y, t-z and q-z columns.
struct SoilCurveSet {
  SoilCurve py, tz, qz;
  std::array<std::array<double, 3>, 3> summary{};
};

struct SoilLayerDesc {
  double bottom = 0.0;                // ZBOTM
  std::array<double, 10> values{};    // the ten layer values (4 E, 5 POIS, 6 G)
  std::vector<SoilCurveSet> curves;   // per diameter; diameters without an entry get SoilCurveSet{}
};

struct SoilDisplacementLevel {
  double level = 0.0;  // ZDSP
  double dx = 0.0, dy = 0.0, dz = 0.0, hole = 0.0;
};

// Which record 3 (diameter 0) or record 4 (diameter ND) gets the sequence numbers nl (and nd) instead of
// its own.
struct SoilSequenceFault {
  std::int32_t layer = 1;
  std::int32_t diameter = 0;
  std::int32_t nl = 0;
  std::int32_t nd = 0;
};

struct SoilFileDesc {
  std::string label;
  std::vector<SoilLayerDesc> layers;
  std::vector<double> diameters;  // at most 50
  double z_mudline = 0.0;         // Z-MUDL
  double esol0 = 0.0, esol1 = 0.0, posavr = 0.0;
  std::vector<SoilDisplacementLevel> displacements;  // at most 25; none: no record 8

  // Counts written in record 2 instead of the sizes of the description.
  std::optional<std::int32_t> numlay, numdsp, numdia;
  // When positive: only the first cut_after records are written.
  std::int32_t cut_after = 0;
  std::optional<SoilSequenceFault> sequence_fault;
};

// The number of records of the whole file.
inline std::int32_t soil_record_count(const SoilFileDesc& d) {
  const auto nlay = static_cast<std::int32_t>(d.layers.size());
  const auto ndia = static_cast<std::int32_t>(d.diameters.size());
  return 2 + nlay * (1 + 3 * ndia) + 1 + (d.displacements.empty() ? 0 : 1);
}

inline void write_soil_file(const std::string& path, const SoilFileDesc& d) {
  ASSERT_LE(d.diameters.size(), static_cast<std::size_t>(kSoilDiameterSlots));
  ASSERT_LE(d.displacements.size(), static_cast<std::size_t>(kSoilLevelSlots));
  RecordFileOut out(path, d.cut_after);
  const auto nlay = static_cast<std::int32_t>(d.layers.size());
  const auto ndia = static_cast<std::int32_t>(d.diameters.size());
  const auto ndsp = static_cast<std::int32_t>(d.displacements.size());
  {
    platform::RecordWriter w;
    w.text(d.label, 80);
    out.put(w);
  }
  {
    platform::RecordWriter w;
    w.i32(d.numlay.value_or(nlay)).i32(d.numdsp.value_or(ndsp)).i32(d.numdia.value_or(ndia));
    out.put(w);
  }
  const auto fault = [&](std::int32_t nl, std::int32_t nd) -> const SoilSequenceFault* {
    if (d.sequence_fault && d.sequence_fault->layer == nl && d.sequence_fault->diameter == nd)
      return &*d.sequence_fault;
    return nullptr;
  };
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    const SoilLayerDesc& layer = d.layers[static_cast<std::size_t>(nl - 1)];
    {
      const SoilSequenceFault* f = fault(nl, 0);
      platform::RecordWriter w;
      w.i32(f ? f->nl : nl).f64(layer.bottom).f64s(layer.values);
      out.put(w);
    }
    for (std::int32_t nd = 1; nd <= ndia; ++nd) {
      const SoilCurveSet c =
          static_cast<std::size_t>(nd) <= layer.curves.size() ? layer.curves[static_cast<std::size_t>(nd - 1)]
                                                              : SoilCurveSet{};
      {
        const SoilSequenceFault* f = fault(nl, nd);
        platform::RecordWriter w;
        w.i32(f ? f->nl : nl).i32(f ? f->nd : nd);
        w.i32(c.py.count).i32(c.tz.count).i32(c.qz.count).i32(c.py.origin).i32(c.tz.origin).i32(c.qz.origin);
        out.put(w);
      }
      {
        platform::RecordWriter w;
        for (std::size_t j = 0; j < kSoilSlots; ++j) w.f64(c.py.stress[j]).f64(c.py.disp[j]);
        for (std::size_t j = 0; j < kSoilSlots; ++j) w.f64(c.tz.stress[j]).f64(c.tz.disp[j]);
        out.put(w);
      }
      {
        platform::RecordWriter w;
        for (std::size_t j = 0; j < kSoilSlots; ++j) w.f64(c.qz.stress[j]).f64(c.qz.disp[j]);
        for (const auto& row : c.summary) w.f64s(row);
        out.put(w);
      }
    }
  }
  {
    platform::RecordWriter w;
    w.f64(d.z_mudline);
    for (std::size_t k = 0; k < kSoilDiameterSlots; ++k) w.f64(k < d.diameters.size() ? d.diameters[k] : 0.0);
    w.f64(d.esol0).f64(d.esol1).f64(d.posavr);
    out.put(w);
  }
  if (ndsp > 0) {
    platform::RecordWriter w;
    for (std::size_t k = 0; k < kSoilLevelSlots; ++k)
      w.f64(k < d.displacements.size() ? d.displacements[k].level : 0.0);
    for (std::size_t k = 0; k < kSoilLevelSlots; ++k) {
      const SoilDisplacementLevel v = k < d.displacements.size() ? d.displacements[k] : SoilDisplacementLevel{};
      w.f64(v.dx).f64(v.dy).f64(v.dz).f64(v.hole);
    }
    out.put(w);
  }
}

}  // namespace testsupport
