/*
 * Ends the program by polling on a timer: each tick either finishes from the main loop, once
 * nothing yields or shows a dialog below it, or cancels the innermost dialog and, after five
 * seconds, puts the work back and ends the process on the spot.
 */
#include "common/OutermostLoopEnding.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/timer.h>

#include "common/OpenDialogs.h"

namespace {

// How often the ending looks whether the dialogs have ended, and how long
// it waits for them.
constexpr int kTickMs = 20;
constexpr long kWaitMs = 5000;

}  // namespace

OutermostLoopEnding::OutermostLoopEnding(OpenDialogs* dialogs, std::function<void()> finish,
                                         std::function<void()> putBack)
    : dialogs_(dialogs), finish_(std::move(finish)), putBack_(std::move(putBack)) {}

OutermostLoopEnding::~OutermostLoopEnding() = default;

void OutermostLoopEnding::Start(int status) {
  // A second Start keeps the first status and start time.
  if (timer_) return;
  status_ = status;
  since_ = wxGetLocalTimeMillis();
  timer_ = std::make_unique<wxTimer>();
  timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  timer_->Start(kTickMs);
  // The first step runs at once rather than after 20 ms.
  Tick();
}

bool OutermostLoopEnding::IsAtOutermostLoop() const {
  const wxAppConsole* app = wxAppConsole::GetInstance();
  const wxEventLoopBase* main = app != nullptr ? app->GetMainLoop() : nullptr;
  return main != nullptr && main->IsRunning() && !main->IsYielding() && !(dialogs_ && dialogs_->AnyOpen());
}

void OutermostLoopEnding::Tick() {
  if (finished_) return;
  if (IsAtOutermostLoop()) {
    finished_ = true;
    timer_->Stop();
    finish_();
    return;
  }
  if (dialogs_) dialogs_->EndInnermost();
  if (wxGetLocalTimeMillis() - since_ < kWaitMs) return;
  wxLogWarning("%s: a nested wait did not end; the program ends from it", "OutermostLoopEnding::Tick");
  putBack_();
  // _Exit runs no destructors or exit handlers, so buffered streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(status_);
}
