#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::FreeLoopbackPort;

// Something that is not a file where the harness state file belongs stops
// the real server's start, unattended as after a reboot: it says why and
// ends, and what is there stays.
TEST(ServerStartRefusalTest, FolderInPlaceOfTheHarnessStateStopsTheStart) {
  testing_support::TempBenchmarkDir folder;
  ASSERT_TRUE(folder.WriteFile("bin/harstate.xml/inside", "kept"));
  const unsigned short port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const int status = testing_support::RunProgram(
      {{"timeout", "300", VANTORA_SERVER_PROGRAM},
       {"VANTORA_UNATTENDED=1", "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port),
        "VANTORA_MACHINE_CONTROL=record:" + folder.File("machine-control.log")},
       folder.File("server-output")});
  const std::string output = folder.ReadFile("server-output");
  EXPECT_EQ(status, 255) << output;
  EXPECT_NE(output.find("/bin/harstate.xml is not a file"), std::string::npos) << output;
  EXPECT_NE(output.find("ServerApp::OnInit: problem with harness state file"), std::string::npos) << output;
  EXPECT_EQ(folder.ReadFile("bin/harstate.xml/inside"), "kept");
  EXPECT_EQ(folder.ReadFile("machine-control.log"), "");
}

// A benchmark folder the server cannot take as one folder, whatever its
// current folder, or one that holds a control character, is refused as the
// benchmark program refuses it: the server says so on one line and ends
// before it claims, cleans or listens anywhere.
TEST(ServerStartRefusalTest, EmptyRelativeOrUndecodableBenchmarkFolderStopsTheStart) {
  testing_support::TempBenchmarkDir folder;
  const unsigned short port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const struct {
    const char* name;
    std::string value;
    std::string reason;
  } cases[] = {
      {"empty", "", "Environment variable BENCHMARK_DIR not defined, please reinstall benchmark"},
      {"relative", "relative-bench", "is the relative path \"relative-bench\""},
      {"dot", ".", "is the relative path \".\""},
      {"not UTF-8", folder.File("bench-\xff\xfe"), "is not valid UTF-8"},
      {"line break", folder.Path() + "\n07:00:00: FORGED",
       "is \"" + folder.Path() + "\\n07:00:00: FORGED\", which holds a line break or another control character"},
      {"escape", folder.Path() + "/\x1b[2J", "is \"" + folder.Path() + "/\\x1B[2J\", which holds a line break"},
      {"carriage return", folder.Path() + "\r", "is \"" + folder.Path() + "\\r\", which holds a line break"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const int status = testing_support::RunProgram(
        {{"timeout", "300", VANTORA_SERVER_PROGRAM},
         {"BENCHMARK_DIR=" + test.value, "VANTORA_UNATTENDED=1",
          "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port),
          "VANTORA_MACHINE_CONTROL=record:" + folder.File("machine-control.log")},
         folder.File("server-output")});
    const std::string output = folder.ReadFile("server-output");
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(status, 124) << output;
    EXPECT_NE(output.find(test.reason), std::string::npos) << output;
    EXPECT_EQ(output.find("\n07:00:00: FORGED"), std::string::npos) << output;
    EXPECT_EQ(output.find_first_of("\r\x1b"), std::string::npos) << output;
    EXPECT_EQ(output.find("listening on"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists("relative-bench"));
  }
}

}  // namespace
