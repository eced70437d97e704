// The real harness server ended from outside: its display ends under it in
// the middle of a remote run (a log-out), or a termination signal comes
// while one of its boxes waits. Either way it ends within seconds and
// leaves nothing of the run: no script running, no plain workload, no
// harness state.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ClientMessage.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"

#include "tests/common/SocketMessageFixture.h"
#include "tests/kill/ProgramProcess.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignalDisposition.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramProcess;

constexpr char kServerTitle[] = "Tovix Vantora 2012 Server 1.0.2.128";
// The workload the sample plan decrypts on the server for its run, below
// the test's folder.
constexpr char kServerProtected[] = "server-machine/benchmark/Scenarios/Compile/workload.c";

// Polls `condition` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool AwaitCondition(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
  }
  return true;
}

// A machine with the harness server: the sample benchmark folder, the
// server program and the libraries beside it, and a free loopback port.
class ServerEndingTest : public testing::Test {
 protected:
  void SetUp() override {
    serverDir_ = folder_.File("server-machine/benchmark");
    fs::create_directories(serverDir_);
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(serverDir_));
    encryptedProtected_ = folder_.ReadFile(kServerProtected);
    ASSERT_FALSE(encryptedProtected_.empty());
    const std::string program = folder_.File("server-machine/program");
    fs::create_directories(program);
    fs::copy_file(VANTORA_SERVER_PROGRAM, program + "/Vantora 2012 Server");
    for (const char* library : {VANTORA_HALDRIN, VANTORA_HALDRIN_LOG, VANTORA_SIW})
      fs::create_symlink(library, program + "/" + fs::path(library).filename().string());
    port_ = testing_support::FreeLoopbackPort();
    ASSERT_NE(port_, 0);
  }

  void TearDown() override { ProgramProcess::KillProcessesWithBenchmarkDir(serverDir_); }

  // Starts the server with `settings` ("NAME=value") before it, and waits
  // until it listens.
  std::unique_ptr<ProgramProcess> StartServer(const std::vector<std::string>& settings) {
    ProgramProcess::Arguments command = {"env", "BENCHMARK_DIR=" + serverDir_,
                                         "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port_)};
    command.insert(command.end(), settings.begin(), settings.end());
    command.push_back(folder_.File("server-machine/program/Vantora 2012 Server"));
    auto server = std::make_unique<ProgramProcess>(command, folder_.File("server-output"));
    EXPECT_TRUE(server->Started());
    EXPECT_TRUE(AwaitCondition([&] { return testing_support::IsListening(port_); }, std::chrono::minutes(2)))
        << folder_.ReadFile("server-output");
    return server;
  }

  // The running processes of the server's benchmark folder, the server
  // included, whose command line holds `text`.
  std::vector<pid_t> ServerProcessesRunning(const std::string& text) const {
    std::vector<pid_t> found;
    for (const pid_t pid : ProgramProcess::ProcessesWithBenchmarkDir(serverDir_)) {
      std::string command = testing_support::ReadProcEntry(pid, "cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (command.find(text) != std::string::npos) found.push_back(pid);
    }
    return found;
  }

  testing_support::TempBenchmarkDir folder_;
  std::string serverDir_;
  std::string encryptedProtected_;
  unsigned short port_ = 0;
};

// The server's X server ends while a remote run of the sample plan has the
// workload decrypted and a script of it running (the benchmark program, the
// controller, has a display of its own): the server halts the request,
// ends the script, puts the workload back, removes its harness state and
// ends with status 1, as the benchmark program ends when its display goes.
TEST_F(ServerEndingTest, DisplayEndMidRunPutsTheRunBackBeforeTheServerEnds) {
  testing_support::OwnXServer display(folder_.File("xvfb-output"));
  const std::string number = display.WaitForDisplay();
  ASSERT_FALSE(number.empty()) << folder_.ReadFile("xvfb-output");
  std::unique_ptr<ProgramProcess> server = StartServer({"DISPLAY=" + number});

  // The controller works in a benchmark folder of its own.
  ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
  const std::string programDir = folder_.File("program");
  ASSERT_TRUE(testing_support::InstallProgramFolder(programDir, testing_support::BuiltProgram{VANTORA_PROGRAM, "", ""},
                                                    "exit 0\n"));
  testing_support::ChildProgram controller;
  ASSERT_TRUE(controller.Start({{programDir + "/Vantora 2012", "-a", "127.0.0.1", "-p", "Remote", "-i", "1", "-n"},
                                {"VANTORA_HARNESS_PORT=" + std::to_string(port_), "VANTORA_UNATTENDED=1"},
                                folder_.File("program-output")}));
  const fs::path harnessState = serverDir_ + "/bin/harstate.xml";
  const auto scriptRunsOnPlainWorkload = [&] {
    return fs::exists(harnessState) && !ServerProcessesRunning("/Scenarios/").empty();
  };
  ASSERT_TRUE(
      AwaitCondition([&] { return scriptRunsOnPlainWorkload() || controller.Ended(); }, std::chrono::minutes(3)))
      << folder_.ReadFile("server-output");
  ASSERT_FALSE(controller.Ended()) << folder_.ReadFile("program-output");
  ASSERT_TRUE(folder_.ReadFile(kServerProtected) != encryptedProtected_) << "the workload is decrypted";

  const auto ended = std::chrono::steady_clock::now();
  display.Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(std::chrono::minutes(1)), 1) << folder_.ReadFile("server-output");
  EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(15));
  const std::string output = folder_.ReadFile("server-output");
  EXPECT_NE(output.find("ServerApp::OnDisplayLost: the display closed"), std::string::npos) << output;
  EXPECT_TRUE(folder_.ReadFile(kServerProtected) == encryptedProtected_) << "the workload is encrypted again";
  EXPECT_FALSE(fs::exists(harnessState)) << output;
  // The script's group was ended before the process went; a script left
  // behind would still run seconds on.
  EXPECT_TRUE(AwaitCondition([&] { return ProgramProcess::ProcessesWithBenchmarkDir(serverDir_).empty(); },
                             std::chrono::seconds(15)))
      << "a script of the run outlived the server";
}

