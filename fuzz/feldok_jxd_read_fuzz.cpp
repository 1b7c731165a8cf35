// Fuzz harness for the direct-access readers on arbitrary JXD bytes: the fuzzer's bytes are a head of
// catalogue entries and a JXD file (feldok_jxd_read_run.hpp). The toolkit starts, the file is opened READ
// as MD-file 1 (named .JXD, so that its byte order is tested) and selected as the input with SRES73;
// CSEL73 restores the file's superelement 0 where it has one; the head's entries join the catalogue. Then
// every catalogued group is counted (GNRC73), rewound (SFIR73), walked to its end with GREC73 and with
// GREC73_D, read by references with GRES73, GRES73_D and GTXT73. Each run works in a fresh directory
// under $TMPDIR (else /tmp), removed with everything in it afterwards.
// Checked on every call: nothing is written past the room given; the status is one the readers give; NW
// stays within the room for a record delivered; a walk ends (7303, or an error) within a bound of calls.
// A fault aborts with a line naming it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/feldok_jxd_read_run.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace {

using toolkitrun::fail;

bool known(std::int32_t st) {
  switch (st) {
    case 0: case 7303: case 7304: case 7305: case 7306: case 7309: case 7321: case 7331: case 7351: case 7352:
    case -7301: case -7308: case -7324: case -7325: case -7335: case -7356:
      return true;
    default:
      return false;
  }
}
bool delivers(std::int32_t st) { return st == 0 || st == 7304 || st == 7351 || st == 7352; }

constexpr float kGuard = -777.0f;
constexpr std::int32_t kRoom = 300;

template <class V>
void check_guard(const std::vector<V>& q) {
  for (std::size_t i = kRoom; i < q.size(); ++i)
    if (q[i] != static_cast<V>(kGuard)) fail("a value written past the room given");
}

void read_group(feldok::ResultsContext& rc, std::string_view name, std::int64_t call_bound) {
  std::array<char, 8> nm{};
  platform::assign_text(nm, name);
  std::int32_t nrec = 0, nref = 0, st = 0;
  std::array<std::int32_t, 3> ext{};
  feldok::GNRC73(rc, name, nrec, ext, nref, st);
  if (!known(st)) fail("GNRC73 gave a status the readers do not give");
  for (const bool dbl : {false, true}) {
    feldok::SFIR73(rc, name, 0, st);
    std::int64_t calls = 0;
    for (;; ++calls) {
      if (calls > call_bound) fail("a walk did not end");
      std::int32_t nw = 0, maxw = kRoom;
      if (dbl) {
        std::vector<double> q(kRoom + 8, kGuard);
        feldok::GREC73_D(rc, nm, nw, std::span<double>(q.data(), kRoom), maxw, st);
        check_guard(q);
      } else {
        std::vector<float> q(kRoom + 8, kGuard);
        feldok::GREC73(rc, nm, nw, std::span<float>(q.data(), kRoom), maxw, st);
        check_guard(q);
      }
      if (!known(st)) fail("GREC73 gave a status the readers do not give");
      if (delivers(st) && (nw < 1 || nw > kRoom)) fail("NW outside the room for a record delivered");
      if (st != 0 && st != 7304 && st != 7351 && st != 7352 && st != -7356) break;
    }
  }
  // A few references inside and at the edges of the extents.
  for (std::int32_t a : {1, 2, ext[0]}) {
    const std::array<std::int32_t, 3> iref{a, std::max(ext[1], 1), 1};
    std::int32_t nw = 0;
    std::vector<float> q(kRoom + 8, kGuard);
    feldok::GRES73(rc, name, nw, iref, nref, std::span<float>(q.data(), kRoom), kRoom, st);
    check_guard(q);
    if (!known(st)) fail("GRES73 gave a status the readers do not give");
    if (delivers(st) && (nw < 1 || nw > kRoom)) fail("GRES73 NW outside the room");
    std::vector<double> d(kRoom + 8, kGuard);
    feldok::GRES73_D(rc, name, nw, iref, nref, std::span<double>(d.data(), kRoom), kRoom, st);
    check_guard(d);
    if (!known(st)) fail("GRES73_D gave a status the readers do not give");
    std::array<char, 17> head{};
    std::vector<char> lines(3 * 40 + 1, '#');
    std::int32_t nhead = 0, nlin = 0;
    const std::array<std::int32_t, 2> tref{a, 0};
    feldok::GTXT73(rc, name, tref, 1, std::span<char>(head.data(), 16), nhead, 3,
                   std::span<char>(lines.data(), 3 * 40), 40, nlin, st);
    if (lines.back() != '#') fail("GTXT73 wrote past its lines");
    if (!known(st) && st != -7301) fail("GTXT73 gave a status the readers do not give");
    if (nlin < 0 || nlin > 3 || nhead < 0 || nhead > 1) fail("GTXT73 counts outside the caller's room");
  }
}

