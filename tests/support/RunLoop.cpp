#include "tests/support/RunLoop.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

namespace testing_support {

namespace {
void ProcessPending() {
  if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
}

wxEventLoopBase* CreateLoop() {
  wxAppTraits* traits = wxTheApp != nullptr ? wxTheApp->GetTraits() : nullptr;
  if (traits != nullptr) return traits->CreateEventLoop();
  return new wxEventLoop;
}
}  // namespace

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // Reuse a loop that is already active; otherwise activate one of our own so
  // that timers and process ends are delivered.
  std::unique_ptr<wxEventLoopBase> ownLoop;
  std::unique_ptr<wxEventLoopActivator> activator;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop == nullptr) {
    ownLoop.reset(CreateLoop());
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
  for (int round = 0; round < 100 && wxTheApp != nullptr && wxTheApp->HasPendingEvents(); ++round)
    ProcessPending();
}

}  // namespace testing_support
