/*
 * Loads the library as a plain shared object, sets its three option masks, calls GetInfoA and
 * parses the XML text it returns. The report is then wrapped the way the description parser
 * expects, and values are checked against the library at SIW_FIXTURE_MACHINE_PATH, whose answers
 * are known in advance. Other tests check which pages each mask pair yields, that the
 * SysDesParseSIW_2012_03_23 parser can read the wrapped report, that only the four C functions are
 * exported, and that the library at SIW_LIBRARY_PATH gives a well-formed report of the expected
 * release. The option calls must come before GetInfoA, because they decide what the report holds.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dynlib.h>

#include "common/XmlText.h"
#include "common/Xml2Document.h"
#include "sysdesc/parsers/SysDesParseSIW.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ChildProgram.h"

namespace {

using GetInfoFunction = const char* (*)();
using SetOptionsFunction = void (*)(unsigned);

// The library's report after the three option calls, as a description
// document ("sysinfo" around the report, then an empty "additional").
class SiwLibraryTest : public testing::Test {
 protected:
  // The default masks are the ones the last case of OptionMasksChooseThePages pairs with all
  // seventeen pages. Returns nullptr when the library does not load, so every caller must
  // ASSERT_NE before dereferencing.
  std::unique_ptr<Xml2Document> Report(const char* path, unsigned software = 0xFFF, unsigned hardware = 0x147FF,
                                       unsigned network = 7) {
    // wxDL_NOW resolves every symbol at load time, so a missing dependency fails here and not
    // midway through a call. wxDL_VERBATIM opens the path exactly as given, with no prefix or
    // suffix added.
    wxDynamicLibrary library(path, wxDL_NOW | wxDL_VERBATIM);
    EXPECT_TRUE(library.IsLoaded()) << path;
    if (!library.IsLoaded()) return nullptr;
    // The symbols are not checked for null, so the library must export all three setters. They
    // must run before GetInfoA, which builds the report from the options set so far.
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetSoftwareOptions"))(software);
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetHardwareOptions"))(hardware);
    reinterpret_cast<SetOptionsFunction>(library.GetSymbol("SetNetworkOptions"))(network);
    // The returned text lives in the library. It is parsed below, before `library` goes out of
    // scope and unloads it at the end of this function.
    const char* text = reinterpret_cast<GetInfoFunction>(library.GetSymbol("GetInfoA"))();
    EXPECT_NE(text, nullptr);
    Xml2Document report;
    EXPECT_TRUE(report.LoadString(FromCString(text), true)) << text;
    // Returned by pointer so the document can outlive this fixture call and be handed to a parser
    // by reference.
    auto description = std::make_unique<Xml2Document>();
    description->SetRoot(Xml2Node::CreateElement(*description, "sysinfo"));
    // AppendCopy copies the report's root, so the local `report` can be destroyed when the
    // function returns without touching the description.
    description->GetRoot().AppendCopy(report.GetRoot());
    // The parser adds its output below this empty node. The graphics test reads it back at
    // /sysinfo/additional/graphics.
    description->GetRoot().NewChild("additional");
    return description;
  }

  // "(none)" is the answer when the path selects nothing, so an absent item can be told apart from
  // one whose Value is empty.
  static wxString Value(const Xml2Document& document, const wxString& path) {
    return document.FindNode(path).GetProp("Value", "(none)");
  }

  testing_support::CapturingLog log_;
};

TEST_F(SiwLibraryTest, ReportsTheFactsOfTheMachineFolder) {
  auto description = Report(SIW_FIXTURE_MACHINE_PATH);
  ASSERT_NE(description, nullptr);
  const Xml2Document& d = *description;
  // The release title comes from the report's own root, copied below "sysinfo".
  EXPECT_EQ(d.FindNode("/sysinfo/report").GetProp("Title"), "SIW 1.1.20120323");
  struct Case {
    const char* page;  // software, hardware or network page, by title
    const char* item;  // path below the page
    const char* value;
  } cases[] = {
      {"software/page[@Title='Operating System']", "item[@Property='Name']", "Debian GNU/Linux 12 (bookworm)"},
      {"software/page[@Title='Operating System']", "item[@Property='Kernel']", "Linux 6.1.0-13-amd64"},
      {"software/page[@Title='Operating System']", "item[@Property='Kernel Version']",
       "#1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)"},
      {"software/page[@Title='Operating System']", "item[@Property='Computer Name']", "bench-01"},
      {"software/page[@Title='Operating System']", "item[@Property='Uptime']", "1 days, 02:03:04"},
      {"software/page[@Title='Locale']", "item[@Property='Time Zone']", "Europe/Paris"},
      {"hardware/page[@Title='System Summary']", "item[@Property='Model']", "Bench 3000 <R&D>"},
      {"hardware/page[@Title='System Summary']", "item[@Property='Computer Name']", "bench-01"},
      {"hardware/page[@Title='System Summary']", "item[@Property='Total Memory']", "15921 MB (16694693888 bytes)"},
      {"hardware/page[@Title='Motherboard']", "item[@Property='BIOS Version']", "1.2.3"},
      {"hardware/page[@Title='CPU Info']", "item[@Property='Processor']", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='Logical Processors']", "2"},
      // The kernel's topology wins over what the processor says of itself.
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='Cores']", "2"},
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='Packages']", "1"},
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='Maximum Speed']", "4600 MHz"},
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='L1 Data Cache']", "32K"},
      {"hardware/page[@Title='CPU Info']", "item/item[@Property='L3 Unified Cache']", "12288K"},
      {"hardware/page[@Title='Memory']", "item[@Property='Total Physical Memory']", "15921 MB (16694693888 bytes)"},
      {"hardware/page[@Title='Memory']", "item[@Property='Total Swap Space']", "2047 MB (2147479552 bytes)"},
      {"hardware/page[@Title='Sensors']", "item[@Property='coretemp Package id 0']", "45.0 C"},
      {"hardware/page[@Title='Sensors']", "item[@Property='coretemp fan1']", "1200 RPM"},
      {"hardware/page[@Title='Sensors']", "item[@Property='x86_pkg_temp']", "44.5 C"},
      {"hardware/page[@Title='Storage Devices']", "item[@Property='Hard Disk']", "Samsung SSD 860"},
      {"hardware/page[@Title='Storage Devices']", "item/item[@Property='Size']", "953869 MB (1000204886016 bytes)"},
      {"hardware/page[@Title='Storage Devices']", "item/item[@Property='Vendor']", "ATA"},
      {"hardware/page[@Title='Storage Devices']", "item/item[@Property='Revision']", "1B6Q"},
      {"hardware/page[@Title='Storage Devices']", "item/item[@Property='Write Cache']", "write back"},
      {"hardware/page[@Title='Storage Devices']", "item/item[@Property='Partitions']", "2"},
      {"hardware/page[@Title='Volumes']", "item[@Property='Volume']", "/media/bench data"},
      {"hardware/page[@Title='Volumes']", "item/item[@Property='Device']", "/dev/sda1"},
      {"hardware/page[@Title='Volumes']", "item/item[@Property='Label']", "BENCH DATA"},
      {"hardware/page[@Title='Volumes']", "item/item[@Property='Total Size']", "476940 MB (500107862016 bytes)"},
      {"hardware/page[@Title='Volumes']", "item/item[@Property='Free Space']", "238470 MB (250053931008 bytes)"},
      // The adapter the firmware booted on comes first.
      {"hardware/page[@Title='Video']", "item[@Property='Video Adapter']", "i915 (8086:3E92)"},
      {"hardware/page[@Title='Video']", "item[@Property='Monitor']", "X screen :7.0"},
      {"hardware/page[@Title='Video']", "item[@Property='Monitor'][2]", "DP-1"},
      {"hardware/page[@Title='Video']", "item[@Property='Monitor'][2]/item[@Property='Preferred Resolution']",
       "2560 x 1440"},
      {"hardware/page[@Title='Sound']", "item[@Property='Sound Device']", "HDA Intel PCH"},
      {"hardware/page[@Title='Sound']", "item/item[@Property='Driver']", "HDA-Intel"},
      {"hardware/page[@Title='USB']", "item[@Property='USB Device']", "USB Receiver"},
      {"hardware/page[@Title='USB']", "item/item[@Property='Manufacturer']", "Logitech"},
      {"hardware/page[@Title='USB']", "item[@Property='USB Device'][2]", "1D6B:0002"},
      {"hardware/page[@Title='PCI']", "item[@Property='PCI Device']", "0000:00:02.0"},
      {"hardware/page[@Title='PCI']", "item/item[@Property='Class']", "030000"},
      {"hardware/page[@Title='PCI']", "item/item[@Property='Driver']", "i915"},
      {"hardware/page[@Title='Batteries']", "item[@Property='Battery']", "BAT0"},
      {"hardware/page[@Title='Batteries']", "item/item[@Property='Model']", "5B10W13930"},
      {"hardware/page[@Title='Batteries']", "item/item[@Property='Full Capacity']", "50.0 Wh"},
      {"hardware/page[@Title='Batteries']", "item/item[@Property='Design Capacity']", "57.0 Wh"},
      {"hardware/page[@Title='Batteries']", "item/item[@Property='Cycle Count']", "42"},
      {"network/page[@Title='Network Adapters']", "item[@Property='Adapter']", "eth0"},
      {"network/page[@Title='Network Adapters']", "item/item[@Property='MAC Address']", "52:54:00:12:34:56"},
      {"network/page[@Title='Network Adapters']", "item/item[@Property='Speed']", "1000 Mbps"},
      {"network/page[@Title='Network Adapters']", "item/item[@Property='IP Address']", "192.168.2.10"},
      {"network/page[@Title='Network Adapters']", "item/item[@Property='IP Address'][2]", "fe80::5054:ff:fe12:3456"},
      {"network/page[@Title='Network Adapters']", "item[@Value='wlan0']/item[@Property='Wireless']", "Yes"},
      {"network/page[@Title='Routes']", "item[@Property='Default Gateway']", "192.168.2.1"},
      {"network/page[@Title='Routes']", "item[@Property='Route']", "192.168.2.0/255.255.255.0"},
      {"network/page[@Title='DNS']", "item[@Property='DNS Server']", "192.168.2.1"},
  };
  // Each path is built as "/sysinfo/report/" + page + "/" + item, for example
  // "/sysinfo/report/hardware/page[@Title='Memory']/item[@Property='Total Physical Memory']".
  // FromUTF8 lets expected values with non-ASCII bytes compare correctly.
  for (const Case& c : cases) {
    const wxString path = wxString("/sysinfo/report/") + c.page + "/" + c.item;
    EXPECT_EQ(Value(d, path), wxString::FromUTF8(c.value)) << path;
  }
  // `why` is printed on failure to say which filtering rule the count checks.
  struct Count {
    const char* items;
    size_t expected;
    const char* why;
  } counts[] = {
      {"hardware/page[@Title='Storage Devices']/item", 1, "loop devices and optical drives are no disks"},
      {"hardware/page[@Title='Volumes']/item", 1, "only block devices, each mount point once"},
      {"hardware/page[@Title='USB']/item", 2, "interfaces are no devices"},
      {"hardware/page[@Title='Batteries']/item", 1, "the mains supply is no battery"},
      {"hardware/page[@Title='Video']/item[@Property='Monitor']", 2, "disconnected connectors are no monitors"},
  };
  // Counting the nodes the path selects catches extra items that a value check of the first match
  // would miss.
  for (const Count& c : counts)
    EXPECT_EQ(d.SelectDocumentNodes(wxString("/sysinfo/report/") + c.items).size(), c.expected) << c.why;
}

TEST_F(SiwLibraryTest, NeverReportsSerialNumbers) {
  // This test makes no option calls, so the report is built with the library's initial options.
  wxDynamicLibrary library(SIW_FIXTURE_MACHINE_PATH, wxDL_NOW | wxDL_VERBATIM);
  ASSERT_TRUE(library.IsLoaded());
  // The text is copied into a std::string while the library is still loaded, then the whole report
  // is searched for the marker.
  const std::string text = reinterpret_cast<GetInfoFunction>(library.GetSymbol("GetInfoA"))();
  EXPECT_EQ(text.find("SERIAL-NEVER-READ"), std::string::npos) << text;
}

TEST_F(SiwLibraryTest, NewestParserReadsTheXScreenAndTheAdaptersWithSizes) {
  auto description = Report(SIW_FIXTURE_MACHINE_PATH);
  ASSERT_NE(description, nullptr);
  // The parser reads the report from inside the wrapped description, which is why Report adds the
  // "sysinfo" root.
  SysDesParseSIW_2012_03_23 parser(*description);
  // The screen's size, not the first mode a connector lists.
  EXPECT_EQ(parser.GetCurrentResolution(), "1366 x 768");
  // This call writes into the description's "additional" node, which the selection below reads
  // back.
  parser.AddGraphicsFromReport();
  // The booted adapter states no memory sizes and is left out.
  const Xml2NodeArray items = description->SelectDocumentNodes("/sysinfo/additional/graphics/item");
  // Exactly one graphics item: the test expects only adapters that state memory sizes to be added.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FindChildElement("Description").GetContent(), "amdgpu (1002:73BF)");
  EXPECT_EQ(items[0].FindChildElement("Discrete").GetContent(), "true");
  EXPECT_EQ(items[0].FindChildElement("DedicatedVideoMemory").GetContent(), "16368");
  EXPECT_EQ(items[0].FindChildElement("DedicatedSystemMemory").GetContent(), "0");
  EXPECT_EQ(items[0].FindChildElement("SharedSystemMemory").GetContent(), "12288");
}

TEST_F(SiwLibraryTest, OptionMasksChooseThePages) {
  struct Case {
    unsigned software, hardware, network;
    std::vector<std::string> pages;
  } cases[] = {
      {0, 0x4, 0, {"CPU Info"}},
      {0x2, 0, 0, {"Locale"}},
      {0, 0x80 | 0x4000, 0, {"Video", "Batteries"}},
      {0, 0x800 | 0x1000 | 0x2000 | 0x8000, 0x6, {"Routes", "DNS"}},
      {0xFFF, 0x147FF, 7,
       {"Operating System", "Locale", "System Summary", "Motherboard", "CPU Info", "Memory", "Sensors",
        "Storage Devices", "Volumes", "Video", "Sound", "USB", "PCI", "Batteries", "Network Adapters", "Routes",
        "DNS"}},
  };
  // Every mask combination loads the library again through Report, so options from one case cannot
  // carry over to the next.
  for (const Case& c : cases) {
    auto description = Report(SIW_FIXTURE_MACHINE_PATH, c.software, c.hardware, c.network);
    ASSERT_NE(description, nullptr);
    std::vector<std::string> titles;
    // The titles are collected in document order and compared as a vector, so the order of the
    // pages counts as well as their presence.
    for (const Xml2Node& page : description->SelectDocumentNodes("/sysinfo/report/*/page"))
      titles.push_back(page.GetProp("Title").ToStdString());
    // On failure, the three masks are printed in hex, the same form the cases are written in.
    EXPECT_EQ(titles, c.pages) << std::hex << c.software << " " << c.hardware << " " << c.network;
  }
}

