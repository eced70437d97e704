#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/ClientMessage.h"
#include "common/KeyTable.h"
#include "common/MessageTypes.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RunLoop.h"
#include "tests/support/SignedTestFiles.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tools/support/FileEncryption.h"

extern char** environ;

namespace {

using testing_support::FreeLoopbackPort;

using socket_testing::ChannelOwner;
using socket_testing::LoopbackAddress;
using testing_support::RunLoopUntil;

// The inode of the socket listening on 127.0.0.1:`port`, or "" when none
// listens: the server makes a new listener after each shutdown request.
std::string ListenerInode(unsigned short port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localAddress, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> localAddress >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (localAddress == local && state == "0A") return inode;
  }
  return "";
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the machine has something the real harness would act on beyond
// loopback or wait on for ever: a wireless adapter (its gateway would be
// pinged) or a battery (an unplug wait would last until the cord is pulled).
bool MachineHas(const char* folder, const std::function<bool(const std::filesystem::path&)>& test) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (test(entry.path())) return true;
  return false;
}
bool HasWirelessAdapter() {
  return MachineHas("/sys/class/net", [](const std::filesystem::path& path) {
    return std::filesystem::exists(path / "wireless") || std::filesystem::exists(path / "phy80211");
  });
}
bool HasBattery() {
  return MachineHas("/sys/class/power_supply", [](const std::filesystem::path& path) {
    std::ifstream type(path / "type");
    std::string text;
    type >> text;
    return text == "Battery";
  });
}

