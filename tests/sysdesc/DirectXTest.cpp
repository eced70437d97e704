/*
 * Checks that the DirectX probe names a version only for an exact registry value. Each case
 * installs a fresh fake registry, sets the value unless the case's version is null, and compares
 * the element the probe added.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

TEST(DirectXTest, NamesTheInstalledVersionExactly) {
  struct Case {
    const char* version;  // null: no value
    const char* expected;
  };
  // The last four cases show that no trimming or case folding is done: an uppercase "0X", a
  // leading space, an empty text and no value all give "unknown".
  const Case cases[] = {
      {"4.09.00.0904", "DirectX 9.0c"},     {"6.01.7600.16385", "DirectX 11"}, {"6.00.6000.16386", "DirectX 10"},
      {"4.08.01.0901", "DirectX 8.1a/b"},   {"0x00040005", "DirectX 5.0"},      {"6.02.9200.16384", "unknown"},
      {"0X00040005", "unknown"},            {" 4.09.00.0904", "unknown"},       {"", "unknown"},
      {nullptr, "unknown"},
  };
  for (const Case& c : cases) {
    platform::FakeRegistry registry;
    platform::ScopedPlatform<platform::IRegistry> installed(registry);
    if (c.version != nullptr) registry.SetText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX", "Version", c.version);
    testing_support::ProbeDocument document;
    sysdesc::AddDirectX(document.Additional());
    EXPECT_EQ(std::string("DirectX{version=") + c.expected + "}", document.Added())
        << (c.version != nullptr ? c.version : "no value");
  }
}

}  // namespace
