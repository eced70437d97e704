/*
 * Probes for keyboard language, DirectX release, .NET versions, visual effects and processor
 * scheduling; each appends one element under "additional" and reads its values through the
 * platform layer. Each probe appends its element before reading anything, so an unread setting
 * leaves the element empty or its children reading "Unknown" or another fixed text. All registry
 * reads go through the three Read helpers, and small text helpers turn each raw value into the
 * words the description stores.
 */
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/NumberText.h"
#include "platform/IDesktopComposition.h"
#include "platform/IRegistry.h"
#include "platform/Platform.h"
#include "sysdesc/SystemProbes.h"

namespace sysdesc {

namespace {

const wxString kVisualEffectsKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects";
const wxString kDwmKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\DWM";
const wxString kDesktopKey = "HKEY_CURRENT_USER\\Control Panel\\Desktop";
const wxString kThemeManagerKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
const wxString kPriorityControlKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\PriorityControl";

// Every read goes through these, so a platform without a registry reads as
// one in which every value is missing.
bool ReadNumber(const wxString& key, const wxString& name, uint32_t& value) {
  platform::IRegistry* registry = platform::Get<platform::IRegistry>();
  return registry != nullptr && registry->ReadNumber(key, name, value);
}
bool ReadText(const wxString& key, const wxString& name, wxString& value) {
  platform::IRegistry* registry = platform::Get<platform::IRegistry>();
  return registry != nullptr && registry->ReadText(key, name, value);
}
bool ReadBytes(const wxString& key, const wxString& name, std::vector<unsigned char>& value) {
  platform::IRegistry* registry = platform::Get<platform::IRegistry>();
  return registry != nullptr && registry->ReadBytes(key, name, value);
}

// Pairs a registry "Version" text with the release name written for it; matching is by exact text.
struct DirectXRelease {
  const char* version;
  const char* name;
};
// A version text not listed here gives "unknown".
const DirectXRelease kDirectXReleases[] = {
    {"6.01.7600.16385", "DirectX 11"},  {"6.00.6001.18000", "DirectX 10"}, {"6.00.6000.16386", "DirectX 10"},
    {"4.09.00.0904", "DirectX 9.0c"},   {"4.09.00.0903", "DirectX 9.0c"},  {"4.09.00.0902", "DirectX 9.0b"},
    {"4.09.00.0900", "DirectX 9.0"},    {"4.08.02.0134", "DirectX 8.2"},   {"4.08.01.0901", "DirectX 8.1a/b"},
    {"4.08.01.0881", "DirectX 8.1"},    {"4.08.01.0880", "DirectX 8.1"},   {"0x00040007", "DirectX 7.0"},
    {"0x00040006", "DirectX 6.0"},      {"0x00040005", "DirectX 5.0"},
};

// An unread value gives the same text as 0, and any number above 3 gives "Unknown".
wxString VisualFXSettingText(bool read, uint32_t value) {
  if (!read) return "Let Windows choose what's best for my computer";
  switch (value) {
    case 0: return "Let Windows choose what's best for my computer";
    case 1: return "Adjust for best appearance";
    case 2: return "Adjust for best performance";
    case 3: return "Custom";
    default: return "Unknown";
  }
}

// `onValue` is the number that means "Enabled", `offValue` the one that
// means "Disabled".
wxString SwitchText(bool read, uint32_t value, uint32_t onValue, uint32_t offValue) {
  // An unread value, or any value other than the two, gives "Unknown".
  if (read && value == onValue) return "Enabled";
  if (read && value == offValue) return "Disabled";
  return "Unknown";
}

wxString CompositionText() {
  platform::IDesktopComposition* composition = platform::Get<platform::IDesktopComposition>();
  bool enabled = false;
  // "Unknown" when no composition service is installed or it cannot answer.
  if (composition == nullptr || !composition->IsCompositionEnabled(enabled)) return "Unknown";
  return enabled ? "Enabled" : "Disabled";
}

wxString VisualStylesText() {
  std::vector<unsigned char> mask;
  // Fewer than four bytes cannot hold the 32-bit mask, so they count as unread.
  if (!ReadBytes(kDesktopKey, "UserPreferencesMask", mask) || mask.size() < 4) return "Unknown";
  // The first four bytes are joined low byte first: bytes 01 02 03 04 give 0x04030201.
  const uint32_t bits = static_cast<uint32_t>(mask[0]) | static_cast<uint32_t>(mask[1]) << 8 |
                        static_cast<uint32_t>(mask[2]) << 16 | static_cast<uint32_t>(mask[3]) << 24;
  return (bits & 0x20000) != 0 ? "Enabled" : "Disabled";
}

wxString ThemeActiveText() {
  wxString text;
  int32_t value = 0;
  // The value is stored as text, so it must parse as a number; only 0 and 1 map to a state.
  if (!ReadText(kThemeManagerKey, "ThemeActive", text) || !ParseLeadingInt32(text, value)) return "Unknown";
  if (value == 0) return "Disabled";
  if (value == 1) return "Enabled";
  return "Unknown";
}

// Two bits of the priority separation, `high` and `low`, named by the
// setting they stand for.
wxString SeparationText(uint32_t value, uint32_t high, uint32_t low, const char* highName, const char* lowName) {
  // Both bits set contradict each other, and neither set means "Default". For example, value 0x26
  // gives "Long" for 0x20/0x10, "Variable" for 0x08/0x04 (only 0x04 is set) and "High" for
  // 0x02/0x01.
  if ((value & (high | low)) == (high | low)) return "Undetermined";
  if ((value & high) != 0) return highName;
  if ((value & low) != 0) return lowName;
  return "Default";
}

}  // namespace

void AddKeyboard(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node keyboard = additional.NewChild("keyboard");
  wxString layout;
  // This reads the first preloaded layout; when it is missing or empty, "keyboard" stays without a
  // language.
  if (!ReadText("HKEY_CURRENT_USER\\Keyboard Layout\\Preload", "1", layout) || layout.empty()) return;
  wxString language;
  // The language value is named by the layout's last four characters, so "0000abcd" looks up
  // "abcd". A failed lookup leaves "keyboard" empty, and an empty value is written as "unknown".
  if (!ReadText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\MIME\\Database\\Rfc1766", layout.Right(4), language)) return;
  keyboard.NewChild("language", language.empty() ? wxString("unknown") : language);
}

void AddDirectX(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node directX = additional.NewChild("DirectX");
  wxString version;
  // An unread version becomes "", which no entry matches, so the name stays "unknown".
  if (!ReadText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX", "Version", version)) version.clear();
  wxString name = "unknown";
  // The whole table is scanned; its version texts are all distinct, so at most one entry matches.
  for (const DirectXRelease& release : kDirectXReleases)
    if (version == release.version) name = release.name;
  directX.NewChild("version", name);
}

void AddDotNet(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node dotNet = additional.NewChild("DotNet");
  platform::IRegistry* registry = platform::Get<platform::IRegistry>();
  std::vector<wxString> subkeys;
  // Without a registry or the Policy key, "DotNet" stays empty.
  if (registry == nullptr || !registry->ListSubkeys("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\.NETFramework\\Policy", subkeys))
    return;
  // Only subkeys starting with v or V count; "v2.0" is written as "Version: v2.0".
  for (const wxString& subkey : subkeys)
    if (subkey.StartsWith("v") || subkey.StartsWith("V")) dotNet.NewChild("version", "Version: " + subkey);
}

void AddVisualEffects(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node effects = additional.NewChild("VisualEffects");
  uint32_t value = 0;
  // `value` is reused for every read; the text helpers ignore it whenever `read` is false, so a
  // value left from an earlier read never shows.
  bool read = ReadNumber(kVisualEffectsKey, "VisualFXSetting", value);
  effects.NewChild("VisualFXSetting", VisualFXSettingText(read, value));
  read = ReadNumber(kDwmKey, "EnableAeroPeek", value);
  effects.NewChild("EnableAeroPeek", SwitchText(read, value, 1, 0));
  effects.NewChild("EnableDesktopComposition", CompositionText());
  // An opaque blend means no transparent glass.
  read = ReadNumber(kDwmKey, "ColorizationOpaqueBlend", value);
  effects.NewChild("EnableTransparentGlass", SwitchText(read, value, 0, 1));
  effects.NewChild("EnableVisualStyles", VisualStylesText());
  effects.NewChild("ThemeActive", ThemeActiveText());
}

void AddProcessorScheduling(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node scheduling = additional.NewChild("ProcessorScheduling");
  uint32_t value = 0;
  if (!ReadNumber(kPriorityControlKey, "Win32PrioritySeparation", value)) {
    // Without the setting nothing can be said about any of the three; an
    // unread value must not pass for the defaults.
    for (const char* child : {"QuantumDuration", "QuantumVariation", "ForegroundBoostPriority"})
      scheduling.NewChild(child, "Unknown");
    return;
  }
  // The three settings come from three bit pairs of the same number.
  scheduling.NewChild("QuantumDuration", SeparationText(value, 0x20, 0x10, "Long", "Short"));
  scheduling.NewChild("QuantumVariation", SeparationText(value, 0x08, 0x04, "Fixed", "Variable"));
  scheduling.NewChild("ForegroundBoostPriority", SeparationText(value, 0x02, 0x01, "High", "Medium"));
}

}  // namespace sysdesc