void run_file(const std::vector<jxdfuzz::Entry>& entries, std::size_t file_bytes) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_lists(fc);
  fs.IW = toolkitrun::kPrintUnit;
  fs.LENGT = 60000;  // a pool of a few dozen buffers, so that a run starts quickly
  feldok::ResultsContext rc(fs);
  toolkitrun::start_toolkit(rc);
  std::array<char, 260> name{};
  std::fill(name.begin(), name.end(), ' ');
  const std::string file = "FUZZ.JXD";
  std::copy(file.begin(), file.end(), name.begin());
  std::array<char, 8> status{};
  platform::assign_text(status, "READ");
  std::int64_t nws = 1;
  feldok::MAOP02(fs, 1, nws, 22, name, status);
  if (fs.IERR < 0 || feldok::packet_word(fs, 1, feldok::packet::kMaxLength) == 0) {
    fs.IERR = 0;
    feldok::MACL02(fs, 0);
    return;
  }
  std::int32_t nin = 1, nout = 0, st = 0;
  feldok::SRES73(rc, nin, "FELDOK", nout, "DEFAULT", 1, st);
  std::int32_t isel = 0;
  feldok::CSEL73(rc, isel, st);
  fs.IERR = 0;
  for (const jxdfuzz::Entry& e : entries) {
    if (rc.catalogue.NCAT >= feldok::kCatalogueEntries) break;
    const std::int64_t entry = ++rc.catalogue.NCAT;
    const std::int64_t idgr = feldok::catalogue_index(entry);
    const jxdfuzz::GroupName& g = jxdfuzz::kGroups[e.group];
    rc.catalogue.clear_entry(entry);
    rc.catalogue.name(idgr) = g.name;
    namespace cw = feldok::catword;
    auto w = [&](std::int32_t k) -> std::int64_t& { return rc.catalogue.word(idgr, k); };
    w(cw::IFTAB) = 1;
    w(cw::NRTAB) = g.code + (e.dbl ? 200 : 0);
    w(cw::IORDER) = e.order;
    w(cw::IPTAB) = e.IPTAB;
    w(cw::NWALL) = e.NWALL;
    w(cw::NWALL2) = w(cw::NWTAB2) = e.NWALL2;
    w(cw::NWALL3) = w(cw::NWTAB3) = e.NWALL3;
    w(cw::NWTAB) = e.NWTAB;
    w(cw::IPSEQ) = e.IPSEQ;
  }
  // Each call takes one record, or passes over entries that each lie in the file: calls are bounded by
  // the units of the file and the catalogue's chains.
  const auto bound = 2 * static_cast<std::int64_t>(file_bytes) + 64;
  const std::int64_t ncat = rc.catalogue.NCAT;
  for (std::int64_t i = 1; i <= ncat; ++i) {
    const std::string group(rc.catalogue.name(feldok::catalogue_index(i)).view());
    fs.IERR = 0;
    read_group(rc, group, bound);
  }
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  fc.io.close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < jxdfuzz::kHeadBytes) return 0;
  const std::vector<jxdfuzz::Entry> entries = jxdfuzz::decode(data);
  fuzzrun::in_fresh_directory("jxd-read-fuzz", [&] {
    fuzzrun::write_whole_file("FUZZ.JXD", data + jxdfuzz::kHeadBytes, size - jxdfuzz::kHeadBytes);
    run_file(entries, size - jxdfuzz::kHeadBytes);
  });
  return 0;
}
