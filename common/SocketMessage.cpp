/*
 * Carries out the socket channel end's connection bookkeeping, sending and receiving on top of
 * SocketArray. A negative connection means all connections for IsConnected, Disconnect, Send and
 * HasData. For Receive it means the lowest index with bytes waiting. An index at or past the count
 * fails. Send encodes a record once and writes the frame in pieces, waiting on the descriptor when
 * the peer is slow. Receive feeds read chunks into the connection's FrameReader until it holds a
 * whole frame. Any failure that leaves the stream out of step goes through DropConnection, which
 * removes the socket and queues a lost event to the owner.
 */
#include "common/SocketMessage.h"

#include <algorithm>

#include <wx/log.h>

#include "common/Utf8Text.h"
#include "common/Utils.h"
#include "platform/SocketDescriptor.h"

namespace {

constexpr size_t kReadChunkBytes = 16 * 1024;

// Waits without running the event loop: a handler run from inside a send
// could send again on the same socket.
bool WaitWritable(wxSOCKET_T fd, int timeoutMs) {
  // An invalid descriptor counts as not writable, so WriteFrame drops that connection.
  return fd != wxSOCKET_T(-1) && platform::WaitWritable(static_cast<int>(fd), timeoutMs);
}

}  // namespace

SocketMessage::SocketMessage(wxEvtHandler* owner, int eventId) : Message(owner, eventId) {}

SocketMessage::~SocketMessage() {
  sockets_.Clear();
}

bool SocketMessage::IsConnected(int connection) {
  if (connection >= sockets_.GetCount()) return false;
  if (connection >= 0) return sockets_.GetSocket(connection)->IsConnected();
  for (int index = 0; index < sockets_.GetCount(); ++index)
    if (sockets_.GetSocket(index)->IsConnected()) return true;
  return false;
}

bool SocketMessage::Disconnect(int connection) {
  if (connection >= sockets_.GetCount()) return false;
  // The socket is removed directly: unlike DropConnection, no lost event is queued for a
  // disconnect the owner asked for.
  if (connection >= 0) return sockets_.Remove(connection);
  sockets_.Clear();
  return true;
}

bool SocketMessage::Send(const MessageData& record, bool /*post*/, int connection) {
  if (!IsConnected(connection)) return false;
  const std::string frame = EncodeFrame(record);
  if (frame.empty()) return false;
  if (connection >= 0) return WriteFrame(connection, frame);
  // Suppose there are three connections and the second breaks. The count falls from 3 to 2, the
  // index stays at 1, and the former third connection gets the frame next. The result is false,
  // but the others still receive it.
  bool allWritten = true;
  for (int index = 0; index < sockets_.GetCount();) {
    const int countBefore = sockets_.GetCount();
    if (!WriteFrame(index, frame)) allWritten = false;
    // A connection that broke was dropped: the next one now has its index.
    if (sockets_.GetCount() == countBefore) ++index;
  }
  return allWritten;
}

bool SocketMessage::WriteFrame(int index, const std::string& frame) {
  wxSocketBase* socket = sockets_.GetSocket(index);
  if (socket == nullptr || !socket->IsConnected()) return false;
  size_t written = 0;
  while (written < frame.size()) {
    socket->Write(frame.data() + written, static_cast<wxUint32>(frame.size() - written));
    // Each Write takes what it can, and LastWriteCount says how much of the remaining frame went.
    written += socket->LastWriteCount();
    if (written >= frame.size()) break;
    // A short write with no error, or one reporting WOULDBLOCK, means the peer has not made room
    // yet. The send waits up to writeStallLimit_ (30 s by default) and then writes the rest. Any
    // other error, or a wait that runs out, drops the connection, because the peer already holds
    // part of the frame.
    const bool wouldBlock = !socket->Error() || socket->LastError() == wxSOCKET_WOULDBLOCK;
    if (!wouldBlock || !WaitWritable(socket->GetSocket(), static_cast<int>(writeStallLimit_.count()))) {
      // Closed before the line is logged: a log target that forwards lines
      // to this connection would otherwise wait on it once more.
      DropConnection(index);
      wxLogError("%s: connection %d took %zu of %zu bytes of a frame; it is closed",
                 "SocketMessage::WriteFrame", index, written, frame.size());
      return false;
    }
  }
  return true;
}

bool SocketMessage::Receive(MessageData& record, int connection) {
  if (connection >= sockets_.GetCount()) return false;
  if (connection < 0) {
    // Partial frames count as waiting, so a frame begun earlier is finished before a later
    // connection's new one is started.
    for (int index = 0; index < sockets_.GetCount() && connection < 0; ++index)
      if (HasBytesWaiting(index)) connection = index;
    if (connection < 0) return false;
  }
  return ReadFrame(connection, record);
}

