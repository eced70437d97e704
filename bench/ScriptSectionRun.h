#pragma once

// One "scripts" section run through a real harness and an in-process channel
// pair, in the application's main loop as in the programs: what the
// benchmarks of a script's cost measure.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "common/LocalMessage.h"
#include "common/StatusEventRecord.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"

namespace script_section {

using Clock = std::chrono::steady_clock;

// A store of the logging library's own, which the harness needs for a
// section: a temporary folder made HALDRIN_DIR while this lives.
class TemporaryStore {
 public:
  TemporaryStore() {
    if (mkdtemp(path_) != nullptr) setenv("HALDRIN_DIR", path_, 1);
  }
  ~TemporaryStore() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;

 private:
  char path_[32] = "/tmp/vantora-store-XXXXXX";
};

// The controller's end: notes the answer and the status updates, and ends
// the main loop on the answer. Its keys are texts made once, as the
// harness's are, so that its own share of a script's cost is no more than a
// reading.
class ControllerEnd : public wxEvtHandler {
 public:
  ControllerEnd() { Bind(wxEVT_SOCKET, &ControllerEnd::OnSocket, this); }

  LocalMessage* channel = nullptr;
  bool answered = false;
  int status = -2;
  // When the request was sent and its answer arrived.
  Clock::time_point sent;
  Clock::time_point answeredAt;
  // When the section started (first progress update) and when each script
  // was named in the status line.
  Clock::time_point started;
  std::vector<Clock::time_point> scriptsNamed;

 private:
  void OnSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
    const Clock::time_point now = Clock::now();
    MessageData record;
    if (!channel->Receive(record, 0)) return;
    if (record.GetType() == GetResponseId(REQUEST_SCENARIO)) {
      answered = true;
      answeredAt = now;
      record.GetInt(wxS("status"), status);
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->ScheduleExit();
      return;
    }
    if (record.GetType() != MESSAGE_TYPE_STATUS) return;
    static const wxString kProgressValid(MSG_KEY_PROGRESS_VALID);
    static const wxString kStatusMessageValid(MSG_KEY_STATUS_MESSAGE_VALID);
    static const wxString kStatusMessage(MSG_KEY_STATUS_MESSAGE);
    bool valid = false;
    if (record.GetBool(kProgressValid, valid) && valid && started == Clock::time_point()) started = now;
    wxString text;
    if (record.GetBool(kStatusMessageValid, valid) && valid && record.GetString(kStatusMessage, text) &&
        !text.StartsWith(wxS("Pause")))
      scriptsNamed.push_back(now);
  }
};

// Runs one scenario request of `scripts` (script and idle elements) through
// a fresh harness in debug mode (the scenario is not signed); false when it
// did not answer with status 0 within `timeoutMs`.
inline bool RunSection(const std::string& scripts, long totalScripts, ControllerEnd& controller, int timeoutMs) {
  TemporaryStore store;
  platform::ProcessLauncher launcher;
  platform::SteadyClock clock;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard(launcher);
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard(clock);
  auto harness = std::make_unique<Harness>();
  LocalMessage controllerChannel(&controller, CONTROLLER_CHANNEL_ID, nullptr);
  auto* harnessChannel = new LocalMessage(harness.get(), HARNESS_CHANNEL_ID, &controllerChannel);
  harness->SetMessage(std::unique_ptr<Message>(harnessChannel));
  controllerChannel.Connect();
  harnessChannel->Connect();
  controller.channel = &controllerChannel;

  MessageData request(REQUEST_SCENARIO);
  request.SetString("scenario", wxString::FromUTF8("<scenario><name>Bench</name><timeout>600</timeout><scripts>" +
                                                   scripts + "</scripts></scenario>"));
  request.SetString("section", "scripts");
  request.SetLong("scriptcount", 0);
  request.SetLong("totalscripts", totalScripts);
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", true);
  controllerChannel.Send(settings, true, 0);
  controller.sent = Clock::now();
  controllerChannel.Send(request, true, 0);

  // The application's main loop, as in the programs: the toolkit wakes only
  // that loop when a child ends.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxEventLoopBase::GetActive()->ScheduleExit(); });
  guard.StartOnce(timeoutMs);
  wxAppConsole::GetInstance()->MainLoop();
  harness.reset();
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  return controller.answered && controller.status == 0;
}

}  // namespace script_section
