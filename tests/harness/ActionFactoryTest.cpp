/*
 * Checks the action factory's request table: each listed request id maps to one action class, ids
 * outside the table give no entry and no action, and a created action reads its keys from the
 * request. Each created action is identified by its demangled dynamic type, so a row names the
 * class exactly as the demangler prints it, template arguments included.
 */
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "harness/ActionFactory.h"
#include "harness/actions/ActionReboot.h"
#include "tests/support/CapturingLog.h"

namespace {

// The class name of what the factory made.
std::string ClassOf(const Action& action) {
  // __cxa_demangle returns a malloc'd buffer, hence the free deleter; any nonzero status falls
  // back to the raw mangled name, so the comparison still has a string to show.
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(action).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? name.get() : typeid(action).name();
}

TEST(ActionFactoryTest, KnowsEveryRequestAndTheClassThatServesIt) {
  struct Row {
    uint32_t id;
    const char* className;
  } rows[] = {
      {0x1001, "ActionReboot"},
      {0x1002, "ActionOff"},
      {0x1003, "ActionSleep"},
      {0x1004, "ActionIdle"},
      {0x1005, "ActionRunScenario"},
      {0x1006, "ActionCheckSecurity"},
      {0x1007, "ActionDecrypt"},
      {0x1008, "ActionEncrypt"},
      {0x1009, "ActionProcessIdleTasks"},
      {0x100A, "ActionCheckpoint"},
      {0x100B, "ActionScreenCapture"},
      {0x100C, "ActionGetPowerTimeoutOf<kPowerSleepTimeout>"},
      {0x100D, "ActionGetPowerTimeoutOf<kPowerMonitorTimeout>"},
      {0x100E, "ActionGetPowerTimeoutOf<kPowerDiskTimeout>"},
      {0x100F, "ActionGetScreensaverTimeout"},
      {0x1010, "ActionSetPowerTimeoutOf<kPowerSleepTimeout>"},
      {0x1011, "ActionSetPowerTimeoutOf<kPowerMonitorTimeout>"},
      {0x1012, "ActionSetPowerTimeoutOf<kPowerDiskTimeout>"},
      {0x1013, "ActionSetScreensaverTimeout"},
      {0x1014, "ActionSetSystemTime"},
      {0x1015, "ActionAdminCheck"},
      {0x1016, "ActionGetVersion"},
      {0x1017, "ActionCleanPrefetchFolder"},
      {0x1018, "ActionVerifySettings"},
      {0x101A, "ActionGetSystemDescription"},
      {0x101B, "ActionGetPowerState"},
      {0x101C, "ActionGetBatteryCondition"},
      {0x101D, "ActionWirelessAdapterStatus"},
      {0x101E, "ActionVolumeCheck"},
  };
  // The size check makes the table hold both ways: a factory entry with no row fails here,
  // although the loop only visits rows. The 29 rows skip 0x1019, which the next test expects to be
  // unknown.
  EXPECT_EQ(ActionFactory::Entries().size(), std::size(rows));
  for (const Row& row : rows) {
    ASSERT_NE(ActionFactory::FindEntry(row.id), nullptr) << std::hex << row.id;
    std::unique_ptr<Action> action = ActionFactory::Create(MessageData(row.id), nullptr, 0, false, "1.0");
    ASSERT_NE(action, nullptr) << row.className;
    EXPECT_EQ(ClassOf(*action), row.className) << std::hex << row.id;
    EXPECT_EQ(action->GetRequestId(), row.id) << row.className;
    // A freshly created action reports status -1 before any work has run.
    EXPECT_EQ(action->GetStatus(), -1) << row.className;
  }
}

TEST(ActionFactoryTest, IdsOutsideTheTableYieldNothing) {
  // Covers the gap at 0x1019, the first id past the table, ids from other ranges, and both ends of
  // the 32-bit range.
  for (uint32_t id : {0x1019u, 0x101Fu, 0x2005u, 0x4001u, 0x20001u, 0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ActionFactory::FindEntry(id), nullptr) << std::hex << id;
    EXPECT_EQ(ActionFactory::Create(MessageData(id), nullptr, 0, false, ""), nullptr) << std::hex << id;
  }
}

TEST(ActionFactoryTest, ReadsTheRequestAndSetsTheDebugFlag) {
  // Created before the action so the line PostWork logs is captured.
  testing_support::CapturingLog log;
  MessageData request(REQUEST_REBOOT);
  request.SetString("noreboot", "true");
  request.SetString("debug", "true");
  std::unique_ptr<Action> action = ActionFactory::Create(request, nullptr, 0, true, "");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->IsDebug());
  // The request's own keys were read: with both set, the after-work skips
  // the reboot.
  action->PostWork();
  EXPECT_TRUE(log.Contains("ActionReboot::PostWork: bypass reboot...")) << log.Dump();
}

}  // namespace
