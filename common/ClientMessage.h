#pragma once

#include <wx/sckaddr.h>

#include "common/SocketMessage.h"

// The port the harness server listens on.
constexpr unsigned short HARNESS_SERVER_PORT = 3001;
// Seconds the controller waits for the harness server to accept it.
constexpr int CLIENT_CONNECT_TIMEOUT = 2;

// The controller's end when the harness runs on another machine: one TCP
// connection to the harness server's listening end.
class ClientMessage : public SocketMessage {
 public:
  ClientMessage(wxEvtHandler* owner, int eventId, const wxIPV4address& address, int timeoutSeconds);

  // Connects to the address, blocking the calling thread for at most the
  // time-out (the event loop does not run meanwhile). False without a host,
  // while connection 0 is up, or when the server cannot be reached in time.
  bool Connect() override;

 private:
  int timeoutSeconds_;
};
