// A started toolkit, as the analysis starts it (toolkit_fixture.hpp), for reading M-files back in the
// tests: every record of a sequential file as GREC73_R gives it, and the file opened as the analysis
// opens it (a sequential form copied into MD-file 1, a FELDOK file opened as MD-file 1), then read by
// reference.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "platform/fixed_text.hpp"
#include "tests/feldok/results/toolkit_fixture.hpp"
#include "tests/terlan/mfile_builder.hpp"

namespace testsupport {

struct Rec {
  std::string name;
  std::int32_t status = 0;
  std::vector<float> v;
  bool operator==(const Rec&) const = default;
};

class MFileReader : public ToolkitFixture {
 protected:
  static constexpr std::int32_t kUnit = 30;

  // A record was read: without an output file, every group record comes with 7309.
  static bool is_record(std::int32_t st) { return st == 0 || st == feldok::status73::kTableNotEstablished; }

  // Every record of a sequential file as GREC73_R gives it, up to the end record.
  std::vector<Rec> records(const std::string& path, bool formatted) {
    platform::OpenRequest r;
    r.path = path;
    r.status = "OLD";
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    EXPECT_EQ(fc.io.open(kUnit, r), 0) << path;
    EXPECT_EQ(select(kUnit, formatted ? "FORMATTED" : "UNFORMATTED", 0, "NONE"), 0);
    std::vector<Rec> all;
    for (int guard = 0; guard < 10000; ++guard) {
      std::array<char, 8> name{};
      std::vector<float> q(400);
      std::int32_t nw = 0, maxw = 400, st = 0;
      feldok::GREC73_R(rc, name, nw, q, maxw, st);
      Rec rec{std::string(name.data(), 8), st, {}};
      for (std::int32_t i = 0; i < std::clamp(nw, 0, maxw); ++i) rec.v.push_back(q[static_cast<std::size_t>(i)]);
      if (st == feldok::status73::kPrecisionChanged) continue;  // "FORMAT24": the width changes, no record
      all.push_back(rec);
      if (!is_record(st)) break;
    }
    EXPECT_EQ(fc.io.close(kUnit), 0);
    return all;
  }

  // The M-file opened as the analysis opens it: a sequential form copied into MD-file 1, a FELDOK file
  // opened as MD-file 1; MD-file 1 is then the input and the output.
  // A file opened before gives its catalogue entries back first, so that none of them outlives it.
  void open_mfile(const std::string& path, MFileForm form) {
    std::int32_t st = 0;
    if (opened_++ > 0) {
      feldok::RSEL73(rc, st);
      ASSERT_EQ(st, 0);
    }
    if (form == MFileForm::Feldok) {
      const std::filesystem::path p(path);
      open_feldok_interface_file(p.stem().string(), p.extension().string());
      return;
    }
    // A direct-access file of its own for each copy, so that a test may open several files in turn.
    {
      std::array<char, 50> status{};
      platform::assign_text(status, "NEW");
      feldok::OPEN73(rc, 1, "", "COPY" + std::to_string(++copies_), ".JXD", status);
      ASSERT_NE(std::string(status.data(), 5), "ERROR");
    }
    const bool formatted = form == MFileForm::Formatted;
    platform::OpenRequest r;
    r.path = path;
    r.status = "OLD";
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(kUnit, r), 0);
    copy_into_interface_file(kUnit, testsupport::mfile_form_name(form));
    EXPECT_EQ(fc.io.close(kUnit), 0);
  }

  std::vector<double> get(std::string_view name, std::vector<std::int32_t> ref, std::int32_t& st) {
    std::vector<double> q(400, -999.0);
    std::int32_t nw = 0;
    feldok::GRES73_D(rc, name, nw, ref, static_cast<std::int32_t>(ref.size()), q, 400, st);
    q.resize(static_cast<std::size_t>(std::clamp(nw, 0, 400)));
    return q;
  }
  std::vector<double> get(std::string_view name, std::vector<std::int32_t> ref) {
    std::int32_t st = 0;
    std::vector<double> q = get(name, ref, st);
    EXPECT_EQ(st, 0) << name;
    return q;
  }

 private:
  std::int32_t copies_ = 0;
  std::int32_t opened_ = 0;
};

}  // namespace testsupport
