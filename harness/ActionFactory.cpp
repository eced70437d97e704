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

std::unique_ptr<Action> MakeGetVersion(wxEvtHandler* owner, int completionEventId, bool /*debug*/,
                                       const wxString& version) {
  auto action = std::make_unique<ActionGetVersion>(owner, completionEventId);
  action->SetVersion(version);
  return action;
}

}  // namespace

const std::vector<ActionFactory::Entry>& ActionFactory::Entries() {
  // The settings request 0x1019 is not here: the harness answers it itself.
  static const std::vector<Entry> entries = {
      {REQUEST_REBOOT, &Make<ActionReboot>},
      {REQUEST_OFF, &Make<ActionOff>},
      {REQUEST_SLEEP, &Make<ActionSleep>},
      {REQUEST_IDLE, &Make<ActionIdle>},
      {REQUEST_SCENARIO, &MakeWithDebug<ActionRunScenario>},
      {REQUEST_SECURITY, &MakeWithDebug<ActionCheckSecurity>},
      {REQUEST_DECRYPT, &MakeWithDebug<ActionDecrypt>},
      {REQUEST_ENCRYPT, &MakeWithDebug<ActionEncrypt>},
      {REQUEST_PROCESS_IDLE_TASKS, &Make<ActionProcessIdleTasks>},
      {REQUEST_CHECKPOINT, &Make<ActionCheckpoint>},
      {REQUEST_SCREEN_CAPTURE, &Make<ActionScreenCapture>},
      {REQUEST_GET_POWER_SLEEP_TIMEOUT, &Make<ActionGetPowerSleepTimeout>},
      {REQUEST_GET_POWER_MONITOR_TIMEOUT, &Make<ActionGetPowerMonitorTimeout>},
      {REQUEST_GET_POWER_DISK_TIMEOUT, &Make<ActionGetPowerDiskTimeout>},
      {REQUEST_GET_SCREENSAVER_TIMEOUT, &Make<ActionGetScreensaverTimeout>},
      {REQUEST_SET_POWER_SLEEP_TIMEOUT, &Make<ActionSetPowerSleepTimeout>},
      {REQUEST_SET_POWER_MONITOR_TIMEOUT, &Make<ActionSetPowerMonitorTimeout>},
      {REQUEST_SET_POWER_DISK_TIMEOUT, &Make<ActionSetPowerDiskTimeout>},
      {REQUEST_SET_SCREENSAVER_TIMEOUT, &Make<ActionSetScreensaverTimeout>},
      {REQUEST_SET_SYSTEM_TIME, &Make<ActionSetSystemTime>},
      {REQUEST_ADMIN_CHECK, &Make<ActionAdminCheck>},
      {REQUEST_GET_VERSION, &MakeGetVersion},
      {REQUEST_PREFETCH_FOLDER, &Make<ActionCleanPrefetchFolder>},
      {REQUEST_VERIFY_SETTINGS, &Make<ActionVerifySettings>},
      {REQUEST_SYSTEM_INFO, &Make<ActionGetSystemDescription>},
      {REQUEST_GET_POWER_STATE, &Make<ActionGetPowerState>},
      {REQUEST_GET_BATTERY_CONDITION, &Make<ActionGetBatteryCondition>},
      {REQUEST_WIRELESS_ADAPTER_STATUS, &Make<ActionWirelessAdapterStatus>},
      {REQUEST_VOLUME_CHECK, &Make<ActionVolumeCheck>},
  };
  return entries;
}

const ActionFactory::Entry* ActionFactory::FindEntry(uint32_t requestId) {
  for (const Entry& entry : Entries())
    if (entry.requestId == requestId) return &entry;
  return nullptr;
}

std::unique_ptr<Action> ActionFactory::Create(const MessageData& request, wxEvtHandler* owner,
                                              int completionEventId, bool debug,
                                              const wxString& version) {
  const Entry* entry = FindEntry(request.GetType());
  if (entry == nullptr) return nullptr;
  std::unique_ptr<Action> action = entry->make(owner, completionEventId, debug, version);
  if (!action) return nullptr;
  if (action->GetRequestId() == 0) {
    wxLogError("generated Action with invalid message type, message number: %d",
               static_cast<int>(request.GetType()));
    return nullptr;
  }
  action->ReadRequest(request);
  action->SetDebug(debug);
  return action;
}
