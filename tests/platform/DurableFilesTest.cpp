/*
 * A table-driven test of RemoveFileDurably, MakeFolderDurably and RemoveFolderTree, each called
 * with a path and a label. Each case builds a fresh TempBenchmarkDir and prepares its contents. It
 * then applies one change to a path inside that folder, compares the returned bool, and checks
 * what is left on disk. A refused change must leave the earlier entry as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/DurableFiles.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempBenchmarkDir;

// These wrappers give all three calls the same signature, so the table can hold any of them in one
// std::function field.
bool RemoveFile(const wxString& path) { return platform::RemoveFileDurably(path, "DurableFilesTest"); }
bool MakeFolder(const wxString& path) { return platform::MakeFolderDurably(path, "DurableFilesTest"); }
bool RemoveTree(const wxString& path) { return platform::RemoveFolderTree(path, "DurableFilesTest"); }

// Each change of a folder's entries either happens and is synced (true) or
// is refused (false); what was there before a refused change stays, and a
// folder tree goes without following a link out of it.
TEST(DurableFilesTest, ChangesOfAFolderAreMadeOrRefused) {
  // Each case names what it prepares, which change it makes and to which relative path, whether
  // that change reports success, and a predicate over the folder afterwards.
  const struct {
    const char* name;
    std::function<void(TempBenchmarkDir&)> prepare;
    std::function<bool(const wxString&)> change;
    const char* path;  // what the change is made to, in the folder
    bool succeeds;
    std::function<bool(TempBenchmarkDir&)> afterwards;
  } cases[] = {
      {"a file is removed", [](TempBenchmarkDir& d) { d.WriteFile("bin/state.xml", "x"); }, RemoveFile,
       "bin/state.xml", true, [](TempBenchmarkDir& d) { return !fs::exists(d.File("bin/state.xml")); }},
      {"a missing file is gone already", [](TempBenchmarkDir&) {}, RemoveFile, "none.xml", true,
       [](TempBenchmarkDir&) { return true; }},
      {"a folder is no file to remove", [](TempBenchmarkDir& d) { fs::create_directories(d.File("bin/state.xml")); },
       RemoveFile, "bin/state.xml", false,
       [](TempBenchmarkDir& d) { return fs::is_directory(d.File("bin/state.xml")); }},
      {"a new folder", [](TempBenchmarkDir&) {}, MakeFolder, "Results", true,
       [](TempBenchmarkDir& d) { return fs::is_directory(d.File("Results")); }},
      {"a folder that exists", [](TempBenchmarkDir& d) { fs::create_directories(d.File("Results")); }, MakeFolder,
       "Results/", true, [](TempBenchmarkDir& d) { return fs::is_directory(d.File("Results")); }},
      {"a file in the folder's place", [](TempBenchmarkDir& d) { d.WriteFile("Results", "x"); }, MakeFolder,
       "Results", false, [](TempBenchmarkDir& d) { return d.ReadFile("Results") == "x"; }},
      {"a folder whose parent is missing", [](TempBenchmarkDir&) {}, MakeFolder, "a/b", false,
       [](TempBenchmarkDir& d) { return !fs::exists(d.File("a")); }},
      {"a tree with a link out of it",
       [](TempBenchmarkDir& d) {
         // Builds a tree with a directory link inside it that points at a sibling folder outside
         // the tree. RemoveTree must delete the link without descending through it, so keep.txt
         // stays.
         d.WriteFile("Work/Compile/workload.c", "plain");
         d.WriteFile("outside/keep.txt", "kept");
         fs::create_directory_symlink(d.File("outside"), d.File("Work/Compile/link"));
       },
       RemoveTree, "Work", true,
       [](TempBenchmarkDir& d) { return !fs::exists(d.File("Work")) && d.ReadFile("outside/keep.txt") == "kept"; }},
      {"a missing tree", [](TempBenchmarkDir&) {}, RemoveTree, "Work", true,
       [](TempBenchmarkDir& d) { return !fs::exists(d.File("Work")); }},
  };
  // Every case gets its own temporary folder, so files from one case never affect another.
  // SCOPED_TRACE tags each failure with the case name.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempBenchmarkDir dir;
    test.prepare(dir);
    // Relative paths are resolved through dir.File. From the cases above: a trailing slash is
    // accepted for a folder that already exists, an absent file counts as already removed, and a
    // missing parent is not created.
    EXPECT_EQ(test.change(wxString::FromUTF8(dir.File(test.path))), test.succeeds);
    EXPECT_TRUE(test.afterwards(dir));
  }
}

}  // namespace
