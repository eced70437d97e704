#pragma once

#include <cstddef>
#include <memory>

#include <wx/string.h>

// What is done to files by name rather than by content. Each returns false
// on failure with errno left as the system set it, for the caller's log line.
namespace platform {

// Whether anything is at `path`, a dangling link included: renames work on
// names, not on what they point to.
bool NameExists(const wxString& path);

// The absolute name of `path` with every link, "." and ".." resolved; false
// when some part of it does not exist.
bool ResolveName(const wxString& path, wxString& resolved);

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

namespace platform {

// A regular file opened for reading without following a link at its name;
// what is read, identified and copied from it is that one file, whatever is
// renamed or linked in its place meanwhile. Not copyable.
class OpenedFile {
 public:
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  // Reads up to `size` bytes into `data`: the count read, 0 at the end, -1
  // on failure (errno set).
  long Read(void* data, size_t size);
  const FileIdentity& GetIdentity() const { return identity_; }
  // The permission bits (0777 only: never set-user-id, set-group-id or sticky).
  unsigned GetPermissions() const { return permissions_; }

 private:
  friend class OpenedFolder;
  OpenedFile(int fd, const FileIdentity& identity, unsigned permissions);
  int fd_;
  FileIdentity identity_;
  unsigned permissions_;
};

// A new file written in an opened folder under a temporary name beside its
// final one ("<name>.tmp.<pid>.<counter>", which AtomicFile::RemoveLeftovers
// takes away after a kill), readable by the owner only until Commit. The
// temporary file is removed unless Commit succeeded. It acts through the
// folder's descriptor and must not outlive the OpenedFolder that made it.
// Not copyable.
class FolderFileWriter {
 public:
  ~FolderFileWriter();
  FolderFileWriter(const FolderFileWriter&) = delete;
  FolderFileWriter& operator=(const FolderFileWriter&) = delete;

  // Appends all `size` bytes, or returns false.
  bool Write(const void* data, size_t size);
  // Gives the file `permissions` (0777 bits only), flushes it, renames it
  // over the final name and flushes the folder. False on any failure; the
  // final name is then untouched unless only the folder's flush failed.
  bool Commit(unsigned permissions);

 private:
  friend class OpenedFolder;
  FolderFileWriter(int folderFd, int fd, const wxString& temporaryName, const wxString& finalName);
  int folderFd_;
  int fd_;
  wxString temporaryName_;
  wxString finalName_;
  bool committed_ = false;
};

// A folder held by descriptor: reached from a root folder one name at a time
// with no symbolic link followed below the root, and acted on by names of its
// own entries only (no "/"). Whatever is swapped into the path afterwards,
// every operation stays in this one folder. Each call returns false (or
// null) on failure with errno set. Not copyable.
class OpenedFolder {
 public:
  // Opens `root` (links followed: it is the folder the caller trusts), then
  // each part of `relative` ("a/b/c"; "" for the root itself). A part that is
  // empty, ".", "..", a link or not a folder fails (null, errno set).
  static std::unique_ptr<OpenedFolder> Open(const wxString& root, const wxString& relative);
  ~OpenedFolder();
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;

  // Whether the entry `name` exists (a dangling link included).
  bool Has(const wxString& name) const;
  // The regular file at `name`, never through a link; null when no regular
  // file is there.
  std::unique_ptr<OpenedFile> OpenRegularFile(const wxString& name) const;
  // Whether the entry `name` itself is the file `identity` names (device and
  // inode).
  bool Holds(const wxString& name, const FileIdentity& identity) const;
  // Renames entry `from` to `to`, replacing `to`, then flushes the folder so
  // the rename survives a power loss. False when either fails.
  bool Rename(const wxString& from, const wxString& to) const;
  // Removes the entry `name` (not a folder) and flushes the folder.
  bool Remove(const wxString& name) const;
  // Starts a new file that Commit puts under `name`.
  std::unique_ptr<FolderFileWriter> CreateFile(const wxString& name) const;
  // Removes the regular files "<name>.tmp.<digits>.<digits>" that writers
  // killed before their Commit left here; returns how many went.
  int RemoveLeftovers(const wxString& name) const;

 private:
  explicit OpenedFolder(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
