#pragma once

#include <signal.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace testing_support {

// Sets how this process, and so each program it starts meanwhile, takes
// `signals`, for the guard's lifetime: a test runner started in the
// background of a shell has SIGINT and SIGQUIT ignored, and its programs
// would inherit that.
class ScopedSignalDisposition {
 public:
  ScopedSignalDisposition(std::initializer_list<int> signals, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : signals) {
      struct sigaction former {};
      if (sigaction(signal, &action, &former) == 0) formers_.emplace_back(signal, former);
    }
  }
  ~ScopedSignalDisposition() {
    for (const auto& [signal, former] : formers_) sigaction(signal, &former, nullptr);
  }
  ScopedSignalDisposition(const ScopedSignalDisposition&) = delete;
  ScopedSignalDisposition& operator=(const ScopedSignalDisposition&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> formers_;
};

}  // namespace testing_support
