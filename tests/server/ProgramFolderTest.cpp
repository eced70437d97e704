/*
 * Checks FindProgramFolder, which takes the program's start argument, the current folder and a
 * search path and gives the folder of the program. Absolute and relative arguments are resolved
 * against the current folder, bare names are looked up along the search path, and an empty result
 * means the program was not found.
 */
#include <gtest/gtest.h>

#include "server/ProgramFolder.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

TEST(ProgramFolderTest, FolderIsFoundAsTheProgramWasStarted) {
  testing_support::TempBenchmarkDir root;
  ASSERT_TRUE(root.WriteFile("bin/Vantora 2012 Server", "x"));
  ASSERT_TRUE(root.WriteFile("other/tool", "x"));
  const wxString base = root.PathText();
  struct Case {
    const char* name;
    wxString argument;
    wxString current;
    wxString path;
    wxString expected;
  };
  // The dotted row expects base + "/bin" without dots, so the result is normalized; in the
  // search-path row the first entry does not exist and the lookup moves on to the second.
  const Case cases[] = {
      {"absolute", base + "/bin/Vantora 2012 Server", "/", "", base + "/bin"},
      {"relative to the current folder", "bin/Vantora 2012 Server", base, "", base + "/bin"},
      {"relative with dots", "./../bin/Vantora 2012 Server", base + "/other", "", base + "/bin"},
      {"bare name on the search path", "Vantora 2012 Server", base + "/other", base + "/nothing:" + base + "/bin",
       base + "/bin"},
      {"relative name is not searched", "bin/tool", base, base + "/other", ""},
      {"nowhere", "Vantora 2012 Server", base, base + "/other", ""},
      {"empty", "", base, base + "/bin", ""},
  };
  for (const Case& row : cases)
    EXPECT_EQ(FindProgramFolder(row.argument, row.current, row.path), row.expected) << row.name;
}

}  // namespace
