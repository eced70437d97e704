#include "platform/ProgramRun.h"

#include <unistd.h>

#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "platform/WorkloadGroups.h"

namespace platform {
namespace {

// The process group of the program being waited for; 0 when none is.
long gWaitedGroup = 0;

// How long the waited program's group has to end when asked, before it is
// killed: a program that ignores the request must not hold the end of ours.
constexpr std::chrono::milliseconds kEndGrace(2000);

// Ends the wait's loop when the program has ended.
class WaitedProgram : public wxProcess {
 public:
  void OnTerminate(int /*pid*/, int status) override {
    status_ = status;
    ended_ = true;
    if (loop_ != nullptr) loop_->ScheduleExit();
  }
  bool HasEnded() const { return ended_; }
  int Status() const { return status_; }
  void SetLoop(wxEventLoopBase* loop) { loop_ = loop; }

 private:
  wxEventLoopBase* loop_ = nullptr;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace

long RunProgramAndWait(const wxString& program) {
  const wxScopedCharBuffer path = program.utf8_str();
  const char* argv[] = {path.data(), nullptr};
  // Marked as the workload scripts are, so that what it starts in a session
  // of its own is still known as the run's.
  wxExecuteEnv environment;
  wxGetEnvMap(&environment.env);
  environment.env[wxString::FromAscii(WorkloadGroups::kScriptVariable)] = "1";
  WaitedProgram waited;
  const long pid = wxExecute(argv, wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, &waited, &environment);
  if (pid <= 0) return -1;
  WorkloadGroups::Record(pid);
  gWaitedGroup = pid;
  {
    // The program's windows take no input meanwhile, as during the toolkit's
    // own synchronous launch, whose wait nothing could end from outside.
    wxWindowDisabler others;
    wxAppTraits* traits = wxApp::GetTraitsIfExists();
    std::unique_ptr<wxEventLoopBase> loop(traits != nullptr ? traits->CreateEventLoop() : new wxEventLoop);
    waited.SetLoop(loop.get());
    if (!waited.HasEnded()) loop->Run();
    waited.SetLoop(nullptr);
  }
  // What it left running in its group ends with it.
  EndWaitedProgram();
  gWaitedGroup = 0;
  return waited.Status();
}

void EndWaitedProgram() {
  if (gWaitedGroup > 1 && gWaitedGroup != ::getpid()) WorkloadGroups::EndGroup(gWaitedGroup, kEndGrace);
}

}  // namespace platform
