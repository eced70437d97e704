/*
 * Keeps one process-wide map from plan step names to request ids in a function-local static, so
 * filling and lookup reach the same object whatever the order of static initialisation.
 * FillActionNameMap assigns the fixed table's pairs into it, and GetActionId reads it, giving 0
 * when nothing has been filled yet or the name is absent.
 */
#include "controller/ActionNameMap.h"

#include "common/MessageTypes.h"

namespace {

ActionNameMap& TheActionNameMap() {
  static ActionNameMap map;
  return map;
}

}  // namespace

void FillActionNameMap() {
  static const struct {
    const char* name;
    uint32_t id;
  } kEntries[] = {
      {"reboot", REQUEST_REBOOT},
      {"off", REQUEST_OFF},
      {"sleep", REQUEST_SLEEP},
      {"idle", REQUEST_IDLE},
      {"scenario", REQUEST_SCENARIO},
      {"security", REQUEST_SECURITY},
      {"decrypt", REQUEST_DECRYPT},
      {"encrypt", REQUEST_ENCRYPT},
      {"processidletasks", REQUEST_PROCESS_IDLE_TASKS},
      {"checkpoint", REQUEST_CHECKPOINT},
      {"battery", BATTERY_STATUS_REQUEST},
      {"getpowersleeptimeout", REQUEST_GET_POWER_SLEEP_TIMEOUT},
      {"getpowermonitortimeout", REQUEST_GET_POWER_MONITOR_TIMEOUT},
      {"getpowerdisktimeout", REQUEST_GET_POWER_DISK_TIMEOUT},
      {"getscreensavertimeout", REQUEST_GET_SCREENSAVER_TIMEOUT},
      {"setpowersleeptimeout", REQUEST_SET_POWER_SLEEP_TIMEOUT},
      {"setpowermonitortimeout", REQUEST_SET_POWER_MONITOR_TIMEOUT},
      {"setpowerdisktimeout", REQUEST_SET_POWER_DISK_TIMEOUT},
      {"setscreensavertimeout", REQUEST_SET_SCREENSAVER_TIMEOUT},
      {"prefetchfolder", REQUEST_PREFETCH_FOLDER},
      {"verifysettings", REQUEST_VERIFY_SETTINGS},
      {"systeminfo", REQUEST_SYSTEM_INFO},
  };
  ActionNameMap& map = TheActionNameMap();
  // Assignment through operator[] rather than insert: a second run writes each name with the same
  // id again, so the map keeps its 22 entries.
  for (const auto& entry : kEntries) map[wxString::FromAscii(entry.name)] = entry.id;
}

uint32_t GetActionId(const wxString& stepName) {
  const ActionNameMap& map = TheActionNameMap();
  auto found = map.find(stepName);
  return found == map.end() ? 0 : found->second;
}
