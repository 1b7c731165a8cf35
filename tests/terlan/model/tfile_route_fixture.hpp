// A T-file for the routines of the T-file route: records given by name and values (from value 2 on),
// written FORMATTED as "T1.FEM" in the sequential layout ("(A8,1P,4E16.8)" first lines, "(8X,1P,4E16.8)"
// continuation lines, an "IEND" record at the end), and opened as the interface-file open of the analysis
// opens it: the toolkit started with the analysis' values, the file copied by MRES73 into MD-file 2, which
// is then selected as the input and output results file.
// Values meant to be compared exactly are to be single-precision exact: the records carry 32-bit reals.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "platform/fixed_text.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace terlantest {

struct TFileRecord {
  std::string name;
  std::vector<double> values;  // values 2, 3, ... of the record
};

// Writes the records to `path` on `unit` through the record I/O layer; false when a line was refused.
inline bool write_tfile(frame::FrameContext& fc, std::int32_t unit, const std::string& path,
                        const std::vector<TFileRecord>& records) {
  platform::OpenRequest r;
  r.path = path;
  r.status = "NEW";
  r.form = platform::Form::Formatted;
  if (fc.io.open(unit, r) != 0) return false;
  bool good = true;
  for (const TFileRecord& rec : records) {
    std::vector<double> v = rec.values;
    while (v.empty() || v.size() % 4 != 0) v.push_back(0.0);
    for (std::size_t i = 0; i < v.size(); i += 4) {
      const std::int32_t s = i == 0 ? fc.io.write(unit, "(A8,1P,4E16.8)", platform::FixedText<8>(rec.name), v[i], v[i + 1], v[i + 2], v[i + 3])
                                    : fc.io.write(unit, "(8X,1P,4E16.8)", v[i], v[i + 1], v[i + 2], v[i + 3]);
      good = good && s == 0;
    }
  }
  good = good && fc.io.write(unit, "(A8,4F16.2)", platform::FixedText<8>("IEND"), 2.0, 0.0, 0.0, 0.0) == 0;
  return fc.io.close(unit) == 0 && good;
}

// The values of a record of a group of type 0 or 1, which carries its number of values as value 1.
inline std::vector<double> counted(std::vector<double> v) {
  v.insert(v.begin(), static_cast<double>(v.size() + 1));
  return v;
}

// Writes T1.FEM in the run's directory and opens it as MD-file 2, with TFPATH set; the first status that
// is not a success, 0 when none.
inline std::int32_t open_tfile(TerlanRun& run, const std::vector<TFileRecord>& records) {
  constexpr std::int32_t kTFile = 2;  // MD-file of the T-file
  terlan::RUNCOM& rc = run.ctx.rc();
  frame::FrameContext& fc = run.fc;
  rc.LTFILE = true;
  rc.TFPATH = "T1.FEM";
  if (!write_tfile(fc, rc.nftab.NF29, run.dir.file("T1.FEM"), records)) return -1;
  platform::OpenRequest mnt;
  mnt.path = "FELDOK.MNT";
  mnt.status = "NEW";
  if (fc.io.open(rc.nftab.NF27, mnt) != 0) return -2;
  std::int32_t iw = rc.nftab.NF16, iwstart = rc.nftab.NF27, narr = 50, nmd = 2, st = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(run.ctx.results, iw, iwstart, narr, cd, nmd, md, st);
  if (st != 0) return st;
  frame::OPENRF(fc, rc.nftab.NF29, "", "T1", ".FEM", "OLD", "FORMATTED", st);
  if (st != 0) return st;
  std::int32_t nin = rc.nftab.NF29, nout = kTFile;
  feldok::SRES73(run.ctx.results, nin, feldok::kTypeFormatted, nout, feldok::kTypeFeldok, 0, st);
  if (st != 0) return st;
  feldok::MRES73(run.ctx.results, 0, st);
  if (st != feldok::status73::kEndOfResultFile && st != feldok::status73::kEndOfSuperelement) return st;
  nin = kTFile;
  feldok::SRES73(run.ctx.results, nin, feldok::kTypeFeldok, nout, feldok::kTypeFeldok, 0, st);
  return st;
}

// An analysis run in a temporary directory with a T-file.
struct TFileRun : TerlanRun {
  std::vector<TFileRecord> records;

  std::int32_t open_tfile() { return terlantest::open_tfile(*this, records); }
};

}  // namespace terlantest
