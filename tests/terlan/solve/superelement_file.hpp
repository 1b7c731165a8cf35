// A small matrix interface file for the tests of the interface equations and the superelement look-up:
// the toolkit started on a TerlanRun as the interface-file open starts it, a new direct-access file
// "M21.JXD" as MD-file 1, the records written there through the toolkit's writers, and the file then
// selected as input and output, as the open leaves an M-file.
// Records written (values counted from 1):
// - GELMNT1 (type 3, reference the internal element): a leading element of type 15, then the
//   superelement (external 12, internal 2, type 70, value 5 the matrix reference or 0, nodes 1..N);
// - GELREF1 of internal element 2 with value 3 the matrix reference (when the reference is not in the
//   element);
// - AMATRIX of the reference: NV, the reference, E at value 5; a load-vector entry (type 4) first, then
//   the stiffness entry (type 1, matrix number 3, storage code 1);
// - AMDSTIFF (3, I, J), I <= J, in double precision: value 5 = 6006, values 6..41 the block whose element
//   (l, m) is the force at dof l of node J per unit displacement m of node I: K(6(J-1)+l, 6(I-1)+m).
// Each field can be spoilt for the error cases; `transposed` writes every block the wrong way round.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "platform/fixed_text.hpp"
#include "platform/units.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace solvetest {

// A dense matrix of order n, column by column, 1-based.
struct DenseMatrix {
  std::int32_t n = 0;
  std::vector<double> a;
  explicit DenseMatrix(std::int32_t order = 0) : n(order), a(static_cast<std::size_t>(order) * order, 0.0) {}
  double& operator()(std::int32_t i, std::int32_t j) { return a.at(static_cast<std::size_t>(j - 1) * n + (i - 1)); }
  double operator()(std::int32_t i, std::int32_t j) const {
    return a.at(static_cast<std::size_t>(j - 1) * n + (i - 1));
  }
};

struct SuperelementFile {
  DenseMatrix K;                      // 6N x 6N, symmetric
  bool reference_in_element = true;   // else through GELREF1
  bool with_superelement = true;      // the type-70 element
  bool with_gelref = true;
  bool with_amatrix = true;
  bool with_stiffness_entry = true;   // the type-1 entry of AMATRIX
  bool no_entries = false;            // AMATRIX of 8 values
  std::int32_t storage = 1;
  std::int32_t E = 8;
  std::int32_t reference = 7;
  std::int32_t matrix_number = 3;
  bool transposed = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> missing_block;  // (I, J) not written
  std::optional<std::pair<std::int32_t, std::int32_t>> odd_dofs_block;  // (I, J) with value 5 = 6005
  std::int32_t nodes() const { return K.n / 6; }
};

inline void check_status(std::int32_t status, const char* what) { ASSERT_EQ(status, 0) << what; }

