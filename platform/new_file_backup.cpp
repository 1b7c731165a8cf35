#include "platform/new_file_backup.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_replacement.hpp"

namespace platform {

namespace {

// What a file of this type is called in the refusal line.
std::string_view kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  // A link where linked_file stopped following: links in a loop (or more in a row than it follows).
  if (S_ISLNK(mode)) return "a loop of symbolic links";
  return "not a regular file";
}

}  // namespace

NewFilePlace back_up_before_new_file(CioFiles& cio, const std::string& path) {
  NewFilePlace place;
  place.file = linked_file(cio, path);
  const bool linked = place.file != path;
  struct stat st {};
  if (::lstat(place.file.c_str(), &st) != 0) {
    // Nothing there (a name not yet taken, a link that leads nowhere): the new file is made there. A
    // directory on the way that cannot be searched is left for the create to report.
    if (errno == ELOOP) {
      place.state = NewFileState::Refused;
      place.standing = "a loop of symbolic links";
    }
    return place;
  }
  if (!S_ISREG(st.st_mode)) {
    place.state = NewFileState::Refused;
    const std::string_view kind = kind_of(st.st_mode);
    if (!linked || S_ISLNK(st.st_mode)) {
      place.standing = kind;
    } else {
      place.standing = "a symbolic link to " + place.file + ", " + std::string(kind);
    }
    return place;
  }
  int err = 0;
  const int done = st.st_size == 0 ? cio.remove(place.file, err) : cio.rename(place.file, place.file + ".bak", err);
  if (done != 0) {
    place.state = NewFileState::NotMoved;
    place.err = err;
  }
  return place;
}

std::string refused_new_file_line(std::string_view speaker, const std::string& path, const NewFilePlace& place) {
  return std::string(speaker) + " cannot make the new file " + path + ": it is " + place.standing +
         ", left as it stands";
}

}  // namespace platform
