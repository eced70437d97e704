#include <gtest/gtest.h>

#include <memory>

#include "common/ClientMessage.h"
#include "common/ServerMessage.h"
#include "tests/common/SocketMessageFixture.h"

namespace {

using socket_testing::ChannelOwner;
using socket_testing::LoopbackAddress;
using socket_testing::RawPeer;
using testing_support::RunLoopUntil;

TEST(ClientMessageTest, ConnectFailsWithoutAServer) {
  unsigned short closedPort = 0;
  {
    RawPeer released;
    closedPort = released.Port();
  }
  struct Case {
    const char* name;
    wxIPV4address address;
  };
  wxIPV4address noHost;
  noHost.Service(closedPort);
  const Case cases[] = {{"no host", noHost}, {"nothing listening", LoopbackAddress(closedPort)}};
  for (const Case& row : cases) {
    ChannelOwner owner;
    ClientMessage channel(&owner.handler, CONTROLLER_CHANNEL_ID, row.address, CLIENT_CONNECT_TIMEOUT);
    EXPECT_FALSE(channel.Connect()) << row.name;
    EXPECT_EQ(channel.GetConnectionCount(), 0) << row.name;
    MessageData record;
    EXPECT_FALSE(channel.Receive(record, 0)) << row.name;
  }
}

TEST(ClientMessageTest, ReconnectsAfterThePeerWentAway) {
  RawPeer peer;
  ChannelOwner owner;
  ClientMessage channel(&owner.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(peer.Port()), 2);
  owner.channel = &channel;
  ASSERT_TRUE(channel.Connect());
  EXPECT_FALSE(channel.Connect()) << "connection 0 is up";
  ASSERT_TRUE(peer.Accept());
  peer.CloseConnection();
  ASSERT_TRUE(RunLoopUntil([&] { return owner.Count(wxSOCKET_LOST) == 1; }));
  ASSERT_TRUE(channel.Connect());
  EXPECT_EQ(channel.GetConnectionCount(), 1);
  EXPECT_TRUE(channel.IsConnected(0));
  owner.channel = nullptr;
}

// A controller's ClientMessage and a harness's ServerMessage on loopback.
class ClientServerTest : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerMessage>(&harness_.handler, HARNESS_CHANNEL_ID, LoopbackAddress(0));
    harness_.channel = server_.get();
    ASSERT_TRUE(server_->Connect());
    wxIPV4address listening;
    ASSERT_TRUE(server_->GetListenAddress(listening));
    port_ = listening.Service();
  }
  void TearDown() override {
    harness_.channel = nullptr;
    controller_.channel = nullptr;
    client_.reset();
    server_.reset();
    testing_support::DrainEvents();
  }
  std::unique_ptr<ClientMessage> MakeClient(ChannelOwner& owner) {
    auto client = std::make_unique<ClientMessage>(&owner.handler, CONTROLLER_CHANNEL_ID,
                                                  LoopbackAddress(port_), CLIENT_CONNECT_TIMEOUT);
    owner.channel = client.get();
    return client;
  }

  ChannelOwner harness_;
  ChannelOwner controller_;
  std::unique_ptr<ServerMessage> server_;
  std::unique_ptr<ClientMessage> client_;
  unsigned short port_ = 0;
};

TEST_F(ClientServerTest, RecordsTravelBothWays) {
  client_ = MakeClient(controller_);
  ASSERT_TRUE(client_->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.Count(wxSOCKET_CONNECTION) == 1; }));
  EXPECT_EQ(harness_.handler.events[0].id, HARNESS_CHANNEL_ID);
  EXPECT_EQ(server_->GetConnectionCount(), 1);

  MessageData request(REQUEST_SET_OPTIONS);
  request.SetBool("verbose", true);
  request.SetString("note", L"gr\u00fc\u00df \u4e16\u754c");
  ASSERT_TRUE(client_->Send(request, true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 1; }));
  EXPECT_EQ(harness_.records[0], request);

  MessageData answer(GetResponseId(REQUEST_SET_OPTIONS));
  answer.SetInt("status", 0);
  ASSERT_TRUE(server_->Send(answer, true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return controller_.records.size() == 1; }));
  EXPECT_EQ(controller_.records[0], answer);
  EXPECT_EQ(controller_.handler.events[0].id, CONTROLLER_CHANNEL_ID);
}

