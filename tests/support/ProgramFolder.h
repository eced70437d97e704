#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// The built files a program folder is made of; a path left empty is left
// out of the folder.
struct BuiltProgram {
  std::string program;           // copied in as "Vantora 2012"
  std::string recordLibrary;     // linked as "Haldrin.so"
  std::string recordCommand;     // linked as "haldrin-log"
};

// Makes `folder` the program's folder as an installation holds it: the
// built files of `built` and a stand-in "Vantora 2012 Result Browser", a
// shell script whose body is `browserScript`. False when a file cannot be
// put in place.
bool InstallProgramFolder(const std::string& folder, const BuiltProgram& built, const std::string& browserScript);

// Every name below `folder` that holds ".tmp.": what a killed writer left.
// Names may come and go while it looks.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder);

// One look below `folder` for a temporary file that `child` (a child of
// this process) has begun to write, of a name "partNN..." with NN at least
// `fromPart`. When there is one, the child is stopped with it still there
// and its name is returned; else "" and the child runs on. The child is
// stopped only once the file has something in it, so every stop either
// catches it or follows the child's progress: stopped again at once after
// each look, a child on a loaded machine might never run between two.
std::string StopWhileWriting(pid_t child, const std::string& folder, int fromPart);

}  // namespace testing_support
