// The real server program against input that no controller of ours sends:
// documents that declare another encoding than the bytes they travel in,
// and frames as large as the wire allows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ClientMessage.h"
#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "common/WireFrame.h"
#include "common/Xml2Document.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/SampleTree.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::FreeLoopbackPort;
using testing_support::IsListening;

namespace fs = std::filesystem;
using socket_testing::RawClient;
using testing_support::RunLoopUntil;

constexpr std::chrono::seconds kProgramLimit(300);
// SHA-1 of nothing: what a digest over an empty serialisation comes to.
const char kDigestOfNothing[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

using testing_support::StatusBytes;

std::string Frame(const std::string& text) {
  std::string frame;
  const uint32_t length = static_cast<uint32_t>(text.size());
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((length >> shift) & 0xFF);
  return frame + text;
}

// The value of `key` in a record's text form, or "<absent>".
std::string Value(const std::string& text, const std::string& key) {
  const std::string marker = "%%" + key + "%%";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "<absent>";
  const size_t start = at + marker.size();
  const size_t end = text.find("%%", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The server program on a loopback port of its own, below a copy of the
// sample benchmark folder, and a raw controller connection to it.
class ServerHostileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.File("server-machine");
    fs::create_directories(root_ + "/benchmark");
    ASSERT_TRUE(testing_support::CopyGeneratedSampleTree(root_ + "/benchmark"));
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
  }

  // Starts the program; `listens` says whether it should come up.
  void StartServer(bool listens = true) {
    testing_support::ProgramCommand command;
    command.arguments = {VANTORA_SERVER_PROGRAM};
    command.environment = {"BENCHMARK_DIR=" + root_ + "/benchmark",
                           "VANTORA_SERVER_LISTEN=127.0.0.1:" + std::to_string(port_),
                           "VANTORA_MACHINE_CONTROL=record:" + folder_.File("machine-control.log")};
    command.outputFile = folder_.File("server-output");
    ASSERT_TRUE(server_.Start(command));
    ASSERT_TRUE(RunLoopUntil([&] { return IsListening(port_) || server_.Ended(); }, kProgramLimit));
    ASSERT_EQ(server_.Ended(), !listens) << folder_.ReadFile("server-output");
    if (!listens) return;
    client_ = std::make_unique<RawClient>(port_);
    ASSERT_TRUE(client_->IsConnected());
  }

  void TearDown() override {
    client_.reset();
    if (server_.Pid() > 0 && !server_.Ended()) {
      server_.Signal(SIGTERM);
      if (!RunLoopUntil([&] { return server_.Ended(); }, std::chrono::seconds(60))) server_.Kill();
    }
  }

  // Sends `text` as one frame and returns the answer of type `answerType`,
  // keeping the log lines that came before it; "" when none came.
  std::string Ask(const std::string& text, const std::string& answerType) {
    if (!client_->Write(Frame(text))) return std::string();
    std::string frame;
    while (client_->ReadFrame(frame)) {
      if (frame.rfind(answerType + "%%", 0) == 0 || frame == answerType) return frame;
      logLines_.push_back(Value(frame, "msg"));
    }
    return std::string();
  }

  bool Logged(const std::string& fragment) const {
    for (const std::string& line : logLines_)
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }

  std::string LogText() const {
    std::string text;
    for (const std::string& line : logLines_) text += line + "\n";
    return text;
  }

  testing_support::TempBenchmarkDir folder_;
  std::string root_;
  unsigned short port_ = 0;
  testing_support::ChildProgram server_;
  std::unique_ptr<RawClient> client_;
  std::vector<std::string> logLines_;
};

std::string ScenarioText(const std::string& encoding, const std::string& mark, const std::string& signature) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<scenario><name>Declared</name><version>1.0</version><timeout>60</timeout><miniters>1</miniters>"
         "<opcount>0</opcount><calibration>1</calibration><initialize><script>/usr/bin/touch \"" + mark +
         "\"</script></initialize><scripts/><verify/><security/><signature>" + signature +
         "</signature></scenario>\n";
}

