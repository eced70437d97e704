/*
 * Shared helpers for the controller tests. They find the sample schemas through an environment
 * variable and copy three of them into a temporary benchmark folder. They validate a file with the
 * external xmllint program, whose messages pass through a side log file. They also pin the process
 * time zone for the lifetime of a ScopedTimeZone object, which restores or removes TZ in its
 * destructor.
 */
#include "tests/controller/ControllerTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tests/support/ChildProgram.h"

namespace controller_test {

std::string SchemaSourceDir() {
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  // Falls back to the working directory when the variable is unset.
  return std::string(source != nullptr ? source : ".") + "/sample/Config/Schema";
}

bool InstallSchemas(const testing_support::TempBenchmarkDir& dir) {
  std::error_code error;
  const std::filesystem::path target = dir.File("Config/Schema");
  std::filesystem::create_directories(target, error);
  for (const char* name : {"Results.xsd", "CtrState.xsd", "Aggregation.xsd"}) {
    // copy_file clears or sets `error` on each call, so a failed create_directories shows up
    // through the copy that follows it.
    std::filesystem::copy_file(SchemaSourceDir() + "/" + name, target / name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

int RunXmllint(const std::string& schema, const std::string& file, std::string* output) {
  const std::string log = file + ".xmllint";
  // The tool writes its messages to a log file beside `file`, which is read into `output` and then
  // removed.
  const int status =
      testing_support::RunProgram({{"/usr/bin/xmllint", "--noout", "--nonet", "--schema", schema, file}, {}, log});
  if (output != nullptr) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  std::error_code error;
  std::filesystem::remove(log, error);
  return status;
}

}  // namespace controller_test

namespace controller_test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* old = std::getenv("TZ")) {
    hadZone_ = true;
    previous_ = old;
  }
  setenv("TZ", zone, 1);
  // tzset is called after each change so that later local-time conversions use the new zone.
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadZone_)
    setenv("TZ", previous_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace controller_test
