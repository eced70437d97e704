/*
 * Tests the socket channels on loopback, with ClientMessage as the controller's end and
 * ServerMessage as the harness's end. A ChannelOwner supplies the handler that collects events and
 * received records. Its channel pointer is set while the channel exists and cleared before the
 * channel is destroyed. RunLoopUntil runs the event loop until a condition holds or time runs out,
 * so every check on events or records waits on it. The cases cover failed connects, resolving the
 * harness server's host, records in both directions, refusing extra controllers, and keepalive
 * probing, including a run inside a network namespace of its own.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientMessage.h"
#include "common/ServerMessage.h"
#include "tests/common/SocketMessageFixture.h"
#include "tests/support/OwnNetworkNamespace.h"

namespace {

using socket_testing::ChannelOwner;
using socket_testing::LoopbackAddress;
using socket_testing::RawPeer;
using testing_support::RunLoopUntil;

TEST(ClientMessageTest, ConnectFailsWithoutAServer) {
  unsigned short closedPort = 0;
  {
    // A peer opened and closed at once leaves a port that nothing listens on.
    RawPeer released;
    closedPort = released.Port();
  }
  struct Case {
    const char* name;
    wxIPV4address address;
  };
  // An address with a port but no host.
  wxIPV4address noHost;
  noHost.Service(closedPort);
  const Case cases[] = {{"no host", noHost}, {"nothing listening", LoopbackAddress(closedPort)}};
  for (const Case& row : cases) {
    ChannelOwner owner;
    // A channel that fails to connect must hold no connection and receive nothing.
    ClientMessage channel(&owner.handler, CONTROLLER_CHANNEL_ID, row.address, CLIENT_CONNECT_TIMEOUT);
    EXPECT_FALSE(channel.Connect()) << row.name;
    EXPECT_EQ(channel.GetConnectionCount(), 0) << row.name;
    MessageData record;
    EXPECT_FALSE(channel.Receive(record, 0)) << row.name;
  }
}

// The harness server's host gives the address to connect to, or says which
// host gives none and why; the names here are answered from the hosts file
// or refused by the resolver as malformed, so no name server is asked.
TEST(ClientMessageTest, HarnessServerHostGivesAnIpv4AddressOrSaysWhyNot) {
  // address is empty exactly when the host is refused. In that case problem is the start of the
  // expected message; otherwise it is empty.
  const struct {
    const char* name;
    wxString host;
    const char* address;  // "" when refused
    const char* problem;
  } cases[] = {
      {"dotted address", "127.0.0.1", "127.0.0.1", ""},
      {"name in the hosts file", "localhost", "127.0.0.1", ""},
      {"IPv6 loopback", "::1", "", "the harness server's host \"::1\" does not resolve to an IPv4 address: it is an "
                                   "IPv6 address"},
      {"shortened address", "127.1", "", "the harness server's host \"127.1\" is not a plain dotted IPv4 address"},
      {"leading zero", "010.0.0.1", "", "the harness server's host \"010.0.0.1\" is not a plain dotted IPv4 address"},
      {"hexadecimal part", "0x7f.0.0.1", "", "the harness server's host \"0x7f.0.0.1\" is not a plain dotted IPv4 address"},
      {"one hexadecimal number", "0x7f000001", "",
       "the harness server's host \"0x7f000001\" is not a plain dotted IPv4 address"},
      {"hexadecimal, shortened", "0x7f.1", "", "the harness server's host \"0x7f.1\" is not a plain dotted IPv4 address"},
      {"one decimal number", "2130706433", "",
       "the harness server's host \"2130706433\" is not a plain dotted IPv4 address"},
      {"trailing dot", "127.0.0.1.", "", "the harness server's host \"127.0.0.1.\" is not a plain dotted IPv4 address"},
      {"hexadecimal-looking name", "cafe..invalid", "",
       "the harness server's host \"cafe..invalid\" does not resolve to an IPv4 address: "},
      {"malformed name", "no..such.host", "",
       "the harness server's host \"no..such.host\" does not resolve to an IPv4 address: "},
      {"line break in the name", "local\nhost", "",
       "the harness server's host \"local\\nhost\" does not resolve to an IPv4 address: it holds a control character"},
      {"empty", "", "", "the harness server's host \"\" does not resolve to an IPv4 address: it is empty"},
  };
  for (const auto& row : cases) {
    wxIPV4address address;
    wxString problem;
    const bool resolved = ResolveHarnessServerAddress(row.host, address, problem);
    // A non-empty expected address means the host must resolve.
    EXPECT_EQ(resolved, *row.address != '\0') << row.name << ": " << problem;
    if (resolved) {
      EXPECT_EQ(address.IPAddress(), row.address) << row.name;
      // Whatever the host, the port is always the harness server's.
      EXPECT_EQ(address.Service(), GetHarnessServerPort()) << row.name;
      EXPECT_TRUE(problem.empty()) << row.name;
    } else {
      // Only the start of the message is fixed, because for malformed names the resolver's own
      // wording follows the colon.
      EXPECT_TRUE(problem.StartsWith(row.problem)) << row.name << ": " << problem;
      // The message is one line even when the host holds a line break, which the message shows
      // escaped.
      EXPECT_EQ(problem.find_first_of("\r\n"), wxString::npos) << row.name;
      // A refused host leaves the address without a host name.
      EXPECT_TRUE(address.OrigHostname().empty()) << row.name << ": nothing to connect to";
    }
  }
}

TEST(ClientMessageTest, ReconnectsAfterThePeerWentAway) {
  RawPeer peer;
  ChannelOwner owner;
  ClientMessage channel(&owner.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(peer.Port()), 2);
  owner.channel = &channel;
  ASSERT_TRUE(channel.Connect());
  // Calling Connect while connection 0 is up does not open a second connection and returns false.
  EXPECT_FALSE(channel.Connect()) << "connection 0 is up";
  // The peer accepts only after the client's connect has returned; the listen queue holds the
  // connection meanwhile.
  ASSERT_TRUE(peer.Accept());
  peer.CloseConnection();
  // The close is seen as one wxSOCKET_LOST event on the owner.
  ASSERT_TRUE(RunLoopUntil([&] { return owner.Count(wxSOCKET_LOST) == 1; }));
  ASSERT_TRUE(channel.Connect());
  // After reconnecting there is again exactly one connection, at index 0.
  EXPECT_EQ(channel.GetConnectionCount(), 1);
  EXPECT_TRUE(channel.IsConnected(0));
  owner.channel = nullptr;
}

// A controller's ClientMessage and a harness's ServerMessage on loopback.
class ClientServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, which is read back into port_ for the clients.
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
    // The client is destroyed before the server, after both owners have been detached from them.
    client_.reset();
    server_.reset();
    testing_support::DrainEvents();
  }
  std::unique_ptr<ClientMessage> MakeClient(ChannelOwner& owner) {
    // Each client connects to the server's port and is tied to its owner.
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
  // Events carry the id of the channel that raised them: the harness's here, the controller's
  // below.
  EXPECT_EQ(harness_.handler.events[0].id, HARNESS_CHANNEL_ID);
  EXPECT_EQ(server_->GetConnectionCount(), 1);

  MessageData request(REQUEST_SET_OPTIONS);
  request.SetBool("verbose", true);
  // Text outside ASCII must arrive equal after encoding and decoding.
  request.SetString("note", L"gr\u00fc\u00df \u4e16\u754c");
  ASSERT_TRUE(client_->Send(request, true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 1; }));
  EXPECT_EQ(harness_.records[0], request);

  // The answer's type is the one GetResponseId gives for the request.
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
  // Both sockets of the single connection must send without holding small writes back.
  EXPECT_TRUE(client_->SendsWithoutDelay(0)) << "controller's client socket";
  EXPECT_TRUE(server_->SendsWithoutDelay(0)) << "server's accepted socket";
  // There is no connection 1, so the query fails.
  EXPECT_FALSE(client_->SendsWithoutDelay(1)) << "index past the end";

  constexpr int kRecords = 200;
  // Each request and answer is sent without waiting for the other end. The padding grows by 7
  // characters per record, from 0 up to 1393 at number 199, so the frames differ in size.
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
    // Order is checked by the number, and wholeness by the padding length.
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
  // The TCP connect succeeds even though the server refuses the controller.
  ASSERT_TRUE(refused.IsConnected());
  std::string text;
  ASSERT_TRUE(refused.ReadFrame(text));
  // The refusal frame starts with a number and %%msg%% before its text.
  const std::string refusal = "32770%%msg%%Server: ServerMessage::Refuse: a controller from 127.0.0.1 is refused";
  // rfind at position 0 checks that the frame starts with the refusal.
  EXPECT_EQ(text.rfind(refusal, 0), 0u) << text;
  // After the refusal, the server closes the connection.
  EXPECT_TRUE(refused.SeesClosed());
  {
    // This newcomer closes before reading anything, and the server must cope with that.
    socket_testing::RawClient gone(port_);
    ASSERT_TRUE(gone.IsConnected());
  }

  // Neither newcomer raised an event or disturbed the controller being served.
  EXPECT_EQ(harness_.Count(wxSOCKET_CONNECTION), 1);
  EXPECT_EQ(harness_.Count(wxSOCKET_LOST), 0);
  EXPECT_EQ(server_->GetConnectionCount(), 1);
  // The first controller is still served.
  ASSERT_TRUE(client_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 1; }));

  // The controller goes: the one after it is taken.
  client_->Disconnect(-1);
  // The loss is seen, and the server then holds no connection.
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.Count(wxSOCKET_LOST) == 1; }));
  EXPECT_EQ(server_->GetConnectionCount(), 0);
  ChannelOwner next;
  std::unique_ptr<ClientMessage> nextClient = MakeClient(next);
  ASSERT_TRUE(nextClient->Connect());
  // The next controller is taken and raises the second connection event.
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.Count(wxSOCKET_CONNECTION) == 2; }));
  ASSERT_TRUE(nextClient->Send(MessageData(REQUEST_GET_VERSION), true, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return harness_.records.size() == 2; }));
  // Its request is the second record the harness receives.
  EXPECT_EQ(harness_.records[1].GetType(), REQUEST_GET_VERSION);
  next.channel = nullptr;
}

TEST(ServerMessageTest, ConnectNeedsAHostAndAFreePort) {
  ChannelOwner owner;
  wxIPV4address noHost;
  // Port 0 without a host leaves nothing to listen on, so both calls fail.
  noHost.Service(0);
  ServerMessage withoutHost(&owner.handler, HARNESS_CHANNEL_ID, noHost);
  wxIPV4address none;
  EXPECT_FALSE(withoutHost.Connect());
  EXPECT_FALSE(withoutHost.GetListenAddress(none));

  ServerMessage first(&owner.handler, HARNESS_CHANNEL_ID, LoopbackAddress(0));
  ASSERT_TRUE(first.Connect());
  wxIPV4address taken;
  ASSERT_TRUE(first.GetListenAddress(taken));
  // A second server on the first one's port cannot listen.
  ServerMessage second(&owner.handler, HARNESS_CHANNEL_ID, LoopbackAddress(taken.Service()));
  EXPECT_FALSE(second.Connect()) << "port " << taken.Service() << " is taken";
}

}  // namespace

namespace {

// The system's own cap on a listening queue.
int SystemListenCap() {
  // On a system without this file the read fails, leaving cap at 0.
  std::ifstream file("/proc/sys/net/core/somaxconn");
  int cap = 0;
  file >> cap;
  return cap;
}

}  // namespace

TEST_F(ClientServerTest, BothEndsProbeTheirPeerWhileQuiet) {
  client_ = MakeClient(controller_);
  ASSERT_TRUE(client_->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));
  // The keepalive settings both ends are expected to use.
  const platform::KeepAliveSettings& wanted = SocketMessage::PEER_KEEPALIVE;
  // A peer that stops answering is given up within about two minutes.
  EXPECT_LE(wanted.idleSeconds + wanted.intervalSeconds * wanted.probes, 150);
  // The user timeout, in milliseconds, is held to the same bound.
  EXPECT_LE(wanted.userTimeoutMs, 150000);
  const struct {
    const char* name;
    SocketMessage* end;
  } ends[] = {{"the server's", server_.get()}, {"the controller's", client_.get()}};
  for (const auto& row : ends) {
    platform::KeepAliveSettings settings;
    // Index 0 is the only connection on each end; its keepalive settings are read back and
    // compared.
    ASSERT_TRUE(row.end->GetKeepAlive(0, settings)) << row.name;
    EXPECT_TRUE(settings.enabled) << row.name;
    EXPECT_EQ(settings.idleSeconds, wanted.idleSeconds) << row.name;
    EXPECT_EQ(settings.intervalSeconds, wanted.intervalSeconds) << row.name;
    EXPECT_EQ(settings.probes, wanted.probes) << row.name;
    EXPECT_EQ(settings.userTimeoutMs, wanted.userTimeoutMs) << row.name;
    // There is no connection 1 to read.
    EXPECT_FALSE(row.end->GetKeepAlive(1, settings)) << row.name;
  }
}

// A server whose script runs long says nothing meanwhile; its kernel
// answers the probes, and its controller keeps the connection however long
// the quiet lasts.
TEST(ClientMessageTest, QuietLiveServerKeepsItsController) {
  // A raw peer plays the server and writes nothing until told to.
  RawPeer server;
  ChannelOwner controller;
  ClientMessage client(&controller.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(server.Port()),
                       CLIENT_CONNECT_TIMEOUT);
  controller.channel = &client;
  // Probed after one quiet second, every second, given up after three: the
  // quiet below lasts twice as long as a peer that does not answer is given.
  client.SetKeepAlive({true, 1, 1, 2, 3000});
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(server.Accept());
  // Six quiet seconds, twice the three that the settings allow an unanswering peer, must pass
  // without a loss, because the peer's kernel answers the probes.
  EXPECT_FALSE(RunLoopUntil([&] { return controller.Count(wxSOCKET_LOST) > 0; }, std::chrono::seconds(6)));
  EXPECT_TRUE(client.IsConnected(0));
  // Afterwards the connection still carries a frame from the peer.
  ASSERT_TRUE(server.Write(socket_testing::Frame("32769%%msg%%still here")));
  EXPECT_TRUE(RunLoopUntil([&] { return controller.records.size() == 1; }));
  controller.channel = nullptr;
}

TEST_F(ClientServerTest, BurstOfNewcomersIsToldAndClosed) {
  // The listen queue is as long as the system allows: the smaller of SOMAXCONN and the system's
  // cap.
  ASSERT_EQ(server_->GetListenBacklog(), std::min(SOMAXCONN, SystemListenCap()));
  client_ = MakeClient(controller_);
  ASSERT_TRUE(client_->Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server_->GetConnectionCount() == 1; }));

  // All connect before the server's loop runs again: the queue holds them,
  // and every one is told why and closed.
  constexpr int kBurst = 300;
  std::vector<std::unique_ptr<socket_testing::RawClient>> burst;
  // The event loop does not run while these connect, so the server has handled none of them yet.
  for (int index = 0; index < kBurst; ++index) {
    burst.push_back(std::make_unique<socket_testing::RawClient>(port_));
    ASSERT_TRUE(burst.back()->IsConnected()) << index;
  }
  for (int index = 0; index < kBurst; ++index) {
    std::string text;
    // Each newcomer receives the refusal and is then closed.
    ASSERT_TRUE(burst[index]->ReadFrame(text)) << index;
    EXPECT_NE(text.find("ServerMessage::Refuse: a controller from 127.0.0.1 is refused"), std::string::npos) << index;
    EXPECT_TRUE(burst[index]->SeesClosed()) << index;
  }
  // None of the burst counts as a connection or raises an event.
  EXPECT_EQ(server_->GetConnectionCount(), 1);
  EXPECT_EQ(harness_.Count(wxSOCKET_CONNECTION), 1);
}

// A machine that goes without a word is seen only when its packets stop
// coming back: the test runs itself again in a network namespace of its
// own, where taking "lo" down touches nothing else. Each end drops the
// other, and the server then serves the next controller.
TEST(ServerMessageTest, PeersWhosePacketsVanishAreDroppedAndTheNextServed) {
  const testing_support::NamespaceRun run = testing_support::RunCaseInOwnNetworkNamespace();
  // Skipped, with the reason, when a namespace of its own cannot be had.
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  // The outer run only reports the inner run's result; the inner run does the actual work.
  if (!run.inside) {
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }

  ChannelOwner harness;
  ServerMessage server(&harness.handler, HARNESS_CHANNEL_ID, LoopbackAddress(0));
  harness.channel = &server;
  // Probed after one quiet second, every second, given up after three.
  server.SetKeepAlive({true, 1, 1, 2, 3000});
  ASSERT_TRUE(server.Connect());
  wxIPV4address listening;
  ASSERT_TRUE(server.GetListenAddress(listening));
  const unsigned short port = listening.Service();

  ChannelOwner controller;
  ClientMessage client(&controller.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port), CLIENT_CONNECT_TIMEOUT);
  controller.channel = &client;
  client.SetKeepAlive({true, 1, 1, 2, 3000});
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(RunLoopUntil([&] { return server.GetConnectionCount() == 1; }));

  // With lo down, packets vanish without a reset, so only unanswered probes reveal the loss.
  ASSERT_EQ(std::system("ip link set lo down"), 0);
  // Allows up to 60 seconds for the server to drop its controller, and then for the controller to
  // drop its server.
  EXPECT_TRUE(RunLoopUntil([&] { return harness.Count(wxSOCKET_LOST) == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(server.GetConnectionCount(), 0);
  EXPECT_TRUE(RunLoopUntil([&] { return controller.Count(wxSOCKET_LOST) == 1; }, std::chrono::seconds(60)));
  EXPECT_FALSE(client.IsConnected(0));
  // lo comes back up so the next controller can connect.
  ASSERT_EQ(std::system("ip link set lo up"), 0);

  ChannelOwner next;
  ClientMessage nextClient(&next.handler, CONTROLLER_CHANNEL_ID, LoopbackAddress(port), CLIENT_CONNECT_TIMEOUT);
  next.channel = &nextClient;
  ASSERT_TRUE(nextClient.Connect());
  // The same server accepts the next controller, raising its second connection event.
  ASSERT_TRUE(RunLoopUntil([&] { return harness.Count(wxSOCKET_CONNECTION) == 2; }));
  ASSERT_TRUE(nextClient.Send(MessageData(REQUEST_GET_VERSION), true, 0));
  EXPECT_TRUE(RunLoopUntil([&] { return harness.records.size() == 1; }));
  // The owners are detached before the channels go out of scope.
  controller.channel = nullptr;
  next.channel = nullptr;
  harness.channel = nullptr;
}
