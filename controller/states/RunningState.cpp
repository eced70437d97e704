/*
 * Drives the run plan one step at a time. NextMeasureItem moves the plan's cursor and records it
 * in the controller state, and SendMeasureItem builds the request through CreateMessageData and
 * sends it. ProcessMessage checks the stored response against the request still awaited, and
 * ProcessSuccess then picks the next step. When a new harness session is met, PlanProtectionSteps
 * fills a queue of earlier steps to repeat; while that queue has entries, its front is the step
 * awaited and resent instead of the plan's current item.
 */
#include "controller/states/RunningState.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/file.h>
#include <wx/log.h>

#include "common/ErrorTable.h"
#include "common/Message.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "controller/ActionNameMap.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/MeasureItem.h"
#include "controller/ResultItem.h"
#include "controller/ResultsFile.h"
#include "harness/Scenario.h"
#include "sysdesc/SysDesController.h"

namespace {

const char kEnter[] = "RunningState::Enter";
const char kCreate[] = "RunningState::CreateMessageData";
const char kProcess[] = "RunningState::ProcessMessage";

}  // namespace

RunningState::RunningState(IController& controller)
    : IState(controller, "Running state", STATE_RUNNING) {}

uint32_t RunningState::Enter() {
  // The repeat queue is built once per harness session; entering again with the same session keeps
  // the queue as it stands.
  if (preparedSession_ != Controller().GetHarnessSessions()) {
    preparedSession_ = Controller().GetHarnessSessions();
    PlanProtectionSteps();
  }
  // With steps queued, the first one goes out before the plan moves; the plan's cursor stays put
  // until TakeNextStep empties the queue.
  if (!protectionSteps_.empty()) return SendMeasureItem(protectionSteps_.front());
  return NextMeasureItem();
}

void RunningState::PlanProtectionSteps() {
  const ControllerState& state = *Controller().GetControllerState();
  const Aggregation& plan = *Controller().GetAggregation();
  // While the first-run flag is set, the step under the plan's cursor has not been taken yet.
  const bool cursorTaken = !state.GetFirstRun();
  // A conditioning run has an iteration 0, so earlier passes exist from iteration 1; a plain run
  // has them only from iteration 2. Iteration 1 gives true in a conditioning run and false in a
  // plain one.
  const bool earlierPass = plan.GetCurrentIteration() > (state.GetConditioningRun() ? 0 : 1);
  const std::vector<const MeasureItem*> taken = plan.StepsTaken(cursorTaken, earlierPass);
  // A scenario with a section still to run is checked again, as a fresh
  // run checks it before its first section; one whose scripts still run is
  // also prepared again, as its verify section (run before the run stopped)
  // may have removed what its initialize section made.
  std::set<wxString> stillRuns;
  std::set<wxString> scriptsStillRun;
  for (const MeasureItem* step : plan.StepsToCome(cursorTaken)) {
    if (step->GetStepName() != "scenario") continue;
    stillRuns.insert(step->GetArgument());
    if (step->GetRunSection() == "scripts") scriptsStillRun.insert(step->GetArgument());
  }
  // Each step is repeated once, as it was last taken; a decrypt undone by a
  // later encrypt is not.
  const auto kindOf = [](const MeasureItem& step) {
    return step.GetStepName() == "scenario" ? "scenario/" + step.GetRunSection() : step.GetStepName();
  };
  std::map<std::pair<wxString, wxString>, const MeasureItem*> lastTaken;
  std::set<wxString> decrypted;
  // Walking the taken steps in order leaves in lastTaken the latest step of each kind and
  // argument. It leaves in decrypted each scenario whose latest decrypt or encrypt was a decrypt.
  for (const MeasureItem* step : taken) {
    const wxString& name = step->GetStepName();
    if (name == "decrypt") decrypted.insert(step->GetArgument());
    if (name == "encrypt") decrypted.erase(step->GetArgument());
    lastTaken[{kindOf(*step), step->GetArgument()}] = step;
  }
  const auto isLast = [&](const MeasureItem& step) {
    // Every taken step was put into lastTaken above, so at() always finds its key; comparing
    // addresses tells whether this occurrence is the latest one.
    return lastTaken.at({kindOf(step), step.GetArgument()}) == &step;
  };
  protectionSteps_.clear();
  // Encrypt steps go first, one per decrypted scenario. Each is a copy of that scenario's last
  // decrypt with only its step name changed.
  for (const MeasureItem* step : taken) {
    if (step->GetStepName() != "decrypt" || !decrypted.count(step->GetArgument()) || !isLast(*step)) continue;
    protectionSteps_.push_back(*step);
    protectionSteps_.back().SetStepName("encrypt");
  }
  // Example: taken steps security A, decrypt A, A/initialize and A/scripts, with A/scripts and
  // A/verify still to come, queue encrypt A, security A, decrypt A and A/initialize. The log then
  // reports one check, one decrypt and one prepare.
  int checked = 0;
  int prepared = 0;
  for (const MeasureItem* step : taken) {
    if (!isLast(*step)) continue;
    const wxString& name = step->GetStepName();
    const wxString& scenario = step->GetArgument();
    if (name == "security" && (stillRuns.count(scenario) || decrypted.count(scenario))) {
      protectionSteps_.push_back(*step);
      ++checked;
    } else if (name == "decrypt" && decrypted.count(scenario)) {
      protectionSteps_.push_back(*step);
    } else if (kindOf(*step) == "scenario/initialize" && scriptsStillRun.count(scenario)) {
      protectionSteps_.push_back(*step);
      ++prepared;
    }
  }
  if (!protectionSteps_.empty())
    wxLogMessage("%s: the run goes on with a new harness; %d scenarios are checked again, %d decrypted again and "
                 "%d prepared again before the next step",
                 kEnter, checked, static_cast<int>(decrypted.size()), prepared);
}

