/*
 * Tests, case by case, how wait times are read from environment variables. ReadWaitFromEnvironment
 * must take only plain decimal digits from 0 to 3600000 milliseconds. For any other set value it
 * must leave the caller's value untouched and log exactly one warning line.
 * ApplyReconnectWaitFromEnvironment must copy a taken value into both first-reconnect waits of
 * ControllerTimings and leave the retry wait and the try count at their defaults.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controller/EnvironmentWaits.h"
#include "tests/support/CapturingLog.h"

namespace {

constexpr char kVariable[] = "VANTORA_TEST_WAIT_MS";

// Sets the variable for one case and takes it away again.
class ScopedVariable {
 public:
  explicit ScopedVariable(const char* value) {
    // A null value leaves the variable unset for the "unset" case. The destructor always unsets,
    // so no case carries its value into the next.
    if (value != nullptr) setenv(kVariable, value, 1);
  }
  ~ScopedVariable() { unsetenv(kVariable); }
};

TEST(EnvironmentWaitsTest, OnlyAWholeNumberOfMillisecondsInRangeIsTaken) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    bool taken;
    int expected;  // the wait afterwards; 1234 when untouched
  };
  // 3600000 is the largest value taken and 3600001 is refused. A value past 32 bits is refused
  // rather than wrapped, and signs, blanks, units, fractions and hex prefixes are all refused.
  const Case cases[] = {
      {"unset", nullptr, false, 1234},
      {"zero", "0", true, 0},
      {"short", "50", true, 50},
      {"leading zeros", "0050", true, 50},
      {"an hour", "3600000", true, 3600000},
      {"past an hour", "3600001", false, 1234},
      {"past 32 bits", "99999999999", false, 1234},
      {"empty", "", false, 1234},
      {"negative", "-5", false, 1234},
      {"plus sign", "+5", false, 1234},
      {"leading blank", " 5", false, 1234},
      {"trailing blank", "5 ", false, 1234},
      {"unit", "5ms", false, 1234},
      {"decimal", "1.5", false, 1234},
      {"hexadecimal", "0x10", false, 1234},
      {"not UTF-8", "\xff", false, 1234},
  };
  for (const Case& c : cases) {
    ScopedVariable variable(c.value);
    testing_support::CapturingLog log;
    // Seeded with 1234 so that a refused value can be told apart from one that was written.
    int wait = 1234;
    EXPECT_EQ(ReadWaitFromEnvironment(kVariable, wait), c.taken) << c.name;
    EXPECT_EQ(wait, c.expected) << c.name;
    // A warning is expected only for a value that is present but refused; an unset variable is
    // silent.
    const bool warned = c.value != nullptr && !c.taken;
    EXPECT_EQ(log.Count("ReadWaitFromEnvironment: VANTORA_TEST_WAIT_MS="), warned ? 1 : 0) << c.name << "\n"
                                                                                          << log.Dump();
    // The total line count is checked too, so the warning must be the only line logged.
    EXPECT_EQ(log.Lines().size(), warned ? 1u : 0u) << c.name << "\n" << log.Dump();
  }
}

TEST(EnvironmentWaitsTest, ReconnectWaitSetsBothFirstWaitsAndNothingElse) {
  // The test environment shortens the wait for the programs tests start.
  unsetenv(kReconnectWaitVariable);
  const ControllerTimings defaults;
  {
    ControllerTimings timings;
    ApplyReconnectWaitFromEnvironment(timings);
    EXPECT_EQ(timings.firstReconnectMs, defaults.firstReconnectMs) << "unset keeps the real waits";
    EXPECT_EQ(timings.firstReconnectNoRebootMs, defaults.firstReconnectNoRebootMs);
  }
  setenv(kReconnectWaitVariable, "20", 1);
  ControllerTimings timings;
  ApplyReconnectWaitFromEnvironment(timings);
  EXPECT_EQ(timings.firstReconnectMs, 20);
  EXPECT_EQ(timings.firstReconnectNoRebootMs, 20);
  EXPECT_EQ(timings.retryReconnectMs, defaults.retryReconnectMs);
  EXPECT_EQ(timings.maxReconnectTries, defaults.maxReconnectTries);
  // A non-numeric value must leave the timings at their defaults and log one line quoting the
  // value.
  setenv(kReconnectWaitVariable, "soon", 1);
  testing_support::CapturingLog log;
  ControllerTimings untouched;
  ApplyReconnectWaitFromEnvironment(untouched);
  EXPECT_EQ(untouched.firstReconnectMs, defaults.firstReconnectMs);
  EXPECT_EQ(log.Count("VANTORA_RECONNECT_WAIT_MS=\"soon\""), 1) << log.Dump();
  unsetenv(kReconnectWaitVariable);
}

}  // namespace
