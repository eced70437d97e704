#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "common/BufferLog.h"
#include "common/LocalMessage.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "common/Xml2Schema.h"
#include "controller/Aggregation.h"
#include "controller/Controller.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"
#include "platform/SysfsPowerSupply.h"
#include "platform/fake/RecordingInputBlocker.h"
#include "platform/fake/RecordingMachinePower.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/controller/RunFixture.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using controller_test::QuietLog;
using controller_test::RecordingSink;

// A whole run of the generated sample benchmark folder by the controller and
// a harness in the same process, joined by a LocalMessage pair as the
// program joins them. The workload scripts do their real work and record
// through the logging library; only the machine is replaced by recording
// stand-ins.
class WholeRunTest : public testing::Test {
 protected:
  // Members are built in declaration order, so folder_ exists before supply_ asks it for a path.
  // Each guard is built from one of the objects declared above it, so in reverse destruction order
  // the guards go before the objects they were given.
  WholeRunTest()
      : loop_(testing_support::CreateTestEventLoop()),
        activeLoop_(loop_.get()),
        supply_(folder_.File("power_supply")),
        machineGuard_(machine_),
        blockerGuard_(blocker_),
        supplyGuard_(supply_),
        launcherGuard_(launcher_),
        clockGuard_(clock_) {}

  // The sample tree is copied into the temporary folder before any test writes its own plan or
  // scenarios over it.
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    // Scripts start in the program's folder, as the program makes its own
    // folder the current one: the logging command lies there.
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    // These are cleared so that values inherited from the environment the tests were started in
    // cannot change a run.
    unsetenv("HALDRIN_DIR");
    unsetenv("BENCHMARK_TIMEOUT_MULT");
  }

  // The sample plan without its system-description step, whose harness
  // action this build does not have yet, signed again with the system's key.
  bool WriteSamplePlan() {
    // The sample plan is read from the copied tree, edited as text, then written signed to the
    // plan file that NewRun reads.
    std::string text = folder_.ReadFile("Config/Vantora2012.agt");
    const std::string drop = "<systeminfo/>";
    // Each search starts again from the beginning, so every occurrence is removed, including ones
    // that sit next to each other.
    for (size_t at = text.find(drop); at != std::string::npos; at = text.find(drop)) text.erase(at, drop.size());
    const size_t signature = text.find("<signature>");
    // The old signature element is cut out through its closing tag, which is 12 characters long
    // ("</signature>"), so the file can be signed again.
    if (signature != std::string::npos) text.erase(signature, text.find("</signature>") + 12 - signature);
    // Returns false if signing or writing fails, which the tests turn into an assertion.
    return testing_support::WriteSignedFile(text, "aggregation", testing_support::kPlanFile);
  }

  // A controller for the sample plan, as the program prepares a new run.
  std::unique_ptr<Controller> NewRun(RecordingSink& sink, int iterations, const ControllerServices& services) {
    // The sink receives the controller's events; the tests read its states and doneEvents.
    auto controller = std::make_unique<Controller>(&sink, services);
    controller->SetBenchmarkName("Vantora 2012");
    controller->SetVersion("1.0.2.128");
    Aggregation& plan = *controller->GetAggregation();
    // A plan that cannot be read gives nullptr, and each test asserts against that.
    if (!plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", true)) return nullptr;
    plan.ResetCursor();
    plan.SetIterationCount(iterations);
    plan.SetCurrentIteration(1);
    ControllerState& state = *controller->GetControllerState();
    state.SetProjectName("Office");
    state.SetIteration(iterations);
    state.SetVerbose(true);
    state.SetFirstRun(true);
    state.SetSelectedGroups(plan.GetGroupItemList());
    // The count is never below 1, even when the plan reports no scripts.
    state.SetTotalScripts(std::max(1, plan.GetTotalScripts(true, false)));
    // The results file is named Office.fdr inside the state's results folder; every test reads it
    // back through GetResultsFileName.
    state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Office.fdr"));
    return controller;
  }

  // The program started again after a reboot: the state file must expect
  // it; the plan, its position and the results come back from the files.
  std::unique_ptr<Controller> ResumedRun(RecordingSink& sink, const ControllerServices& services) {
    // Unlike NewRun, every setting here comes from the saved state file and the files it names,
    // not from the arguments.
    auto controller = std::make_unique<Controller>(&sink, services);
    controller->SetBenchmarkName("Vantora 2012");
    controller->SetVersion("1.0.2.128");
    ControllerState& state = *controller->GetControllerState();
    // The function gives up unless the state file can be read and is marked as expecting a resume.
    if (!state.Read(CONTROLLER_STATE_FILE, true) || !state.GetResume()) return nullptr;
    // The flag is cleared and saved before anything else, so a second start without a reboot would
    // not resume again; the third test checks this on disk.
    state.SetResume(false);
    if (!state.Save(CONTROLLER_STATE_FILE)) return nullptr;
    Aggregation& plan = *controller->GetAggregation();
    // Signature checking of the plan follows the saved debug flag, the same way the results file
    // read below does.
    if (!plan.Read("%BENCHMARK_DIR%/Config/Vantora2012.agt", !state.GetDebug())) return nullptr;
    state.GetSelectedGroups(plan.GetGroupItemList());
    plan.SetIterationCount(state.GetIteration());
    plan.SetCurrentIteration(state.GetCurrentIteration());
    // The saved measure position is restored, so steps already done, including the reboot step,
    // are not run again.
    if (!plan.SetMeasureItemIndex(state.GetMeasureItemIndex())) return nullptr;
    // Results written before the reboot are loaded, so the resumed run adds to them instead of
    // starting empty.
    if (!controller->GetResultsFile()->Read(state.GetResultsFileName().GetFullPath(), !state.GetDebug()))
      return nullptr;
    return controller;
  }

  // Joins controller and harness by a LocalMessage pair.
  static void Wire(Controller& controller, Harness& harness) {
    // The controller's end is made with no peer; the harness end made next points at it.
    auto controllerEnd = std::make_unique<LocalMessage>(&controller, CONTROLLER_CHANNEL_ID, nullptr);
    auto* harnessEnd = new LocalMessage(&harness, HARNESS_CHANNEL_ID, controllerEnd.get());
    // The harness owns its end; the controller end keeps its address across the move below,
    // because moving a unique_ptr does not move the object it holds.
    harness.SetMessage(std::unique_ptr<Message>(harnessEnd));
    harnessEnd->Connect();
    // Connect runs before the controller takes its end, so the link already exists when Initialize
    // is called.
    controller.SetConnection(std::move(controllerEnd));
  }

  // The event loop is created first and activated by the next member, so the loops the tests pump
  // have a loop to run in.
  std::unique_ptr<wxEventLoopBase> loop_;
  wxEventLoopActivator activeLoop_;
  testing_support::TempBenchmarkDir folder_;
  platform::RecordingMachinePower machine_;
  platform::RecordingInputBlocker blocker_;
  platform::SysfsPowerSupply supply_;
  platform::ProcessLauncher launcher_;
  platform::SteadyClock clock_;
  platform::ScopedPlatform<platform::IMachinePower> machineGuard_;
  platform::ScopedPlatform<platform::IInputBlocker> blockerGuard_;
  platform::ScopedPlatform<platform::IPowerSupply> supplyGuard_;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard_;
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard_;
};

