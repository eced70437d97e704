#include "tests/support/ProgramFolder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testing_support {

bool InstallProgramFolder(const std::string& folder, const BuiltProgram& built, const std::string& browserScript) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  if (!built.program.empty() && !fs::copy_file(built.program, folder + "/Vantora 2012", error)) return false;
  if (!built.recordLibrary.empty()) fs::create_symlink(built.recordLibrary, folder + "/Haldrin.so", error);
  if (!error && !built.recordCommand.empty()) fs::create_symlink(built.recordCommand, folder + "/haldrin-log", error);
  if (error) return false;
  const std::string browser = folder + "/Vantora 2012 Result Browser";
  if (!(std::ofstream(browser) << "#!/bin/sh\n" << browserScript)) return false;
  fs::permissions(browser, fs::perms::owner_all, error);
  return !error;
}

std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().find(".tmp.") != std::string::npos) found.push_back(it->path().string());
  return found;
}

}  // namespace testing_support
