/*
 * Wraps a PowerSchemeStore kept in a per-user folder, chosen from the environment when the object
 * is built. Reads go straight to the store. Writes first check that every name is an identifier,
 * then pass a text line to MachineControl::ShouldAct, and reach the store only when it says to
 * act. An empty folder makes every call return false.
 */
#include "platform/linux/LinuxPowerSettings.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/MachineControl.h"

namespace platform {

namespace {
// A null pointer and an empty value both count as unset.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Only identifiers go into a recorded line: nothing else can break it.
bool AreIdentifiers(std::initializer_list<const std::string*> texts) {
  // The normalised form is discarded; only whether each text normalises is used, and the original
  // text is what goes on.
  std::string identifier;
  for (const std::string* text : texts)
    if (!PowerSchemeStore::NormaliseIdentifier(*text, identifier)) return false;
  return true;
}
}  // namespace

LinuxPowerSettings::LinuxPowerSettings() : LinuxPowerSettings(StoreFolder()) {}

LinuxPowerSettings::LinuxPowerSettings(const std::string& folder)
    : store_(folder), hasFolder_(!folder.empty()) {}

std::string LinuxPowerSettings::StoreFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, and HOME is used instead.
  if (IsSet(config) && config[0] == '/') return std::string(config) + "/vantora";
  const char* home = std::getenv("HOME");
  if (IsSet(home)) return std::string(home) + "/.config/vantora";
  return std::string();
}

bool LinuxPowerSettings::GetActiveScheme(std::string& scheme) {
  return hasFolder_ && store_.GetActiveScheme(scheme);
}

bool LinuxPowerSettings::ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                                          const std::string& setting, uint32_t& value) {
  return hasFolder_ && store_.ReadACValueIndex(scheme, subgroup, setting, value);
}

bool LinuxPowerSettings::WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                                           const std::string& setting, uint32_t value) {
  // Names are validated before ShouldAct, so a recorded or denied run rejects the same names that
  // a real one would.
  if (!hasFolder_ || !AreIdentifiers({&scheme, &subgroup, &setting})) return false;
  bool result = false;
  // For example, scheme a, subgroup b, setting c and value 600 give the line "powersetting a b c
  // 600".
  if (!MachineControl::ShouldAct("powersetting " + scheme + " " + subgroup + " " + setting + " " +
                                     std::to_string(value),
                                 result))
    return result;
  return store_.WriteACValueIndex(scheme, subgroup, setting, value);
}

bool LinuxPowerSettings::SetActiveScheme(const std::string& scheme) {
  if (!hasFolder_ || !AreIdentifiers({&scheme})) return false;
  bool result = false;
  if (!MachineControl::ShouldAct("powerscheme " + scheme, result)) return result;
  return store_.SetActiveScheme(scheme);
}

}  // namespace platform
