/*
 * Drives whole controller runs against the scripted FakeHarness through ControllerRun. Each test
 * checks what the harness was sent and what the run left behind: request keys, the results file,
 * the script log and the saved state. A test builds its plan, sets state before Start, installs a
 * responder that answers or holds each request, then spins the event loop with RunToEnd.
 * Responders run while the controller waits on that step's request, so they can read or change
 * files and state at the exact moment a step is reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "common/ErrorTable.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/controller/RunFixture.h"
#include "tests/support/RunLoop.h"

namespace {

using controller_test::ControllerRun;
using controller_test::FakeHarness;
using testing_support::RunLoopUntil;

// Answers scenario requests as the harness does: the scenario's name, its
// version and a score taken from the table by name.
FakeHarness::Responder ScenarioAnswers(std::map<wxString, double> scores) {
  // Copies the score table into the answer. Requests other than scenarios get a bare success. A
  // scenario is matched by its "<name>" element in the sent document; one that matches no entry is
  // answered with no name or score.
  return [scores](const MessageData& request) -> std::optional<MessageData> {
    MessageData answer = FakeHarness::Success(request);
    if (request.GetType() != REQUEST_SCENARIO) return answer;
    wxString document;
    request.GetString("scenario", document);
    for (const auto& [name, score] : scores) {
      if (document.Contains("<name>" + name + "</name>")) {
        answer.SetString("name", name);
        answer.SetString("version", "1.0");
        answer.SetDouble("score", score);
        answer.SetString("log", "MEASURE," + name + "\r\n");
      }
    }
    return answer;
  };
}

// -100 marks a key the record lacks, so a missing key cannot pass for 0.
int IntKey(const MessageData& record, const char* key) {
  int value = -100;
  record.GetInt(key, value);
  return value;
}

TEST(RunningStateTest, ScenarioResultsByIterationWithScores) {
  ControllerRun run(
      "<scenario section=\"initialize\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>"
      "<checkpoint/>"
      "<iteration>"
      "<scenario section=\"scripts\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>"
      "<scenario section=\"scripts\" group=\"B\">%BENCHMARK_DIR%/Scenarios/Beta.xml</scenario>"
      "<scenario group=\"C\">%BENCHMARK_DIR%/Scenarios/Gamma.xml</scenario>"
      "<checkpoint/>"
      "</iteration>",
      /*iterations=*/2);
  run.WriteScenario("Alpha", 2);
  run.WriteScenario("Beta", 1);
  run.WriteScenario("Gamma", 1);
  // Set by hand; the test expects this total to be sent unchanged in every scenario request.
  run.State().SetTotalScripts(9);
  run.harness.SetResponder(ScenarioAnswers({{"Alpha", 100}, {"Beta", 400}, {"Gamma", 7}}));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  ASSERT_EQ(run.State().GetErrorCode(), 0);

  // The count of scripts done so far travels with each request; a step that
  // names no section counts as "scripts".
  std::vector<int> counts;
  for (const auto& record : run.harness.received) {
    if (record.GetType() != REQUEST_SCENARIO) continue;
    counts.push_back(IntKey(record, "scriptcount"));
    EXPECT_EQ(IntKey(record, "totalscripts"), 9);
  }
  // Trace: the initialize Alpha is sent at 0 and moves the count by one. Each pass then sends
  // Alpha (two scripts), Beta and the sectionless Gamma, at 1, 3, 4 and then at 5, 7, 8. The count
  // ends at 9.
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 3, 4, 5, 7, 8}));
  EXPECT_EQ(run.State().GetScriptCount(), 9);

  const ResultsFile& results = run.Results();
  // Six results: three scenarios in each of two passes. The initialize step adds none.
  ASSERT_EQ(results.GetResults().size(), 6u);
  EXPECT_EQ(results.GetResults()[0]->GetIteration(), 1);
  EXPECT_EQ(results.GetResults()[5]->GetIteration(), 2);
  ASSERT_EQ(results.GetScenarioScores().size(), 3u);
  // Groups A and B count toward the overall score and C does not, so Gamma's 7 is left out: the
  // geometric mean of 100 and 400 is 200.
  EXPECT_NEAR(results.GetOverallScore(), 200.0, 1e-9);
  const std::string text = run.ResultsText();
  EXPECT_NE(text.find("<overallperformance>200.00</overallperformance>"), std::string::npos) << text;
  EXPECT_NE(text.find("<iteration number=\"2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<overall>"), std::string::npos) << text;

  // Debug mode keeps the measurement records of every scenario answer.
  const std::string log = run.folder.ReadFile(
      std::string((run.State().GetResultsDir() + "scriptlog.txt").utf8_str()).substr(run.folder.Path().size() + 1));
  // ReadFile takes a path relative to the folder, so the folder path and its separator are cut
  // from the absolute results directory. The expected header names the section, pass and retry of
  // the logged answer.
  EXPECT_NE(log.find("// Benchmark: Vantora 2012, Version: 1.0.2.128, Project: Office, Scenario: Alpha, "
                     "Section: scripts, Iteration: 2, Retry: 0\r\nMEASURE,Alpha\r\n"),
            std::string::npos)
      << log;
}

