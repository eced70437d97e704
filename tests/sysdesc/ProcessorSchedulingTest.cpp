#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

TEST(ProcessorSchedulingTest, DecodesThePrioritySeparationBits) {
  struct Case {
    int separation;  // -1: no value
    std::string expected;
  };
  const Case cases[] = {
      {0x26, "QuantumDuration=Long,QuantumVariation=Variable,ForegroundBoostPriority=High"},
      {0x18, "QuantumDuration=Short,QuantumVariation=Fixed,ForegroundBoostPriority=Default"},
      {0x3F, "QuantumDuration=Undetermined,QuantumVariation=Undetermined,ForegroundBoostPriority=Undetermined"},
      {0x00, "QuantumDuration=Default,QuantumVariation=Default,ForegroundBoostPriority=Default"},
      {0x01, "QuantumDuration=Default,QuantumVariation=Default,ForegroundBoostPriority=Medium"},
      {0x100, "QuantumDuration=Default,QuantumVariation=Default,ForegroundBoostPriority=Default"},
      {-1, "QuantumDuration=Unknown,QuantumVariation=Unknown,ForegroundBoostPriority=Unknown"},
  };
  for (const Case& c : cases) {
    platform::FakeRegistry registry;
    platform::ScopedPlatform<platform::IRegistry> installed(registry);
    if (c.separation >= 0)
      registry.SetNumber("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\PriorityControl",
                         "Win32PrioritySeparation", static_cast<uint32_t>(c.separation));
    testing_support::ProbeDocument document;
    sysdesc::AddProcessorScheduling(document.Additional());
    EXPECT_EQ("ProcessorScheduling{" + c.expected + "}", document.Added()) << "separation " << c.separation;
  }
}

}  // namespace
