#include "common/Message.h"

Message::Message(wxEvtHandler* owner, int eventId) : owner_(owner), eventId_(eventId) {}

Message::~Message() = default;

wxSocketEvent Message::MakeSocketEvent(int eventId, wxSocketNotify kind) const {
  wxSocketEvent event(eventId);
  // The toolkit leaves these two fields of a fresh socket event unset.
  event.m_event = kind;
  event.m_clientData = nullptr;
  event.SetEventObject(nullptr);
  return event;
}
