#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

namespace platform {

// One object of a management class (a volume, a network adapter, ...): named
// properties, each a list of texts. A plain property holds one text, a list
// property (addresses, gateways) its elements in order. Property names
// compare without regard to case, as in the management queries.
class ManagementObject {
 public:
  void Set(const wxString& name, const wxString& value) { SetList(name, {value}); }
  void SetList(const wxString& name, std::vector<wxString> values);

  bool Has(const wxString& name) const { return Find(name) != nullptr; }
  // The property's text, or its first element; "" when absent or empty.
  wxString GetPropertyText(const wxString& name) const;
  // Every element; empty when absent.
  std::vector<wxString> GetList(const wxString& name) const;

 private:
  const std::vector<wxString>* Find(const wxString& name) const;

  std::vector<std::pair<wxString, std::vector<wxString>>> properties_;
};

// The first non-empty text of `name` among `objects`, in their order; "" when
// none has one.
wxString GetProperty(const std::vector<ManagementObject>& objects, const wxString& name);

}  // namespace platform
