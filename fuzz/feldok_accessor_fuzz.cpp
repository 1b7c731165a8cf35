// Fuzz harness for the pile-model accessors on a T-file: the fuzzer's bytes are a formatted T-file, read
// record by record and laid out on a direct-access results file of a started toolkit the way a copy into
// it leaves them (tests/feldok/results/tfile_loader.hpp, which the accessors' tests hold against MRES73's
// copy); then GETCPL, GETCEN of every concept it lists and of concepts 1 to 3, GETRIX on the pipe,
// beam and concept records, GETCONAT with every key and JXTGF1 with every option on the elements met and
// on elements 0 to 4 run on it. Each run works in a fresh directory under $TMPDIR (else
// /tmp), removed with everything in it afterwards.
// Checked on every call: nothing is written past the room the caller gives (a guard value behind every
// list); the statuses are the documented ones; counts stay within the room; a failure clears the counts.
// A fault aborts with a line naming it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pile_accessors.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"
#include "platform/fixed_text.hpp"
#include "tests/feldok/results/tfile_loader.hpp"

namespace {

constexpr std::int32_t kPrintUnit = 27;
constexpr std::int32_t kMessageUnit = 28;
constexpr std::int32_t kTFileUnit = 41;
constexpr std::int64_t kResultsFile = 1;
constexpr std::int32_t kGuard = -777;
constexpr float kGuardValue = -777.0F;

using toolkitrun::fail;

// A list of `room` entries followed by one guard entry.
std::vector<std::int32_t> guarded(std::int32_t room) { return std::vector<std::int32_t>(static_cast<std::size_t>(room) + 1, kGuard); }
void check_guard(const std::vector<std::int32_t>& v, const char* what) {
  if (v.back() != kGuard) fail(what);
}

// JXTGF1 of `option` on element `e` with room for Room values, followed by one guard entry. The list is
// an array of exactly that size on the stack (the harness makes hundreds of them per input): a write
// beyond the guard is a report of the address sanitizer as it would be for a list on the heap.
template <std::int32_t Room>
void jxtgf1_with_room(feldok::ResultsContext& rc, std::string_view option, std::int32_t e) {
  std::array<std::int32_t, Room + 1> ival;
  ival.fill(kGuard);
  std::int32_t nval = kGuard, ierr = kGuard;
  feldok::JXTGF1(rc, option, e, Room, nval, ival, ierr);
  if (ival.back() != kGuard) fail("JXTGF1 wrote past MXVAL");
  if (ierr < -6 || ierr > 1) fail("JXTGF1 status");
  if (nval > Room || (ierr < 0 && nval != 0) || (ierr == 1 && nval != Room)) fail("JXTGF1 count");
}

void run_accessors(feldok::ResultsContext& rc) {
  // GETCPL as the analysis calls it, and with a small capacity.
  std::vector<std::int32_t> concepts;
  for (const std::int32_t capacity : {100, 1}) {
    float ftol = 0.012F;
    std::vector<std::int32_t> iconcl = guarded(capacity), inodel = guarded(capacity);
    std::int32_t nconc = kGuard, ierr = kGuard;
    feldok::GETCPL(rc, capacity, ftol, iconcl, inodel, nconc, ierr);
    check_guard(iconcl, "GETCPL wrote past its capacity");
    check_guard(inodel, "GETCPL wrote past its capacity");
    if (ierr != 0 && ierr != -1) fail("GETCPL status");
    if (nconc < 0 || nconc > capacity || (ierr != 0 && nconc != 0)) fail("GETCPL count");
    if (ftol != 0.012F) fail("GETCPL changed a positive tolerance");
    if (capacity == 100) concepts.assign(iconcl.begin(), iconcl.begin() + nconc);
  }

  // GETCEN of the concepts found and of the first three numbers.
  std::vector<std::int32_t> elements;
  for (std::int32_t c = 1; c <= 3; ++c) concepts.push_back(c);
  for (const std::int32_t c : concepts) {
    for (const auto& [maxel, maxnod] : {std::array<std::int32_t, 2>{100, 101}, std::array<std::int32_t, 2>{1, 2}}) {
      std::vector<std::int32_t> ielem = guarded(maxel), inode = guarded(maxnod);
      std::int32_t nel = kGuard, nnode = kGuard, ierr = kGuard;
      feldok::GETCEN(rc, c, maxel, maxnod, ielem, nel, inode, nnode, ierr);
      check_guard(ielem, "GETCEN wrote past MAXEL");
      check_guard(inode, "GETCEN wrote past MAXNOD");
      if (ierr != 0 && ierr != -1) fail("GETCEN status");
      if (nel < 0 || nel > maxel || nnode < 0 || nnode > maxnod) fail("GETCEN counts");
      if (ierr != 0 && (nel != 0 || nnode != 0)) fail("GETCEN counts after a failure");
      if (maxel == 100 && elements.size() < 20) elements.insert(elements.end(), ielem.begin(), ielem.begin() + nel);
    }
  }

  // GETRIX on the pipe and beam records, with and without a key.
  for (const std::string_view name : {"GPIPE", "GBEAMG", "SCONCEPT"}) {
    for (const std::int32_t n : {0, 1}) {
      constexpr std::int32_t kRoom = 20;
      std::vector<float> rdata(kRoom + 1, kGuardValue);
      const std::array<std::int32_t, 1> key{1};
      std::int32_t ndata = kGuard, irix = kGuard, istat = kGuard;
      feldok::GETRIX(rc, name, ndata, key, n, std::span<float>(rdata).first(kRoom), kRoom, irix, istat);
      if (rdata.back() != kGuardValue) fail("GETRIX wrote past NMAX");
      if (irix < 0 || (irix > 0 && istat != 0)) fail("GETRIX reference");
      if (istat == 0 && irix == 0) fail("GETRIX without a reference and without a status");
    }
  }

  // GETCONAT with every key of the table, then an unknown one.
  const std::array<platform::FixedText<8>, 9> keys{"TIP-CODE", "FIXED-TO", "YLD-STRE", "EA-NEW",  "EI-NEW",
                                                   "GA-NEW",   "GIP-NEW",  "RO-FLUID", "UNKNOWN"};
  for (std::int32_t c = 1; c <= 2; ++c) {
    std::vector<std::int32_t> found = guarded(9);
    std::vector<float> value(10, kGuardValue);
    std::int32_t ierr = kGuard;
    feldok::GETCONAT(rc, c, keys, std::span<std::int32_t>(found).first(9), std::span<float>(value).first(9), 9, ierr);
    check_guard(found, "GETCONAT wrote past N");
    if (value.back() != kGuardValue) fail("GETCONAT wrote past N");
    if (ierr != -1) fail("GETCONAT passed an unknown key");
    for (std::size_t i = 0; i < 8; ++i) {
      if (found[i] != 0 && found[i] != -1 && found[i] != kGuard) fail("GETCONAT flag");
    }
  }

  // JXTGF1 with every option on the elements met and on 0 to 4.
  constexpr std::array<std::string_view, 13> kOptions{"MATNO", "ADDNO",   "INTNO", "MINTNO", "STRANO",
                                                      "STRENO", "STREPONO", "GEO",   "FIXNO",  "ECCNO",
                                                      "TRANSNO", "STRE",   ""};
  for (std::int32_t e = 0; e <= 4; ++e) elements.push_back(e);
  for (const std::int32_t e : elements) {
    for (const std::string_view option : kOptions) {
      jxtgf1_with_room<0>(rc, option, e);
      jxtgf1_with_room<1>(rc, option, e);
      jxtgf1_with_room<3>(rc, option, e);
    }
  }
}

void load_and_read(const std::uint8_t* data, std::size_t size) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_print(fc, kPrintUnit, "FELDOK.LIS", "UNKNOWN");
  fs.IW = kPrintUnit;
  toolkitrun::open_print(fc, kMessageUnit, "MESSAGES.LIS", "UNKNOWN");
  frame::MESSAG(fc, kMessageUnit, 5, 5);
  feldok::ResultsContext rc(fs);

