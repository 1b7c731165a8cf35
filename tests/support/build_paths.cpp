// The paths of the source tree's fixtures and of the built programs (in a cross build, of their launchers
// under the emulator), given on this file's compile line only.
#include "tests/support/test_support.hpp"

namespace testsupport {

const char* fixtures_dir() { return FIXTURES_DIR; }
const char* source_dir() { return SOURCE_DIR; }
const char* burmet_exe() { return BURMET_EXE; }
const char* wodrix_exe() { return WODRIX_EXE; }
const char* terlan_exe() { return TERLAN_EXE; }

}  // namespace testsupport
