#include "terlan/model/run_context.hpp"

// The soil curves are complete here so that the context can make and free them.
#include "terlan/model/soil_data.hpp"
#include "terlan/model/interface_files.hpp"

namespace terlan {

TerlanContext::TerlanContext(frame::FrameContext& frame_context)
    : fc(frame_context),
      runcom(std::make_unique<RUNCOM>()),
      fs(frame_context),
      pilrec(std::make_unique<PILREC>()),
      pilgeo(std::make_unique<PILGEO>()),
      sectab(std::make_unique<SECTAB>()),
      soilcv(std::make_unique<SOILCV>()),
      headvl(std::make_unique<HEADVL>()),
      eqwork(std::make_unique<EQUATION_WORK>()) {}

// A run that goes without its end (a test's) leaves no work copy of the M-file behind either.
TerlanContext::~TerlanContext() { drop_interface_work_files(*this); }

}  // namespace terlan
