/*
 * Checks that AddVisualEffects writes six settings, in a fixed order, into the additional section,
 * each taken from a fake registry value or from the fake desktop composition answer. Probe
 * installs fresh fakes for a single call, sets only the values a case gives, and returns what the
 * probe added in ProbeDocument's compact text form. The cases cover absent values, values in the
 * known set, and values outside it.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/fake/FakeDesktopComposition.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

const char* kVisualEffects = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects";
const char* kDwm = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\DWM";
const char* kDesktop = "HKEY_CURRENT_USER\\Control Panel\\Desktop";
const char* kThemeManager = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

// An empty optional means the value is absent from the fake registry; an empty composition means
// the composition query itself fails.
struct Settings {
  std::optional<uint32_t> visualFx;
  std::optional<uint32_t> aeroPeek;
  std::optional<bool> composition;  // none: the query fails
  std::optional<uint32_t> opaqueBlend;
  std::optional<std::vector<unsigned char>> preferencesMask;
  std::optional<wxString> themeActive;
};

// The fakes are installed through ScopedPlatform and removed when Probe returns, so each case
// starts with an empty registry.
std::string Probe(const Settings& settings) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installedRegistry(registry);
  platform::FakeDesktopComposition composition;
  platform::ScopedPlatform<platform::IDesktopComposition> installedComposition(composition);
  if (settings.visualFx) registry.SetNumber(kVisualEffects, "VisualFXSetting", *settings.visualFx);
  if (settings.aeroPeek) registry.SetNumber(kDwm, "EnableAeroPeek", *settings.aeroPeek);
  // When answers is false the query fails, and enabled then has no effect on the result.
  composition.answers = settings.composition.has_value();
  composition.enabled = settings.composition.value_or(false);
  if (settings.opaqueBlend) registry.SetNumber(kDwm, "ColorizationOpaqueBlend", *settings.opaqueBlend);
  if (settings.preferencesMask) registry.SetBytes(kDesktop, "UserPreferencesMask", *settings.preferencesMask);
  if (settings.themeActive) registry.SetText(kThemeManager, "ThemeActive", *settings.themeActive);
  testing_support::ProbeDocument document;
  sysdesc::AddVisualEffects(document.Additional());
  // The text has the form "VisualEffects{Name=Value,...}", as the expected strings below show.
  return document.Added();
}

TEST(VisualEffectsTest, WritesAllSixSettingsInOrder) {
  struct Case {
    const char* name;
    Settings settings;
    std::string expected;
  };
  // An absent VisualFXSetting gives the same text as an explicit 0. ThemeActive becomes Enabled or
  // Disabled only for exactly "1" or "0", so "2", "on" and "1x" give Unknown. The three-byte mask,
  // the first three bytes of the enabling mask, gives Unknown for EnableVisualStyles.
  const Case cases[] = {
      {"nothing readable",
       {},
       "VisualEffects{VisualFXSetting=Let Windows choose what's best for my computer,EnableAeroPeek=Unknown,"
       "EnableDesktopComposition=Unknown,EnableTransparentGlass=Unknown,EnableVisualStyles=Unknown,"
       "ThemeActive=Unknown}"},
      {"everything on",
       {3, 1, true, 0, std::vector<unsigned char>{0x9E, 0x3E, 0x07, 0x80}, wxString("1")},
       "VisualEffects{VisualFXSetting=Custom,EnableAeroPeek=Enabled,EnableDesktopComposition=Enabled,"
       "EnableTransparentGlass=Enabled,EnableVisualStyles=Enabled,ThemeActive=Enabled}"},
      {"everything off",
       {2, 0, false, 1, std::vector<unsigned char>{0xFF, 0xFF, 0xFD, 0xFF, 0x12}, wxString("0")},
       "VisualEffects{VisualFXSetting=Adjust for best performance,EnableAeroPeek=Disabled,"
       "EnableDesktopComposition=Disabled,EnableTransparentGlass=Disabled,EnableVisualStyles=Disabled,"
       "ThemeActive=Disabled}"},
      {"values outside the tables",
       {7, 2, std::nullopt, 2, std::vector<unsigned char>{0x9E, 0x3E, 0x07}, wxString("on")},
       "VisualEffects{VisualFXSetting=Unknown,EnableAeroPeek=Unknown,EnableDesktopComposition=Unknown,"
       "EnableTransparentGlass=Unknown,EnableVisualStyles=Unknown,ThemeActive=Unknown}"},
      {"appearance first, theme number other than 0 or 1",
       {1, std::nullopt, true, std::nullopt, std::nullopt, wxString("2")},
       "VisualEffects{VisualFXSetting=Adjust for best appearance,EnableAeroPeek=Unknown,"
       "EnableDesktopComposition=Enabled,EnableTransparentGlass=Unknown,EnableVisualStyles=Unknown,"
       "ThemeActive=Unknown}"},
      {"explicit zero is Windows' choice, theme text with trailing junk",
       {0, std::nullopt, false, std::nullopt, std::nullopt, wxString("1x")},
       "VisualEffects{VisualFXSetting=Let Windows choose what's best for my computer,EnableAeroPeek=Unknown,"
       "EnableDesktopComposition=Disabled,EnableTransparentGlass=Unknown,EnableVisualStyles=Unknown,"
       "ThemeActive=Unknown}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Probe(c.settings)) << c.name;
}

}  // namespace
