// The real server program at start-up against what another program holds:
// its port, or the benchmark folder; and both programs' clearing of what
// killed writers left in the folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/SignalDisposition.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::ChildProgram;

// A listening socket on 127.0.0.1 at a port of the system's choice.
class BusyPort {
 public:
  BusyPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0) return;
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~BusyPort() { ::close(fd_); }
  unsigned short Port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

std::vector<std::string> Lines(const std::vector<std::string>& command) {
  std::string output;
  testing_support::RunProgramForOutput(command, output);
  std::vector<std::string> lines;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Waits for `program` to end, confirming each message box it shows with
// Return as a person would; the captions of the boxes are noted. False when
// it still runs after two minutes (it is then killed).
bool EndConfirmingBoxes(ChildProgram& program, std::vector<std::string>* captions) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::vector<std::string> seen;
  while (!program.Ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      program.Kill();
      return false;
    }
    for (const std::string& window : Lines({"xdotool", "search", "--onlyvisible", "--pid",
                                            std::to_string(program.Pid()), "--name", " Error$"})) {
      if (std::find(seen.begin(), seen.end(), window) != seen.end()) continue;
      seen.push_back(window);
      // The search also turns up a window whose name only matched for a
      // moment; a box is what still carries an error caption.
      const std::vector<std::string> name = Lines({"xdotool", "getwindowname", window});
      const std::string suffix = " Error";
      if (name.empty() || name.front().size() < suffix.size() ||
          name.front().compare(name.front().size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      captions->push_back(name.front());
      testing_support::RunProgram({{"xdotool", "windowfocus", "--sync", window, "key", "Return"}, {}, {}});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling pace only
  }
  return true;
}

// Starts the real server listening on a loopback port that was free a
// moment ago, its output in the folder's "server-output".
bool StartServerOnAFreePort(testing_support::TempBenchmarkDir& folder, ChildProgram& server, unsigned short& port) {
  port = testing_support::FreeLoopbackPort();
  return port != 0 && server.Start({{VANTORA_SERVER_PROGRAM},
                                    {"VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port)},
                                    folder.File("server-output")});
}

// StartServerOnAFreePort, then waits until the server listens (at most two
// minutes). False when it never did.
bool StartListeningServer(testing_support::TempBenchmarkDir& folder, ChildProgram& server, unsigned short& port) {
  if (!StartServerOnAFreePort(folder, server, port)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!testing_support::IsListening(port) && std::chrono::steady_clock::now() < deadline && !server.Ended())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  return testing_support::IsListening(port);
}

// An address the server cannot listen on (another program's port, an
// address of no interface here): the server says where and why, in a box
// that a person confirms or, unattended, on its standard error output, and
// ends with its failure status, without crashing on the way out.
TEST(ServerStartTest, AddressItCannotListenOnIsToldAndEndsTheServer) {
  testing_support::TempBenchmarkDir folder;
  BusyPort busy;
  ASSERT_NE(busy.Port(), 0);
  const std::string taken = std::to_string(busy.Port());
  const struct {
    const char* name;
    std::string listen;
    bool unattended;
    std::string text;  // of the box
  } cases[] = {
      {"a taken port", "127.0.0.1:" + taken, false, ""},
      {"a taken port, unattended", "127.0.0.1:" + taken, true,
       "Vantora 2012 Server Error: Unable to listen on 127.0.0.1 port " + taken + ": Address already in use"},
      // A documentation address, on no interface of this machine.
      {"an address of no interface, unattended", "192.0.2.1:" + taken, true,
       "Vantora 2012 Server Error: Unable to listen on 192.0.2.1 port " + taken + ": Cannot assign requested address"},
  };
  for (const auto& row : cases) {
    ChildProgram server;
    std::vector<std::string> environment{"VANTORA_SERVER_LISTEN=" + row.listen};
    if (row.unattended) environment.push_back("VANTORA_UNATTENDED=1");
    ASSERT_TRUE(server.Start({{VANTORA_SERVER_PROGRAM}, environment, folder.File("server-output")})) << row.name;
    std::vector<std::string> captions;
    ASSERT_TRUE(EndConfirmingBoxes(server, &captions)) << row.name << "\n" << folder.ReadFile("server-output");
    const std::string output = folder.ReadFile("server-output");
    EXPECT_EQ(server.Ending(), "exit status 255") << row.name << "\n" << output;
    EXPECT_NE(output.find("ServerApp::OnInit: server connection failed"), std::string::npos) << row.name << "\n"
                                                                                           << output;
    if (row.unattended) {
      EXPECT_TRUE(captions.empty()) << row.name;
      EXPECT_NE(output.find(row.text), std::string::npos) << row.name << "\n" << output;
    } else {
      EXPECT_EQ(captions, std::vector<std::string>{"Vantora 2012 Server Error"}) << row.name;
    }
  }
}

// The server works in a benchmark folder: the benchmark program, started on
// the same folder in another session, refuses to start and says who holds
// it, and the server goes on.
TEST(ServerStartTest, BenchmarkProgramOnTheServersFolderRefusesToStart) {
  testing_support::TempBenchmarkDir folder;
  ChildProgram server;
  unsigned short port = 0;
  ASSERT_TRUE(StartServerOnAFreePort(folder, server, port));
  // The server claims the folder before it looks at anything in it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (folder.ReadFile("server-output").find("Vantora 2012 Server 1.0.2.128 (64) started") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline && !server.Ended())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling pace only
  ASSERT_FALSE(server.Ended()) << folder.ReadFile("server-output");

  ChildProgram benchmark;
  ASSERT_TRUE(benchmark.Start({{VANTORA_PROGRAM},
                               {"XDG_RUNTIME_DIR=" + folder.File("other-session"),
                                "VANTORA_MACHINE_CONTROL=record:" + folder.File("machine-control.log")},
                               folder.File("benchmark-output")}));
  std::vector<std::string> captions;
  ASSERT_TRUE(EndConfirmingBoxes(benchmark, &captions)) << folder.ReadFile("benchmark-output");
  EXPECT_EQ(benchmark.Ending(), "exit status 255") << folder.ReadFile("benchmark-output");
  EXPECT_EQ(captions, std::vector<std::string>{"Vantora 2012 Error"});
  EXPECT_NE(folder.ReadFile("benchmark-output").find("is in use by Vantora 2012 Server"), std::string::npos)
      << folder.ReadFile("benchmark-output");
  EXPECT_FALSE(server.Ended()) << "the server goes on\n" << folder.ReadFile("server-output");
  server.Kill();
}

// A second server started in the same session, on another folder and port,
// says why it ends on its standard error output, whether or not anyone
// watches the screen, and ends with the refusal status without listening;
// the first one goes on.
TEST(ServerStartTest, SecondServerInTheSessionSaysWhyItEnds) {
  testing_support::TempBenchmarkDir folder;
  ChildProgram first;
  unsigned short port = 0;
  ASSERT_TRUE(StartListeningServer(folder, first, port)) << folder.ReadFile("server-output");
  testing_support::TempBenchmarkDir other;
  for (const bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "attended");
    const unsigned short secondPort = testing_support::FreeLoopbackPort();
    ASSERT_NE(secondPort, 0);
    std::vector<std::string> environment{"BENCHMARK_DIR=" + other.Path(),
                                         "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(secondPort)};
    if (unattended) environment.push_back("VANTORA_UNATTENDED=1");
    ChildProgram second;
    ASSERT_TRUE(second.Start({{VANTORA_SERVER_PROGRAM}, environment, other.File("server-output")}));
    std::vector<std::string> captions;
    ASSERT_TRUE(EndConfirmingBoxes(second, &captions)) << other.ReadFile("server-output");
    EXPECT_EQ(second.Ending(), "exit status 255");
    EXPECT_EQ(other.ReadFile("server-output"),
              "Vantora 2012 Server: Vantora 2012 Server is already running in this session: its window is brought to "
              "the front, and this start ends\n");
    EXPECT_TRUE(captions.empty());
    EXPECT_FALSE(testing_support::IsListeningAnywhere(secondPort));
  }
  EXPECT_FALSE(first.Ended()) << "the first server goes on\n" << folder.ReadFile("server-output");
  EXPECT_TRUE(testing_support::IsListening(port));
  first.Kill();
}

// A shutdown's SIGTERM, a session's SIGHUP, and Ctrl+C or Ctrl+\ in the
// terminal it was started from end the server through its own exit: the
// harness halts and the program leaves with 128 + the signal's number, as
// the benchmark program does, instead of dying by the signal.
TEST(ServerStartTest, TerminationSignalEndsTheServerThroughItsExit) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    testing_support::TempBenchmarkDir folder;
    ChildProgram server;
    unsigned short port = 0;
    {
      testing_support::ScopedSignalDisposition defaults({signal}, SIG_DFL);
      ASSERT_TRUE(StartListeningServer(folder, server, port)) << folder.ReadFile("server-output");
    }
    server.Signal(signal);
    std::vector<std::string> captions;
    ASSERT_TRUE(EndConfirmingBoxes(server, &captions)) << folder.ReadFile("server-output");
    EXPECT_EQ(server.Ending(), "exit status " + std::to_string(128 + signal)) << folder.ReadFile("server-output");
    EXPECT_TRUE(captions.empty());
  }
}

// Writers killed before they finished left their temporary files beside
// the files of both programs: in bin/, in a run's folder and in its error
// folders. Each program takes them away at start, and only them: a name of
// another form, a folder or a link of that name, and whatever lies behind a
// link to a folder stay.
TEST(ServerStartTest, BothProgramsRemoveWriterLeftoversAtStart) {
  namespace fs = std::filesystem;
  const std::string run = "Results/Run-2026-01-01 10.00";
  const std::string error = run + "/Errors/2026-01-01 10.05";
  const std::vector<std::string> leftovers = {
      "bin/workload-groups.txt.tmp.123.4",
      "bin/ctrstate.xml.tmp.9.1",
      "bin/harstate.xml.tmp.9.2",
      run + "/Run.fdr.tmp.5.6",
      error + "/applog.txt.tmp.7.8",
      error + "/error.jpg.tmp.7.9",
  };
  const std::vector<std::string> kept = {
      "bin/notes.tmp.x.1",
      run + "/.tmp.1.2",
      run + "/Run.fdr.tmp.5",
      error + "/applog.txt",
      "outside/other.txt.tmp.1.2",
      "Results/linked/Run.fdr.tmp.3.4",
  };
  const struct {
    const char* name;
    bool server;
  } programs[] = {{"Vantora 2012", false}, {"Vantora 2012 Server", true}};
  for (const auto& program : programs) {
    SCOPED_TRACE(program.name);
    testing_support::TempBenchmarkDir folder;
    for (const std::string& file : leftovers) ASSERT_TRUE(folder.WriteFile(file, "half"));
    for (const std::string& file : kept) ASSERT_TRUE(folder.WriteFile(file, "kept"));
    fs::create_directories(folder.File(error + "/folder.txt.tmp.1.2"));
    fs::create_symlink(folder.File("outside/other.txt.tmp.1.2"), folder.File(error + "/link.txt.tmp.1.2"));
    // Results/linked is a link to a folder outside the results.
    fs::rename(folder.File("Results/linked"), folder.File("outside/linked"));
    fs::create_directory_symlink(folder.File("outside/linked"), folder.File("Results/linked"));

    ChildProgram started;
    if (program.server) {
      unsigned short port = 0;
      ASSERT_TRUE(StartListeningServer(folder, started, port)) << folder.ReadFile("server-output");
      started.Signal(SIGTERM);
    } else {
      // The usage listing ends the program once start-up has cleared the
      // folder; unattended, it goes to the output instead of a box.
      ASSERT_TRUE(started.Start({{VANTORA_PROGRAM, "-h"},
                                 {"VANTORA_UNATTENDED=1",
                                  "VANTORA_MACHINE_CONTROL=record:" + folder.File("machine-control.log")},
                                 folder.File("benchmark-output")}));
    }
    std::vector<std::string> captions;
    ASSERT_TRUE(EndConfirmingBoxes(started, &captions));
    for (const std::string& file : leftovers) EXPECT_FALSE(fs::exists(folder.File(file))) << file;
    for (const std::string& file : kept) EXPECT_EQ(folder.ReadFile(file), "kept") << file;
    EXPECT_TRUE(fs::is_directory(folder.File(error + "/folder.txt.tmp.1.2")));
    EXPECT_TRUE(fs::is_symlink(folder.File(error + "/link.txt.tmp.1.2")));
  }
}

}  // namespace
