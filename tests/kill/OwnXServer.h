#pragma once

#include <string>

#include "tests/support/ChildProgram.h"

namespace testing_support {

// An X server of the test's own, for a program whose display the test ends.
// It is killed when this goes away, if it still runs.
class OwnXServer {
 public:
  // Starts it; its display number goes to `outputFile`.
  explicit OwnXServer(const std::string& outputFile);
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // ":N" once the server accepts connections; empty when it never did
  // within half a minute.
  std::string WaitForDisplay();
  void Signal(int signal) { server_.Signal(signal); }

 private:
  std::string outputFile_;
  ChildProgram server_;
};

}  // namespace testing_support
