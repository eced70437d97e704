#pragma once

#include <vector>

#include <wx/string.h>

namespace platform {

// A claim on a benchmark folder, shared by every program that works in it:
// the folder's files (state files, workloads, results) have one owner at a
// time. The claim is a pair of names in the kernel's abstract namespace made
// from the folder's device and inode, so another path to the same folder
// meets the same claim, and nothing is written into the folder: one name for
// the folder, one for the folder and the holding program, by which a program
// that is refused learns who holds it. Held for the object's lifetime and
// free again as soon as its holder ends, however it ends. A folder that
// cannot be looked at, or a socket that cannot be made, is logged and counts
// as unclaimed. Main thread only.
class FolderClaim {
 public:
  // Claims `folder` for `program`; `programs` lists every program that may
  // claim a folder, so that a refused claim can tell which one holds it.
  FolderClaim(const wxString& folder, const wxString& program, const std::vector<wxString>& programs);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // True when another process holds the folder.
  bool IsHeldElsewhere() const { return heldElsewhere_; }
  // The program that holds it, when known (one of `programs`).
  const wxString& GetHolder() const { return holder_; }

 private:
  int folderName_ = -1;
  int programName_ = -1;
  bool heldElsewhere_ = false;
  wxString holder_;
};

}  // namespace platform
