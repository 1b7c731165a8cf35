// What the format-engine benchmarks share: the items of a listing row (an integer and six reals) and the
// record sink that copies each record into a buffer of its own, as a gathering unit does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/format.hpp"

namespace benchrow {

inline std::array<platform::OutItem, 7> row_items(std::int32_t n, const std::array<double, 6>& v) {
  return {platform::OutItem::integer(n), platform::OutItem::real(v[0]), platform::OutItem::real(v[1]),
          platform::OutItem::real(v[2]),  platform::OutItem::real(v[3]), platform::OutItem::real(v[4]),
          platform::OutItem::real(v[5])};
}

class BufferSink final : public platform::RecordSink {
 public:
  std::int32_t record(std::string_view text) override {
    const std::size_t n = std::min(text.size(), buf_.size());
    std::memcpy(buf_.data(), text.data(), n);
    size_ = n;
    return 0;
  }
  std::string_view text() const { return {buf_.data(), size_}; }
  const char* data() const { return buf_.data(); }

 private:
  std::array<char, 128> buf_{};
  std::size_t size_ = 0;
};

}  // namespace benchrow
