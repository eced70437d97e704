#pragma once

#include <cstddef>

#include <wx/string.h>

namespace platform {

// Writes a file whole or not at all: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the final name.
// A crash or reboot in between leaves the old file (or none), never half of
// the new one. A replaced file keeps its permissions. Not copyable; one
// writer per final name at a time.
//
// A kill -9 between Create and Commit leaves the temporary file behind, named
// after the final one: RemoveLeftovers takes such files away.
class AtomicFile {
 public:
  enum class Access {
    // The temporary file gets the permissions of the file it replaces, or
    // the usual ones for a new file.
    LikeTheFileReplaced,
    // Only the owner may read or write the temporary file, and so the final
    // one: for plain text that must not be readable by others.
    OwnerOnly,
  };

  explicit AtomicFile(const wxString& path, Access access = Access::LikeTheFileReplaced);
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the empty temporary file. False (and a log line) when the folder
  // is missing or not writable.
  bool Create();

  // Appends all `size` bytes, or returns false.
  bool Write(const void* data, size_t size);

  // Flushes the temporary file to disk, closes it, renames it over the
  // final name and syncs the folder. False on any failure: the final name
  // untouched, or, when only the folder's sync failed, already renamed.
  bool Commit();

  // Removes what writers of `path` killed before their Commit left beside
  // it; returns how many files went. Never touches `path` itself.
  static int RemoveLeftovers(const wxString& path);
  // The same for every final name in `folder` (not below it): removes the
  // regular files named "<name>.tmp.<pid>.<counter>".
  static int RemoveLeftoversIn(const wxString& folder);

  // The name a writer of `finalName` (a name or a path) gives its temporary
  // file: "<finalName>.tmp.<pid>.<counter>".
  static wxString TemporaryName(const wxString& finalName, long pid, unsigned counter);
  // Whether the folder entry `entry` is such a temporary file of the entry
  // `finalName`, or of any final name when `finalName` is empty.
  static bool IsTemporaryNameOf(const wxString& entry, const wxString& finalName);

 private:
  void Discard();
  // Removes the writer's leftovers in `folder` whose final name is `finalName`,
  // or any final name when it is empty.
  static int RemoveMatching(const wxString& folder, const wxString& finalName);

  wxString path_;
  Access access_;
  wxString tempPath_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace platform
