#include <gtest/gtest.h>

#include <memory>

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
using controller_test::RecordingSink;
using testing_support::RunLoopUntil;

FakeHarness::Responder NamedScores() {
  return [](const MessageData& request) -> std::optional<MessageData> {
    MessageData answer = FakeHarness::Success(request);
    if (request.GetType() != REQUEST_SCENARIO) return answer;
    wxString document;
    request.GetString("scenario", document);
    const wxString name = document.Contains("<name>Alpha</name>") ? "Alpha" : "Beta";
    answer.SetString("name", name);
    answer.SetString("version", "1.0");
    answer.SetDouble("score", name == "Alpha" ? 10.0 : 40.0);
    return answer;
  };
}

// The program started again after the reboot: it reads the state file, which
// must expect the reboot, clears that, reads the plan and the results back and
// continues the run from the step that was running.
struct ResumedSession {
  RecordingSink sink;
  FakeHarness harness;
  std::unique_ptr<Controller> controller;
  bool resumeWasSet = false;

  bool Resume(bool debug) {
    controller = std::make_unique<Controller>(&sink, controller_test::FastServices());
    controller->SetBenchmarkName("Vantora 2012");
    controller->SetVersion("1.0.2.128");
    ControllerState& state = *controller->GetControllerState();
    const wxString stateFile = ExpandPath(CONTROLLER_STATE_FILE);
    if (!state.Read(stateFile, true)) return false;
    resumeWasSet = state.GetResume();
    if (!resumeWasSet) return false;
    state.SetResume(false);
    if (!state.Save(stateFile)) return false;
    Aggregation& plan = *controller->GetAggregation();
    if (!plan.Read(ExpandPath("%BENCHMARK_DIR%/Config/Vantora2012.agt"), !debug)) return false;
    state.GetSelectedGroups(plan.GetGroupItemList());
    plan.SetIterationCount(state.GetIteration());
    plan.SetCurrentIteration(state.GetCurrentIteration());
    if (!plan.SetMeasureItemIndex(state.GetMeasureItemIndex())) return false;
    if (!controller->GetResultsFile()->Read(state.GetResultsFileName().GetFullPath(), !debug)) return false;
    controller->SetConnection(harness.MakeControllerEnd(controller.get()));
    return controller->Initialize() && controller->Run();
  }
};

// Runs the plan of scenarios Alpha and Beta up to its reboot step: the
// harness answers it and its machine goes down, then the power goes, so
// nothing more of this session reaches the disk.
void RunUntilTheReboot(ControllerRun& run) {
  run.WriteScenario("Alpha");
  run.WriteScenario("Beta");
  run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() != REQUEST_REBOOT) return NamedScores()(request);
    run.harness.SendToController(FakeHarness::Success(request));
    run.harness.Vanish();
    return std::nullopt;
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(RunLoopUntil([&] { return run.controller->GetStateId() == STATE_RECONNECT; }));
  ASSERT_EQ(run.harness.Count(REQUEST_REBOOT), 1);
  run.controller.reset();
}

TEST(ResumeTest, RunGoesOnAfterARebootWithResultsFromBothSides) {
  ControllerRun run(
      "<iteration>"
      "<scenario section=\"scripts\" group=\"A\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>"
      "<reboot/>"
      "<scenario section=\"scripts\" group=\"B\">%BENCHMARK_DIR%/Scenarios/Beta.xml</scenario>"
      "</iteration>",
      /*iterations=*/1);
  ASSERT_NO_FATAL_FAILURE(RunUntilTheReboot(run));

  ResumedSession session;
  session.harness.SetResponder(NamedScores());
  ASSERT_TRUE(session.Resume(/*debug=*/true));
  EXPECT_TRUE(session.resumeWasSet);
  ASSERT_TRUE(RunLoopUntil([&] { return session.sink.doneEvents == 1; }));
  testing_support::DrainEvents();

  EXPECT_EQ(session.harness.Count(REQUEST_REBOOT), 0) << "the reboot step is not repeated";
  EXPECT_EQ(session.harness.Count(REQUEST_SCENARIO), 1);
  ControllerState& state = *session.controller->GetControllerState();
  EXPECT_EQ(state.GetErrorCode(), 0);
  const ResultsFile& results = *session.controller->GetResultsFile();
  ASSERT_EQ(results.GetResults().size(), 2u);
  EXPECT_EQ(results.GetResults()[0]->GetName(), "Alpha");
  EXPECT_EQ(results.GetResults()[1]->GetName(), "Beta");
  EXPECT_NEAR(results.GetOverallScore(), 20.0, 1e-9);
  const std::string stateText = run.StateFileText();
  EXPECT_NE(stateText.find("<resume>false</resume>"), std::string::npos) << stateText;
  EXPECT_NE(stateText.find("<completedrun>true</completedrun>"), std::string::npos) << stateText;
}

