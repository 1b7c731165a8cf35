// Hand-made control packets and pointer-table headers on a direct-access results file, written with the
// library's transfers alone, so that the selection routines can be tried on files that no writer of the
// results layer made (several superelements, damaged headers, chains of "IEXT" packets).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/control_packets.hpp"

namespace testsupport {

class PacketBuilder {
 public:
  PacketBuilder(feldok::FileSystemContext& fs, std::int64_t file) : fs_(fs), file_(file) {}

  // The unit pointer of the packet that ends the chain ("IEND").
  std::int64_t end_packet() {
    feldok::PacketWalk walk(fs_, file_, 1000);
    feldok::ControlPacket p;
    while (walk.read(p)) {
      if (p.name == "IEND") return p.at;
      if (p.name == "IEXT") {
        walk.continue_at(walk.pointer_of(p));
      } else {
        walk.step_over(p);
      }
    }
    ADD_FAILURE() << "no IEND packet";
    return 0;
  }

  // Writes the packet NAME with five data units (5, a, b, c, 0) at unit pointer `at`.
  void packet(std::int64_t at, std::string_view name, std::int32_t a, std::int32_t b, std::int32_t c) {
    const auto head = feldok::packed_packet_name(name);
    const std::array<std::int32_t, 5> data{5, a, b, c, 0};
    std::int64_t ip = at;
    feldok::MAWS02(fs_, file_, ip, 3, head);
    feldok::MAWS02(fs_, file_, ip, 5, data);
    ASSERT_EQ(fs_.IERR, 0);
  }

  // A "RESULTS" packet for superelement `sup` with its directory at `directory` in place of the "IEND"
  // packet, followed by a new "IEND".
  void add_results(std::int32_t sup, std::int64_t directory) {
    const std::int64_t at = end_packet();
    packet(at, "RESULTS", sup, feldok::low_unit(directory), feldok::high_unit(directory));
    packet(at + 8, "IEND", 0, 0, 0);
    feldok::FLSH02(fs_, file_);
  }

  // A pointer-table header (name, five header words) with `table` positions after word 0, in an area of
  // its own; the positions given are written behind word 0. Returns the header's address.
  std::int64_t header(std::string_view name, std::int64_t code, std::int64_t w4, std::int64_t w5,
                      std::int64_t table, const std::vector<std::int64_t>& positions = {},
                      std::int64_t word0 = 0, std::int64_t iptab_shift = 0) {
    std::int64_t f = file_;
    const std::int64_t at = feldok::IAMI03(fs_, f, 3 + 5 + table + 1);
    EXPECT_EQ(fs_.IERR, 0);
    const auto units = feldok::packed_packet_name(name);
    std::vector<std::int64_t> w{units[0], units[1], units[2], 5, code, at + 8 + iptab_shift, w4, w5, word0};
    w.insert(w.end(), positions.begin(), positions.end());
    std::int64_t ip = at;
    feldok::MAWI02(fs_, file_, ip, static_cast<std::int64_t>(w.size()), w);
    EXPECT_EQ(fs_.IERR, 0);
    return at;
  }

  // A superelement directory "PTAB" holding the header addresses given, as the last "RESULTS" packet.
  std::int64_t superelement(std::int32_t sup, const std::vector<std::int64_t>& headers) {
    const auto n = static_cast<std::int64_t>(headers.size());
    const std::int64_t dir = header("PTAB", 1, n, n, n, headers, sup);
    add_results(sup, dir);
    return dir;
  }

 private:
  feldok::FileSystemContext& fs_;
  std::int64_t file_;
};

}  // namespace testsupport
