#pragma once

#include <wx/string.h>

namespace platform {

// One running instance: a socket bound to a name in the kernel's abstract
// namespace, which no file stands for, so nobody can take the name over by
// making a file first, and the name is free again the moment its holder
// ends, whether it exits, crashes or is killed. The claim covers the user's
// session: its runtime folder ($XDG_RUNTIME_DIR) when one is set, else the
// user, so one program of each kind runs per user on the machine (a claim
// on the benchmark folder, FolderClaim, keeps any two programs off one
// folder).
//
// The claim is held for the object's lifetime. A socket that cannot be made
// is logged and counts as no other instance: running twice is the lesser
// harm than refusing to run. Main thread only.
class InstanceLock {
 public:
  // Claims `name` now, within `scope` (empty: the user's session as above).
  explicit InstanceLock(const wxString& name, const wxString& scope = wxString());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the claim.
  bool IsAnotherRunning() const { return anotherRunning_; }

 private:
  int descriptor_ = -1;
  bool anotherRunning_ = false;
};

}  // namespace platform
