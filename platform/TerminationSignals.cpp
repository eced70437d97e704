#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/log.h>

namespace platform {
namespace {

// The write end of the pipe of the object that lives; written from the
// signal handler, where only async-signal-safe calls may be made.
volatile sig_atomic_t gWriteEnd = -1;

void OnTerminationSignal(int signal) {
  const int saved = errno;
  const int fd = gWriteEnd;
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to handle: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

class TerminationSignals::PipeReader : public wxEventLoopSourceHandler {
 public:
  explicit PipeReader(TerminationSignals& owner) : owner_(owner) {}
  void OnReadWaiting() override { owner_.Deliver(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  TerminationSignals& owner_;
};

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wxLogWarning("%s: cannot make the signal pipe: %s", "TerminationSignals::TerminationSignals",
                 std::strerror(errno));
    return;
  }
  reader_ = new PipeReader(*this);
  source_ = wxEventLoopBase::AddSourceForFD(pipe_[0], reader_, wxEVENT_SOURCE_INPUT);
  if (source_ == nullptr) {
    wxLogWarning("%s: the event loop cannot watch the signal pipe", "TerminationSignals::TerminationSignals");
    return;
  }
  gWriteEnd = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t index = 0; index < kSignals.size(); ++index) {
    const int signal = kSignals[index];
    struct sigaction& before = saved_[index];
    if (::sigaction(signal, nullptr, &before) != 0) {
      before = {};
      before.sa_handler = SIG_DFL;
      sigemptyset(&before.sa_mask);
    }
    // A program started to outlive its session (nohup), or in the
    // background of a shell, must not end with a signal meant for others.
    if (signal != SIGTERM && before.sa_handler == SIG_IGN) continue;
    taken_[index] = ::sigaction(signal, &action, nullptr) == 0;
  }
}

TerminationSignals::~TerminationSignals() {
  for (size_t index = 0; index < kSignals.size(); ++index)
    if (taken_[index]) ::sigaction(kSignals[index], &saved_[index], nullptr);
  gWriteEnd = -1;
  delete source_;
  delete reader_;
  for (int& fd : pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int TerminationSignals::TakePending() {
  if (pipe_[0] < 0) return 0;
  unsigned char number = 0;
  return ::read(pipe_[0], &number, 1) == 1 ? number : 0;
}

void TerminationSignals::Deliver() {
  unsigned char numbers[16];
  const ssize_t count = ::read(pipe_[0], numbers, sizeof(numbers));
  // One handling per wake-up: the program ends in it.
  if (count > 0 && onSignal_) onSignal_(numbers[0]);
}

}  // namespace platform
