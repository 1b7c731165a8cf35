// The program end.
// Ending a run never calls std::exit inside library code: the frame's program end throws ProgramEnd with
// the exit code, and only `main` (and tests) catch it. ProgramEnd deliberately does not derive from
// std::exception, so a handler for std::exception cannot swallow it on the way.
#pragma once

#include <cstdint>

namespace platform {

class ProgramEnd {
 public:
  explicit ProgramEnd(std::int32_t code) : code_(code) {}
  std::int32_t code() const { return code_; }

 private:
  std::int32_t code_;
};

// The process exit status for a program's 32-bit code: the code itself when its low 8 bits are not 0,
// 1 for a non-zero code whose low 8 bits are 0 (256, -256, ...), so no failure reaches the shell as 0.
// -1 shows as 255.
constexpr int exit_status(std::int32_t code) {
  if (code == 0) return 0;
  const int low = static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFu);
  return low != 0 ? low : 1;
}

}  // namespace platform
