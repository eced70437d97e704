/*
 * Wraps the platform's management query service. Initialize fetches the service, ExecQuery
 * replaces the object list and rewinds the cursor, and GetProperty and NextObject walk that list.
 * Disconnect, which the destructor also runs, drops both the service and the objects.
 */
#include "sysdesc/WMIBase.h"

#include <wx/log.h>

#include "platform/IManagementQuery.h"
#include "platform/Platform.h"

namespace {

// The management service's general failure code, as a signed number: the
// query layer here gives no finer reason than "failed".
constexpr int kQueryFailed = static_cast<int>(0x80041001u);

}  // namespace

WMIBase::WMIBase() = default;

WMIBase::~WMIBase() { Disconnect(); }

bool WMIBase::Initialize() {
  services_ = platform::Get<platform::IManagementQuery>();
  if (services_ == nullptr) {
    wxLogVerbose("Cannot connect to WMI server: %d", kQueryFailed);
    return false;
  }
  return true;
}

bool WMIBase::ExecQuery(const wxString& query) {
  wxLogVerbose("Executing WMI Query: %s", query);
  // Old results are cleared before any check, so a failed query leaves nothing to read.
  objects_.clear();
  nextObject_ = 0;
  if (services_ == nullptr) {
    wxLogVerbose("WMI not initialized: location is NULL");
    return false;
  }
  if (!services_->ExecQuery(query, objects_)) {
    // Cleared again, so no object the service may have added before failing stays readable.
    objects_.clear();
    wxLogVerbose("Failed to execute WMI Query: %s: %d", query, kQueryFailed);
    return false;
  }
  wxLogVerbose("Done executing WMI Query");
  return true;
}

wxString WMIBase::GetProperty(const wxString& name) {
  // The scan continues from `nextObject_` and skips objects with an empty value; for values ""
  // then "A" it returns "A" and rewinds to 0.
  while (const platform::ManagementObject* object = NextObject()) {
    const wxString value = GetPropertyText(*object, name);
    if (!value.empty()) {
      nextObject_ = 0;
      return value;
    }
  }
  return wxString();
}

wxString WMIBase::GetPropertyText(const platform::ManagementObject& object, const wxString& name) {
  return object.GetPropertyText(name);
}

void WMIBase::Disconnect() {
  services_ = nullptr;
  objects_.clear();
  nextObject_ = 0;
}

// The base reads nothing and reports failure.
bool WMIBase::ReadResults() { return false; }

const platform::ManagementObject* WMIBase::NextObject() {
  if (nextObject_ >= objects_.size()) return nullptr;
  return &objects_[nextObject_++];
}
