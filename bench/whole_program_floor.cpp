// The floor of the whole-program benchmark: writes BYTES bytes into the file FLOOR.DAT of the working
// directory in blocks of 64 KiB (the last one shorter) and exits. Measured as a whole process, it is what
// a program that writes the same amount of output cannot go below: process start-up, file creation and
// the data itself written in large blocks.
//   whole_program_floor BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BYTES\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const long long total = std::strtoll(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || total < 0) {
    std::fprintf(stderr, "%s: not a byte count: %s\n", argv[0], argv[1]);
    return 2;
  }
  static char block[64 * 1024];
  std::memset(block, ' ', sizeof block);
  const int fd = ::open("FLOOR.DAT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%s: FLOOR.DAT: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  long long left = total;
  while (left > 0) {
    const size_t n = left < static_cast<long long>(sizeof block) ? static_cast<size_t>(left) : sizeof block;
    const ssize_t w = ::write(fd, block, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      std::fprintf(stderr, "%s: write: %s\n", argv[0], std::strerror(errno));
      return 1;
    }
    left -= w;
  }
  if (::close(fd) != 0) {
    std::fprintf(stderr, "%s: close: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  return 0;
}
