/*
 * Tests AtomicFile. The static RemoveLeftovers and RemoveLeftoversIn delete temporaries named
 * "<final>.tmp.<n>.<n>" that a killed writer leaves behind, for one final path or for a whole
 * folder, and return how many they removed. An instance writes a temporary "<name>.tmp." next to
 * the target through Create, Write and Commit. Its permission bits come from the Access mode that
 * was chosen. Each test builds its files inside a fresh TempBenchmarkDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::AtomicFile;

using testing_support::TempBenchmarkDir;

// Returns the permission and special bits (masked with 07777), or 0 when stat fails. A missing
// file therefore can never match an expected mode.
unsigned Mode(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Only what a killed writer of that very name leaves goes; a look-alike, a
// folder or a link of that name stays, and so does the file itself.
TEST(AtomicFileTest, LeftoversOfAKilledWriterAreRemovedAndNothingElse) {
  // A name is removed only when the ".tmp." suffix is followed by exactly two decimal parts. "12."
  // has an empty second part, "x.1" is not numeric and "1.2.3" has three parts, so they all stay.
  // A folder or a link with a matching name also stays, which leaves 2 removed.
  TempBenchmarkDir dir;
  struct Entry {
    const char* name;
    enum { File, Folder, Link } kind;
    bool removed;
  } entries[] = {
      {"data.bin", Entry::File, false},
      {"data.bin.tmp.4711.0", Entry::File, true},
      {"data.bin.tmp.12.345", Entry::File, true},
      {"data.bin.tmp.12.", Entry::File, false},
      {"data.bin.tmp.x.1", Entry::File, false},
      {"data.bin.tmp.1.2.3", Entry::File, false},
      {"other.bin.tmp.1.2", Entry::File, false},
      {"data.bin.tmp.7.7", Entry::Folder, false},
      {"data.bin.tmp.8.8", Entry::Link, false},
  };
  const std::string outside = dir.File("outside.txt");
  ASSERT_TRUE(dir.WriteFile("outside.txt", "precious"));
  for (const Entry& e : entries) {
    const std::string path = dir.File(std::string("Work/") + e.name);
    if (e.kind == Entry::File) {
      ASSERT_TRUE(dir.WriteFile(std::string("Work/") + e.name, "x"));
    }
    if (e.kind == Entry::Folder) std::filesystem::create_directories(path);
    // The link points at outside.txt. The check that it still reads "precious" shows that removal
    // does not follow a link to its target.
    if (e.kind == Entry::Link) std::filesystem::create_symlink(outside, path);
  }
  EXPECT_EQ(AtomicFile::RemoveLeftovers(wxString::FromUTF8(dir.File("Work/data.bin"))), 2);
  for (const Entry& e : entries)
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.File(std::string("Work/") + e.name))),
              !e.removed)
        << e.name;
  EXPECT_EQ(dir.ReadFile("outside.txt"), "precious");
  // A folder that does not exist yields a count of 0 and no failure.
  EXPECT_EQ(AtomicFile::RemoveLeftovers(wxString::FromUTF8(dir.File("Missing/data.bin"))), 0);
}

// A folder swept whole: every final name's leftovers go, in that folder
// only; names that merely look alike, folders and links stay.
TEST(AtomicFileTest, LeftoversOfEveryWriterInAFolderAreRemoved) {
  TempBenchmarkDir dir;
  // Only regular files with a non-empty final name and two numeric parts go. ".tmp.12.3" has no
  // final name, "data.tmp.12" has one number and "data.tmp.x.3" is not numeric. The file inside
  // the Error.tmp.5.6 folder stays, so the sweep does not descend into subfolders.
  const struct {
    const char* name;
    bool folder;
    bool removed;
  } entries[] = {
      {"Run/Project.fdr", false, false},
      {"Run/Project.fdr.tmp.4711.0", false, true},
      {"Run/applog.txt.tmp.12.3", false, true},
      {"Run/.tmp.12.3", false, false},
      {"Run/notes.tmp.txt", false, false},
      {"Run/data.tmp.12", false, false},
      {"Run/data.tmp.x.3", false, false},
      {"Run/Error.tmp.5.6", true, false},
      {"Run/Error.tmp.5.6/inner.fdr.tmp.1.1", false, false},
  };
  for (const auto& e : entries) {
    if (e.folder) {
      std::filesystem::create_directories(dir.File(e.name));
    } else {
      ASSERT_TRUE(dir.WriteFile(e.name, "x")) << e.name;
    }
  }
  // The link's name matches the pattern but it is not a regular file, so it must survive the
  // sweep, as checked below.
  std::filesystem::create_symlink(dir.File("Run/Project.fdr"), dir.File("Run/link.fdr.tmp.1.2"));
  EXPECT_EQ(AtomicFile::RemoveLeftoversIn(wxString::FromUTF8(dir.File("Run"))), 2);
  for (const auto& e : entries) EXPECT_EQ(std::filesystem::exists(dir.File(e.name)), !e.removed) << e.name;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Run/link.fdr.tmp.1.2")));
}

// Plain text meant for the owner only is never readable by others, not even
// while it is being written, whatever the file it replaces allowed.
TEST(AtomicFileTest, OwnerOnlyFileIsPrivateFromTheStart) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("shared.txt", "old"));
  // With mode 0644 the old file can be read by group and others. The OwnerOnly temporary must
  // still be 0600, while LikeTheFileReplaced must copy 0644.
  ASSERT_EQ(::chmod(dir.File("shared.txt").c_str(), 0644), 0);
  for (AtomicFile::Access access : {AtomicFile::Access::OwnerOnly, AtomicFile::Access::LikeTheFileReplaced}) {
    const bool ownerOnly = access == AtomicFile::Access::OwnerOnly;
    AtomicFile file(wxString::FromUTF8(dir.File("shared.txt")), access);
    ASSERT_TRUE(file.Create());
    std::string temporary;
    // The temporary is found by its prefix after Create and before Commit. This shows its mode is
    // already set while data is being written.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().filename().string().rfind("shared.txt.tmp.", 0) == 0) temporary = entry.path().string();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(Mode(temporary), ownerOnly ? 0600u : 0644u);
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Mode(dir.File("shared.txt")), ownerOnly ? 0600u : 0644u);
    // An OwnerOnly commit leaves 0600 on the file. Resetting it to 0644 gives the second Access
    // mode the same starting file.
    ASSERT_EQ(::chmod(dir.File("shared.txt").c_str(), 0644), 0);
  }
}

}  // namespace
