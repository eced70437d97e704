#include "tests/controller/ControllerTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace controller_test {

std::string SchemaSourceDir() {
  const char* source = std::getenv("VANTORA_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/sample/Config/Schema";
}

bool InstallSchemas(const testing_support::TempBenchmarkDir& dir) {
  std::error_code error;
  const std::filesystem::path target = dir.File("Config/Schema");
  std::filesystem::create_directories(target, error);
  for (const char* name : {"Results.xsd", "CtrState.xsd", "Aggregation.xsd"}) {
    std::filesystem::copy_file(SchemaSourceDir() + "/" + name, target / name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

int RunXmllint(const std::string& schema, const std::string& file, std::string* output) {
  const std::string log = file + ".xmllint";
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Only plain system calls between fork and exec: another thread of this
    // process may have held a stdio lock at the fork.
    const int sink = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (sink >= 0) {
      dup2(sink, STDERR_FILENO);
      dup2(sink, STDOUT_FILENO);
    }
    execl("/usr/bin/xmllint", "xmllint", "--noout", "--nonet", "--schema", schema.c_str(), file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (output != nullptr) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  std::error_code error;
  std::filesystem::remove(log, error);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace controller_test

namespace controller_test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* old = std::getenv("TZ")) {
    hadZone_ = true;
    previous_ = old;
  }
  setenv("TZ", zone, 1);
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
