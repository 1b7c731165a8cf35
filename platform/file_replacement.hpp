// How a file a run read is replaced by the run's new version of it (the analysis's write-back of its matrix
// interface file).
// The new file is made under a work name in the same directory (the name + ".new"), never under the
// file's own name; when it is complete it reaches the disk, the file as read is given the backup name (the
// name + ".bak": a second name of the same file, or, on a file system that has none, a copy made under
// ".bak.tmp" that reaches the disk first), and the new file takes the name in one rename. Each change of
// names reaches the disk (the directory is flushed) before the next step. So whatever ends the run (a
// failure, a full disk, a kill at any point) the file under its name is the file as read or the complete
// new one, and the ".bak" is only ever replaced by the file as read.
// A symbolic link under a name stands for the file it leads to (linked_file): the caller replaces that
// file, beside it, and the link stays as it is.
// Failure: each routine returns the name of the failed file operation ("CioOpen", "CioTransfer",
// "CioCommit", "CioClose", "CioLink", "CioRename"; empty when everything went well) and sets status to the
// I/O status of its system error (platform/iostat.hpp). A failed copy leaves no file under its target name.
// replace_file given the file as it was read returns kNotAsRead when another file, or a later state of
// it, stands under the name now. It looks at the name before the backup is made and again once the backup
// holds the file (its second name, or its copy, made). One window stays: a file moved over the name after
// that last look and before the new file's rename is replaced by the new file and kept in neither name
// (the file as read is the ".bak" then). No rename can tell what it replaces, so only a program that moves
// files over the M-file during a run can meet it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cio.hpp"

namespace platform {

// The step replace_file names when the file under the name is no longer the one read; its status is 1.
inline constexpr std::string_view kNotAsRead = "NotAsRead";

// The name a new file is made under before it takes `path`.
std::string work_name(std::string_view path);

// The directory a path lies in, as the system names it ("." for a bare name).
std::string directory_of(const std::string& path);

// The file a name stands for: the name itself, or where a symbolic link stands under it, the file the
// link leads to (through every link in a row, a relative one read from the link's own directory). A link
// that leads nowhere stands for where it leads; after 40 links in a row the last one read is taken, and
// the open of it reports the loop.
std::string linked_file(const CioFiles& cio, const std::string& path);

// Copies the regular file at `from` (as long as it is when the copy starts) into a new file `to` with the
// permission bits of `from`; a file a killed run left under `to` is removed first. `durable`: the copy
// reaches the disk before it is closed.
std::string_view copy_file(CioFiles& cio, const std::string& from, const std::string& to, bool durable,
                           std::int32_t& status);

// The first of the names that the replacement of `path` removes or replaces (path itself, its ".bak" and
// its ".bak.tmp") which another user than the process's owns, in a directory with the sticky bit, where
// only a name's owner, the directory's owner and root may remove or replace a name: empty when there is
// none (or the process is root, or owns the directory). A name that cannot be looked at is passed over.
std::string name_of_another_user(const std::string& path);

// The file at `work` (complete, closed) takes the name `path`, with the permission bits of the regular
// file it replaces (given before it takes the name; its owner is the process's user). The file found under
// path first is kept as path + ".bak" (a symbolic link there as the link itself); when there is none, or it
// is empty (what no run accepts), an older ".bak" stays as it is. On a failure before the rename `work` is
// left where it is, for the caller to remove; a failed flush of the directory after it (the last step)
// leaves the new file under `path`, with the status of that flush. The backup is made first, so that a
// failure between it and the rename (the directory's flush after the backup's rename, the rename itself)
// leaves the file as read under `path` and as its ".bak" both. `as_read`, when given, is the file under
// `path` as the caller read it: when what stands there now is not that file in that state (another file
// moved over it, a change in place, nothing), nothing under `path` or its ".bak" changes and kNotAsRead is
// returned, `work` left.
std::string_view replace_file(CioFiles& cio, const std::string& work, const std::string& path,
                              std::int32_t& status, const FileIdentity* as_read = nullptr);

}  // namespace platform
