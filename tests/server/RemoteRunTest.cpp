#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/font.h>

#include "common/ClientMessage.h"
#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "common/WireFrame.h"
#include "common/Xml2Document.h"
#include "controller/ResultsFile.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/standalone/ScreenInput.h"
#include "tests/standalone/WindowManager.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/OwnNetworkNamespace.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SampleTree.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::FreeLoopbackPort;
using testing_support::IsListening;
using testing_support::IsListeningAnywhere;

namespace fs = std::filesystem;
using socket_testing::ChannelOwner;
using socket_testing::LoopbackAddress;
using socket_testing::RawClient;
using testing_support::RunLoopUntil;

constexpr std::chrono::seconds kProgramLimit(300);

using Words = std::vector<std::string>;
using namespace std::string_literals;

// The record of `type` that reached `owner`, awaited up to the programs'
// limit; nullptr when none came.
const MessageData* AwaitRecord(const ChannelOwner& owner, uint32_t type) {
  const MessageData* found = nullptr;
  RunLoopUntil(
      [&] {
        for (const MessageData& record : owner.records)
          if (record.GetType() == type) found = &record;
        return found != nullptr;
      },
      kProgramLimit);
  return found;
}

// The signed text of a scenario named `name` whose one script, `script`
// (XML text), runs in its initialize section; empty when it could not be
// signed.
wxString SignedScenario(const std::string& name, int timeout, const std::string& script,
                        const std::string& rootAttributes = "", const std::string& before = "") {
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario" + rootAttributes + ">" + before +
                           "<name>" + name +
                           "</name><version>1.0</version><timeout>" + std::to_string(timeout) +
                           "</timeout><miniters>1</miniters><opcount>0</opcount><calibration>1</calibration>"
                           "<initialize><script>" + script + "</script></initialize>"
                           "<scripts/><verify/><security/></scenario>\n";
  ConfigFile scenario;
  const bool signedText =
      scenario.Load(wxString::FromUTF8(text), "scenario") && scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString());
  EXPECT_TRUE(signedText) << text;
  return signedText ? scenario.GetDocument()->ToString(true) : wxString();
}

// A program of ours as a process of its own. When the test is done with it,
// it is asked to end (SIGTERM) and killed only when it does not; the event
// loop runs while it is waited for.
class OurProgram {
 public:
  OurProgram() = default;
  ~OurProgram() { Stop(); }
  OurProgram(const OurProgram&) = delete;
  OurProgram& operator=(const OurProgram&) = delete;

  bool Start(const testing_support::ProgramCommand& command) { return process_.Start(command); }
  // Whether it ended within `limit`; its exit status then.
  bool WaitForExit(std::chrono::milliseconds limit) {
    return RunLoopUntil([&] { return process_.Ended(); }, limit);
  }
  bool IsRunning() { return process_.Pid() > 0 && !process_.Ended(); }
  pid_t Pid() const { return process_.Pid(); }
  int ExitCode() const { return process_.ExitCode(); }
  // Killed at once, as a crash or a power cut would end it.
  void Kill() { process_.Kill(); }
  void Stop() {
    if (!IsRunning()) return;
    process_.Signal(SIGTERM);
    if (!WaitForExit(std::chrono::seconds(60))) process_.Kill();
  }

 private:
  testing_support::ChildProgram process_;
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The running processes whose command line holds `text`.
std::vector<long> ProcessesRunning(const std::string& text) {
  std::vector<long> found;
  std::error_code error;
  for (auto entry = fs::directory_iterator("/proc", error); !error && entry != fs::end(entry);
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    std::string command = testing_support::ReadProcEntry(pid, "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.find(text) != std::string::npos && testing_support::IsAlive(pid)) found.push_back(pid);
  }
  return found;
}

// The harness server and the benchmark program as two real processes on
// loopback, each with a benchmark folder of its own, as on two machines.
class RemoteRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(folder_.Path()));
    programDir_ = folder_.File("program");
    ASSERT_TRUE(
        testing_support::InstallProgramFolder(programDir_, testing_support::BuiltProgram{VANTORA_PROGRAM, "", ""}, "exit 0\n"));

    serverRoot_ = folder_.File("server-machine");
    fs::create_directories(serverRoot_ + "/benchmark");
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(serverRoot_ + "/benchmark"));
    fs::create_directories(serverRoot_ + "/program");
    fs::copy_file(VANTORA_SERVER_PROGRAM, serverRoot_ + "/program/Vantora 2012 Server");
    for (const char* library : {VANTORA_HALDRIN, VANTORA_HALDRIN_LOG, VANTORA_SIW})
      fs::create_symlink(library, serverRoot_ + "/program/" + fs::path(library).filename().string());
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
  }

  // Starts the server listening on loopback with `arguments`, and waits
  // until it listens.
  void StartServer(const Words& arguments = Words()) {
    ASSERT_TRUE(server_.Start(ServerCommand("127.0.0.1:" + std::to_string(port_), arguments)));
    ASSERT_TRUE(RunLoopUntil([&] { return IsListening(port_) || !server_.IsRunning(); }, kProgramLimit));
    ASSERT_TRUE(server_.IsRunning()) << folder_.ReadFile("server-output");
  }

  testing_support::ProgramCommand ServerCommand(const std::string& listen, const Words& arguments) const {
    testing_support::ProgramCommand command;
    command.arguments = {serverRoot_ + "/program/Vantora 2012 Server"};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    command.environment = {"BENCHMARK_DIR=" + serverRoot_ + "/benchmark", "VANTORA_SERVER_LISTEN=" + listen,
                           std::string("http_proxy=") + kProxy};
    command.outputFile = folder_.File("server-output");
    return command;
  }

  // Signs the plan whose measure list is `measure` and saves it as the
  // benchmark program's aggregation file.
  static bool WritePlan(const std::string& measure) {
    return testing_support::WriteShortPlan(measure, {"DA", "DV"});
  }

  // The results file of the benchmark program's run of `project`; empty
  // when there is none.
  fs::path FindResultsFile(const std::string& project) const {
    fs::path found;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder_.File("Results"), error);
         !error && entry != fs::end(entry); entry.increment(error))
      if (entry->path().filename() == project + ".fdr") found = entry->path();
    return found;
  }

  // Runs the benchmark program from `program` with `arguments` until it
  // ends, answering each of its message boxes with the Return key as a user
  // would; the captions of the boxes it showed go to `boxes`. Its exit
  // status, or -1 when it did not end.
  int RunBenchmark(const std::string& program, const Words& arguments, std::vector<std::string>* boxes = nullptr) {
    OurProgram benchmark;
    testing_support::ProgramCommand command;
    command.arguments = {program + "/Vantora 2012"};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    command.environment = {"VANTORA_HARNESS_PORT=" + std::to_string(port_)};
    command.outputFile = folder_.File("program-output");
    if (!benchmark.Start(command)) return -1;
    std::vector<std::string> answered;
    const bool ended = RunLoopUntil(
        [&] {
          std::string list;
          testing_support::RunProgramForOutput(
              {"xdotool", "search", "--onlyvisible", "--name", "^Vantora 2012( Error| Warning)?$"}, list);
          std::istringstream lines(list);
          std::string window;
          while (std::getline(lines, window)) {
            if (window.empty() || window.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string caption;
            testing_support::RunProgramForOutput({"xdotool", "getwindowname", window}, caption);
            if (std::find(answered.begin(), answered.end(), window) == answered.end()) {
              answered.push_back(window);
              if (boxes != nullptr) boxes->push_back(caption);
            }
            testing_support::RunProgram({{"xdotool", "windowfocus", "--sync", window, "key", "Return"}, {}, {}});
          }
          return !benchmark.IsRunning();
        },
        kProgramLimit);
    if (!ended) return -1;
    return benchmark.ExitCode();
  }

  // A plan of one quick scenario, its preparation and then its measured
  // script, in both benchmark folders. The controller sends the scenario, so
  // its copy names `gate`, the file in the server's benchmark folder the
  // measured script waits for. The path of the server's measured script, or
  // "" when a file could not be written.
  std::string WriteQuickRun(const std::string& gate) {
    const std::string quick = testing_support::kQuickScenario;
    if (!testing_support::WriteQuickScenario(serverRoot_ + "/benchmark") ||
        !testing_support::WriteQuickScenario(folder_.Path(), gate) ||
        !WritePlan("<scenario section=\"initialize\" group=\"DA\">" + quick +
                   "</scenario><scenario section=\"scripts\" group=\"DA\">" + quick + "</scenario>"))
      return std::string();
    return serverRoot_ + "/benchmark/Scenarios/Quick/quick.sh";
  }

  // Replaces the first script of the sort scenario, in the benchmark
  // folder of the program and of the server, by one that fails with a
  // script error whose texts hold "%%".
  void MakeSortFail() {
    const std::string script =
        "#!/bin/sh\n. \"$(dirname \"$0\")/../common/measure.sh\"\n"
        "\"$HALDRIN_LOG\" ERROR sort 3000 \"disk 100%% full\" \"na\xc3\xafve %%PATH%% \xc3\xa9\"\nexit 255\n";
    for (const std::string& root : {folder_.Path(), serverRoot_ + "/benchmark"}) {
      std::ofstream file(root + "/Scenarios/Sort/prepare.sh", std::ios::binary | std::ios::trunc);
      file << script;
    }
  }

  // Starts the program with a one-pass run of `project` against `harness`,
  // a peer of the test's own, and takes the settings request it sends
  // first.
  void StartAgainstPeer(socket_testing::RawPeer& harness, OurProgram& benchmark, const std::string& project) {
    testing_support::ProgramCommand command;
    command.arguments = {programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", project, "-i", "1", "-n"};
    command.environment = {"VANTORA_HARNESS_PORT=" + std::to_string(harness.Port()), "VANTORA_UNATTENDED=1",
                           "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine.log")};
    command.outputFile = folder_.File("program-output");
    ASSERT_TRUE(benchmark.Start(command));
    ASSERT_TRUE(RunLoopUntil([&] { return harness.Accept() || !benchmark.IsRunning(); }, kProgramLimit))
        << folder_.ReadFile("program-output");
    ASSERT_TRUE(benchmark.IsRunning()) << folder_.ReadFile("program-output");
    ASSERT_EQ(harness.ReadFrame().rfind("4121%%", 0), 0u) << "the settings request";
  }

  // Credentials and a path that the system description must not carry.
  static constexpr char kProxy[] = "http://alice:S3cret%%Pw@p:8080/%%a";
  testing_support::TempBenchmarkDir folder_;
  std::string programDir_;
  std::string serverRoot_;
  unsigned short port_ = 0;
  OurProgram server_;
};

