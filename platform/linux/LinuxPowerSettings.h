#pragma once

#include <string>

#include "platform/IPowerSettings.h"
#include "platform/PowerSchemeStore.h"

namespace platform {

// The power schemes of this machine: our own store in
// $XDG_CONFIG_HOME/vantora (or ~/.config/vantora), never the real power
// management. Changes honour VANTORA_MACHINE_CONTROL like every other
// machine setting: recorded as "powersetting SCHEME SUBGROUP SETTING SECONDS"
// and "powerscheme SCHEME", or denied.
class LinuxPowerSettings : public IPowerSettings {
 public:
  LinuxPowerSettings();

  bool GetActiveScheme(std::string& scheme) override;
  bool ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                        const std::string& setting, uint32_t& value) override;
  bool WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                         const std::string& setting, uint32_t value) override;
  bool SetActiveScheme(const std::string& scheme) override;

 private:
  explicit LinuxPowerSettings(const std::string& folder);
  // Empty when neither XDG_CONFIG_HOME nor HOME is set: every call fails.
  static std::string StoreFolder();

  PowerSchemeStore store_;
  bool hasFolder_;
};

}  // namespace platform
