#include <gtest/gtest.h>

#include <wx/dynlib.h>

#include "common/XmlText.h"
#include "common/Xml2Document.h"
#include "sysdesc/parsers/SysDesParseSIW_2012_03_23.h"
#include "tests/support/CapturingLog.h"

namespace {

using GetInfoFunction = const char* (*)();
using SetOptionsFunction = void (*)(unsigned);

// The library's report after the three option calls, as a description
// document ("sysinfo" around the report, then an empty "additional").
class SiwLibraryTest : public testing::Test {
 protected:
  std::unique_ptr<Xml2Document> Report(const char* path, unsigned software = 0xFFF, unsigned hardware = 0x147FF,
                                       unsigned network = 7) {
    wxDynamicLibrary library(path, wxDL_NOW | wxDL_VERBATIM);
    EXPECT_TRUE(library.IsLoaded()) << path;
    if (!library.IsLoaded()) return nullptr;
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetSoftwareOptions"))(software);
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetHardwareOptions"))(hardware);
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetNetworkOptions"))(network);
    const char* text = reinterpret_cast<GetInfoFunction>(library.GetSymbol("GetInfoA"))();
    EXPECT_NE(text, nullptr);
    Xml2Document report;
    EXPECT_TRUE(report.LoadString(FromCString(text), true)) << text;
    auto description = std::make_unique<Xml2Document>();
    description->SetRoot(Xml2Node::CreateElement(*description, "sysinfo"));
    description->GetRoot().AppendCopy(report.GetRoot());
    description->GetRoot().NewChild("additional");
    return description;
  }

  static wxString Value(const Xml2Document& document, const wxString& path) {
    return document.FindNode(path).GetProp("Value", "(none)");
  }

  testing_support::CapturingLog log_;
};

TEST_F(SiwLibraryTest, ReportsTheFactsOfTheMachineFolder) {
  auto description = Report(SIW_FIXTURE_MACHINE_PATH);
  ASSERT_NE(description, nullptr);
  const Xml2Document& d = *description;
  EXPECT_EQ(d.FindNode("/sysinfo/report").GetProp("Title"), "SIW 1.1.20120323");
  const wxString hardware = "/sysinfo/report/hardware/page";
  struct Case {
    const char* path;
    const char* value;
  } cases[] = {
      {"/sysinfo/report/software/page[@Title='Operating System']/item[@Property='Name']",
       "Debian GNU/Linux 12 (bookworm)"},
      {"/sysinfo/report/software/page[@Title='Operating System']/item[@Property='Kernel']", "Linux 6.1.0-13-amd64"},
      {"/sysinfo/report/software/page[@Title='Operating System']/item[@Property='Computer Name']", "bench-01"},
      {"/sysinfo/report/hardware/page[@Title='System Summary']/item[@Property='Model']", "Bench 3000 <R&D>"},
      {"/sysinfo/report/hardware/page[@Title='CPU Info']/item[@Property='Processor']",
       "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
      {"/sysinfo/report/hardware/page[@Title='CPU Info']/item/item[@Property='Logical Processors']", "2"},
      {"/sysinfo/report/hardware/page[@Title='CPU Info']/item/item[@Property='Cores']", "6"},
      {"/sysinfo/report/hardware/page[@Title='Memory']/item[@Property='Total Physical Memory']",
       "15921 MB (16694693888 bytes)"},
      {"/sysinfo/report/hardware/page[@Title='Storage Devices']/item[@Property='Hard Disk']", "Samsung SSD 860"},
      {"/sysinfo/report/hardware/page[@Title='Storage Devices']/item/item[@Property='Size']",
       "953869 MB (1000204886016 bytes)"},
      {"/sysinfo/report/network/page[@Title='Network Adapters']/item[@Property='Adapter']/item[@Property='MAC Address']",
       "52:54:00:12:34:56"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(d, c.path), wxString::FromUTF8(c.value)) << c.path;
  EXPECT_EQ(d.SelectDocumentNodes("/sysinfo/report/hardware/page[@Title='Storage Devices']/item").size(), 1u)
      << "loop devices and optical drives are no disks";
}

TEST_F(SiwLibraryTest, NewestParserReadsItsResolutionAndAdapters) {
  auto description = Report(SIW_FIXTURE_MACHINE_PATH);
  ASSERT_NE(description, nullptr);
  SysDesParseSIW_2012_03_23 parser(*description);
  EXPECT_EQ(parser.GetCurrentResolution(), "2560 x 1440");
  parser.AddGraphicsFromReport();
  // The second adapter states no memory sizes and is left out.
  const Xml2NodeArray items = description->SelectDocumentNodes("/sysinfo/additional/graphics/item");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FindChildElement("Description").GetContent(), "amdgpu (1002:73BF)");
  EXPECT_EQ(items[0].FindChildElement("Discrete").GetContent(), "true");
  EXPECT_EQ(items[0].FindChildElement("DedicatedVideoMemory").GetContent(), "16368");
  EXPECT_EQ(items[0].FindChildElement("DedicatedSystemMemory").GetContent(), "0");
  EXPECT_EQ(items[0].FindChildElement("SharedSystemMemory").GetContent(), "12288");
}

TEST_F(SiwLibraryTest, OptionMasksChooseThePages) {
  auto description = Report(SIW_FIXTURE_MACHINE_PATH, 0, 0x2, 0);
  ASSERT_NE(description, nullptr);
  EXPECT_TRUE(description->SelectDocumentNodes("/sysinfo/report/software/page").empty());
  EXPECT_TRUE(description->SelectDocumentNodes("/sysinfo/report/network/page").empty());
  const Xml2NodeArray pages = description->SelectDocumentNodes("/sysinfo/report/hardware/page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].GetProp("Title"), "CPU Info");
}

TEST_F(SiwLibraryTest, TheMachinesOwnReportIsAValidReportOfAKnownRelease) {
  auto description = Report(SIW_LIBRARY_PATH);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->FindNode("/sysinfo/report").GetProp("Title"), "SIW 1.1.20120323");
  EXPECT_TRUE(description->FindNode("/sysinfo/report/hardware/page[@Title='CPU Info']").IsValid());
  EXPECT_TRUE(description->FindNode("/sysinfo/report/hardware/page[@Title='Video']").IsValid());
}

}  // namespace
