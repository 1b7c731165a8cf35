// Test support for the kinds of file that are no plain file: a FIFO and a socket made at a path, for the
// tests that name one where a program expects a file to read or write.
#pragma once

#include <string>

namespace testsupport {

// A FIFO at `path` (nobody opens its other end). False when it cannot be made.
bool make_fifo(const std::string& path);

// A socket file at `path` (nobody listens on it). False when it cannot be made, also when the path is too
// long for a socket's address.
bool make_socket(const std::string& path);

}  // namespace testsupport
