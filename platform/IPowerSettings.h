#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The machine's power schemes and the values of their settings on AC power.
// Schemes, setting subgroups and settings are named by braced identifiers
// such as "{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}"; time-outs are seconds,
// 0 meaning never. Battery (DC) values are not part of it. Called on the
// main thread.
class IPowerSettings {
 public:
  IPowerSettings() = default;
  virtual ~IPowerSettings() = default;
  IPowerSettings(const IPowerSettings&) = delete;
  IPowerSettings& operator=(const IPowerSettings&) = delete;

  virtual bool GetActiveScheme(std::string& scheme) = 0;
  // False when the value cannot be read or the scheme holds none; `value`
  // is then untouched.
  virtual bool ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                                const std::string& setting, uint32_t& value) = 0;
  virtual bool WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                                 const std::string& setting, uint32_t value) = 0;
  // Makes `scheme` the active one, which also applies its values.
  virtual bool SetActiveScheme(const std::string& scheme) = 0;
};

}  // namespace platform
