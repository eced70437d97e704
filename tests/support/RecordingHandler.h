#pragma once

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/socket.h>

namespace testing_support {

// An event handler that records the socket events it gets (id and kind) and
// can run a callback for each, e.g. to receive from a channel end.
class RecordingHandler : public wxEvtHandler {
 public:
  struct Event {
    int id;
    wxSocketNotify kind;
  };

  RecordingHandler() { Bind(wxEVT_SOCKET, &RecordingHandler::OnSocket, this); }

  std::vector<Event> events;
  std::function<void(const wxSocketEvent&)> onEvent;

 private:
  void OnSocket(wxSocketEvent& event) {
    events.push_back({event.GetId(), event.GetSocketEvent()});
    if (onEvent) onEvent(event);
  }
};

}  // namespace testing_support
