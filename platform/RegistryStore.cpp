/*
 * Answers registry reads in two steps. Keys under the keyboard preload key, the language database
 * key or the block-device enumeration key are answered from files below root_. Every other key is
 * answered by the store file, which is read again in full on each call, since nothing is cached.
 * Read, KeyExists and ListSubkeys all try the counterpart first and use the store only when
 * CounterpartKeyExists returns false. Keys are compared in their Normalised form, so case and
 * trailing backslashes never matter.
 */
#include "platform/RegistryStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/log.h>

#include "platform/LimitedFileRead.h"

namespace platform {

namespace {

// Kept in lower case because they are compared with Normalised keys; kBlockEnumKey keeps its
// trailing backslash, so tests against it either add one or read past it.
const wxString kPreloadKey = "hkey_current_user\\keyboard layout\\preload";
const wxString kLanguageKey = "hkey_local_machine\\software\\classes\\mime\\database\\rfc1766";
const wxString kBlockEnumKey = "hkey_local_machine\\system\\currentcontrolset\\enum\\block\\";
// Relative to a device's key, so it is compared with the rest that BlockDeviceOf returns.
const wxString kDiskParameters = "device parameters\\disk";

// Keyboard layouts and the language each one is named by, as the language
// database spells it.
struct Language {
  const char* layout;
  const char* identifier;
  const char* entry;
};
// Preload answers "0000" plus the identifier (layout "us" gives "00000409"); the language database
// answers the entry for a value named by the identifier.
const Language kLanguages[] = {
    {"us", "0409", "en-us;English (United States)"},
    {"gb", "0809", "en-gb;English (United Kingdom)"},
    {"de", "0407", "de;German (Germany)"},
    {"ch", "0807", "de-ch;German (Switzerland)"},
    {"fr", "040C", "fr;French (France)"},
    {"be", "080C", "fr-be;French (Belgium)"},
    {"it", "0410", "it;Italian (Italy)"},
    {"es", "0C0A", "es;Spanish (Spain)"},
    {"pt", "0816", "pt;Portuguese (Portugal)"},
    {"br", "0416", "pt-br;Portuguese (Brazil)"},
    {"nl", "0413", "nl;Dutch (Netherlands)"},
    {"dk", "0406", "da;Danish"},
    {"se", "041D", "sv;Swedish"},
    {"no", "0414", "no;Norwegian (Bokmal)"},
    {"fi", "040B", "fi;Finnish"},
    {"pl", "0415", "pl;Polish"},
    {"cz", "0405", "cs;Czech"},
    {"hu", "040E", "hu;Hungarian"},
    {"gr", "0408", "el;Greek"},
    {"tr", "041F", "tr;Turkish"},
    {"ru", "0419", "ru;Russian"},
    {"jp", "0411", "ja;Japanese"},
    {"kr", "0412", "ko;Korean"},
};

// Lower-cases and strips every trailing backslash, so "HKEY_CURRENT_USER\Foo\\" becomes
// "hkey_current_user\foo".
wxString Normalised(const wxString& key) {
  wxString lower = key.Lower();
  while (lower.EndsWith("\\")) lower.RemoveLast();
  return lower;
}

// Missing and unreadable files read as nothing; one too large for a settings
// file is refused with a warning.
bool ReadWholeFile(const std::string& path, std::string& content) {
  const LimitedReadResult result = ReadFileLimited(path, MAX_SETTINGS_FILE_BYTES, content);
  if (result == LimitedReadResult::kTooLarge)
    wxLogWarning("%s: '%s' is larger than the %llu bytes a settings file may have", "ReadWholeFile",
                 wxString::FromUTF8(path), static_cast<unsigned long long>(MAX_SETTINGS_FILE_BYTES));
  // Only a full read counts; a missing, unreadable or too large file gives false.
  return result == LimitedReadResult::kRead;
}

// An all-blank text gives "".
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at `at`; on success `at` is past the closing quote.
bool ParseQuoted(const std::string& line, size_t& at, std::string& text) {
  // A backslash keeps the next character, so "\"a\\\"b\"" gives a"b. Without a closing quote the
  // result is false and `at` is left at the end of the line.
  if (at >= line.size() || line[at] != '"') return false;
  text.clear();
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') {
      ++at;
      return true;
    }
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    text += line[at];
  }
  return false;
}

bool ParseNumber(const std::string& digits, uint32_t& number) {
  // At most eight hex digits, so the result always fits in 32 bits; "dword:ff" gives 255, and nine
  // digits are refused.
  if (digits.empty() || digits.size() > 8) return false;
  number = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    number = number * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

bool ParseBytes(const std::string& list, std::vector<unsigned char>& bytes) {
  bytes.clear();
  // "hex:" with nothing after it is a value of zero bytes.
  if (Trimmed(list).empty()) return true;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::string digits = Trimmed(item);
    // Each item must be exactly two hex digits once trimmed: "01, ff" gives {1, 255}, while "1" or
    // an empty item as in "01,,02" refuses the whole list.
    if (digits.size() != 2 || HexDigit(digits[0]) < 0 || HexDigit(digits[1]) < 0) return false;
    bytes.push_back(static_cast<unsigned char>(HexDigit(digits[0]) * 16 + HexDigit(digits[1])));
  }
  return true;
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

RegistryStore::RegistryStore(const std::string& root, const std::string& storeFile)
    : root_(root), storeFile_(storeFile) {}

std::string RegistryStore::UserStoreFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the path falls back to HOME.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/vantora/registry";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/vantora/registry";
  return std::string();
}