// Loading the library must bring in nothing but its four functions: a
// stray C++ symbol could take the place of the program's own.
TEST_F(SiwLibraryTest, ExportsOnlyItsCInterface) {
  // Both the real library and the fixture one must keep the same narrow export list.
  for (const char* path : {SIW_LIBRARY_PATH, SIW_FIXTURE_MACHINE_PATH}) {
    std::string symbols;
    // nm -D --defined-only lists only the dynamic symbols this file itself defines, not the ones
    // it imports.
    ASSERT_EQ(testing_support::RunProgramForOutput({"nm", "-D", "--defined-only", path}, symbols), 0) << path;
    std::set<std::string> names;
    std::istringstream lines(symbols);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string address, type, name;
      // Lines that do not split into address, type and name are ignored. Only the name goes into
      // the set.
      if (fields >> address >> type >> name) names.insert(name);
    }
    // Set equality fails on any extra name as well as on a missing one.
    EXPECT_EQ(names, (std::set<std::string>{"GetInfoA", "SetHardwareOptions", "SetNetworkOptions",
                                            "SetSoftwareOptions"}))
        << path;
  }
}

TEST_F(SiwLibraryTest, TheMachinesOwnReportIsAValidReportOfAKnownRelease) {
  // This is the real machine, whose values vary from host to host, so only the title and two pages
  // that any machine should have are checked.
  auto description = Report(SIW_LIBRARY_PATH);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->FindNode("/sysinfo/report").GetProp("Title"), "SIW 1.1.20120323");
  EXPECT_TRUE(description->FindNode("/sysinfo/report/hardware/page[@Title='CPU Info']").IsValid());
  EXPECT_TRUE(description->FindNode("/sysinfo/report/hardware/page[@Title='Video']").IsValid());
}

}  // namespace
