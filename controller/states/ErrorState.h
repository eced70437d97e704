#pragma once

#include <memory>

#include <wx/string.h>

#include "controller/IRetryPrompt.h"
#include "controller/states/IState.h"

// Documents every error of a run in a folder of its own below the results
// folder (a copy of the log; for harness and script errors a screen capture
// of the tested machine, and the automation batch file is run), then either
// offers to retry a script error from the last checkpoint or ends the run.
class ErrorState : public IState {
 public:
  explicit ErrorState(IController& controller);
  ~ErrorState() override;

  uint32_t Enter() override;
  uint32_t ProcessMessage() override;
  void OnAbort() override;
  void Leave() override;

  void MakeErrorDirName();
  // The run's results folder + "Errors".
  wxString GetTopErrorDir() const;
  wxString GetErrorDir() const;
  bool MakeErrorDirectory();
  bool RequestScreenCapture();
  // TRANSITION_RUNNING for a retry, TRANSITION_DONE to end the run, or
  // TRANSITION_NONE when the controller moved on while it waited.
  uint32_t DoRetry();

 private:
  enum class ErrorClass { kController, kHarness, kScript };
  static ErrorClass Classify(int code);
  void SaveScreenCapture();
  void RunProcessError();
  uint32_t RetryFromCheckpoint();
  // Saves the results file as it stands; a failure is only logged.
  void SaveResults();
  // Copies the error into the results and ends the run.
  uint32_t EndRun();

  wxString errorDirName_;
  std::unique_ptr<IRetryPrompt> retryDialog_;
  // Set while DoRetry waits in a nested event loop.
  bool retrying_ = false;
};
