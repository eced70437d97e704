#pragma once

#include <wx/event.h>
#include <wx/socket.h>

#include "common/MessageData.h"

// One end of a controller-harness channel. The end announces arriving
// records and a lost peer to its owner as socket events with the end's event
// id (input or lost); the owner then takes one record per input event with
// Receive.
//
// A connection index below 0 means any connection (IsConnected, HasData,
// Receive) or every connection (Send, Disconnect).
//
// Main thread only: no worker touches a channel end (a worker's log lines and
// status reach the main thread as events first), so an end holds no lock.
class Message : public wxEvtHandler {
 public:
  // `owner` is not owned and may be null.
  Message(wxEvtHandler* owner, int eventId);
  ~Message() override;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  virtual bool Connect() = 0;
  virtual bool IsConnected(int connection) = 0;
  virtual bool Disconnect(int connection) = 0;
  // `post` true: the receiver is told through its event queue; false: its
  // handler runs before Send returns.
  virtual bool Send(const MessageData& record, bool post, int connection) = 0;
  virtual bool Receive(MessageData& record, int connection) = 0;
  virtual bool HasData(int connection) = 0;
  virtual int GetConnectionCount() { return 0; }
  virtual int GetSocketIndex(wxSocketBase* /*socket*/) { return -1; }

  wxEvtHandler* GetOwner() const { return owner_; }
  int GetEventId() const { return eventId_; }

 protected:
  // A socket event for the owner that carries no socket.
  wxSocketEvent MakeSocketEvent(int eventId, wxSocketNotify kind) const;

  wxEvtHandler* owner_;
  int eventId_;
};
