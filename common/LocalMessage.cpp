#include "common/LocalMessage.h"

#include <wx/log.h>

LocalMessage::LocalMessage(wxEvtHandler* owner, int eventId, LocalMessage* peer)
    : Message(owner, eventId), peer_(peer) {
  if (peer_ != nullptr) peer_->peer_ = this;
}

LocalMessage::~LocalMessage() {
  if (peer_ != nullptr && peer_->peer_ == this) peer_->peer_ = nullptr;
  // A posted event for this end may still sit in the owner's queue; it finds
  // an empty queue, which every receiver handles.
}

bool LocalMessage::Connect() {
  if (peer_ == nullptr || connected_) return false;
  connected_ = true;
  return true;
}

bool LocalMessage::IsConnected(int /*connection*/) { return connected_; }

bool LocalMessage::Disconnect(int /*connection*/) {
  if (!connected_) return true;
  connected_ = false;
  queue_.clear();
  if (peer_ != nullptr) {
    peer_->connected_ = false;
    if (peer_->owner_ != nullptr)
      peer_->owner_->QueueEvent(MakeSocketEvent(peer_->eventId_, wxSOCKET_LOST).Clone());
  }
  return true;
}

bool LocalMessage::Send(const MessageData& record, bool post, int /*connection*/) {
  if (!connected_ || peer_ == nullptr) return false;
  return peer_->Enqueue(record, post);
}

bool LocalMessage::Enqueue(const MessageData& record, bool post) {
  if (peer_ == nullptr) return false;
  queue_.push_back(std::make_unique<MessageData>(record));
  wxSocketEvent event = MakeSocketEvent(eventId_, wxSOCKET_INPUT);
  if (post) {
    wxLogVerbose("%s: send a message by posting an event", "LocalMessage::Enqueue");
    if (owner_ != nullptr) owner_->QueueEvent(event.Clone());
  } else {
    wxLogVerbose("%s: process the message immediately", "LocalMessage::Enqueue");
    if (owner_ != nullptr) owner_->ProcessEvent(event);
  }
  return true;
}

bool LocalMessage::Receive(MessageData& record, int /*connection*/) {
  if (queue_.empty()) return false;
  // Moved out, not copied: the queued record is deleted right after.
  record = std::move(*queue_.front());
  queue_.pop_front();
  return true;
}

bool LocalMessage::HasData(int /*connection*/) { return connected_ && !queue_.empty(); }

int LocalMessage::GetConnectionCount() { return IsConnected(0) ? 1 : 0; }
