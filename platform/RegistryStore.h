#pragma once

#include <string>
#include <vector>

#include "platform/IRegistry.h"

namespace platform {

// Registry reads answered by the machine below `root` where Linux has an
// honest counterpart, and by a store file of our own for every other key.
//
// Counterparts:
//   HKEY_CURRENT_USER\Keyboard Layout\Preload, value "1": the identifier
//     ("00000409") of the first layout in XKBLAYOUT of etc/default/keyboard,
//     for the layouts the language table knows; missing otherwise.
//   HKEY_LOCAL_MACHINE\SOFTWARE\Classes\MIME\Database\Rfc1766: the language
//     table, one text value per four-digit language identifier.
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\BLOCK\<kernel name>:
//     exists when sys/block/<kernel name> does; its "Device Parameters\Disk"
//     subkey has the number "UserWriteCacheSetting" (1 for "write back", 0 for
//     "write through" in queue/write_cache) and nothing else.
// Keys below these three answer from the counterpart only.
//
// The store file holds sections "[<full key>]" followed by lines
// "\"<name>\"=dword:<8 hex digits>", "\"<name>\"=\"<text>\"" (backslash takes
// the next character literally) or "\"<name>\"=hex:<hex bytes split by
// commas>"; lines starting with ";" and blank lines are skipped, and so is a
// line the reader does not understand. A missing store file holds no key.
class RegistryStore : public IRegistry {
 public:
  RegistryStore(const std::string& root, const std::string& storeFile);

  bool KeyExists(const wxString& key) override;
  bool ReadNumber(const wxString& key, const wxString& name, uint32_t& value) override;
  bool ReadText(const wxString& key, const wxString& name, wxString& value) override;
  bool ReadBytes(const wxString& key, const wxString& name, std::vector<unsigned char>& value) override;
  bool ListSubkeys(const wxString& key, std::vector<wxString>& names) override;

  // The store file of the current user: "vantora/registry" in the
  // configuration folder ($XDG_CONFIG_HOME, else ~/.config); "" when neither
  // is known.
  static std::string UserStoreFile();

 private:
  struct Value {
    enum class Type { Number, Text, Bytes } type;
    uint32_t number = 0;
    wxString text;
    std::vector<unsigned char> bytes;
  };

  // True when the key belongs to a counterpart; `found` and `value` then
  // hold the counterpart's answer.
  bool ReadCounterpart(const wxString& key, const wxString& name, bool& found, Value& value) const;
  bool CounterpartKeyExists(const wxString& key, bool& exists) const;
  bool ReadStored(const wxString& key, const wxString& name, Value& value) const;
  bool Read(const wxString& key, const wxString& name, Value& value) const;
  std::vector<wxString> StoredKeys() const;
  std::string BlockDeviceOf(const wxString& key, wxString& rest) const;

  std::string root_;
  std::string storeFile_;
};

}  // namespace platform
