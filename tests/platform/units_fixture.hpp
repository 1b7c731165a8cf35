// The fixture and helpers the tests of the record layer on numbered units share (units_test.cpp,
// units_buffer_test.cpp, units_sequential_test.cpp, units_direct_test.cpp): a fresh IoContext per test,
// opened on files of a temporary directory. One namespace for them all, so that the test files of the
// layer can also be built into one program (the checked build of CMakeLists.txt).
#pragma once

#include "platform/units.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scratch_view.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/test_support.hpp"

namespace units_test {

using testsupport::in_bounded_child;
using testsupport::kChildDied;
using testsupport::ScopedEnv;

namespace ios = platform::iostat;
using platform::Access;
using platform::Form;
using platform::IoContext;
using platform::IoOp;
using platform::OpenRequest;
using platform::RecordReader;
using platform::RecordWriter;

inline std::string hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  for (const unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

inline std::string length_word(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
  return s;
}

class UnitsTest : public testing::Test {
 protected:
  OpenRequest req(const std::string& name, const char* status, Form form = Form::Formatted) const {
    OpenRequest r;
    r.path = dir.file(name);
    r.status = status;
    r.form = form;
    return r;
  }
  OpenRequest direct(const std::string& name, const char* status, std::int32_t reclen) const {
    OpenRequest r = req(name, status, Form::Unformatted);
    r.access = Access::Direct;
    r.record_length = reclen;
    return r;
  }
  testsupport::TempDir dir;
  IoContext io;
};

}  // namespace units_test