const MeasureItem* RunningState::CurrentStep() const {
  if (!protectionSteps_.empty()) return &protectionSteps_.front();
  return Controller().GetAggregation()->GetCurrentItem();
}

uint32_t RunningState::TakeNextStep() {
  // A security, decrypt or encrypt step of the plan itself arrives here with the queue empty and
  // goes straight to the plan's next step.
  if (!protectionSteps_.empty()) {
    protectionSteps_.pop_front();
    if (!protectionSteps_.empty()) return SendMeasureItem(protectionSteps_.front());
  }
  return NextMeasureItem();
}

uint32_t RunningState::NextMeasureItem() {
  ControllerState& state = *Controller().GetControllerState();
  Aggregation& plan = *Controller().GetAggregation();
  // A stop that came while no step was running (or while the channel was
  // down) ends the run here, before another step (perhaps a reboot) leaves.
  if (state.GetStopBenchmark()) {
    wxLogVerbose("%s: the user has cancelled the run", kCreate);
    state.SetErrorCode(ERROR_USER_CANCELLED);
    return TRANSITION_ERROR;
  }
  // The step held before Next moves the cursor, together with the new step, decides whether a
  // coming checkpoint has anything to save.
  const MeasureItem* previous = plan.GetCurrentItem();
  const bool previousIsCheckpoint = previous != nullptr && previous->GetStepName() == "checkpoint";
  // Next is given the first-run flag so that the first call takes the step the cursor stands on.
  // The flag is cleared right after, so no later call takes that step again.
  const MeasureItem* next = plan.Next(state.GetFirstRun());
  state.SetFirstRun(false);
  // Only a second checkpoint in a row has nothing new to save. A plan's
  // first step, taken where the cursor already stands, is saved: without
  // it a run ended during the steps before the next checkpoint would have
  // no state to resume from.
  skipSave_ = previousIsCheckpoint && next != nullptr && next != previous && next->GetStepName() == "checkpoint";
  if (next == nullptr) return TRANSITION_DONE;
  // The iteration and index are set before the request is built, so a state file saved while
  // building a checkpoint or reboot request already holds this step.
  state.SetCurrentIteration(plan.GetCurrentIteration());
  state.SetMeasureItemIndex(next->GetIndex());
  return SendMeasureItem(*next);
}

