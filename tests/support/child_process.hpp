// Test support for tests that run a piece of the programs in a forked child, so that what it does to the
// process (signals, exits, limits, a read that never ends) cannot touch the test process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace testsupport {

// Whether the build runs under a sanitizer whose shadow memory needs the whole address space: no
// address-space limit can be set there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerShadow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerShadow = true;
#else
inline constexpr bool kSanitizerShadow = false;
#endif
#else
inline constexpr bool kSanitizerShadow = false;
#endif

// Runs `body` in a child process (with a generous alarm) and gives its exit status, or 128 + the signal
// that ended it. The child ends with _exit, so nothing of the test process's own state is run down twice.
int child_status(const std::function<int()>& body);

// What in_bounded_child returns when the child did not hand back a status (killed, out of memory, hung).
inline constexpr std::int32_t kChildDied = std::numeric_limits<std::int32_t>::min();

// Runs `body` in a child process and returns the status it returned. The child has a generous alarm and,
// outside a sanitizer build, 2 GiB of address space: a read that never ends, or that grows a buffer to the
// gigabytes a length word asks for, ends the child and the test fails, instead of the suite hanging or
// the machine running out of memory.
std::int32_t in_bounded_child(const std::function<std::int32_t()>& body);

// Two unprivileged users for the tests of what one user's files do to another user's runs: a test that
// runs as root hands a file to the first and runs a child as the second. Neither needs an entry in the
// user database.
inline constexpr uid_t kFileOwnerUid = 65534;
inline constexpr uid_t kOtherUserUid = 65533;

// The process becomes user `uid` for good, with the group of the same number and no supplementary groups:
// true when done. Only a root process can; a test that needs another user skips where it is not root.
bool become_user(uid_t uid);

}  // namespace testsupport