// A run of every kind of step through the server: the system description
// and one scenario from its security check to its encrypt step.
TEST_F(RemoteRunTest, RunThroughTheServerCompletesDespiteAStrayConnection) {
  const std::string compile = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
  ASSERT_TRUE(testing_support::WriteShortPlan(
      "<systeminfo/><security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" + compile +
          "</decrypt><scenario section=\"initialize\" group=\"DV\">" + compile +
          "</scenario><checkpoint/><iteration><checkpoint/><scenario section=\"scripts\" group=\"DV\">" + compile +
          "</scenario></iteration><scenario section=\"verify\" group=\"DV\">" + compile + "</scenario><encrypt group=\"DV\">" +
          compile + "</encrypt>",
      {"DV"}));
  StartServer();
  OurProgram benchmark;
  ASSERT_TRUE(benchmark.Start({{programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", "Remote", "-i", "1", "-n", "-v"},
                               {"VANTORA_HARNESS_PORT=" + std::to_string(port_)},
                               folder_.File("program-output")}));

  // Once the first results file is saved the controller is served: a port
  // probe comes and goes, and another stays until the server closes it.
  const fs::path results = folder_.File("Results");
  const auto findResultsFile = [&] {
    fs::path found;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(results, error); !error && entry != fs::end(entry);
         entry.increment(error))
      if (entry->path().extension() == ".fdr") found = entry->path();
    return found;
  };
  ASSERT_TRUE(RunLoopUntil([&] { return !findResultsFile().empty() || !benchmark.IsRunning(); }, kProgramLimit));
  {
    RawClient probe(port_);
    EXPECT_TRUE(probe.IsConnected());
  }
  RawClient lingering(port_);
  EXPECT_TRUE(lingering.SeesClosed(kProgramLimit));

  ASSERT_TRUE(benchmark.WaitForExit(kProgramLimit)) << "the run did not end";
  EXPECT_EQ(benchmark.ExitCode(), 0) << folder_.ReadFile("program-output");
  EXPECT_TRUE(server_.IsRunning()) << folder_.ReadFile("server-output");

  const fs::path resultsFile = findResultsFile();
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  const std::string log = ReadText(resultsFile.parent_path() / "applog.txt");
  ResultsFile read;
  ASSERT_TRUE(read.Read(wxString::FromUTF8(resultsFile.string()), true)) << "signature or schema: " << log;
  EXPECT_EQ(read.GetErrorCode(), 0) << log;
  EXPECT_EQ(read.GetResults().size(), 1u) << log;
  for (const auto& result : read.GetResults()) EXPECT_GT(result->GetScore(), 0.0) << log;
  EXPECT_GT(read.GetOverallScore(), 0.0) << log;
  const std::string resultsText = ReadText(resultsFile);
  EXPECT_NE(resultsText.find("http=http://p:8080<"), std::string::npos) << "the server's proxy";
  EXPECT_EQ(resultsText.find("S3cret"), std::string::npos) << "the proxy's password left the server";
  EXPECT_EQ(resultsText.find("alice"), std::string::npos) << "the proxy's user left the server";

  // The server's log reached the controller and its log.
  EXPECT_NE(log.find(": Server: Harness::SetOptions: running in VERBOSE mode"), std::string::npos) << log;
  EXPECT_NE(log.find("Server: ServerMessage::Refuse: a controller from 127.0.0.1 is refused"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Lost connection"), std::string::npos) << log;
}

// A controller that asks for debug mode and sends a scenario without a
// signature whose script leaves a mark: only a server started with the
// switch runs it.
TEST_F(RemoteRunTest, DebugModeFromTheNetworkNeedsTheServersSwitch) {
  const std::string mark = folder_.File("script-ran");
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Unsigned</name><version>1.0</version>"
      "<timeout>60</timeout><miniters>1</miniters><opcount>0</opcount><calibration>1</calibration>"
      "<initialize><script>/usr/bin/touch \"" + mark + "\"</script></initialize><scripts/><verify/>"
      "<security/></scenario>\n";
  struct Case {
    const char* name;
    Words arguments;
    const char* settingsStatus;
    bool runs;
  };
  const Case cases[] = {
      {"by default", {}, "1", false},
      {"with the switch", {"--allow-debug"}, "0", true},
  };
  for (const Case& row : cases) {
    StartServer(row.arguments);
    ChannelOwner controller;
    ClientMessage channel(&controller.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
    controller.channel = &channel;
    ASSERT_TRUE(channel.Connect()) << row.name;
    MessageData settings(REQUEST_SET_OPTIONS);
    settings.SetBool("debug", true);
    settings.SetBool("verbose", true);
    ASSERT_TRUE(channel.Send(settings, true, 0)) << row.name;
    const MessageData* settingsAnswer = AwaitRecord(controller, GetResponseId(REQUEST_SET_OPTIONS));
    ASSERT_NE(settingsAnswer, nullptr) << row.name;
    wxString status;
    settingsAnswer->GetString("status", status);
    EXPECT_EQ(status, row.settingsStatus) << row.name;

    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", wxString::FromUTF8(scenario));
    request.SetString("section", "initialize");
    ASSERT_TRUE(channel.Send(request, true, 0)) << row.name;
    const MessageData* scenarioAnswer = AwaitRecord(controller, GetResponseId(REQUEST_SCENARIO));
    ASSERT_NE(scenarioAnswer, nullptr) << row.name;
    scenarioAnswer->GetString("status", status);
    EXPECT_EQ(status == "0", row.runs) << row.name << ": status " << status;
    EXPECT_EQ(fs::exists(mark), row.runs) << row.name;
    if (!row.runs) {
      bool refusalLogged = false;
      for (const MessageData& record : controller.records) {
        wxString text;
        if (record.GetType() == LOG_MESSAGE_ERROR && record.GetString("msg", text) &&
            text.Contains("Harness::SetOptions: debug mode refused"))
          refusalLogged = true;
      }
      EXPECT_TRUE(refusalLogged) << row.name;
    }

    controller.channel = nullptr;
    channel.Disconnect(-1);
    server_.Stop();
    fs::remove(mark);
  }
}

// A signed scenario that holds "%%" anywhere reaches the server byte for
// byte: its signature holds there and its script runs, with the file name
// it was given.
TEST_F(RemoteRunTest, SignedScenarioHoldingPercentRunsArrivesWhole) {
  StartServer();
  ChannelOwner controller;
  ClientMessage channel(&controller.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
  controller.channel = &channel;
  ASSERT_TRUE(channel.Connect());
  const struct {
    const char* name;
    std::string script;  // {} stands for the file the script makes
    std::string rootAttributes;
    std::string before;  // markup before the scenario's name
  } cases[] = {
      {"text", "/usr/bin/touch \"{}\"", "", ""},
      {"attribute", "/usr/bin/touch \"{}\"", " note=\"50%% off\"", ""},
      {"comment", "/usr/bin/touch \"{}\"", "", "<!-- 100%% sure -->"},
      {"processing instruction", "/usr/bin/touch \"{}\"", "", "<?note 50%% off?>"},
      {"CDATA", "<![CDATA[/usr/bin/touch \"{}\"]]>", "", ""},
      {"CDATA ending in percent", "<![CDATA[/usr/bin/touch \"{}\" 100%]]>", "", "<!--%%-->"},
      {"escape mark", "/usr/bin/touch \"{}\"", " note=\"%!%%!\"", "<?note %!?>"},
  };
  int row = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string made = folder_.File("made-" + std::to_string(++row) + "-50%%!%");
    std::string script = test.script;
    script.replace(script.find("{}"), 2, made);
    const wxString scenario = SignedScenario("Percent", 60, script, test.rootAttributes, test.before);
    ASSERT_FALSE(scenario.empty());
    ASSERT_TRUE(scenario.Contains("%%")) << scenario;
    controller.records.clear();
    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", scenario);
    request.SetString("section", "initialize");
    ASSERT_TRUE(channel.Send(request, true, 0));
    const MessageData* answer = AwaitRecord(controller, GetResponseId(REQUEST_SCENARIO));
    ASSERT_NE(answer, nullptr);
    wxString status;
    answer->GetString("status", status);
    EXPECT_EQ(status, "0") << folder_.ReadFile("server-output");
    EXPECT_TRUE(fs::exists(made));
  }
  controller.channel = nullptr;
}

// The wireless address travels beside the signed scenario, unsigned: a
// signed script that uses it in a shell command runs with a plain address
// and not at all with one that carries a command of its own.
TEST_F(RemoteRunTest, WirelessAddressCannotBendASignedScriptOverThePort) {
  StartServer();
  const std::string said = folder_.File("address-said");
  const std::string injected = folder_.File("injected");
  const wxString scenario = SignedScenario("Address", 60, "/bin/sh -c \"echo $IPADDRESS &gt; '" + said + "'\"");
  ASSERT_FALSE(scenario.empty());

  ChannelOwner controller;
  ClientMessage channel(&controller.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
  controller.channel = &channel;
  ASSERT_TRUE(channel.Connect());
  struct Row {
    const char* name;
    std::string address;
    const char* status;
    const char* said;  // nullptr: the script must not have run
  } rows[] = {
      {"a shell command after the address", "127.0.0.1; touch '" + injected + "'; echo", "1002", nullptr},
      {"an address in backquotes", "`touch '" + injected + "'`", "1002", nullptr},
      {"leading zeros, read as octal by some tools", "01.002.3.4", "1002", nullptr},
      {"a line break after the address", "127.0.0.1\n", "1002", nullptr},
      {"a plain address", "127.0.0.1", "0", "127.0.0.1\n"},
  };
  for (const Row& row : rows) {
    controller.records.clear();
    fs::remove(said);
    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", scenario);
    request.SetString("section", "initialize");
    request.SetString("wirelessipaddress", wxString::FromUTF8(row.address));
    ASSERT_TRUE(channel.Send(request, true, 0)) << row.name;
    const MessageData* answer = AwaitRecord(controller, GetResponseId(REQUEST_SCENARIO));
    ASSERT_NE(answer, nullptr) << row.name;
    wxString status;
    answer->GetString("status", status);
    EXPECT_EQ(status, row.status) << row.name;
    if (row.said != nullptr) {
      EXPECT_EQ(ReadText(said), row.said) << row.name;
    } else {
      EXPECT_FALSE(fs::exists(said)) << row.name;
    }
    EXPECT_FALSE(fs::exists(injected)) << row.name;
  }
  controller.channel = nullptr;
}

// A controller that goes while its request runs: the request is halted, and
// the controller that comes next is served and never gets its answer.
TEST_F(RemoteRunTest, ControllerThatGoesMidRequestLeavesTheServerFree) {
  StartServer();
  const wxString scenario = SignedScenario("Long", 600, "/bin/sleep 600");
  ASSERT_FALSE(scenario.empty());
  const auto hasRecord = [](const ChannelOwner& owner, uint32_t type) {
    for (const MessageData& record : owner.records)
      if (record.GetType() == type) return true;
    return false;
  };

  {
    ChannelOwner first;
    ClientMessage channel(&first.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
    first.channel = &channel;
    ASSERT_TRUE(channel.Connect());
    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", scenario);
    request.SetString("section", "initialize");
    ASSERT_TRUE(channel.Send(request, true, 0));
    // The script runs once the harness reports its status.
    ASSERT_TRUE(RunLoopUntil([&] { return hasRecord(first, MESSAGE_TYPE_STATUS); }, kProgramLimit));
    first.channel = nullptr;
  }

  ChannelOwner next;
  ClientMessage channel(&next.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
  next.channel = &channel;
  // The server may not have seen the first controller go yet and refuse the
  // newcomer; like a controller's reconnect, the newcomer then tries again.
  bool sent = false;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        if (!channel.IsConnected(0)) {
          sent = false;
          if (!channel.Connect()) return false;
        }
        if (!sent) sent = channel.Send(MessageData(REQUEST_CHECKPOINT), true, 0);
        return hasRecord(next, GetResponseId(REQUEST_CHECKPOINT));
      },
      kProgramLimit))
      << folder_.ReadFile("server-output");
  EXPECT_FALSE(hasRecord(next, GetResponseId(REQUEST_SCENARIO)));
  next.channel = nullptr;
}

// A script error whose texts hold "%%" ends a remote run with the code and
// text a local run records, its "%%" written apart: not as a controller
// error that no retry would follow.
TEST_F(RemoteRunTest, ScriptErrorTextHoldingPercentRunsReachesTheResultsAsLocally) {
  MakeSortFail();
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  const std::string localProgram = folder_.File("local-program");
  ASSERT_TRUE(testing_support::InstallProgramFolder(
      localProgram, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  ASSERT_NE(RunBenchmark(localProgram, {"-p", "Local", "-i", "1", "-n", "-d"}), -1);
  StartServer({"--allow-debug"});
  ASSERT_NE(RunBenchmark(programDir_, {"-a", "127.0.0.1", "-p", "Remote", "-i", "1", "-n", "-d"}), -1);

  ResultsFile local;
  ASSERT_TRUE(local.Read(wxString::FromUTF8(FindResultsFile("Local").string()), false))
      << folder_.ReadFile("program-output");
  ResultsFile remote;
  ASSERT_TRUE(remote.Read(wxString::FromUTF8(FindResultsFile("Remote").string()), false))
      << folder_.ReadFile("program-output");
  const wxString localText = local.GetErrorMessage();
  EXPECT_EQ(local.GetErrorCode(), 3000) << localText;
  EXPECT_TRUE(localText.Contains("disk 100%% full")) << localText;
  EXPECT_TRUE(localText.Contains(wxString::FromUTF8("na\xc3\xafve %%PATH%% \xc3\xa9"))) << localText;
  wxString carried = localText;
  carried.Replace("%%", "% %");
  EXPECT_EQ(remote.GetErrorCode(), 3000) << remote.GetErrorMessage();
  EXPECT_EQ(remote.GetErrorMessage(), carried);
  // The server's warning reached the controller's log.
  EXPECT_NE(folder_.ReadFile("program-output")
                .find("Server: MessageData::Serialize: entry \"errormessage\" cannot be carried unchanged"),
            std::string::npos)
      << folder_.ReadFile("program-output");
}

// A controller killed between the decrypt and the encrypt step: the server
// puts the decrypted files back in their encrypted form before it serves
// the next controller, whose run then completes.
TEST_F(RemoteRunTest, ControllerKilledAfterTheDecryptStepLeavesTheServerReadyForTheNextRun) {
  const std::string compile = "%BENCHMARK_DIR%/Scenarios/Compile/Compile.xml";
  ASSERT_TRUE(WritePlan("<security group=\"DV\">" + compile + "</security><decrypt group=\"DV\">" + compile +
                        "</decrypt><scenario section=\"initialize\" group=\"DV\">" + compile +
                        "</scenario><checkpoint/><iteration><scenario section=\"scripts\" group=\"DV\">" + compile +
                        "</scenario></iteration><encrypt group=\"DV\">" + compile + "</encrypt>"));
  const fs::path serverBenchmark = serverRoot_ + "/benchmark";
  const fs::path stateFile = serverBenchmark / "bin" / "harstate.xml";
  const fs::path workload = serverBenchmark / "Scenarios" / "Compile" / "workload.c";
  const std::string encrypted = ReadText(workload);
  ASSERT_FALSE(encrypted.empty());
  StartServer();

  {
    OurProgram first;
    ASSERT_TRUE(first.Start({{programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", "Killed", "-i", "1", "-n"},
                             {"VANTORA_HARNESS_PORT=" + std::to_string(port_)},
                             folder_.File("program-output")}));
    ASSERT_TRUE(RunLoopUntil([&] { return fs::exists(stateFile) || !first.IsRunning(); }, kProgramLimit));
    ASSERT_TRUE(first.IsRunning()) << folder_.ReadFile("program-output");
    first.Kill();
  }
  ASSERT_TRUE(RunLoopUntil([&] { return !fs::exists(stateFile); }, kProgramLimit)) << folder_.ReadFile("server-output");
  EXPECT_EQ(ReadText(workload), encrypted);

  // The killed program's own state would make the next start resume it.
  fs::remove(folder_.File("bin/ctrstate.xml"));
  EXPECT_EQ(RunBenchmark(programDir_, {"-a", "127.0.0.1", "-p", "Next", "-i", "1", "-n"}), 0)
      << folder_.ReadFile("program-output");
  ResultsFile next;
  ASSERT_TRUE(next.Read(wxString::FromUTF8(FindResultsFile("Next").string()), true))
      << folder_.ReadFile("program-output");
  EXPECT_EQ(next.GetErrorCode(), 0) << next.GetErrorMessage();
  EXPECT_EQ(next.GetResults().size(), 1u);
  EXPECT_TRUE(server_.IsRunning());
  EXPECT_FALSE(fs::exists(stateFile));
  EXPECT_EQ(ReadText(workload), encrypted);
}

// A server killed with SIGKILL while a workload script waits: the script
// outlives it, and would record its measurement into the next run's store.
// The restarted server ends it first and says so, and the next run
// completes with its own record alone in the store.
TEST_F(RemoteRunTest, ServerKilledDuringAScriptLeavesNothingRunningIntoTheNextRun) {
  const std::string serverBenchmark = serverRoot_ + "/benchmark";
  // The measured script waits for its gate: the killed run's for "first",
  // the next run's for "next".
  const std::string script = WriteQuickRun("first");
  ASSERT_FALSE(script.empty());
  // However the test ends, no script of its server outlives it.
  struct ScriptsEnd {
    const std::string& script;
    ~ScriptsEnd() {
      for (long pid : ProcessesRunning(script))
        if (pid > 1) kill(static_cast<pid_t>(pid), SIGKILL);
    }
  } scriptsEnd{script};
  const auto startRun = [&](OurProgram& program, const std::string& project) {
    return program.Start({{programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", project, "-i", "1", "-n"},
                          {"VANTORA_HARNESS_PORT=" + std::to_string(port_)},
                          folder_.File("program-output")});
  };
  StartServer();

  std::vector<long> left;
  {
    OurProgram first;
    ASSERT_TRUE(startRun(first, "First"));
    ASSERT_TRUE(RunLoopUntil([&] { return !(left = ProcessesRunning(script)).empty() || !first.IsRunning(); },
                             kProgramLimit));
    ASSERT_FALSE(left.empty()) << folder_.ReadFile("program-output");
    server_.Kill();
    ASSERT_TRUE(first.WaitForExit(kProgramLimit));
  }
  // Whether a script of the killed run still runs.
  const auto leftRunning = [&] {
    const std::vector<long> running = ProcessesRunning(script);
    return std::any_of(left.begin(), left.end(),
                       [&](long pid) { return std::find(running.begin(), running.end(), pid) != running.end(); });
  };
  ASSERT_TRUE(leftRunning()) << "the script ended with the server";

  fs::remove(folder_.File("bin/ctrstate.xml"));
  StartServer();
  EXPECT_TRUE(RunLoopUntil([&] { return !leftRunning(); })) << folder_.ReadFile("server-output");
  const std::string said = folder_.ReadFile("server-output");
  EXPECT_TRUE(std::regex_search(said, std::regex("ServerApp::OnInit: ended [1-9][0-9]* leftover workload processes")))
      << said;

  // The next run's script runs; then the killed run's gate opens, and only
  // once nothing waits on it any more, the next run's own.
  ASSERT_TRUE(testing_support::WriteQuickScenario(folder_.Path(), "next"));
  OurProgram next;
  ASSERT_TRUE(startRun(next, "Next"));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        for (long pid : ProcessesRunning(script))
          if (std::find(left.begin(), left.end(), pid) == left.end()) return true;
        return !next.IsRunning();
      },
      kProgramLimit));
  ASSERT_TRUE(folder_.WriteFile("server-machine/benchmark/first", ""));
  ASSERT_TRUE(RunLoopUntil([&] { return !leftRunning(); }));
  ASSERT_TRUE(folder_.WriteFile("server-machine/benchmark/next", ""));
  ASSERT_TRUE(next.WaitForExit(kProgramLimit)) << "the run did not end";
  EXPECT_EQ(next.ExitCode(), 0) << folder_.ReadFile("program-output");

  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(FindResultsFile("Next").string()), true))
      << folder_.ReadFile("program-output");
  EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
  EXPECT_EQ(results.GetResults().size(), 1u);
  std::istringstream store(ReadText(serverBenchmark + "/bin/haldrin/records"));
  std::vector<std::string> records;
  for (std::string line; std::getline(store, line);) records.push_back(line);
  ASSERT_EQ(records.size(), 1u) << ReadText(serverBenchmark + "/bin/haldrin/records");
  EXPECT_EQ(records[0].rfind("MEASURE,quick,write,1,", 0), 0u) << records[0];
}

// The server's machine vanishes while its script runs: no packet of it comes
// back any more (loopback taken down in a network namespace of the test's
// own). The controller, unattended, ends its run with 2003 within about two
// minutes: a results file, its error folder, and the end-of-run box on its
// standard error output.
TEST_F(RemoteRunTest, ControllerWhoseServerVanishesEndsItsRunWithinAboutTwoMinutes) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnNetworkNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }

  // The gate never opens: the script waits until the run is over.
  const std::string script = WriteQuickRun("never");
  ASSERT_FALSE(script.empty());
  // The box that tells of the run's end shows when no result browser does.
  fs::remove(programDir_ + "/Vantora 2012 Result Browser");
  StartServer();
  OurProgram benchmark;
  ASSERT_TRUE(benchmark.Start({{programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", "Vanished", "-i", "1", "-n"},
                               {"VANTORA_HARNESS_PORT=" + std::to_string(port_), "VANTORA_UNATTENDED=1"},
                               folder_.File("program-output")}));
  ASSERT_TRUE(RunLoopUntil([&] { return !ProcessesRunning(script).empty() || !benchmark.IsRunning(); }, kProgramLimit));
  ASSERT_TRUE(benchmark.IsRunning()) << folder_.ReadFile("program-output");

  ASSERT_EQ(std::system("ip link set lo down"), 0);
  const auto vanished = std::chrono::steady_clock::now();
  EXPECT_TRUE(benchmark.WaitForExit(std::chrono::seconds(200))) << "the run still waits for its vanished server";
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - vanished);
  EXPECT_LE(took.count(), 150) << "seconds until the run ended";
  ASSERT_EQ(std::system("ip link set lo up"), 0);

  const std::string output = folder_.ReadFile("program-output");
  const fs::path resultsFile = FindResultsFile("Vanished");
  ASSERT_FALSE(resultsFile.empty()) << output;
  EXPECT_TRUE(fs::is_directory(resultsFile.parent_path() / "Errors")) << output;
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile.string()), true)) << output;
  EXPECT_EQ(results.GetErrorCode(), 2003) << output;
  EXPECT_EQ(results.GetErrorMessage().utf8_string(), "Lost connection to the harness") << output;
  EXPECT_NE(output.find("Vantora 2012 Warning: The run ended with error 2003: Lost connection to the harness"),
            std::string::npos)
      << output;
}

