/*
 * Tests how a ScriptItem derives its base name from its command, the empty defaults of a
 * default-built item, and ScriptList's cursor: Restart returns the head, and Advance steps on and
 * keeps returning null once past the last item.
 */
#include <gtest/gtest.h>

#include <memory>

#include "harness/ScriptList.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

TEST(ScriptItemTest, BaseNameIsTheLastPathPartOfTheExpandedCommandWithoutExtension) {
  testing_support::TempBenchmarkDir dir;
  struct Case {
    const char* command;
    const char* expected;
  };
  // The name is cut after the last slash or backslash of the whole command, arguments included, so
  // "--out a/b.txt" yields "b"; only the last dot is dropped ("archive.tar.gz" gives
  // "archive.tar"), a leading dot stays (".hidden"), and a trailing slash gives "".
  const Case cases[] = {
      {"%BENCHMARK_DIR%/Scenarios/Sort/sort.sh", "sort"},
      {"/bin/sh \"%BENCHMARK_DIR%/Scenarios/Compile/prepare.sh\"", "prepare"},
      {"/opt/bench/run.sh --out a/b.txt", "b"},
      {"%BENCHMARK_DIR%\\Scenarios\\Office\\write.exe", "write"},
      {"archive.tar.gz", "archive.tar"},
      {"/home/u/.hidden", ".hidden"},
      {"noext", "noext"},
      {"/bin/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    ScriptItem item(c.command, false, false);
    EXPECT_EQ(item.GetBaseName(), c.expected) << c.command;
    // The stored command stays as given, with %BENCHMARK_DIR% unexpanded.
    EXPECT_EQ(item.GetCommand(), c.command) << c.command;
  }
}

TEST(ScriptItemTest, PausePlaceholderHoldsNothing) {
  ScriptItem pause;
  EXPECT_TRUE(pause.GetCommand().empty());
  EXPECT_TRUE(pause.GetBaseName().empty());
  EXPECT_FALSE(pause.IsConcurrent());
  EXPECT_FALSE(pause.IsBackground());
  EXPECT_EQ(pause.GetIdleTime(), -1);
  EXPECT_EQ(pause.GetProcess(), 0);
}

TEST(ScriptListTest, CursorWalksItemsAndStaysPastTheEnd) {
  ScriptList list;
  // On an empty list every cursor call returns null.
  EXPECT_EQ(list.Restart(), nullptr);
  EXPECT_EQ(list.Advance(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);

  list.Append(std::make_unique<ScriptItem>("a", false, false));
  list.Append(std::make_unique<ScriptItem>("b", true, false));
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetLast()->GetCommand(), "b");

  // A fresh list's cursor is on its head, so advancing first skips it.
  EXPECT_EQ(list.Advance()->GetCommand(), "b");
  EXPECT_EQ(list.Advance(), nullptr);
  // A second Advance shows the cursor stays past the end rather than wrapping to the head.
  EXPECT_EQ(list.Advance(), nullptr);
  EXPECT_EQ(list.Restart()->GetCommand(), "a");
  EXPECT_EQ(list.Advance()->GetCommand(), "b");
}

}  // namespace