uint32_t RunningState::SendMeasureItem(const MeasureItem& step) {
  ControllerState& state = *Controller().GetControllerState();
  // The awaited request is dropped first, so a battery step or a failure below leaves none, and
  // ProcessMessage rejects any response that then arrives.
  pendingRequest_.reset();
  const uint32_t id = GetActionId(step.GetStepName());
  // A battery step never reaches the harness. A plain run always transitions to the battery state.
  // A conditioning run skips the step and moves the plan on unless it lies inside an iteration
  // numbered 1 or more. Each skip advances the plan, so the recursion is bounded by the steps
  // left.
  if (id == BATTERY_STATUS_REQUEST) {
    wxLogVerbose("%s: determine whether to transition the controller to the battery state", kCreate);
    if (state.GetConditioningRun()) {
      if (!step.IsInIteration() || Controller().GetAggregation()->GetCurrentIteration() < 1) {
        wxLogVerbose("%s: do system conditioning before transtioning to the battery state", kCreate);
        return NextMeasureItem();
      }
      wxLogVerbose("%s: completed system conditioning, transition the controller to the battery state",
                   kCreate);
      return TRANSITION_BATTERY;
    }
    wxLogVerbose("%s: transitioning to battery state", kCreate);
    return TRANSITION_BATTERY;
  }
  pendingRequest_.emplace();
  if (!CreateMessageData(step, *pendingRequest_)) {
    wxLogError("%s: failed to create message data", kCreate);
    return TRANSITION_ERROR;
  }
  wxLogVerbose("%s: send message now", kCreate);
  // The timer state is cleared before the send; ProcessTimer resends only when it reads 1.
  state.SetTimerState(0);
  Message* channel = Controller().GetConnection();
  if (channel == nullptr || !channel->Send(*pendingRequest_, true, 0)) {
    wxLogError("%s: failed to send a request message data over to the harness", kCreate);
    state.SetErrorCode(ERROR_SEND_MESSAGE);
    return TRANSITION_ERROR;
  }
  wxLogVerbose("%s: message was sent successfully", kCreate);
  return TRANSITION_NONE;
}

bool RunningState::SaveStateFile() {
  ControllerState& state = *Controller().GetControllerState();
  // On failure, the error code and the file's path are kept in the state and the log is flushed;
  // CreateMessageData's false then becomes TRANSITION_ERROR.
  if (!state.Save(ExpandPath(CONTROLLER_STATE_FILE))) {
    wxLogError("%s: failed to save controller state", kCreate);
    state.SetErrorCode(ERROR_SAVE_CONTROLLER_STATE);
    state.SetSaveFailure(ExpandPath(CONTROLLER_STATE_FILE));
    Controller().FlushLog();
    return false;
  }
  return true;
}

bool RunningState::SaveCheckpoint() {
  ControllerState& state = *Controller().GetControllerState();
  // NextMeasureItem set skipSave_ when this checkpoint followed another; the checkpoint request is
  // still sent.
  if (skipSave_) {
    wxLogVerbose("%s: found two consecutive checkpoints, save is not required", kCreate);
    return true;
  }
  wxLogVerbose("%s: saving state file", kCreate);
  // The retry count is zeroed before saving, and the state file is written before the results
  // file. A failed state save leaves the results file unwritten.
  state.SetRetryCount(0);
  if (!SaveStateFile()) return false;
  wxLogVerbose("%s: saving results file", kCreate);
  if (!Controller().GetResultsFile()->Save(state.GetResultsFileName().GetFullPath())) {
    wxLogError("%s: failed to save results file", kCreate);
    state.SetErrorCode(ERROR_SAVE_RESULTS);
    state.SetSaveFailure(state.GetResultsFileName().GetFullPath());
    Controller().FlushLog();
    return false;
  }
  Controller().FlushLog();
  return true;
}

bool RunningState::AddScenarioDocument(const MeasureItem& step, MessageData& record,
                                       const wxString& label) {
  ControllerState& state = *Controller().GetControllerState();
  Scenario scenario;
  // A scenario file that cannot be read fails any of these steps with ERROR_READ_SCENARIO.
  if (!scenario.Read(step.GetArgument(), !state.GetDebug())) {
    if (label.empty())
      wxLogVerbose("%s: failed to read scenario file %s for run scenario", kCreate, step.GetArgument());
    else
      wxLogVerbose("%s: failed to read scenario file %s during %s", kCreate, step.GetArgument(), label);
    state.SetErrorCode(ERROR_READ_SCENARIO);
    return false;
  }
  // An empty label marks a run-scenario step, which carries the section, the script counters, the
  // idle multiplier and the wireless address. Security, decrypt and encrypt steps carry only the
  // scenario document.
  if (label.empty()) {
    wxLogVerbose("Setting statefile miniters to %d", scenario.GetMinIters());
    record.SetString("scenario", scenario.GetDocument()->ToString(true));
    record.SetString("section", step.GetSection());
    record.SetInt("scriptcount", state.GetScriptCount());
    record.SetInt("totalscripts", state.GetTotalScripts());
    record.SetDouble("idlemult", state.GetIdleMult());
    record.SetString("wirelessipaddress", state.GetWirelessIpAddress());
    // A section run again for a new harness was counted when the plan took it.
    const bool again = !protectionSteps_.empty() && &step == &protectionSteps_.front();
    const int scripts = scenario.GetScriptCount(step.GetRunSection());
    // The record already holds the count from before this section. With 4 counted and a section of
    // 3 scripts, the harness gets 4 and the state then holds 7. The address test picks out the
    // queued step itself.
    if (scripts > 0 && !again) state.SetScriptCount(state.GetScriptCount() + scripts);
  } else {
    record.SetString("scenario", scenario.GetDocument()->ToString(true));
  }
  return true;
}

