// The readers called on the fixture of placed records, each into a guarded array (one element longer
// than the room given, holding a sentinel that no reader may change).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/feldok/results/placed_records.hpp"

namespace testsupport {

enum class Next { Grec73, Grec73R, Grec73D };
enum class ByRef { Gres73, Gres73R, Gres73D };

// Values from either precision are returned as doubles, so one set of expectations serves the
// float and double members. Float to double is exact, so a value read as float compares equal to
// its own rounded form.
class ReaderCalls : public PlacedRecords {
 protected:
  // GREC73, GREC73_R or GREC73_D on group NAME; the values as doubles.
  Read<double> next(Next which, std::string_view group_name, std::int32_t maxw = 3000) {
    std::array<char, 8> name{};
    platform::assign_text(name, group_name);
    Read<double> r;
    r.maxw = maxw;
    // A negative maxw gives an empty span, while the reader still receives the negative number
    // itself.
    const auto room = static_cast<std::size_t>(std::max(maxw, 0));
    if (which == Next::Grec73D) {
      // With maxw 100 the array has 101 elements: the span covers indexes 0 to 99, and index 100
      // keeps the sentinel for expect_guard.
      std::vector<double> q(room + 1, kSentinel);
      feldok::GREC73_D(rc, name, r.nw, std::span<double>(q.data(), room), r.maxw, r.status);
      expect_guard(q, room);
      // The count the reader reports is not relied on for the copy: below zero it becomes 0, above
      // the room it becomes the room, so a wrong nw fails an expectation instead of reading past
      // q.
      r.q.assign(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(r.nw, 0)), 0, room)));
    } else {
      std::vector<float> q(room + 1, kSentinel);
      if (which == Next::Grec73) {
        feldok::GREC73(rc, name, r.nw, std::span<float>(q.data(), room), r.maxw, r.status);
      } else {
        feldok::GREC73_R(rc, name, r.nw, std::span<float>(q.data(), room), r.maxw, r.status);
      }
      expect_guard(q, room);
      r.q.assign(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(r.nw, 0)), 0, room)));
    }
    return r;
  }

  // GRES73, GRES73_R or GRES73_D with the given references (NIREF their count unless given).
  Read<double> by_ref(ByRef which, std::string_view name, std::vector<std::int32_t> iref, std::int32_t maxw = 3000,
                      std::int32_t niref = -1) {
    Read<double> r;
    r.maxw = maxw;
    // Passing niref apart from the vector lets a test announce a wrong count, such as 1 with three
    // references stored.
    const std::int32_t n = niref < 0 ? static_cast<std::int32_t>(iref.size()) : niref;
    // Runs after n is fixed, so an empty list still announces 0 references although the array then
    // has one element.
    if (iref.empty()) iref.push_back(0);
    const auto room = static_cast<std::size_t>(std::max(maxw, 0));
    if (which == ByRef::Gres73D) {
      std::vector<double> q(room + 1, kSentinel);
      feldok::GRES73_D(rc, name, r.nw, iref, n, std::span<double>(q.data(), room), maxw, r.status);
      expect_guard(q, room);
      r.q.assign(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(r.nw, 0)), 0, room)));
    } else {
      std::vector<float> q(room + 1, kSentinel);
      if (which == ByRef::Gres73) {
        feldok::GRES73(rc, name, r.nw, iref, n, std::span<float>(q.data(), room), maxw, r.status);
      } else {
        feldok::GRES73_R(rc, name, r.nw, iref, n, std::span<float>(q.data(), room), maxw, r.status);
      }
      expect_guard(q, room);
      r.q.assign(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(r.nw, 0)), 0, room)));
    }
    return r;
  }

  // Order 0 keeps the group's reading order; a value such as 2 replaces it.
  std::int32_t sfir(std::string_view name, std::int32_t order = 0) {
    std::int32_t st = -1;
    feldok::SFIR73(rc, name, order, st);
    return st;
  }

  // The references stored in a record returned (by the group's layout), as read.
  std::array<std::int64_t, 3> refs_of(std::int64_t idgr, const Read<double>& r) {
    const std::int64_t code = word(idgr, cw::NRTAB);
    const std::int32_t nref = feldok::group_nref(code), type = feldok::group_type(code);
    // Positions count from 1, as in the record layout. A position past the values delivered gives
    // -1, which stays distinct from the 0 of a reference the group does not have.
    auto at = [&](std::size_t k) { return k <= r.q.size() ? static_cast<std::int64_t>(r.q[k - 1]) : -1; };
    std::array<std::int64_t, 3> out{0, 0, 0};
    // Code 31 (one reference, type 3) holds its reference in value 3; other layouts start at value
    // 2.
    if (nref >= 1) out[0] = at(nref == 1 && type == 3 ? 3 : 2);
    // Type 5 keeps the second reference in value 6: a code 52 record 9, 1, 0.5, 0.25, 0.125, 7
    // gives references 1 and 7.
    if (nref >= 2) out[1] = at(type == 5 ? 6 : 3);
    if (nref >= 3) out[2] = at(4);
    return out;
  }
};

}  // namespace testsupport
