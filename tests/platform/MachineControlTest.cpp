/*
 * Tests how MachineControl reads VANTORA_MACHINE_CONTROL. "record:" followed by a non-empty path
 * selects Record, and any other value selects Deny. ShouldAct(operation, result) returns false in
 * both modes. In Record it appends the operation as one line to the file and sets result to true.
 * In Deny it sets result to false.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/MachineControl.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::MachineControl;

// Restores VANTORA_MACHINE_CONTROL after each case.
class MachineControlTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("VANTORA_MACHINE_CONTROL")) saved_ = value;
  }
  // saved_ stays empty when the variable was unset, so TearDown always sets the variable.
  void TearDown() override { setenv("VANTORA_MACHINE_CONTROL", saved_.c_str(), 1); }
  std::string saved_;
};

TEST_F(MachineControlTest, ModesFromTheEnvironment) {
  struct Case {
    const char* value;
    MachineControl::Mode mode;
  } cases[] = {{"record:/tmp/x", MachineControl::Mode::Record},
               {"deny", MachineControl::Mode::Deny},
               {"record:", MachineControl::Mode::Deny},
               {"anything", MachineControl::Mode::Deny}};
  for (const Case& c : cases) {
    setenv("VANTORA_MACHINE_CONTROL", c.value, 1);
    EXPECT_EQ(MachineControl::CurrentMode(), c.mode) << c.value;
    bool result = true;
    // None of these values makes ShouldAct return true, not even Record with a valid path.
    EXPECT_FALSE(MachineControl::ShouldAct("reboot", result)) << c.value;
  }
}

TEST_F(MachineControlTest, RecordAppendsOneLinePerOperation) {
  testing_support::TempBenchmarkDir dir;
  setenv("VANTORA_MACHINE_CONTROL", ("record:" + dir.File("ops.log")).c_str(), 1);
  bool result = false;
  EXPECT_FALSE(MachineControl::ShouldAct("reboot", result));
  EXPECT_TRUE(result);
  // A second operation is appended on its own line after the first rather than replacing it.
  MachineControl::ShouldAct("suspend 120", result);
  EXPECT_EQ(dir.ReadFile("ops.log"), "reboot\nsuspend 120\n");

  setenv("VANTORA_MACHINE_CONTROL", "deny", 1);
  // Deny overwrites the true left in result by the Record calls above.
  EXPECT_FALSE(MachineControl::ShouldAct("poweroff", result));
  EXPECT_FALSE(result);
}

}  // namespace
