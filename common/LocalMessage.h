#pragma once

#include <deque>
#include <memory>

#include "common/Message.h"

// The in-process channel end: joins a controller and a harness living in the
// same program. Each end connects itself; a disconnect of either end leaves
// both unconnected and tells the peer's owner with a lost event. Main thread
// only, like every end: a send reaches the peer's queue without a lock.
class LocalMessage : public Message {
 public:
  // When `peer` is given, each end becomes the other's peer.
  LocalMessage(wxEvtHandler* owner, int eventId, LocalMessage* peer);
  // Detaches the peer, so a surviving end fails its sends instead of
  // touching freed memory.
  ~LocalMessage() override;

  bool Connect() override;
  bool IsConnected(int connection) override;
  bool Disconnect(int connection) override;
  bool Send(const MessageData& record, bool post, int connection) override;
  bool Receive(MessageData& record, int connection) override;
  bool HasData(int connection) override;
  int GetConnectionCount() override;

  // Called on the receiving end by the sending end's Send.
  bool Enqueue(const MessageData& record, bool post);

 private:
  bool connected_ = false;
  LocalMessage* peer_ = nullptr;
  std::deque<std::unique_ptr<MessageData>> queue_;
};
