/*
 * Stores each connection's socket, frame reader, time added and heard flag together in one
 * heap-allocated Entry. Because the vector holds pointers, a reader pointer handed out by
 * GetReader stays valid while other entries are added or removed. Every accessor checks the index
 * and answers with null, false or zero when it is out of range.
 */
#include "common/SocketArray.h"

SocketArray::~SocketArray() { Clear(); }

void SocketArray::Add(OwnedSocket socket) {
  if (!socket) return;
  // The time stored here is what GetAge measures from for the server's silence limit. The heard
  // flag starts false until MarkHeard.
  entries_.push_back(
      std::make_unique<Entry>(Entry{std::move(socket), FrameReader(), std::chrono::steady_clock::now(), false}));
}

wxSocketBase* SocketArray::GetSocket(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)]->socket.get();
}

FrameReader* SocketArray::GetReader(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &entries_[static_cast<size_t>(index)]->reader;
}

int SocketArray::IndexOf(const wxSocketBase* socket) const {
  for (size_t index = 0; index < entries_.size(); ++index)
    if (entries_[index]->socket.get() == socket) return static_cast<int>(index);
  return -1;
}

void SocketArray::MarkHeard(int index) {
  if (index >= 0 && index < GetCount()) entries_[static_cast<size_t>(index)]->heard = true;
}

bool SocketArray::WasHeard(int index) const {
  return index >= 0 && index < GetCount() && entries_[static_cast<size_t>(index)]->heard;
}

std::chrono::steady_clock::duration SocketArray::GetAge(int index) const {
  if (index < 0 || index >= GetCount()) return std::chrono::steady_clock::duration::zero();
  return std::chrono::steady_clock::now() - entries_[static_cast<size_t>(index)]->added;
}

bool SocketArray::Remove(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Out of the list before it is released.
  OwnedSocket socket = std::move(entries_[static_cast<size_t>(index)]->socket);
  // Erased before the reset, so while the socket is being destroyed IndexOf no longer finds it.
  entries_.erase(entries_.begin() + index);
  socket.reset();
  return true;
}

void SocketArray::Clear() {
  while (!entries_.empty()) Remove(GetCount() - 1);
}
