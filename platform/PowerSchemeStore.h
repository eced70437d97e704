#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/IPowerSettings.h"

namespace platform {

// Power schemes kept in a file of our own, "powerschemes" in `folder`, in
// place of the machine's real power management: changing that could suspend
// the machine that runs the benchmark. Lines of the file:
//   active {SCHEME}
//   value {SCHEME} {SUBGROUP} {SETTING} SECONDS
// Identifiers are braced GUIDs, kept in upper case; anything else is refused,
// so no text can break a line. A missing file is a machine whose active
// scheme is the default one with no value set yet. A file that does not read
// as this form is left alone: every call then fails, nothing is rewritten.
//
// A scheme is known when it is the active one or holds a value; values are
// written and schemes activated only for known schemes. Every change
// rewrites the whole file through a temporary file in the same folder.
class PowerSchemeStore : public IPowerSettings {
 public:
  static constexpr const char* kDefaultScheme = "{381B4222-F694-41F0-9685-FF5BB260DF2E}";
  static constexpr const char* kFileName = "powerschemes";

  explicit PowerSchemeStore(std::string folder);

  bool GetActiveScheme(std::string& scheme) override;
  bool ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                        const std::string& setting, uint32_t& value) override;
  bool WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                         const std::string& setting, uint32_t value) override;
  bool SetActiveScheme(const std::string& scheme) override;

  // `text` as a braced GUID in upper case; false when it is not one.
  static bool NormaliseIdentifier(const std::string& text, std::string& identifier);

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  struct Contents {
    std::string active = kDefaultScheme;
    std::map<Key, uint32_t> values;
  };

  std::string FilePath() const;
  bool Load(Contents& contents, const char* caller) const;
  bool Save(const Contents& contents, const char* caller) const;
  static bool IsKnownScheme(const Contents& contents, const std::string& scheme);
  static bool NormaliseKey(const std::string& scheme, const std::string& subgroup,
                           const std::string& setting, Key& key, const char* caller);

  std::string folder_;
};

}  // namespace platform
