/*
 * Tests AtomicFile in two ways. RemoveLeftovers must delete only the temporaries of one target
 * name, and Create must give the temporary its final permissions before any data is written. Each
 * test builds files in a TempBenchmarkDir and inspects the result through the filesystem and stat.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "common/AtomicFile.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::TempBenchmarkDir;

// Returns the permission bits of a path with the file type bits masked off, or 0 when stat fails,
// so a missing file never matches an expected mode.
unsigned Mode(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Only what a killed writer of that very name leaves goes; a look-alike, a
// folder or a link of that name stays, and so does the file itself.
TEST(AtomicFileTest, LeftoversOfAKilledWriterAreRemovedAndNothingElse) {
  TempBenchmarkDir dir;
  // Each row names an entry under Work/ and whether RemoveLeftovers should delete it. Only plain
  // files named data.bin.tmp.<digits>.<digits> are marked for removal.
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
    // The link points at outside.txt, so a cleanup that followed the link would change the file
    // checked below.
    if (e.kind == Entry::Link) std::filesystem::create_symlink(outside, path);
  }
  // Two rows are marked as removed, so the count is 2.
  EXPECT_EQ(AtomicFile::RemoveLeftovers(wxString::FromUTF8(dir.File("Work/data.bin"))), 2);
  // symlink_status looks at the entry itself, so a link counts as present even when its target is
  // gone.
  for (const Entry& e : entries)
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.File(std::string("Work/") + e.name))),
              !e.removed)
        << e.name;
  EXPECT_EQ(dir.ReadFile("outside.txt"), "precious");
  // A folder that does not exist gives a count of 0 rather than failing.
  EXPECT_EQ(AtomicFile::RemoveLeftovers(wxString::FromUTF8(dir.File("Missing/data.bin"))), 0);
}

// Plain text meant for the owner only is never readable by others, not even
// while it is being written, whatever the file it replaces allowed.
TEST(AtomicFileTest, OwnerOnlyFileIsPrivateFromTheStart) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("shared.txt", "old"));
  // 0644 lets others read the file being replaced. LikeTheFileReplaced is expected to copy that
  // mode, and OwnerOnly to ignore it.
  ASSERT_EQ(::chmod(dir.File("shared.txt").c_str(), 0644), 0);
  for (AtomicFile::Access access : {AtomicFile::Access::OwnerOnly, AtomicFile::Access::LikeTheFileReplaced}) {
    const bool ownerOnly = access == AtomicFile::Access::OwnerOnly;
    AtomicFile file(wxString::FromUTF8(dir.File("shared.txt")), access);
    ASSERT_TRUE(file.Create());
    std::string temporary;
    // The temporary is found by its name prefix while Create has it open, before Write and Commit
    // run.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().filename().string().rfind("shared.txt.tmp.", 0) == 0) temporary = entry.path().string();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(Mode(temporary), ownerOnly ? 0600u : 0644u);
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Mode(dir.File("shared.txt")), ownerOnly ? 0600u : 0644u);
    // Resets the file to 0644 so the next access mode again replaces a shared file.
    ASSERT_EQ(::chmod(dir.File("shared.txt").c_str(), 0644), 0);
  }
}

}  // namespace
