#include "common/ClientMessage.h"

#include <string>

#include <wx/log.h>
#include <wx/utils.h>

#include "common/NumberText.h"
#include "common/Utils.h"
#include "platform/EnvironmentText.h"
#include "platform/HostResolution.h"

unsigned short GetHarnessServerPort() {
  wxString text;
  if (!platform::GetEnvironmentText(HARNESS_PORT_VARIABLE, text)) return HARNESS_SERVER_PORT;
  int32_t port = 0;
  if (!ParseLeadingInt32(text, port) || port < 1 || port > 65535) {
    wxLogWarning("%s: %s=\"%s\" is no port; using %u", "GetHarnessServerPort", HARNESS_PORT_VARIABLE, text,
                 static_cast<unsigned>(HARNESS_SERVER_PORT));
    return HARNESS_SERVER_PORT;
  }
  return static_cast<unsigned short>(port);
}

bool ResolveHarnessServerAddress(const wxString& host, wxIPV4address& address, wxString& problem) {
  const wxString named = wxString::Format("the harness server's host \"%s\"", ShownInLog(host, SHOWN_WHOLE));
  // A host spelled as a number is an address, never a name to look up, and
  // only the plain dotted spelling is taken: the resolver reads 0x7f.1 and
  // 127.1 as 127.0.0.1, and 010.0.0.1 as 8.0.0.1.
  if (IsNumericHostSpelling(host) && !IsDottedIpv4Address(host)) {
    problem = named + " is not a plain dotted IPv4 address";
    return false;
  }
  std::string reason;
  const std::string dotted = platform::ResolveIpv4Host(std::string(host.utf8_str()), reason);
  if (dotted.empty()) {
    problem = wxString::Format("%s does not resolve to an IPv4 address: %s", named, wxString::FromUTF8(reason));
    return false;
  }
  if (!address.Hostname(wxString::FromUTF8(dotted))) {
    problem = wxString::Format("%s resolves to %s, which is no address to connect to", named, dotted);
    return false;
  }
  address.Service(GetHarnessServerPort());
  problem.clear();
  return true;
}

ClientMessage::ClientMessage(wxEvtHandler* owner, int eventId, const wxIPV4address& address,
                             int timeoutSeconds)
    : SocketMessage(owner, eventId), timeoutSeconds_(timeoutSeconds) {
  address_ = address;
}

bool ClientMessage::Connect() {
  if (!HasAddressHost() || IsConnected(0)) return false;
  // A connection the peer closed may still be listed; this end only ever
  // has one, and the new one must be connection 0.
  sockets_.Clear();
  // Connected as a blocking socket, whose wait is a plain select: waiting
  // the event loop's way would run other handlers in the middle of this
  // call. The socket joins the event loop once it is connected.
  auto* client = new wxSocketClient(wxSOCKET_BLOCK);
  OwnedSocket socket(client);
  if (owner_ != nullptr) socket->SetEventHandler(*owner_, eventId_);
  socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
  socket->Notify(true);
  socket->SetTimeout(timeoutSeconds_);
  if (!client->Connect(address_, true) || !socket->IsConnected()) {
    wxLogVerbose("%s: no connection to %s port %u", "ClientMessage::Connect", address_.IPAddress(),
                 static_cast<unsigned>(address_.Service()));
    return false;
  }
  socket->SetFlags(wxSOCKET_NOWAIT);
  SendWithoutDelay(socket.get());
  if (!WatchPeer(socket.get()))
    wxLogWarning("%s: the connection is not probed while quiet; a server machine that goes without a word keeps "
                 "the run waiting for its answer",
                 "ClientMessage::Connect");
  sockets_.Add(std::move(socket));
  return true;
}
