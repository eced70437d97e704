#include "harness/SteadyTimer.h"

#include <algorithm>

#include "platform/ISteadyClock.h"
#include "platform/Platform.h"

namespace {

// The longest single run of the toolkit's timer. Longer waits go in several
// runs: its timers take an int of milliseconds, and its console event loop
// overflows already past about 35 minutes, firing at once.
constexpr std::chrono::milliseconds kLongestRun(1000 * 1000);

}  // namespace

SteadyTimer::SteadyTimer(wxEvtHandler* owner, int timerId) : timer_(owner, timerId) {}

SteadyTimer::~SteadyTimer() { timer_.Stop(); }

bool SteadyTimer::Start(std::chrono::milliseconds span) {
  Stop();
  clock_ = platform::Get<platform::ISteadyClock>();
  if (clock_ == nullptr) return false;
  deadline_ = clock_->Now() + span;
  running_ = true;
  Arm();
  return true;
}

bool SteadyTimer::Expired() {
  if (!running_) return false;
  if (clock_->Now() >= deadline_) {
    Stop();
    return true;
  }
  Arm();
  return false;
}

void SteadyTimer::Stop() {
  timer_.Stop();
  running_ = false;
}

void SteadyTimer::Arm() {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - clock_->Now());
  const auto run = std::clamp(clock_->WakeAfter(left), std::chrono::milliseconds(1), kLongestRun);
  timer_.StartOnce(static_cast<int>(run.count()));
}
