// The copy tests' fixture: the toolkit started with MD-file 1 as a new direct-access output, sequential
// files on units 30 (input) and 31 (output), and the records of a file as GREC73_R delivers them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "platform/word_order.hpp"
#include "tests/feldok/results/direct_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

inline std::string fixture(std::string_view name) { return std::string(testsupport::fixtures_dir()) + "/mfile/" + std::string(name); }

// The byte counts of the framed records of a binary sequential file.
inline std::vector<std::uint32_t> record_lengths(const std::string& bytes) {
  std::vector<std::uint32_t> n;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto len = platform::file_value<std::uint32_t>(reinterpret_cast<const std::byte*>(bytes.data()) + at);
    n.push_back(len);
    at += 8 + len;
  }
  return n;
}

// One record as a reader returned it.
struct Record {
  std::string name;
  std::int32_t status = 0;
  std::vector<double> v;
  bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
  os << "'" << r.name << "' st " << r.status << " nw " << r.v.size() << ":";
  for (std::size_t i = 0; i < std::min<std::size_t>(r.v.size(), 8); ++i) os << " " << r.v[i];
  return os;
}

class CopyFiles : public testsupport::DirectFiles {
 protected:
  static constexpr std::int32_t kIn = 30;
  static constexpr std::int32_t kOut = 31;

  void open_unit(std::int32_t unit, const std::string& path, const std::string& status, bool formatted) {
    platform::OpenRequest r;
    r.path = path;
    r.status = status;
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(unit, r), 0) << path;
  }
  static std::string_view form(bool formatted) { return formatted ? "FORMATTED" : "UNFORMATTED"; }

  // A sequential copy: `in` (a file of the test directory) on unit 30 into a new `out` on unit 31; its IERR.
  std::int32_t copy_sequential(const std::string& in, bool in_formatted, const std::string& out,
                               bool out_formatted, std::int32_t iopt = 0) {
    open_unit(kIn, in, "OLD", in_formatted);
    open_unit(kOut, out, "NEW", out_formatted);
    EXPECT_EQ(select(kIn, form(in_formatted), kOut, form(out_formatted)), 0);
    std::int32_t ierr = -1;
    feldok::MRES73(rc, iopt, ierr);
    EXPECT_EQ(fc.io.close(kIn), 0);
    EXPECT_EQ(fc.io.close(kOut), 0);
    return ierr;
  }

  // Every record of a sequential file as GREC73_R delivers it, up to and with the first status that is
  // not a record (the end records, or an error).
  std::vector<Record> records_of(const std::string& path, bool formatted) {
    open_unit(kIn, path, "OLD", formatted);
    EXPECT_EQ(select(kIn, form(formatted), 0, "NONE"), 0);
    std::vector<Record> all;
    for (int guard = 0; guard < 100000; ++guard) {
      std::array<char, 8> name{};
      std::vector<float> q(4000);
      std::int32_t nw = 0, maxw = 4000, st = 0;
      feldok::GREC73_R(rc, name, nw, q, maxw, st);
      Record r{std::string(name.data(), 8), st, {}};
      for (std::int32_t i = 0; i < std::clamp(nw, 0, maxw); ++i) r.v.push_back(q[static_cast<std::size_t>(i)]);
      all.push_back(r);
      if (st != 0 && st != feldok::status73::kTableNotEstablished && st != feldok::status73::kUnknownGroup &&
          st != feldok::status73::kPrecisionChanged)
        break;
    }
    EXPECT_EQ(fc.io.close(kIn), 0);
    return all;
  }
  // The records of a copy without its end records.
  static std::vector<Record> data_of(std::vector<Record> r) {
    while (!r.empty() && r.back().status != 0 && r.back().status != feldok::status73::kTableNotEstablished)
      r.pop_back();
    return r;
  }

  // One record to the selected output: single precision through PRES73_R, double through PRES73_D; its
  // status.
  std::int32_t put(std::string_view name, const std::vector<double>& v, bool dbl = false) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    if (dbl) {
      feldok::PRES73_D(rc, name, ndim, v, ndim, st);
    } else {
      const std::vector<float> f(v.begin(), v.end());
      feldok::PRES73_R(rc, name, ndim, f, ndim, st);
    }
    return st;
  }
  std::int32_t table(std::string_view name, std::vector<std::int32_t> extents, std::int32_t code) {
    std::int32_t st = 0;
    extents.resize(3, 0);
    feldok::PTAB73(rc, name, extents, code, st);
    return st;
  }
  // MRES73 from the selected input into `out`, a new sequential file on unit 31; its IERR.
  std::int32_t copy_into(const std::string& out, bool formatted, std::int32_t iopt = 0, std::int64_t width = 0) {
    open_unit(kOut, out, "NEW", formatted);
    select(0, "DEFAULT", kOut, form(formatted));
    rc.output().number_width = width;
    std::int32_t ierr = -1;
    feldok::MRES73(rc, iopt, ierr);
    EXPECT_EQ(fc.io.close(kOut), 0);
    return ierr;
  }
  // MRES73 from `in`, a sequential file on unit 30, into MD-file 1; its IERR.
  std::int32_t copy_from(const std::string& in, bool formatted) {
    open_unit(kIn, in, "OLD", formatted);
    select(kIn, form(formatted), kResultsFile, "FELDOK");
    std::int32_t ierr = -1;
    feldok::MRES73(rc, 0, ierr);
    EXPECT_EQ(fc.io.close(kIn), 0);
    return ierr;
  }
  // The lines of a text file that begin with `prefix`.
  static std::vector<std::string> lines_beginning(const std::string& path, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(path))
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace testsupport
