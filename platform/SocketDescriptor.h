#pragma once

#include <string>

// What the toolkit's sockets do not offer, asked of the descriptor beneath.
namespace platform {

// Waits up to `timeoutMs` for room to send on `descriptor`, without running
// any event loop; false on a time-out, an error or a hang-up.
bool WaitWritable(int descriptor, int timeoutMs);

// Whether bytes wait to be read on `descriptor`; false also when that cannot
// be told.
bool HasBytesToRead(int descriptor);

// Whether the peer has closed its end of the connection on `descriptor` (or
// it failed), also when what it sent before is still unread.
bool HasPeerHungUp(int descriptor);

// How a connection's peer is watched while nothing is sent: after `idle`
// seconds of quiet the kernel probes every `interval` seconds and gives up
// after `probes` unanswered ones; data left unacknowledged for
// `userTimeoutMs` also ends the connection.
struct KeepAliveSettings {
  bool enabled = false;
  int idleSeconds = 0;
  int intervalSeconds = 0;
  int probes = 0;
  int userTimeoutMs = 0;
};

// Applies `settings` to the connection on `descriptor`; false (and the
// settings partly applied) when the system refuses one.
bool SetKeepAlive(int descriptor, const KeepAliveSettings& settings);
// Reads them back as the system holds them.
bool GetKeepAlive(int descriptor, KeepAliveSettings& settings);

// Lets the listening socket on `descriptor` queue as many connections as
// the system allows (SOMAXCONN, capped by the system's own setting).
bool WidenListenBacklog(int descriptor);
// The most connections the listening socket on `descriptor` queues; -1
// when that cannot be told.
int GetListenBacklog(int descriptor);

// Why a TCP listener on the IPv4 address `dottedHost` at `port` cannot be
// made now, in the system's words ("Address already in use"); empty when
// one can (it is closed again at once).
std::string ListenRefusal(const std::string& dottedHost, unsigned short port);

// Sends small writes at once instead of holding them back until the peer
// acknowledges the previous ones: a record and its answer are each one small
// frame, and held back they wait for the peer's delayed acknowledgement.
bool SetNoDelay(int descriptor);

// Whether small writes on `descriptor` go out at once; false also when that
// cannot be told.
bool IsNoDelaySet(int descriptor);

}  // namespace platform
