#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <wx/regex.h>

#include "common/ClientMessage.h"
#include "common/NetLog.h"
#include "common/ServerMessage.h"
#include "harness/Harness.h"
#include "server/ServerFrame.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using socket_testing::ChannelOwner;
using socket_testing::LoopbackAddress;
using testing_support::RunLoopUntil;

// The server's parts wired as the program wires them, listening on
// loopback, and a controller's end that connects to it.
class ServedHarnessTest : public testing::Test {
 protected:
  void SetUp() override {
    wxLog::SetVerbose(false);
    frame_ = new ServerFrame();
    harness_ = std::make_unique<Harness>();
    harness_->SetVersion("1.0.2.128");
    server_ = new ServerMessage(harness_.get(), HARNESS_CHANNEL_ID, LoopbackAddress(0));
    harness_->SetMessage(server_);
    ASSERT_TRUE(server_->Connect());
    netLog_ = new NetLog(server_);
    wxIPV4address listening;
    ASSERT_TRUE(server_->GetListenAddress(listening));
    client_ = std::make_unique<ClientMessage>(&controller_.handler, CONTROLLER_CHANNEL_ID,
                                              LoopbackAddress(listening.Service()), CLIENT_CONNECT_TIMEOUT);
    controller_.channel = client_.get();
  }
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

  void ConnectController() {
    ASSERT_TRUE(client_->Connect());
    ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
    testing_support::DrainEvents();
  }
  const MessageData* WaitFor(uint32_t type) {
    const MessageData* found = nullptr;
    RunLoopUntil([&] {
      for (const MessageData& record : controller_.records)
        if (record.GetType() == type) found = &record;
      return found != nullptr;
    });
    return found;
  }
  bool Received(uint32_t type, const wxString& msg) const {
    for (const MessageData& record : controller_.records) {
      wxString text;
      if (record.GetType() == type && record.GetString("msg", text) && text == msg) return true;
    }
    return false;
  }
  wxString Window() const { return frame_->GetLogControl()->GetValue(); }

  testing_support::TempBenchmarkDir benchmarkDir_;
  ServerFrame* frame_ = nullptr;
  std::unique_ptr<Harness> harness_;
  ServerMessage* server_ = nullptr;  // the harness owns it
  NetLog* netLog_ = nullptr;
  ChannelOwner controller_;
  std::unique_ptr<ClientMessage> client_;
};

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

TEST_F(ServedHarnessTest, VerboseLinesNeedVerboseLogging) {
  ConnectController();
  wxLogVerbose("quiet line");
  wxLogMessage("marker");
  ASSERT_NE(WaitFor(LOG_MESSAGE_INFO), nullptr);
  EXPECT_FALSE(Received(LOG_MESSAGE_VERBOSE, "Server: quiet line"));
  EXPECT_FALSE(Window().Contains("quiet line"));
}

TEST_F(ServedHarnessTest, LinesWithoutAControllerAreShownButNeverSent) {
  wxLogMessage("before anyone came");
  EXPECT_TRUE(Window().Contains("before anyone came"));
  ConnectController();
  wxLogMessage("after");
  ASSERT_NE(WaitFor(LOG_MESSAGE_INFO), nullptr);
  EXPECT_FALSE(Received(LOG_MESSAGE_INFO, "Server: before anyone came"));
  EXPECT_TRUE(Received(LOG_MESSAGE_INFO, "Server: after"));
}

TEST_F(ServedHarnessTest, LostControllerFreesTheServerForTheNext) {
  ConnectController();
  client_->Disconnect(-1);
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; }));
  controller_.records.clear();
  ConnectController();
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_NE(WaitFor(GetResponseId(REQUEST_CHECKPOINT)), nullptr);
}

TEST_F(ServedHarnessTest, OnlyTheFirstControllerIsServed) {
  ConnectController();
  MessageData settings(REQUEST_SET_OPTIONS);
  settings.SetBool("verbose", true);
  ASSERT_TRUE(client_->Send(settings, true, 0));
  ASSERT_NE(WaitFor(GetResponseId(REQUEST_SET_OPTIONS)), nullptr);

  ChannelOwner second;
  wxIPV4address listening;
  ASSERT_TRUE(server_->GetListenAddress(listening));
  ClientMessage secondClient(&second.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(listening.Service()),
                             CLIENT_CONNECT_TIMEOUT);
  second.channel = &secondClient;
  ASSERT_TRUE(secondClient.Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 2; }));
  // The harness's note about the newcomer goes to the controller it serves.
  ASSERT_NE(WaitFor(LOG_MESSAGE_VERBOSE), nullptr);
  EXPECT_TRUE(RunLoopUntil(
      [&] { return Received(LOG_MESSAGE_VERBOSE, "Server: Harness::OnServerEvent: connection made from controler"); }));

  ASSERT_TRUE(secondClient.Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  EXPECT_FALSE(RunLoopUntil([&] { return !second.records.empty(); }, std::chrono::milliseconds(300)));

  // Either controller going ends both connections: the server is free again.
  client_->Disconnect(-1);
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 0; }));
  EXPECT_TRUE(RunLoopUntil([&] { return second.Count(wxSOCKET_LOST) == 1; }));
  second.channel = nullptr;
}

}  // namespace