  toolkitrun::start_toolkit(rc);
  std::vector<char> name(260, ' ');
  const std::string_view file = "RESULTS.JXD";
  std::copy(file.begin(), file.end(), name.begin());
  std::array<char, 8> status{};
  platform::assign_text(status, "NEW");
  std::int64_t nws = 1;
  // The start reserved the MD-file's place; it is opened as the results-file open does.
  feldok::MACL02(fs, kResultsFile);
  if (fs.IERR > 0) fs.IERR = 0;
  feldok::MAOP02(fs, kResultsFile, nws, rc.toolkit.md_units.at(0), name, status);
  if (fs.IERR != 0) fail("results file not opened");
  std::int32_t nin = kResultsFile, nout = kResultsFile, st = 0;
  feldok::SRES73(rc, nin, "FELDOK", nout, "FELDOK", 0, st);

  // The T-file's records laid out as a copy leaves them, with every reference kept below 2000 (a copy
  // of a reference of some millions spends its time filling the pointer table, not in the accessors).
  fuzzrun::write_whole_file("T1.FEM", data, size);
  platform::OpenRequest t;
  t.path = "T1.FEM";
  t.status = "OLD";
  t.form = platform::Form::Formatted;
  if (fc.io.open(kTFileUnit, t) != 0) fail("T-file not opened");
  const std::vector<testsupport::TRecord> records = testsupport::read_tfile(rc, kTFileUnit, 10, st, 5000);
  fc.io.close(kTFileUnit);
  testsupport::place_tfile(rc, kResultsFile, records, 2000);
  if (fs.IERR >= 0) run_accessors(rc);

  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  fc.io.close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::in_fresh_directory("accessor-fuzz", [&] { load_and_read(data, size); });
  return 0;
}