// A two-iteration run of the sample plan must end with no error, no power calls, a results file
// that passes the schema, and a score for every result.
TEST_F(WholeRunTest, SamplePlanRunsToASignedScoredResultsFile) {
  ASSERT_TRUE(WriteSamplePlan());
  const int iterations = 2;
  RecordingSink sink;
  std::unique_ptr<Controller> controller = NewRun(sink, iterations, controller_test::FastServices());
  ASSERT_NE(controller, nullptr);
  ControllerState& state = *controller->GetControllerState();
  Harness harness;
  Wire(*controller, harness);

  // SetActiveTarget returns the previous target, which is kept and put back after the run; the
  // QuietLog it installs is deleted when the previous target is restored.
  wxLog* outside = wxLog::SetActiveTarget(new QuietLog);
  const bool wasVerbose = wxLog::GetVerbose();
  wxLog::SetVerbose(true);
  {
    // The BufferLog lives from Initialize until the events are drained, and no longer.
    BufferLog log;
    ASSERT_TRUE(controller->Initialize());
    ASSERT_TRUE(controller->Run());
    EXPECT_TRUE(testing_support::RunLoopUntil([&] { return sink.doneEvents > 0; }, std::chrono::minutes(5)));
    testing_support::DrainEvents();
  }
  wxLog::SetVerbose(wasVerbose);
  // Restoring the outside target hands back the QuietLog, which is deleted here.
  delete wxLog::SetActiveTarget(outside);

  // The controller must have passed through exactly these four states, in this order.
  EXPECT_EQ(sink.states, (std::vector<uint32_t>{STATE_READY, STATE_CONNECTED, STATE_RUNNING, STATE_DONE}));
  ASSERT_EQ(state.GetErrorCode(), 0) << state.GetErrorMessage();
  // A run that succeeds never reboots or powers off the machine.
  EXPECT_TRUE(machine_.calls.empty());

  const wxString resultsPath = state.GetResultsFileName().GetFullPath();
  std::string lint;
  // The results file is checked against the schema from the copied tree, and the tool's output is
  // shown if the check fails.
  EXPECT_EQ(controller_test::RunXmllint(folder_.File("Config/Schema/Results.xsd"),
                                        std::string(resultsPath.utf8_str()), &lint),
            0)
      << lint;
  ResultsFile results;
  ASSERT_TRUE(results.Read(resultsPath, true));
  EXPECT_TRUE(results.GetValid());
  EXPECT_EQ(results.GetErrorCode(), 0);
  const size_t scenarios = 3;
  // Three scenarios times two iterations gives six results.
  ASSERT_EQ(results.GetResults().size(), scenarios * iterations);
  for (const auto& result : results.GetResults()) {
    EXPECT_GT(result->GetScore(), 0.0) << result->GetName();
    EXPECT_GE(result->GetIteration(), 1);
    EXPECT_LE(result->GetIteration(), iterations);
  }
  ASSERT_EQ(results.GetScenarioScores().size(), scenarios);
  for (const auto& score : results.GetScenarioScores()) EXPECT_GT(score->GetScore(), 0.0) << score->GetName();
  EXPECT_GT(results.GetOverallScore(), 0.0);

  ControllerState saved;
  ASSERT_TRUE(saved.Read(CONTROLLER_STATE_FILE, true));
  EXPECT_TRUE(saved.GetCompletedRun());
  // The log file written next to the program must contain the controller's transition messages
  // into the Connected and Completed states.
  const std::string applog = folder_.ReadFile("bin/applog.txt");
  EXPECT_NE(applog.find("Controller::Transition: transition the controller from Ready state to the Connected state"),
            std::string::npos);
  EXPECT_NE(applog.find("Controller::Transition: the controller is in the Completed state"), std::string::npos);
}

