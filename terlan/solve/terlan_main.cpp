// Process entry of TERLAN. The frame carries the program's road; main only hands it argv.
#include "frame/run_frame.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

int main(int argc, char** argv) { return frame::run_program(argc, argv, "TERLAN", terlan::PROGID, terlan::AppMain); }
