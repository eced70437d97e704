/*
 * Drives the controller state machine through whole runs against a fake harness and checks what
 * each run leaves behind. A ControllerRun is built from a list of measure steps. Its harness
 * answers each request through a responder callback, where returning no value means no answer is
 * sent. Its sink records every state entered, done events and status updates. Tests swap the
 * responder to refuse, drop, misanswer or stall, then start the run and let the event loop take it
 * to the end. They compare the state sequence, the requests received, the error code in the state
 * and the results file, and the state file. Some tests call Initialize, Run, Transition or
 * ProcessResponseMessage directly to test a single step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/BufferLog.h"
#include "common/ErrorTable.h"
#include "common/MessageTypes.h"
#include "common/StatusEventRecord.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "controller/states/IState.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/controller/RunFixture.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/RunLoop.h"

namespace {

using controller_test::ControllerRun;
using controller_test::FakeHarness;
using controller_test::QuietLog;
using testing_support::RunLoopUntil;

// States a run passes through when nothing fails and no step needs the battery state or a
// reconnect.
const std::vector<uint32_t> kCleanRun = {STATE_READY, STATE_CONNECTED, STATE_RUNNING, STATE_DONE};

// Default responder: it sends a success answer to every request.
std::optional<MessageData> Answer(const MessageData& request) { return FakeHarness::Success(request); }

TEST(ControllerTest, CleanRunGoesReadyConnectedRunningDone) {
  ControllerRun run("<checkpoint/><prefetchfolder/><verifysettings/><checkpoint/>");
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states, kCleanRun);
  EXPECT_EQ(run.sink.doneEvents, 1);
  // The settings request goes first, then one request per step in list order, with each step sent
  // only after the previous one is answered.
  EXPECT_EQ(run.harness.ReceivedTypes(),
            (std::vector<uint32_t>{REQUEST_SET_OPTIONS, REQUEST_CHECKPOINT, REQUEST_PREFETCH_FOLDER,
                                   REQUEST_VERIFY_SETTINGS, REQUEST_CHECKPOINT}));
  EXPECT_EQ(run.State().GetErrorCode(), 0);
  EXPECT_TRUE(run.State().GetCompletedRun());
  EXPECT_NE(run.ResultsText().find("<valid>true</valid>"), std::string::npos) << run.ResultsText();
  EXPECT_NE(run.ResultsText().find("<errorcode>0</errorcode>"), std::string::npos);
  EXPECT_NE(run.StateFileText().find("<completedrun>true</completedrun>"), std::string::npos);
}

TEST(ControllerTest, EveryTransitionIsWrittenToTheApplicationLog) {
  ControllerRun run("<checkpoint/><battery/>");
  // Verbose logging is switched on so that transition messages are emitted. The run takes place
  // while a BufferLog exists, and the messages are expected in bin/applog.txt with CRLF line ends.
  // Afterwards the previous verbosity and log target are restored, and the QuietLog that
  // SetActiveTarget hands back is deleted.
  wxLog* outside = wxLog::SetActiveTarget(new QuietLog);
  const bool wasVerbose = wxLog::GetVerbose();
  wxLog::SetVerbose(true);
  {
    BufferLog log;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.RunToEnd());
  }
  wxLog::SetVerbose(wasVerbose);
  delete wxLog::SetActiveTarget(outside);
  const std::string applog = run.folder.ReadFile("bin/applog.txt");
  // The log calls the last state Completed, while the sink reports STATE_DONE.
  for (const char* line :
       {"Controller::Transition: transition the controller from Ready state to the Connected state\r\n",
        "Controller::Transition: the controller is in the Battery state\r\n",
        "Controller::Transition: transition the controller from Battery state to the Running state\r\n",
        "Controller::Transition: transition the controller from Running state to the Completed state\r\n",
        "DoneState::Enter: controller has completed the run\r\n"})
    EXPECT_NE(applog.find(line), std::string::npos) << line << "\n" << applog;
}

TEST(ControllerTest, SettingsCarryTheSwitches) {
  ControllerRun run("<checkpoint/>");
  run.State().SetVerbose(true);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  const MessageData& settings = run.harness.received.at(0);
  // Each flag starts opposite to its expected value, so a GetBool that left it untouched would
  // fail the check. Debug is expected true because ControllerRun runs in debug mode unless its
  // third argument says otherwise.
  bool debug = false, instrument = true, verbose = false;
  ASSERT_TRUE(settings.GetBool("debug", debug));
  ASSERT_TRUE(settings.GetBool("instrument", instrument));
  ASSERT_TRUE(settings.GetBool("verbose", verbose));
  EXPECT_TRUE(debug);
  EXPECT_FALSE(instrument);
  EXPECT_TRUE(verbose);
}

TEST(ControllerTest, TransitionToNoneOrTheCurrentStateDoesNothing) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  testing_support::CapturingLog log;
  const uint64_t before = run.controller->GetTransitionCount();
  // Neither a none transition nor one to the state already held is counted, logged or reported to
  // the sink.
  run.controller->Transition(TRANSITION_NONE);
  run.controller->Transition(TRANSITION_READY);
  EXPECT_EQ(run.sink.states, std::vector<uint32_t>{STATE_READY});
  EXPECT_EQ(run.controller->GetTransitionCount(), before);
  EXPECT_FALSE(log.Contains("Controller::Transition")) << log.Dump();
}

TEST(ControllerTest, BatteryStepPassesThroughBatteryBackToRunning) {
  ControllerRun run("<checkpoint/><battery/><prefetchfolder/>");
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states, (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING,
                                                    STATE_BATTERY, STATE_RUNNING, STATE_DONE}));
  // The battery step passes through the Battery state without sending a battery status request,
  // and the step after it still runs.
  EXPECT_EQ(run.harness.Count(BATTERY_STATUS_REQUEST), 0);
  EXPECT_EQ(run.harness.Count(REQUEST_PREFETCH_FOLDER), 1);
}

TEST(ControllerTest, MoveMadeByTheSinkDuringATransitionWins) {
  // The application's handler runs inside the transition; when it ends the
  // run there, the interrupted transition must not go on to Running.
  ControllerRun run("<checkpoint/><battery/><prefetchfolder/>");
  // The sink callback runs while the controller is entering Battery. From there it records a
  // cancel and asks for Error.
  run.sink.onState = [&](uint32_t state) {
    if (state != STATE_BATTERY) return;
    run.State().SetErrorCode(ERROR_USER_CANCELLED);
    run.controller->Transition(TRANSITION_ERROR);
  };
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states, (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING, STATE_BATTERY,
                                                    STATE_ERROR, STATE_DONE}));
  EXPECT_EQ(run.harness.Count(REQUEST_PREFETCH_FOLDER), 0);
  EXPECT_EQ(run.sink.doneEvents, 1);
}

TEST(ControllerTest, RunOnlyFromReadyAndOnlyOnce) {
  ControllerRun run("<checkpoint/>");
  EXPECT_FALSE(run.controller->Run()) << "no state before Initialize";
  ASSERT_TRUE(run.controller->Initialize());
  ASSERT_TRUE(run.controller->Run());
  // Counting states before the repeated Run shows that the repeated call enters no state, even
  // though it returns true.
  const size_t states = run.sink.states.size();
  EXPECT_TRUE(run.controller->Run()) << "already connected";
  EXPECT_EQ(run.sink.states.size(), states);
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_FALSE(run.controller->Run()) << "Done, channel down";
}

TEST(ControllerTest, EveryStepAnsweredWithoutErrorMovesTheRunOn) {
  // The idle answer included: a step that succeeds never leaves the run
  // waiting for nothing.
  ControllerRun run("<idle waittime=\"3\" measuretime=\"4\"/><processidletasks preidle=\"1\" postidle=\"2\"/>"
                    "<systeminfo/><checkpoint/>");
  // The system info answer carries a document that must end up in the results file; every other
  // request gets a plain success.
  run.harness.SetResponder([](const MessageData& request) -> std::optional<MessageData> {
    MessageData answer = FakeHarness::Success(request);
    if (request.GetType() == REQUEST_SYSTEM_INFO)
      answer.SetString("doc", "<sysinfo><additional/></sysinfo>");
    return answer;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states, kCleanRun);
  // Index 1 is the idle request, sent right after settings. Its waittime and measuretime come from
  // the step's attributes and travel as integers.
  const MessageData& idle = run.harness.received.at(1);
  int wait = 0, measure = 0;
  ASSERT_TRUE(idle.GetInt("waittime", wait));
  ASSERT_TRUE(idle.GetInt("measuretime", measure));
  EXPECT_EQ(wait, 3);
  EXPECT_EQ(measure, 4);
  EXPECT_NE(run.ResultsText().find("<sysinfo>"), std::string::npos) << run.ResultsText();
}

// Each row ends a run with one error code, and the run is never a success.
struct FailureCase {
  const char* name;
  // Measure step list the run is built from.
  const char* measure;
  // Answers each request the harness receives; returning no value sends no answer.
  std::function<std::optional<MessageData>(const MessageData&)> responder;
  // Code expected in both the state and the results file. For a failed step it is the harness's
  // own status, as in the 1009 row.
  int expectedCode;
  // The harness drops the connection instead of answering its first request.
  bool dropConnection = false;
};

TEST(ControllerTest, FailuresEndTheRunWithTheirCode) {
  // The rows cover these cases: a step the controller will not send, an unknown step, a missing
  // scenario file, and a refused or status-less settings answer. They also cover an answer to a
  // request that was not sent, a request where an answer belongs, a connection dropped at the
  // first request, and a failed or status-less step answer. A step answer without a status ends
  // with -1 rather than a named code.
  const std::vector<FailureCase> cases = {
      {"step the controller does not send", "<sleep/>", Answer, ERROR_INVALID_MESSAGE_ID},
      {"unknown step name", "<fly/>", Answer, ERROR_INVALID_MESSAGE_ID},
      {"missing scenario file", "<scenario section=\"scripts\">%BENCHMARK_DIR%/none.xml</scenario>",
       Answer, ERROR_READ_SCENARIO},
      {"settings refused", "<checkpoint/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         MessageData answer = FakeHarness::Success(request);
         // A non-zero status on the settings answer counts as a refusal.
         if (request.GetType() == REQUEST_SET_OPTIONS) answer.SetLong("status", 1);
         return answer;
       },
       ERROR_INVALID_RESPONSE},
      {"settings answer without status", "<checkpoint/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         // The response type is right but the answer has no status field.
         return MessageData(GetResponseId(request.GetType()));
       },
       ERROR_INVALID_RESPONSE},
      {"answer to another request", "<checkpoint/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
         // A well-formed success answer, but for a request that was never sent.
         MessageData answer(GetResponseId(REQUEST_PREFETCH_FOLDER));
         answer.SetLong("status", 0);
         return answer;
       },
       ERROR_UNEXPECTED_RESPONSE},
      {"a request instead of an answer", "<checkpoint/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
         return MessageData(REQUEST_REBOOT);
       },
       ERROR_INVALID_RESPONSE},
      {"harness lost while connecting", "<checkpoint/>", Answer, ERROR_CONNECTION_LOST, true},
      {"step failed in the harness", "<prefetchfolder/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
         return FakeHarness::Failure(request, 1009, "integrity");
       },
       1009},
      {"step answer without status", "<prefetchfolder/>",
       [](const MessageData& request) -> std::optional<MessageData> {
         if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
         return MessageData(GetResponseId(request.GetType()));
       },
       -1},
  };
  for (const auto& row : cases) {
    ControllerRun run(row.measure);
    run.harness.SetResponder(row.responder);
    if (row.dropConnection) {
      // This responder replaces the row's own. The harness's end disconnects at the first request
      // and sends nothing.
      run.harness.SetResponder([&](const MessageData&) -> std::optional<MessageData> {
        run.harness.End().Disconnect(0);
        return std::nullopt;
      });
    }
    ASSERT_TRUE(run.Start()) << row.name;
    ASSERT_TRUE(run.RunToEnd()) << row.name;
    // Whatever failed, the run must end in Done with the code stored in both places and a
    // non-empty message. It must also raise one done event, send no reboot interrupt and set
    // completedrun in the state file.
    EXPECT_EQ(run.controller->GetStateId(), STATE_DONE) << row.name;
    EXPECT_EQ(run.State().GetErrorCode(), row.expectedCode) << row.name;
    EXPECT_EQ(run.Results().GetErrorCode(), row.expectedCode) << row.name;
    EXPECT_FALSE(run.Results().GetErrorMessage().empty()) << row.name;
    // Before the settings answer no run folder exists, so no results file.
    const std::string results = run.ResultsText();
    if (!results.empty()) {
      EXPECT_NE(results.find("<errorcode>" + std::to_string(row.expectedCode) + "</errorcode>"),
                std::string::npos)
          << row.name << "\n" << results;
    }
    EXPECT_EQ(run.sink.doneEvents, 1) << row.name << ": debug mode ends through the event";
    EXPECT_EQ(run.harness.Count(INTERRUPT_HALT_REBOOT), 0) << row.name;
    EXPECT_NE(run.StateFileText().find("<completedrun>true</completedrun>"), std::string::npos)
        << row.name;
  }
}

TEST(ControllerTest, FailedRunOutsideDebugAsksForARebootAndSendsNoEvent) {
  // With debug off, a failed run sends a halt-and-reboot interrupt, sets resume in the state and
  // raises no done event.
  ControllerRun run("<sleep/>", 1, /*debug=*/false);
  ASSERT_TRUE(run.Start());
  // The reboot request is the only outward sign that the run has ended. The test waits for it,
  // then drains queued events before checking that none of them was a done event.
  ASSERT_TRUE(RunLoopUntil([&] { return run.harness.Count(INTERRUPT_HALT_REBOOT) == 1; }));
  testing_support::DrainEvents();
  EXPECT_EQ(run.sink.doneEvents, 0);
  EXPECT_TRUE(run.State().GetResume());
  EXPECT_NE(run.ResultsText().find("<errorcode>2002</errorcode>"), std::string::npos);
}

