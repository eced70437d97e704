/*
 * Supplies the doubles and fixture that the controller tests drive. FakeHarness stands in for the
 * remote side: it records every message the controller sends and answers each non-interrupt
 * request through a replaceable responder. A request the responder leaves unanswered is held until
 * a halt interrupt fails it. RecordingSink collects the controller's state, status and done
 * events, and FastServices swaps in a fixed clock, a recording process runner, scripted retry
 * prompts and millisecond reconnect timings. ControllerRun writes a plan into its folder and
 * configures a controller and harness around it; WriteScenario adds the scenario files the plan
 * names.
 */
#include "tests/controller/RunFixture.h"

#include "tests/controller/ControllerTestSupport.h"

#include <fstream>
#include <sstream>

#include "common/ControllerDoneEvent.h"
#include "common/MessageTypes.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/support/RunLoop.h"

namespace controller_test {

// The harness end starts with no peer; MakeControllerEnd later builds the controller's end
// pointing at it. The default responder answers every request with status 0.
FakeHarness::FakeHarness() : end_(std::make_unique<LocalMessage>(this, HARNESS_CHANNEL_ID, nullptr)) {
  // Only socket events carrying the harness channel id reach OnSocket, so the controller end's
  // events are kept apart.
  Bind(wxEVT_SOCKET, &FakeHarness::OnSocket, this, HARNESS_CHANNEL_ID);
  responder_ = [](const MessageData& request) { return std::optional<MessageData>(Success(request)); };
}

FakeHarness::~FakeHarness() { testing_support::DrainEvents(); }

std::unique_ptr<LocalMessage> FakeHarness::MakeControllerEnd(wxEvtHandler* owner) {
  auto end = std::make_unique<LocalMessage>(owner, CONTROLLER_CHANNEL_ID, end_.get());
  end_->Connect();
  return end;
}

// The response type comes from GetResponseId of the request type, and status 0 marks success.
MessageData FakeHarness::Success(const MessageData& request) {
  MessageData answer(GetResponseId(request.GetType()));
  answer.SetLong("status", 0);
  return answer;
}

// The caller chooses the nonzero status; OnSocket uses 3002 with "halted" for a request held when
// a halt arrives.
MessageData FakeHarness::Failure(const MessageData& request, long status, const wxString& text) {
  MessageData answer(GetResponseId(request.GetType()));
  answer.SetLong("status", status);
  answer.SetString("errormessage", text);
  return answer;
}

// Disconnects and drops the harness end, so later SendToController returns false and OnSocket
// ignores input, which is how a machine going down is simulated. A second call does nothing.
void FakeHarness::Vanish() {
  if (!end_) return;
  end_->Disconnect(0);
  end_.reset();
}

bool FakeHarness::SendToController(const MessageData& record, bool post) {
  return end_ != nullptr && end_->Send(record, post, 0);
}

std::vector<uint32_t> FakeHarness::ReceivedTypes() const {
  std::vector<uint32_t> types;
  for (const auto& record : received) types.push_back(record.GetType());
  return types;
}

// Counts over everything received, interrupts included.
int FakeHarness::Count(uint32_t type) const {
  int count = 0;
  for (const auto& record : received) count += record.GetType() == type ? 1 : 0;
  return count;
}

void FakeHarness::OnSocket(wxSocketEvent& event) {
  if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
  MessageData record;
  if (!end_ || !end_->Receive(record, 0)) return;
  received.push_back(record);
  // Interrupts are recorded but never passed to the responder.
  if (record.IsInterrupt()) {
    // A halt ends the running action, which still answers its request.
    if (record.GetType() == INTERRUPT_HALT && held_) {
      SendToController(Failure(*held_, 3002, "halted"));
      held_.reset();
    }
    return;
  }
  // A nullopt answer keeps the request as held_, replacing any earlier held one.
  std::optional<MessageData> answer = responder_(record);
  if (answer)
    SendToController(*answer);
  else
    held_ = record;
}

// States are kept in arrival order, while progress keeps only the latest value.
RecordingSink::RecordingSink() {
  Bind(EVENT_TYPE_STATE_CHANGED, [this](StateChangedEvent& event) {
    states.push_back(event.GetStateId());
    if (onState) onState(event.GetStateId());
  });
  Bind(EVENT_TYPE_STATUS, [this](StatusEvent& event) {
    if (event.IsStatusMessageValid()) statusMessages.push_back(event.GetStatusMessage());
    if (event.IsProgressValid()) progress = event.GetProgress();
  });
  Bind(EVENT_TYPE_CONTROLLER_DONE, [this](ControllerDoneEvent&) { ++doneEvents; });
}

// whileShown runs while shown_ is true, so an EndWithResult call from it decides the result ahead
// of the queued answers. Otherwise answers are consumed front first: with {A, B}, the prompts
// return A, then B, then cancel.
int ScriptedRetryPrompt::ShowModal() {
  shown_ = true;
  if (script_->whileShown) script_->whileShown();
  shown_ = false;
  if (endedWith_) return *endedWith_;
  if (script_->answers.empty()) return DIALOG_RESULT_CANCEL;
  const int answer = script_->answers.front();
  script_->answers.erase(script_->answers.begin());
  return answer;
}

void ScriptedRetryPrompt::EndWithResult(int result) {
  // Counted on every call, but only a call made during ShowModal changes what it returns.
  ++script_->ended;
  if (shown_) endedWith_ = result;
}

ControllerServices FastServices(std::shared_ptr<RetryScript> retries) {
  ControllerServices services = ControllerServices::Defaults();
  services.clock = std::make_shared<FixedClock>();
  services.processRunner = std::make_shared<RecordingProcessRunner>();
  // The script is shared by every prompt and the caller, so a test can preload answers and inspect
  // each prompt's title, message and seconds; a null argument gets a fresh script.
  if (!retries) retries = std::make_shared<RetryScript>();
  services.retryPrompt = [retries](const wxString& title, const wxString& message, int seconds, int) {
    retries->titles.push_back(title);
    retries->messages.push_back(message);
    retries->seconds.push_back(seconds);
    return std::unique_ptr<IRetryPrompt>(new ScriptedRetryPrompt(retries));
  };
  // Reconnects start after 5 ms, retry every 2 ms and give up after 3 tries.
  services.timings.firstReconnectMs = 5;
  services.timings.firstReconnectNoRebootMs = 5;
  services.timings.retryReconnectMs = 2;
  services.timings.maxReconnectTries = 3;
  return services;
}

ControllerRun::ControllerRun(const std::string& measureXml, int iterations, bool debug,
                             const std::string& automation) {
  // Groups A, B and C are all selected; only A is required, and C stays out of the overall score.
  // measureXml goes verbatim inside measure.
  const std::string plan =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<aggregation>\n"
      "  <name>test plan</name>\n  <version>1.0</version>\n  <automation>" +
      automation + "</automation>\n"
      "  <groups>\n"
      "    <group id=\"A\" displayname=\"A\" type=\"workload\" required=\"true\" selected=\"true\" overall=\"true\"/>\n"
      "    <group id=\"B\" displayname=\"B\" type=\"workload\" required=\"false\" selected=\"true\" overall=\"true\"/>\n"
      "    <group id=\"C\" displayname=\"C\" type=\"workload\" required=\"false\" selected=\"true\" overall=\"false\"/>\n"
      "  </groups>\n"
      "  <measure>\n" +
      measureXml + "\n  </measure>\n</aggregation>\n";
  folder.WriteFile("Config/Vantora2012.agt", plan);
  InstallSchemas(folder);

  controller = std::make_unique<Controller>(&sink, FastServices(retries));
  controller->SetBenchmarkName("Vantora 2012");
  controller->SetVersion("1.0.2.128");
  Aggregation& aggregation = *controller->GetAggregation();
  aggregation.Read(ExpandPath("%BENCHMARK_DIR%/Config/Vantora2012.agt"), false);
  aggregation.ResetCursor();
  aggregation.SetIterationCount(iterations);
  aggregation.SetCurrentIteration(1);

  // Starts as a first run with one total script and the results file Office.fdr in the results
  // directory.
  ControllerState& state = State();
  state.SetProjectName("Office");
  state.SetIteration(iterations);
  state.SetDebug(debug);
  state.SetFirstRun(true);
  state.SetTotalScripts(1);
  state.SetSelectedGroups(aggregation.GetGroupItemList());
  state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Office.fdr"));
  controller->SetConnection(harness.MakeControllerEnd(controller.get()));
}

// Drains before and after the controller goes, so events it posts while being destroyed are
// handled.
ControllerRun::~ControllerRun() {
  testing_support::DrainEvents();
  controller.reset();
  testing_support::DrainEvents();
}

// Each scenario has one initialize script, one verify script and `scripts` scripts in its scripts
// section, all /bin/true; the returned path uses the %BENCHMARK_DIR% form that plans use.
std::string ControllerRun::WriteScenario(const std::string& name, int scripts) {
  std::string body;
  for (int i = 0; i < scripts; ++i) body += "    <script>/bin/true</script>\n";
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario>\n  <name>" + name +
      "</name>\n  <version>1.0</version>\n  <timeout>60</timeout>\n  <miniters>1</miniters>\n"
      "  <opcount>1</opcount>\n  <calibration>100</calibration>\n"
      "  <initialize>\n    <script>/bin/true</script>\n  </initialize>\n"
      "  <scripts>\n" + body + "  </scripts>\n"
      "  <verify>\n    <script>/bin/true</script>\n  </verify>\n</scenario>\n";
  folder.WriteFile("Scenarios/" + name + ".xml", text);
  return "%BENCHMARK_DIR%/Scenarios/" + name + ".xml";
}

bool ControllerRun::Start() { return controller->Initialize() && controller->Run(); }

// Stops at a done event or STATE_DONE, whichever comes first within the limit; it drains events
// either way and returns whether the run finished.
bool ControllerRun::RunToEnd(int milliseconds) {
  bool done = testing_support::RunLoopUntil(
      [&] { return sink.doneEvents > 0 || controller->GetStateId() == STATE_DONE; },
      std::chrono::milliseconds(milliseconds));
  testing_support::DrainEvents();
  return done;
}

RecordingProcessRunner& ControllerRun::Runner() {
  // The cast holds only for services from FastServices, which installs a RecordingProcessRunner.
  return static_cast<RecordingProcessRunner&>(*controller->GetServices().processRunner);
}

ControllerState& ControllerRun::State() { return *controller->GetControllerState(); }
ResultsFile& ControllerRun::Results() { return *controller->GetResultsFile(); }

// Reads in binary; a missing file yields empty text.
std::string ControllerRun::ResultsText() {
  std::ifstream in(std::string(State().GetResultsFileName().GetFullPath().utf8_str()), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ControllerRun::StateFileText() { return folder.ReadFile("bin/ctrstate.xml"); }

}  // namespace controller_test