bool RunningState::CreateMessageData(const MeasureItem& step, MessageData& record) {
  ControllerState& state = *Controller().GetControllerState();
  const uint32_t id = GetActionId(step.GetStepName());
  // The request type comes from the step name. Each case adds that request's fields, and a false
  // return leaves the error code in the state.
  record.SetType(id);
  switch (id) {
    case REQUEST_REBOOT:
      wxLogVerbose("%s: sending reboot message", kCreate);
      // Resume, expected disconnect and the script count at the reboot are set before the state
      // file is saved, so the saved file carries them.
      state.SetResume(true);
      state.SetExpectedDisconnect(true);
      state.SetRebootScriptCount(state.GetScriptCount());
      Controller().FlushLog();
      record.SetBool("noreboot", state.GetNoReboot());
      record.SetBool("debug", state.GetDebug());
      if (!SaveStateFile()) return false;
      Controller().FlushLog();
      return true;
    case REQUEST_IDLE:
      wxLogVerbose("%s: sending idle message", kCreate);
      record.SetInt("waittime", step.GetWaitTime());
      record.SetInt("measuretime", step.GetMeasureTime());
      return true;
    case REQUEST_SCENARIO:
      wxLogVerbose("%s: sending %s scenario file (section:%s)", kCreate, step.GetArgument(),
                   step.GetSection());
      return AddScenarioDocument(step, record, wxString());
    case REQUEST_SECURITY:
    case REQUEST_DECRYPT:
    case REQUEST_ENCRYPT: {
      const wxString label = id == REQUEST_SECURITY  ? "security check"
                             : id == REQUEST_DECRYPT ? "decrypting applications"
                                                     : "encrypting applications";
      wxLogVerbose("%s: sending %s scenario file (%s)", kCreate, step.GetArgument(), label);
      return AddScenarioDocument(step, record, label);
    }
    case REQUEST_PROCESS_IDLE_TASKS:
      wxLogVerbose("%s: sending process idle task message", kCreate);
      record.SetInt("preidle", step.GetPreIdle());
      record.SetInt("postidle", step.GetPostIdle());
      return true;
    case REQUEST_CHECKPOINT:
      wxLogVerbose("%s: enter checkpoint", kCreate);
      return SaveCheckpoint();
    case REQUEST_PREFETCH_FOLDER:
      wxLogVerbose("%s: send request to delete prefetch folder", kCreate);
      return true;
    case REQUEST_VERIFY_SETTINGS: {
      wxLogVerbose("%s: requesting harness to verify current settings", kCreate);
      // "1280 x 1024": the width, the "x", the height.
      const wxArrayString pieces = SplitString(state.GetScreenResolution(), " ");
      // A resolution with fewer pieces sends empty strings; an empty resolution sends both width
      // and height empty.
      record.SetString("originalwidth", pieces.size() > 0 ? pieces[0] : wxString());
      record.SetString("originalheight", pieces.size() > 2 ? pieces[2] : wxString());
      record.SetBool("nosysinfo", state.GetNoSysInfo());
      return true;
    }
    case REQUEST_SYSTEM_INFO:
      wxLogVerbose("%s: requesting system information from the harness", kCreate);
      record.SetBool("nosysinfo", state.GetNoSysInfo());
      record.SetBool("debug", state.GetDebug());
      return true;
    default:
      wxLogVerbose("%s: unhandled message type (MSG ID: %s (%d))", kCreate, step.GetStepName(),
                   static_cast<int>(id));
      state.SetErrorCode(ERROR_INVALID_MESSAGE_ID);
      return false;
  }
}

