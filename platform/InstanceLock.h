#pragma once

#include <wx/string.h>

namespace platform {

// One running instance per user: a kernel lock (flock) on a file in
// $XDG_RUNTIME_DIR, which the system empties at boot, so neither a crash nor
// a reboot leaves a stale lock behind. Without that variable the lock lives
// in /tmp under a name that carries the user id.
//
// The lock is held for the object's lifetime. A lock file that cannot be
// opened is logged and counts as no other instance: running twice is the
// lesser harm than refusing to run. Main thread only.
class InstanceLock {
 public:
  // Takes the lock named `name` now.
  explicit InstanceLock(const wxString& name, const wxString& folder = wxString());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock.
  bool IsAnotherRunning() const { return anotherRunning_; }

 private:
  int descriptor_ = -1;
  bool anotherRunning_ = false;
};

}  // namespace platform
