// Fuzz harness: the fuzzer's bytes as the analysis' matrix interface file, opened and closed by OPEMIF and
// CLOMIF in-process with a fresh run context, in a directory of its own: bytes that begin with a printable
// character as the FORMATTED "M21.JXT", others as the UNFORMATTED "M21.JXB". The file is copied into
// MD-file 1, the superstructure's element record is looked up in it, and the close writes it anew from the
// MD-file (the bytes kept as ".bak"). Neither routine ends the run; the library's close follows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/record_lookup.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"

namespace {

bool formatted(const std::uint8_t* data, std::size_t size) { return size > 0 && data[0] >= 0x20 && data[0] < 0x7f; }

void open_and_close(frame::FrameContext& fc, bool text) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  fuzzrun::open_listing_and_log(fc, rc);
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  std::int32_t status = 0;
  frame::OPNFMT(fc, rc.nftab.NF27, "", "FELDOK", ".MNT", "NEW", status);
  if (status != 0) return;
  rc.JACK = 1;
  rc.LMFILE = true;
  rc.MFDIR = "./";
  rc.MFNAME = "M21";
  rc.MFFORM = text ? "FORMATTED" : "UNFORMATTED";
  rc.MFEXT = text ? ".JXT" : ".JXB";
  frame::FILNAM(rc.MFDIR, rc.MFNAME, rc.MFEXT, rc.MFPATH.span());
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::open_interface_files(ctx, status);
    if (status != 0) return;
    std::vector<float> q(200);
    std::int32_t nw = 0, st = 0;
    const std::int32_t ref[1] = {1};
    feldok::GRES73(ctx.results, "GELMNT1", nw, ref, 1, q, 200, st);
    terlan::close_interface_files(ctx);
  });
  feldok::MACL02(ctx.fs, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool text = formatted(data, size);
  fuzzrun::run_in_fresh_directory(data, size, {text ? "M21.JXT" : "M21.JXB", {}}, {"TERLAN", "/RUN-MODE=BATCH"},
                                  "TERLAN", terlan::PROGID,
                                  [text](frame::FrameContext& fc) { open_and_close(fc, text); });
  return 0;
}
