/*
 * Gives each test its own benchmark folder. The constructor makes a unique folder, points
 * BENCHMARK_DIR at it and records the previous value and working folder. The destructor puts both
 * back and removes the folder. Both ends free the schema search path, so the next lookup is
 * expanded with the BENCHMARK_DIR then in force.
 */
#include "tests/support/TempBenchmarkDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/Xml2Schema.h"
#include "tests/support/TestEnvironment.h"

namespace testing_support {

TempBenchmarkDir::TempBenchmarkDir() {
  std::string base = TestEnvironment::Root().empty() ? std::filesystem::temp_directory_path().string()
                                                     : TestEnvironment::Root();
  std::string pattern = base + "/bench-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern then holds the new folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    // Every path below would start at "/" instead: stop before touching any.
    std::fprintf(stderr, "cannot create a temporary benchmark folder below %s: %s\n", base.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  path_ = pattern;
  std::error_code error;
  std::filesystem::create_directories(path_ + "/bin", error);
  std::filesystem::create_directories(path_ + "/Config/Schema", error);
  if (const char* old = std::getenv("BENCHMARK_DIR")) {
    hadBenchmarkDir_ = true;
    previousBenchmarkDir_ = old;
  }
  setenv("BENCHMARK_DIR", path_.c_str(), 1);
  // On failure current_path gives an empty path, and the destructor then leaves the working folder
  // as it is.
  previousWorkingDir_ = std::filesystem::current_path(error).string();
  // The schema search path was expanded with the previous folder.
  Xml2Schema::FreeSearchPath();
}

TempBenchmarkDir::~TempBenchmarkDir() {
  std::error_code error;
  // The working folder is restored before the removal, since a test may have moved into the folder
  // being removed.
  if (!previousWorkingDir_.empty()) std::filesystem::current_path(previousWorkingDir_, error);
  if (hadBenchmarkDir_)
    setenv("BENCHMARK_DIR", previousBenchmarkDir_.c_str(), 1);
  else
    unsetenv("BENCHMARK_DIR");
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
  Xml2Schema::FreeSearchPath();
}

bool TempBenchmarkDir::WriteFile(const std::string& relative, const std::string& content) const {
  std::filesystem::path path(File(relative));
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

std::string TempBenchmarkDir::ReadFile(const std::string& relative) const {
  std::ifstream in(File(relative), std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields no characters, so it reads as an empty string, the same as
  // an empty file.
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing_support