TEST(ControllerTest, FailedRunWithARemoteHarnessStillEndsOnThisSide) {
  // The harness's machine reboots, but this program is not restarted.
  ControllerRun run("<sleep/>", 1, /*debug=*/false);
  // With a remote harness the reboot interrupt is still sent once, but this side also raises the
  // done event.
  run.State().SetLocal(false);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(RunLoopUntil([&] { return run.sink.doneEvents == 1; }));
  EXPECT_EQ(run.harness.Count(INTERRUPT_HALT_REBOOT), 1);
}

TEST(ControllerTest, SaveFileCopiesIntoATargetTakenAsItStands) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.folder.WriteFile("bin/applog.txt", "lines\r\n"));
  ASSERT_TRUE(run.folder.WriteFile("Results/%HOME%/keep", ""));
  ASSERT_TRUE(run.controller->Initialize());
  // Any state will do: the operation belongs to them all.
  class Probe : public IState {
   public:
    explicit Probe(IController& controller) : IState(controller, "probe", 0) {}
  } probe(*run.controller);
  // The %HOME% in the target is taken literally, so the copy must land in the folder named %HOME%.
  // The %BENCHMARK_DIR% in the source is expanded.
  const wxString target = run.folder.PathText() + "/Results/%HOME%";
  EXPECT_TRUE(probe.SaveFile("%BENCHMARK_DIR%/bin/", target, "applog.txt"));
  EXPECT_EQ(run.folder.ReadFile("Results/%HOME%/applog.txt"), "lines\r\n");
  testing_support::CapturingLog log;
  // Copying a file that is absent fails and logs exactly one line.
  EXPECT_FALSE(probe.SaveFile("%BENCHMARK_DIR%/bin/", target, "missing.txt"));
  EXPECT_EQ(log.Lines().size(), 1u) << log.Dump();
  // After Initialize alone, with Run never called, sending a reboot fails.
  EXPECT_FALSE(probe.SendReboot(false));
}

