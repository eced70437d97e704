#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "common/MessageTypes.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/controller/RunFixture.h"
#include "tests/support/CapturingLog.h"

namespace {

using controller_test::ControllerRun;
using controller_test::FakeHarness;

// The run's folder cannot take files any more (as a full disk would refuse
// them) once the scenario has run: the result's save fails. The run stops
// there, tells the application which file it could not save, writes nothing
// more (no completed state: the files stay as the last good save left them,
// for a later start to resume from), and asks for no reboot, which would restart the program on an
// out-of-date file.
TEST(FinalSaveTest, FailedSaveStopsTheRunAtItsLastGoodSaveWithoutAReboot) {
  ControllerRun run(std::string("<checkpoint/><scenario section=\"scripts\">%BENCHMARK_DIR%/Scenarios/Alpha.xml") +
                        "</scenario>",
                    1, false);
  // Outside debug mode the scenario's signature is checked.
  const std::string scenario = run.WriteScenario("Alpha");
  ConfigFile signedScenario;
  ASSERT_TRUE(signedScenario.Read(wxString::FromUTF8(scenario), "scenario"));
  ASSERT_TRUE(signedScenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
  ASSERT_TRUE(signedScenario.Save(wxString::FromUTF8(scenario)));
  testing_support::CapturingLog log;
  run.harness.SetResponder([&run](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_SCENARIO) {
      // The folder becomes a plain file: nothing can be made inside it.
      const std::string folder(run.State().GetResultsDir().BeforeLast('/').utf8_str());
      std::filesystem::remove_all(folder);
      std::ofstream(folder) << "in the way";
    }
    return FakeHarness::Success(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());

  EXPECT_EQ(run.State().GetErrorCode(), 2008);
  EXPECT_EQ(run.State().GetSaveFailure(), run.State().GetResultsFileName().GetFullPath());
  EXPECT_EQ(run.sink.doneEvents, 1) << "the application ends the run";
  EXPECT_EQ(run.harness.Count(INTERRUPT_HALT_REBOOT), 0);
  EXPECT_TRUE(log.Contains("RunningState::ProcessMessage: failed to save results file"));
  const wxString resultsFile = run.State().GetResultsFileName().GetFullPath();
  EXPECT_TRUE(
      log.Contains("ErrorState::Enter: " + resultsFile + " could not be saved; the run stops at its last good save"));
  EXPECT_EQ(run.StateFileText().find("<completedrun>true</completedrun>"), std::string::npos)
      << "no completed state over results that were not saved";
  EXPECT_EQ(run.ResultsText().find("<valid>true</valid>"), std::string::npos);
}

}  // namespace
