#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

// The built program, run from the command line on a copy of the generated
// sample folder with a short plan: a checkpoint and one scenario. It sits in
// a folder of its own next to a stand-in result browser that notes the
// arguments it was started with.
class WholeProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    programDir_ = folder_.File("program");
    fs::create_directories(programDir_);
    fs::copy_file(VANTORA_PROGRAM, programDir_ + "/Vantora 2012");
    fs::create_symlink(VANTORA_HALDRIN, programDir_ + "/Haldrin.so");
    fs::create_symlink(VANTORA_HALDRIN_LOG, programDir_ + "/haldrin-log");
    const std::string browser = programDir_ + "/Vantora 2012 Result Browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << folder_.File("browser-arguments") << "\"\n";
    fs::permissions(browser, fs::perms::owner_all);
  }

  bool WritePlan(const std::string& measure) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>short</name><version>1.0</version>"
        "<automation/><groups><group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" "
        "selected=\"true\" overall=\"true\"/></groups><measure>" +
        measure + "</measure></aggregation>\n";
    ConfigFile plan;
    return plan.Load(wxString::FromUTF8(text), "aggregation") && plan.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) &&
           plan.Save("%BENCHMARK_DIR%/Config/Vantora2012.agt");
  }

  int RunProgram(const std::string& arguments) {
    const std::string command = "timeout 300 \"" + programDir_ + "/Vantora 2012\" " + arguments + " > \"" +
                                folder_.File("program-output") + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing_support::TempBenchmarkDir folder_;
  std::string programDir_;
};

TEST_F(WholeProgramTest, CommandLineRunEndsWithAResultsFileAndTheBrowser) {
  const std::string sort = "%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml";
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">" + sort + "</scenario><checkpoint/>" +
                        "<iteration><scenario section=\"scripts\" group=\"DA\">" + sort + "</scenario></iteration>"));
  ASSERT_EQ(RunProgram("-p Short -i 1 -n -v"), 0) << folder_.ReadFile("program-output");

  std::string resultsFile;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().extension() == ".fdr") resultsFile = entry.path().string();
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true));
  EXPECT_EQ(results.GetErrorCode(), 0) << folder_.ReadFile("program-output");
  ASSERT_EQ(results.GetResults().size(), 1u);
  EXPECT_GT(results.GetResults().front()->GetScore(), 0.0);
  EXPECT_EQ(results.GetCommandLine(), "-p Short -i 1 -n -v ");

  EXPECT_EQ(folder_.ReadFile("browser-arguments"), resultsFile + "\n");
  const fs::path runFolder = fs::path(resultsFile).parent_path();
  EXPECT_TRUE(fs::exists(runFolder / "applog.txt")) << "the log moves to the run's folder";
  EXPECT_FALSE(fs::exists(folder_.File("bin/applog.txt")));
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml")));
  EXPECT_FALSE(fs::exists(folder_.File("bin/harstate.xml")));
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_FALSE(fs::exists(fs::path(config) / "autostart/StartVantora.desktop")) << "the log-on entry goes at the end";
}

// The machine's own system-information library next to the program: the
// resolution the run stores is the X screen's, so the settings check after
// it passes on the unchanged screen.
TEST_F(WholeProgramTest, SettingsCheckAfterTheSystemDescriptionPasses) {
  fs::create_symlink(VANTORA_SIW, programDir_ + "/siw.so");
  ASSERT_TRUE(WritePlan("<systeminfo/><verifysettings/>"));
  ASSERT_EQ(RunProgram("-p Screen -i 1 -n -v"), 0) << folder_.ReadFile("program-output");
  std::string resultsFile;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.File("Results")))
    if (entry.path().extension() == ".fdr") resultsFile = entry.path().string();
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true));
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  int width = 0, height = 0;
  wxDisplaySize(&width, &height);
  EXPECT_TRUE(results.GetSysInfo().Contains(
      wxString::Format("Property=\"Current Resolution\" Value=\"%d x %d\"", width, height)))
      << results.GetSysInfo();
}

// The program started after the reboot that ended a run: the state file
// says the run is complete, so start-up goes straight to its end, whatever
// the command line says.
TEST_F(WholeProgramTest, RestartAfterACompletedRunOnlyEndsIt) {
  ControllerState state;
  state.SetResume(true);
  state.SetCompletedRun(true);
  state.SetExitApplication(true);
  state.SetProjectName("Done");
  state.SetIteration(1);
  state.SetCurrentIteration(1);
  state.SetTimestamp(1331000000);
  state.SetResultsFileName(wxFileName(state.GetResultsDir() + "Done.fdr"));
  ASSERT_TRUE(state.CreateTopResultsDir() && state.CreateProjectDir());
  ResultsFile results;
  ASSERT_TRUE(results.Save(state.GetResultsFileName().GetFullPath()));
  ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
  ASSERT_TRUE(folder_.WriteFile("bin/applog.txt", "2012-03-06 00:00:00: before the reboot\r\n"));

  ASSERT_EQ(RunProgram("-p Ignored --bogus"), 0) << folder_.ReadFile("program-output");
  const std::string resultsFile(state.GetResultsFileName().GetFullPath().utf8_str());
  EXPECT_EQ(folder_.ReadFile("browser-arguments"), resultsFile + "\n");
  EXPECT_FALSE(fs::exists(folder_.File("bin/ctrstate.xml")));
  const std::string movedLog = (fs::path(resultsFile).parent_path() / "applog.txt").string();
  std::ifstream log(movedLog);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("before the reboot"), std::string::npos) << movedLog;
  EXPECT_EQ(folder_.ReadFile("program-output").find("Ignored"), std::string::npos);
}

}  // namespace
