/*
 * Maps protocol request ids to maker functions and turns an incoming request into a ready action.
 * Create looks the id up in a fixed table and builds the action through that entry's maker. It
 * rejects an action whose constructor left its request id at 0, then lets the action read its keys
 * and sets the debug flag. The caller owns the returned action and starts it; a null result means
 * the request gets no action.
 */
#include "harness/ActionFactory.h"

#include <wx/log.h>

#include "harness/actions/ActionAdminCheck.h"
#include "harness/actions/ActionCheckSecurity.h"
#include "harness/actions/ActionCheckpoint.h"
#include "harness/actions/ActionCleanPrefetchFolder.h"
#include "harness/actions/ActionDecrypt.h"
#include "harness/actions/ActionEncrypt.h"
#include "harness/actions/ActionGetBatteryCondition.h"
#include "harness/actions/ActionGetPowerState.h"
#include "harness/actions/ActionGetScreensaverTimeout.h"
#include "harness/actions/ActionPowerTimeouts.h"
#include "harness/actions/ActionGetSystemDescription.h"
#include "harness/actions/ActionGetVersion.h"
#include "harness/actions/ActionIdle.h"
#include "harness/actions/ActionOff.h"
#include "harness/actions/ActionProcessIdleTasks.h"
#include "harness/actions/ActionReboot.h"
#include "harness/actions/ActionRunScenario.h"
#include "harness/actions/ActionScreenCapture.h"
#include "harness/actions/ActionSetScreensaverTimeout.h"
#include "harness/actions/ActionSetSystemTime.h"
#include "harness/actions/ActionSleep.h"
#include "harness/actions/ActionVerifySettings.h"
#include "harness/actions/ActionVolumeCheck.h"
#include "harness/actions/ActionWirelessAdapterStatus.h"

namespace {

// This is the default maker: only the owner and the completion id reach the constructor, and the
// debug flag and version are dropped.
template <class ActionClass>
std::unique_ptr<Action> Make(wxEvtHandler* owner, int completionEventId, bool /*debug*/,
                             const wxString& /*version*/) {
  return std::make_unique<ActionClass>(owner, completionEventId);
}

// For the classes whose ReadRequest already depends on the debug flag.
template <class ActionClass>
std::unique_ptr<Action> MakeWithDebug(wxEvtHandler* owner, int completionEventId, bool debug,
                                      const wxString& /*version*/) {
  return std::make_unique<ActionClass>(owner, completionEventId, debug);
}

// This is the only maker that uses the version argument, and it hands the version to the action
// after construction.
std::unique_ptr<Action> MakeGetVersion(wxEvtHandler* owner, int completionEventId, bool /*debug*/,
                                       const wxString& version) {
  auto action = std::make_unique<ActionGetVersion>(owner, completionEventId);
  action->SetVersion(version);
  return action;
}

}  // namespace

