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

constexpr int kSignals[] = {SIGTERM, SIGHUP};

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
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  if (source_ != nullptr)
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  gWriteEnd = -1;
  delete source_;
  delete reader_;
  for (int& fd : pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TerminationSignals::Deliver() {
  unsigned char numbers[16];
  const ssize_t count = ::read(pipe_[0], numbers, sizeof(numbers));
  // One handling per wake-up: the program ends in it.
  if (count > 0 && onSignal_) onSignal_(numbers[0]);
}

}  // namespace platform