// Pass 0 is a conditioning pass. Its scenario is sent, for two requests in all, but only pass 1's
// result is kept. The single STATE_BATTERY between the RUNNING states shows the battery step ran
// in one pass only.
TEST(RunningStateTest, ConditioningPassRecordsNothingAndSkipsTheBatteryStep) {
  ControllerRun run(
      "<iteration>"
      "<battery/>"
      "<scenario section=\"scripts\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>"
      "</iteration>",
      /*iterations=*/1);
  run.WriteScenario("Alpha");
  run.State().SetConditioningRun(true);
  // Starting the aggregation at pass 0 is what puts a conditioning pass before pass 1.
  run.controller->GetAggregation()->SetCurrentIteration(0);
  run.harness.SetResponder(ScenarioAnswers({{"Alpha", 50}}));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.sink.states, (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING,
                                                    STATE_BATTERY, STATE_RUNNING, STATE_DONE}));
  EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), 2);
  ASSERT_EQ(run.Results().GetResults().size(), 1u);
  EXPECT_EQ(run.Results().GetResults()[0]->GetIteration(), 1);
}

TEST(RunningStateTest, ConsecutiveCheckpointsSaveOnce) {
  ControllerRun run("<checkpoint/><checkpoint/><prefetchfolder/><checkpoint/><checkpoint/>");
  run.State().SetRetryCount(3);
  struct Seen {
    bool stateFile;
    int retryCount;
  };
  std::vector<Seen> seen;
  // At each checkpoint request the responder records whether the state file exists and what the
  // retry count is, then puts the count back to 3. A checkpoint that saves has reset it to 0
  // before its request, so 0 means saved and 3 means skipped.
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_CHECKPOINT) {
      seen.push_back({wxFileExists(ExpandPath(CONTROLLER_STATE_FILE)), run.State().GetRetryCount()});
      // A checkpoint that saves starts the retry count again; one that
      // skips its save leaves it.
      run.State().SetRetryCount(3);
    }
    return FakeHarness::Success(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  ASSERT_EQ(seen.size(), 4u);
  // The run's first step, taken in place, saves: a run ended before the
  // next checkpoint resumes from it. The one right after it saves nothing.
  EXPECT_TRUE(seen[0].stateFile);
  EXPECT_EQ(seen[0].retryCount, 0);
  // The prefetchfolder step between the pairs breaks the run of checkpoints, so the third
  // checkpoint saves again and the fourth skips.
  EXPECT_EQ(seen[1].retryCount, 3);
  EXPECT_EQ(seen[2].retryCount, 0);
  EXPECT_EQ(seen[3].retryCount, 3);
}

