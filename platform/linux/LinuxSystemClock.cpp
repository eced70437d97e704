/*
 * Validates the time, passes it through MachineControl::ShouldAct, then sets CLOCK_REALTIME,
 * logging each refusal or failure.
 */
#include "platform/linux/LinuxSystemClock.h"

#include <time.h>

#include <cerrno>
#include <cstring>

#include <wx/log.h>

#include "platform/MachineControl.h"

namespace platform {

bool LinuxSystemClock::SetSystemTime(const SystemTime& time) {
  // Checked before the machine-control mode, so a recorded run refuses what
  // a real one would.
  if (!IsValidSystemTime(time)) {
    wxLogError("%s: refused invalid time %s", "LinuxSystemClock::SetSystemTime", FormatSystemTime(time));
    return false;
  }
  bool result = false;
  if (!MachineControl::ShouldAct("settime " + FormatSystemTime(time), result)) return result;
  timespec value{};
  value.tv_sec = static_cast<time_t>(SecondsSinceEpoch(time));
  // Milliseconds become nanoseconds: 250 gives 250000000.
  value.tv_nsec = static_cast<long>(time.milliseconds) * 1000000L;
  // This fails without the privilege to set the clock; errno is reported, and nothing is retried.
  if (clock_settime(CLOCK_REALTIME, &value) != 0) {
    wxLogError("%s: unable to set the clock: %s", "LinuxSystemClock::SetSystemTime", std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace platform
