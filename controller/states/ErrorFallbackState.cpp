/*
 * Ends a failed run at once by making sure the shared controller state holds a nonzero error code
 * and a message, copying both into the results, flushing the log and moving to Done.
 */
#include "controller/states/ErrorFallbackState.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/ResultsFile.h"

ErrorFallbackState::ErrorFallbackState(IController& controller)
    : IState(controller, "Error State", STATE_ERROR) {}

uint32_t ErrorFallbackState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  // Reaching this state with no code set must still end as a failure.
  if (state.GetErrorCode() == 0) state.SetErrorCode(ERROR_CONTROLLER_UNKNOWN);
  const int code = state.GetErrorCode();
  if (state.GetErrorMessage().empty()) {
    ErrorTable table;
    // The table's text is used when it knows the code; otherwise a message naming the code is
    // used, so the results never get an empty message.
    state.SetErrorMessage(table.HasCode(code)
                              ? table.GetMessage(code)
                              : wxString::Format("%s: unknown error code (%d)",
                                                 "ErrorState::Enter", code));
  }
  wxLogVerbose("%s: the run ends with error code %d", "ErrorFallbackState::Enter", code);
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetErrorCode(code);
  results.SetErrorMessage(state.GetErrorMessage());
  Controller().FlushLog();
  return TRANSITION_DONE;
}