TEST(ControllerTest, UnexpectedLossOfTheHarnessEndsWithConnectionLost) {
  ControllerRun run("<prefetchfolder/>");
  // The settings request succeeds, then the harness drops the link instead of answering the step.
  // The unexpected loss ends the run with the connection-lost code and one done event.
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
    run.harness.End().Disconnect(0);
    return std::nullopt;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_CONNECTION_LOST);
  EXPECT_EQ(run.sink.doneEvents, 1);
}

TEST(ControllerTest, DoneIsFinal) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  const auto states = run.sink.states;
  // After Done, every transition is ignored, including a request for Done itself and a value that
  // names no transition.
  for (uint32_t transition : {TRANSITION_RUNNING, TRANSITION_ERROR, TRANSITION_CONNECTED,
                              TRANSITION_RECONNECT, TRANSITION_DONE, 0x2000000fu})
    run.controller->Transition(transition);
  // A late answer and a late loss change nothing either.
  run.harness.End().Connect();
  // The reconnected harness sends an answer and a request. Neither changes the states, the done
  // events or the error code.
  run.harness.SendToController(FakeHarness::Success(MessageData(REQUEST_CHECKPOINT)));
  run.harness.SendToController(MessageData(REQUEST_REBOOT));
  testing_support::DrainEvents();
  EXPECT_EQ(run.sink.states, states);
  EXPECT_EQ(run.controller->GetStateId(), STATE_DONE);
  EXPECT_EQ(run.sink.doneEvents, 1);
  EXPECT_EQ(run.State().GetErrorCode(), 0);
}

