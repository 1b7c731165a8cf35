// Test support for the kinds of file that are no plain file: a FIFO, a socket and a null device made at a
// path, for the tests that name one where a program expects a file to read or write.
#pragma once

#include <string>

namespace testsupport {

// A FIFO at `path` (nobody opens its other end). False when it cannot be made.
bool make_fifo(const std::string& path);

// A socket file at `path` (nobody listens on it). False when it cannot be made, also when the path is too
// long for a socket's address.
bool make_socket(const std::string& path);

// A character device that stands for /dev/null, for a test's symbolic link to a device: one of the null
// device's number made at `path` where the process may make devices, so that a fault that moves or
// replaces what a link leads to harms only the test's own directory; else /dev/null itself, where the
// process is no superuser (and so cannot move it); else "" (a superuser that cannot make devices: the
// test is to be skipped rather than risk the machine's /dev/null).
std::string null_device(const std::string& path);

}  // namespace testsupport
