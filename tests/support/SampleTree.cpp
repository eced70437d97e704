/*
 * Copies the build's generated benchmark folder into a test folder, then deletes what runs left
 * there, so every copy starts as if it had never been run.
 */
#include "tests/support/SampleTree.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

bool CopyGeneratedSampleTree(const std::string& destination) {
  const char* binary = std::getenv("VANTORA_BINARY_DIR");
  if (binary == nullptr) return false;
  const fs::path generated = fs::path(binary) / "benchmark";
  // The plan file is taken as the sign that the build generated the folder at all.
  if (!fs::exists(generated / "Config/Vantora2012.agt")) return false;
  std::error_code error;
  fs::copy(generated, destination, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) return false;
  const fs::path target(destination);
  // Removal results are not checked: a product that is absent is the usual case, and the copy
  // still counts as made.
  for (const char* runProduct : {"Results", "Work", "bin/ctrstate.xml", "bin/harstate.xml", "bin/applog.txt",
                                 "bin/haldrin", "bin/workload-groups.txt", ".run-command"})
    fs::remove_all(target / runProduct, error);
  // The space a kept run holds, and logs of earlier runs kept or set aside
  // under names of their own.
  fs::remove(target / "bin/ctrstate.reserve", error);
  // rfind at position 0 tests for the prefix: "applog-old.txt" is removed, and "applog.txt" is
  // already gone from the list above.
  for (const auto& entry : fs::directory_iterator(target / "bin", error))
    if (entry.path().filename().string().rfind("applog-", 0) == 0) fs::remove(entry.path(), error);
  return true;
}

}  // namespace testing_support
