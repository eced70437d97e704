#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/TempBenchmarkDir.h"

namespace haldrin_test {

// Sets (or, for nullptr, removes) one environment variable and puts the old
// value back when it goes away.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      hadValue_ = true;
      previous_ = old;
    }
    Set(value);
  }
  ~ScopedEnv() { Set(hadValue_ ? previous_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const char* value) {
    if (value != nullptr)
      setenv(name_.c_str(), value, 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string previous_;
};

// A fresh benchmark folder whose bin/haldrin is the logging library's store,
// whatever HALDRIN_DIR the developer's environment holds; it comes back
// afterwards.
class StoreFolder {
 public:
  StoreFolder() = default;
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;

  const testing_support::TempBenchmarkDir& Benchmark() const { return benchmark_; }
  std::string Folder() const { return benchmark_.File("bin/haldrin"); }
  std::string Records() const { return Folder() + "/records"; }

 private:
  ScopedEnv haldrinDir_{"HALDRIN_DIR", nullptr};
  testing_support::TempBenchmarkDir benchmark_;
};

}  // namespace haldrin_test