// The workload scripts take every path as data: a benchmark folder whose
// name a shell would read as commands runs to the end, and nothing in the
// name is ever run. One scenario goes through every kind of step (the
// security check, decrypt, preparation, measured script, check and
// encrypt); the other two prepare only, as their preparations hand the
// folder to awk in their own ways. Their measured scripts and checks only
// enter the folder as the first scenario's do.
TEST_F(WholeRunTest, SampleRunsInAFolderNamedWithShellCharacters) {
  // The folder name holds double and single quotes, $(...) and backtick command substitutions, and
  // bytes outside ASCII.
  const std::string name = "Bench \"q\" 'a' $(touch injected) `touch injected` caf\xc3\xa9 \xe6\x97\xa5";
  const std::string folder = folder_.File(name);
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder));
  // %BENCHMARK_DIR% in the plan and scenario paths now points at the oddly named copy instead of
  // the fixture's folder.
  setenv("BENCHMARK_DIR", folder.c_str(), 1);
  Xml2Schema::FreeSearchPath();
  // For example, step("scenario", "initialize", "Sort") gives <scenario section="initialize"
  // group="DV">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>; an empty section leaves out the
  // attribute.
  const auto step = [](const std::string& kind, const std::string& section, const std::string& scenario) {
    const std::string file = "%BENCHMARK_DIR%/Scenarios/" + scenario + "/" + scenario + ".xml";
    return "<" + kind + (section.empty() ? "" : " section=\"" + section + "\"") + " group=\"DV\">" + file + "</" +
           kind + ">";
  };
  // All three scenarios are prepared; only Compile is measured inside the iteration, then verified
  // and encrypted, so exactly one result is expected.
  ASSERT_TRUE(testing_support::WriteShortPlan(
      step("security", "", "Compile") + step("decrypt", "", "Compile") +
          step("scenario", "initialize", "Compile") + step("scenario", "initialize", "Compress") +
          step("scenario", "initialize", "Sort") + "<checkpoint/><iteration><checkpoint/>" +
          step("scenario", "scripts", "Compile") + "</iteration>" + step("scenario", "verify", "Compile") +
          step("encrypt", "", "Compile"),
      {"DV"}));
  RecordingSink sink;
  std::unique_ptr<Controller> controller = NewRun(sink, 1, controller_test::FastServices());
  ASSERT_NE(controller, nullptr);
  Harness harness;
  Wire(*controller, harness);
  wxLog* outside = wxLog::SetActiveTarget(new QuietLog);
  ASSERT_TRUE(controller->Initialize());
  ASSERT_TRUE(controller->Run());
  EXPECT_TRUE(testing_support::RunLoopUntil([&] { return sink.doneEvents > 0; }, std::chrono::minutes(5)));
  testing_support::DrainEvents();
  delete wxLog::SetActiveTarget(outside);

  const ControllerState& state = *controller->GetControllerState();
  ASSERT_EQ(state.GetErrorCode(), 0) << state.GetErrorMessage();
  ResultsFile results;
  ASSERT_TRUE(results.Read(state.GetResultsFileName().GetFullPath(), true));
  // Only Compile has a measured step, so there is one result.
  EXPECT_EQ(results.GetResults().size(), 1u);
  EXPECT_GT(results.GetOverallScore(), 0.0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/Results"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/Work/Compress/tree")) << "the preparation wrote its tree";
  EXPECT_TRUE(std::filesystem::exists(folder + "/Work/Sort/records.tsv")) << "the preparation wrote its records";
  // The Compile folder is gone, so the verify step ran after the measured script.
  EXPECT_FALSE(std::filesystem::exists(folder + "/Work/Compile")) << "the verify section cleans up";
  // No "injected" file may appear in the temporary folder, the benchmark folder or the current
  // folder, so neither substitution in the name was run.
  for (const std::string& place : {folder_.Path(), folder, std::filesystem::current_path().string()})
    EXPECT_FALSE(std::filesystem::exists(place + "/injected")) << place;
}

