#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>

#include "common/LocalMessage.h"
#include "common/MessageData.h"
#include "controller/Controller.h"
#include "controller/ControllerIds.h"
#include "tests/support/TempBenchmarkDir.h"

namespace controller_test {

// Stands in for the harness at the far end of a LocalMessage pair: records
// every record it gets and answers each request by a script. A request whose
// answer is held stays unanswered until a halt arrives, as a long-running
// action would.
class FakeHarness : public wxEvtHandler {
 public:
  // The answer to a request, or nothing to hold it.
  using Responder = std::function<std::optional<MessageData>(const MessageData& request)>;

  FakeHarness();
  ~FakeHarness() override;

  // The controller's end of the pair, for `owner`; its ownership goes to
  // the controller.
  std::unique_ptr<LocalMessage> MakeControllerEnd(wxEvtHandler* owner);
  LocalMessage& End() { return *end_; }

  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // An answer with "status" 0 to any request.
  static MessageData Success(const MessageData& request);
  static MessageData Failure(const MessageData& request, long status, const wxString& text);

  // The harness goes away for good: its end disconnects and is destroyed,
  // so the controller can no longer connect.
  void Vanish();
  // Sends a record to the controller, posted or at once.
  bool SendToController(const MessageData& record, bool post = true);

  std::vector<MessageData> received;
  std::vector<uint32_t> ReceivedTypes() const;
  int Count(uint32_t type) const;

 private:
  void OnSocket(wxSocketEvent& event);

  std::unique_ptr<LocalMessage> end_;
  Responder responder_;
  std::optional<MessageData> held_;
};

// The application's side: records what the controller reports.
class RecordingSink : public wxEvtHandler {
 public:
  RecordingSink();
  std::vector<uint32_t> states;
  std::vector<wxString> statusMessages;
  int progress = -2;
  int doneEvents = 0;
  std::function<void(uint32_t)> onState;
};

class FixedClock : public IClock {
 public:
  wxDateTime Now() const override { return wxDateTime(4, wxDateTime::Mar, 2012, 5, 6, 7); }
};

class RecordingProcessRunner : public ISyncProcessRunner {
 public:
  long Run(const wxString& program) override {
    programs.push_back(program);
    return 0;
  }
  std::vector<wxString> programs;
};

// What the retry offer answers in a test, and what it was asked.
struct RetryScript {
  // Answers in order; Cancel once they run out.
  std::vector<int> answers;
  // Runs while the offer is shown, before it answers; an end it brings
  // (the controller's abort, a lost connection) is what the offer returns.
  std::function<void()> whileShown;
  std::vector<wxString> titles;
  std::vector<wxString> messages;
  std::vector<int> seconds;
  int ended = 0;
};

// The retry offer without a window: answers from a RetryScript.
class ScriptedRetryPrompt : public IRetryPrompt {
 public:
  explicit ScriptedRetryPrompt(std::shared_ptr<RetryScript> script) : script_(std::move(script)) {}
  int ShowModal() override;
  bool IsShown() const override { return shown_; }
  void EndWithResult(int result) override;

 private:
  std::shared_ptr<RetryScript> script_;
  bool shown_ = false;
  std::optional<int> endedWith_;
};

// Test timings: every reconnection wait a few milliseconds; the retry offer
// answers from `retries` (Cancel when none is given).
ControllerServices FastServices(std::shared_ptr<RetryScript> retries = nullptr);

// A benchmark folder with a plan of `measureXml` (the children of
// "measure"), groups A (overall) and B (overall) and C (not overall), and a
// controller wired to a FakeHarness as the application wires them.
class ControllerRun {
 public:
  // `automation` is the plan's automation file, as the plan writes it.
  explicit ControllerRun(const std::string& measureXml, int iterations = 1, bool debug = true,
                         const std::string& automation = "%BENCHMARK_DIR%/Automation/ProcessError.bat");
  ~ControllerRun();

  // Writes a scenario file below the benchmark folder and returns its path
  // as a plan names it.
  std::string WriteScenario(const std::string& name, int scripts = 1);

  // Initialize and Run.
  bool Start();
  // Runs the event loop until the run is done (the done event arrived or the
  // controller reached Done without one), or the time is up.
  bool RunToEnd(int milliseconds = 5000);

  testing_support::TempBenchmarkDir folder;
  RecordingSink sink;
  FakeHarness harness;
  std::shared_ptr<RetryScript> retries = std::make_shared<RetryScript>();
  std::unique_ptr<Controller> controller;

  RecordingProcessRunner& Runner();
  ControllerState& State();
  ResultsFile& Results();
  std::string ResultsText();
  std::string StateFileText();
};

}  // namespace controller_test
