#pragma once

#include <wx/string.h>

namespace platform {

// One running instance per user session: a kernel file lock (flock) on a
// file named after the program in a folder that is emptied at boot. The
// kernel drops the lock with the process, so neither a crash nor a reboot
// can leave a stale claim behind, as a file holding a process id would.
class SingleInstanceLock {
 public:
  // Claims `name` in `folder`.
  SingleInstanceLock(const wxString& name, const wxString& folder);
  // Releases the claim.
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another holder has the claim. A lock file that cannot be
  // opened at all counts as no other instance: refusing to start would be
  // worse than running twice.
  bool IsAnotherRunning() const { return anotherRunning_; }

  // $XDG_RUNTIME_DIR, or the temporary folder when it is not set.
  static wxString DefaultFolder();

 private:
  int fd_ = -1;
  bool anotherRunning_ = false;
};

}  // namespace platform