TEST_F(WholeRunTest, RunResumesAfterARebootWithoutRepeatingIt) {
  // Two quick scenarios with the reboot between their measured scripts.
  for (const char* name : {"First", "Second"})
    ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), std::string(), name));
  // For example, step("scripts", "First") gives <scenario section="scripts"
  // group="DA">%BENCHMARK_DIR%/Scenarios/First/First.xml</scenario>.
  const auto step = [](const std::string& section, const std::string& name) {
    return "<scenario section=\"" + section + "\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/" + name + "/" + name +
           ".xml</scenario>";
  };
  // The reboot sits inside the iteration, after First's measured script and before Second's.
  ASSERT_TRUE(testing_support::WriteShortPlan(step("initialize", "First") + step("initialize", "Second") +
                                              "<checkpoint/><iteration><checkpoint/>" + step("scripts", "First") +
                                              "<reboot/>" + step("scripts", "Second") + "</iteration>"));
  // The first session waits long before reconnecting: the power goes first.
  ControllerServices slow = controller_test::FastServices();
  // Both reconnect waits are set to a minute, far beyond the wait for the reboot call below, so
  // the first controller is still in its reconnect state when it is torn down.
  slow.timings.firstReconnectMs = 60000;
  slow.timings.firstReconnectNoRebootMs = 60000;
  {
    RecordingSink sink;
    std::unique_ptr<Controller> controller = NewRun(sink, 1, slow);
    ASSERT_NE(controller, nullptr);
    auto harness = std::make_unique<Harness>();
    Wire(*controller, *harness);
    ASSERT_TRUE(controller->Initialize());
    ASSERT_TRUE(controller->Run());
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !machine_.calls.empty(); }, std::chrono::minutes(3)));
    EXPECT_EQ(controller->GetStateId(), STATE_RECONNECT);
    EXPECT_EQ(sink.doneEvents, 0);
    // Torn down as the power cut leaves them: nothing is cleaned up.
    controller.reset();
    harness.reset();
    testing_support::DrainEvents();
  }
  // Exactly one reboot is recorded, and it is the only machine call.
  ASSERT_EQ(machine_.calls, std::vector<std::string>{"reboot"});

  RecordingSink sink;
  std::unique_ptr<Controller> controller = ResumedRun(sink, controller_test::FastServices());
  ASSERT_NE(controller, nullptr);
  {
    ControllerState onDisk;
    ASSERT_TRUE(onDisk.Read(CONTROLLER_STATE_FILE, true));
    // Reading the file again checks what ResumedRun saved, not just what it holds in memory.
    EXPECT_FALSE(onDisk.GetResume()) << "the resumed program clears the flag at once";
  }
  Harness harness;
  Wire(*controller, harness);
  ASSERT_TRUE(controller->Initialize());
  ASSERT_TRUE(controller->Run());
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return sink.doneEvents > 0; }, std::chrono::minutes(3)));
  testing_support::DrainEvents();

  const ControllerState& state = *controller->GetControllerState();
  ASSERT_EQ(state.GetErrorCode(), 0) << state.GetErrorMessage();
  // After the resume the calls are unchanged, so the resumed run continued past the reboot step.
  EXPECT_EQ(machine_.calls, std::vector<std::string>{"reboot"}) << "the reboot step is not repeated";
  ResultsFile results;
  ASSERT_TRUE(results.Read(state.GetResultsFileName().GetFullPath(), true));
  // The first scenario ran before the reboot, the other after it.
  ASSERT_EQ(results.GetResults().size(), 2u);
  for (const auto& result : results.GetResults()) EXPECT_GT(result->GetScore(), 0.0) << result->GetName();
  EXPECT_EQ(results.GetScenarioScores().size(), 2u);
  EXPECT_GT(results.GetOverallScore(), 0.0);
}

