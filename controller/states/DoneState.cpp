#include "controller/states/DoneState.h"

#include <wx/log.h>

#include "common/ControllerDoneEvent.h"
#include "common/Message.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/ResultsFile.h"

DoneState::DoneState(IController& controller) : IState(controller, "Completed state", STATE_DONE) {}

void DoneState::QueueDoneEvent() {
  wxEvtHandler* sink = Controller().GetEventSink();
  if (sink != nullptr) sink->QueueEvent(new ControllerDoneEvent(CONTROLLER_DONE_COMPLETED));
}

uint32_t DoneState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetCompletionDate(Controller().GetServices().clock->Now());
  results.SetValid(true);

  state.SetCompletedRun(true);
  state.SetExpectedDisconnect(true);
  if (!state.GetDebug()) state.SetResume(true);
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  state.SetFinalSaveFailure(wxString());
  if (!state.Save(stateFile)) {
    wxLogError("%s: failed to save controller state %s", "DoneState::Enter", stateFile);
    state.SetFinalSaveFailure(stateFile);
  }
  wxLogVerbose("%s: controller has completed the run", "DoneState::Enter");

  if (state.GetErrorCode() == 0) {
    if (!results.GenerateScenarioScores(Controller().GetAggregation()->GetGroupItemList()))
      wxLogWarning("%s: failed to generate scenario scores", "DoneState::Enter");
    if (!results.GenerateOverallScore(Controller().GetAggregation()->GetGroupItemList()))
      wxLogWarning("%s: failed to generate overall score", "DoneState::Enter");
  }
  // Saved before any reboot is asked for: a restarted program reads it.
  const wxString resultsFile = state.GetResultsFileName().GetFullPath();
  if (!results.Save(resultsFile)) {
    wxLogError("%s: failed to save the results file %s", "DoneState::Enter", resultsFile);
    if (state.GetFinalSaveFailure().empty()) state.SetFinalSaveFailure(resultsFile);
  }

  if (!state.GetFinalSaveFailure().empty()) {
    // A restart would find a state or results file of an earlier moment:
    // no reboot; the program ends the run and reports the failure.
    QueueDoneEvent();
  } else if (state.GetErrorCode() != 0) {
    if (SendReboot(!state.GetDebug())) {
      wxLogVerbose("%s: the machine is about to reboot (nondebug mode)", "DoneState::Enter");
      // A harness on another machine reboots that machine only: this
      // program is not restarted, so it must end the run itself.
      if (!state.GetLocal()) QueueDoneEvent();
    } else {
      QueueDoneEvent();
    }
  } else {
    QueueDoneEvent();
  }

  if (Message* channel = Controller().GetConnection()) channel->Disconnect(0);
  Controller().FlushLog();
  return TRANSITION_NONE;
}