// The kernel name of a key below the block devices' enumeration key, with
// what follows it in `rest`; "" for other keys.
std::string RegistryStore::BlockDeviceOf(const wxString& key, wxString& rest) const {
  const wxString normalised = Normalised(key);
  wxString tail;
  // The prefix is tested on the lower-case form, but the device name is cut from `key` as written,
  // so the kernel name keeps its case; `rest` comes from the lower-case tail.
  if (!normalised.StartsWith(kBlockEnumKey, &tail)) return std::string();
  const wxString device = key.Mid(kBlockEnumKey.length()).BeforeFirst('\\');
  rest = tail.Find('\\') == wxNOT_FOUND ? wxString() : tail.AfterFirst('\\');
  const std::string name = device.utf8_string();
  // These names are refused so that the path built from the name stays one entry directly below
  // sys/block.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::string();
  return name;
}

bool RegistryStore::CounterpartKeyExists(const wxString& key, bool& exists) const {
  const wxString normalised = Normalised(key);
  // Subkeys of the preload key are claimed as counterparts that do not exist, so the store file is
  // never asked about them.
  if (normalised == kPreloadKey || normalised.StartsWith(kPreloadKey + "\\")) {
    exists = normalised == kPreloadKey && std::filesystem::exists(root_ + "/etc/default/keyboard");
    return true;
  }
  if (normalised == kLanguageKey || normalised.StartsWith(kLanguageKey + "\\")) {
    exists = normalised == kLanguageKey;
    return true;
  }
  std::error_code error;
  // Normalised dropped the trailing backslash, so one is added back to match the enumeration key
  // itself.
  if (normalised + "\\" == kBlockEnumKey) {
    exists = std::filesystem::is_directory(root_ + "/sys/block", error);
    return true;
  }
  // Not a counterpart: the caller turns to the store file.
  if (!normalised.StartsWith(kBlockEnumKey)) return false;
  wxString rest;
  const std::string device = BlockDeviceOf(key, rest);
  // A device key exists, with its two subkeys and nothing deeper, only while sys/block/<name> is a
  // directory; the error_code overload reports failure as false instead of throwing.
  exists = !device.empty() && std::filesystem::is_directory(root_ + "/sys/block/" + device, error) &&
           (rest.empty() || rest == "device parameters" || rest == kDiskParameters);
  return true;
}

bool RegistryStore::ReadCounterpart(const wxString& key, const wxString& name, bool& found, Value& value) const {
  bool keyExists = false;
  // False only for keys outside the counterparts; a counterpart with no such value still returns
  // true with `found` false.
  if (!CounterpartKeyExists(key, keyExists)) return false;
  found = false;
  if (!keyExists) return true;
  const wxString normalised = Normalised(key);
  if (normalised == kPreloadKey) {
    if (name != "1") return true;
    std::string content;
    if (!ReadWholeFile(root_ + "/etc/default/keyboard", content)) return true;
    std::istringstream lines(content);
    std::string line;
    std::string layouts;
    // The last XKBLAYOUT line wins. XKBLAYOUT="de,us" has its quotes stripped and takes "de",
    // which gives "00000407"; a layout missing from the table leaves `found` false.
    while (std::getline(lines, line)) {
      line = Trimmed(line);
      if (line.rfind("XKBLAYOUT=", 0) == 0) layouts = line.substr(10);
    }
    if (layouts.size() >= 2 && layouts.front() == '"' && layouts.back() == '"')
      layouts = layouts.substr(1, layouts.size() - 2);
    const std::string first = Trimmed(layouts.substr(0, layouts.find(',')));
    for (const Language& language : kLanguages) {
      if (first == language.layout) {
        value.type = Value::Type::Text;
        value.text = wxString("0000") + language.identifier;
        found = true;
      }
    }
    return true;
  }
  if (normalised == kLanguageKey) {
    for (const Language& language : kLanguages) {
      if (name.IsSameAs(language.identifier, false)) {
        value.type = Value::Type::Text;
        value.text = language.entry;
        found = true;
      }
    }
    return true;
  }
  wxString rest;
  const std::string device = BlockDeviceOf(key, rest);
  // Only the Disk subkey's "UserWriteCacheSetting" has a value; the device key and other names
  // exist but hold nothing.
  if (rest != kDiskParameters || !name.IsSameAs("UserWriteCacheSetting", false)) return true;
  std::string policy;
  if (!ReadWholeFile(root_ + "/sys/block/" + device + "/queue/write_cache", policy)) return true;
  policy = Trimmed(policy);
  // Any other policy text reads as no value.
  if (policy != "write back" && policy != "write through") return true;
  value.type = Value::Type::Number;
  value.number = policy == "write back" ? 1 : 0;
  found = true;
  return true;
}