TEST(RunningStateTest, RequestKeysOfTheSteps) {
  ControllerRun run(
      "<processidletasks preidle=\"5\" postidle=\"6\"/><verifysettings/><systeminfo/>"
      "<security>%BENCHMARK_DIR%/Scenarios/Alpha.xml</security>");
  run.WriteScenario("Alpha");
  // The stored resolution has a doubled space; the settings check must still send "1280" and
  // "1024".
  run.State().SetScreenResolution("1280  x 1024");
  run.State().SetNoSysInfo(true);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  // Five records for four steps: the steps' requests follow one earlier record, at indexes 1 to 4.
  ASSERT_EQ(run.harness.received.size(), 5u);
  const MessageData& idleTasks = run.harness.received[1];
  EXPECT_EQ(IntKey(idleTasks, "preidle"), 5);
  EXPECT_EQ(IntKey(idleTasks, "postidle"), 6);
  const MessageData& verify = run.harness.received[2];
  wxString width, height, nosysinfo;
  verify.GetString("originalwidth", width);
  verify.GetString("originalheight", height);
  verify.GetString("nosysinfo", nosysinfo);
  EXPECT_EQ(width, "1280");
  EXPECT_EQ(height, "1024");
  EXPECT_EQ(nosysinfo, "true");
  const MessageData& sysinfo = run.harness.received[3];
  EXPECT_TRUE(sysinfo.HasKey("nosysinfo"));
  EXPECT_TRUE(sysinfo.HasKey("debug"));
  wxString scenario;
  ASSERT_TRUE(run.harness.received[4].GetString("scenario", scenario));
  EXPECT_TRUE(scenario.Contains("<name>Alpha</name>")) << scenario;
  // A security step sends the scenario document but no section key.
  EXPECT_FALSE(run.harness.received[4].HasKey("section"));
}

TEST(RunningStateTest, SystemDescriptionIsOnDiskBeforeTheNextStep) {
  ControllerRun run("<checkpoint/><systeminfo/><prefetchfolder/>");
  std::string resultsAtNextStep;
  // The responder reads the results file when the next step's request arrives. The system
  // description must therefore be on disk by then, not only at the end of the run.
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    MessageData answer = FakeHarness::Success(request);
    if (request.GetType() == REQUEST_SYSTEM_INFO)
      answer.SetString("doc", "<sysinfo><additional><keyboard>us</keyboard></additional></sysinfo>");
    if (request.GetType() == REQUEST_PREFETCH_FOLDER) resultsAtNextStep = run.ResultsText();
    return answer;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_NE(resultsAtNextStep.find("<keyboard>us</keyboard>"), std::string::npos) << resultsAtNextStep;
}

// The resolution comes from the stored description through its report's
// parser, and the settings check after it compares against that resolution.
TEST(RunningStateTest, SystemDescriptionSetsTheResolutionTheSettingsCheckSends) {
  const char* const doc =
      "<sysinfo><report Title=\"SIW 1.1.20120323\"><hardware><page Title=\"Video\">"
      "<item Property=\"Monitor\" Value=\"DP-1\"><item Property=\"Current Resolution\" Value=\"1920 x 1080\"/>"
      "</item></page></hardware></report><additional/></sysinfo>";
  // Without nosysinfo, "1920 x 1080" from the report's Current Resolution item is split into width
  // and height. With nosysinfo the description leaves the resolution alone, so the check sends the
  // fixture's empty one.
  struct Case {
    const char* name;
    bool noSysInfo;
    const char* width;
    const char* height;
  } cases[] = {{"resolution saved", false, "1920", "1080"}, {"nosysinfo keeps the old one", true, "", ""}};
  for (const Case& c : cases) {
    ControllerRun run("<checkpoint/><systeminfo/><verifysettings/>");
    run.State().SetNoSysInfo(c.noSysInfo);
    run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
      MessageData answer = FakeHarness::Success(request);
      if (request.GetType() == REQUEST_SYSTEM_INFO) answer.SetString("doc", doc);
      return answer;
    });
    ASSERT_TRUE(run.Start()) << c.name;
    ASSERT_TRUE(run.RunToEnd()) << c.name;
    const MessageData* verify = nullptr;
    for (const MessageData& request : run.harness.received)
      if (request.GetType() == REQUEST_VERIFY_SETTINGS) verify = &request;
    ASSERT_NE(verify, nullptr) << c.name;
    wxString width, height;
    verify->GetString("originalwidth", width);
    verify->GetString("originalheight", height);
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
}

