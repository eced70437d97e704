/*
 * Tests two kinds of claim that last as long as their object. InstanceLock is keyed by program
 * name and a folder scope, and IsAnotherRunning reports an earlier holder with the same key.
 * FolderClaim is keyed by the folder itself, checked against a shared list of program names.
 * IsHeldElsewhere and GetHolder report which program holds it. Destroying the holder frees the
 * claim, and no file is left behind in the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/FolderClaim.h"
#include "platform/InstanceLock.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::FolderClaim;
using platform::InstanceLock;

TEST(InstanceLockTest, SecondClaimSeesTheFirstUntilItEnds) {
  testing_support::TempBenchmarkDir folder;
  // The first lock is held through a unique_ptr so that reset() can end its claim halfway through
  // the test.
  auto first = std::make_unique<InstanceLock>("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(first->IsAnotherRunning());
  {
    InstanceLock second("Vantora 2012 Server.exe", folder.PathText());
    EXPECT_TRUE(second.IsAnotherRunning());
    // A different program name, or the same name with a different scope folder, does not conflict
    // with the first lock.
    InstanceLock otherProgram("Vantora 2012.exe", folder.PathText());
    EXPECT_FALSE(otherProgram.IsAnotherRunning());
    InstanceLock otherScope("Vantora 2012 Server.exe", folder.PathText() + "/other");
    EXPECT_FALSE(otherScope.IsAnotherRunning());
  }
  first.reset();
  // Created after first.reset(), so it shows that the claim ends when its owner is destroyed.
  InstanceLock third("Vantora 2012 Server.exe", folder.PathText());
  EXPECT_FALSE(third.IsAnotherRunning());
  // No file stands for the claim: nobody can hold it by making one.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() + "/bin")) << "nothing written";
}

TEST(InstanceLockTest, ClaimWithoutARuntimeFolderIsTheUsers) {
  // A scope folder that does not exist still gives a usable lock that reports nobody else running.
  InstanceLock lock("Vantora 2012 Server.exe", "/nonexistent/folder/for/locks");
  EXPECT_FALSE(lock.IsAnotherRunning());
}

// Either program on a folder keeps the other off it, also through another
// path to the same folder, and says who it is; other folders stay free.
TEST(InstanceLockTest, FolderClaimNamesTheProgramThatHoldsIt) {
  testing_support::TempBenchmarkDir folder;
  testing_support::TempBenchmarkDir other;
  const std::vector<wxString> programs = {"Vantora 2012", "Vantora 2012 Server"};
  const std::string link = other.Path() + "/same-folder";
  // The link is a second path to the same folder. The claim made through it still sees the
  // server's claim, so folders are matched by identity rather than by path text.
  std::filesystem::create_directory_symlink(folder.Path(), link);
  auto server = std::make_unique<FolderClaim>(folder.PathText(), "Vantora 2012 Server", programs);
  EXPECT_FALSE(server->IsHeldElsewhere());
  {
    FolderClaim benchmark(wxString::FromUTF8(link), "Vantora 2012", programs);
    EXPECT_TRUE(benchmark.IsHeldElsewhere());
    EXPECT_EQ(benchmark.GetHolder(), "Vantora 2012 Server");
    FolderClaim elsewhere(other.PathText(), "Vantora 2012", programs);
    EXPECT_FALSE(elsewhere.IsHeldElsewhere());
  }
  server.reset();
  FolderClaim after(folder.PathText(), "Vantora 2012", programs);
  EXPECT_FALSE(after.IsHeldElsewhere()) << "free again once its holder is gone";
  {
    // "after" from above is still alive, so a second claim under the same program name is also
    // refused and names that program as the holder.
    FolderClaim second(folder.PathText(), "Vantora 2012", programs);
    EXPECT_TRUE(second.IsHeldElsewhere());
    EXPECT_EQ(second.GetHolder(), "Vantora 2012");
  }
}

}  // namespace
