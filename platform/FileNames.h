#pragma once

#include <wx/string.h>

// What is done to files by name rather than by content. Each returns false
// on failure with errno left as the system set it, for the caller's log line.
namespace platform {

// Whether anything is at `path`, a dangling link included: renames work on
// names, not on what they point to.
bool NameExists(const wxString& path);

// Renames `from` to `to`, replacing whatever is at `to` in one step, so no
// moment exists where neither name holds the file.
bool RenameReplacing(const wxString& from, const wxString& to);

// Gives `to` the permission bits of `from`, and only those: a set-user-id bit
// on a shipped file must not turn a copy into a program that runs with our
// rights.
bool CopyPermissions(const wxString& from, const wxString& to);

// Removes the name `path` (not a folder).
bool RemoveName(const wxString& path);

// Whether `path` itself, not what a link there points to, is a folder; and
// whether it is a symbolic link.
bool IsFolderNotLink(const wxString& path);
bool IsLink(const wxString& path);

// Whether the name `path` lies strictly inside the folder `folder` once both
// are resolved: "." and ".." parts and symbolic links of the folders on the
// way are followed, and so is a link at `path` itself, whose target must lie
// inside too. The folder that holds `path` must exist; `path` need not. A
// name ending in "/", "." or ".." names no file and is never inside.
bool ResolvesInside(const wxString& folder, const wxString& path);

// What tells a stored file from another one and from its own later versions.
struct FileIdentity {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path` (links followed); false when no
// regular file is there.
bool IdentifyRegularFile(const wxString& path, FileIdentity& identity);

}  // namespace platform
