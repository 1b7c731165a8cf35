#include "terlan/solve/analysis_run.hpp"

#include <cstdlib>
#include <memory>
#include <new>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/mindlin.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/summaries.hpp"
#include "terlan/solve/increment_driver.hpp"

namespace terlan {

void TERLA1(TerlanContext& ctx) {
  run_to_pile_records(ctx);
  RUNCOM& rc = ctx.rc();
  if (rc.INTER > 0 || (rc.INTER == 0 && rc.IFRC != 0)) {
    MINDL1(ctx);
    RUNTRC(ctx, 4, rc.KZERO, rc.KZERO);
  }
  // A negative code has kept the values of an earlier run; from here on only its magnitude counts.
  rc.INTER = std::abs(rc.INTER);
  if (rc.IPRT1 != 0) PRT2(ctx);
  INCDRV(ctx);
}

void AppMain(frame::FrameContext& fc) {
  // The BLAS is held to the calling thread before anything else of the run: its worker threads, started
  // when the library was loaded, wait busily for work they are never given, and would take processor time
  // the whole run. Every run of the analysis, the program's and one started in the process, comes here.
  feldok::use_one_blas_thread();
  frame::VERSTR id;
  frame::fill_identity(PROGID, id);
  const platform::FixedText<5> banner_word;
  std::int32_t run_flag = 0;
  // The message log is opened before the run's tables are made, so that a run that cannot have them
  // still says so in its log.
  frame::PRGINI(fc, id.name, id.title, id.version, id.update, id.notes, id.release, banner_word, run_flag);
  std::unique_ptr<TerlanContext> ctx;
  try {
    ctx = std::make_unique<TerlanContext>(fc);
    RUNCOM& rc = ctx->rc();
    rc.TITLE.blank();
    rc.TITLE2.blank();
    rc.TITLE3.blank();
    rc.TEXT4.blank();
    rc.TEXT5.blank();
    TERLA1(*ctx);
  } catch (const std::bad_alloc&) {
    // Memory that ran out anywhere in the run ends it through the error exit, its files closed and
    // cleaned up as after any other error.
    if (!ctx) tables_out_of_memory_end(fc, id.name);
    out_of_memory_end(*ctx);
  }
  feldok::MACL02(ctx->fs, 0);
  frame::PRGEND(fc, id.name);
}

}  // namespace terlan
