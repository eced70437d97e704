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

// The wall clock the controller stamps completion dates and error folders
// with. Cannot fail. Main thread only.
class IClock {
 public:
  virtual ~IClock() = default;
  // The current local time.
  virtual wxDateTime Now() const = 0;
};

// Runs an outside program (the error state's batch file) to its end. Main
// thread only: the call returns only when the program has ended.
class ISyncProcessRunner {
 public:
  virtual ~ISyncProcessRunner() = default;
  // Runs `program` without arguments and waits for its end while the event
  // loop keeps running. Returns its exit code, or -1 when it could not be
  // started.
  virtual long Run(const wxString& program) = 0;
};

// The reconnection waits after a reboot step; tests shorten them.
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

// The bundle the controller is built with. The controller shares the clock
// and the runner with whoever made them (a test keeps its own to look at),
// and takes a copy of the rest.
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
