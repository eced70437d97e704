/*
 * Runs the fake workload once through ProcessLauncher with two measurements, an error record, a
 * records file, a logger command and a stamp file. It then checks the exit code, both copies of
 * the records, and the stamp's start and end lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include <wx/process.h>

#include "platform/ProcessLauncher.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// Later tests of scenario runs read what the stand-in workload records, so
// its records must have the shape the score is computed from.
TEST(ProcessFakeWorkloadTest, RecordsGoToTheLoggerCommandAndTheRecordsFile) {
  testing_support::TempBenchmarkDir dir;
  // Takes its fields as haldrin-log does: one argument each.
  ASSERT_TRUE(dir.WriteFile("logger", "#!/bin/sh\nIFS=,\nprintf '%s\\n' \"$*\" >> '" + dir.File("logged") + "'\n"));
  ASSERT_EQ(chmod(dir.File("logger").c_str(), 0755), 0);

  platform::ProcessLauncher launcher;
  wxEvtHandler owner;
  std::map<long, int> codes;
  owner.Bind(wxEVT_END_PROCESS, [&](wxProcessEvent& event) { codes[event.GetPid()] = event.GetExitCode(); });
  platform::ProcessCommand command;
  command.arguments = {VANTORA_FAKE_WORKLOAD, "--measure", "1:300",         "--measure",
                       "2:200",               "--error",   "a,,c,d",        "--records",
                       dir.PathText() + "/records", "--logger", dir.PathText() + "/logger",
                       "--stamp", dir.PathText() + "/stamp", "--exit", "5"};
  const long pid = launcher.Launch(command, &owner, 1).pid;
  ASSERT_GT(pid, 1);
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return codes.count(pid) > 0; }, std::chrono::seconds(10)));
  EXPECT_EQ(codes[pid], 5);

  // --measure 1:300 becomes op1 with the fields 1 and 300, and the error's fields are kept as
  // given.
  const std::string expected =
      "MEASURE,fake_workload,op1,1,300\nMEASURE,fake_workload,op2,2,200\nERROR,a,,c,d\n";
  EXPECT_EQ(dir.ReadFile("records"), expected);
  EXPECT_EQ(dir.ReadFile("logged"), expected);
  const std::string stamp = dir.ReadFile("stamp");
  EXPECT_EQ(stamp.rfind("start ", 0), 0u) << stamp;
  EXPECT_NE(stamp.find("\nend "), std::string::npos) << stamp;
}

}  // namespace