// A controller that finds nothing listening, one whose debug mode the
// server does not allow, and one that is refused because another is served
// end their runs through the error path: a results file with the error in
// the run's own folder, beside its error folder, its text saying why; the
// first also tells the user and ends with a failure status.
TEST_F(RemoteRunTest, RefusedOrUnansweredControllerEndsItsRunWithAResultsFileThatSaysWhy) {
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  const auto readResults = [&](const std::string& project, ResultsFile& results) {
    const fs::path file = FindResultsFile(project);
    EXPECT_TRUE(fs::is_directory(file.parent_path() / "Errors")) << project;
    return !file.empty() && results.Read(wxString::FromUTF8(file.string()), true);
  };

  std::vector<std::string> boxes;
  EXPECT_EQ(RunBenchmark(programDir_, {"-a", "127.0.0.1", "-p", "Nobody", "-i", "1", "-n"}, &boxes), 1)
      << folder_.ReadFile("program-output");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Vantora 2012 Error", 0), 0u) << boxes[0];
  ResultsFile nobody;
  ASSERT_TRUE(readResults("Nobody", nobody)) << folder_.ReadFile("program-output");
  EXPECT_EQ(nobody.GetErrorCode(), 2003);
  EXPECT_EQ(nobody.GetErrorMessage(), "Unable to start controller");

  StartServer();
  EXPECT_NE(RunBenchmark(programDir_, {"-a", "127.0.0.1", "-p", "Debug", "-i", "1", "-n", "-d"}), -1)
      << folder_.ReadFile("program-output");
  ResultsFile debug;
  ASSERT_TRUE(readResults("Debug", debug)) << folder_.ReadFile("program-output");
  EXPECT_EQ(debug.GetErrorCode(), 2004);
  EXPECT_EQ(debug.GetErrorMessage().utf8_string(),
            "debug mode refused: not allowed here (the harness server allows it when started with --allow-debug)");

  RawClient served(port_);
  ASSERT_TRUE(served.IsConnected());
  ASSERT_TRUE(served.Write(socket_testing::Frame("4121%%verbose%%false")));
  ASSERT_FALSE(served.ReadUntilType("8217").empty()) << "the first controller is served";
  boxes.clear();
  EXPECT_NE(RunBenchmark(programDir_, {"-a", "127.0.0.1", "-p", "Refused", "-i", "1", "-n"}, &boxes), -1)
      << folder_.ReadFile("program-output");
  EXPECT_TRUE(boxes.empty());
  ResultsFile refused;
  ASSERT_TRUE(readResults("Refused", refused)) << folder_.ReadFile("program-output");
  EXPECT_EQ(refused.GetErrorCode(), 2003);
  EXPECT_EQ(refused.GetErrorMessage().utf8_string(),
            "Lost connection to the harness: Server: ServerMessage::Refuse: a controller from 127.0.0.1 is refused: "
            "another controller is being served");
  EXPECT_NE(folder_.ReadFile("program-output").find("ServerMessage::Refuse"), std::string::npos);
}

