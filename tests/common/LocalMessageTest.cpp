/*
 * Tests an in-process pair of message ends: the controller end is built with no peer, and the
 * harness end is given the controller at construction. Each end reports socket-style events
 * (input, lost) to a RecordingHandler owner, whose handler calls Receive once per input event. The
 * tests check several behaviours. A Send with true as its second argument delivers on a later loop
 * turn, while false delivers before Send returns. Records arrive in order, one event each.
 * Disconnect affects both ends. Connect and Send obey connection rules, including after one end is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/LocalMessage.h"
#include "tests/support/RecordingHandler.h"
#include "tests/support/RunLoop.h"

namespace {

using testing_support::RecordingHandler;

// A controller end and a harness end wired as the programs wire them.
struct Pair {
  // Each owner records every event it gets with its id and kind, and runs its onEvent callback if
  // one is set.
  RecordingHandler controllerOwner;
  RecordingHandler harnessOwner;
  std::unique_ptr<LocalMessage> controller;
  std::unique_ptr<LocalMessage> harness;

  Pair() {
    // The controller must exist first because the harness constructor takes its address; the
    // harness is the end that names its peer.
    controller = std::make_unique<LocalMessage>(&controllerOwner, CONTROLLER_CHANNEL_ID, nullptr);
    harness = std::make_unique<LocalMessage>(&harnessOwner, HARNESS_CHANNEL_ID, controller.get());
  }
  // Pending events are processed in the destructor body, while the owners they target are still
  // alive; members are destroyed only after it.
  ~Pair() { testing_support::DrainEvents(); }
};

// Builds a record of `type` with a single entry under "key", so whole records sent and received
// can be compared with EXPECT_EQ.
MessageData Record(uint32_t type, const wxString& value) {
  MessageData record(type);
  record.SetString("key", value);
  return record;
}

// After Send returns, `received` is still empty, so a posted record must wait for the loop.
// Delivery then raises one input event on the harness owner, carrying the harness's channel id.
TEST(LocalMessageTest, PostedRecordArrivesOnALaterTurn) {
  Pair pair;
  ASSERT_TRUE(pair.controller->Connect());
  ASSERT_TRUE(pair.harness->Connect());
  std::vector<MessageData> received;
  pair.harnessOwner.onEvent = [&](const wxSocketEvent&) {
    MessageData record;
    if (pair.harness->Receive(record, 0)) received.push_back(record);
  };
  ASSERT_TRUE(pair.controller->Send(Record(0x1005, "a"), true, 0));
  EXPECT_TRUE(received.empty());
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0], Record(0x1005, "a"));
  EXPECT_EQ(pair.harnessOwner.events[0].id, HARNESS_CHANNEL_ID);
  EXPECT_EQ(pair.harnessOwner.events[0].kind, wxSOCKET_INPUT);
}

// `sendReturned` is set only after Send, so `handledInsideSend` is true only when the controller's
// handler received the record during the Send call.
TEST(LocalMessageTest, ImmediateRecordIsHandledInsideSend) {
  Pair pair;
  pair.controller->Connect();
  pair.harness->Connect();
  bool sendReturned = false;
  bool handledInsideSend = false;
  pair.controllerOwner.onEvent = [&](const wxSocketEvent&) {
    MessageData record;
    handledInsideSend = pair.controller->Receive(record, 0) && !sendReturned;
  };
  ASSERT_TRUE(pair.harness->Send(Record(0x10000, "s"), false, 0));
  sendReturned = true;
  EXPECT_TRUE(handledInsideSend);
}

// Three posted sends produce exactly three input events, each yielding one record in send order,
// and leave nothing queued.
TEST(LocalMessageTest, RecordsArriveInOrderOnePerEvent) {
  Pair pair;
  pair.controller->Connect();
  pair.harness->Connect();
  std::vector<wxString> values;
  pair.harnessOwner.onEvent = [&](const wxSocketEvent&) {
    MessageData record;
    if (pair.harness->Receive(record, 0)) {
      wxString value;
      record.GetString("key", value);
      values.push_back(value);
    }
  };
  for (const char* value : {"1", "2", "3"}) pair.controller->Send(Record(0x1004, value), true, 0);
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return values.size() == 3; }));
  EXPECT_EQ(values, (std::vector<wxString>{"1", "2", "3"}));
  EXPECT_EQ(pair.harnessOwner.events.size(), 3u);
  EXPECT_FALSE(pair.harness->HasData(0));
}

// The harness queues a record on the controller and then disconnects. Both ends read as
// unconnected, and the controller's owner gets exactly one lost event with the controller's id.
// The record sent before the disconnect can still be received.
TEST(LocalMessageTest, DisconnectRaisesOneLostEventAndKeepsPeerQueue) {
  Pair pair;
  pair.controller->Connect();
  pair.harness->Connect();
  pair.harness->Send(Record(0x2001, "answer"), true, 0);
  ASSERT_TRUE(pair.harness->Disconnect(0));
  EXPECT_FALSE(pair.harness->IsConnected(0));
  EXPECT_FALSE(pair.controller->IsConnected(0));
  testing_support::DrainEvents();
  int lost = 0;
  for (const auto& event : pair.controllerOwner.events)
    if (event.kind == wxSOCKET_LOST) {
      ++lost;
      EXPECT_EQ(event.id, CONTROLLER_CHANNEL_ID);
    }
  EXPECT_EQ(lost, 1);
  MessageData record;
  EXPECT_TRUE(pair.controller->Receive(record, 0));
  EXPECT_EQ(record, Record(0x2001, "answer"));
  // A second disconnect of an unconnected end does nothing.
  size_t before = pair.controllerOwner.events.size();
  EXPECT_TRUE(pair.harness->Disconnect(0));
  testing_support::DrainEvents();
  EXPECT_EQ(pair.controllerOwner.events.size(), before);
}

// An end with no peer cannot connect or send. A paired end cannot send before it connects,
// connects only once, and counts 0 then 1 connection; GetSocketIndex(nullptr) gives -1.
TEST(LocalMessageTest, ConnectionRules) {
  Pair pair;
  LocalMessage lonely(nullptr, 1, nullptr);
  EXPECT_FALSE(lonely.Connect());
  EXPECT_FALSE(lonely.Send(MessageData(1), true, 0));
  EXPECT_FALSE(pair.controller->Send(MessageData(1), true, 0)) << "not connected yet";
  EXPECT_EQ(pair.controller->GetConnectionCount(), 0);
  EXPECT_TRUE(pair.controller->Connect());
  EXPECT_FALSE(pair.controller->Connect()) << "already connected";
  EXPECT_EQ(pair.controller->GetConnectionCount(), 1);
  EXPECT_EQ(pair.controller->GetSocketIndex(nullptr), -1);
  // The harness end has not connected: records queue there, HasData says no,
  // Receive takes them anyway.
  EXPECT_TRUE(pair.controller->Send(MessageData(0x1004), true, 0));
  // HasData is false on the unconnected harness even though a record is queued there, while
  // Receive still returns that record and fails once the queue is empty.
  EXPECT_FALSE(pair.harness->HasData(0));
  MessageData record;
  EXPECT_TRUE(pair.harness->Receive(record, 0));
  EXPECT_EQ(record.GetType(), 0x1004u);
  EXPECT_FALSE(pair.harness->Receive(record, 0));
}

// The harness is destroyed at the end of the inner scope while the controller is still connected
// to it. Afterwards Send fails, Disconnect still returns true, and draining events must complete.
TEST(LocalMessageTest, SurvivorOfADestroyedPeerFailsSafely) {
  RecordingHandler owner;
  auto controller = std::make_unique<LocalMessage>(&owner, CONTROLLER_CHANNEL_ID, nullptr);
  {
    LocalMessage harness(nullptr, HARNESS_CHANNEL_ID, controller.get());
    controller->Connect();
  }
  EXPECT_FALSE(controller->Send(MessageData(0x1004), true, 0));
  EXPECT_TRUE(controller->Disconnect(0));
  testing_support::DrainEvents();
}

}  // namespace
