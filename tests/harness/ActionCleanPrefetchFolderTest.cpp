#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <wx/filefn.h>
#include <wx/utils.h>

#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

// The prefetch folder lies below the test's own folder: "windir" points
// there for the test's lifetime and is put back afterwards.
class ActionCleanPrefetchFolderTest : public HarnessFixture {
 protected:
  ActionCleanPrefetchFolderTest() : hadWindir_(wxGetEnv("windir", &previousWindir_)) {
    wxSetEnv("windir", wxString::FromUTF8(benchmarkDir_.File("Windows")));
  }
  ~ActionCleanPrefetchFolderTest() override {
    if (hadWindir_)
      wxSetEnv("windir", previousWindir_);
    else
      wxUnsetEnv("windir");
  }

  std::string Prefetch(const std::string& relative = "") const {
    return benchmarkDir_.File("Windows/Prefetch" + (relative.empty() ? "" : "/" + relative));
  }
  void Put(const std::string& relative) {
    ASSERT_TRUE(benchmarkDir_.WriteFile("Windows/Prefetch/" + relative, "trace")) << relative;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  // Sends the request and returns the answer's status and error message.
  std::string Clean(std::string* errorMessage = nullptr) {
    received_.clear();
    SendToHarness(MessageData(REQUEST_PREFETCH_FOLDER));
    if (!WaitForRecord(0x2017)) return "<no answer>";
    if (errorMessage != nullptr) *errorMessage = Text(Find(0x2017), "errormessage");
    return Text(Find(0x2017), "status");
  }

  bool hadWindir_;
  wxString previousWindir_;
};

TEST_F(ActionCleanPrefetchFolderTest, NoFolderToCleanIsStatusOneWithAnEmptyMessage) {
  struct Case {
    const char* name;
    bool windirSet;
  } cases[] = {{"windir unset", false}, {"no Prefetch folder", true}};
  ASSERT_TRUE(wxMkdir(wxString::FromUTF8(benchmarkDir_.File("Windows"))));
  for (const Case& c : cases) {
    if (!c.windirSet) wxUnsetEnv("windir");
    std::string errorMessage;
    EXPECT_EQ(Clean(&errorMessage), "1") << c.name;
    EXPECT_EQ(errorMessage, "") << c.name;
    wxSetEnv("windir", wxString::FromUTF8(benchmarkDir_.File("Windows")));
  }
}

TEST_F(ActionCleanPrefetchFolderTest, EmptiesTheFolderButLeavesADirectoryThatHeldOne) {
  for (const char* file : {"APP.EXE-1A2B.pf", ".hidden.pf", "sub/inner.pf", "sub/.hidden", "deep/inner/trace.pf"})
    Put(file);
  EXPECT_EQ(Clean(), "0");
  for (const char* gone : {"APP.EXE-1A2B.pf", ".hidden.pf", "sub", "deep/inner"})
    EXPECT_FALSE(Exists(Prefetch(gone))) << gone;
  // A directory goes before the directories found inside it, so the outer
  // one is still full when its turn comes.
  EXPECT_TRUE(Exists(Prefetch("deep")));
  EXPECT_TRUE(Exists(Prefetch()));
  // What stays is no failure of the step.
  for (const testing_support::CapturingLog::Line& line : log_.Lines())
    EXPECT_GT(line.level, wxLOG_Warning) << line.text;
  EXPECT_TRUE(log_.Contains("ActionCleanPrefetchFolder::wxFileList::DeleteAll: deleting current file " +
                            Prefetch("APP.EXE-1A2B.pf")))
      << log_.Dump();
  EXPECT_TRUE(log_.Contains("ActionCleanPrefetchFolder::wxFileList::DeleteAll: deleting current directory " +
                            Prefetch("sub")))
      << log_.Dump();
}

// A link inside the folder is removed as a link: what it points to, here or
// anywhere else, stays.
TEST_F(ActionCleanPrefetchFolderTest, LinksAreRemovedWithoutFollowingThem) {
  ASSERT_TRUE(benchmarkDir_.WriteFile("Elsewhere/keep.txt", "keep"));
  ASSERT_TRUE(benchmarkDir_.WriteFile("Elsewhere/sub/keep.txt", "keep"));
  Put("a.pf");
  ASSERT_EQ(symlink(benchmarkDir_.File("Elsewhere").c_str(), Prefetch("dirlink").c_str()), 0);
  ASSERT_EQ(symlink(benchmarkDir_.File("Elsewhere/keep.txt").c_str(), Prefetch("filelink").c_str()), 0);
  EXPECT_EQ(Clean(), "0");
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/keep.txt"), "keep");
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/sub/keep.txt"), "keep");
  for (const char* gone : {"a.pf", "dirlink", "filelink"}) {
    struct stat info {};
    EXPECT_NE(lstat(Prefetch(gone).c_str(), &info), 0) << gone;
  }
}

}  // namespace
}  // namespace harness_testing
