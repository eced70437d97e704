#pragma once

#include <functional>

class wxEvtHandler;

namespace platform {

// What the system announces around a suspend of the whole machine.
enum class SuspendNotice {
  Suspending,  // the machine is about to sleep
  Resumed,     // the machine is awake again
};

// The system's suspend and resume notices, handed to the main thread.
class ISuspendNotices {
 public:
  using Listener = std::function<void(SuspendNotice)>;

  ISuspendNotices() = default;
  virtual ~ISuspendNotices() = default;
  ISuspendNotices(const ISuspendNotices&) = delete;
  ISuspendNotices& operator=(const ISuspendNotices&) = delete;

  // From now on, every notice calls `listener` on the thread that runs
  // `target`'s events (the main thread), until Unsubscribe with the id
  // returned. `target` must outlive the subscription; a notice queued for a
  // target that is destroyed first is dropped with it. Where the notices
  // cannot be heard, one warning is logged and nothing is ever delivered.
  // Main thread only.
  virtual int Subscribe(wxEvtHandler* target, Listener listener) = 0;
  // After it returns, no further notice is queued for that subscription.
  virtual void Unsubscribe(int id) = 0;

  // The program itself is about to suspend the machine, with its main
  // thread blocked until the wake-up: whatever hold it has on a suspend, so
  // that it can handle the notice first, is let go now (a blocked thread
  // could only make the suspend wait). It is taken again after the wake-up.
  virtual void LetSleep() = 0;
};

}  // namespace platform