// The server's window comes up without a complaint of the toolkit, on a bare
// X server and under a window manager, wide enough for its whole title.
TEST_F(RemoteRunTest, ServerWindowStartsQuietlyWithItsWholeTitle) {
  const std::string title = "Tovix Vantora 2012 Server 1.0.2.128";
  for (const bool managed : {false, true}) {
    const char* name = managed ? "under a window manager" : "on a bare X server";
    ASSERT_TRUE(folder_.WriteFile("manager/.keep", ""));
    WindowManager manager(folder_.File("manager"));
    if (managed) {
      ASSERT_TRUE(manager.Start()) << "openbox did not take the screen";
    }
    StartServer();
    wxRect window;
    ASSERT_TRUE(RunLoopUntil([&] {
      window = screen_input::WindowRect(title);
      return !window.IsEmpty();
    }, kProgramLimit)) << name << ": no window";
    // The title in a bold face as title bars use, with room for the window
    // manager's icon and buttons.
    wxScreenDC dc;
    dc.SetFont(wxFontInfo(11).Bold());
    EXPECT_GT(window.width, dc.GetTextExtent(title).GetWidth() + 150) << name << ": " << window.width;
    server_.Stop();
    const std::string output = folder_.ReadFile("server-output");
    EXPECT_EQ(output.find("Gtk-"), std::string::npos) << name << ":\n" << output;
    EXPECT_EQ(output.find("CRITICAL"), std::string::npos) << name << ":\n" << output;
    manager.Stop();
  }
}

