// Process entry of TERLAN. The frame carries the program's road; main only hands it argv.
// The BLAS is held to the calling thread before anything else: its worker threads, started when the library
// was loaded, wait busily for work they are never given, and would take processor time the whole start-up.
#include "feldok/files/matrix_routines.hpp"
#include "frame/run_frame.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

int main(int argc, char** argv) {
  feldok::use_one_blas_thread();
  return frame::run_program(argc, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
}
