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
  if (!state.Save(stateFile))
    wxLogWarning("%s: failed to save controller state %s", "DoneState::Enter", stateFile);
  wxLogVerbose("%s: controller has completed the run", "DoneState::Enter");

  if (state.GetErrorCode() != 0) {
    if (SendReboot(!state.GetDebug())) {
      wxLogVerbose("%s: the machine is about to reboot (nondebug mode)", "DoneState::Enter");
      // A harness on another machine reboots that machine only: this
      // program is not restarted, so it must end the run itself.
      if (!state.GetLocal()) QueueDoneEvent();
    } else {
      QueueDoneEvent();
    }
  } else {
    if (!results.GenerateScenarioScores(Controller().GetAggregation()->GetGroupItemList()))
      wxLogWarning("%s: failed to generate scenario scores", "DoneState::Enter");
    if (!results.GenerateOverallScore(Controller().GetAggregation()->GetGroupItemList()))
      wxLogWarning("%s: failed to generate overall score", "DoneState::Enter");
    QueueDoneEvent();
  }

  if (Message* channel = Controller().GetConnection()) channel->Disconnect(0);
  results.Save(state.GetResultsFileName().GetFullPath());
  Controller().FlushLog();
  return TRANSITION_NONE;
}