// A listening address for tests that is not HOST:PORT ends the start: the
// server never falls back to listening on every address at the real port.
TEST_F(RemoteRunTest, ListenVariableMustNameAHostAndAPort) {
  for (const char* listen : {"127.0.0.1", ":4000", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:port"}) {
    OurProgram server;
    ASSERT_TRUE(server.Start(ServerCommand(listen, {})));
    ASSERT_TRUE(server.WaitForExit(kProgramLimit)) << listen;
    EXPECT_NE(server.ExitCode(), 0) << listen;
    EXPECT_NE(folder_.ReadFile("server-output").find("must be HOST:PORT"), std::string::npos)
        << listen << ": " << folder_.ReadFile("server-output");
  }
}

// A host that does not resolve is refused the same way, with its reason,
// before anything listens: never on every address instead. The names are
// malformed, so the resolver refuses them without asking any name server.
TEST_F(RemoteRunTest, ListenHostThatDoesNotResolveIsRefused) {
  const std::string port = std::to_string(port_);
  for (const std::string& host :
       std::vector<std::string>{"no..such.host", "nosuchhost..invalid", std::string(64, 'x') + ".invalid"}) {
    const std::string listen = host + ":" + port;
    OurProgram server;
    ASSERT_TRUE(server.Start(ServerCommand(listen, {})));
    ASSERT_TRUE(server.WaitForExit(kProgramLimit)) << listen;
    EXPECT_EQ(server.ExitCode(), 2) << listen;
    const std::string output = folder_.ReadFile("server-output");
    EXPECT_NE(output.find("host \"" + host + "\" does not resolve"), std::string::npos) << listen << ": " << output;
    EXPECT_FALSE(IsListeningAnywhere(port_)) << listen;
  }
}

// A listening value with a control character, or a host of digits and dots
// that is not a plain dotted address (leading zeros that the resolver reads
// as octal, or a shortened form), ends the start with its reason: the server
// listens on no address it was not plainly given.
TEST_F(RemoteRunTest, ListenValueWithControlCharactersOrAnUnplainAddressIsRefused) {
  const std::string port = std::to_string(port_);
  const struct {
    const char* name;
    std::string listen;
    const char* said;
  } cases[] = {
      {"line break before the port", "127.0.0.1\n:" + port, "must be HOST:PORT, not \"127.0.0.1\\n:"},
      {"tab in the host", "local\thost:" + port, "must be HOST:PORT"},
      {"leading zero", "0127.0.0.1:" + port, "host \"0127.0.0.1\" is not a plain dotted IPv4 address"},
      {"leading zeros in every part", "01.002.03.04:" + port, "is not a plain dotted IPv4 address"},
      {"shortened address", "127.1:" + port, "host \"127.1\" is not a plain dotted IPv4 address"},
      {"address as one number", "2130706433:" + port, "is not a plain dotted IPv4 address"},
      {"hexadecimal part", "0x7f.0.0.1:" + port, "host \"0x7f.0.0.1\" is not a plain dotted IPv4 address"},
      {"address as one hexadecimal number", "0x7f000001:" + port, "is not a plain dotted IPv4 address"},
      {"hexadecimal, shortened", "0x7f.1:" + port, "host \"0x7f.1\" is not a plain dotted IPv4 address"},
      {"trailing dot", "127.0.0.1.:" + port, "host \"127.0.0.1.\" is not a plain dotted IPv4 address"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OurProgram server;
    ASSERT_TRUE(server.Start(ServerCommand(test.listen, {})));
    ASSERT_TRUE(server.WaitForExit(kProgramLimit));
    EXPECT_EQ(server.ExitCode(), 2);
    const std::string output = folder_.ReadFile("server-output");
    EXPECT_NE(output.find(test.said), std::string::npos) << output;
    EXPECT_FALSE(IsListeningAnywhere(port_));
  }
}

// A remote host that gives no IPv4 address to connect to (a name that does
// not resolve, an IPv6 address, digits and dots the resolver would read
// another way) ends the run at its start with 2003 and a text that names
// the host and why, while a server listens on this machine at the port the
// program would use: the run never goes to another machine than the one
// named. Inside a network namespace of its own, so the name is asked of no
// name server outside.
TEST_F(RemoteRunTest, HostWithoutAnIpv4AddressEndsTheRunWithoutConnectingAnywhere) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnNetworkNamespace();
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  StartServer();
  const struct {
    const char* project;
    const char* host;
    const char* why;
  } cases[] = {
      {"Unresolved", "nosuchhost.invalid", " does not resolve to an IPv4 address: "},
      {"Loopback6", "::1", " does not resolve to an IPv4 address: it is an IPv6 address"},
      {"Documentation6", "2001:db8::5", " does not resolve to an IPv4 address: it is an IPv6 address"},
      {"Octal", "010.0.0.1", " is not a plain dotted IPv4 address"},
      {"Hexadecimal", "0x7f.0.0.1", " is not a plain dotted IPv4 address"},
      {"HexadecimalNumber", "0x7f000001", " is not a plain dotted IPv4 address"},
      {"HexadecimalShortened", "0x7f.1", " is not a plain dotted IPv4 address"},
      {"Shortened", "127.1", " is not a plain dotted IPv4 address"},
      {"Number", "2130706433", " is not a plain dotted IPv4 address"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.host);
    OurProgram benchmark;
    ASSERT_TRUE(benchmark.Start({{programDir_ + "/Vantora 2012", "-a", test.host, "-p", test.project, "-i", "1", "-n"},
                                 {"VANTORA_HARNESS_PORT=" + std::to_string(port_), "VANTORA_UNATTENDED=1"},
                                 folder_.File("program-output")}));
    ASSERT_TRUE(benchmark.WaitForExit(kProgramLimit));
    const std::string output = folder_.ReadFile("program-output");
    EXPECT_EQ(benchmark.ExitCode(), 1) << output;
    const std::string said = std::string("Unable to start controller: the harness server's host \"") + test.host +
                             "\"" + test.why;
    EXPECT_NE(output.find("Vantora 2012 Error: " + said), std::string::npos) << output;
    const fs::path resultsFile = FindResultsFile(test.project);
    ASSERT_FALSE(resultsFile.empty()) << output;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile.string()), true)) << output;
    EXPECT_EQ(results.GetErrorCode(), 2003) << output;
    EXPECT_EQ(results.GetErrorMessage().utf8_string().rfind(said, 0), 0u) << results.GetErrorMessage();
  }
  EXPECT_TRUE(server_.IsRunning());
}

