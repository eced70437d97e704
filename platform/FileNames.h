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

}  // namespace platform