void RunningState::AppendScriptLog(const MessageData& response, const MeasureItem* step) {
  ControllerState& state = *Controller().GetControllerState();
  wxString name;
  wxString log;
  response.GetString("name", name);
  response.GetString("log", log);
  const wxString header = wxString::Format(
      "// Benchmark: %s, Version: %s, Project: %s, Scenario: %s, Section: %s, Iteration: %d, Retry: %d\r\n",
      Controller().GetBenchmarkName(), Controller().GetVersion(), state.GetProjectName(),
      ShownInLog(name, SHOWN_WHOLE),
      step != nullptr ? step->GetSection() : wxString(),
      Controller().GetAggregation()->GetCurrentIteration(), state.GetRetryCount());
  wxLogNull quiet;  // a script log that cannot be opened is skipped silently
  wxFile file;
  // The file in the results folder is opened for appending, so every scenario response of a debug
  // run adds to it.
  if (!file.Open(state.GetResultsDir() + "scriptlog.txt", wxFile::write_append, wxS_DEFAULT)) return;
  file.Write(header, wxConvUTF8);
  file.Write(log, wxConvUTF8);
  file.Close();
}

void RunningState::LogScenarioFailure(const MessageData& response, const MeasureItem* step) {
  ControllerState& state = *Controller().GetControllerState();
  wxString name;
  response.GetString("name", name);
  const wxString line = wxString::Format(
      "ERROR: %s, Version: %s, Project: %s, Scenario: %s, Section: %s, Iteration: %d, Retry: %d",
      Controller().GetBenchmarkName(), Controller().GetVersion(), state.GetProjectName(),
      ShownInLog(name, SHOWN_WHOLE),
      step != nullptr ? step->GetSection() : wxString(),
      Controller().GetAggregation()->GetCurrentIteration(), state.GetRetryCount());
  wxLogMessage("%s", line);
}

uint32_t RunningState::ProcessMessage() {
  ControllerState& state = *Controller().GetControllerState();
  if (state.GetStopBenchmark()) {
    wxLogVerbose("%s: the user has cancelled the run", kProcess);
    state.SetErrorCode(ERROR_USER_CANCELLED);
    return TRANSITION_ERROR;
  }
  const MessageData* response = state.GetResponseMessage();
  // A response is accepted only while a request is awaited, and only as the answer to that
  // request's type. Anything else, including a missing response, ends the run.
  if (response == nullptr || !pendingRequest_ ||
      !response->IsResponseTo(pendingRequest_->GetType())) {
    state.SetErrorCode(ERROR_UNEXPECTED_RESPONSE);
    return TRANSITION_ERROR;
  }
  long status = -1;
  // A response without a status counts as a failure with status -1.
  if (!response->GetLong("status", status)) status = -1;
  const uint32_t requestId = pendingRequest_->GetType();
  const MeasureItem* step = CurrentStep();
  // In a debug run, the script log is written before the status is checked, so failed scenario
  // sections are logged too.
  if (state.GetDebug() && requestId == REQUEST_SCENARIO) AppendScriptLog(*response, step);
  if (status != 0) {
    wxString message;
    response->GetString("errormessage", message);
    if (requestId == REQUEST_SCENARIO) LogScenarioFailure(*response, step);
    wxLogMessage("%s: %s (%d)", kProcess, ShownInLog(message, SHOWN_WHOLE), static_cast<int>(status));
    state.SetErrorCode(static_cast<int>(status));
    state.SetErrorMessage(message);
    return TRANSITION_ERROR;
  }
  return ProcessSuccess(*response, requestId);
}

bool RunningState::RecordScenarioResult(const MessageData& response, const MeasureItem* step) {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  wxString name;
  wxString version;
  double score = 0.0;
  response.GetString("name", name);
  response.GetString("version", version);
  response.GetDouble("score", score);
  const int iteration = Controller().GetAggregation()->GetCurrentIteration();
  // Only a scripts section adds a result item. A conditioning run adds one only inside an
  // iteration numbered 1 or more, the same rule that applies to its battery step. The results file
  // is saved either way.
  if (step != nullptr && step->GetRunSection() == "scripts" &&
      (!state.GetConditioningRun() || (step->IsInIteration() && iteration >= 1))) {
    auto item = std::make_unique<ResultItem>(*step);
    item->SetScore(score);
    item->SetIteration(iteration);
    item->SetName(name);
    item->SetVersion(version);
    results.AddResultItem(std::move(item));
  }
  wxLogVerbose("%s: saving results file", kProcess);
  return SaveResults();
}

bool RunningState::SaveResults() {
  ControllerState& state = *Controller().GetControllerState();
  if (Controller().GetResultsFile()->Save(state.GetResultsFileName().GetFullPath())) return true;
  wxLogError("%s: failed to save results file %s", kProcess, state.GetResultsFileName().GetFullPath());
  state.SetErrorCode(ERROR_SAVE_RESULTS);
  state.SetSaveFailure(state.GetResultsFileName().GetFullPath());
  return false;
}

