// Test support for unformatted sequential record files: their records read back through the record layer,
// their framing checked independently of it, and the explicit little-endian encodings of single values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units.hpp"

namespace testsupport {

// The records of an unformatted sequential file, read back through the record layer.
inline std::vector<std::vector<std::byte>> read_records(const std::string& path) {
  platform::IoContext io;
  platform::OpenRequest r;
  r.path = path;
  r.status = "OLD";
  r.form = platform::Form::Unformatted;
  std::vector<std::vector<std::byte>> records;
  EXPECT_EQ(io.open(20, r), 0) << path;
  for (;;) {
    std::vector<std::byte> rec;
    const std::int32_t st = io.read_record(20, rec);
    if (st != 0) {
      EXPECT_EQ(st, -1);
      break;
    }
    records.push_back(std::move(rec));
  }
  io.close(20);
  return records;
}

inline std::vector<double> f64s(const std::vector<std::byte>& rec) {
  EXPECT_EQ(rec.size() % 8, 0u);
  std::vector<double> v(rec.size() / 8);
  platform::RecordReader r(rec);
  EXPECT_TRUE(r.f64s(v));
  return v;
}

inline std::vector<std::int32_t> i32s(const std::vector<std::byte>& rec) {
  EXPECT_EQ(rec.size() % 4, 0u);
  std::vector<std::int32_t> v(rec.size() / 4);
  platform::RecordReader r(rec);
  EXPECT_TRUE(r.i32s(v));
  return v;
}

inline std::uint32_t le32(const std::string& raw, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(raw[at + static_cast<std::size_t>(k)]);
  return v;
}

// The file's records by their framing, checked independently of the record layer: a 4-byte
// little-endian count before and after each record's bytes.
inline std::vector<std::string> framed_records(const std::string& raw) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < raw.size()) {
    EXPECT_LE(at + 4, raw.size());
    if (at + 4 > raw.size()) break;
    const std::uint32_t n = le32(raw, at);
    EXPECT_LE(at + 8 + n, raw.size());
    if (at + 8 + n > raw.size()) break;
    EXPECT_EQ(le32(raw, at + 4 + n), n) << "trailer of record " << records.size() + 1;
    records.push_back(raw.substr(at + 4, n));
    at += 8 + n;
  }
  return records;
}

// The byte counts of a file's records, by their framing.
inline std::vector<std::size_t> framed_sizes(const std::string& raw) {
  std::vector<std::size_t> sizes;
  for (const auto& r : framed_records(raw)) sizes.push_back(r.size());
  return sizes;
}

inline std::string le_f64(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  std::string s;
  for (int k = 0; k < 8; ++k) s += static_cast<char>((bits >> (8 * k)) & 0xff);
  return s;
}
inline std::string le_i32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string s;
  for (int k = 0; k < 4; ++k) s += static_cast<char>((u >> (8 * k)) & 0xff);
  return s;
}

// The value of a little-endian 32-bit integer or 64-bit real at byte `at` of a record's bytes.
inline std::int32_t i32_at(const std::string& rec, std::size_t at) { return static_cast<std::int32_t>(le32(rec, at)); }
inline double f64_at(const std::string& rec, std::size_t at) {
  const std::uint64_t bits = le32(rec, at) | (std::uint64_t{le32(rec, at + 4)} << 32);
  double v = 0.0;
  std::memcpy(&v, &bits, 8);
  return v;
}

// A new unformatted sequential file written record by record through the record layer (an older file of
// the name is removed first); with cut_after > 0 only the first cut_after records reach the file.
class RecordFileOut {
 public:
  RecordFileOut(const std::string& path, std::int32_t cut_after) : cut_after_(cut_after) {
    std::remove(path.c_str());
    platform::OpenRequest r;
    r.path = path;
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    EXPECT_EQ(io_.open(kUnit, r), 0) << path;
  }
  ~RecordFileOut() { EXPECT_EQ(io_.close(kUnit), 0); }
  RecordFileOut(const RecordFileOut&) = delete;
  RecordFileOut& operator=(const RecordFileOut&) = delete;

  void put(const platform::RecordWriter& w) {
    if (cut_after_ > 0 && written_ >= cut_after_) return;
    EXPECT_EQ(io_.write_record(kUnit, w.bytes()), 0);
    ++written_;
  }

 private:
  static constexpr std::int32_t kUnit = 21;
  platform::IoContext io_;
  std::int32_t cut_after_ = 0;
  std::int32_t written_ = 0;
};

}  // namespace testsupport
