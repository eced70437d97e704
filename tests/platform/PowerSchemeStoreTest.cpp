/*
 * Checks PowerSchemeStore, which keeps the active scheme and AC value indexes as lines of a text
 * file, powerschemes, in the folder it is given. Identifiers must be braced, hold no blanks or
 * line breaks, and compare without case, and a scheme must be one the store knows. Nothing is
 * created until a write succeeds, and the file is replaced whole. A file whose lines do not have
 * the expected form is neither read nor rewritten.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/PowerSchemeStore.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::PowerSchemeStore;

constexpr const char* kScheme = PowerSchemeStore::kDefaultScheme;
constexpr const char* kSubgroup = "{7516B95F-F776-4464-8C53-06167F40CC99}";
constexpr const char* kMonitor = "{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}";
constexpr const char* kOtherScheme = "{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}";

class PowerSchemeStoreTest : public testing::Test {
 protected:
  std::string FileText() const { return dir_.ReadFile("power/powerschemes"); }
  // Counts the entries in the power folder, to show that a write leaves only powerschemes there.
  int FilesInFolder() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.File("power")))
      ++count;
    return count;
  }

  testing_support::TempBenchmarkDir dir_;
  testing_support::CapturingLog log_;
  // Built from dir_, which is declared above it and so is constructed first.
  PowerSchemeStore store_{dir_.File("power")};
};

TEST_F(PowerSchemeStoreTest, FreshMachineHasTheDefaultSchemeAndNoValues) {
  std::string scheme;
  ASSERT_TRUE(store_.GetActiveScheme(scheme));
  EXPECT_EQ(scheme, kScheme);
  uint32_t value = 77;
  EXPECT_FALSE(store_.ReadACValueIndex(kScheme, kSubgroup, kMonitor, value));
  // A failed read leaves the value as it was.
  EXPECT_EQ(value, 77u);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("power")));
}

TEST_F(PowerSchemeStoreTest, WrittenValuesComeBackAndTheFileIsWrittenWhole) {
  ASSERT_TRUE(store_.WriteACValueIndex(kScheme, kSubgroup, kMonitor, 600));
  // Identifiers are the same whatever their letters' case.
  ASSERT_TRUE(store_.WriteACValueIndex("{381b4222-f694-41f0-9685-ff5bb260df2e}", kSubgroup, kMonitor, 900));
  ASSERT_TRUE(store_.SetActiveScheme(kScheme));
  uint32_t value = 0;
  ASSERT_TRUE(store_.ReadACValueIndex(kScheme, "{7516b95f-f776-4464-8c53-06167f40cc99}", kMonitor, value));
  EXPECT_EQ(value, 900u);
  // Both writes hit one entry, so a single value line holds 900, spelled as kScheme is and placed
  // after the active line.
  EXPECT_EQ(FileText(), std::string("active ") + kScheme + "\nvalue " + kScheme + " " + kSubgroup + " " +
                            kMonitor + " 900\n");
  // No temporary file stays behind.
  EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(PowerSchemeStoreTest, RefusesWhatIsNotAnIdentifierOfAKnownScheme) {
  struct Case {
    const char* name;
    const char* scheme;
    const char* setting;
  } cases[] = {
      {"empty setting", kScheme, ""},
      {"no braces", kScheme, "3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E"},
      {"a line break inside", kScheme, "{3C0BC021-C8A8-4E07-A973-6B14CBCB\n2B7}"},
      {"a space inside", kScheme, "{3C0BC021-C8A8-4E07-A973 6B14CBCB2B7E}"},
      {"a scheme that does not exist", kOtherScheme, kMonitor},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(store_.WriteACValueIndex(c.scheme, kSubgroup, c.setting, 5)) << c.name;
    uint32_t value = 0;
    EXPECT_FALSE(store_.ReadACValueIndex(c.scheme, kSubgroup, c.setting, value)) << c.name;
  }
  // Neither an unknown scheme nor the file's own keyword is taken as the active scheme, and no
  // refused call creates the file.
  EXPECT_FALSE(store_.SetActiveScheme(kOtherScheme));
  EXPECT_FALSE(store_.SetActiveScheme("active"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("power/powerschemes")));
}

TEST_F(PowerSchemeStoreTest, AFileOfAnotherFormIsNeitherReadNorRewritten) {
  // Each of these is refused: fields that are not identifiers, a value below zero, 4294967296 (one
  // past the largest uint32_t), two blanks after active, and a header of another format.
  const char* files[] = {
      "active {381B4222-F694-41F0-9685-FF5BB260DF2E}\nvalue x y z 1\n",
      "active {381B4222-F694-41F0-9685-FF5BB260DF2E}\nvalue {381B4222-F694-41F0-9685-FF5BB260DF2E} "
      "{7516B95F-F776-4464-8C53-06167F40CC99} {3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E} -5\n",
      "active {381B4222-F694-41F0-9685-FF5BB260DF2E}\nvalue {381B4222-F694-41F0-9685-FF5BB260DF2E} "
      "{7516B95F-F776-4464-8C53-06167F40CC99} {3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E} 4294967296\n",
      "active  {381B4222-F694-41F0-9685-FF5BB260DF2E}\n",
      "[PowerPolicies]\n",
  };
  for (const char* content : files) {
    ASSERT_TRUE(dir_.WriteFile("power/powerschemes", content));
    std::string scheme;
    EXPECT_FALSE(store_.GetActiveScheme(scheme)) << content;
    EXPECT_FALSE(store_.WriteACValueIndex(kScheme, kSubgroup, kMonitor, 600)) << content;
    EXPECT_FALSE(store_.SetActiveScheme(kScheme)) << content;
    // The text stays byte for byte as it was written.
    EXPECT_EQ(FileText(), content);
    EXPECT_TRUE(log_.Contains("is not a power scheme entry; the file is left alone")) << log_.Dump();
  }
}

}  // namespace