// A scenario request whose text is UTF-8 but declares UTF-16, signed with
// the digest of nothing: the server refuses it and runs nothing. The same
// document signed over its real text runs.
TEST_F(ServerHostileInputTest, AScenarioDeclaringUtf16RunsOnlyWithASignatureOverItsWholeText) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  std::string settings = "4121%%verbose%%true%%debug%%false";  // REQUEST_SET_OPTIONS
  ASSERT_EQ(Value(Ask(settings, "8217"), "status"), "0") << LogText();

  const std::string forgedMark = folder_.File("forged-ran");
  const std::string forged = ScenarioText("UTF-16", forgedMark, kDigestOfNothing);
  const std::string answer = Ask("4101%%section%%initialize%%scenario%%" + forged, "8197");  // REQUEST_SCENARIO
  ASSERT_FALSE(answer.empty()) << LogText();
  EXPECT_NE(Value(answer, "status"), "0") << answer;
  EXPECT_FALSE(fs::exists(forgedMark));
  EXPECT_TRUE(Logged("failed to validate scenario signature")) << LogText();

  const std::string signedMark = folder_.File("signed-ran");
  ConfigFile scenario;
  ASSERT_TRUE(scenario.Load(wxString::FromUTF8(ScenarioText("UTF-16", signedMark, "x")), "scenario"));
  ASSERT_TRUE(scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
  const std::string text(scenario.GetDocument()->ToString(true).utf8_str());
  ASSERT_NE(text.find("encoding=\"UTF-16\""), std::string::npos) << text;
  const std::string signedAnswer = Ask("4101%%section%%initialize%%scenario%%" + text, "8197");
  EXPECT_EQ(Value(signedAnswer, "status"), "0") << signedAnswer << "\n" << LogText();
  EXPECT_TRUE(RunLoopUntil([&] { return fs::exists(signedMark); }, kProgramLimit));
}

// A harness state file in UTF-16 bytes signed with the digest of nothing,
// listing a file beside which an encrypted form was planted: the server
// does not start on it, and neither file is renamed or overwritten.
TEST_F(ServerHostileInputTest, AHarnessStateInUtf16SignedWithTheDigestOfNothingTouchesNothing) {
  const std::string benchmark = root_ + "/benchmark";
  std::ofstream(benchmark + "/victim") << "someone's file";
  std::ofstream(benchmark + "/victim.enc") << "planted";
  const std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<state>\n") +
                           "  <encrypt>%BENCHMARK_DIR%/victim</encrypt>\n  <signature>" + kDigestOfNothing +
                           "</signature>\n</state>\n";
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  fs::create_directories(benchmark + "/bin");
  std::ofstream(benchmark + "/bin/harstate.xml", std::ios::binary) << bytes;
  ASSERT_NO_FATAL_FAILURE(StartServer(false));
  EXPECT_NE(server_.ExitCode(), 0) << server_.Ending();
  EXPECT_NE(folder_.ReadFile("server-output").find("problem with harness state file"), std::string::npos)
      << folder_.ReadFile("server-output");
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/victim"), "someone's file");
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/victim.enc"), "planted");
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/bin/harstate.xml"), bytes);
}

// An encrypted form planted beside the shipped workload while no decrypt
// ran: the server's encrypt step puts back only what the signed scenario's
// hash vouches for, so it refuses and renames nothing; a real decrypt and
// encrypt afterwards give the shipped file back.
TEST_F(ServerHostileInputTest, APlantedEncryptedFormIsNeverPutBackOverTheShippedFile) {
  const std::string benchmark = root_ + "/benchmark";
  const std::string workload = benchmark + "/Scenarios/Compile/workload.c";
  const std::string shipped = folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/workload.c");
  std::ofstream(workload + ".enc", std::ios::binary) << "int main() { return 42; }\n";
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_EQ(Value(Ask("4121%%verbose%%true%%debug%%false", "8217"), "status"), "0") << LogText();
  const std::string scenario = folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/Compile.xml");
  ASSERT_FALSE(scenario.empty());

  const std::string encrypted = Ask("4104%%scenario%%" + scenario, "8200");  // REQUEST_ENCRYPT
  EXPECT_EQ(Value(encrypted, "status"), "1011") << encrypted << "\n" << LogText();
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/workload.c"), shipped);
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/workload.c.enc"),
            "int main() { return 42; }\n");
  EXPECT_TRUE(Logged("does not match the hash listed for " + workload + "; it is not put back")) << LogText();

  fs::remove(workload + ".enc");
  EXPECT_EQ(Value(Ask("4103%%scenario%%" + scenario, "8199"), "status"), "0") << LogText();  // REQUEST_DECRYPT
  EXPECT_NE(folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/workload.c"), shipped);
  EXPECT_EQ(Value(Ask("4104%%scenario%%" + scenario, "8200"), "status"), "0") << LogText();
  EXPECT_EQ(folder_.ReadFile("server-machine/benchmark/Scenarios/Compile/workload.c"), shipped);
  EXPECT_FALSE(fs::exists(workload + ".enc"));
}

