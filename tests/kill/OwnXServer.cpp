/*
 * Starts a virtual X server whose display number goes to its standard output, which is redirected
 * into a file, then polls that file until a line of only digits names the display to connect to.
 */
#include "tests/kill/OwnXServer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace testing_support {

OwnXServer::OwnXServer(const std::string& outputFile) : outputFile_(outputFile) {
  server_.Start({{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, outputFile});
}

std::string OwnXServer::WaitForDisplay() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && !server_.Ended()) {
    std::ifstream output(outputFile_, std::ios::binary);
    std::istringstream lines(std::string((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>()));
    std::string line;
    // A line "99" becomes ":99"; the whole file is reread on each pass because the server may not
    // have written its number yet.
    while (std::getline(lines, line))
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return ":" + line;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling pace only
  }
  return std::string();
}

}  // namespace testing_support
