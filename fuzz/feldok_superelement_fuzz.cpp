// Fuzz harness for the open of a direct-access results file and the restore of its superelements: the
// toolkit is started, the fuzzer's bytes are the file "model.jxd", opened with OPEN73 "OLD" (which walks
// its control packets) and selected as the output too, then CSEL73 asks for superelements 0, 1, 3 and 0 again, RSEL73 releases the
// catalogue and MACL02(0) closes everything. Each run works in a fresh directory under $TMPDIR (else
// /tmp), removed with everything in it afterwards.
// Checked: every call returns (a hang is reported by the fuzzer); the statuses are those the routines
// give; NCAT stays within the catalogue; every group restored from the file has a table that lies inside
// the file with its highest references within its extents; after RSEL73 no entry but the hierarchy groups
// is left; no handle is left open after the close. A fault aborts with a line naming it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/control_packets.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace {

using toolkitrun::fail;

bool csel73_status(std::int32_t st) {
  switch (st) {
    case 0: case 7345: case -7324: case -7325: case -7334: case -7337: case -7346:
      return true;
    default:
      return false;
  }
}

// Every group restored from MD-file 1 describes a table inside the file.
void check_catalogue(const feldok::ResultsContext& rc) {
  namespace cw = feldok::catword;
  const feldok::DGRCAT& c = rc.catalogue;
  if (c.NCAT < 0 || c.NCAT > feldok::kCatalogueEntries) fail("NCAT outside the catalogue");
  const std::int64_t words = feldok::written_words(rc.fs, 1);
  for (std::int64_t e = 1; e <= c.NCAT; ++e) {
    const std::int64_t i = feldok::catalogue_index(e);
    if (c.names(e).is_blank() || c.word(i, cw::IFTAB) != 1) continue;
    const std::int64_t nref = c.word(i, cw::NRTAB) % 10;
    const std::int64_t a = c.word(i, cw::NWALL), b = nref >= 2 ? c.word(i, cw::NWALL2) : 1,
                       d = nref == 3 ? c.word(i, cw::NWALL3) : 1;
    if (a < 0 || b < 0 || d < 0) fail("a restored table has a negative extent");
    if (c.word(i, cw::NWTAB) > a || (nref >= 2 && c.word(i, cw::NWTAB2) > b) ||
        (nref == 3 && c.word(i, cw::NWTAB3) > d))
      fail("a restored table's highest reference exceeds its extent");
    const std::int64_t len = a * b * d;
    if (len > 2147300000) fail("a restored table exceeds the largest table");
    const std::int64_t at = c.word(i, cw::IPTAB);
    if (at < 1 || at + len > words) fail("a restored table lies outside the file");
  }
}

void open_and_select() {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_lists(fc);
  fs.LENGT = 40000;  // a pool of a few dozen buffers
  feldok::ResultsContext rc(fs);
  toolkitrun::start_toolkit(rc);

  const std::string answer = toolkitrun::open_old_model(rc);
  if (answer != "RESULTS" && answer != "ERROR") fail("OPEN73 OLD gave another status word");
  if (fs.IERR < 0) fail("OPEN73 left the library's error flag set");
  if (answer == "RESULTS") {
    // As the analysis's opener does: the file becomes the output too.
    std::int32_t in = 1, out = 1, sel = 0;
    feldok::SRES73(rc, in, feldok::kTypeFeldok, out, feldok::kTypeFeldok, 0, sel);
    if (sel != 0 && sel != 7341) fail("SRES73 gave a status it does not give");
    for (std::int32_t want : {0, 1, 3, 0}) {
      std::int32_t isel = want, st = 0;
      feldok::CSEL73(rc, isel, st);
      if (!csel73_status(st)) fail("CSEL73 gave a status it does not give");
      check_catalogue(rc);
      fs.IERR = 0;
    }
    std::int32_t st = 0;
    feldok::RSEL73(rc, st);
    if (st != 0) fail("RSEL73 failed");
    for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
      const auto& n = rc.catalogue.names(e);
      if (!n.is_blank() && !(n == "HIERARCH") && !(n == "HSUPTRAN")) fail("RSEL73 left an entry");
    }
  }
  toolkitrun::close_checked(fc, fs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toolkitrun::on_model_file("superelement-fuzz", data, size, open_and_select);
  return 0;
}