TEST(RunningStateTest, ScenarioFileThatDisappearsEndsTheRunKeepingEarlierResults) {
  ControllerRun run(
      "<iteration><scenario section=\"scripts\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>"
      "</iteration>",
      /*iterations=*/2);
  run.WriteScenario("Alpha");
  auto answers = ScenarioAnswers({{"Alpha", 10}});
  // The responder deletes the scenario file while the first pass's request is answered. Pass 1
  // scores 10; pass 2 cannot read the file. So one request is sent, the error is
  // ERROR_READ_SCENARIO (written as 2001), the pass 1 result stays, and no overall section is
  // written.
  run.harness.SetResponder([&](const MessageData& request) {
    if (request.GetType() == REQUEST_SCENARIO)
      std::remove(run.folder.File("Scenarios/Alpha.xml").c_str());
    return answers(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), ERROR_READ_SCENARIO);
  EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), 1);
  const std::string text = run.ResultsText();
  EXPECT_NE(text.find("<errorcode>2001</errorcode>"), std::string::npos) << text;
  EXPECT_NE(text.find("performance=\"10.00\""), std::string::npos) << text;
  EXPECT_EQ(text.find("<overall>"), std::string::npos) << "no scores after a failed run";
}

TEST(RunningStateTest, FailedScenarioIsLoggedAndEndsWithTheHarnessCode) {
  ControllerRun run("<scenario section=\"scripts\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>");
  run.WriteScenario("Alpha");
  run.harness.SetResponder([](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() != REQUEST_SCENARIO) return FakeHarness::Success(request);
    // The run takes the harness status 3001 and its text as its own error. It records no result,
    // yet still writes the answer's log to the script log.
    MessageData answer = FakeHarness::Failure(request, 3001, "Scenario Alpha timed out");
    answer.SetString("name", "Alpha");
    answer.SetString("log", "MEASURE,partial\r\n");
    return answer;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), 3001);
  EXPECT_EQ(run.Results().GetErrorMessage(), "Scenario Alpha timed out");
  EXPECT_TRUE(run.Results().GetResults().empty());
  const wxString log = run.State().GetResultsDir() + "scriptlog.txt";
  EXPECT_TRUE(wxFileExists(log)) << "failed scenarios are logged too";
}

TEST(RunningStateTest, LostConnectionWithTheRebootAnswerStillQueuedMovesOnce) {
  ControllerRun run("<reboot/><checkpoint/>");
  run.State().SetNoReboot(true);
  run.harness.SetResponder([](const MessageData& request) -> std::optional<MessageData> {
    // The reboot request is held, so the harness never answers it. NoReboot keeps the run going,
    // and the expected-disconnect flag is set once the request has gone out.
    if (request.GetType() == REQUEST_REBOOT) return std::nullopt;
    return FakeHarness::Success(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(RunLoopUntil([&] { return run.harness.Count(REQUEST_REBOOT) == 1; }));
  ASSERT_TRUE(run.State().GetExpectedDisconnect());
  // The answer is queued, and the loss is handled before its input event.
  run.harness.SendToController(FakeHarness::Success(MessageData(REQUEST_REBOOT)));
  wxSocketEvent lost(CONTROLLER_CHANNEL_ID);
  lost.m_event = wxSOCKET_LOST;
  // ProcessEvent handles the loss at once, ahead of the queued answer. The controller must enter
  // STATE_RECONNECT a single time and clear the flag; the queued answer must not move it a second
  // time.
  run.controller->ProcessEvent(lost);
  EXPECT_EQ(run.controller->GetStateId(), STATE_RECONNECT);
  EXPECT_FALSE(run.State().GetExpectedDisconnect());
  EXPECT_EQ(std::count(run.sink.states.begin(), run.sink.states.end(), STATE_RECONNECT), 1);
  // Reconnecting the harness end lets the run resume and reach its checkpoint exactly once.
  run.harness.End().Connect();
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), 0);
  EXPECT_EQ(run.harness.Count(REQUEST_CHECKPOINT), 1);
}

}  // namespace