// Text a harness puts into the program's log stays one line of it: a line
// break cannot start an entry of its own, an escape sequence or a carriage
// return never reaches the file raw, and a NUL cuts nothing off. The same
// holds for the error text of a refused settings request.
TEST_F(RemoteRunTest, HarnessTextReachesTheProgramsLogEscapedOnItsOwnLine) {
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  socket_testing::RawPeer harness;
  OurProgram benchmark;
  ASSERT_NO_FATAL_FAILURE(StartAgainstPeer(harness, benchmark, "Forged"));

  const std::string forged = "said\n2026-12-13 00:00:00: FORGED ENTRY\x1b[2J\rover\0after the NUL"s;
  const std::string shown = "said\\n2026-12-13 00:00:00: FORGED ENTRY\\x1B[2J\\rover\\x00after the NUL";
  ASSERT_TRUE(harness.Write(socket_testing::Frame("32770%%msg%%log " + forged) +  // LOG_MESSAGE_ERROR
                            socket_testing::Frame("8217%%status%%1%%errormessage%%refused " + forged)));
  ASSERT_TRUE(benchmark.WaitForExit(kProgramLimit)) << folder_.ReadFile("program-output");

  const fs::path resultsFile = FindResultsFile("Forged");
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  const std::string log = ReadText(resultsFile.parent_path() / "applog.txt");
  EXPECT_NE(log.find(": log " + shown + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": ConnectedState::ProcessMessage: refused " + shown + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n2026-12-13 00:00:00: FORGED"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find('\0'), std::string::npos) << log;
  for (size_t at = log.find('\r'); at != std::string::npos; at = log.find('\r', at + 1))
    EXPECT_EQ(log.compare(at, 2, "\r\n"), 0) << "a carriage return of its own at " << at << ":\n" << log;
  // The results keep the whole text, too.
  ResultsFile results;
  ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile.string()), true)) << log;
  EXPECT_EQ(results.GetErrorCode(), 2004);
  EXPECT_TRUE(results.GetErrorMessage().EndsWith("after the NUL")) << results.GetErrorMessage();
  // The log's lines on the standard error output too, the run's end among them.
  const std::string output = folder_.ReadFile("program-output");
  EXPECT_NE(output.find(": log " + shown + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("StandAloneApp::OnControllerDone: The run ended with error 2004: refused " + shown + "\n"),
            std::string::npos)
      << output;
}