// The real "Vantora 2012 Server" on a loopback port of its own, below a
// benchmark folder of the test's, hearing suspend notices on a private bus,
// with every machine operation only recorded; a controller's end that talks
// to it over the socket.
class ServerProgramActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.IsRunning());
    ASSERT_TRUE(login_.IsReady());
    ASSERT_TRUE(benchmarkDir_.WriteFile("Windows/Prefetch/APP.EXE-1A2B.pf", "trace"));
    ASSERT_TRUE(benchmarkDir_.WriteFile("Windows/Prefetch/sub/deeper/inner.pf", "trace"));
    ASSERT_TRUE(benchmarkDir_.WriteFile("Elsewhere/keep.txt", "keep"));
    std::filesystem::create_symlink(benchmarkDir_.File("Elsewhere"), benchmarkDir_.File("Windows/Prefetch/link"));
    port_ = FreeLoopbackPort();
    client_ = std::make_unique<ClientMessage>(&controller_.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port_),
                                              CLIENT_CONNECT_TIMEOUT);
    controller_.channel = client_.get();
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }

  void TearDown() override {
    controller_.channel = nullptr;
    client_.reset();
    StopServer(SIGTERM);
    testing_support::DrainEvents();
  }

  // Starts the program and connects to it once it listens.
  void StartServer() {
    const std::map<std::string, std::string> overrides = {
        {"VANTORA_MACHINE_CONTROL", machineControl_.empty() ? "record:" + Record() : machineControl_},
        {"VANTORA_UNATTENDED", machineControl_.empty() ? "0" : "1"},
        {"VANTORA_SERVER_LISTEN", "127.0.0.1:" + std::to_string(port_)},
        // Named too, so that no other way of choosing the port ever falls
        // back to the real one.
        {"VANTORA_HARNESS_PORT", std::to_string(port_)},
        {"DBUS_SYSTEM_BUS_ADDRESS", bus_.Address()},
        {"windir", benchmarkDir_.File("Windows")},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (overrides.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    const std::string program = VANTORA_SERVER_PROGRAM;
    const std::string output = benchmarkDir_.File("server-output.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&server_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    ASSERT_TRUE(Reconnect()) << benchmarkDir_.ReadFile("server-output.txt");
  }

  // Ends the program with `signal`; whether that signal ended it.
  bool StopServer(int signal) {
    if (server_ <= 1 || server_ == ::getpid()) return false;
    ::kill(server_, signal);
    int status = 0;
    const bool reaped = ::waitpid(server_, &status, 0) == server_;
    server_ = 0;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == signal;
  }

  std::string Record() const { return benchmarkDir_.File("machine-control.log"); }

  // Connects anew, as a controller does after the server closed its end for
  // a reboot, power-off or sleep. The server listens anew once the machine
  // is back (its listener before that one is `oldListener`): a connection
  // made to the old one would be lost with it.
  bool Reconnect(const std::string& oldListener = "") {
    client_->Disconnect(0);
    if (!RunLoopUntil(
            [&] {
              const std::string now = ListenerInode(port_);
              return !now.empty() && now != oldListener;
            },
            std::chrono::seconds(120)))
      return false;
    return RunLoopUntil([&] { return client_->Connect(); }, std::chrono::seconds(120));
  }

  // Sends `request` and returns the server's answer (a record of type 0 when
  // none came).
  MessageData Ask(const MessageData& request) {
    controller_.records.clear();
    EXPECT_TRUE(client_->Send(request, true, 0)) << std::hex << request.GetType();
    const uint32_t response = GetResponseId(request.GetType());
    const MessageData* answer = nullptr;
    RunLoopUntil(
        [&] {
          for (const MessageData& record : controller_.records)
            if (record.GetType() == response) answer = &record;
          return answer != nullptr;
        },
        std::chrono::seconds(60));
    return answer != nullptr ? *answer : MessageData();
  }
  static std::string Text(const MessageData& record, const char* key) {
    wxString value;
    return record.GetString(key, value) ? std::string(value.utf8_str()) : "<absent>";
  }
  bool LogLineCame(const std::string& fragment) const {
    for (const MessageData& record : controller_.records) {
      wxString text;
      if (record.GetString("msg", text) && std::string(text.utf8_str()).find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  // VANTORA_MACHINE_CONTROL for the next start, when not only recorded; the
  // server then starts unattended.
  std::string machineControl_;
  testing_support::TempBenchmarkDir benchmarkDir_;
  testing_support::PrivateBus bus_;
  testing_support::LoginManagerStandIn login_{bus_.Address()};
  pid_t server_ = 0;
  unsigned short port_ = 0;
  ChannelOwner controller_;
  std::unique_ptr<ClientMessage> client_;
};

// Every machine action once through the real program: the answers a remote
// controller gets, and the machine operations that would have happened.
TEST_F(ServerProgramActionsTest, EveryMachineActionAnswersAndOnlyRecordsWhatItDoes) {
  const bool wireless = HasWirelessAdapter();
  const bool battery = HasBattery();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("verbose", true);
  settings.SetBool("debug", false);
  ASSERT_EQ(Text(Ask(settings), "status"), "0");

  struct Case {
    const char* name;
    uint32_t type;
    std::map<std::string, std::string> keys;
    // Keys of the answer and their values; "*" only asks for the key.
    std::map<std::string, std::string> answer;
    // The machine was let go: the controller connects anew.
    bool reconnect;
  } cases[] = {
      {"checkpoint", REQUEST_CHECKPOINT, {}, {{"status", "0"}}, false},
      {"version", REQUEST_GET_VERSION, {}, {{"status", "0"}, {"version", "1.0.2.128"}}, false},
      {"administrator", REQUEST_ADMIN_CHECK, {}, {{"status", "0"}, {"admin", "*"}}, false},
      {"set time",
       REQUEST_SET_SYSTEM_TIME,
       {{"year", "2012"}, {"month", "3"}, {"dayofweek", "5"}, {"day", "23"}, {"hour", "10"}, {"minute", "0"},
        {"second", "0"}, {"milliseconds", "0"}},
       {{"status", "0"}},
       false},
      {"set an impossible time",
       REQUEST_SET_SYSTEM_TIME,
       {{"year", "2012"}, {"month", "13"}, {"day", "1"}},
       {{"status", "1"}, {"errormessage", ""}},
       false},
      {"screen capture", REQUEST_SCREEN_CAPTURE, {}, {{"status", "0"}, {"image", "*"}}, false},
      {"verify settings", REQUEST_VERIFY_SETTINGS, {{"nosysinfo", "true"}}, {{"status", "0"}}, false},
      {"empty system description",
       REQUEST_SYSTEM_INFO,
       {{"nosysinfo", "true"}, {"debug", "true"}},
       {{"status", "0"}, {"doc", "*"}},
       false},
      {"get sleep time-out", REQUEST_GET_POWER_SLEEP_TIMEOUT, {}, {{"status", "0"}, {"timeout", "*"}}, false},
      {"get monitor time-out", REQUEST_GET_POWER_MONITOR_TIMEOUT, {}, {{"status", "0"}, {"timeout", "*"}}, false},
      {"get disk time-out", REQUEST_GET_POWER_DISK_TIMEOUT, {}, {{"status", "0"}, {"timeout", "*"}}, false},
      {"get screen-saver time-out", REQUEST_GET_SCREENSAVER_TIMEOUT, {}, {{"status", "0"}, {"timeout", "*"}}, false},
      {"set sleep time-out", REQUEST_SET_POWER_SLEEP_TIMEOUT, {{"timeout", "1800"}}, {{"status", "0"}}, false},
      {"set monitor time-out", REQUEST_SET_POWER_MONITOR_TIMEOUT, {{"timeout", "600"}}, {{"status", "0"}}, false},
      {"set disk time-out", REQUEST_SET_POWER_DISK_TIMEOUT, {{"timeout", "1200"}}, {{"status", "0"}}, false},
      {"set a time-out that is no number",
       REQUEST_SET_POWER_DISK_TIMEOUT,
       {{"timeout", "-5"}},
       {{"status", "0"}, {"timeout", "<absent>"}},
       false},
      {"set screen-saver time-out", REQUEST_SET_SCREENSAVER_TIMEOUT, {{"timeout", "300"}}, {{"status", "0"}}, false},
      {"power state",
       REQUEST_GET_POWER_STATE,
       {{"waitforunplug", battery ? "false" : "true"}},
       {{"status", "0"}, {"percent", "*"}, {"plugged", "*"}, {"battery", battery ? "true" : "false"}},
       false},
      {"battery condition",
       REQUEST_GET_BATTERY_CONDITION,
       {},
       {{"status", "0"}, {"overallpercent", "*"}, {"batterycount", "*"}},
       false},
      {"volume check",
       REQUEST_VOLUME_CHECK,
       {{"label", "NO SUCH VOLUME' OR Label<>'"}},
       {{"status", "0"}, {"volumestatus", "1024"}},
       false},
      {"idle tasks", REQUEST_PROCESS_IDLE_TASKS, {{"preidle", "0"}, {"postidle", "0"}},
       {{"status", "0"}, {"preidle", "0"}, {"postidle", "0"}}, false},
      {"prefetch folder", REQUEST_PREFETCH_FOLDER, {}, {{"status", "0"}}, false},
      {"idle", REQUEST_IDLE, {{"waittime", "300"}, {"measuretime", "60"}},
       {{"status", "0"}, {"waittime", "300"}, {"measuretime", "60"}}, false},
      {"sleep", REQUEST_SLEEP, {{"time", "120"}}, {{"status", "0"}}, true},
      {"sleep without a wake time", REQUEST_SLEEP, {}, {{"status", "0"}}, true},
      {"reboot bypassed", REQUEST_REBOOT, {{"noreboot", "true"}, {"debug", "true"}}, {{"status", "0"}}, true},
      {"reboot", REQUEST_REBOOT, {{"noreboot", "true"}}, {{"status", "0"}}, true},
      {"power off", REQUEST_OFF, {}, {{"status", "0"}}, true},
  };
  for (const Case& c : cases) {
    MessageData request(c.type);
    for (const auto& [key, value] : c.keys) request.SetString(key, value);
    const std::string listener = ListenerInode(port_);
    const MessageData answer = Ask(request);
    ASSERT_EQ(answer.GetType(), GetResponseId(c.type)) << c.name << "\n" << benchmarkDir_.ReadFile("server-output.txt");
    for (const auto& [key, value] : c.answer) {
      if (value == "*") {
        EXPECT_NE(Text(answer, key.c_str()), "<absent>") << c.name << ": " << key;
      } else {
        EXPECT_EQ(Text(answer, key.c_str()), value) << c.name << ": " << key;
      }
    }
    if (c.reconnect) {
      ASSERT_TRUE(Reconnect(listener)) << c.name;
    }
  }
  // With a wireless adapter the check would ping its gateway, off loopback:
  // asked only on a machine without one (CI).
  if (!wireless) {
    const MessageData answer = Ask(MessageData(REQUEST_WIRELESS_ADAPTER_STATUS));
    EXPECT_EQ(Text(answer, "status"), "0");
    EXPECT_EQ(Text(answer, "wirelssadaptertatus"), "1020");
    EXPECT_EQ(Text(answer, "ipaddress"), "");
  }

  // The halt-and-reboot interrupt has no answer: its reboot is what shows.
  const size_t before = Lines(Record()).size();
  ASSERT_TRUE(client_->Send(MessageData(INTERRUPT_HALT_REBOOT), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return Lines(Record()).size() > before; }, std::chrono::seconds(120)));

  // The prefetch folder was emptied, deepest first, and the link's target
  // outside it was not touched.
  EXPECT_TRUE(std::filesystem::is_empty(benchmarkDir_.File("Windows/Prefetch")));
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/keep.txt"), "keep");

  std::vector<std::string> record = Lines(Record());
  // The power settings name the scheme and its settings: only their count
  // and values matter here.
  std::vector<std::string> powerSettings;
  for (std::string& line : record) {
    if (line.rfind("powersetting ", 0) == 0) {
      powerSettings.push_back(line.substr(line.rfind(' ') + 1));
      line = "powersetting";
    } else if (line.rfind("powerscheme ", 0) == 0) {
      line = "powerscheme";
    }
  }
  EXPECT_EQ(record, (std::vector<std::string>{"settime 2012-03-23 10:00:00.000",
                                              "blockinput 1",
                                              "blockinput 0",
                                              "powersetting",
                                              "powerscheme",
                                              "powersetting",
                                              "powerscheme",
                                              "powersetting",
                                              "powerscheme",
                                              "screensaver 300",
                                              "blockinput 1",
                                              "blockinput 0",
                                              "blockinput 1",
                                              "blockinput 0",
                                              "suspend 120",
                                              "keepawake",
                                              "reboot",
                                              "poweroff",
                                              "reboot"}));
  EXPECT_EQ(powerSettings, (std::vector<std::string>{"1800", "600", "1200"}));
}

// A suspend of the machine while an action runs fails that action with
// 1017: the server hears the login manager's notice on the bus.
// A reboot or power-off that the machine refuses is answered as any, and
// the person at the server is told (unattended: on its standard error
// output) which operation was refused and why; the server serves on.
TEST_F(ServerProgramActionsTest, RefusedRebootOrPowerOffIsToldAndTheServerServesOn) {
  StopServer(SIGTERM);
  machineControl_ = "deny";
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const struct {
    const char* name;
    uint32_t type;
    const char* told;
  } cases[] = {
      {"reboot", REQUEST_REBOOT, "Vantora 2012 Server Error: The machine refused to reboot: machine operations are denied"},
      {"power-off", REQUEST_OFF,
       "Vantora 2012 Server Error: The machine refused to power off: machine operations are denied"},
  };
  for (const auto& c : cases) {
    const std::string listener = ListenerInode(port_);
    EXPECT_EQ(Text(Ask(MessageData(c.type)), "status"), "0") << c.name;
    EXPECT_TRUE(RunLoopUntil(
        [&] { return benchmarkDir_.ReadFile("server-output.txt").find(c.told) != std::string::npos; },
        std::chrono::seconds(120)))
        << c.name << "\n" << benchmarkDir_.ReadFile("server-output.txt");
    ASSERT_TRUE(Reconnect(listener)) << c.name;
  }
  EXPECT_EQ(Text(Ask(MessageData(REQUEST_CHECKPOINT)), "status"), "0");
  EXPECT_TRUE(Lines(Record()).empty());
}

TEST_F(ServerProgramActionsTest, ASuspendNoticeFailsTheRunningAction) {
  MessageData idleTasks(REQUEST_PROCESS_IDLE_TASKS);
  idleTasks.SetLong("preidle", 600);
  idleTasks.SetLong("postidle", 0);
  controller_.records.clear();
  ASSERT_TRUE(client_->Send(idleTasks, true, 0));
  // Input is blocked from the start of the step: the action runs.
  ASSERT_TRUE(RunLoopUntil([&] { return !Lines(Record()).empty(); }, std::chrono::seconds(120)));
  // The server holds the login manager's delay lock, and lets go once the
  // step is answered.
  EXPECT_EQ(login_.Said("inhibit sleep delay"), 1);
  ASSERT_TRUE(login_.Announce(true));
  const MessageData* answer = nullptr;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        for (const MessageData& record : controller_.records)
          if (record.GetType() == GetResponseId(REQUEST_PROCESS_IDLE_TASKS)) answer = &record;
        return answer != nullptr;
      },
      std::chrono::seconds(120)))
      << benchmarkDir_.ReadFile("server-output.txt");
  EXPECT_EQ(Text(*answer, "status"), "1017");
  EXPECT_EQ(Text(*answer, "errormessage"), "Error - system went to sleep during battery run");
  ASSERT_TRUE(RunLoopUntil([&] { return login_.Said("released") == 1; }, std::chrono::seconds(120)));
  ASSERT_TRUE(login_.Announce(false));
  ASSERT_TRUE(RunLoopUntil([&] { return login_.Said("inhibit sleep delay") == 2; }, std::chrono::seconds(120)));
  // The harness is free for the next request.
  EXPECT_EQ(Text(Ask(MessageData(REQUEST_CHECKPOINT)), "status"), "0");
  EXPECT_EQ(Lines(Record()), (std::vector<std::string>{"blockinput 1", "blockinput 0"}));
}

// The server killed with kill -9 while it decrypts a large file set for a
// remote controller: its next start leaves no plain copy anywhere below the
// benchmark folder and every file encrypted as shipped.
TEST_F(ServerProgramActionsTest, AServerKilledMidDecryptLeavesNoPlainCopyAfterItsNextStart) {
  std::mt19937 random(2012);
  std::map<std::string, std::string> shipped;
  for (int i = 1; i <= 12; ++i) {
    char relative[32];
    std::snprintf(relative, sizeof relative, "Bulk/part%02d.dat", i);
    std::string plain(3 * 1024 * 1024, '\0');
    for (char& c : plain) c = static_cast<char>(random());
    ASSERT_TRUE(benchmarkDir_.WriteFile(std::string(relative) + ".plain", plain));
    const std::string path = benchmarkDir_.File(relative);
    ASSERT_TRUE(EncryptFile(wxString::FromUTF8(path + ".plain"), wxString::FromUTF8(path),
                            GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_DECRYPT_SALT)));
    std::filesystem::remove(path + ".plain");
    shipped[relative] = benchmarkDir_.ReadFile(relative);
  }
  std::ifstream scenarioFile(std::string(SCENARIO_FIXTURE_DIR) + "/Bulk.xml", std::ios::binary);
  std::map<std::string, std::string> digests;
  for (const auto& [relative, cipher] : shipped)
    digests["%BENCHMARK_DIR%/" + relative] = testing_support::DigestOf(cipher);
  const std::string scenario = testing_support::ScenarioWithHashes(
      std::string((std::istreambuf_iterator<char>(scenarioFile)), std::istreambuf_iterator<char>()), digests);
  ASSERT_FALSE(scenario.empty());
  MessageData decrypt(REQUEST_DECRYPT);
  decrypt.SetString("scenario", wxString::FromUTF8(scenario));
  ASSERT_TRUE(client_->Send(decrypt, true, 0));

  // Stopped while the plain text of the seventh file or a later one is half
  // written, then killed.
  std::string caught;
  while (caught.empty()) {
    caught = testing_support::StopWhileWriting(server_, benchmarkDir_.File("Bulk"), 7);
    if (!caught.empty()) break;
    testing_support::DrainEvents();
    for (const MessageData& record : controller_.records)
      ASSERT_NE(record.GetType(), GetResponseId(REQUEST_DECRYPT)) << "the decrypt ended before the kill";
  }
  EXPECT_TRUE(StopServer(SIGKILL));
  ASSERT_FALSE(testing_support::TemporaryFilesBelow(benchmarkDir_.Path()).empty());

  ASSERT_NO_FATAL_FAILURE(StartServer());
  EXPECT_EQ(Text(Ask(MessageData(REQUEST_CHECKPOINT)), "status"), "0");
  EXPECT_EQ(testing_support::TemporaryFilesBelow(benchmarkDir_.Path()), std::vector<std::string>());
  for (const auto& [relative, cipher] : shipped) {
    EXPECT_TRUE(benchmarkDir_.ReadFile(relative) == cipher) << relative;
    EXPECT_FALSE(std::filesystem::exists(benchmarkDir_.File(relative + ".enc"))) << relative;
  }
  EXPECT_FALSE(std::filesystem::exists(benchmarkDir_.File("bin/harstate.xml")));
}

}  // namespace
