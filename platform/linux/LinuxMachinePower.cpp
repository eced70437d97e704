/*
 * Reboots or powers off the machine through systemctl, but only after MachineControl decides
 * whether to act at all. Whenever the request is refused, a readable reason is kept in refusal_.
 */
#include "platform/linux/LinuxMachinePower.h"

#include "platform/MachineControl.h"
#include "platform/linux/RunCommand.h"

namespace platform {

namespace {
const char* const kSystemctl = "/usr/bin/systemctl";
}

bool LinuxMachinePower::Ask(const char* verb) {
  refusal_.clear();
  bool result = false;
  // When ShouldAct declines, result holds the answer to report; a false result then gets a reason
  // that tells a denying mode apart from a failed recording.
  if (!MachineControl::ShouldAct(verb, result)) {
    if (!result)
      refusal_ = MachineControl::CurrentMode() == MachineControl::Mode::Deny
                     ? "machine operations are denied here (VANTORA_MACHINE_CONTROL)"
                     : "the operation could not be recorded";
    return result;
  }
  std::string errors;
  const int status = RunCommandForErrors({kSystemctl, verb}, errors);
  if (status == 0) return true;
  // systemctl says why on its standard error ("Access denied", "Interactive
  // authentication required."); its last line is the reason.
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r' || errors.back() == ' '))
    errors.pop_back();
  // For errors "Failed\nAccess denied\n", trimming and taking the text after the last LF leave
  // "Access denied"; a single line is kept whole.
  const size_t lastLine = errors.rfind('\n');
  refusal_ = lastLine == std::string::npos ? errors : errors.substr(lastLine + 1);
  // Silent failures still get a reason: a negative status means systemctl did not run or was
  // killed, any other nonzero status is named.
  if (refusal_.empty())
    refusal_ = status < 0 ? std::string(kSystemctl) + " could not be run or was killed"
                          : std::string(kSystemctl) + " ended with status " + std::to_string(status);
  return false;
}

bool LinuxMachinePower::Reboot() { return Ask("reboot"); }

bool LinuxMachinePower::PowerOff() { return Ask("poweroff"); }

}  // namespace platform
