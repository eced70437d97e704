/*
 * Stores properties as an ordered list of name and text-list pairs, searched linearly with
 * case-insensitive names. Set and SetList replace an existing entry in place, keeping its first
 * spelling and position. The getters go through Find, and GetProperty scans several objects for
 * the first non-empty value.
 */
#include "platform/ManagementObject.h"

namespace platform {

void ManagementObject::SetList(const wxString& name, std::vector<wxString> values) {
  for (auto& property : properties_) {
    if (property.first.IsSameAs(name, false)) {
      // The stored name keeps its original case; only the values change.
      property.second = std::move(values);
      return;
    }
  }
  properties_.emplace_back(name, std::move(values));
}

const std::vector<wxString>* ManagementObject::Find(const wxString& name) const {
  for (const auto& property : properties_)
    if (property.first.IsSameAs(name, false)) return &property.second;
  return nullptr;
}

wxString ManagementObject::GetPropertyText(const wxString& name) const {
  const std::vector<wxString>* values = Find(name);
  if (values == nullptr || values->empty()) return wxString();
  return values->front();
}

std::vector<wxString> ManagementObject::GetList(const wxString& name) const {
  const std::vector<wxString>* values = Find(name);
  // Returns a copy, so later Set calls on the object do not change it.
  return values == nullptr ? std::vector<wxString>() : *values;
}

wxString GetProperty(const std::vector<ManagementObject>& objects, const wxString& name) {
  for (const ManagementObject& object : objects) {
    wxString text = object.GetPropertyText(name);
    // An object whose property is present but has an empty first text is skipped, just like one
    // that lacks the property.
    if (!text.empty()) return text;
  }
  return wxString();
}

}  // namespace platform
