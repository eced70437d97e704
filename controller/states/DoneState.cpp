#include "controller/states/DoneState.h"

#include <wx/log.h>

#include "common/ControllerDoneEvent.h"
#include "common/Message.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"

DoneState::DoneState(IController& controller) : IState(controller, "Completed state", STATE_DONE) {}

void DoneState::QueueDoneEvent() {
  wxEvtHandler* sink = Controller().GetEventSink();
  if (sink != nullptr) sink->QueueEvent(new ControllerDoneEvent(CONTROLLER_DONE_COMPLETED));
}

uint32_t DoneState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  state.SetCompletedRun(true);
  state.SetExpectedDisconnect(true);
  if (!state.GetDebug()) state.SetResume(true);
  if (state.GetSaveFailure().empty()) {
    SaveFinalFiles("DoneState::Enter");
  } else {
    // A save already failed mid-run: the state and results files stay as
    // the last good save left them, for a later start to resume from.
    wxLogWarning("%s: %s could not be saved; nothing more is written for this run", "DoneState::Enter",
                 state.GetSaveFailure());
  }
  wxLogVerbose("%s: controller has completed the run", "DoneState::Enter");

  if (!state.GetSaveFailure().empty()) {
    // A restart must not find a state or results file of an earlier
    // moment before the cause is mended: no reboot; the program keeps the
    // run and reports the failure.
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

void DoneState::SaveFinalFiles(const char* caller) {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  RunRecord::CompleteResults(results, state.GetErrorCode(), Controller().GetAggregation()->GetGroupItemList(),
                             Controller().GetServices().clock->Now(), caller);
  // The final results go to disk before the state that tells a restarted
  // program the run is over: a kill in between leaves the state of the last
  // checkpoint, never a completed one over results without their scores.
  const wxString resultsFile = state.GetResultsFileName().GetFullPath();
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!results.Save(resultsFile)) {
    wxLogError("%s: failed to save the results file %s", caller, resultsFile);
    state.SetSaveFailure(resultsFile);
    // The results on disk hold every step's result, as a state past the
    // plan's last step does: saved so, a later start ends the run without
    // running steps again. Without it the last checkpoint's state stays.
    state.SetCompletedRun(false);
    state.SetResume(true);
    if (!state.Save(stateFile)) wxLogWarning("%s: failed to save controller state %s", caller, stateFile);
    state.SetCompletedRun(true);
    return;
  }
  if (!state.Save(stateFile)) {
    wxLogError("%s: failed to save controller state %s", caller, stateFile);
    state.SetSaveFailure(stateFile);
  }
}
