/*
 * Decides from one environment variable whether a machine operation runs, is appended to a record
 * file, or is refused. ShouldAct wraps CurrentMode and RecordOperation, so each real
 * implementation asks it once before acting. The variable is read again on every call, so a change
 * takes effect at the next operation.
 */
#include "platform/MachineControl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
const char* const kVariable = "VANTORA_MACHINE_CONTROL";
const char* const kRecordPrefix = "record:";
}  // namespace

MachineControl::Mode MachineControl::CurrentMode() {
  const char* value = std::getenv(kVariable);
  if (value == nullptr) return Mode::Act;
  // A bare "record:" names no file and falls through to Deny.
  if (std::strncmp(value, kRecordPrefix, std::strlen(kRecordPrefix)) == 0 &&
      value[std::strlen(kRecordPrefix)] != '\0')
    return Mode::Record;
  return Mode::Deny;
}

bool MachineControl::RecordOperation(const std::string& line) {
  const char* value = std::getenv(kVariable);
  if (value == nullptr || std::strncmp(value, kRecordPrefix, std::strlen(kRecordPrefix)) != 0)
    return false;
  FILE* file = std::fopen(value + std::strlen(kRecordPrefix), "a");
  if (file == nullptr) return false;
  bool written = std::fprintf(file, "%s\n", line.c_str()) > 0;
  // fclose runs even when the write failed, and a flush error reported there also makes the result
  // false.
  written = (std::fclose(file) == 0) && written;
  return written;
}

bool MachineControl::ShouldAct(const std::string& line, bool& result) {
  switch (CurrentMode()) {
    case Mode::Act:
      return true;
    case Mode::Record:
      result = RecordOperation(line);
      return false;
    // Deny, together with any unrecognised value that CurrentMode folds into it, reports failure
    // without acting.
    case Mode::Deny:
      break;
  }
  result = false;
  return false;
}

}  // namespace platform
