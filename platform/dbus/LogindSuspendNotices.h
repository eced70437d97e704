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
// owner of the login manager's well-known name counts.
//
// So that the subscribers act before the machine is gone (fail the running
// step, power off on a low battery), it holds the login manager's "delay"
// inhibitor lock for sleep while listening: the suspend waits (at most the
// login manager's own limit, a few seconds) until every subscriber has
// handled the notice and the turn of its event loop after it, then the lock
// is let go; it is taken again after the wake-up. It never blocks a sleep.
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
  void LetSleep() override;

  // Whether the bus was opened and its signal subscribed to.
  bool IsListening() const { return listening_; }

  // Whether the delay lock is held at the moment.
  bool HoldsDelayLock();

  // Queues `notice` to every subscriber; called by the reading thread.
  void Deliver(SuspendNotice notice);

 private:
  struct Subscriber {
    wxEvtHandler* target;
    Listener listener;
  };

  bool Open();
  void Run();
  // Asks the login manager for the delay lock; on the bus's own thread.
  void TakeDelayLock();
  // One subscriber is done with a suspend notice; the last lets go of the lock.
  void HandledOne(unsigned suspend);

  std::string busAddress_;
  bool opened_ = false;  // Open was tried
  std::atomic<bool> listening_{false};
  void* bus_ = nullptr;   // sd_bus*, owned by the reading thread once it runs
  void* slot_ = nullptr;  // sd_bus_slot* of the signal match
  int stopFd_ = -1;       // eventfd that ends the reading thread
  std::thread reader_;
  std::mutex lock_;  // guards subscribers_, nextId_, delayLock_ and pending_
  std::map<int, Subscriber> subscribers_;
  int nextId_ = 1;
  int delayLock_ = -1;  // the lock's file descriptor; closing it lets go
  int pending_ = 0;     // subscribers still handling a suspend notice
  unsigned suspends_ = 0;  // counts suspend notices: a late hand-back is told apart
  bool retake_ = false;  // the machine woke: take the lock again (bus thread)
};

}  // namespace platform
