#include "controller/states/ErrorState.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "common/EncryptedFiles.h"
#include "common/ErrorTable.h"
#include "common/Message.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/IController.h"
#include "controller/MeasureItem.h"
#include "controller/ResultsFile.h"
#include "platform/AtomicFile.h"
#include "platform/DurableFiles.h"

namespace {

const char kEnter[] = "ErrorState::Enter";
const char kMakeDir[] = "ErrorState::MakeErrorDirectory";
const char kCapture[] = "ErrorState::RequestScreenCapture";
const char kProcess[] = "ErrorState::ProcessMessage";
const char kRetry[] = "ErrorState::DoRetry";
constexpr int kMaxErrorFoldersPerMinute = 1000;

wxString MessageOf(int code, const char* method) {
  ErrorTable table;
  return table.HasCode(code) ? table.GetMessage(code)
                             : wxString::Format("%s: unknown error code (%d)", method, code);
}

}  // namespace

ErrorState::ErrorState(IController& controller) : IState(controller, "Error State", STATE_ERROR) {}

ErrorState::~ErrorState() = default;

ErrorState::ErrorClass ErrorState::Classify(int code) {
  if (code >= 3000) return ErrorClass::kScript;
  if (code >= 1000 && code < 2000) return ErrorClass::kHarness;
  return ErrorClass::kController;
}

void ErrorState::MakeErrorDirName() {
  errorDirName_ = Controller().GetServices().clock->Now().Format("%Y-%m-%d %H.%M");
}

wxString ErrorState::GetTopErrorDir() const {
  return Controller().GetControllerState()->GetResultsDir() + "Errors";
}

wxString ErrorState::GetErrorDir() const { return GetTopErrorDir() + "/" + errorDirName_; }

namespace {

// The toolkit's own lines stay quiet; the caller reports the failure.
bool MakeFolder(const wxString& path) {
  wxLogNull quiet;
  return wxMkdir(path, 0777);
}

}  // namespace

bool ErrorState::MakeErrorDirectory() {
  const wxString top = GetTopErrorDir();
  if (!platform::MakeFolderDurably(top, kMakeDir)) {
    wxLogError("%s: failed to create top error directory: %s", kMakeDir, top);
    return false;
  }
  // Errors within one minute each keep their own documentation: the
  // later ones get "-2", "-3", ... after the minute.
  const wxString minute = errorDirName_;
  for (int number = 1; number <= kMaxErrorFoldersPerMinute; ++number) {
    errorDirName_ = number == 1 ? minute : wxString::Format("%s-%d", minute, number);
    const wxString folder = GetErrorDir();
    if (wxDirExists(folder)) {
      wxLogVerbose("%s: error directory already exists: %s", kMakeDir, folder);
      continue;
    }
    if (MakeFolder(folder)) return platform::SyncFolderOf(folder, kMakeDir);
    // Made meanwhile by someone else: try the next name.
    if (wxDirExists(folder)) continue;
    wxLogError("%s: failed to create error directory: %s", kMakeDir, folder);
    return false;
  }
  wxLogError("%s: error directory already exists: %s", kMakeDir, GetErrorDir());
  return false;
}

uint32_t ErrorState::Enter() {
  ControllerState& state = *Controller().GetControllerState();
  if (!state.GetSaveFailure().empty()) {
    // A full disk or a read-only folder: the run stops as its last good
    // save left it, for a later start to resume, and writes nothing more.
    wxLogError("%s: %s could not be saved; the run stops at its last good save", kEnter, state.GetSaveFailure());
    return TRANSITION_DONE;
  }
  MakeErrorDirName();
  // A run that failed before the harness took its settings (a refused
  // controller, a connection lost at once) has no folder yet; its error
  // folder and results file go there as any other run's.
  if (!wxDirExists(state.GetResultsDir()) && !state.CreateProjectDir())
    wxLogError("%s: the run's folder is missing and cannot be made: %s", kEnter, state.GetResultsDir());
  MakeErrorDirectory();
  // Whoever sent the run here without a code still ended it as a failure.
  if (state.GetErrorCode() == 0) state.SetErrorCode(ERROR_CONTROLLER_UNKNOWN);
  const int code = state.GetErrorCode();
  if (state.GetErrorMessage().empty()) state.SetErrorMessage(MessageOf(code, kEnter));
  SaveFile("%BENCHMARK_DIR%/bin/", GetErrorDir(), "applog.txt");
  // The results hold the error from now on, whichever way the run ends: a
  // lost capture, an unexpected answer or a lost connection included.
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetErrorCode(code);
  results.SetErrorMessage(state.GetErrorMessage());
  SaveResults();
  if (Classify(code) == ErrorClass::kController) {
    wxLogVerbose("%s: an error occured in the controller (error code:%d)", kEnter, code);
    Controller().FlushLog();
    return TRANSITION_DONE;
  }
  return RequestScreenCapture() ? TRANSITION_NONE : TRANSITION_DONE;
}

