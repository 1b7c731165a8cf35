// A prepared analysis run for the tests of the increment results: the summary, the interface output file
// and the restart file.
// ResultsRun makes a TerlanRun (message log on unit 6, listing on NF14, run constants set) with NPH piles of
// the given element counts (0: a pile without elements) and IFIX values, head nodes at known coordinates,
// and the two pile data storage files NF12 and NF13 open as TERLA1 opens them (scratch, direct access,
// blocks of 256 words), NFOLD = NF12 and NFNEW = NF13. put_pile_records() fills the record of every pile
// with elements with values of its own (every integer and real distinct, from a seed) and writes them to
// NFOLD from its start, leaving NFOLD rewound: so a test knows what each pass reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/file_units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace resultstest {

struct PileSpec {
  std::int32_t nel = 4;
  std::int32_t ifix = 0;
};

inline constexpr std::size_t kBlockBytes = 1024;
inline constexpr std::int32_t kRecordsPerPile = 113;

// The value of real position p of the record of pile i for a seed: distinct for every (seed, i, p).
inline double real_value(std::int32_t seed, std::int32_t i, std::int32_t p) {
  return seed * 1e6 + i * 1e5 + p + 0.25;
}

struct ResultsRun : terlantest::TerlanRun {
  explicit ResultsRun(const std::vector<PileSpec>& piles) {
    terlan::RUNCOM& r = rc();
    r.NPH = static_cast<std::int32_t>(piles.size());
    terlan::PILGEO& g = *ctx.pilgeo;
    for (std::int32_t i = 1; i <= r.NPH; ++i) {
      r.NEL(i) = piles[i - 1].nel;
      r.IFIX(i) = piles[i - 1].ifix;
      g.XNOD(1, i) = 1.5 * i;
      g.YNOD(1, i) = -2.0 * i + 1.0;
      g.ZNOD(1, i) = 0.5 + 0.25 * i;
    }
    for (const std::int32_t unit : {r.nftab.NF12, r.nftab.NF13}) {
      std::int32_t status = 0;
      frame::OPNDIR(fc, unit, "", "SCRATCH", unit == r.nftab.NF12 ? ".12" : ".13", "SCRATCH", 256, "UNFORMATTED",
                    status);
      EXPECT_EQ(status, 0);
    }
    r.NFOLD = r.nftab.NF12;
    r.NFNEW = r.nftab.NF13;
  }

  terlan::RUNCOM& rc() { return ctx.rc(); }
  terlan::HEADVL& hv() { return *ctx.headvl; }
  terlan::PILREC& rec() { return *ctx.pilrec; }

  // Fills the record of pile i as put_pile_records does.
  void fill_record(std::int32_t seed, std::int32_t i) {
    terlan::PILREC& p = rec();
    for (std::int32_t k = 1; k <= terlan::kNUMI; ++k) p.I(k) = seed * 100000 + i * 1000 + k;
    for (std::int32_t k = 1; k <= terlan::kNUMR; ++k) p.R(k) = real_value(seed, i, k);
  }

  void put_pile_records(std::int32_t seed) {
    terlan::RUNCOM& r = rc();
    std::int32_t status = 0;
    terlan::REWIND_DA(ctx, r.NFOLD, status);
    for (std::int32_t i = 1; i <= r.NPH; ++i) {
      if (r.NEL(i) == 0) continue;
      fill_record(seed, i);
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, r.NFOLD, terlan::kNUMI, terlan::kNUMR, rec().ints(), rec().reals(),
                       status);
      EXPECT_EQ(status, 0);
    }
    terlan::REWIND_DA(ctx, r.NFOLD, status);
  }

  // The direct-access records first..first + count - 1 of a unit, as bytes.
  std::vector<std::byte> direct_records(std::int32_t unit, std::int32_t first, std::int32_t count) {
    std::vector<std::byte> bytes(kBlockBytes * static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
      std::span<std::byte> block(bytes.data() + kBlockBytes * static_cast<std::size_t>(k), kBlockBytes);
      EXPECT_EQ(fc.io.read_direct(unit, first + k, block), 0) << "record " << first + k << " of unit " << unit;
    }
    return bytes;
  }

  // Head values of pile i for a seed: DSPRES(i, k) and FRCRES(i, k).
  void put_head_values(std::int32_t seed) {
    for (std::int32_t i = 1; i <= rc().NPH; ++i) {
      for (std::int32_t k = 1; k <= 6; ++k) {
        hv().DSPRES(i, k) = seed + 0.001 * i + 1e-5 * k + 1.0 / 3.0;
        hv().FRCRES(i, k) = -(seed * 10.0 + i + 0.1 * k) - 1.0 / 7.0;
        hv().DSPINC(i, k) = seed * 0.5 + 0.01 * i + 0.001 * k;
        hv().FRCINC(i, k) = seed * 5.0 - i - 0.5 * k;
      }
    }
  }
};

}  // namespace resultstest
