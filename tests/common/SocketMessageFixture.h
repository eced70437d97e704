#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <string>
#include <vector>

#include <wx/sckaddr.h>

#include "common/ClientMessage.h"
#include "common/MessageTypes.h"
#include "tests/support/RecordingHandler.h"
#include "tests/support/RunLoop.h"

namespace socket_testing {

// A plain TCP listener on 127.0.0.1 and an ephemeral port, standing in for
// a peer that writes and reads raw bytes.
class RawPeer {
 public:
  RawPeer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listenFd_, 4);
    socklen_t length = sizeof(address);
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RawPeer() {
    CloseConnection();
    if (listenFd_ >= 0) close(listenFd_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  unsigned short Port() const { return port_; }
  bool Accept() {
    pollfd entry{listenFd_, POLLIN, 0};
    if (poll(&entry, 1, 2000) != 1) return false;
    connectionFd_ = accept(listenFd_, nullptr, nullptr);
    return connectionFd_ >= 0;
  }
  bool Write(const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t count = send(connectionFd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (count <= 0) return false;
      written += static_cast<size_t>(count);
    }
    return true;
  }
  // Reads until `count` bytes came or the peer closed; what came.
  std::string Read(size_t count) {
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < count) {
      pollfd entry{connectionFd_, POLLIN, 0};
      if (poll(&entry, 1, 5000) != 1) break;
      const ssize_t got = recv(connectionFd_, chunk, std::min(sizeof(chunk), count - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }
  // The text of the next frame; "" when none came whole.
  std::string ReadFrame() {
    const std::string header = Read(4);
    if (header.size() != 4) return std::string();
    const size_t length = static_cast<unsigned char>(header[0]) | static_cast<unsigned char>(header[1]) << 8 |
                          static_cast<unsigned char>(header[2]) << 16 |
                          static_cast<size_t>(static_cast<unsigned char>(header[3])) << 24;
    return Read(length);
  }
  // Whether the other side closed the connection (within a minute).
  bool SeesClosed() {
    pollfd entry{connectionFd_, POLLIN, 0};
    if (poll(&entry, 1, 60000) != 1) return false;
    char byte = 0;
    return recv(connectionFd_, &byte, 1, MSG_PEEK) == 0;
  }
  void CloseConnection() {
    if (connectionFd_ >= 0) close(connectionFd_);
    connectionFd_ = -1;
  }

 private:
  int listenFd_ = -1;
  int connectionFd_ = -1;
  unsigned short port_ = 0;
};

// A plain TCP client on 127.0.0.1: a peer of a listening end that writes
// exact bytes and reads whole frames back.
class RawClient {
 public:
  // `receiveBuffer` above 0 caps what the kernel holds for it unread.
  explicit RawClient(unsigned short port, int receiveBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool IsConnected() const { return connected_; }
  // Writes while the toolkit's loop runs, so that an end in this process
  // can take what does not fit into the socket buffers.
  bool Write(const std::string& bytes) {
    size_t written = 0;
    bool failed = false;
    testing_support::RunLoopUntil([&] {
      while (written < bytes.size()) {
        const ssize_t count =
            send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (count <= 0) return failed = true;
        written += static_cast<size_t>(count);
      }
      return true;
    });
    return !failed && written == bytes.size();
  }
  // The text of the next frame, waiting for it while the toolkit's loop
  // runs (the other end lives in this process); false when none came.
  bool ReadFrame(std::string& text) {
    std::string header;
    if (!ReadExactly(4, header)) return false;
    const size_t length = static_cast<unsigned char>(header[0]) | static_cast<unsigned char>(header[1]) << 8 |
                          static_cast<unsigned char>(header[2]) << 16 |
                          static_cast<size_t>(static_cast<unsigned char>(header[3])) << 24;
    return ReadExactly(length, text);
  }
  // Reads frames until one starts with `typeWord` followed by "%%" or ends;
  // its text, or "" when the connection ended or nothing came in time.
  std::string ReadUntilType(const std::string& typeWord) {
    std::string text;
    while (ReadFrame(text))
      if (text == typeWord || text.rfind(typeWord + "%%", 0) == 0) return text;
    return std::string();
  }
  // Whether the other side closed the connection within `limit`, running the
  // loop meanwhile.
  bool SeesClosed(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    bool closed = false;
    testing_support::RunLoopUntil([&] {
      char chunk[4096];
      ssize_t got = 0;
      // Frames still on their way are skipped.
      while ((got = recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0) {
      }
      closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      return closed;
    }, limit);
    return closed;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  bool ReadExactly(size_t count, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
    testing_support::RunLoopUntil([&] {
      for (;;) {
        if (bytes.size() == count) return true;
        const ssize_t got = recv(fd_, chunk, std::min(sizeof(chunk), count - bytes.size()), MSG_DONTWAIT);
        if (got == 0) return true;
        if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        bytes.append(chunk, static_cast<size_t>(got));
      }
    }, std::chrono::seconds(30));
    return bytes.size() == count;
  }

  int fd_ = -1;
  bool connected_ = false;
};

inline wxIPV4address LoopbackAddress(unsigned short port) {
  wxIPV4address address;
  address.Hostname("127.0.0.1");
  address.Service(port);
  return address;
}

// A frame as the other program writes it, built by hand.
inline std::string Frame(const std::string& text) {
  std::string frame;
  const size_t length = text.size();
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  return frame + text;
}

// An event handler that takes one record from `channel` per input event, as
// the controller and the harness do, and keeps what it got.
struct ChannelOwner {
  testing_support::RecordingHandler handler;
  Message* channel = nullptr;
  std::vector<MessageData> records;
  int failedReceives = 0;

  ChannelOwner() {
    handler.onEvent = [this](const wxSocketEvent& event) {
      if (event.GetSocketEvent() != wxSOCKET_INPUT || channel == nullptr) return;
      MessageData record;
      if (channel->Receive(record, 0))
        records.push_back(record);
      else
        ++failedReceives;
    };
  }
  int Count(wxSocketNotify kind) const {
    int count = 0;
    for (const auto& event : handler.events)
      if (event.kind == kind) ++count;
    return count;
  }
};

}  // namespace socket_testing