TEST(ControllerTest, UnknownTransitionEndsTheRunAsInvalid) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  // An unknown transition from Ready ends the run in Done with the invalid-transition code. The
  // checks come after draining queued events, so any move the controller queues is included.
  run.controller->Transition(0x2000000f);
  testing_support::DrainEvents();
  EXPECT_EQ(run.controller->GetStateId(), STATE_DONE);
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_INVALID_TRANSITION);
}

TEST(ControllerTest, StopDuringAStepEndsTheRunAsCancelled) {
  ControllerRun run("<prefetchfolder/><checkpoint/>");
  // Step requests are never answered, so the run stays waiting on the prefetch step until it is
  // stopped.
  run.harness.SetResponder([](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
    return std::nullopt;  // a long step
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(RunLoopUntil([&] { return run.harness.Count(REQUEST_PREFETCH_FOLDER) == 1; }));
  // Abort succeeds while the channel is up and sends one halt interrupt. The checkpoint after the
  // step is never sent, and the results file records the cancel code together with its message.
  EXPECT_TRUE(run.controller->Abort());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.harness.Count(INTERRUPT_HALT), 1);
  EXPECT_EQ(run.harness.Count(REQUEST_CHECKPOINT), 0);
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_USER_CANCELLED);
  const std::string results = run.ResultsText();
  EXPECT_NE(results.find("<errorcode>2012</errorcode>"), std::string::npos) << results;
  EXPECT_NE(results.find("The benchmark run was cancelled by the user"), std::string::npos) << results;
}

