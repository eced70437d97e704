#pragma once

#include <chrono>
#include <memory>

#include <wx/sckaddr.h>
#include <wx/socket.h>

#include "common/SocketMessage.h"

// Event id of the listening socket's own notices.
constexpr int SERVER_SOCKET_ID = 101;
// Every local IPv4 address.
constexpr char SERVER_LISTEN_ADDRESS[] = "0.0.0.0";

// The harness server's end: listens on its address and serves one
// controller at a time, always as connection 0. The owner (the harness) gets
// input and lost events of that connection with the end's event id, and a
// connection event when one is accepted. A lost connection is taken out of
// the list before the owner hears of it.
//
// A connection that arrives while a controller is served is refused: it is
// told why in one error log record and closed, and the served controller
// carries on. Kept waiting instead, it would get no answer for as long as
// the other run lasts and then answers meant for the other controller.
// A controller sends its settings as soon as it is connected: a connection
// that has sent no record for SILENCE_LIMIT is no controller, and gives way
// to the next one that arrives.
//
// The served controller's machine may go without a word (power lost, cable
// pulled): the accepted connection's peer is watched (PEER_KEEPALIVE), and
// dropping it frees the server for the next controller.
// The listening socket queues as many connections as the system allows;
// each one that cannot be served is told and closed.
//
// Main thread only: the listening socket's and the connections' notices
// arrive as events of the main loop.
class ServerMessage : public SocketMessage {
 public:
  ServerMessage(wxEvtHandler* owner, int eventId, const wxIPV4address& address);
  // Closes connection 0, the listening socket and every other connection.
  ~ServerMessage() override;

  // Starts listening (again, replacing an earlier listening socket). False
  // without a host, while connection 0 is up, or when the address cannot be
  // listened on.
  bool Connect() override;

  // Why the last Connect could not listen, in the system's words; empty
  // after one that did.
  const wxString& GetListenFailure() const { return listenFailure_; }

  // The address actually listened on (its port when port 0 was asked for);
  // false when not listening.
  bool GetListenAddress(wxIPV4address& address) const;

  void OnSocketEvent(wxSocketEvent& event);

  static constexpr std::chrono::seconds SILENCE_LIMIT{10};
  // How many connections the listening socket queues; -1 when not listening.
  int GetListenBacklog() const;
  // For tests: a shorter limit than SILENCE_LIMIT.
  void SetSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

 private:
  void OnConnectionEvent(wxSocketEvent& event);
  void Take(OwnedSocket socket);
  void Refuse(OwnedSocket socket);
  void ReleaseListener();

  std::unique_ptr<wxSocketServer, SocketRelease> listener_;
  wxString listenFailure_;
  std::chrono::milliseconds silenceLimit_ = SILENCE_LIMIT;
};