std::vector<wxString> RegistryStore::StoredKeys() const {
  std::vector<wxString> keys;
  std::string content;
  // Headers are kept in file order and as written, duplicates included; comment lines are not
  // skipped here.
  if (storeFile_.empty() || !ReadWholeFile(storeFile_, content)) return keys;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      keys.push_back(FromUtf8(line.substr(1, line.size() - 2)));
  }
  return keys;
}

bool RegistryStore::ReadStored(const wxString& key, const wxString& name, Value& value) const {
  std::string content;
  if (storeFile_.empty() || !ReadWholeFile(storeFile_, content)) return false;
  const wxString wanted = Normalised(key);
  std::istringstream lines(content);
  std::string line;
  bool inKey = false;
  bool found = false;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      // Each header switches `inKey`, so a key split over several sections is read from all of
      // them.
      inKey = Normalised(FromUtf8(line.substr(1, line.size() - 2))) == wanted;
      continue;
    }
    size_t at = 0;
    std::string valueName;
    // The quoted name must be followed directly by '='. Only the ends of a line are trimmed, so
    // "\"A\" = dword:1" is skipped.
    if (!inKey || !ParseQuoted(line, at, valueName) || at >= line.size() || line[at] != '=') continue;
    if (!FromUtf8(valueName).IsSameAs(name, false)) continue;
    const std::string data = line.substr(at + 1);
    Value parsed;
    std::string text;
    size_t textAt = 0;
    // Tried in this order. A "dword:" line with bad digits then fails the text test too, because a
    // quoted text must start the data and end the line.
    if (data.rfind("dword:", 0) == 0 && ParseNumber(data.substr(6), parsed.number)) {
      parsed.type = Value::Type::Number;
    } else if (data.rfind("hex:", 0) == 0 && ParseBytes(data.substr(4), parsed.bytes)) {
      parsed.type = Value::Type::Bytes;
    } else if (ParseQuoted(data, textAt, text) && textAt == data.size()) {
      parsed.type = Value::Type::Text;
      parsed.text = FromUtf8(text);
    } else {
      continue;
    }
    // A later line for the same value replaces an earlier one, as a second
    // import of the same key would.
    value = parsed;
    found = true;
  }
  return found;
}

bool RegistryStore::Read(const wxString& key, const wxString& name, Value& value) const {
  bool found = false;
  // A counterpart's answer is final, even when it finds nothing.
  if (ReadCounterpart(key, name, found, value)) return found;
  return ReadStored(key, name, value);
}

bool RegistryStore::KeyExists(const wxString& key) {
  bool exists = false;
  if (CounterpartKeyExists(key, exists)) return exists;
  const wxString wanted = Normalised(key);
  for (const wxString& stored : StoredKeys()) {
    const wxString normalised = Normalised(stored);
    // A stored key also exists when only its subkeys have sections: "[A\B\C]" makes both "A\B" and
    // "A" exist.
    if (normalised == wanted || normalised.StartsWith(wanted + "\\")) return true;
  }
  return false;
}

bool RegistryStore::ReadNumber(const wxString& key, const wxString& name, uint32_t& number) {
  Value value;
  // A value of another type reads as missing.
  if (!Read(key, name, value) || value.type != Value::Type::Number) return false;
  number = value.number;
  return true;
}

bool RegistryStore::ReadText(const wxString& key, const wxString& name, wxString& text) {
  Value value;
  if (!Read(key, name, value) || value.type != Value::Type::Text) return false;
  text = value.text;
  return true;
}

bool RegistryStore::ReadBytes(const wxString& key, const wxString& name, std::vector<unsigned char>& bytes) {
  Value value;
  if (!Read(key, name, value) || value.type != Value::Type::Bytes) return false;
  bytes = value.bytes;
  return true;
}

bool RegistryStore::ListSubkeys(const wxString& key, std::vector<wxString>& names) {
  names.clear();
  if (!KeyExists(key)) return false;
  bool counterpartExists = false;
  // For counterpart keys the list stays empty.
  if (CounterpartKeyExists(key, counterpartExists)) return true;
  const wxString prefix = Normalised(key) + "\\";
  for (const wxString& stored : StoredKeys()) {
    wxString tail;
    // Compare on the lower-case form, but list the name as the store spells it.
    if (!Normalised(stored).StartsWith(prefix)) continue;
    // Cut from the stored spelling: for key "A", the section "[a\Foo\Bar]" lists "Foo".
    tail = stored.Mid(prefix.length()).BeforeFirst('\\');
    if (tail.empty()) continue;
    bool listed = false;
    // Duplicates are dropped case-insensitively, keeping the first spelling met.
    for (const wxString& name : names) listed = listed || name.IsSameAs(tail, false);
    if (!listed) names.push_back(tail);
  }
  return true;
}

}  // namespace platform