// The toolkit's start (print on the message log, start report on FELDOK.MNT) and "M21.JXD" as MD-file 1,
// selected as output.
inline void start_matrix_file(terlantest::TerlanRun& run) {
  terlan::RUNCOM& rc = run.ctx.rc();
  platform::OpenRequest mnt;
  mnt.path = "FELDOK.MNT";
  mnt.status = "NEW";
  ASSERT_EQ(run.fc.io.open(27, mnt), 0);
  std::int32_t iw = rc.nftab.NF16, iwstart = 27, narr = 50, nmd = 2, ierr = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(run.ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
  ASSERT_EQ(ierr, 0);
  std::array<char, 8> status{};
  platform::assign_text(status, "NEW");
  feldok::OPEN73(run.ctx.results, 1, "", "M21", ".JXD", status);
  ASSERT_NE(platform::trimmed(std::string_view(status.data(), status.size())), "ERROR");
  std::int32_t nin = 0, nout = 1, st = 0;
  feldok::SRES73(run.ctx.results, nin, "DEFAULT", nout, "FELDOK", 0, st);
  ASSERT_EQ(st, 0);
  rc.MFPATH = "M21.JXD";
}

inline void put_single(terlantest::TerlanRun& run, const char* name, std::vector<float> v) {
  v[0] = static_cast<float>(v.size());
  std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = 0;
  feldok::PRES73_R(run.ctx.results, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
  check_status(st, name);
}

inline void put_double(terlantest::TerlanRun& run, const char* name, std::vector<double> v) {
  v[0] = static_cast<double>(v.size());
  std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = 0;
  feldok::PRES73_D(run.ctx.results, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
  check_status(st, name);
}

inline void table(terlantest::TerlanRun& run, const char* name, std::vector<std::int32_t> extents,
                  std::int32_t code) {
  std::int32_t st = 0;
  feldok::PTAB73(run.ctx.results, name, extents, code, st);
  check_status(st, name);
}

// The element and matrix records of `f`; the file stays selected as output.
inline void write_superelement_records(terlantest::TerlanRun& run, const SuperelementFile& f) {
  const std::int32_t N = f.nodes();
  // A beam element of the model before the superelement.
  put_single(run, "GELMNT1", {0, 11, 1, 15, 0, 1, 2});
  if (f.with_superelement) {
    std::vector<float> e{0, 12, 2, 70, static_cast<float>(f.reference_in_element ? f.reference : 0)};
    for (std::int32_t n = 1; n <= N; ++n) e.push_back(static_cast<float>(n));
    put_single(run, "GELMNT1", e);
  }
  if (!f.reference_in_element && f.with_gelref) {
    table(run, "GELREF1", {2}, 21);
    put_single(run, "GELREF1", {0, 2, static_cast<float>(f.reference), 0, 0});
  }
  if (f.with_amatrix) {
    std::vector<float> a{0, static_cast<float>(f.reference), 0, 0, static_cast<float>(f.E), 0, 0, 0};
    if (!f.no_entries) {
      auto entry = [&](std::int32_t type, std::int32_t number, std::int32_t storage) {
        std::vector<float> e(static_cast<std::size_t>(f.E), 0.0f);
        const float head[3] = {static_cast<float>(type), static_cast<float>(number), static_cast<float>(storage)};
        for (std::size_t k = 0; k < e.size() && k < 3; ++k) e[k] = head[k];
        a.insert(a.end(), e.begin(), e.end());
      };
      entry(4, 5, 0);
      if (f.with_stiffness_entry) entry(1, f.matrix_number, f.storage);
    }
    put_single(run, "AMATRIX", a);
  }
  table(run, "AMDSTIFF", {std::max(f.matrix_number, 1), std::max(N, 1), std::max(N, 1)}, 203);
  for (std::int32_t J = 1; J <= N; ++J) {
    for (std::int32_t I = 1; I <= J; ++I) {
      if (f.missing_block && *f.missing_block == std::pair{I, J}) continue;
      const bool odd = f.odd_dofs_block && *f.odd_dofs_block == std::pair{I, J};
      std::vector<double> v{0, static_cast<double>(f.matrix_number), static_cast<double>(I),
                            static_cast<double>(J), odd ? 6005.0 : 6006.0};
      for (std::int32_t l = 1; l <= 6; ++l) {
        for (std::int32_t m = 1; m <= 6; ++m) {
          v.push_back(f.transposed ? f.K(6 * (I - 1) + l, 6 * (J - 1) + m) : f.K(6 * (J - 1) + l, 6 * (I - 1) + m));
        }
      }
      put_double(run, "AMDSTIFF", v);
    }
  }
}

// The output becomes the input as well, as the open of the M-file leaves it.
inline void select_matrix_file(terlantest::TerlanRun& run) {
  std::int32_t nin = 1, nout = 1, st = 0;
  feldok::SRES73(run.ctx.results, nin, "FELDOK", nout, "FELDOK", 0, st);
  ASSERT_EQ(st, 0);
}

// The file closed as the end of a run closes a FELDOK M-file (the group headers stored under superelement
// 0, the groups released, MD-file 1 closed) and opened again as the interface-file open opens it ("OLD",
// selected as input and output, superelement 0 restored).
inline void reopen_matrix_file(terlantest::TerlanRun& run) {
  feldok::ResultsContext& res = run.ctx.results;
  std::int32_t st = 0;
  feldok::PSEL73(res, 0, st);
  ASSERT_TRUE(st == 0 || st == 7342) << st;
  feldok::RSEL73(res, st);
  ASSERT_EQ(st, 0);
  feldok::MACL02(run.ctx.fs, 1);
  ASSERT_EQ(run.ctx.fs.IERR, 0);
  std::array<char, 8> status{};
  platform::assign_text(status, "OLD");
  feldok::OPEN73(res, 1, "", "M21", ".JXD", status);
  ASSERT_NE(platform::trimmed(std::string_view(status.data(), status.size())), "ERROR");
  select_matrix_file(run);
  std::int32_t isel = 0;
  feldok::CSEL73(res, isel, st);
  ASSERT_EQ(st, 0);
}

inline void make_matrix_file(terlantest::TerlanRun& run, const SuperelementFile& f) {
  start_matrix_file(run);
  write_superelement_records(run, f);
  select_matrix_file(run);
}

}  // namespace solvetest