// The table is built on the first call and kept for the life of the process; a function-local
// static is initialised once even when first reached from several threads. Order matters only for
// a duplicate id, where FindEntry returns the earlier entry.
const std::vector<ActionFactory::Entry>& ActionFactory::Entries() {
  // The settings request 0x1019 is not here: the harness answers it itself.
  static const std::vector<Entry> entries = {
      {REQUEST_REBOOT, "ActionReboot", false, &Make<ActionReboot>},
      {REQUEST_OFF, "ActionOff", false, &Make<ActionOff>},
      {REQUEST_SLEEP, "ActionSleep", false, &Make<ActionSleep>},
      {REQUEST_IDLE, "ActionIdle", false, &Make<ActionIdle>},
      {REQUEST_SCENARIO, "ActionRunScenario", true, &MakeWithDebug<ActionRunScenario>},
      {REQUEST_SECURITY, "ActionCheckSecurity", true, &MakeWithDebug<ActionCheckSecurity>},
      {REQUEST_DECRYPT, "ActionDecrypt", true, &MakeWithDebug<ActionDecrypt>},
      {REQUEST_ENCRYPT, "ActionEncrypt", true, &MakeWithDebug<ActionEncrypt>},
      {REQUEST_PROCESS_IDLE_TASKS, "ActionProcessIdleTasks", false, &Make<ActionProcessIdleTasks>},
      {REQUEST_CHECKPOINT, "ActionCheckpoint", false, &Make<ActionCheckpoint>},
      {REQUEST_SCREEN_CAPTURE, "ActionScreenCapture", false, &Make<ActionScreenCapture>},
      {REQUEST_GET_POWER_SLEEP_TIMEOUT, "ActionGetPowerSleepTimeout", false, &Make<ActionGetPowerSleepTimeout>},
      {REQUEST_GET_POWER_MONITOR_TIMEOUT, "ActionGetPowerMonitorTimeout", false, &Make<ActionGetPowerMonitorTimeout>},
      {REQUEST_GET_POWER_DISK_TIMEOUT, "ActionGetPowerDiskTimeout", false, &Make<ActionGetPowerDiskTimeout>},
      {REQUEST_GET_SCREENSAVER_TIMEOUT, "ActionGetScreensaverTimeout", false, &Make<ActionGetScreensaverTimeout>},
      {REQUEST_SET_POWER_SLEEP_TIMEOUT, "ActionSetPowerSleepTimeout", false, &Make<ActionSetPowerSleepTimeout>},
      {REQUEST_SET_POWER_MONITOR_TIMEOUT, "ActionSetPowerMonitorTimeout", false, &Make<ActionSetPowerMonitorTimeout>},
      {REQUEST_SET_POWER_DISK_TIMEOUT, "ActionSetPowerDiskTimeout", false, &Make<ActionSetPowerDiskTimeout>},
      {REQUEST_SET_SCREENSAVER_TIMEOUT, "ActionSetScreensaverTimeout", false, &Make<ActionSetScreensaverTimeout>},
      {REQUEST_SET_SYSTEM_TIME, "ActionSetSystemTime", false, &Make<ActionSetSystemTime>},
      {REQUEST_ADMIN_CHECK, "ActionAdminCheck", false, &Make<ActionAdminCheck>},
      {REQUEST_GET_VERSION, "ActionGetVersion", false, &MakeGetVersion},
      {REQUEST_PREFETCH_FOLDER, "ActionCleanPrefetchFolder", false, &Make<ActionCleanPrefetchFolder>},
      {REQUEST_VERIFY_SETTINGS, "ActionVerifySettings", false, &Make<ActionVerifySettings>},
      {REQUEST_SYSTEM_INFO, "ActionGetSystemDescription", false, &Make<ActionGetSystemDescription>},
      {REQUEST_GET_POWER_STATE, "ActionGetPowerState", false, &Make<ActionGetPowerState>},
      {REQUEST_GET_BATTERY_CONDITION, "ActionGetBatteryCondition", false, &Make<ActionGetBatteryCondition>},
      {REQUEST_WIRELESS_ADAPTER_STATUS, "ActionWirelessAdapterStatus", false, &Make<ActionWirelessAdapterStatus>},
      {REQUEST_VOLUME_CHECK, "ActionVolumeCheck", false, &Make<ActionVolumeCheck>},
  };
  return entries;
}

const ActionFactory::Entry* ActionFactory::FindEntry(uint32_t requestId) {
  // A linear scan over the twenty-nine entries, run once per request.
  for (const Entry& entry : Entries())
    if (entry.requestId == requestId) return &entry;
  return nullptr;
}

std::unique_ptr<Action> ActionFactory::Create(const MessageData& request, wxEvtHandler* owner,
                                              int completionEventId, bool debug,
                                              const wxString& version) {
  const Entry* entry = FindEntry(request.GetType());
  // A null maker is treated like a missing id, so such an entry acts as an unknown request.
  if (entry == nullptr || entry->make == nullptr) return nullptr;
  std::unique_ptr<Action> action = entry->make(owner, completionEventId, debug, version);
  // A maker may itself return null, and that is passed on as no action.
  if (!action) return nullptr;
  // A 0 request id means the constructor set none. The harness matches completions by this id, so
  // such an action is dropped and logged with the requested type.
  if (action->GetRequestId() == 0) {
    wxLogError("generated Action with invalid message type, message number: %d",
               static_cast<int>(request.GetType()));
    return nullptr;
  }
  // ReadRequest runs before SetDebug, so IsDebug is still false inside ReadRequest. Actions that
  // need the flag there get it through their constructor via MakeWithDebug.
  action->ReadRequest(request);
  action->SetDebug(debug);
  return action;
}
