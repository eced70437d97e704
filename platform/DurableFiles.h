#pragma once

#include <wx/string.h>

namespace platform {

// Changes to a folder's entries (a rename, a removal, a new folder) reach
// the disk only when the folder itself is synced: until then a power loss
// may undo one change and keep a later one. These helpers make the change
// and sync the folder that holds it; each logs its own failure in the
// caller's name and returns false, a failed sync included.

// Syncs the opened folder `fd`, silently: the caller says what failed. A
// file system that cannot sync folders at all (EINVAL) counts as synced.
bool SyncOpenedFolder(int fd);
// Syncs the folder `folder`. A file system that cannot sync folders at all
// (EINVAL) counts as synced: there is nothing more to be had.
bool SyncFolder(const wxString& folder, const char* caller);
// Syncs the folder that holds `path`.
bool SyncFolderOf(const wxString& path, const char* caller);

// Removes the file `path` and syncs its folder. True when the file is gone
// for good, including when there was none.
bool RemoveFileDurably(const wxString& path, const char* caller);

// Makes the folder `path` unless it exists, and syncs its parent. True when
// the folder exists and its entry is on disk.
bool MakeFolderDurably(const wxString& path, const char* caller);

// Removes the folder `path` with everything below it, never following a
// link out of it, and syncs its parent. True when nothing of it is left,
// including when there was none.
bool RemoveFolderTree(const wxString& path, const char* caller);

}  // namespace platform
