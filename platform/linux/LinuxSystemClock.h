#pragma once

#include "platform/ISystemClock.h"

namespace platform {

// Sets the realtime clock of the kernel, honouring VANTORA_MACHINE_CONTROL
// (the record line is "settime YYYY-MM-DD hh:mm:ss.mmm").
class LinuxSystemClock : public ISystemClock {
 public:
  bool SetSystemTime(const SystemTime& time) override;
};

}  // namespace platform
