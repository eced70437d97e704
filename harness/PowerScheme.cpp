/*
 * Reads and writes the AC time-outs of the active power scheme through the platform's
 * power-settings interface, and only on Windows Vista or 7. Get resets every value, then fills
 * each time-out it can read and marks it known. Set writes back only the known time-outs, then
 * sets the scheme active again. Both look up the interface and the active scheme afresh on each
 * call, and stop with a log line when either is missing. A value read out of range, or set
 * negative, is logged and skipped rather than stored or written.
 */
#include "harness/PowerScheme.h"

#include <limits>
#include <string>

#include <wx/log.h>

#include "platform/IPowerSettings.h"
#include "platform/OsVersion.h"
#include "platform/Platform.h"

namespace {

// Subgroup and setting identifiers of the AC time-outs.
struct SettingId {
  const char* subgroup;
  const char* setting;
};
constexpr SettingId kSleep{"{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}",
                           "{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}"};
constexpr SettingId kMonitor{"{7516B95F-F776-4464-8C53-06167F40CC99}",
                             "{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}"};
constexpr SettingId kDisk{"{0012EE47-9041-4B5D-9B77-535FBA8B1442}",
                          "{6738E2C4-E8A5-4A42-B16A-E040E769756E}"};
constexpr SettingId kHibernate{"{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}",
                               "{9D7815A6-7EE4-497E-8888-515A05F02364}"};

}  // namespace

// The reset comes first so that a value from an earlier Get does not stay known when reading it
// fails this time.
void PowerScheme::Get() {
  *this = PowerScheme();
  // On any other system Get leaves every time-out at 0 and unknown.
  if (platform::IsWindowsVista() || platform::IsWindows7()) Vista_Get();
}

void PowerScheme::Set() {
  if (platform::IsWindowsVista() || platform::IsWindows7()) Vista_Set();
}

void PowerScheme::Vista_Get() {
  platform::IPowerSettings* settings = platform::Get<platform::IPowerSettings>();
  if (settings == nullptr) {
    wxLogVerbose("%s: problem in loading library PowrProf.dll", "PowerScheme::Vista_Get");
    return;
  }
  std::string scheme;
  if (!settings->GetActiveScheme(scheme)) {
    wxLogWarning("%s: Could not get active power scheme", "PowerScheme::Vista_Get");
    return;
  }
  const struct {
    const SettingId& id;
    Timeout& timeout;
    const char* name;
  } reads[] = {{kSleep, sleep_, "idle"},
               {kMonitor, monitor_, "monitor"},
               {kDisk, disk_, "disk"},
               {kHibernate, hibernate_, "hibernate"}};
  for (const auto& read : reads) {
    uint32_t value = 0;
    if (!settings->ReadACValueIndex(scheme, read.id.subgroup, read.id.setting, value)) {
      wxLogVerbose("%s: no %s timeout value", "PowerScheme::Vista_Get", read.name);
      continue;
    }
    // A value above the int32_t maximum, such as 3000000000, cannot be held in seconds; it stays
    // unknown, so Set leaves it untouched in the scheme.
    if (value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      wxLogWarning("%s: %s timeout value %u out of range", "PowerScheme::Vista_Get", read.name,
                   static_cast<unsigned>(value));
      continue;
    }
    read.timeout = {static_cast<int32_t>(value), true};
  }
}

void PowerScheme::Vista_Set() {
  platform::IPowerSettings* settings = platform::Get<platform::IPowerSettings>();
  if (settings == nullptr) {
    wxLogError("%s: Problem in loading library PowrProf.dll", "PowerScheme::Vista_Set");
    return;
  }
  std::string scheme;
  if (!settings->GetActiveScheme(scheme)) {
    wxLogWarning("%s: Could not get active power scheme", "PowerScheme::Vista_Set");
    return;
  }
  // Hibernate has no entry here, so it is read but never written.
  const struct {
    const SettingId& id;
    const Timeout& timeout;
    const char* failure;
  } writes[] = {{kSleep, sleep_, "%s: Could not write idle timeout value"},
                {kMonitor, monitor_, "%s: Could not write monitor timeout value"},
                {kDisk, disk_, "%s: Could not write disk timeout value"}};
  for (const auto& write : writes) {
    if (!write.timeout.known) continue;
    // A negative value can only come from a setter. It is logged as a write failure instead of
    // being cast to a huge unsigned value.
    if (write.timeout.seconds < 0 ||
        !settings->WriteACValueIndex(scheme, write.id.subgroup, write.id.setting,
                                     static_cast<uint32_t>(write.timeout.seconds)))
      wxLogWarning(write.failure, "PowerScheme::Vista_Set");
  }
  // This runs even when some writes failed or none were made.
  if (!settings->SetActiveScheme(scheme))
    wxLogWarning("%s: Could not set active power scheme", "PowerScheme::Vista_Set");
}