bool ErrorState::RequestScreenCapture() {
  wxLogVerbose("%s: send a message data to get screen capture", kCapture);
  Message* channel = Controller().GetConnection();
  MessageData request(REQUEST_SCREEN_CAPTURE);
  if (channel == nullptr || !channel->Send(request, true, 0)) {
    wxLogError("%s: failed to send a request message to get screen capture", kCapture);
    return false;
  }
  return true;
}

uint32_t ErrorState::ProcessMessage() {
  wxLogVerbose("%s: received the screen capture", kProcess);
  if (retrying_) {
    // A second answer while the offer is open must not open another one.
    wxLogVerbose("%s: a retry is being decided, the message data is ignored", kProcess);
    return TRANSITION_NONE;
  }
  const MessageData* response = Controller().GetControllerState()->GetResponseMessage();
  if (response == nullptr || !response->IsResponseTo(REQUEST_SCREEN_CAPTURE)) {
    wxLogVerbose("%s: unexpected message data was received instead of screen capture", kProcess);
    return EndRun();
  }
  SaveScreenCapture();
  return DoRetry();
}

void ErrorState::SaveScreenCapture() {
  const MessageData* response = Controller().GetControllerState()->GetResponseMessage();
  Xml2Document document;
  wxImage image;
  if (response->GetXml("image", document)) image = document.ToImage();
  const wxString path = wxString::Format("%s/%s", GetErrorDir(), "error.jpg");
  wxLogVerbose("%s: saving the screen capture: %s", kProcess, path);
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  // Encoded in memory, then written whole or not at all: a full disk
  // leaves no empty or half picture.
  bool saved = false;
  if (image.IsOk()) {
    wxLogNull quiet;
    wxMemoryOutputStream encoded;
    if (image.SaveFile(encoded, wxBITMAP_TYPE_JPEG) && encoded.GetSize() > 0) {
      std::string bytes(encoded.GetSize(), '\0');
      encoded.CopyTo(bytes.data(), bytes.size());
      platform::AtomicFile file(path);
      saved = file.Create() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    }
  }
  if (!saved) wxLogError("%s: failed to save error image: %s", kProcess, path);
}

void ErrorState::RunProcessError() {
  // Only what the signed plan names runs, and only from inside the
  // benchmark folder: a plan that names no automation file runs none.
  const wxString named = wxString(Controller().GetAggregation()->GetAutomation()).Trim(true).Trim(false);
  if (named.empty()) return;
  const wxString batch = ExpandFileName(named);
  if (!IsBenchmarkFileName(named)) {
    wxLogWarning("%s: the automation file %s does not lie inside BENCHMARK_DIR; it is not run", kRetry, batch);
    return;
  }
  if (!wxFileExists(batch)) return;
  const long exitCode = Controller().GetServices().processRunner->Run(batch);
  wxLogVerbose("%s: ProcessError.bat exited with %d exit code", kRetry, static_cast<int>(exitCode));
}

