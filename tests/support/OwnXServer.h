#pragma once

#include <string>

#include "tests/support/ChildProgram.h"

namespace testing_support {

// An X server of a test's own (Xvfb), for a program whose display the test
// ends as a log-out would; ended with SIGKILL if it still runs when this
// goes away.
class OwnXServer {
 public:
  // Starts it; its output goes to `outputFile`.
  explicit OwnXServer(const std::string& outputFile);
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // ":N" once it accepts connections; empty when it never did within a
  // minute.
  std::string WaitForDisplay();
  // Sends `signal` to it while it runs.
  void Signal(int signal) { server_.Signal(signal); }

 private:
  std::string outputFile_;
  ChildProgram server_;
};

}  // namespace testing_support
