#pragma once

#include <string>

namespace platform {

// What the real implementations of dangerous machine operations (reboot,
// power off, suspend, clock, input grab, power settings) do, read from
// VANTORA_MACHINE_CONTROL:
//   unset          act on the machine;
//   "record:FILE"  append one line naming the operation to FILE and succeed;
//   "deny"         fail without acting.
// Anything else is treated as "deny": a mistyped value must not reboot a
// test runner.
class MachineControl {
 public:
  enum class Mode { Act, Record, Deny };

  static Mode CurrentMode();

  // For Record: appends `line` to the record file. Returns false when the
  // file cannot be written.
  static bool RecordOperation(const std::string& line);

  // Convenience for the real implementations: returns true when the caller
  // must act for real; otherwise records or denies and stores the verdict the
  // operation reports in `result`.
  static bool ShouldAct(const std::string& line, bool& result);
};

}  // namespace platform
