#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// A message bus of the test's own: a dbus-daemon with a configuration of
// ours, listening on a socket in a temporary folder, ended when this goes
// away. Nothing here ever touches the machine's system bus.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool IsRunning() const { return !address_.empty(); }
  // As D-Bus writes it: "unix:path=...".
  const std::string& Address() const { return address_; }

 private:
  std::string folder_;
  std::string address_;
  pid_t daemon_ = 0;
};

// The stand-in for the login manager on a private bus: owns its well-known
// name (unless `ownName` is false, as a process that only pretends to be
// it), hands out inhibitor locks, and sends PrepareForSleep when told to.
class LoginManagerStandIn {
 public:
  LoginManagerStandIn(const std::string& busAddress, bool ownName = true);
  ~LoginManagerStandIn();
  LoginManagerStandIn(const LoginManagerStandIn&) = delete;
  LoginManagerStandIn& operator=(const LoginManagerStandIn&) = delete;

  // Whether it is on the bus (and owns the name, when asked to).
  bool IsReady() const { return ready_; }
  // Sends PrepareForSleep(true), or (false) for the resume; returns once the
  // signal is on its way to the bus.
  bool Announce(bool suspending);
  // How often it said `line` so far ("inhibit sleep delay" for each lock
  // taken, "released" for each let go); never waits.
  int Said(const std::string& line);

 private:
  bool ReadLine(std::string& line, int timeoutMs = 120000);

  pid_t pid_ = 0;
  int toService_ = -1;
  int fromService_ = -1;
  bool ready_ = false;
  std::vector<std::string> said_;
};

}  // namespace testing_support
