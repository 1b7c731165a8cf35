/*
 * Translates system error numbers into the record layer's frozen status codes through one
 * stateless switch.
 */
#include "platform/iostat.hpp"

#include <cerrno>

namespace platform::iostat {

std::int32_t from_errno(int err, std::int32_t fallback) {
  switch (err) {
    // Zero yields success whatever the fallback, so a caller must pass the errno actually saved.
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case EEXIST: return kFileExists;
    case EACCES:
    case EPERM: return kAccessNotAllowed;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EROFS: return kReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT: return kNoSpace;
    case ENAMETOOLONG: return kFileNameError;
    // EIO with kWriteError, for instance, gives 38.
    default: return fallback;
  }
}

}  // namespace platform::iostat