TEST(ControllerTest, StopWhileTheChannelIsDownIsKept) {
  ControllerRun run("<checkpoint/><prefetchfolder/>");
  ASSERT_TRUE(run.controller->Initialize());
  // Before Run, Abort has no channel to send on and returns false, but it still sets the stop
  // flag. Run then honours the flag by ending the run as cancelled.
  EXPECT_FALSE(run.controller->Abort()) << "nothing can be sent before Run";
  EXPECT_TRUE(run.State().GetStopBenchmark());
  ASSERT_TRUE(run.controller->Run());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_USER_CANCELLED);
  EXPECT_EQ(run.harness.Count(REQUEST_CHECKPOINT), 0) << "no step leaves after the stop";
}

TEST(ControllerTest, RebootStepReconnectsAndGoesOnAfterIt) {
  // The harness answers, then drops the connection and comes back, as it
  // does when reboot steps do not reboot.
  ControllerRun run("<checkpoint/><reboot/><prefetchfolder/>");
  run.State().SetNoReboot(true);
  // The expected path is Running, Reconnect, Connected, Running. The settings request is sent
  // again on the new connection, and the step after the reboot runs exactly once.
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() != REQUEST_REBOOT) return FakeHarness::Success(request);
    run.harness.SendToController(FakeHarness::Success(request));
    run.harness.End().Disconnect(0);
    run.harness.End().Connect();
    return std::nullopt;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states,
            (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING, STATE_RECONNECT,
                                   STATE_CONNECTED, STATE_RUNNING, STATE_DONE}));
  EXPECT_EQ(run.harness.Count(REQUEST_REBOOT), 1);
  EXPECT_EQ(run.harness.Count(REQUEST_SET_OPTIONS), 2);
  EXPECT_EQ(run.harness.Count(REQUEST_PREFETCH_FOLDER), 1);
  EXPECT_EQ(run.State().GetErrorCode(), 0);
}

