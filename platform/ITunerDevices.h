#pragma once

#include <vector>

#include <wx/string.h>

namespace platform {

// The machine's digital TV tuners. Implementations keep no state between
// calls, so any thread may ask.
class ITunerDevices {
 public:
  ITunerDevices() = default;
  virtual ~ITunerDevices() = default;
  ITunerDevices(const ITunerDevices&) = delete;
  ITunerDevices& operator=(const ITunerDevices&) = delete;

  // Replaces `names` by one friendly name per tuner ("" for a tuner without
  // one). False, with `names` empty, when there is no tuner or the tuners
  // cannot be listed.
  virtual bool ListTuners(std::vector<wxString>& names) = 0;
};

}  // namespace platform
