#include "platform/ProgramRun.h"

#include <signal.h>
#include <unistd.h>

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace platform {
namespace {

// The process group of the program being waited for; 0 when none is.
long gWaitedGroup = 0;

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
  WaitedProgram waited;
  const long pid = wxExecute(argv, wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, &waited);
  if (pid <= 0) return -1;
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
  gWaitedGroup = 0;
  return waited.Status();
}

void EndWaitedProgram() {
  if (gWaitedGroup > 1 && gWaitedGroup != ::getpid()) ::kill(-static_cast<pid_t>(gWaitedGroup), SIGTERM);
}

}  // namespace platform
