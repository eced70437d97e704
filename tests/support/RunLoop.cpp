#include "tests/support/RunLoop.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

namespace testing_support {

namespace {
// A console test has a console application object, not a GUI one: reach it
// through the console base, never through wxTheApp's GUI type.
wxAppConsole* App() { return wxAppConsole::GetInstance(); }

void ProcessPending() {
  if (App() != nullptr) App()->ProcessPendingEvents();
}
}  // namespace

wxEventLoopBase* CreateTestEventLoop() {
  wxAppTraits* traits = App() != nullptr ? App()->GetTraits() : nullptr;
  if (traits != nullptr) return traits->CreateEventLoop();
  return new wxEventLoop;
}

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // The test mains keep one loop active for the whole process, so a worker
  // thread that wakes the loop never touches one that was freed. A loop of
  // our own is only made when a test runs without those mains.
  std::unique_ptr<wxEventLoopBase> ownLoop;
  std::unique_ptr<wxEventLoopActivator> activator;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop == nullptr) {
    ownLoop.reset(CreateTestEventLoop());
    loop = ownLoop.get();
    activator = std::make_unique<wxEventLoopActivator>(loop);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ProcessPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    while (loop->Pending()) loop->Dispatch();
    loop->DispatchTimeout(10);
    ProcessPending();
  }
}

void DrainEvents() {
  for (int round = 0; round < 100 && App() != nullptr && App()->HasPendingEvents(); ++round)
    ProcessPending();
}

}  // namespace testing_support
