/*
 * Checks a per-program lock kept in a given folder. A second claim under the same program name
 * sees the first, while a claim under another name does not. The claim ends when its holder is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include <wx/filename.h>

#include "platform/SingleInstanceLock.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::SingleInstanceLock;

TEST(SingleInstanceLockTest, SecondClaimSeesTheFirstUntilItEnds) {
  testing_support::TempBenchmarkDir folder;
  auto first = std::make_unique<SingleInstanceLock>("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(first->IsAnotherRunning());
  {
    SingleInstanceLock second("Vantora 2012 Server.exe", folder.PathText());
    EXPECT_TRUE(second.IsAnotherRunning());
    // Same folder, different name: locks are kept per program name, not per folder.
    SingleInstanceLock otherProgram("Vantora 2012.exe", folder.PathText());
    EXPECT_FALSE(otherProgram.IsAnotherRunning());
  }
  first.reset();
  // The lock file stays behind; it claims nothing once its holder is gone.
  EXPECT_TRUE(wxFileName::FileExists(folder.PathText() + "/Vantora 2012 Server.exe.lock"));
  SingleInstanceLock third("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(third.IsAnotherRunning());
}

TEST(SingleInstanceLockTest, UnusableFolderDoesNotStopTheProgram) {
  // A folder that cannot be used gives no lock, and the program runs as if alone.
  SingleInstanceLock lock("Vantora 2012 Server.exe", "/nonexistent/folder/for/locks");
  EXPECT_FALSE(lock.IsAnotherRunning());
}

}  // namespace