uint32_t ErrorState::DoRetry() {
  ControllerState& state = *Controller().GetControllerState();
  const int retryCount = state.GetRetryCount();
  wxLogVerbose("%s: retry count is %d and max retries is %d", kRetry, retryCount, state.GetRetryMax());
  // Both the batch file and the offer run nested event loops: the
  // controller may move on meanwhile (a lost connection ends the run), and
  // then nothing of what follows applies any more.
  const uint64_t transitions = Controller().GetTransitionCount();
  retrying_ = true;
  RunProcessError();
  if (Controller().GetTransitionCount() != transitions) {
    retrying_ = false;
    return TRANSITION_NONE;
  }
  // A retry needs a checkpoint to return to; without one the offer would
  // only count down to the end of the run.
  const bool canRetry = Classify(state.GetErrorCode()) == ErrorClass::kScript && retryCount < state.GetRetryMax();
  if (canRetry && !Controller().GetAggregation()->HasCheckpointToReturnTo()) {
    wxLogWarning("%s: failed to identify measurement to retry", kRetry);
  } else if (canRetry) {
    const RetryPromptFactory& prompts = Controller().GetServices().retryPrompt;
    if (prompts)
      retryDialog_ = prompts(Controller().GetBenchmarkName(), state.GetErrorMessage(), state.GetRetryWait(), 1);
    const int result = retryDialog_ ? retryDialog_->ShowModal() : DIALOG_RESULT_CANCEL;
    retryDialog_.reset();
    retrying_ = false;
    if (Controller().GetTransitionCount() != transitions) return TRANSITION_NONE;
    if (result == DIALOG_RESULT_RETRY) return RetryFromCheckpoint();
    if (result == DIALOG_RESULT_ABORT) {
      wxLogVerbose("%s: the user has cancelled the run", kRetry);
      state.SetErrorCode(ERROR_USER_CANCELLED);
      state.SetErrorMessage(MessageOf(ERROR_USER_CANCELLED, kRetry));
    }
  }
  retrying_ = false;
  return EndRun();
}

uint32_t ErrorState::RetryFromCheckpoint() {
  ControllerState& state = *Controller().GetControllerState();
  Aggregation& plan = *Controller().GetAggregation();
  wxLogVerbose("%s: this is a script error, retry from last checkpoint", kRetry);
  Controller().FlushLog();
  if (!plan.NavigateToLastCheckpoint()) {
    wxLogWarning("%s: failed to identify measurement to retry", kRetry);
    Controller().FlushLog();
    return EndRun();
  }
  wxLogVerbose("%s: increment retry count and reset script count", kRetry);
  Controller().FlushLog();
  state.SetErrorCode(0);
  // The next error, whatever it is, gets a text of its own.
  state.SetErrorMessage(wxString());
  state.SetRetryCount(state.GetRetryCount() + 1);
  state.SetScriptCount(state.GetRebootScriptCount());
  const MeasureItem* checkpoint = plan.GetCurrentItem();
  state.SetMeasureItemIndex(checkpoint != nullptr ? checkpoint->GetIndex() : 0);
  state.SetCurrentIteration(plan.GetCurrentIteration());
  // The retried run starts without the error it left behind.
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetErrorCode(0);
  results.SetErrorMessage(wxString());
  SaveResults();
  wxLogVerbose("%s: writing log file", kRetry);
  Controller().FlushLog();
  const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
  if (!state.Save(stateFile)) wxLogWarning("%s: failed to save controller state %s", kRetry, stateFile);
  wxLogVerbose("%s: copy the controller state file to the error folder", kRetry);
  SaveFile("%BENCHMARK_DIR%/bin", GetErrorDir(), "ctrstate.xml");
  Controller().FlushLog();
  return TRANSITION_RUNNING;
}

void ErrorState::SaveResults() {
  // On disk at once: should the run be lost before its end is saved, its
  // results file still tells what ended it (or, retried, that nothing has).
  const wxString file = Controller().GetControllerState()->GetResultsFileName().GetFullPath();
  if (!Controller().GetResultsFile()->Save(file))
    wxLogWarning("%s: failed to save the results file %s", "ErrorState::SaveResults", file);
}

uint32_t ErrorState::EndRun() {
  ControllerState& state = *Controller().GetControllerState();
  ResultsFile& results = *Controller().GetResultsFile();
  results.SetErrorCode(state.GetErrorCode());
  results.SetErrorMessage(state.GetErrorMessage());
  return TRANSITION_DONE;
}

void ErrorState::OnAbort() {
  if (retryDialog_ && retryDialog_->IsShown()) retryDialog_->EndWithResult(DIALOG_RESULT_ABORT);
}

void ErrorState::Leave() {
  // An offer left open would count down for a run that has already ended.
  if (retryDialog_ && retryDialog_->IsShown()) retryDialog_->EndWithResult(DIALOG_RESULT_CANCEL);
}
