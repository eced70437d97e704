/*
 * Builds and inspects program folders for tests. InstallProgramFolder lays out the built files and
 * a browser script. TemporaryFilesBelow lists names holding ".tmp.", and StopWhileWriting uses
 * that list to freeze a child with StopChild while one of its partly written temporary files still
 * exists.
 */
#include "tests/support/ProgramFolder.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/support/ProcessProbe.h"

namespace fs = std::filesystem;

namespace testing_support {

bool InstallProgramFolder(const std::string& folder, const BuiltProgram& built, const std::string& browserScript) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  // With default options copy_file fails when the name already exists, so installing into the same
  // folder twice returns false.
  if (!built.program.empty() && !fs::copy_file(built.program, folder + "/Vantora 2012", error)) return false;
  if (!built.recordLibrary.empty()) fs::create_symlink(built.recordLibrary, folder + "/Haldrin.so", error);
  // Checking error first keeps a failed library link from being hidden by the next call's result.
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

std::string StopWhileWriting(pid_t child, const std::string& folder, int fromPart) {
  for (const std::string& temporary : TemporaryFilesBelow(folder)) {
    const size_t part = temporary.rfind("part");
    // The number is read from just after the last "part" in the path: "/w/part07.tmp.1" gives
    // atoi("07.tmp.1") = 7, which is skipped when fromPart is 8.
    if (part == std::string::npos || std::atoi(temporary.c_str() + part + 4) < fromPart) continue;
    std::error_code error;
    const uintmax_t written = fs::file_size(temporary, error);
    if (error || written == 0) continue;
    // The name is looked at again once the child has stopped: a rename
    // under way when the signal came still ends first.
    if (StopChild(child) && fs::exists(temporary, error)) return temporary;
    // Reached when the stop failed or the file was already renamed away; the child is resumed
    // before the next name is tried.
    kill(child, SIGCONT);
  }
  return "";
}

}  // namespace testing_support
