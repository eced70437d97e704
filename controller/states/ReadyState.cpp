/*
 * On entry, fills the controller's results header for a new run from the controller and its state
 * object, then stays in this state.
 */
#include "controller/states/ReadyState.h"

#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/ResultsFile.h"

ReadyState::ReadyState(IController& controller) : IState(controller, "Ready state", STATE_READY) {}

uint32_t ReadyState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetBenchmark(Controller().GetBenchmarkName());
  results.SetVersion(Controller().GetVersion());
  results.SetProjectName(state.GetProjectName());
  results.SetDebug(state.GetDebug());
  // The run starts as not valid, with no error code or message, whatever an earlier run left in
  // the results object.
  results.SetValid(false);
  results.SetIterationCount(state.GetIteration());
  results.SetSystemConditioning(state.GetConditioningRun());
  results.SetErrorCode(0);
  results.SetErrorMessage(wxString());
  return TRANSITION_NONE;
}
