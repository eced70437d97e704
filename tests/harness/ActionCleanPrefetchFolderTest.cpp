#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <wx/dir.h>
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

TEST_F(ActionCleanPrefetchFolderTest, EmptiesTheFolderDeepestFirst) {
  for (const char* file : {"APP.EXE-1A2B.pf", ".hidden.pf", "sub/inner.pf", "sub/.hidden", "deep/inner/trace.pf",
                           "deep/inner/most/x.pf"})
    Put(file);
  ASSERT_TRUE(wxMkdir(wxString::FromUTF8(Prefetch("empty"))));
  EXPECT_EQ(Clean(), "0");
  for (const char* gone : {"APP.EXE-1A2B.pf", ".hidden.pf", "sub", "deep", "empty"})
    EXPECT_FALSE(Exists(Prefetch(gone))) << gone;
  // The folder itself stays, empty.
  EXPECT_TRUE(wxDir(wxString::FromUTF8(Prefetch())).IsOpened());
  EXPECT_FALSE(wxDir(wxString::FromUTF8(Prefetch())).HasFiles());
  EXPECT_FALSE(wxDir(wxString::FromUTF8(Prefetch())).HasSubDirs());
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
  Put("sub/b.pf");
  ASSERT_EQ(symlink(benchmarkDir_.File("Elsewhere").c_str(), Prefetch("dirlink").c_str()), 0);
  ASSERT_EQ(symlink(benchmarkDir_.File("Elsewhere/keep.txt").c_str(), Prefetch("filelink").c_str()), 0);
  // A loop, and a link to where nothing is.
  ASSERT_EQ(symlink(Prefetch().c_str(), Prefetch("sub/loop").c_str()), 0);
  ASSERT_EQ(symlink(benchmarkDir_.File("nowhere").c_str(), Prefetch("dangling").c_str()), 0);
  EXPECT_EQ(Clean(), "0");
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/keep.txt"), "keep");
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/sub/keep.txt"), "keep");
  for (const char* gone : {"a.pf", "dirlink", "filelink", "sub", "dangling"}) {
    struct stat info {};
    EXPECT_NE(lstat(Prefetch(gone).c_str(), &info), 0) << gone;
  }
}

// A Prefetch that is itself a link is refused: followed, it could empty any
// folder, "/" included, with the program's rights.
TEST_F(ActionCleanPrefetchFolderTest, APrefetchFolderThatIsALinkIsLeftAlone) {
  ASSERT_TRUE(benchmarkDir_.WriteFile("Elsewhere/keep.txt", "keep"));
  ASSERT_TRUE(wxMkdir(wxString::FromUTF8(benchmarkDir_.File("Windows"))));
  ASSERT_EQ(symlink(benchmarkDir_.File("Elsewhere").c_str(), Prefetch().c_str()), 0);
  std::string errorMessage;
  EXPECT_EQ(Clean(&errorMessage), "1");
  EXPECT_EQ(errorMessage, "");
  EXPECT_EQ(benchmarkDir_.ReadFile("Elsewhere/keep.txt"), "keep");
  EXPECT_TRUE(log_.Contains("is a link, not a folder; nothing is deleted")) << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