TEST(ControllerTest, RebootStepSavesTheStateFileBeforeTheRequestLeaves) {
  ControllerRun run("<reboot/>");
  std::string stateAtRequest;
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_REBOOT) {
      // The state file is read at the moment the reboot request arrives, so it shows what was
      // saved before sending: resume and expecteddisconnect are already true. The request is left
      // unanswered, and the test stops once it has arrived.
      stateAtRequest = run.StateFileText();
      return std::nullopt;
    }
    return FakeHarness::Success(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(RunLoopUntil([&] { return run.harness.Count(REQUEST_REBOOT) == 1; }));
  EXPECT_NE(stateAtRequest.find("<resume>true</resume>"), std::string::npos) << stateAtRequest;
  EXPECT_NE(stateAtRequest.find("<expecteddisconnect>true</expecteddisconnect>"), std::string::npos);
}

TEST(ControllerTest, HarnessThatNeverComesBackEndsWithReconnectFailure) {
  ControllerRun run("<reboot/><checkpoint/>");
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() != REQUEST_REBOOT) return FakeHarness::Success(request);
    run.harness.SendToController(FakeHarness::Success(request));
    // After the harness vanishes, the controller waits in Reconnect, then moves to Error and Done
    // with the reconnect code.
    run.harness.Vanish();
    return std::nullopt;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states,
            (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING, STATE_RECONNECT,
                                   STATE_ERROR, STATE_DONE}));
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_RECONNECT);
}

TEST(ControllerTest, StatusUpdatesReachTheSinkAtOnce) {
  ControllerRun run("<checkpoint/>");
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_CHECKPOINT) {
      // A status update sent during the checkpoint step must reach the sink with its text
      // unformatted and its progress value, before the run ends.
      StatusEvent status;
      status.SetStatusMessage("Running 100%d");
      status.SetProgress(42);
      run.harness.SendToController(StatusEventToMessage(status), false);
    }
    return FakeHarness::Success(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.statusMessages, std::vector<wxString>{"Running 100%d"});
  EXPECT_EQ(run.sink.progress, 42);
}

TEST(ControllerTest, LogRecordsAreLoggedAtTheirLevelAndNeverAsFormats) {
  struct Row {
    uint32_t type;
    wxLogLevel level;
    bool logged;
  };
  // Each record type is expected to be logged at the given level. The last type is expected to be
  // rejected as an invalid message type rather than logged.
  const std::vector<Row> rows = {{0x8001, wxLOG_Message, true}, {0x8002, wxLOG_Error, true},
                                 {0x8003, wxLOG_Warning, true}, {0x8004, wxLOG_Info, true},
                                 {0x8005, wxLOG_Warning, true}, {0x8006, wxLOG_Error, false}};
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  for (const auto& row : rows) {
    testing_support::CapturingLog log;
    MessageData record(row.type);
    // The text holds format specifiers, so any use of it as a format string would change the
    // logged text and fail the match.
    record.SetString("msg", "harness says %d and %s");
    run.controller->ProcessResponseMessage(record);
    const bool found = log.Contains("harness says %d and %s");
    EXPECT_EQ(found, row.logged) << std::hex << row.type << "\n" << log.Dump();
    if (!row.logged) {
      EXPECT_TRUE(log.Contains("Controller::StatusMessage: invalid message type")) << log.Dump();
      continue;
    }
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().level, row.level) << std::hex << row.type;
  }
  // Log records never move the controller out of Ready.
  EXPECT_EQ(run.controller->GetStateId(), STATE_READY);
}

