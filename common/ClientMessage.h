#pragma once

#include <wx/sckaddr.h>

#include "common/SocketMessage.h"

// The port the harness server listens on.
constexpr unsigned short HARNESS_SERVER_PORT = 3001;
// The port the benchmark program connects to instead of HARNESS_SERVER_PORT
// when this variable holds one (1 to 65535), so that tests never need the
// real one.
constexpr char HARNESS_PORT_VARIABLE[] = "VANTORA_HARNESS_PORT";
// HARNESS_SERVER_PORT, or the port HARNESS_PORT_VARIABLE names; a value that
// is no port is reported and the default is used.
unsigned short GetHarnessServerPort();

// The address of the harness server on `host` (as the command line names
// it) at GetHarnessServerPort(). False, with `problem` naming the host and
// why, when it gives no IPv4 address to connect to: a name that does not
// resolve, an IPv6 address (the channel speaks IPv4 only), or an address
// spelled otherwise than plain dotted (IsNumericHostSpelling: the resolver
// reads 010.0.0.1 as 8.0.0.1 and 0x7f.1 as 127.0.0.1), which is refused
// before any resolver is asked. The run must then not connect anywhere.
// Blocks while the system's resolver asks.
bool ResolveHarnessServerAddress(const wxString& host, wxIPV4address& address, wxString& problem);

// Seconds the controller waits for the harness server to accept it.
constexpr int CLIENT_CONNECT_TIMEOUT = 2;

// The controller's end when the harness runs on another machine: one TCP
// connection to the harness server's listening end. Its peer is watched as
// the server watches its controller (PEER_KEEPALIVE): when the server's
// machine goes without a word the connection is lost within about two
// minutes, and the run ends instead of waiting for an answer that never
// comes. Main thread only.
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
