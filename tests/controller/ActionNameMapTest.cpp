/*
 * Tests the table from step names to request ids: after FillActionNameMap, exact names give their
 * ids, changed case or unknown names give 0, and filling a second time leaves every id in place.
 */
#include <gtest/gtest.h>

#include "common/MessageTypes.h"
#include "controller/ActionNameMap.h"

TEST(ActionNameMapTest, StepNamesGiveTheirRequestIds) {
  FillActionNameMap();
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"reboot", 0x1001},
      {"scenario", 0x1005},
      {"checkpoint", 0x100A},
      {"battery", 0x20001},
      {"getpowermonitortimeout", 0x100D},
      {"setscreensavertimeout", 0x1013},
      {"prefetchfolder", 0x1017},
      {"systeminfo", 0x101A},
      // Names are compared case-sensitively; unknown names stand for 0.
      {"Reboot", 0},
      {"screencapture", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetActionId(c.name), c.id) << c.name;
}

TEST(ActionNameMapTest, FillingTwiceChangesNothing) {
  FillActionNameMap();
  // The second fill keeps both ids below intact.
  FillActionNameMap();
  EXPECT_EQ(GetActionId("encrypt"), REQUEST_ENCRYPT);
  EXPECT_EQ(GetActionId("processidletasks"), REQUEST_PROCESS_IDLE_TASKS);
}