TEST_F(WholeRunTest, UserStopDuringALongScriptEndsTheRunAsCancelled) {
  // One scenario whose script marks that it runs, then runs far longer than
  // the test waits.
  const std::string started = folder_.File("script-started");
  // The script marks that it has started, then sleeps 300 seconds under a 600-second timeout, so
  // only the abort can end it within the test's waits.
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Long</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration>"
      "<initialize/><scripts><script>/bin/sh -c 'touch \"$BENCHMARK_DIR/script-started\"; exec /bin/sleep 300'"
      "</script></scripts><verify/></scenario>\n";
  // The plan measures the long scenario twice, so the abort during the first run also keeps the
  // second from starting.
  const std::string planText =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>stop</name><version>1.0</version>"
      "<automation/><groups><group id=\"CP\" displayname=\"CP\" type=\"workload\" required=\"true\" "
      "selected=\"true\" overall=\"true\"/></groups><measure><iteration>"
      "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/Long.xml</scenario>"
      "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/Long.xml</scenario>"
      "</iteration></measure></aggregation>\n";
  ASSERT_TRUE(testing_support::WriteSignedFile(scenario, "scenario", "%BENCHMARK_DIR%/Scenarios/Long.xml"));
  ASSERT_TRUE(testing_support::WriteSignedFile(planText, "aggregation", testing_support::kPlanFile));
  RecordingSink sink;
  std::unique_ptr<Controller> controller = NewRun(sink, 1, controller_test::FastServices());
  ASSERT_NE(controller, nullptr);
  Harness harness;
  Wire(*controller, harness);
  ASSERT_TRUE(controller->Initialize());
  ASSERT_TRUE(controller->Run());
  // Stopped while the script runs.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return std::filesystem::exists(started); },
                                            std::chrono::seconds(30)));
  // The abort is sent only once the marker file shows the script is running.
  EXPECT_TRUE(controller->Abort());
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return controller->GetStateId() == STATE_DONE; },
                                            std::chrono::seconds(30)));
  // Outside debug mode a failed run has the harness reboot the machine, and
  // the program started after it ends the run.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !machine_.calls.empty(); }, std::chrono::seconds(30)));
  testing_support::DrainEvents();
  EXPECT_EQ(machine_.calls, std::vector<std::string>{"reboot"});
  EXPECT_EQ(sink.doneEvents, 0);

  const ControllerState& state = *controller->GetControllerState();
  // The state and the results file must carry the same error code, and the results file the
  // cancellation message.
  EXPECT_EQ(state.GetErrorCode(), 2012);
  ResultsFile results;
  ASSERT_TRUE(results.Read(state.GetResultsFileName().GetFullPath(), true));
  EXPECT_EQ(results.GetErrorCode(), 2012);
  EXPECT_EQ(results.GetErrorMessage(), "The benchmark run was cancelled by the user");
  EXPECT_TRUE(results.GetScenarioScores().empty());
  // The cancelled run has no scenario scores and its overall score is below zero.
  EXPECT_LT(results.GetOverallScore(), 0.0);
}

}  // namespace