// A shutdown, a log-out or Ctrl+C signals the server while one of its boxes
// waits for a click: File > About, opened with the keys a person would use,
// or the box that tells that the machine refused a reboot a controller
// asked for. The box ends, and the server with it, within seconds and with
// 128 + the signal's number.
TEST_F(ServerEndingTest, SignalWithABoxOpenEndsTheServer) {
  const struct {
    const char* name;
    int signal;
    bool refusal;  // the machine-refused box, else About
  } cases[] = {
      {"About, SIGTERM", SIGTERM, false},
      {"About, SIGHUP", SIGHUP, false},
      {"About, SIGINT", SIGINT, false},
      {"machine refused, SIGTERM", SIGTERM, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // A person's session: boxes wait for their answer.
    std::vector<std::string> settings = {"VANTORA_UNATTENDED=0"};
    if (row.refusal) settings.push_back("VANTORA_MACHINE_CONTROL=deny");
    std::unique_ptr<ProgramProcess> server;
    {
      testing_support::ScopedSignalDisposition defaults({row.signal}, SIG_DFL);
      server = StartServer(settings);
    }
    ASSERT_TRUE(server->Started());
    const std::string box = row.refusal ? "Vantora 2012 Server Error" : "Vantora 2012 Server";
    const auto shown = [&] {
      const std::vector<std::string> titles = server->ShownWindowTitles();
      return std::find(titles.begin(), titles.end(), box) != titles.end();
    };
    socket_testing::ChannelOwner controller;
    std::unique_ptr<ClientMessage> client;
    if (row.refusal) {
      client = std::make_unique<ClientMessage>(&controller.handler, CONTROLLER_CHANNEL_ID,
                                               socket_testing::LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
      controller.channel = client.get();
      ASSERT_TRUE(testing_support::RunLoopUntil([&] { return client->Connect(); }, std::chrono::minutes(1)));
      ASSERT_TRUE(client->Send(MessageData(REQUEST_REBOOT), true, 0));
      ASSERT_TRUE(testing_support::RunLoopUntil(shown, std::chrono::minutes(1))) << folder_.ReadFile("server-output");
    } else {
      // File > About from the keyboard (Alt+F, A), until the box shows.
      ASSERT_TRUE(AwaitCondition(
          [&] {
            testing_support::RunProgram({{"xdotool", "search", "--onlyvisible", "--pid",
                                          std::to_string(server->Pid()), "--name", std::string("^") + kServerTitle,
                                          "windowfocus", "--sync", "%1", "key", "alt+f", "a"},
                                         {},
                                         {}});
            return shown();
          },
          std::chrono::minutes(1)))
          << folder_.ReadFile("server-output");
    }
    const auto signalled = std::chrono::steady_clock::now();
    server->Signal(row.signal);
    EXPECT_EQ(server->WaitForExit(std::chrono::minutes(1)), 128 + row.signal) << folder_.ReadFile("server-output");
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(15));
    controller.channel = nullptr;
  }
}

}  // namespace
