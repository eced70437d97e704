/*
 * Listens on the system bus (or a given address) for the login manager's PrepareForSleep signal
 * and turns each one into a SuspendNotice queued to every subscriber's event loop. Subscribe opens
 * the bus on first use and starts Run on a thread of its own. That thread dispatches signals
 * through OnPrepareForSleep into Deliver and takes the delay lock again after a wake-up. The
 * subscribers' event loops hand each suspend notice back through HandledOne, and the last
 * hand-back closes the lock so the sleep can go on. lock_ guards the state that these threads and
 * event loops share, and the destructor stops the thread through an eventfd.
 */
#include "platform/dbus/LogindSuspendNotices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <systemd/sd-bus.h>

#include <wx/event.h>
#include <wx/log.h>

namespace platform {

namespace {

const char kLoginName[] = "org.freedesktop.login1";
const char kLoginPath[] = "/org/freedesktop/login1";
const char kLoginInterface[] = "org.freedesktop.login1.Manager";
const char kPrepareForSleep[] = "PrepareForSleep";

// bus_ is kept as void* so the header needs no sd-bus include; this turns it back.
sd_bus* Bus(void* bus) { return static_cast<sd_bus*>(bus); }

// Milliseconds until the bus wants to be processed again, for poll.
int PollTimeout(sd_bus* bus) {
  uint64_t due = 0;
  // UINT64_MAX means the bus has no deadline, so poll waits without a limit (-1).
  if (sd_bus_get_timeout(bus, &due) < 0 || due == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUsec = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  // sd_bus_get_timeout gives an absolute CLOCK_MONOTONIC time in microseconds, so the same clock
  // is read here.
  if (due <= nowUsec) return 0;
  // Rounded up so poll does not wake just before the deadline and spin: due 1,500,001 µs, now
  // 1,000,000 µs gives (500,001 + 999) / 1000 = 501 ms.
  const uint64_t millis = (due - nowUsec + 999) / 1000;
  return millis > 60000 ? 60000 : static_cast<int>(millis);
}

int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
  int sleeping = 0;
  // A message whose boolean cannot be read is dropped; returning 0 lets sd-bus go on with other
  // handlers.
  if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
  static_cast<LogindSuspendNotices*>(self)->Deliver(sleeping ? SuspendNotice::Suspending : SuspendNotice::Resumed);
  return 0;
}

}  // namespace

LogindSuspendNotices::LogindSuspendNotices(std::string busAddress) : busAddress_(std::move(busAddress)) {}

LogindSuspendNotices::~LogindSuspendNotices() {
  // Writing to the eventfd makes the thread's poll return. The join comes before anything is
  // closed, since the thread still uses the bus and stopFd_.
  if (reader_.joinable()) {
    // Adding 1 to an eventfd's counter does not fail.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    reader_.join();
  }
  if (delayLock_ >= 0) ::close(delayLock_);
  // The match slot goes before the bus it belongs to; stopFd_ is closed last, after the thread
  // that polls it has ended.
  if (slot_ != nullptr) sd_bus_slot_unref(static_cast<sd_bus_slot*>(slot_));
  if (bus_ != nullptr) sd_bus_flush_close_unref(Bus(bus_));
  if (stopFd_ >= 0) ::close(stopFd_);
}

int LogindSuspendNotices::Subscribe(wxEvtHandler* target, Listener listener) {
  // Open is tried only once, on the first subscription; the thread starts only if it worked. Later
  // subscriptions are still stored when there is no bus, and ids count up from 1 without reuse.
  if (!opened_) {
    opened_ = true;
    if (Open()) {
      listening_ = true;
      reader_ = std::thread(&LogindSuspendNotices::Run, this);
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  const int id = nextId_++;
  subscribers_[id] = Subscriber{target, std::move(listener)};
  return id;
}

void LogindSuspendNotices::Unsubscribe(int id) {
  std::lock_guard<std::mutex> guard(lock_);
  subscribers_.erase(id);
}

bool LogindSuspendNotices::Open() {
  const char* method = "LogindSuspendNotices::Open";
  const std::string where = busAddress_.empty() ? "the system bus" : busAddress_;
  sd_bus* bus = nullptr;
  int result = 0;
  if (busAddress_.empty()) {
    result = sd_bus_open_system(&bus);
  } else {
    // A private address needs sd_bus_set_bus_client so the connection registers as a client before
    // sd_bus_start.
    result = sd_bus_new(&bus);
    if (result >= 0) result = sd_bus_set_address(bus, busAddress_.c_str());
    if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
    if (result >= 0) result = sd_bus_start(bus);
  }
  sd_bus_slot* slot = nullptr;
  // Passing kLoginName as the sender makes the match accept only signals from the owner of that
  // name.
  if (result >= 0)
    result = sd_bus_match_signal(bus, &slot, kLoginName, kLoginPath, kLoginInterface, kPrepareForSleep,
                                 &OnPrepareForSleep, this);
  if (result >= 0) {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Every step leaves a negative errno in result, which is why strerror(-result) below gives the
    // reason.
    if (stopFd_ < 0) result = -errno;
  }
  if (result < 0) {
    wxLogWarning("%s: no message bus at %s (%s): suspend and resume notices are not heard", method,
                 wxString::FromUTF8(where), wxString::FromUTF8(std::strerror(-result)));
    if (slot != nullptr) sd_bus_slot_unref(slot);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
    return false;
  }
  bus_ = bus;
  slot_ = slot;
  wxLogVerbose("%s: listening for suspend notices on %s", method, wxString::FromUTF8(where));
  // This runs before the reading thread starts, so the bus is not yet used by two threads.
  TakeDelayLock();
  return true;
}

void LogindSuspendNotices::TakeDelayLock() {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int fd = -1;
  // Asks for a "delay" inhibitor on "sleep"; the reply carries the lock as a file descriptor
  // ("h").
  if (sd_bus_call_method(Bus(bus_), kLoginName, kLoginPath, kLoginInterface, "Inhibit", &error, &reply, "ssss",
                         "sleep", "Vantora 2012", "Ends the running step before the machine sleeps",
                         "delay") >= 0 &&
      sd_bus_message_read(reply, "h", &fd) >= 0) {
    // The reply owns its descriptor: ours is a copy.
    fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  } else {
    // When there is no lock, delayLock_ becomes -1 and Deliver never waits for it.
    fd = -1;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  std::lock_guard<std::mutex> guard(lock_);
  // A lock that is still held is replaced, so only one descriptor is ever kept.
  if (delayLock_ >= 0) ::close(delayLock_);
  delayLock_ = fd;
}

void LogindSuspendNotices::LetSleep() {
  std::lock_guard<std::mutex> guard(lock_);
  if (delayLock_ >= 0) ::close(delayLock_);
  delayLock_ = -1;
}

bool LogindSuspendNotices::HoldsDelayLock() {
  std::lock_guard<std::mutex> guard(lock_);
  return delayLock_ >= 0;
}

void LogindSuspendNotices::HandledOne(unsigned suspend) {
  std::lock_guard<std::mutex> guard(lock_);
  // A hand-back for an older suspend, one after a wake-up reset pending_, or one while others are
  // still pending closes nothing. With two subscribers, pending_ goes 2, then 1 (return), then 0,
  // and the lock is closed.
  if (suspend != suspends_ || pending_ == 0 || --pending_ > 0) return;
  if (delayLock_ >= 0) ::close(delayLock_);
  delayLock_ = -1;
}

void LogindSuspendNotices::Run() {
  sd_bus* bus = Bus(bus_);
  for (;;) {
    int processed = 0;
    // Processes until nothing is queued (0), so every signal that has arrived is delivered before
    // the wait.
    while ((processed = sd_bus_process(bus, nullptr)) > 0) {
    }
    // The bus went away: no notices any more, but nothing else breaks.
    if (processed < 0) break;
    bool retake = false;
    {
      // retake_ is read and cleared under lock_, but TakeDelayLock is called after the guard ends,
      // because it takes lock_ itself and it blocks on a bus call.
      std::lock_guard<std::mutex> guard(lock_);
      retake = retake_;
      retake_ = false;
    }
    if (retake) TakeDelayLock();
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stopFd_, POLLIN, 0}};
    // EINTR just starts another turn; any other poll error ends the thread.
    if (::poll(fds, 2, PollTimeout(bus)) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
  }
  listening_ = false;
}

void LogindSuspendNotices::Deliver(SuspendNotice notice) {
  std::lock_guard<std::mutex> guard(lock_);
  if (notice == SuspendNotice::Resumed) {
    // The lock is retaken only if it was let go; zeroing pending_ makes late hand-backs of the
    // past suspend do nothing.
    retake_ = delayLock_ < 0;
    pending_ = 0;
  } else {
    ++suspends_;
    pending_ = static_cast<int>(subscribers_.size());
    // With no subscriber, nothing would ever hand a notice back, so the lock is let go at once.
    if (pending_ == 0 && delayLock_ >= 0) {
      ::close(delayLock_);
      delayLock_ = -1;
    }
  }
  for (const auto& entry : subscribers_) {
    Listener listener = entry.second.listener;
    wxEvtHandler* target = entry.second.target;
    // The suspend number is taken now so that HandledOne can tell this notice from a later one.
    const unsigned suspend = suspends_;
    // The listener and target are copied out so the queued call does not depend on subscribers_,
    // which Unsubscribe may change in the meantime.
    target->CallAfter([this, listener, notice, target, suspend] {
      listener(notice);
      // What the listener queued (the answer of a failed step) goes first.
      if (notice == SuspendNotice::Suspending) target->CallAfter([this, suspend] { HandledOne(suspend); });
    });
  }
}

}  // namespace platform
