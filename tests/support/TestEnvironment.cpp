#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testing_support {

namespace {
std::string g_root;

bool MakeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}
}  // namespace

bool TestEnvironment::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "cannot create a temporary folder for the tests\n");
    return false;
  }
  g_root = pattern;
  const std::string folders[][2] = {{"HOME", "/home"},
                                    {"XDG_CONFIG_HOME", "/home/.config"},
                                    {"XDG_DATA_HOME", "/home/.local/share"},
                                    {"XDG_CACHE_HOME", "/home/.cache"},
                                    {"XDG_RUNTIME_DIR", "/run"},
                                    {"BENCHMARK_DIR", "/benchmark"}};
  for (const auto& folder : folders) {
    std::string path = g_root + folder[1];
    if (!MakeFolder(path)) return false;
    setenv(folder[0].c_str(), path.c_str(), 1);
  }
  MakeFolder(g_root + "/benchmark/bin");
  unsetenv("windir");
  // Tests started outside CTest still must not touch the machine.
  std::string record = "record:" + g_root + "/machine-control.log";
  setenv("VANTORA_MACHINE_CONTROL", record.c_str(), 0);
  // Programs that tests start hear suspend notices only on a private bus a
  // test makes, never on the machine's own system bus.
  std::string noBus = "unix:path=" + g_root + "/no-system-bus";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.c_str(), 1);
  // The real programs that tests start wait only a moment before their
  // first step and before reconnecting after a recorded reboot; a test of
  // the waits themselves sets its own.
  setenv("VANTORA_START_DELAY_MS", "50", 0);
  setenv("VANTORA_RECONNECT_WAIT_MS", "100", 0);
  return true;
}

void TestEnvironment::TearDown() {
  if (g_root.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(g_root, error);
  g_root.clear();
}

const std::string& TestEnvironment::Root() { return g_root; }

}  // namespace testing_support
