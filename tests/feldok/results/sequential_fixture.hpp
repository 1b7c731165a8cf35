// Sequential interface files in a temporary directory: one output logical file (1) and one input logical
// file (2) of the results layer on unit 31, the library's print unit on a file of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "tests/feldok/files/library_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

enum class Writer { Pres73, Pres73R, Pres73D };
enum class Reader { Grec73, Grec73R };

// One record as a reader returned it.
struct Got {
  std::string name;
  std::int32_t nw = 0;
  std::int32_t status = 0;
  std::int32_t maxw = 0;
  std::vector<float> q;  // Q(1..max(NW, 0)) within MAXW
};

// The packed units of a text as the values of a record.
inline std::vector<double> packed_text(std::string_view text) {
  std::string t(text);
  std::array<std::int32_t, 24> unit{};
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(std::span<char>(t.data(), t.size()), nchar, unit, nword, 1);
  std::vector<double> v;
  for (std::int64_t i = 0; i < nword; ++i) {
    v.push_back(static_cast<double>(std::bit_cast<float>(unit[static_cast<std::size_t>(i)])));
  }
  return v;
}

class SequentialFiles : public LibraryFixture {
 public:
  std::int32_t write_public(Writer w, std::string_view name, const std::vector<double>& v) { return write(w, name, v); }

 protected:
  static constexpr std::int32_t kUnit = 31;

  void open_output(bool formatted, const std::string& path) {
    formatted_ = formatted;
    path_ = path;
    platform::OpenRequest r;
    r.path = path;
    r.status = "NEW";
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(kUnit, r), 0);
    feldok::LogicalFile& f = rc.RESFIL(1);
    f.number = kUnit;
    f.code = formatted ? feldok::kTypeFormatted : feldok::kTypeUnformatted;
    f.record_size = formatted ? 0 : feldok::kDefaultRecordSize;
    rc.IOUT = 1;
  }

  // Closes the output and opens the file again as the input (logical file 2, width and record size as a
  // fresh selection leaves them).
  void reopen_as_input() {
    ASSERT_EQ(fc.io.close(kUnit), 0);
    open_input(formatted_, path_);
  }

  void open_input(bool formatted, const std::string& path) {
    formatted_ = formatted;
    platform::OpenRequest r;
    r.path = path;
    r.status = "OLD";
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(kUnit, r), 0);
    feldok::LogicalFile& f = rc.RESFIL(2);
    f = feldok::LogicalFile{};
    f.number = kUnit;
    f.code = formatted ? feldok::kTypeFormatted : feldok::kTypeUnformatted;
    rc.IOUT = 0;
    rc.IIN = 2;
  }

  feldok::LogicalFile& out() { return rc.RESFIL(1); }
  feldok::LogicalFile& in() { return rc.RESFIL(2); }

  // One write with the chosen writer; the values as doubles (the single-precision writers take them cut).
  std::int32_t write(Writer w, std::string_view name, const std::vector<double>& v, std::int32_t nw = -1,
                     std::int32_t* ndim_out = nullptr, std::int32_t ndim_in = -1) {
    const std::int32_t n = nw < 0 ? static_cast<std::int32_t>(v.size()) : nw;
    std::int32_t ndim = ndim_in < 0 ? static_cast<std::int32_t>(v.size()) : ndim_in;
    std::int32_t st = -1;
    if (w == Writer::Pres73D) {
      feldok::PRES73_D(rc, name, n, v, ndim, st);
    } else {
      std::vector<float> f(v.begin(), v.end());
      if (w == Writer::Pres73) {
        feldok::PRES73(rc, name, n, f, ndim, st);
      } else {
        feldok::PRES73_R(rc, name, n, f, ndim, st);
      }
    }
    if (ndim_out != nullptr) *ndim_out = ndim;
    return st;
  }

  Got read(Reader r, std::int32_t maxw = 2000) {
    std::array<char, 8> name{};
    std::vector<float> q(static_cast<std::size_t>(std::max(maxw, 0)) + 8, -12345.0f);
    Got g;
    g.maxw = maxw;
    const std::span<float> qs(q.data(), static_cast<std::size_t>(std::max(maxw, 0)));
    if (r == Reader::Grec73) {
      feldok::GREC73(rc, name, g.nw, qs, g.maxw, g.status);
    } else {
      feldok::GREC73_R(rc, name, g.nw, qs, g.maxw, g.status);
    }
    // Nothing is written beyond MAXW.
    for (std::size_t i = static_cast<std::size_t>(std::max(maxw, 0)); i < q.size(); ++i) {
      EXPECT_EQ(q[i], -12345.0f) << "written past MAXW at " << i + 1;
    }
    g.name = std::string(name.data(), name.size());
    const std::int32_t n = std::clamp(g.nw, 0, std::max(maxw, 0));
    g.q.assign(q.begin(), q.begin() + n);
    return g;
  }

  feldok::ResultsContext rc{fs};
  bool formatted_ = true;
  std::string path_;
};

}  // namespace testsupport
