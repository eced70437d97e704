#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

const char* kPolicy = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\.NETFramework\\Policy";

TEST(DotNetTest, ListsTheVersionSubkeysInEnumerationOrder) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  registry.AddKey(wxString(kPolicy) + "\\v2.0");
  registry.AddKey(wxString(kPolicy) + "\\Upgrades");
  registry.AddKey(wxString(kPolicy) + "\\V1.1");
  registry.AddKey(wxString(kPolicy) + "\\v2.0\\Nested");
  testing_support::ProbeDocument document;
  sysdesc::AddDotNet(document.Additional());
  EXPECT_EQ("DotNet{version=Version: v2.0,version=Version: V1.1}", document.Added());
}

TEST(DotNetTest, MissingPolicyKeyLeavesTheElementEmpty) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  testing_support::ProbeDocument document;
  sysdesc::AddDotNet(document.Additional());
  EXPECT_EQ("DotNet", document.Added());
}

}  // namespace
