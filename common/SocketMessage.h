#pragma once

#include <chrono>

#include <wx/sckaddr.h>
#include <wx/socket.h>

#include "common/Message.h"
#include "common/SocketArray.h"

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

 protected:
  // Closes the connection at `index` and tells the owner it is lost.
  void DropConnection(int index);
  bool HasAddressHost() const { return !address_.OrigHostname().empty(); }
  // Every record waits for its answer, so a small frame held back until the
  // peer acknowledges the last one would stall each exchange by the peer's
  // delayed acknowledgement. Each end sets this on every connection it adds.
  static void SendWithoutDelay(wxSocketBase* socket);

  SocketArray sockets_;
  wxIPV4address address_;
  std::chrono::milliseconds writeStallLimit_ = std::chrono::seconds(WRITE_STALL_SECONDS);

 private:
  bool WriteFrame(int index, const std::string& frame);
  bool ReadFrame(int index, MessageData& record);
  bool HasBytesWaiting(int index);
};