bool RunningState::StoreSystemInformation(const MessageData& response) {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  Xml2Document document;
  // System information that cannot be read only causes a warning; the run goes on without it.
  if (!response.GetXml("doc", document) || !document.GetRoot().IsValid()) {
    wxLogWarning("%s: the system information could not be read", kProcess);
    return true;
  }
  results.SetSysInfo(document.ToString(true));
  // Kept on disk at once: a reboot step may come before the next save.
  if (!SaveResults()) return false;

  // The resolution is read back from the stored text, as the results file
  // will hold it, through the parser of the report's own release.
  Xml2Document stored;
  stored.LoadString(results.GetSysInfo(), false);
  if (!stored.IsValid()) return true;
  std::unique_ptr<SysDesController> description = SysDesController::CreateFromDocument(stored.GetRoot());
  // With the no-sysinfo flag set, the stored resolution is left as it was. Otherwise the
  // verify-settings step later sends this resolution as the original width and height.
  if (description == nullptr || state.GetNoSysInfo()) return true;
  const wxString resolution = description->GetCurrentResolution();
  state.SetScreenResolution(resolution);
  wxLogVerbose("%s: save current screen resolution %s", kProcess, ShownInLog(resolution));
  return true;
}

uint32_t RunningState::ProcessSuccess(const MessageData& response, uint32_t requestId) {
  ControllerState& state = *Controller().GetControllerState();
  switch (requestId) {
    case REQUEST_IDLE:
      // Nothing else would move the run on after an idle step.
      wxLogVerbose("%s: idle completed", kProcess);
      return NextMeasureItem();
    case REQUEST_SCENARIO:
      // A section run again for a new harness only prepares: its result was
      // never one of the run's.
      if (!protectionSteps_.empty()) return TakeNextStep();
      if (!RecordScenarioResult(response, Controller().GetAggregation()->GetCurrentItem())) return TRANSITION_ERROR;
      return NextMeasureItem();
    case REQUEST_SECURITY:
      wxLogVerbose("%s: security check completed successfully", kProcess);
      return TakeNextStep();
    case REQUEST_PREFETCH_FOLDER:
      wxLogVerbose("%s: prefetch folder has been deleted", kProcess);
      return NextMeasureItem();
    case REQUEST_CHECKPOINT:
      wxLogVerbose("%s: checkpoint completed successfully", kProcess);
      return NextMeasureItem();
    case REQUEST_DECRYPT:
      wxLogVerbose("%s: decryption has completed successfully", kProcess);
      return TakeNextStep();
    case REQUEST_ENCRYPT:
      wxLogVerbose("%s: encryption has completed successfully", kProcess);
      return TakeNextStep();
    case REQUEST_SYSTEM_INFO:
      wxLogVerbose("%s: received system information", kProcess);
      if (!StoreSystemInformation(response)) return TRANSITION_ERROR;
      return NextMeasureItem();
    case REQUEST_VERIFY_SETTINGS:
      wxLogVerbose("%s: completed settings verification", kProcess);
      return NextMeasureItem();
    case REQUEST_REBOOT:
      wxLogVerbose("%s: machine under test is about to reboot...", kProcess);
      // A reboot answer moves on to reconnecting, and the plan's cursor stays on the reboot step.
      return TRANSITION_RECONNECT;
    case REQUEST_PROCESS_IDLE_TASKS:
      wxLogVerbose("%s: finished process idle tasks", kProcess);
      return NextMeasureItem();
    default:
      state.SetErrorCode(ERROR_INVALID_RESPONSE);
      return TRANSITION_ERROR;
  }
}

uint32_t RunningState::ProcessTimer() {
  // Only a request timer that asks for a resend concerns this state; the
  // stored response was handled when it arrived.
  ControllerState& state = *Controller().GetControllerState();
  if (state.GetTimerState() != 1) return TRANSITION_NONE;
  // A resend goes to the queued step while there is one, otherwise to the plan's current step; a
  // plan with no current step is done.
  if (!protectionSteps_.empty()) return SendMeasureItem(protectionSteps_.front());
  const MeasureItem* step = Controller().GetAggregation()->GetCurrentItem();
  if (step == nullptr) return TRANSITION_DONE;
  return SendMeasureItem(*step);
}