// The restarted harness put the workload that the plan decrypted back in
// its encrypted form: the resumed run asks it to encrypt (whatever it left),
// check and decrypt that scenario again, in that order, before the step
// after the reboot. A scenario only checked whose scripts still run is
// checked again too, in the plan's order.
TEST(ResumeTest, ResumedRunDecryptsAgainWhatItsStepsLeftDecrypted) {
  const std::string alpha = "%BENCHMARK_DIR%/Scenarios/Alpha.xml";
  const std::string beta = "%BENCHMARK_DIR%/Scenarios/Beta.xml";
  ControllerRun run("<security group=\"A\">" + alpha + "</security><decrypt group=\"A\">" + alpha +
                        "</decrypt><security group=\"B\">" + beta + "</security><iteration>"
                        "<scenario section=\"scripts\" group=\"A\">" + alpha + "</scenario><reboot/>"
                        "<scenario section=\"scripts\" group=\"B\">" + beta + "</scenario></iteration>"
                        "<encrypt group=\"A\">" + alpha + "</encrypt>",
                    /*iterations=*/1);
  ASSERT_NO_FATAL_FAILURE(RunUntilTheReboot(run));

  ResumedSession session;
  session.harness.SetResponder(NamedScores());
  ASSERT_TRUE(session.Resume(/*debug=*/true));
  ASSERT_TRUE(RunLoopUntil([&] { return session.sink.doneEvents == 1; }));
  testing_support::DrainEvents();

  EXPECT_EQ(session.harness.ReceivedTypes(),
            (std::vector<uint32_t>{REQUEST_SET_OPTIONS, REQUEST_ENCRYPT, REQUEST_SECURITY, REQUEST_DECRYPT,
                                   REQUEST_SECURITY, REQUEST_SCENARIO, REQUEST_ENCRYPT}));
  for (size_t index = 1; index <= 4; ++index) {
    wxString document;
    ASSERT_TRUE(session.harness.received.at(index).GetString("scenario", document)) << index;
    EXPECT_TRUE(document.Contains(index < 4 ? "<name>Alpha</name>" : "<name>Beta</name>")) << index;
  }
  EXPECT_EQ(session.controller->GetControllerState()->GetErrorCode(), 0);
  ASSERT_EQ(session.controller->GetResultsFile()->GetResults().size(), 2u);
}

// A resumed run checks again every scenario with a section still to run,
// and runs the initialize section again of each whose scripts still run
// (what it made may be gone): before the step after the reboot, in the
// plan's order. The section run again adds no result and no script to the
// count; a scenario done with its scripts is not prepared again, so its
// verify section finds what they left.
TEST(ResumeTest, ResumedRunChecksAndPreparesAgainTheScenariosStillToRun) {
  const std::string alpha = "%BENCHMARK_DIR%/Scenarios/Alpha.xml";
  const std::string beta = "%BENCHMARK_DIR%/Scenarios/Beta.xml";
  ControllerRun run("<security group=\"A\">" + alpha + "</security><security group=\"B\">" + beta +
                        "</security><scenario section=\"initialize\" group=\"A\">" + alpha +
                        "</scenario><scenario section=\"initialize\" group=\"B\">" + beta +
                        "</scenario><checkpoint/><iteration><scenario section=\"scripts\" group=\"A\">" + alpha +
                        "</scenario><reboot/><scenario section=\"scripts\" group=\"B\">" + beta +
                        "</scenario></iteration><scenario section=\"verify\" group=\"A\">" + alpha + "</scenario>",
                    /*iterations=*/1);
  ASSERT_NO_FATAL_FAILURE(RunUntilTheReboot(run));

  ResumedSession session;
  session.harness.SetResponder(NamedScores());
  ASSERT_TRUE(session.Resume(/*debug=*/true));
  const int countAtResume = session.controller->GetControllerState()->GetScriptCount();
  ASSERT_TRUE(RunLoopUntil([&] { return session.sink.doneEvents == 1; }));
  testing_support::DrainEvents();

  struct Sent {
    uint32_t type;
    const char* scenario;
    const char* section;
  };
  const std::vector<Sent> expected = {
      {REQUEST_SET_OPTIONS, "", ""},        {REQUEST_SECURITY, "Alpha", ""},
      {REQUEST_SECURITY, "Beta", ""},       {REQUEST_SCENARIO, "Beta", "initialize"},
      {REQUEST_SCENARIO, "Beta", "scripts"}, {REQUEST_SCENARIO, "Alpha", "verify"},
  };
  ASSERT_EQ(session.harness.received.size(), expected.size());
  for (size_t index = 0; index < expected.size(); ++index) {
    const MessageData& sent = session.harness.received[index];
    EXPECT_EQ(sent.GetType(), expected[index].type) << index;
    wxString document;
    wxString section;
    sent.GetString("scenario", document);
    sent.GetString("section", section);
    if (*expected[index].scenario != '\0') {
      EXPECT_TRUE(document.Contains(wxString::Format("<name>%s</name>", expected[index].scenario))) << index;
    }
    EXPECT_EQ(section, expected[index].section) << index;
  }
  ControllerState& state = *session.controller->GetControllerState();
  EXPECT_EQ(state.GetErrorCode(), 0);
  EXPECT_EQ(state.GetScriptCount(), countAtResume + 2) << "Beta's scripts and Alpha's verify section";
  const ResultsFile& results = *session.controller->GetResultsFile();
  ASSERT_EQ(results.GetResults().size(), 2u);
  EXPECT_EQ(results.GetResults()[0]->GetName(), "Alpha");
  EXPECT_EQ(results.GetResults()[1]->GetName(), "Beta");
}

}  // namespace
