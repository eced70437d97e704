#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <wx/socket.h>

#include "common/WireFrame.h"

// Releases a toolkit socket the only safe way, with Destroy(), never delete.
struct SocketRelease {
  void operator()(wxSocketBase* socket) const { socket->Destroy(); }
};
using OwnedSocket = std::unique_ptr<wxSocketBase, SocketRelease>;

// The connected sockets of one channel end, in the order they were added;
// a connection's index is its position. Each socket keeps the frame it is
// part way through reading. The array owns its sockets and releases them
// with Destroy(), so events already queued for one never reach freed memory.
//
// Main thread only, like the channel end that holds it.
class SocketArray {
 public:
  SocketArray() = default;
  ~SocketArray();
  SocketArray(const SocketArray&) = delete;
  SocketArray& operator=(const SocketArray&) = delete;

  // A null socket is not added.
  void Add(OwnedSocket socket);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Null for an index out of range.
  wxSocketBase* GetSocket(int index) const;
  FrameReader* GetReader(int index) const;
  // -1 when `socket` is not in the array.
  int IndexOf(const wxSocketBase* socket) const;
  // Notes that a whole record came in on the connection at `index`.
  void MarkHeard(int index);
  // Whether a record came in on it since it was added; false out of range.
  bool WasHeard(int index) const;
  // How long ago it was added; zero out of range.
  std::chrono::steady_clock::duration GetAge(int index) const;
  // Closes and releases the socket at `index`; false when out of range.
  bool Remove(int index);
  void Clear();

 private:
  struct Entry {
    OwnedSocket socket;
    FrameReader reader;
    std::chrono::steady_clock::time_point added;
    bool heard;
  };
  std::vector<std::unique_ptr<Entry>> entries_;
};
