#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

namespace platform {

// Reads of the settings the system describes, addressed like registry
// values: a key named in full from its root ("HKEY_LOCAL_MACHINE\..." or
// "HKEY_CURRENT_USER\..."), and a value name within it. Key and value names
// compare without regard to case. A value of another type than the one asked
// for reads as missing.
//
// Implementations keep no state between calls, so any thread may read.
class IRegistry {
 public:
  IRegistry() = default;
  virtual ~IRegistry() = default;
  IRegistry(const IRegistry&) = delete;
  IRegistry& operator=(const IRegistry&) = delete;

  virtual bool KeyExists(const wxString& key) = 0;
  // False when the key or the value is missing, or the value is no number.
  virtual bool ReadNumber(const wxString& key, const wxString& name, uint32_t& value) = 0;
  virtual bool ReadText(const wxString& key, const wxString& name, wxString& value) = 0;
  virtual bool ReadBytes(const wxString& key, const wxString& name, std::vector<unsigned char>& value) = 0;
  // The names of the key's direct subkeys in enumeration order; false when
  // the key does not exist.
  virtual bool ListSubkeys(const wxString& key, std::vector<wxString>& names) = 0;
};

}  // namespace platform