// Error text a harness sends stays one line through the end of the run,
// whichever way it ends the run: as the error text of a failed scenario, or
// as its last error line before the connection is lost. The box that tells
// of the run's end (on the standard error output, nobody being at the
// screen), its logged copy, the run's end line and the results file all
// show it escaped; every kind of text in the table keeps its place in it.
TEST_F(RemoteRunTest, HarnessErrorTextStaysOneLineThroughTheEndOfTheRun) {
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  // The box and its logged copy show when no result browser does.
  fs::remove(programDir_ + "/Vantora 2012 Result Browser");
  const struct {
    const char* name;
    std::string raw;
    std::string shown;
  } texts[] = {
      {"line break", "\n2026-12-13 00:00:00: FORGED ERROR", "\\n2026-12-13 00:00:00: FORGED ERROR"},
      {"carriage return", " \rover", " \\rover"},
      {"NUL", " \0after"s, " \\x00after"},
      {"escape sequences", " \x1b[2J\x1b]0;title\x07", " \\x1B[2J\\x1B]0;title\\x07"},
      {"invalid UTF-8", " bad\xff\xfe", " bad\xef\xbf\xbd\xef\xbf\xbd"},
      {"percent, equals, quotes", " 100% %s a=b \"q\" 'r' \\", " 100% %s a=b \"q\" 'r' \\"},
  };
  std::string raw = "said";
  std::string shown = "said";
  for (const auto& text : texts) {
    raw += text.raw;
    shown += text.shown;
  }
  const struct {
    const char* name;
    const char* project;
    bool scenarioFails;  // else: an error line, then the connection goes
    int code;
    std::string message;
  } ways[] = {
      {"a failed scenario", "Failed", true, 3000, shown},
      {"an error line, then the connection lost", "Lost", false, 2003, "Lost connection to the harness: " + shown},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    socket_testing::RawPeer harness;
    OurProgram benchmark;
    ASSERT_NO_FATAL_FAILURE(StartAgainstPeer(harness, benchmark, way.project));
    ASSERT_TRUE(harness.Write(socket_testing::Frame("8217%%status%%0")));
    // Every other request is answered as done, the scenario as the way says.
    bool sent = false;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          if (!benchmark.IsRunning()) return true;
          const std::string request = harness.ReadFrame();
          if (request.empty()) return false;
          const long type = std::stol(request.substr(0, request.find("%%")));
          if (type == 4101 && !sent) {  // REQUEST_SCENARIO
            sent = true;
            if (way.scenarioFails) return !harness.Write(socket_testing::Frame("8197%%status%%3000%%errormessage%%" + raw));
            harness.Write(socket_testing::Frame("32770%%msg%%" + raw));  // LOG_MESSAGE_ERROR
            harness.CloseConnection();
            return false;
          }
          harness.Write(socket_testing::Frame(std::to_string(type + 4096) + "%%status%%0"));
          return false;
        },
        kProgramLimit))
        << folder_.ReadFile("program-output");
    ASSERT_TRUE(benchmark.WaitForExit(kProgramLimit)) << folder_.ReadFile("program-output");
    ASSERT_TRUE(sent) << folder_.ReadFile("program-output");

    const std::string output = folder_.ReadFile("program-output");
    const fs::path resultsFile = FindResultsFile(way.project);
    ASSERT_FALSE(resultsFile.empty()) << output;
    const std::string log = ReadText(resultsFile.parent_path() / "applog.txt");
    const std::string said = "The run ended with error " + std::to_string(way.code) + ": " + way.message;
    const std::string box = said + "\\nUnable to launch Result Browser, not installed";
    EXPECT_NE(output.find("Vantora 2012 Warning: " + box + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("StandAloneApp::LaunchResultsViewer: " + box + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("StandAloneApp::OnControllerDone: " + said + "\n"), std::string::npos) << output;
    EXPECT_NE(log.find("StandAloneApp::OnControllerDone: " + said + "\r\n"), std::string::npos) << log;
    for (const std::string& text : {output, log}) {
      EXPECT_EQ(text.find("\n2026-12-13 00:00:00: FORGED"), std::string::npos) << text;
      EXPECT_EQ(text.find_first_of("\x1b\x07"s + '\0'), std::string::npos) << text;
      EXPECT_EQ(text.find("\xff"), std::string::npos) << text;
    }
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;
    for (size_t at = log.find('\r'); at != std::string::npos; at = log.find('\r', at + 1))
      EXPECT_EQ(log.compare(at, 2, "\r\n"), 0) << "a carriage return of its own at " << at << ":\n" << log;
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(resultsFile.string()), true)) << output;
    EXPECT_EQ(results.GetErrorCode(), way.code);
    EXPECT_EQ(results.GetErrorMessage().utf8_string(), way.message);
  }
}

// A harness that sends the benchmark program a log line of the largest
// frame the wire carries: the program drops it as it comes, with one line
// that says so, and its peak memory and its main loop do not notice; the
// short line after it, and the answer it waits for, are taken at once.
TEST_F(RemoteRunTest, HugeLogLineFromTheHarnessIsDroppedAsItComes) {
  ASSERT_TRUE(WritePlan("<scenario section=\"initialize\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Sort/Sort.xml</scenario>"));
  socket_testing::RawPeer harness;
  OurProgram benchmark;
  ASSERT_NO_FATAL_FAILURE(StartAgainstPeer(harness, benchmark, "Lines"));
  const long long before = testing_support::StatusBytes(benchmark.Pid(), "VmHWM");
  ASSERT_GT(before, 0);

  std::string huge = "32769%%msg%%";  // LOG_MESSAGE_INFO
  huge.resize(FRAME_MAX_PAYLOAD_BYTES, 'x');
  std::string kept = "32769%%msg%%";
  kept.resize(MAX_LOG_RECORD_BYTES - 5, 'k');
  kept += "-kept";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(harness.Write(socket_testing::Frame(huge) + socket_testing::Frame(kept) +
                            socket_testing::Frame("32769%%msg%%after the large lines") +
                            socket_testing::Frame("8217%%status%%0")));
  // The answer was taken: the next request comes.
  const std::string next = harness.ReadFrame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(next.empty()) << folder_.ReadFile("program-output");
  const long long after = testing_support::StatusBytes(benchmark.Pid(), "VmHWM");
  std::printf("a %u-byte log line took %.2f s; peak memory grew by %lld bytes\n", FRAME_MAX_PAYLOAD_BYTES, seconds,
              after - before);
  EXPECT_LT(seconds, 5.0);
  EXPECT_LT(after - before, 4LL * MAX_LOG_RECORD_BYTES + 16LL * 1024 * 1024);
  harness.CloseConnection();
  ASSERT_TRUE(benchmark.WaitForExit(kProgramLimit)) << folder_.ReadFile("program-output");

  const fs::path resultsFile = FindResultsFile("Lines");
  ASSERT_FALSE(resultsFile.empty()) << folder_.ReadFile("program-output");
  const std::string log = ReadText(resultsFile.parent_path() / "applog.txt");
  EXPECT_NE(log.find("sent a record of type 32769 of 67108864 bytes, more than the 65536 its kind may have"),
            std::string::npos)
      << log.substr(0, 4096);
  EXPECT_NE(log.find("k-kept"), std::string::npos);
  EXPECT_NE(log.find(": after the large lines"), std::string::npos) << log.substr(0, 4096);
  EXPECT_LT(log.size(), 1u << 20);
}

