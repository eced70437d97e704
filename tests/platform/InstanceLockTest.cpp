#include <gtest/gtest.h>

#include <memory>

#include <wx/filename.h>

#include "platform/InstanceLock.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::InstanceLock;

TEST(InstanceLockTest, SecondClaimSeesTheFirstUntilItEnds) {
  testing_support::TempBenchmarkDir folder;
  auto first = std::make_unique<InstanceLock>("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(first->IsAnotherRunning());
  {
    InstanceLock second("Vantora 2012 Server.exe", folder.PathText());
    EXPECT_TRUE(second.IsAnotherRunning());
    InstanceLock otherProgram("Vantora 2012.exe", folder.PathText());
    EXPECT_FALSE(otherProgram.IsAnotherRunning());
  }
  first.reset();
  // The lock file stays behind; it claims nothing once its holder is gone.
  EXPECT_TRUE(wxFileName::FileExists(folder.PathText() + "/Vantora 2012 Server.exe.lock"));
  InstanceLock third("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(third.IsAnotherRunning());
}

TEST(InstanceLockTest, UnusableFolderDoesNotStopTheProgram) {
  InstanceLock lock("Vantora 2012 Server.exe", "/nonexistent/folder/for/locks");
  EXPECT_FALSE(lock.IsAnotherRunning());
}

}  // namespace
