#pragma once

#include <chrono>

#include <wx/sckaddr.h>
#include <wx/socket.h>

#include "common/Message.h"
#include "common/SocketArray.h"
#include "platform/SocketDescriptor.h"

// A channel end over TCP: each connection is one socket of the toolkit,
// reporting input and lost events to the owner with the end's event id.
// Records travel as frames (common/WireFrame.h); a frame is written whole,
// and read in as many pieces as it arrives in, one record per Receive.
//
// A peer that announces a frame beyond FRAME_MAX_PAYLOAD_BYTES, or a frame
// that cannot be written whole, leaves the stream out of step: that
// connection is closed and the owner gets a lost event for it.
//
// Connect stays with the subclasses. Main thread only, like every end.
class SocketMessage : public Message {
 public:
  SocketMessage(wxEvtHandler* owner, int eventId);
  ~SocketMessage() override;

  bool IsConnected(int connection) override;
  bool Disconnect(int connection) override;
  // `post` has no meaning on a socket.
  bool Send(const MessageData& record, bool post, int connection) override;
  bool Receive(MessageData& record, int connection) override;
  bool HasData(int connection) override;
  int GetConnectionCount() override;
  int GetSocketIndex(wxSocketBase* socket) override;

  const wxIPV4address& GetAddress() const { return address_; }

  // How long a frame may wait for the peer to take more of it before the
  // connection counts as broken.
  static constexpr int WRITE_STALL_SECONDS = 30;
  // For tests: a shorter wait than WRITE_STALL_SECONDS.
  void SetWriteStallLimit(std::chrono::milliseconds limit) { writeStallLimit_ = limit; }
  // Whether the connection at `connection` sends each frame at once (no
  // holding back of small writes); false out of range.
  bool SendsWithoutDelay(int connection) const;

  // A peer machine may go without a word (power lost, cable pulled, its
  // network gone): each connection's peer is probed by the kernel after a
  // minute of quiet, every ten seconds, and the connection is lost once two
  // minutes pass without an answer, or with data left unacknowledged. A
  // peer process that is alive answers the probes through its kernel,
  // however long it stays silent itself (a long script, a retry countdown).
  static constexpr platform::KeepAliveSettings PEER_KEEPALIVE{true, 60, 10, 6, 120000};
  // For tests: settings other than PEER_KEEPALIVE for the connections made
  // from now on.
  void SetKeepAlive(const platform::KeepAliveSettings& settings) { keepAlive_ = settings; }
  // The keepalive settings of a connection as the system holds them; false
  // for an index past the end or when they cannot be read.
  bool GetKeepAlive(int connection, platform::KeepAliveSettings& settings) const;

 protected:
  // Closes the connection at `index` and tells the owner it is lost.
  void DropConnection(int index);
  bool HasAddressHost() const { return !address_.OrigHostname().empty(); }
  // Every record waits for its answer, so a small frame held back until the
  // peer acknowledges the last one would stall each exchange by the peer's
  // delayed acknowledgement. Each end sets this on every connection it adds.
  static void SendWithoutDelay(wxSocketBase* socket);
  // Applies the end's keepalive settings to `socket`; false when the system
  // refuses them, and the caller says what that leaves unwatched.
  bool WatchPeer(wxSocketBase* socket) const;

  SocketArray sockets_;
  wxIPV4address address_;
  std::chrono::milliseconds writeStallLimit_ = std::chrono::seconds(WRITE_STALL_SECONDS);
  platform::KeepAliveSettings keepAlive_ = PEER_KEEPALIVE;

 private:
  bool WriteFrame(int index, const std::string& frame);
  bool ReadFrame(int index, MessageData& record);
  bool HasBytesWaiting(int index);
};
