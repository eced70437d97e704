#pragma once

#include <string>

#include "platform/ITunerDevices.h"

namespace platform {

// The digital TV tuners below `root`: one per frontend of sys/class/dvb
// ("dvb<A>.frontend<F>"), ordered by A, then F. A tuner's name is the name
// of the sys/class/video4linux device that shares its hardware device (a
// hybrid card names its board there), else the product text of that
// hardware device or of its parent (a USB stick), else "".
class SysfsTunerDevices : public ITunerDevices {
 public:
  explicit SysfsTunerDevices(const std::string& root) : root_(root) {}

  bool ListTuners(std::vector<wxString>& names) override;

 private:
  std::string NameOf(const std::string& frontend) const;

  std::string root_;
};

}  // namespace platform
