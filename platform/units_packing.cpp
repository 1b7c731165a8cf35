// Record packing for unformatted files (see units.hpp): values in the files' byte order.
#include <algorithm>
#include <cstring>

#include "platform/units.hpp"
#include "platform/units_internal.hpp"
#include "platform/word_order.hpp"

namespace platform {

// The new buffer holds the larger of the request and twice the capacity: with 64 bytes, a need of
// 65 gives 128 and a need of 200 gives 200. The packed bytes are copied before the swap replaces
// the old storage.
void RecordWriter::grow(std::size_t needed) {
  std::vector<std::byte> bigger(std::max(needed, 2 * capacity()));
  std::memcpy(bigger.data(), data(), size_);
  spill_.swap(bigger);
}
RecordWriter& RecordWriter::i32s(std::span<const std::int32_t> v) {
  to_file_order(v, room(4 * v.size()));
  return *this;
}
RecordWriter& RecordWriter::f64s(std::span<const double> v) {
  to_file_order(v, room(8 * v.size()));
  return *this;
}
// Fills exactly `length` bytes: for length 4, "AB" gains two blanks and "ABCDE" is cut to "ABCD".
RecordWriter& RecordWriter::text(std::string_view v, std::size_t length) {
  const std::size_t kept = std::min(v.size(), length);
  std::byte* at = room(length);
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (kept > 0) std::memcpy(at, v.data(), kept);
  std::memset(at + kept, ' ', length - kept);
  return *this;
}

bool RecordReader::i32(std::int32_t& v) {
  if (remaining() < 4) return false;
  v = file_value<std::int32_t>(bytes_.data() + pos_);
  pos_ += 4;
  return true;
}
// All or nothing: three values with 11 bytes left fail, leaving `v` and the position unchanged.
bool RecordReader::i32s(std::span<std::int32_t> v) {
  if (remaining() < 4 * v.size()) return false;
  from_file_order(bytes_.data() + pos_, v);
  pos_ += 4 * v.size();
  return true;
}
bool RecordReader::f64(double& v) {
  if (remaining() < 8) return false;
  v = file_value<double>(bytes_.data() + pos_);
  pos_ += 8;
  return true;
}
bool RecordReader::f64s(std::span<double> v) {
  if (remaining() < 8 * v.size()) return false;
  from_file_order(bytes_.data() + pos_, v);
  pos_ += 8 * v.size();
  return true;
}
bool RecordReader::f32(float& v) {
  if (remaining() < 4) return false;
  v = file_value<float>(bytes_.data() + pos_);
  pos_ += 4;
  return true;
}
// Padding blanks are kept and no terminator is added.
bool RecordReader::text(std::span<char> v) {
  if (remaining() < v.size()) return false;
  for (char& c : v) c = static_cast<char>(bytes_[pos_++]);
  return true;
}

}  // namespace platform