// A scenario, Leaving, in both benchmark folders. On its first pass its
// measured script leaves a child in a session of its own, as a script that
// runs `setsid` does: the child waits for the next pass to begin and then
// records operation 1 into the measurement store, where the next pass would
// find it twice. The first pass then goes on as `firstPassEnd` (shell text)
// says. The next pass records operation 1 once the child has written or is
// gone. False when a file could not be written.
bool WriteLeavingScenario(const std::vector<std::string>& roots, const std::string& firstPassEnd) {
  const std::string script =
      "#!/bin/sh\n. \"$(dirname \"$0\")/../common/measure.sh\"\n"
      "if [ ! -e \"$BENCHMARK_DIR/first-pass\" ]; then\n"
      "  touch \"$BENCHMARK_DIR/first-pass\"\n"
      "  HALDRIN_LOG=\"$HALDRIN_LOG\" setsid sh -c 'echo $$ > \"$BENCHMARK_DIR/child.tmp\"; "
      "mv \"$BENCHMARK_DIR/child.tmp\" \"$BENCHMARK_DIR/child.pid\"; "
      "while [ ! -e \"$BENCHMARK_DIR/next-pass\" ]; do sleep 0.05; done; "
      "\"$HALDRIN_LOG\" MEASURE leaving write 1 1; touch \"$BENCHMARK_DIR/child-wrote\"' "
      "< /dev/null > /dev/null 2>&1 &\n"
      "  while [ ! -e \"$BENCHMARK_DIR/child.pid\" ]; do sleep 0.05; done\n"
      "  " + firstPassEnd + "\n"
      "fi\n"
      "touch \"$BENCHMARK_DIR/next-pass\"\n"
      "while kill -0 \"$(cat \"$BENCHMARK_DIR/child.pid\")\" 2> /dev/null && [ ! -e \"$BENCHMARK_DIR/child-wrote\" ]; do\n"
      "  sleep 0.05\ndone\n"
      "measure leaving 1 write true\nexit 0\n";
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Leaving</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>1</opcount><calibration>100</calibration><initialize/>"
      "<scripts><script>/bin/sh -c 'exec /bin/sh \"$BENCHMARK_DIR/Scenarios/Leaving/leaving.sh\"'</script>"
      "</scripts><verify/></scenario>\n";
  for (const std::string& root : roots) {
    fs::create_directories(root + "/Scenarios/Leaving");
    std::ofstream file(root + "/Scenarios/Leaving/leaving.sh", std::ios::binary | std::ios::trunc);
    file << script;
    if (!file.flush() ||
        !testing_support::WriteSignedFile(scenario, "scenario", root + "/Scenarios/Leaving/Leaving.xml"))
      return false;
  }
  return true;
}

constexpr char kLeavingStep[] =
    "<iteration><scenario section=\"scripts\" group=\"DA\">%BENCHMARK_DIR%/Scenarios/Leaving/Leaving.xml"
    "</scenario></iteration>";

// Runs the benchmark program `program`/Vantora 2012 with `arguments`,
// unattended, until it ends or asks for the reboot that ends a failed run
// (recorded in `machineLog`, never done); it is then stopped. Its exit
// status, or -1 when it did not end by itself.
int RunUntilEndOrReboot(const std::string& program, const Words& arguments, unsigned short port,
                        const std::string& output, const std::string& machineLog) {
  OurProgram benchmark;
  testing_support::ProgramCommand command;
  command.arguments = {program + "/Vantora 2012"};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.environment = {"VANTORA_HARNESS_PORT=" + std::to_string(port), "VANTORA_UNATTENDED=1",
                         "VANTORA_MACHINE_CONTROL=record:" + machineLog};
  command.outputFile = output;
  if (!benchmark.Start(command)) return -1;
  RunLoopUntil([&] { return !benchmark.IsRunning() || ReadText(machineLog).find("reboot") != std::string::npos; },
               kProgramLimit);
  return benchmark.IsRunning() ? -1 : benchmark.ExitCode();
}

// Ends the child a Leaving script left, however the test ends.
struct LeftChildEnd {
  std::string pidFile;
  ~LeftChildEnd() {
    const std::string text = ReadText(pidFile);
    const long pid = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
    if (pid > 1 && testing_support::IsAlive(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
  }
};

// A controller killed while its script runs, the script having started a
// child in a session of its own: the server halts the request and ends the
// child with the script, so the next controller's run scores without the
// killed run's measurement in its store.
TEST_F(RemoteRunTest, ControllerKilledMidScriptLeavesNoChildOfItsScriptIntoTheNextRun) {
  const std::string serverBenchmark = serverRoot_ + "/benchmark";
  ASSERT_TRUE(WriteLeavingScenario({folder_.Path(), serverBenchmark}, "exec sleep 600"));
  ASSERT_TRUE(WritePlan(kLeavingStep));
  const LeftChildEnd childEnd{serverBenchmark + "/child.pid"};
  StartServer();

  long child = 0;
  {
    OurProgram first;
    ASSERT_TRUE(first.Start({{programDir_ + "/Vantora 2012", "-a", "127.0.0.1", "-p", "Killed", "-i", "1", "-n"},
                             {"VANTORA_HARNESS_PORT=" + std::to_string(port_)},
                             folder_.File("program-output")}));
    ASSERT_TRUE(RunLoopUntil([&] { return fs::exists(childEnd.pidFile) || !first.IsRunning(); }, kProgramLimit));
    ASSERT_TRUE(first.IsRunning()) << folder_.ReadFile("program-output");
    child = std::stol(ReadText(childEnd.pidFile));
    first.Kill();
  }
  EXPECT_TRUE(RunLoopUntil([&] { return !testing_support::IsAlive(child); }, std::chrono::seconds(60)))
      << "the script's child outlived its halted request\n"
      << folder_.ReadFile("server-output");

  // The killed program's own state would make the next start resume it.
  fs::remove(folder_.File("bin/ctrstate.xml"));
  EXPECT_EQ(RunUntilEndOrReboot(programDir_, {"-a", "127.0.0.1", "-p", "Next", "-i", "1", "-n"}, port_,
                                folder_.File("program-output"), folder_.File("machine.log")),
            0)
      << folder_.ReadFile("program-output");
  ResultsFile next;
  ASSERT_TRUE(next.Read(wxString::FromUTF8(FindResultsFile("Next").string()), true))
      << folder_.ReadFile("program-output");
  EXPECT_EQ(next.GetErrorCode(), 0) << next.GetErrorMessage() << "\n" << folder_.ReadFile("server-output");
  EXPECT_EQ(next.GetResults().size(), 1u);
  EXPECT_TRUE(server_.IsRunning());
}

// A script that ends well but leaves a child in a session of its own: the
// child ends with its section, locally and through the server, so the next
// iteration's pass of the scenario scores.
TEST_F(RemoteRunTest, ChildThatACompletedScriptLeftEndsWithItsSection) {
  const std::string serverBenchmark = serverRoot_ + "/benchmark";
  ASSERT_TRUE(WriteLeavingScenario({folder_.Path(), serverBenchmark}, "measure leaving 1 write true; exit 0"));
  ASSERT_TRUE(WritePlan(kLeavingStep));
  const std::string localProgram = folder_.File("local-program");
  ASSERT_TRUE(testing_support::InstallProgramFolder(
      localProgram, testing_support::BuiltProgram{VANTORA_PROGRAM, VANTORA_HALDRIN, VANTORA_HALDRIN_LOG}, "exit 0\n"));
  StartServer();
  const struct {
    const char* name;
    std::string program;
    Words where;
    std::string scriptsRoot;  // the benchmark folder the scripts run in
  } rows[] = {
      {"Local", localProgram, {}, folder_.Path()},
      {"Remote", programDir_, {"-a", "127.0.0.1"}, serverBenchmark},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const LeftChildEnd childEnd{row.scriptsRoot + "/child.pid"};
    // A row that failed keeps its run for a resume; the next starts afresh.
    fs::remove(folder_.File("bin/ctrstate.xml"));
    Words arguments = row.where;
    arguments.insert(arguments.end(), {"-p", row.name, "-i", "2", "-n"});
    EXPECT_EQ(RunUntilEndOrReboot(row.program, arguments, port_, folder_.File("program-output"),
                                  folder_.File(std::string("machine-") + row.name + ".log")),
              0)
        << folder_.ReadFile("program-output");
    ResultsFile results;
    ASSERT_TRUE(results.Read(wxString::FromUTF8(FindResultsFile(row.name).string()), true))
        << folder_.ReadFile("program-output");
    EXPECT_EQ(results.GetErrorCode(), 0) << results.GetErrorMessage();
    EXPECT_EQ(results.GetResults().size(), 2u);
    const std::string left = ReadText(childEnd.pidFile);
    ASSERT_FALSE(left.empty()) << "the first pass left no child";
    EXPECT_FALSE(testing_support::IsAlive(std::stol(left)));
  }
}

}  // namespace
