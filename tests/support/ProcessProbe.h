#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// Whether a process is running: a zombie nobody has reaped yet is dead.
inline bool IsAlive(long pid) {
  if (pid <= 1) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace testing_support
