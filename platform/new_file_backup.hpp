// The backup before a file is made new under a name: one rule for every opener that makes a file new (the
// frame's opens of listings and data files, the file library's sequential and direct-access files).
// - A regular file that holds data is renamed to its name + ".bak" in one rename, which replaces an older
//   backup; an empty one (what a failed or killed run leaves of a data file) is removed instead, so that
//   the ".bak" keeps the last good file whatever number of failed runs came after it.
// - A symbolic link under the name stands for the file it leads to (linked_file): the rule is applied to
//   that file, its ".bak" lies beside it and the new file is to be made there, while the link stays and
//   names the new file. A link that leads nowhere gets the new file where it leads, as a plain open would
//   make it; nothing is moved then.
// - Anything but a regular file, under the name or where its links lead (a directory, a FIFO, a socket, a
//   device such as /dev/null, links in a loop), is neither moved nor written: the new file is refused, and
//   the caller's open fails with the line of refused_new_file_line.
// Failure: a rename or removal the system refuses leaves the file where it is (NotMoved, with the system's
// error): the create that follows then fails on the file still there, so an existing file is never
// truncated.
#pragma once

#include <string>
#include <string_view>

#include "platform/cio.hpp"

namespace platform {

enum class NewFileState {
  Ready,     // nothing stands where the new file goes, or what stood there is kept as ".bak" or removed
  NotMoved,  // a regular file stands there and could be neither renamed nor removed (err)
  Refused,   // no regular file stands there: nothing is moved and no file is to be made
};

struct NewFilePlace {
  NewFileState state = NewFileState::Ready;
  std::string file;      // where the new file is to be made: the name, or where the links under it lead
  std::string standing;  // Refused: what stands there, "a directory", "a symbolic link to /dev/null, a
                         // character device", "a loop of symbolic links"
  int err = 0;           // NotMoved: the system's error number
};

// Makes room for a new file under `path` by the rule above (`path` without trailing blanks).
NewFilePlace back_up_before_new_file(CioFiles& cio, const std::string& path);

// The line that names a refused new file and what stands under its name, said by `speaker` (the program,
// or the library's routine): "TERLAN cannot make the new file TERLAN.LIS: it is a directory, left as it
// stands".
std::string refused_new_file_line(std::string_view speaker, const std::string& path, const NewFilePlace& place);

}  // namespace platform
