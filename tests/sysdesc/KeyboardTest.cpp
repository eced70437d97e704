#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/RegistryStore.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

using testing_support::ProbeDocument;

const char* kPreload = "HKEY_CURRENT_USER\\Keyboard Layout\\Preload";
const char* kLanguages = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\MIME\\Database\\Rfc1766";

TEST(KeyboardTest, LooksTheFirstPreloadedLayoutUpInTheLanguageDatabase) {
  struct Case {
    const char* name;
    const char* preload;  // null: no value "1"
    const char* languageName;
    const char* language;  // null: no such value
    std::string expected;
  };
  const Case cases[] = {
      {"no preload value", nullptr, "0409", "en-us;English (United States)", "keyboard"},
      {"empty preload value", "", "0409", "en-us;English (United States)", "keyboard"},
      {"last four characters name the language", "00000409", "0409", "en-us;English (United States)",
       "keyboard{language=en-us;English (United States)}"},
      {"empty language entry", "00000409", "0409", "", "keyboard{language=unknown}"},
      {"language missing from the database", "00000407", "0409", "en-us;English (United States)", "keyboard"},
  };
  for (const Case& c : cases) {
    platform::FakeRegistry registry;
    platform::ScopedPlatform<platform::IRegistry> installed(registry);
    if (c.preload != nullptr) registry.SetText(kPreload, "1", c.preload);
    registry.SetText(kLanguages, c.languageName, c.language);
    ProbeDocument document;
    sysdesc::AddKeyboard(document.Additional());
    EXPECT_EQ(c.expected, document.Added()) << c.name;
  }
}

TEST(KeyboardTest, ReadsTheFirstConfiguredLayoutOfTheMachine) {
  struct Case {
    const char* name;
    const char* keyboardFile;  // null: no etc/default/keyboard
    std::string expected;
  };
  const Case cases[] = {
      {"first of two layouts", "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,us\"\n", "keyboard{language=de;German (Germany)}"},
      {"unquoted layout", "XKBLAYOUT=fr\n", "keyboard{language=fr;French (France)}"},
      {"layout the language table lacks", "XKBLAYOUT=\"xx\"\n", "keyboard"},
      {"no keyboard configuration", nullptr, "keyboard"},
  };
  for (const Case& c : cases) {
    testing_support::TempBenchmarkDir dir;
    if (c.keyboardFile != nullptr) {
      ASSERT_TRUE(dir.WriteFile("root/etc/default/keyboard", c.keyboardFile));
    }
    platform::RegistryStore registry(dir.File("root"), dir.File("registry"));
    platform::ScopedPlatform<platform::IRegistry> installed(registry);
    ProbeDocument document;
    sysdesc::AddKeyboard(document.Additional());
    EXPECT_EQ(c.expected, document.Added()) << c.name;
  }
}

TEST(KeyboardTest, NoRegistryLeavesTheElementEmpty) {
  ProbeDocument document;
  sysdesc::AddKeyboard(document.Additional());
  EXPECT_EQ("keyboard", document.Added());
}

TEST(KeyboardTest, InvalidAdditionalHandleAddsNothing) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  ProbeDocument document;
  sysdesc::AddKeyboard(Xml2Node());
  EXPECT_EQ("", document.Added());
}

}  // namespace
