/*
 * Checks the harness's power-scheme requests: a get answers the sleep, monitor or disk time-out of
 * the active scheme as text, and a set writes the new value for its own setting, writes the other
 * readable ones back and reactivates the scheme. The fixture installs RecordingPowerSettings
 * through a ScopedPlatform guard, so the harness reaches a PowerSchemeStore in the benchmark
 * folder while every write and activation is noted in changes. Seed fills the store directly and
 * clears changes, Ask sends one request and waits for its answer, and Stored reads back what the
 * store holds. Refused time-outs, failed writes, an unreadable store and a missing settings object
 * are all answered with status 0 and show only in the log.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/PowerSchemeStore.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

constexpr const char* kScheme = platform::PowerSchemeStore::kDefaultScheme;
// Subgroup and setting identifiers as the store keys them; GroupOf pairs each setting with its
// subgroup.
constexpr const char* kSleepGroup = "{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}";
constexpr const char* kSleep = "{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}";
constexpr const char* kMonitorGroup = "{7516B95F-F776-4464-8C53-06167F40CC99}";
constexpr const char* kMonitor = "{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}";
constexpr const char* kDiskGroup = "{0012EE47-9041-4B5D-9B77-535FBA8B1442}";
constexpr const char* kDisk = "{6738E2C4-E8A5-4A42-B16A-E040E769756E}";
constexpr const char* kHibernate = "{9D7815A6-7EE4-497E-8888-515A05F02364}";

// The store in a temporary folder, with every change it is asked for
// recorded ("write SETTING SECONDS", "activate SCHEME") and writes that can
// be made to fail.
class RecordingPowerSettings : public platform::IPowerSettings {
 public:
  explicit RecordingPowerSettings(const std::string& folder) : store_(folder) {}

  bool GetActiveScheme(std::string& scheme) override { return store_.GetActiveScheme(scheme); }
  bool ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                        const std::string& setting, uint32_t& value) override {
    return store_.ReadACValueIndex(scheme, subgroup, setting, value);
  }
  // The write is listed before failWrites is checked, so a failed write still shows in changes;
  // with failWrites set the store is left untouched.
  bool WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                         const std::string& setting, uint32_t value) override {
    changes.push_back("write " + setting + " " + std::to_string(value));
    return !failWrites && store_.WriteACValueIndex(scheme, subgroup, setting, value);
  }
  // Listed and failed the same way as writes.
  bool SetActiveScheme(const std::string& scheme) override {
    changes.push_back("activate " + scheme);
    return !failWrites && store_.SetActiveScheme(scheme);
  }

  platform::PowerSchemeStore& Store() { return store_; }

  // Every write and activation asked for, in order, as text.
  std::vector<std::string> changes;
  bool failWrites = false;

 private:
  platform::PowerSchemeStore store_;
};

// Time-outs of the scheme by setting; an absent one holds no value.
using Timeouts = std::map<std::string, uint32_t>;

class PowerSchemeTest : public HarnessFixture {
 protected:
  // settings_ is declared before settingsGuard_, so it is built before the guard that takes it and
  // destroyed after it.
  PowerSchemeTest() : settings_(benchmarkDir_.File("power")), settingsGuard_(settings_) {}

  // Writes through the store itself, bypassing the recording, then clears changes so a test sees
  // only what the harness asked for.
  void Seed(const Timeouts& timeouts) {
    for (const auto& [setting, seconds] : timeouts)
      ASSERT_TRUE(settings_.Store().WriteACValueIndex(kScheme, GroupOf(setting), setting, seconds));
    settings_.changes.clear();
  }
  // A setting the store cannot read is left out rather than given 0.
  Timeouts Stored() {
    Timeouts timeouts;
    for (const char* setting : {kSleep, kMonitor, kDisk, kHibernate}) {
      uint32_t seconds = 0;
      if (settings_.Store().ReadACValueIndex(kScheme, GroupOf(setting), setting, seconds))
        timeouts[setting] = seconds;
    }
    return timeouts;
  }
  // Sleep, hibernate and any other setting fall to the sleep subgroup.
  static std::string GroupOf(const std::string& setting) {
    if (setting == kMonitor) return kMonitorGroup;
    if (setting == kDisk) return kDiskGroup;
    return kSleepGroup;
  }

  // Sends the request and returns the answer, or null.
  const MessageData* Ask(uint32_t request, const char* timeout = nullptr) {
    // Dropping earlier records makes Find return this request's answer, not a previous Ask's.
    received_.clear();
    MessageData record(request);
    if (timeout != nullptr) record.SetString("timeout", timeout);
    SendToHarness(record);
    // Null when no answer arrives in the wait.
    if (!WaitForRecord(GetResponseId(request))) return nullptr;
    return Find(GetResponseId(request));
  }

  RecordingPowerSettings settings_;
  platform::ScopedPlatform<platform::IPowerSettings> settingsGuard_;
};

const Timeouts kSeeded = {{kSleep, 1800}, {kMonitor, 300}, {kDisk, 1200}, {kHibernate, 3600}};

TEST_F(PowerSchemeTest, EachGetAnswersItsOwnTimeout) {
  Seed(kSeeded);
  struct Case {
    uint32_t request;
    const char* timeout;
  } cases[] = {{REQUEST_GET_POWER_SLEEP_TIMEOUT, "1800"},
               {REQUEST_GET_POWER_MONITOR_TIMEOUT, "300"},
               {REQUEST_GET_POWER_DISK_TIMEOUT, "1200"}};
  // Each get answers the seeded value of its own setting as text.
  for (const Case& c : cases) {
    const MessageData* answer = Ask(c.request);
    ASSERT_NE(answer, nullptr) << std::hex << c.request;
    EXPECT_EQ(Text(answer, "status"), "0") << std::hex << c.request;
    EXPECT_EQ(Text(answer, "timeout"), c.timeout) << std::hex << c.request;
  }
  EXPECT_TRUE(settings_.changes.empty());
}

TEST_F(PowerSchemeTest, EachSetChangesOnlyItsOwnTimeoutAndReactivatesTheScheme) {
  struct Case {
    uint32_t request;
    uint32_t get;
    const char* setting;
  } cases[] = {{REQUEST_SET_POWER_SLEEP_TIMEOUT, REQUEST_GET_POWER_SLEEP_TIMEOUT, kSleep},
               {REQUEST_SET_POWER_MONITOR_TIMEOUT, REQUEST_GET_POWER_MONITOR_TIMEOUT, kMonitor},
               {REQUEST_SET_POWER_DISK_TIMEOUT, REQUEST_GET_POWER_DISK_TIMEOUT, kDisk}};
  for (const Case& c : cases) {
    // Reseeding makes each case start from kSeeded.
    Seed(kSeeded);
    const MessageData* answer = Ask(c.request, "600");
    ASSERT_NE(answer, nullptr) << c.setting;
    EXPECT_EQ(Text(answer, "status"), "0") << c.setting;
    // A set answers no timeout of its own.
    EXPECT_EQ(Text(answer, "timeout"), "<absent>") << c.setting;
    Timeouts expected = kSeeded;
    expected[c.setting] = 600;
    // Only the requested setting differs from kSeeded.
    EXPECT_EQ(Stored(), expected) << c.setting;
    // The scheme is activated after the writes.
    EXPECT_EQ(settings_.changes.back(), std::string("activate ") + kScheme) << c.setting;
    // The hibernate time-out is read, never written.
    for (const std::string& change : settings_.changes)
      EXPECT_EQ(change.find(kHibernate), std::string::npos) << c.setting;
    // The matching get then reads the new value.
    EXPECT_EQ(Text(Ask(c.get), "timeout"), "600") << c.setting;
  }
}

TEST_F(PowerSchemeTest, ASetWithoutAUsableTimeoutChangesNothing) {
  Seed(kSeeded);
  // Missing, empty, non-numeric, suffixed, negative, and 4294967296, one past the largest 32-bit
  // value: each is refused before any write.
  const char* texts[] = {nullptr, "", "ten", "600s", "-60", "4294967296"};
  for (const char* text : texts) {
    const char* name = text == nullptr ? "no timeout key" : text;
    log_.Clear();
    const MessageData* answer = Ask(REQUEST_SET_POWER_MONITOR_TIMEOUT, text);
    ASSERT_NE(answer, nullptr) << name;
    EXPECT_EQ(Text(answer, "status"), "0") << name;
    EXPECT_TRUE(log_.Contains("ActionSetPowerMonitorTimeout::DoWork: \"timeout\" is not a number of seconds"))
        << name << "\n" << log_.Dump();
  }
  EXPECT_TRUE(settings_.changes.empty());
  EXPECT_EQ(Stored(), kSeeded);
}

TEST_F(PowerSchemeTest, ATimeoutThatCannotBeReadIsNotOverwritten) {
  // Only the disk time-out holds a value: setting the monitor's must not
  // write 0 ("never") into the sleep time-out.
  Seed({{kDisk, 1200}});
  ASSERT_NE(Ask(REQUEST_SET_POWER_MONITOR_TIMEOUT, "600"), nullptr);
  // Sleep stays absent instead of being written as 0, and disk keeps 1200.
  EXPECT_EQ(Stored(), (Timeouts{{kMonitor, 600}, {kDisk, 1200}}));
  // The requested setting is written first, then the other readable one with its own value, then
  // the scheme is activated.
  EXPECT_EQ(settings_.changes,
            (std::vector<std::string>{std::string("write ") + kMonitor + " 600",
                                      std::string("write ") + kDisk + " 1200",
                                      std::string("activate ") + kScheme}));
  // A get of the unreadable sleep setting answers 0.
  EXPECT_EQ(Text(Ask(REQUEST_GET_POWER_SLEEP_TIMEOUT), "timeout"), "0");
}

TEST_F(PowerSchemeTest, FailuresAreLoggedAndStillAnsweredWithStatusZero) {
  Seed(kSeeded);
  // Every write and activation now fails after being recorded.
  settings_.failWrites = true;
  const MessageData* answer = Ask(REQUEST_SET_POWER_SLEEP_TIMEOUT, "60");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  // The failed sleep write does not stop the others: all three writes and the activation are
  // tried, and each logs its line.
  for (const char* line : {"PowerScheme::Vista_Set: Could not write idle timeout value",
                           "PowerScheme::Vista_Set: Could not write monitor timeout value",
                           "PowerScheme::Vista_Set: Could not write disk timeout value",
                           "PowerScheme::Vista_Set: Could not set active power scheme"})
    EXPECT_TRUE(log_.Contains(line)) << line << "\n" << log_.Dump();
  // The store is untouched, since failing writes never reach it.
  EXPECT_EQ(Stored(), kSeeded);

  // A store that cannot be read: the get answers 0.
  ASSERT_TRUE(benchmarkDir_.WriteFile("power/powerschemes", "garbage\n"));
  log_.Clear();
  answer = Ask(REQUEST_GET_POWER_DISK_TIMEOUT);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  EXPECT_EQ(Text(answer, "timeout"), "0");
  EXPECT_TRUE(log_.Contains("PowerScheme::Vista_Get: Could not get active power scheme")) << log_.Dump();
}

TEST_F(PowerSchemeTest, WithoutPowerSettingsGetsAnswerZeroAndSetsChangeNothing) {
  Seed(kSeeded);
  platform::IPowerSettings* none = nullptr;
  // With no settings object installed, both requests log the library-loading failure and answer
  // status 0.
  platform::Install<platform::IPowerSettings>(none);
  const MessageData* answer = Ask(REQUEST_GET_POWER_SLEEP_TIMEOUT);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  EXPECT_EQ(Text(answer, "timeout"), "0");
  EXPECT_TRUE(log_.Contains("PowerScheme::Vista_Get: problem in loading library PowrProf.dll")) << log_.Dump();
  answer = Ask(REQUEST_SET_POWER_SLEEP_TIMEOUT, "60");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Text(answer, "status"), "0");
  EXPECT_TRUE(log_.Contains("PowerScheme::Vista_Set: Problem in loading library PowrProf.dll")) << log_.Dump();
  // The set reached no store.
  EXPECT_EQ(Stored(), kSeeded);
}

}  // namespace
}  // namespace harness_testing
