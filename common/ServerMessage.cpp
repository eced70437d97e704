#include "common/ServerMessage.h"

#include <wx/log.h>

#include "common/WireFrame.h"
#include "platform/SocketDescriptor.h"

namespace {

// Whether the peer has closed its end, also when its notice has not been
// handled yet; what it sent before has no one left to answer.
bool HasPeerGone(wxSocketBase* socket) {
  if (!socket->IsConnected() || socket->GetSocket() == wxSOCKET_T(-1)) return true;
  return platform::HasPeerHungUp(static_cast<int>(socket->GetSocket()));
}

}  // namespace

ServerMessage::ServerMessage(wxEvtHandler* owner, int eventId, const wxIPV4address& address)
    : SocketMessage(owner, eventId) {
  address_ = address;
  Bind(wxEVT_SOCKET, &ServerMessage::OnSocketEvent, this, SERVER_SOCKET_ID);
  Bind(wxEVT_SOCKET, &ServerMessage::OnConnectionEvent, this, eventId);
}

ServerMessage::~ServerMessage() {
  Disconnect(0);
  ReleaseListener();
}

void ServerMessage::ReleaseListener() { listener_.reset(); }

bool ServerMessage::Connect() {
  if (!HasAddressHost() || IsConnected(0)) return false;
  ReleaseListener();
  // Address reuse lets a restarted server listen at once while connections
  // of its previous run linger in TIME_WAIT; a port another program listens
  // on still cannot be taken.
  std::unique_ptr<wxSocketServer, SocketRelease> listener(
      new wxSocketServer(address_, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR));
  listener->SetEventHandler(*this, SERVER_SOCKET_ID);
  listener->SetNotify(wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
  listener->Notify(true);
  if (!listener->IsOk()) {
    // The toolkit keeps the system's reason to itself: it is asked again.
    listenFailure_ = wxString::FromUTF8(
        platform::ListenRefusal(std::string(address_.IPAddress().utf8_str()), address_.Service()));
    if (listenFailure_.empty()) listenFailure_ = "the system refused it";
    wxLogError("%s: cannot listen on %s port %u: %s", "ServerMessage::Connect", address_.OrigHostname(),
               static_cast<unsigned>(address_.Service()), listenFailure_);
    return false;
  }
  listenFailure_.clear();
  // The toolkit queues only a handful; a burst beyond it would wait on the
  // client side, connected but never told anything.
  if (!platform::WidenListenBacklog(static_cast<int>(listener->GetSocket())))
    wxLogWarning("%s: the listening queue keeps the toolkit's length", "ServerMessage::Connect");
  listener_ = std::move(listener);
  return true;
}

bool ServerMessage::GetListenAddress(wxIPV4address& address) const {
  return listener_ != nullptr && listener_->GetLocal(address);
}

int ServerMessage::GetListenBacklog() const {
  if (listener_ == nullptr) return -1;
  return platform::GetListenBacklog(static_cast<int>(listener_->GetSocket()));
}

void ServerMessage::OnSocketEvent(wxSocketEvent& event) {
  if (listener_ == nullptr || event.GetSocketEvent() != wxSOCKET_CONNECTION) return;
  // One notice may stand for several queued connections: each is taken or
  // told and closed now, none is left waiting in the queue. A bound keeps a
  // flood from holding the main loop; what is left brings another notice.
  constexpr int kMostPerNotice = 1024;
  for (int taken = 0; taken < kMostPerNotice; ++taken) {
    OwnedSocket socket(listener_->Accept(false));
    if (!socket) break;
    if (socket->IsConnected()) Take(std::move(socket));
  }
}

void ServerMessage::Take(OwnedSocket socket) {
  // A connection that went while its notice is still on its way must not
  // keep the newcomer out.
  for (int index = sockets_.GetCount() - 1; index >= 0; --index)
    if (HasPeerGone(sockets_.GetSocket(index))) DropConnection(index);
  if (sockets_.GetCount() > 0 && !sockets_.WasHeard(0) && sockets_.GetAge(0) >= silenceLimit_) {
    wxLogMessage("%s: connection 0 has sent nothing since it came; it is closed for the next controller",
                 "ServerMessage::Take");
    DropConnection(0);
  }
  if (sockets_.GetCount() > 0) {
    Refuse(std::move(socket));
    return;
  }
  if (!WatchPeer(socket.get()))
    wxLogWarning("%s: the connection is not probed while quiet; a controller machine that goes without a word keeps "
                 "it until it is closed",
                 "ServerMessage::Take");
  // The connection's notices pass through this end first, so that a lost
  // connection leaves the list whichever index it had; the owner then hears
  // of it under the end's event id.
  socket->SetEventHandler(*this, eventId_);
  socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
  socket->Notify(true);
  socket->SetFlags(wxSOCKET_NOWAIT);
  SendWithoutDelay(socket.get());
  sockets_.Add(std::move(socket));
  if (owner_ != nullptr) owner_->QueueEvent(MakeSocketEvent(eventId_, wxSOCKET_CONNECTION).Clone());
}

void ServerMessage::Refuse(OwnedSocket socket) {
  wxIPV4address peer;
  const wxString from = socket->GetPeer(peer) ? peer.IPAddress() : wxString("an unknown address");
  const wxString line = wxString::Format("%s: a controller from %s is refused: another controller is being served",
                                         "ServerMessage::Refuse", from);
  // The refused controller learns why from its own log. A fresh socket takes
  // one small frame at once; what it does not take is not waited for.
  socket->SetFlags(wxSOCKET_NOWAIT);
  MessageData record(LOG_MESSAGE_ERROR);
  record.SetString("msg", "Server: " + line);
  const std::string frame = EncodeFrame(record);
  socket->Write(frame.data(), static_cast<wxUint32>(frame.size()));
  socket.reset();
  wxLogMessage("%s", line);
}

void ServerMessage::OnConnectionEvent(wxSocketEvent& event) {
  const int index = sockets_.IndexOf(event.GetSocket());
  if (index < 0) return;
  switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT:
      if (owner_ != nullptr) owner_->QueueEvent(MakeSocketEvent(eventId_, wxSOCKET_INPUT).Clone());
      break;
    case wxSOCKET_LOST:
      DropConnection(index);
      break;
    default:
      break;
  }
}
