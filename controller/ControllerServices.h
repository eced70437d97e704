#pragma once

#include <memory>

#include <wx/datetime.h>
#include <wx/string.h>

#include "controller/IRetryPrompt.h"

// What the controller takes from its surroundings besides its channel and its
// event sink: the clock, the synchronous launcher of outside programs, the
// retry offer and the reconnection timings. The defaults are the real ones
// but for the retry offer, which is a window: the program hands in its dialog
// (RetryDialog::Prompts), so the controller core never depends on its windows.
// Tests hand in their own to run fast and to see what would have been launched.

class IClock {
 public:
  virtual ~IClock() = default;
  // The current local time.
  virtual wxDateTime Now() const = 0;
};

class ISyncProcessRunner {
 public:
  virtual ~ISyncProcessRunner() = default;
  // Runs `program` without arguments and waits for its end while the event
  // loop keeps running. Returns its exit code, or -1 when it could not be
  // started.
  virtual long Run(const wxString& program) = 0;
};

struct ControllerTimings {
  // Wait before the first reconnection attempt after a reboot step.
  int firstReconnectMs = 60000;
  // The same wait when reboot steps do not reboot.
  int firstReconnectNoRebootMs = 5000;
  // Wait between two failed attempts.
  int retryReconnectMs = 1000;
  // Attempts before the run fails with ERROR_RECONNECT.
  int maxReconnectTries = 200;
};

struct ControllerServices {
  std::shared_ptr<IClock> clock;
  std::shared_ptr<ISyncProcessRunner> processRunner;
  // Empty: a run that could be retried ends as if the offer was cancelled.
  RetryPromptFactory retryPrompt;
  ControllerTimings timings;

  // The system clock, the toolkit's synchronous launch, no retry offer and
  // the timings above.
  static ControllerServices Defaults();
};
