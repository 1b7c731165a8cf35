// Whole direct-access results files: one written here in the other byte order (every 4-byte group of
// numbers reversed, the characters of packed texts left in their order, as the other machine keeps them)
// reads back the same values and texts and refuses writes; and the seed files of the readers' fuzz
// harness, written through the writers and read back through the harness's head of catalogue entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/text_records.hpp"
#include "fuzz/feldok_jxd_read_run.hpp"
#include "tests/feldok/results/reader_calls.hpp"

namespace testsupport {
namespace {

using Refs = std::array<std::int64_t, 3>;

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void put_bytes(const std::string& path, const std::string& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(b.data(), static_cast<std::streamsize>(b.size()));
}

bool printable(const char* p) {
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The file as a machine of the other byte order writes it: numbers have their 4-byte groups reversed,
// packed characters (four printable characters in a group; no value this test writes looks like that)
// stand as they are.
std::string other_byte_order(const std::string& b) {
  std::string out = b;
  for (std::size_t i = 0; i + 4 <= out.size(); i += 4) {
    if (printable(&b[i])) continue;
    for (std::size_t j = 0; j < 4; ++j) out[i + j] = b[i + 3 - j];
  }
  return out;
}

class JxdFiles : public ReaderCalls {
 protected:
  std::int32_t write(std::string_view name, const std::vector<double>& v, bool dbl_writer) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    if (dbl_writer) {
      feldok::PRES73_D(rc, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
    } else {
      const std::vector<float> f(v.begin(), v.end());
      feldok::PRES73(rc, name, static_cast<std::int32_t>(v.size()), f, ndim, st);
    }
    return st;
  }
  // Groups of both precisions, a chain and a name group, written through the writers.
  void write_groups() {
    group("SCONCEPT", 1, {3, 0, 0});
    group("AMDDISP", 203, {2, 2, 2});
    group("BNLOAD", 52, {2, 2, 0});
    group("TDNODE", 41, {2, 0, 0});
    for (std::int64_t r = 1; r <= 3; ++r) ASSERT_EQ(write("SCONCEPT", record_of(9, 1, {r, 0, 0}), false), 0);
    ASSERT_EQ(write("AMDDISP", record_of(12, 3, {1, 2, 1}), true), 0);
    ASSERT_EQ(write("AMDDISP", record_of(12, 3, {2, 2, 2}), true), 0);
    ASSERT_EQ(write("BNLOAD", record_of(9, 52, {1, 2, 0}), false), 0);
    ASSERT_EQ(write("BNLOAD", record_of(9, 52, {1, 2, 0}), false), 0);
    const std::array<std::int32_t, 2> ref{2, 0};
    const std::array<std::string_view, 2> lines{"FIRST LINE OF TEXT", "SECOND LINE"};
    std::int32_t st = -1;
    feldok::PTXT73(rc, "TDNODE", ref, 1, "NODE NAME", 1, lines, 2, st);
    ASSERT_EQ(st, 0);
  }
  // Everything the readers give of the groups, as numbers and texts.
  std::vector<double> everything() {
    std::vector<double> all;
    for (std::string_view g : {"SCONCEPT", "AMDDISP", "BNLOAD"}) {
      EXPECT_EQ(sfir(g), 0);
      for (;;) {
        const Read<double> r = next(Next::Grec73D, g);
        all.push_back(r.status);
        if (r.status != 0 && r.status != 7351 && r.status != 7352) break;
        all.insert(all.end(), r.q.begin(), r.q.end());
      }
    }
    const Read<double> d = by_ref(ByRef::Gres73D, "AMDDISP", {2, 2, 2});
    all.insert(all.end(), d.q.begin(), d.q.end());
    return all;
  }
  std::vector<std::string> texts() {
    std::array<char, 16> head{};
    std::vector<char> lines(3 * 24, ' ');
    std::int32_t nhead = 0, nlin = 0, st = -1;
    const std::array<std::int32_t, 2> ref{2, 0};
    feldok::GTXT73(rc, "TDNODE", ref, 1, head, nhead, 3, lines, 24, nlin, st);
    EXPECT_EQ(st, 0);
    std::vector<std::string> out{std::string(head.data(), head.size())};
    for (std::int32_t j = 0; j < nlin; ++j) out.emplace_back(lines.data() + 24 * j, 24);
    return out;
  }
};

// The control packets of the first block are read as this machine wrote them (the library's byte-order
// test looks for a packet layout of its own); the file's handle is then turned to the other byte order, so
// that every record, table entry and chain word comes through the reversal and the texts through their
// repair.
TEST_F(JxdFiles, OtherByteOrderReadsTheSameValuesAndTexts) {
  write_groups();
  read_back();
  const std::vector<double> want = everything();
  const std::vector<std::string> want_texts = texts();
  ASSERT_EQ(want_texts.size(), 3u);
  EXPECT_EQ(want_texts[1].substr(0, 18), "FIRST LINE OF TEXT");
  feldok::MACL02(fs, kFile);
  ASSERT_GE(fs.IERR, 0);
  const std::string native = bytes_of("RESULTS.JXD");
  constexpr std::size_t kFirstBlock = 8 * 1024;
  ASSERT_GT(native.size(), kFirstBlock);
  put_bytes("SWAPPED.DAT", native.substr(0, kFirstBlock) + other_byte_order(native.substr(kFirstBlock)));
  ASSERT_EQ(open_md_file(kFile, "SWAPPED.DAT", "OLD"), "OLD");
  ASSERT_EQ(select_output_as_input(), 0);
  feldok::CioSetSwap(fs, feldok::packet_word(fs, 1, feldok::packet::kHandle), 1);
  feldok::CioSwapMode(fs, feldok::kSwapDetected, kFile);
  EXPECT_EQ(everything(), want);
  EXPECT_EQ(texts(), want_texts);
  // Written the other way round, the texts would come out reversed in every group of four.
  EXPECT_NE(other_byte_order(native.substr(kFirstBlock)), native.substr(kFirstBlock));
}

// The seeds of the readers' fuzz harness: the file written here with its groups named in the head. Set
// FELDOK_JXD_SEEDS to a directory to have them written there.
TEST_F(JxdFiles, SeedsOfTheReadersHarness) {
  write_groups();
  std::vector<jxdfuzz::Entry> entries;
  for (std::int64_t i = 1; i <= rc.catalogue.NCAT && entries.size() < jxdfuzz::kEntries; ++i) {
    const std::int64_t idgr = feldok::catalogue_index(i);
    jxdfuzz::Entry e;
    for (std::size_t k = 0; k < jxdfuzz::kGroups.size(); ++k) {
      if (rc.catalogue.name(idgr) == jxdfuzz::kGroups[k].name) e.group = k;
    }
    e.dbl = word(idgr, cw::NRTAB) / 100 >= 2;
    e.order = 1;
    e.NWALL = word(idgr, cw::NWALL);
    e.NWALL2 = word(idgr, cw::NWALL2);
    e.NWALL3 = word(idgr, cw::NWALL3);
    e.IPTAB = word(idgr, cw::IPTAB);
    e.NWTAB = word(idgr, cw::NWTAB);
    entries.push_back(e);
  }
  const std::vector<std::uint8_t> head = jxdfuzz::encode(entries);
  const std::vector<jxdfuzz::Entry> back = jxdfuzz::decode(head.data());
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(jxdfuzz::kGroups[back[i].group].name, jxdfuzz::kGroups[entries[i].group].name);
    EXPECT_EQ(back[i].IPTAB, entries[i].IPTAB);
    EXPECT_EQ(back[i].NWALL2, entries[i].NWALL2);
  }
  feldok::MACL02(fs, kFile);
  const std::string file = bytes_of("RESULTS.JXD");
  ASSERT_GT(file.size(), 8192u);
  if (const char* dir = std::getenv("FELDOK_JXD_SEEDS"); dir != nullptr) {
    const std::string h(head.begin(), head.end());
    put_bytes(std::string(dir) + "/native.bin", h + file);
    put_bytes(std::string(dir) + "/other_byte_order.bin", h + other_byte_order(file));
  }
}

}  // namespace
}  // namespace testsupport
