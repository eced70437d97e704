/*
 * Gives the harness the run's debug, instrument and verbose settings on entry, then, once the
 * harness answers, checks that answer, makes the run's project folder and saves the first results
 * file before moving to Running. Enter must come first, because ProcessMessage reads the response
 * that the shared controller state holds. Every failure sets an error code on that state and
 * returns the Error transition. A send failure does this from Enter itself. A successful answer is
 * also counted as a harness session.
 */
#include "controller/states/ConnectedState.h"

#include <wx/log.h>

#include "common/ErrorTable.h"
#include "common/Message.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/ResultsFile.h"

ConnectedState::ConnectedState(IController& controller)
    : IState(controller, "Connected state", STATE_CONNECTED) {}

uint32_t ConnectedState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", state.GetDebug());
  settings.SetBool("instrument", state.GetInstrument());
  settings.SetBool("verbose", state.GetVerbose());
  Message* channel = Controller().GetConnection();
  if (channel == nullptr || !channel->Send(settings, true, 0)) {
    wxLogError("%s: failed to send a settings to the harness", "ConnectedState::Enter");
    state.SetErrorCode(ERROR_SEND_MESSAGE);
    return TRANSITION_ERROR;
  }
  // Returning no transition after a successful send leaves the state waiting for the harness's
  // answer in ProcessMessage.
  return TRANSITION_NONE;
}

uint32_t ConnectedState::ProcessMessage() {
  ControllerState& state = *Controller().GetControllerState();
  const MessageData* response = state.GetResponseMessage();
  if (response == nullptr) {
    state.SetErrorCode(ERROR_INVALID_RESPONSE);
    return TRANSITION_ERROR;
  }
  // A missing or malformed status is a failed answer, not a success.
  int status = -1;
  if (!response->GetInt("status", status)) status = -1;
  if (status != 0) {
    wxString message;
    response->GetString("errormessage", message);
    wxLogError("%s: %s", "ConnectedState::ProcessMessage", ShownInLog(message, SHOWN_WHOLE));
    wxLogError("%s: run failed with status %d", "ConnectedState::ProcessMessage", status);
    state.SetErrorCode(ERROR_INVALID_RESPONSE);
    // A harness that says why it refused (debug mode not allowed there) is
    // the run's reason; the code stays that of a failed answer.
    if (!message.empty()) state.SetErrorMessage(message);
    return TRANSITION_ERROR;
  }
  // This is checked only after the status, so a harness that refuses with a nonzero status has its
  // own message logged and kept.
  if (!response->IsResponseTo(REQUEST_SET_OPTIONS)) {
    wxLogVerbose("%s: unexpected response message data", "ConnectedState::ProcessMessage");
    state.SetErrorCode(ERROR_INVALID_RESPONSE);
    return TRANSITION_ERROR;
  }
  wxLogVerbose("%s: done setting harness options.", "ConnectedState::ProcessMessage");
  if (!state.CreateProjectDir()) {
    wxLogVerbose("%s: unable to create project folder", "ConnectedState::ProcessMessage");
    state.SetErrorCode(ERROR_CREATE_PROJECT_FOLDER);
    return TRANSITION_ERROR;
  }
  if (!Controller().GetResultsFile()->Save(state.GetResultsFileName().GetFullPath())) {
    wxLogVerbose("%s: unable to save the results file", "ConnectedState::ProcessMessage");
    state.SetErrorCode(ERROR_SAVE_RESULTS);
    // Recording the path as the save failure makes the later Error and Done states stop writing
    // and leave the files as the last good save left them.
    state.SetSaveFailure(state.GetResultsFileName().GetFullPath());
    return TRANSITION_ERROR;
  }
  Controller().CountHarnessSession();
  return TRANSITION_RUNNING;
}
