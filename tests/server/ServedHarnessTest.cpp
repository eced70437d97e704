/*
 * Runs a Harness behind a loopback server the way the program does, with a raw or message-level
 * controller connecting to it, and checks request answers, log forwarding and the
 * one-controller-at-a-time policy. The fixture builds a ServerFrame, a Harness that owns a
 * listening ServerMessage, a NetLog on that server, and a not-yet-connected ClientMessage whose
 * records land in a ChannelOwner. Tests advance the wx event loop with RunLoopUntil and
 * DrainEvents, then inspect what the controller recorded and what the frame's log window shows.
 * The server must be connected before its port can be read, and the client is built only
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/regex.h>

#include "common/ClientMessage.h"
#include "common/NetLog.h"
#include "common/ServerMessage.h"
#include "harness/Harness.h"
#include "platform/Platform.h"
#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"
#include "server/ServerFrame.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using socket_testing::ChannelOwner;
using socket_testing::Frame;
using socket_testing::LoopbackAddress;
using socket_testing::RawClient;
using testing_support::RunLoopUntil;

// The server's parts wired as the program wires them, listening on
// loopback, and a controller's end that connects to it.
class ServedHarnessTest : public testing::Test {
 protected:
  // Order matters: the server must be listening before GetListenAddress can report the port the
  // system picked. NetLog is made only after its server exists. The client is built against that
  // port but left unconnected, so each test chooses when a controller arrives.
  void SetUp() override {
    wxLog::SetVerbose(false);
    frame_ = new ServerFrame();
    harness_ = std::make_unique<Harness>();
    harness_->SetVersion("1.0.2.128");
    // Port 0 lets the system choose a free port, so parallel test runs do not collide.
    server_ = new ServerMessage(harness_.get(), HARNESS_CHANNEL_ID, LoopbackAddress(0));
    // From here the harness owns the server; server_ stays a plain pointer that is valid only
    // while harness_ lives.
    harness_->SetMessage(std::unique_ptr<Message>(server_));
    ASSERT_TRUE(server_->Connect());
    netLog_ = new NetLog(server_);
    wxIPV4address listening;
    ASSERT_TRUE(server_->GetListenAddress(listening));
    client_ = std::make_unique<ClientMessage>(&controller_.handler, CONTROLLER_CHANNEL_ID,
                                              LoopbackAddress(listening.Service()), CLIENT_CONNECT_TIMEOUT);
    controller_.channel = client_.get();
  }
  // netLog_ goes first because it refers to server_, which dies with harness_. The channel pointer
  // is cleared before client_ is reset so the owner never holds a dangling channel. The global wx
  // log settings are restored and pending events drained, so the next test starts the same way.
  void TearDown() override {
    delete netLog_;
    controller_.channel = nullptr;
    client_.reset();
    harness_.reset();
    delete frame_;
    wxLog::SetVerbose(false);
    wxLog::SetTimestamp("%X");
    testing_support::DrainEvents();
  }

  // Waiting for the server's count to reach 1 and then draining ensures the accept has been
  // handled before the test sends anything.
  void ConnectController() {
    ASSERT_TRUE(client_->Connect());
    ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
    testing_support::DrainEvents();
  }
  // Pumps the loop until some record of the given type exists, and returns the last match seen in
  // that pass, or null if RunLoopUntil gives up. The pointer points into controller_.records, so
  // it is valid only until that container changes.
  const MessageData* WaitFor(uint32_t type) {
    const MessageData* found = nullptr;
    RunLoopUntil([&] {
      for (const MessageData& record : controller_.records)
        if (record.GetType() == type) found = &record;
      return found != nullptr;
    });
    return found;
  }
  // Does not pump the loop; it only scans what has already arrived, so tests call it after a
  // WaitFor has synchronised. The match on the "msg" text is exact.
  bool Received(uint32_t type, const wxString& msg) const {
    for (const MessageData& record : controller_.records) {
      wxString text;
      if (record.GetType() == type && record.GetString("msg", text) && text == msg) return true;
    }
    return false;
  }
  wxString Window() const { return frame_->GetLogControl()->GetValue(); }
  // Returns 0 when the server cannot report an address.
  unsigned short ListeningPort() const {
    wxIPV4address listening;
    return server_->GetListenAddress(listening) ? listening.Service() : 0;
  }

  testing_support::TempBenchmarkDir benchmarkDir_;
  ServerFrame* frame_ = nullptr;
  std::unique_ptr<Harness> harness_;
  ServerMessage* server_ = nullptr;  // the harness owns it
  NetLog* netLog_ = nullptr;
  ChannelOwner controller_;
  std::unique_ptr<ClientMessage> client_;
};

// Status "0" is the success answer. The verbose flag makes the harness announce VERBOSE mode, and
// that line reaches the controller with the "Server: " prefix.
TEST_F(ServedHarnessTest, RemoteControllerGetsItsRequestsAnswered) {
  ConnectController();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", false);
  settings.SetBool("instrument", false);
  settings.SetBool("verbose", true);
  ASSERT_TRUE(client_->Send(settings, true, 0));
  const MessageData* answer = WaitFor(GetResponseId(REQUEST_SET_OPTIONS));
  ASSERT_NE(answer, nullptr);
  wxString status;
  EXPECT_TRUE(answer->GetString("status", status));
  EXPECT_EQ(status, "0");
  EXPECT_TRUE(Received(LOG_MESSAGE_VERBOSE, "Server: Harness::SetOptions: running in VERBOSE mode"));

  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  const MessageData* checkpoint = WaitFor(GetResponseId(REQUEST_CHECKPOINT));
  ASSERT_NE(checkpoint, nullptr);
  EXPECT_TRUE(checkpoint->GetString("status", status));
  EXPECT_EQ(status, "0");
  EXPECT_FALSE(harness_->IsBusy());
}

// The table pins how NetLog maps wx levels to wire types; a custom level such as wxLOG_User + 3
// falls back to INFO. The log window then must show the error with a bracketed date and time
// stamp.
TEST_F(ServedHarnessTest, LogLinesReachTheControllerAtTheirLevel) {
  ConnectController();
  struct Case {
    const char* name;
    wxLogLevel level;
    uint32_t type;
  };
  wxLog::SetVerbose(true);
  const Case cases[] = {
      {"error", wxLOG_Error, LOG_MESSAGE_ERROR},     {"warning", wxLOG_Warning, LOG_MESSAGE_WARNING},
      {"message", wxLOG_Message, LOG_MESSAGE_INFO},  {"status", wxLOG_Status, LOG_MESSAGE_INFO},
      {"verbose", wxLOG_Info, LOG_MESSAGE_VERBOSE},  {"debug", wxLOG_Debug, LOG_MESSAGE_VERBOSE},
      {"trace", wxLOG_Trace, LOG_MESSAGE_INFO},      {"user", wxLOG_User + 3, LOG_MESSAGE_INFO},
  };
  for (const Case& row : cases) EXPECT_EQ(NetLog::GetMessageType(row.level), row.type) << row.name;

  wxLogError("%s: Cannot run request while another is already in progress", "Harness::Start");
  const wxString line = "Harness::Start: Cannot run request while another is already in progress";
  ASSERT_NE(WaitFor(LOG_MESSAGE_ERROR), nullptr);
  EXPECT_TRUE(Received(LOG_MESSAGE_ERROR, "Server: " + line));
  EXPECT_TRUE(wxRegEx(R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] Error: )" + line).Matches(Window()))
      << Window().utf8_str();

  wxLogWarning("late warning");
  ASSERT_NE(WaitFor(LOG_MESSAGE_WARNING), nullptr);
  EXPECT_TRUE(Received(LOG_MESSAGE_WARNING, "Server: late warning"));
}

// SetUp leaves verbose logging off, so wxLogVerbose is dropped. The INFO marker is a sync point:
// had the quiet line been sent, it would have arrived before the marker.
TEST_F(ServedHarnessTest, VerboseLinesNeedVerboseLogging) {
  ConnectController();
  wxLogVerbose("quiet line");
  wxLogMessage("marker");
  ASSERT_NE(WaitFor(LOG_MESSAGE_INFO), nullptr);
  EXPECT_FALSE(Received(LOG_MESSAGE_VERBOSE, "Server: quiet line"));
  EXPECT_FALSE(Window().Contains("quiet line"));
}

// A line logged with no controller is shown in the window but not kept for a later controller.
TEST_F(ServedHarnessTest, LinesWithoutAControllerAreShownButNeverSent) {
  wxLogMessage("before anyone came");
  EXPECT_TRUE(Window().Contains("before anyone came"));
  ConnectController();
  wxLogMessage("after");
  ASSERT_NE(WaitFor(LOG_MESSAGE_INFO), nullptr);
  EXPECT_FALSE(Received(LOG_MESSAGE_INFO, "Server: before anyone came"));
  EXPECT_TRUE(Received(LOG_MESSAGE_INFO, "Server: after"));
}

// Clearing the records after the disconnect keeps WaitFor from matching an answer left from before
// the reconnect.
TEST_F(ServedHarnessTest, LostControllerFreesTheServerForTheNext) {
  ConnectController();
  client_->Disconnect(-1);
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; }));
  controller_.records.clear();
  ConnectController();
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
}

TEST_F(ServedHarnessTest, StrayConnectionsLeaveTheServedControllerAlone) {
  ConnectController();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("verbose", true);
  ASSERT_TRUE(client_->Send(settings, true, 0));
  ASSERT_NE(WaitFor(GetResponseId(REQUEST_SET_OPTIONS)), nullptr);
  // ListeningPort() is read once, so every stray in the loop connects to the same served port.
  const unsigned short port = ListeningPort();

  struct Case {
    const char* name;
    std::string bytes;
    bool closeAtOnce;
  };
  // Frame("4106") is the same checkpoint request frame used elsewhere. Strays that stay open
  // expect the server to close them, while those that close at once test that their going is
  // harmless.
  const Case cases[] = {
      {"opens and closes", "", true},
      {"sends a request and closes", Frame("4106"), true},
      {"sends a request and stays", Frame("4106"), false},
      {"stays silent", "", false},
  };
  for (const Case& row : cases) {
    RawClient stray(port);
    ASSERT_TRUE(stray.IsConnected()) << row.name;
    if (!row.bytes.empty()) {
      EXPECT_TRUE(stray.Write(row.bytes)) << row.name;
    }
    if (row.closeAtOnce)
      stray.Close();
    else
      EXPECT_TRUE(stray.SeesClosed()) << row.name << ": a newcomer is closed while a controller is served";

    // The records are cleared before each send so WaitFor sees only the answer to this row's
    // checkpoint. The count staying at 1 shows the stray never took the controller's slot.
    controller_.records.clear();
    ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0)) << row.name;
    EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr) << row.name;
    EXPECT_EQ(controller_.Count(wxSOCKET_LOST), 0) << row.name;
    EXPECT_EQ(server_->GetConnectionCount(), 1) << row.name;
  }
  EXPECT_TRUE(Window().Contains("is refused: another controller is being served")) << Window().utf8_str();

  // A second controller is refused and hears why; after the first one has
  // gone, the next is served.
  ChannelOwner second;
  // The second controller is refused and hears why: every record it got before losing the
  // connection is an error line, and the first controller keeps its connection.
  ClientMessage secondClient(&second.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port), CLIENT_CONNECT_TIMEOUT);
  second.channel = &secondClient;
  ASSERT_TRUE(secondClient.Connect());
  ASSERT_TRUE(secondClient.Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return second.Count(wxSOCKET_LOST) == 1; }));
  for (const MessageData& record : second.records) EXPECT_EQ(record.GetType(), LOG_MESSAGE_ERROR);
  EXPECT_EQ(controller_.Count(wxSOCKET_LOST), 0);
  second.channel = nullptr;

  client_->Disconnect(-1);
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; }));
  controller_.records.clear();
  ConnectController();
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
}

// A connection that sends nothing is no controller: once it has been silent
// for the limit, the next controller takes its place. A controller that has
// spoken keeps its place however long it then stays quiet.
TEST_F(ServedHarnessTest, SilentConnectionGivesWayToTheNextController) {
  constexpr std::chrono::milliseconds kLimit(100);
  server_->SetSilenceLimit(kLimit);
  // Waiting twice the limit leaves margin for timer granularity, so the silence check has surely
  // run.
  const auto waitPastLimit = [&] {
    const auto start = std::chrono::steady_clock::now();
    RunLoopUntil([&] { return std::chrono::steady_clock::now() - start > 2 * kLimit; });
  };
  // A raw client that never writes holds the only slot until its silence exceeds the limit.
  RawClient silent(ListeningPort());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
  waitPastLimit();

  ConnectController();
  EXPECT_TRUE(silent.SeesClosed());
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  ASSERT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
  EXPECT_EQ(controller_.Count(wxSOCKET_LOST), 0);

  // The controller has now spoken, so the same wait does not cost it the slot; the newcomer is the
  // one closed.
  waitPastLimit();
  RawClient newcomer(ListeningPort());
  EXPECT_TRUE(newcomer.SeesClosed());
  controller_.records.clear();
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
  EXPECT_EQ(controller_.Count(wxSOCKET_LOST), 0);
}

// A controller that never reads lets what the server sends it fill the
// socket buffers: its connection is closed once a frame has waited too
// long, and the next controller is served.
TEST_F(ServedHarnessTest, ControllerThatNeverReadsIsClosed) {
  // With a 200 ms stall limit, a peer that never reads makes a frame wait past the limit once the
  // buffers fill, and the server then closes that connection.
  server_->SetWriteStallLimit(std::chrono::milliseconds(200));
  RawClient deaf(ListeningPort(), 4096);
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
  MessageData line(LOG_MESSAGE_INFO);
  // Each line carries 256 KiB, so 1024 of them would be 256 MiB in total.
  line.SetString("msg", wxString(256 * 1024, 'm'));
  // Far more than the kernel holds for one connection, had it no end.
  int sent = 0;
  while (sent < 1024 && server_->Send(line, true, 0)) ++sent;
  // Send starts failing once the stalled connection has been closed, which ends the loop well
  // before 1024.
  EXPECT_LT(sent, 1024);
  EXPECT_TRUE(Window().Contains("bytes of a frame; it is closed")) << Window().utf8_str();
  EXPECT_EQ(server_->GetConnectionCount(), 0);
  EXPECT_TRUE(deaf.SeesClosed());

  ConnectController();
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
}

// A controller that speaks the wire badly: whatever it sends, the harness
// answers what it can, and what it cannot read costs that connection at
// most, never the server.
TEST_F(ServedHarnessTest, BadInputCostsAtMostItsOwnConnection) {
  const unsigned short port = ListeningPort();
  const std::string checkpoint = Frame("4106");
  const std::string checkpointAnswer = "8202";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // written one after the other
    const char* logged;               // a forwarded error line, or null
    bool closed;                      // the server closes the connection
  };
  // Writing the checkpoint one byte at a time, with the loop drained after each piece, makes the
  // server reassemble a frame from many reads.
  const std::string split = checkpoint;
  std::vector<std::string> bytes;
  for (char byte : split) bytes.emplace_back(1, byte);
  // "type beyond 32 bits" uses 4294971402, which is 2^32 + 4106; cut down to 32 bits it would read
  // as the checkpoint type 4106, so it must be rejected instead. The five-megabyte padding is 5 <<
  // 20 = 5,242,880 bytes.
  const Case cases[] = {
      {"frame in single bytes", bytes, nullptr, false},
      {"frames merged", {Frame("4118") + checkpoint}, nullptr, false},
      {"five megabytes", {Frame("4121%%verbose%%false%%pad%%" + std::string(5 << 20, 'p')) + checkpoint}, nullptr,
       false},
      {"not UTF-8", {Frame("4121%%verbose%%false%%note%%\xff\xfe\xc3") + checkpoint}, nullptr, false},
      {"negative type", {Frame("-4106%%a%%b") + checkpoint}, "bad type word \"-4106\"", false},
      {"type beyond 32 bits", {Frame("4294971402") + checkpoint}, "bad type word \"4294971402\"", false},
      {"unknown request", {Frame("4351") + checkpoint}, "ActionFactory failed to create action for id 4351", false},
      {"oversized header", {std::string("\xff\xff\xff\xff", 4)}, "announced a frame beyond", true},
      {"announced, never sent", {std::string("\x64\x00\x00\x00", 4) + "4106"}, nullptr, false},
  };
  for (const Case& row : cases) {
    {
      RawClient peer(port);
      ASSERT_TRUE(peer.IsConnected()) << row.name;
      ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; })) << row.name;
      // Where a forwarded error line is expected, a set-options request is sent first and its
      // answer, type "8217", awaited before any bad input. The error line is then read up to a
      // frame of type "32770".
      if (row.logged != nullptr) {
        MessageData verbose(REQUEST_SET_OPTIONS);
        verbose.SetBool("verbose", false);
        wxString text;
        verbose.Serialize(text);
        ASSERT_TRUE(peer.Write(Frame(std::string(text.utf8_str())))) << row.name;
        ASSERT_FALSE(peer.ReadUntilType("8217").empty()) << row.name;
      }
      for (const std::string& piece : row.pieces) {
        ASSERT_TRUE(peer.Write(piece)) << row.name;
        // Draining after each piece makes the server read each one before the next is written.
        testing_support::DrainEvents();
      }
      if (row.logged != nullptr) {
        const std::string line = peer.ReadUntilType("32770");
        EXPECT_NE(line.find(row.logged), std::string::npos) << row.name << ": " << line;
      }
      if (row.closed) {
        EXPECT_TRUE(peer.SeesClosed()) << row.name;
      } else if (row.pieces.back().size() > 8) {
        EXPECT_FALSE(peer.ReadUntilType(checkpointAnswer).empty()) << row.name;
      }
      EXPECT_FALSE(harness_->IsBusy()) << row.name;
    }
    // Whatever happened, the next controller is served.
    ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; })) << row.name;
    RawClient next(port);
    ASSERT_TRUE(next.Write(checkpoint)) << row.name;
    EXPECT_FALSE(next.ReadUntilType(checkpointAnswer).empty()) << row.name;
    next.Close();
    ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; })) << row.name;
  }
}

}  // namespace

namespace {

// A controller that goes while its request runs: the request is halted, and
// a controller that comes meanwhile is heard only once it has ended, so its
// first request is answered rather than refused as the busy harness's.
TEST_F(ServedHarnessTest, NextControllerIsHeardOnceTheLostOnesRequestHasEnded) {
  // A real process launcher and steady clock are installed for this test's scope, because the
  // scenario really runs /bin/sleep 600.
  platform::ProcessLauncher launcher;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard(launcher);
  platform::SteadyClock clock;
  platform::ScopedPlatform<platform::ISteadyClock> clockGuard(clock);
  ConnectController();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("debug", true);
  ASSERT_TRUE(client_->Send(settings, true, 0));
  ASSERT_NE(WaitFor(GetResponseId(REQUEST_SET_OPTIONS)), nullptr);
  MessageData scenario(REQUEST_SCENARIO);
  scenario.SetString("scenario",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Long</name><version>1.0</version>"
                     "<timeout>600</timeout><miniters>1</miniters><opcount>0</opcount><calibration>1</calibration>"
                     "<initialize><script>/bin/sleep 600</script></initialize><scripts/><verify/><security/>"
                     "</scenario>\n");
  scenario.SetString("section", "initialize");
  ASSERT_TRUE(client_->Send(scenario, true, 0));
  // A status message, and the busy flag after it, show the initialize script is running when the
  // controller goes.
  ASSERT_NE(WaitFor(MESSAGE_TYPE_STATUS), nullptr) << Window();
  ASSERT_TRUE(harness_->IsBusy());

  client_->Disconnect(-1);
  ChannelOwner next;
  ClientMessage nextClient(&next.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(ListeningPort()),
                           CLIENT_CONNECT_TIMEOUT);
  next.channel = &nextClient;
  // Refused while the server has not yet seen the first one go: the
  // newcomer tries again, as a reconnecting controller does.
  bool sent = false;
  // Only the checkpoint answer counts as success; refusal errors that arrive first are ignored.
  const auto answered = [&] {
    for (const MessageData& record : next.records)
      if (record.GetType() == GetResponseId(REQUEST_CHECKPOINT)) return true;
    return false;
  };
  // Each refused connection clears sent, so the checkpoint is sent again on the next connection.
  // The 60-second bound gives the halted request time to end before the newcomer is heard.
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        if (!nextClient.IsConnected(0)) {
          sent = false;
          if (!nextClient.Connect()) return false;
        }
        if (!sent) sent = nextClient.Send(MessageData(REQUEST_CHECKPOINT), true, 0);
        return answered();
      },
      std::chrono::seconds(60)))
      << Window();
  // The newcomer must never be turned away as busy, nor receive the lost controller's scenario
  // answer.
  EXPECT_FALSE(Window().Contains("Cannot run request while another is already in progress")) << Window();
  for (const MessageData& record : next.records)
    EXPECT_NE(record.GetType(), GetResponseId(REQUEST_SCENARIO)) << "the lost controller's answer";
  EXPECT_FALSE(harness_->IsBusy());
  next.channel = nullptr;
}

}  // namespace