// A scenario request of the largest size a frame may have is refused by
// the scenario's own limit before it is decoded: the server's peak memory
// grows by less than four times the frame, and the connection goes on to
// serve the next request.
TEST_F(ServerHostileInputTest, OneMaximumSizeFrameCostsLessThanFourTimesItsSize) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const std::string version = "4118";  // REQUEST_GET_VERSION
  const std::string versionAnswer = "8214";
  ASSERT_EQ(Value(Ask(version, versionAnswer), "status"), "0") << LogText();
  const long long before = StatusBytes(server_.Pid(), "VmHWM");
  ASSERT_GT(before, 0);

  std::string text = "4101%%section%%initialize%%scenario%%<scenario><name>";
  text.resize(FRAME_MAX_PAYLOAD_BYTES - 18, 'x');
  text += "</name></scenario>";
  ASSERT_EQ(text.size(), FRAME_MAX_PAYLOAD_BYTES);
  ASSERT_TRUE(client_->Write(Frame(text)));
  // The refused request gets no answer; the next one on the same
  // connection does.
  EXPECT_EQ(Value(Ask(version, versionAnswer), "status"), "0") << LogText();

  const long long after = StatusBytes(server_.Pid(), "VmHWM");
  const long long growth = after - before;
  std::printf("peak memory before %lld, after %lld bytes: grew by %.2f times the frame\n", before, after,
              static_cast<double>(growth) / FRAME_MAX_PAYLOAD_BYTES);
  EXPECT_LT(growth, 4LL * FRAME_MAX_PAYLOAD_BYTES);
  EXPECT_TRUE(Logged("SocketMessage::ReadFrame: connection 0 sent a record of type 4101")) << LogText();
}

// Text a peer sends that the server writes to its log (and forwards to the
// controller's) stays on its one line: a section name, a type word and a
// time-out text with line breaks and escape sequences are shown escaped.
TEST_F(ServerHostileInputTest, PeerTextReachesTheLogWithItsControlCharactersEscaped) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_EQ(Value(Ask("4121%%verbose%%true%%debug%%false", "8217"), "status"), "0") << LogText();
  const std::string forged = "\r\n07:00:00: FORGED\x1b[2J";
  const std::string shown = "\\r\\n07:00:00: FORGED\\x1B[2J";

  ConfigFile scenario;
  ASSERT_TRUE(scenario.Load(wxString::FromUTF8(ScenarioText("UTF-8", folder_.File("never-made"), "x")), "scenario"));
  ASSERT_TRUE(scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
  const std::string text(scenario.GetDocument()->ToString(true).utf8_str());
  const std::string sectionAnswer = Ask("4101%%section%%bogus" + forged + "%%scenario%%" + text, "8197");
  EXPECT_NE(Value(sectionAnswer, "status"), "0") << sectionAnswer;
  EXPECT_TRUE(Logged("invalid script section bogus" + shown)) << LogText();

  ASSERT_TRUE(client_->Write(Frame("41" + forged.substr(0, 6) + "%%a%%b")));
  ASSERT_EQ(Value(Ask("4118", "8214"), "status"), "0") << LogText();
  EXPECT_TRUE(Logged("bad type word \"41\\r\\n07:0\"")) << LogText();

  const std::string timeoutAnswer = Ask("4115%%timeout%%5" + forged, "8211");  // REQUEST_SET_SCREENSAVER_TIMEOUT
  EXPECT_FALSE(timeoutAnswer.empty()) << LogText();
  EXPECT_TRUE(Logged("is not a number of seconds: '5" + shown + "'")) << LogText();

  for (const std::string& line : logLines_) {
    EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists(folder_.File("never-made")));
}

// A signed scenario's script names reach the server's log, and the
// controller's copy of it, escaped: a script whose name holds a line break,
// a carriage return, a C1 escape and a line separator is launched and
// completed on one line each.
TEST_F(ServerHostileInputTest, ScriptNamesFromAScenarioReachTheLogEscaped) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_EQ(Value(Ask("4121%%verbose%%true%%debug%%false", "8217"), "status"), "0") << LogText();
  const std::string odd = "name&#10;07:00:00: FORGED&#13;\xc2\x9b" "2J \xe2\x80\xa8 100% a=b 'q'";
  const std::string shown = "name\\n07:00:00: FORGED\\r\\x9B2J \\u2028 100% a=b 'q'";
  const std::string mark = folder_.File("ran") + "\" \"" + folder_.File(odd);
  ConfigFile scenario;
  ASSERT_TRUE(scenario.Load(wxString::FromUTF8(ScenarioText("UTF-8", mark, "x")), "scenario"));
  ASSERT_TRUE(scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()));
  const std::string text(scenario.GetDocument()->ToString(true).utf8_str());
  const std::string answer = Ask("4101%%section%%initialize%%scenario%%" + text, "8197");  // REQUEST_SCENARIO
  EXPECT_EQ(Value(answer, "status"), "0") << answer << "\n" << LogText();
  EXPECT_TRUE(fs::exists(folder_.File("ran"))) << LogText();

  EXPECT_TRUE(Logged("ActionRunScenario::Launch: launched script " + shown + "\" [")) << LogText();
  EXPECT_TRUE(Logged("ActionRunScenario::OnProcessExit: completed foreground script " + shown + "\" [")) << LogText();
  const std::string output = folder_.ReadFile("server-output");
  for (const std::string& line : logLines_) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos) << line;
  }
  EXPECT_EQ(output.find("\n07:00:00: FORGED"), std::string::npos) << output;
  EXPECT_EQ(output.find("\xc2\x9b"), std::string::npos) << output;
}

}  // namespace