// Each exchange is one small frame waiting for another: both ends send
// without holding small writes back, and frames written back to back still
// arrive whole and in order.
TEST_F(ClientServerTest, BothEndsSendSmallFramesAtOnceWholeAndInOrder) {
  client_ = MakeClient(controller_);
  ASSERT_TRUE(client_->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
  EXPECT_TRUE(client_->SendsWithoutDelay(0)) << "controller's client socket";
  EXPECT_TRUE(server_->SendsWithoutDelay(0)) << "server's accepted socket";
  EXPECT_FALSE(client_->SendsWithoutDelay(1)) << "index past the end";

  constexpr int kRecords = 200;
  for (int number = 0; number < kRecords; ++number) {
    MessageData request(REQUEST_CHECKPOINT);
    request.SetInt("number", number);
    request.SetString("padding", wxString('x', static_cast<size_t>(number * 7)));
    ASSERT_TRUE(client_->Send(request, true, 0)) << number;
    MessageData answer(GetResponseId(REQUEST_CHECKPOINT));
    answer.SetInt("number", number);
    ASSERT_TRUE(server_->Send(answer, true, 0)) << number;
  }
  ASSERT_TRUE(RunLoopUntil(
      [&] { return harness_.records.size() == kRecords && controller_.records.size() == kRecords; }));
  for (int number = 0; number < kRecords; ++number) {
    int got = -1;
    EXPECT_TRUE(harness_.records[number].GetInt("number", got) && got == number) << "request " << number;
    wxString padding;
    EXPECT_TRUE(harness_.records[number].GetString("padding", padding) &&
                padding.length() == static_cast<size_t>(number * 7))
        << "request " << number;
    EXPECT_TRUE(controller_.records[number].GetInt("number", got) && got == number) << "answer " << number;
  }
}

TEST_F(ClientServerTest, NewcomersAreRefusedWhileAControllerIsServed) {
  client_ = MakeClient(controller_);
  ASSERT_TRUE(client_->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));

  // One newcomer is told why before it is closed; another has already gone.
  socket_testing::RawClient refused(port_);
  ASSERT_TRUE(refused.IsConnected());
  std::string text;
  ASSERT_TRUE(refused.ReadFrame(text));
  const std::string refusal = "32770%%msg%%Server: ServerMessage::Refuse: a controller from 127.0.0.1 is refused";
  EXPECT_EQ(text.rfind(refusal, 0), 0u) << text;
  EXPECT_TRUE(refused.SeesClosed());
  {
    socket_testing::RawClient gone(port_);
    ASSERT_TRUE(gone.IsConnected());
  }

  EXPECT_EQ(harness_.Count(wxSOCKET_CONNECTION), 1);
  EXPECT_EQ(harness_.Count(wxSOCKET_LOST), 0);
  EXPECT_EQ(server_->GetConnectionCount(), 1);
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 1; }));

  // The controller goes: the one after it is taken.
  client_->Disconnect(-1);
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.Count(wxSOCKET_LOST) == 1; }));
  EXPECT_EQ(server_->GetConnectionCount(), 0);
  ChannelOwner next;
  std::unique_ptr<ClientMessage> nextClient = MakeClient(next);
  ASSERT_TRUE(nextClient->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.Count(wxSOCKET_CONNECTION) == 2; }));
  ASSERT_TRUE(nextClient->Send(MessageData(REQUEST_GET_VERSION), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 2; }));
  EXPECT_EQ(harness_.records[1].GetType(), REQUEST_GET_VERSION);
  next.channel = nullptr;
}

TEST(ServerMessageTest, ConnectNeedsAHostAndAFreePort) {
  ChannelOwner owner;
  wxIPV4address noHost;
  noHost.Service(0);
  ServerMessage withoutHost(&owner.handler, HARNESS_CHANNEL_ID, noHost);
  wxIPV4address none;
  EXPECT_FALSE(withoutHost.Connect());
  EXPECT_FALSE(withoutHost.GetListenAddress(none));

  ServerMessage first(&owner.handler, HARNESS_CHANNEL_ID, LoopbackAddress(0));
  ASSERT_TRUE(first.Connect());
  wxIPV4address taken;
  ASSERT_TRUE(first.GetListenAddress(taken));
  ServerMessage second(&owner.handler, HARNESS_CHANNEL_ID, LoopbackAddress(taken.Service()));
  EXPECT_FALSE(second.Connect()) << "port " << taken.Service() << " is taken";
}

}  // namespace
