#pragma once

#include <vector>

#include <wx/string.h>

// The friendly names of the machine's digital TV tuners. Filled on the
// system-description worker; an object belongs to the thread that made it.
class HDVideoCaptureInfo {
 public:
  HDVideoCaptureInfo() = default;
  ~HDVideoCaptureInfo() = default;
  HDVideoCaptureInfo(const HDVideoCaptureInfo&) = delete;
  HDVideoCaptureInfo& operator=(const HDVideoCaptureInfo&) = delete;

  // Appends the name of every tuner the platform layer lists; a tuner without
  // a name is "UnspecifiedName". Logs and adds nothing when there is no list.
  void Get();

  int GetCount() const { return static_cast<int>(names_.size()); }
  // "" for an index outside the list.
  wxString GetName(int index) const;

 private:
  std::vector<wxString> names_;
};