bool SocketMessage::ReadFrame(int index, MessageData& record) {
  wxSocketBase* socket = sockets_.GetSocket(index);
  FrameReader* reader = sockets_.GetReader(index);
  // The harness end takes requests only, so every record it reads is held
  // to the requests' limit before it is kept.
  reader->SetReceivingEnd(eventId_ == HARNESS_CHANNEL_ID ? ReceivingEnd::kHarness : ReceivingEnd::kController);
  char chunk[kReadChunkBytes];
  // Skipping continues the loop too: a refused frame's remaining bytes are read and discarded
  // here.
  while (reader->GetState() == FrameReader::State::Incomplete ||
         reader->GetState() == FrameReader::State::Skipping) {
    // Each read asks for no more than the reader still wants, capped at the stack buffer's 16 KiB.
    const size_t wanted = std::min(reader->GetBytesWanted(), sizeof(chunk));
    socket->Read(chunk, static_cast<wxUint32>(wanted));
    const size_t got = socket->LastReadCount();
    // Nothing more came this time. The reader keeps what it has, and a later Receive continues
    // from there.
    if (got == 0) break;
    reader->Append(chunk, got);
    // The refused frame's bytes are dropped as they come and the connection
    // stays: the next record may well be sound.
    FrameReader::Refusal refusal;
    // There is no refusal to report, so reading continues.
    if (!reader->TakeRefusal(refusal)) continue;
    if (refusal.badTypeWord)
      wxLogError("%s: connection %d sent a record with the bad type word \"%s\"; it is ignored",
                 "SocketMessage::ReadFrame", index,
                 ShownInLog(DecodeUtf8Leniently(refusal.typeWord.data(), refusal.typeWord.size())));
    else
      wxLogError("%s: connection %d sent a record of type %u of %u bytes, more than the %u its kind may have; it is "
                 "ignored",
                 "SocketMessage::ReadFrame", index, refusal.type, refusal.bytes, refusal.limit);
  }
  switch (reader->GetState()) {
    case FrameReader::State::Complete: {
      const wxString text = reader->TakeText();
      wxString typeWord;
      if (!HasValidTypeWord(text, typeWord)) {
        // The frame is consumed and the connection stays: the next record
        // may well be sound.
        wxLogError("%s: connection %d sent a record with the bad type word \"%s\"; it is ignored",
                   "SocketMessage::ReadFrame", index, ShownInLog(typeWord, 32));
        return false;
      }
      record.Parse(text);
      // Marked heard only after a record that passed the type-word check. A connection that sends
      // only bad records stays unheard for the server's silence check.
      sockets_.MarkHeard(index);
      return true;
    }
    case FrameReader::State::Oversize:
      // Unlike a refused record, an announced length beyond the limit is not skipped: the
      // connection is closed.
      wxLogError("%s: connection %d announced a frame beyond %u bytes; it is closed",
                 "SocketMessage::ReadFrame", index, FRAME_MAX_PAYLOAD_BYTES);
      DropConnection(index);
      return false;
    // More bytes are needed. False is returned and the partial state stays in the reader for the
    // next call.
    case FrameReader::State::Incomplete:
    case FrameReader::State::Skipping:
      break;
  }
  return false;
}

bool SocketMessage::HasBytesWaiting(int index) {
  FrameReader* reader = sockets_.GetReader(index);
  // A partial frame in the reader counts even when the descriptor has nothing new. The descriptor
  // check covers bytes the toolkit has not read yet.
  if (reader != nullptr && reader->HasPartialFrame()) return true;
  wxSocketBase* socket = sockets_.GetSocket(index);
  if (socket == nullptr || socket->GetSocket() == wxSOCKET_T(-1)) return false;
  return platform::HasBytesToRead(static_cast<int>(socket->GetSocket()));
}

bool SocketMessage::HasData(int connection) {
  // Every answer is false while connection 0 is down, whatever other connections hold.
  if (!IsConnected(0) || connection >= sockets_.GetCount()) return false;
  if (connection >= 0) return HasBytesWaiting(connection);
  for (int index = 0; index < sockets_.GetCount(); ++index)
    if (HasBytesWaiting(index)) return true;
  return false;
}

int SocketMessage::GetConnectionCount() {
  return sockets_.GetCount();
}

int SocketMessage::GetSocketIndex(wxSocketBase* socket) {
  return sockets_.IndexOf(socket);
}

bool SocketMessage::SendsWithoutDelay(int connection) const {
  const wxSocketBase* socket = sockets_.GetSocket(connection);
  return socket != nullptr && socket->GetSocket() != wxSOCKET_T(-1) &&
         platform::IsNoDelaySet(static_cast<int>(socket->GetSocket()));
}

bool SocketMessage::GetKeepAlive(int connection, platform::KeepAliveSettings& settings) const {
  const wxSocketBase* socket = sockets_.GetSocket(connection);
  return socket != nullptr && socket->GetSocket() != wxSOCKET_T(-1) &&
         platform::GetKeepAlive(static_cast<int>(socket->GetSocket()), settings);
}

bool SocketMessage::WatchPeer(wxSocketBase* socket) const {
  return socket->GetSocket() != wxSOCKET_T(-1) &&
         platform::SetKeepAlive(static_cast<int>(socket->GetSocket()), keepAlive_);
}

void SocketMessage::SendWithoutDelay(wxSocketBase* socket) {
  // Returns quietly when no-delay is set. Otherwise only a warning is logged and the connection is
  // kept in use.
  if (socket->GetSocket() != wxSOCKET_T(-1) && platform::SetNoDelay(static_cast<int>(socket->GetSocket()))) return;
  wxLogWarning("%s: small frames may be held back on this connection", "SocketMessage::SendWithoutDelay");
}

void SocketMessage::DropConnection(int index) {
  // An index out of range queues no lost event.
  if (!sockets_.Remove(index)) return;
  // Queued rather than handled at once, so the owner handles it only after the current handler
  // returns, when the connection is already out of the list.
  if (owner_ != nullptr) owner_->QueueEvent(MakeSocketEvent(eventId_, wxSOCKET_LOST).Clone());
}
