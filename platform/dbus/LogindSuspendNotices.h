#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ISuspendNotices.h"

namespace platform {

// Hears the login manager's PrepareForSleep signal on a message bus: true
// before the machine sleeps, false after it woke. Only a signal sent by the
// owner of the login manager's well-known name counts. It only listens: it
// takes no inhibitor lock and asks the bus for nothing else.
//
// The bus is opened on the first subscription and read by a thread of its
// own, which queues each notice to the subscribers' targets. Without a bus
// (a container, a CI machine) the first subscription logs one warning and
// the process goes on without notices.
class LogindSuspendNotices : public ISuspendNotices {
 public:
  // `busAddress` as D-Bus writes it ("unix:path=..."); empty: the system
  // bus (DBUS_SYSTEM_BUS_ADDRESS, or the system's standard socket).
  explicit LogindSuspendNotices(std::string busAddress = std::string());
  // Stops and joins the reading thread.
  ~LogindSuspendNotices() override;

  int Subscribe(wxEvtHandler* target, Listener listener) override;
  void Unsubscribe(int id) override;

  // Whether the bus was opened and its signal subscribed to.
  bool IsListening() const { return listening_; }

  // Queues `notice` to every subscriber; called by the reading thread.
  void Deliver(SuspendNotice notice);

 private:
  struct Subscriber {
    wxEvtHandler* target;
    Listener listener;
  };

  bool Open();
  void Run();

  std::string busAddress_;
  bool opened_ = false;  // Open was tried
  std::atomic<bool> listening_{false};
  void* bus_ = nullptr;   // sd_bus*, owned by the reading thread once it runs
  void* slot_ = nullptr;  // sd_bus_slot* of the signal match
  int stopFd_ = -1;       // eventfd that ends the reading thread
  std::thread reader_;
  std::mutex lock_;  // guards subscribers_ and nextId_
  std::map<int, Subscriber> subscribers_;
  int nextId_ = 1;
};

}  // namespace platform
