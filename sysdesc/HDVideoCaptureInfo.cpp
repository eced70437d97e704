/*
 * Lists TV tuner names through the platform layer's tuner interface. Get appends without clearing,
 * so calling it twice lists each tuner twice.
 */
#include "sysdesc/HDVideoCaptureInfo.h"

#include <wx/log.h>

#include "platform/ITunerDevices.h"
#include "platform/Platform.h"

void HDVideoCaptureInfo::Get() {
  platform::ITunerDevices* tuners = platform::Get<platform::ITunerDevices>();
  if (tuners == nullptr) {
    wxLogVerbose("%s: failed to create instance", "HDVideoCaptureInfo::Get");
    return;
  }
  std::vector<wxString> listed;
  if (!tuners->ListTuners(listed)) {
    wxLogVerbose("%s: failed to create class enumerator for BDA_NETWORK_TUNER", "HDVideoCaptureInfo::Get");
    return;
  }
  // An empty name is stored as the placeholder, so counts and indexes still match the tuners.
  for (const wxString& name : listed) names_.push_back(name.empty() ? wxString("UnspecifiedName") : name);
}

wxString HDVideoCaptureInfo::GetName(int index) const {
  // Returns an empty string for a negative index or one at or past the count.
  return index >= 0 && index < GetCount() ? names_[index] : wxString();
}
