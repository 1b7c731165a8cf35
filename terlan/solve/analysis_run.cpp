#include "terlan/solve/analysis_run.hpp"

#include <cstdlib>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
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
  feldok::use_one_blas_thread();
  TerlanContext ctx(fc);
  RUNCOM& rc = ctx.rc();
  rc.TITLE.blank();
  rc.TITLE2.blank();
  rc.TITLE3.blank();
  rc.TEXT4.blank();
  rc.TEXT5.blank();
  frame::VERSTR id;
  frame::fill_identity(PROGID, id);
  const platform::FixedText<5> banner_word;
  std::int32_t run_flag = 0;
  frame::PRGINI(fc, id.name, id.title, id.version, id.update, id.notes, id.release, banner_word, run_flag);
  TERLA1(ctx);
  feldok::MACL02(ctx.fs, 0);
  frame::PRGEND(fc, id.name);
}

}  // namespace terlan