// A harness's error text becomes the run's error text as one line, whatever
// it holds and whichever answer carries it: a refused settings request or
// a failed step. No log line of the run holds a control character raw.
TEST(ControllerTest, HarnessErrorTextBecomesTheRunsErrorTextOnOneLine) {
  // Each control character must appear escaped: \n, \r, and \xNN in uppercase hex for the others,
  // such as NUL, ESC and BEL. Percent signs, quotes, backslashes and text already decoded with a
  // replacement character pass through unchanged. A raw line break in the first case would start a
  // line that looks like a separate log entry.
  const struct {
    const char* name;
    wxString text;
    wxString shown;
  } texts[] = {
      {"line break", "said\n2026-12-13 00:00:00: FORGED ERROR", "said\\n2026-12-13 00:00:00: FORGED ERROR"},
      {"carriage return and line end", "said\rover\r\n", "said\\rover\\r\\n"},
      {"NUL", wxString("cut\0after", 9), "cut\\x00after"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"invalid UTF-8 as decoded", wxString::FromUTF8("bad \xef\xbf\xbd"), wxString::FromUTF8("bad \xef\xbf\xbd")},
      {"percent, equals, quotes", "100% %s a=b \"q\" 'r' \\", "100% %s a=b \"q\" 'r' \\"},
  };
  // The text arrives either on a refused settings answer or on a failed step with status 3001.
  const struct {
    const char* name;
    uint32_t failing;
    long status;
  } answers[] = {{"refused settings", REQUEST_SET_OPTIONS, 1}, {"failed step", REQUEST_PREFETCH_FOLDER, 3001}};
  for (const auto& answer : answers) {
    for (const auto& text : texts) {
      SCOPED_TRACE(std::string(answer.name) + ", " + text.name);
      ControllerRun run("<prefetchfolder/>");
      run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
        if (request.GetType() == answer.failing) return FakeHarness::Failure(request, answer.status, text.text);
        return FakeHarness::Success(request);
      });
      testing_support::CapturingLog log;
      ASSERT_TRUE(run.Start());
      ASSERT_TRUE(run.RunToEnd());
      EXPECT_EQ(run.Results().GetErrorMessage(), text.shown);
      for (const auto& line : log.Lines()) {
        // Every character below 0x20, and DEL, is rejected in all log lines of the run, not only
        // in the error line.
        for (const wxUniChar c : line.text) EXPECT_FALSE(c < 0x20 || c == 0x7f) << line.text;
      }
    }
  }
}

TEST(ControllerTest, AnswerInReadyStateIsStoredWithoutEffect) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  // An answer that arrives in Ready is kept as the response message, but it moves nothing and sets
  // no error.
  run.controller->ProcessResponseMessage(FakeHarness::Success(MessageData(REQUEST_CHECKPOINT)));
  EXPECT_EQ(run.controller->GetStateId(), STATE_READY);
  ASSERT_NE(run.State().GetResponseMessage(), nullptr);
  EXPECT_EQ(run.State().GetErrorCode(), 0);
}

TEST(ControllerTest, DeletedStatesLeaveTheControllerInert) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  // After DeleteStates the controller reports id 0 and an empty name, and Run fails. Neither a
  // transition nor a lost-connection socket event changes the error code.
  run.controller->DeleteStates();
  EXPECT_EQ(run.controller->GetStateId(), 0u);
  EXPECT_EQ(run.controller->GetStateName(), wxString());
  EXPECT_FALSE(run.controller->Run());
  run.controller->Transition(TRANSITION_RUNNING);
  wxSocketEvent lost(CONTROLLER_CHANNEL_ID);
  run.controller->ProcessEvent(lost);
  EXPECT_EQ(run.State().GetErrorCode(), 0);
}

}  // namespace
