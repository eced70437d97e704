#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "controller/ResultsFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The built benchmark program hears the login manager's suspend notice on
// the system bus (here a private one) while a step of its run works: the
// step fails with 1017, and the run ends with that error, asking for the
// reboot that ends every failed run (only recorded here).
TEST(SuspendNoticeProgramTest, ASuspendDuringAStepFailsTheRunWith1017) {
  testing_support::TempBenchmarkDir folder;
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder.Path()));
  const std::string programDir = folder.File("program");
  fs::create_directories(programDir);
  fs::copy_file(VANTORA_PROGRAM, programDir + "/Vantora 2012");
  fs::create_symlink(VANTORA_HALDRIN, programDir + "/Haldrin.so");
  fs::create_symlink(VANTORA_HALDRIN_LOG, programDir + "/haldrin-log");
  const std::string browser = programDir + "/Vantora 2012 Result Browser";
  std::ofstream(browser) << "#!/bin/sh\nexit 0\n";
  fs::permissions(browser, fs::perms::owner_all);
  // One step that waits long enough to be caught by the notice.
  const std::string plan =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>short</name><version>1.0</version>"
      "<automation/><groups><group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" "
      "selected=\"true\" overall=\"true\"/></groups><measure><processidletasks preidle=\"600\" postidle=\"0\"/>"
      "</measure></aggregation>\n";
  ConfigFile aggregation;
  ASSERT_TRUE(aggregation.Load(wxString::FromUTF8(plan), "aggregation") &&
              aggregation.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) &&
              aggregation.Save("%BENCHMARK_DIR%/Config/Vantora2012.agt"));

  testing_support::PrivateBus bus;
  ASSERT_TRUE(bus.IsRunning());
  testing_support::LoginManagerStandIn login(bus.Address());
  ASSERT_TRUE(login.IsReady());

  const std::string record = folder.File("machine-control.log");
  testing_support::ChildProgram program;
  ASSERT_TRUE(program.Start({{programDir + "/Vantora 2012", "-p", "Short", "-i", "1", "-n", "-v"},
                             {"VANTORA_MACHINE_CONTROL=record:" + record, "DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address()},
                             folder.File("program-output")}));

  // The idle-task step blocks input from its start: it works now.
  const bool working = testing_support::RunLoopUntil(
      [&] {
        for (const std::string& line : Lines(record))
          if (line == "blockinput 1") return true;
        return false;
      },
      std::chrono::seconds(120));
  const bool announced = working && login.Announce(true);
  const bool ended = announced && testing_support::RunLoopUntil(
                                      [&] {
                                        for (const std::string& line : Lines(record))
                                          if (line == "reboot") return true;
                                        return false;
                                      },
                                      std::chrono::seconds(120));
  program.Kill();
  ASSERT_TRUE(working) << folder.ReadFile("program-output");
  ASSERT_TRUE(announced);
  ASSERT_TRUE(ended) << folder.ReadFile("program-output");

  std::string resultsFile;
  for (const auto& entry : fs::recursive_directory_iterator(folder.File("Results")))
    if (entry.path().extension() == ".fdr") resultsFile = entry.path().string();
  ASSERT_FALSE(resultsFile.empty()) << folder.ReadFile("program-output");
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile), true));
  EXPECT_EQ(results.GetErrorCode(), 1017) << folder.ReadFile("program-output");
  // The program held the login manager's delay lock, and let go of it for
  // the suspend.
  EXPECT_GE(login.Said("inhibit sleep delay"), 1);
  EXPECT_GE(login.Said("released"), 1);
}

}  // namespace
