#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/Xml2Document.h"
#include "sysdesc/SysDesController.h"
#include "sysdesc/parsers/SysDesParseSIW_2009_10_02.h"
#include "sysdesc/parsers/SysDesParseSIW.h"
#include "sysdesc/parsers/SysDesParseSIW_NULL.h"
#include "tests/support/CapturingLog.h"

namespace {

// A description whose report's video page holds `videoItems`, followed by
// an empty "additional".
std::unique_ptr<Xml2Document> Description(const std::string& videoItems, bool withVideoPage = true) {
  std::string text = "<sysinfo><report Title=\"any\"><hardware><page Title=\"CPU Info\"/>";
  if (withVideoPage) text += "<page Title=\"Video\">" + videoItems + "</page>";
  text += "</hardware></report><additional/></sysinfo>";
  auto document = std::make_unique<Xml2Document>();
  EXPECT_TRUE(document->LoadString(wxString::FromUTF8(text), false)) << text;
  return document;
}

std::string Adapter(const char* name, const char* video, const char* system, const char* shared) {
  return std::string("<item Property=\"Video Adapter\" Value=\"") + name +
         "\"><item Property=\"Memory\">"
         "<item Property=\"Dedicated Video Memory\" Value=\"" + video + "\"/>"
         "<item Property=\"Dedicated System Memory\" Value=\"" + system + "\"/>"
         "<item Property=\"Shared System Memory\" Value=\"" + shared + "\"/>"
         "</item></item>";
}

// Every graphics item as "Description|Discrete|video|system|shared".
std::vector<wxString> GraphicsItems(const Xml2Document& document) {
  std::vector<wxString> items;
  for (const Xml2Node& item : document.SelectDocumentNodes("/sysinfo/additional/graphics/item")) {
    wxString row;
    for (Xml2Node child = item.GetFirstChild(); child.IsValid(); child = child.GetNext())
      row += (row.empty() ? "" : "|") + child.GetName() + "=" + child.GetContent();
    items.push_back(row);
  }
  return items;
}

class ReportParserTest : public testing::Test {
 protected:
  testing_support::CapturingLog log_;
};

TEST_F(ReportParserTest, CurrentResolutionIsTheMonitorItemsValueAsWritten) {
  const std::string monitor =
      "<item Property=\"Monitor\" Value=\"DP-1\"><item Property=\"Current Resolution\" Value=\"1920 x 1080\"/></item>";
  struct Case {
    const char* name;
    std::string videoItems;
    bool withVideoPage;
    const char* expected;
  } cases[] = {
      {"monitor with resolution", monitor, true, "1920 x 1080"},
      {"monitor without resolution", "<item Property=\"Monitor\" Value=\"DP-1\"/>", true, ""},
      {"resolution item without value",
       "<item Property=\"Monitor\"><item Property=\"Current Resolution\"/></item>", true, ""},
      {"no video page", monitor, false, ""},
  };
  for (const Case& c : cases) {
    auto document = Description(c.videoItems, c.withVideoPage);
    SysDesParseSIW_2009_10_02 first(*document);
    SysDesParseSIW_2012_03_23 newest(*document);
    EXPECT_EQ(first.GetCurrentResolution(), c.expected) << c.name;
    EXPECT_EQ(newest.GetCurrentResolution(), c.expected) << c.name;
  }
  auto document = Description(monitor);
  EXPECT_EQ(SysDesParseSIW_NULL(*document).GetCurrentResolution(), "Unknown");
}

TEST_F(ReportParserTest, FirstReleaseListsDisplayAdaptersWithUnknownSizes) {
  auto document = Description(
      "<item Property=\"Display Adapter\" Value=\"Radeon HD 5770\"/>"
      "<item Property=\"Monitor\" Value=\"x\"/>"
      "<item Property=\"Display Adapter\" Value=\"GeForce 210\"/>");
  SysDesParseSIW_2009_10_02(*document).AddGraphicsFromReport();
  const std::vector<wxString> expected = {
      "Description=Radeon HD 5770|Discrete=Unknown|DedicatedVideoMemory=Unknown|DedicatedSystemMemory=Unknown|"
      "SharedSystemMemory=Unknown",
      "Description=GeForce 210|Discrete=Unknown|DedicatedVideoMemory=Unknown|DedicatedSystemMemory=Unknown|"
      "SharedSystemMemory=Unknown",
  };
  EXPECT_EQ(GraphicsItems(*document), expected);

  auto withoutPage = Description("", false);
  SysDesParseSIW_2009_10_02(*withoutPage).AddGraphicsFromReport();
  EXPECT_FALSE(withoutPage->FindNode("/sysinfo/additional/graphics").IsValid()) << "no video page, no element";
}

TEST_F(ReportParserTest, LaterReleasesTakeAdaptersWhoseThreeSizesReadAsMegabytes) {
  struct Case {
    const char* name;
    std::string videoItems;
    std::vector<wxString> expected;
  } cases[] = {
      {"dedicated video memory only", Adapter("HD 6870", "512 MB (536870912 bytes)", "0 MB x", "1024 MB x"),
       {"Description=HD 6870|Discrete=true|DedicatedVideoMemory=512|DedicatedSystemMemory=0|SharedSystemMemory=1024"}},
      {"integrated", Adapter("HD 3000", "0 MB x", "64 MB x", "1696 MB x"),
       {"Description=HD 3000|Discrete=false|DedicatedVideoMemory=0|DedicatedSystemMemory=64|SharedSystemMemory=1696"}},
      {"no blank after MB", Adapter("A", "512 MB", "0 MB x", "1024 MB x"), {}},
      {"number part not a number", Adapter("A", "lots MB x", "0 MB x", "1024 MB x"), {}},
      {"number with trailing text", Adapter("A", "512k MB x", "0 MB x", "1024 MB x"), {}},
      {"one size missing",
       "<item Property=\"Video Adapter\" Value=\"A\"><item Property=\"Memory\">"
       "<item Property=\"Dedicated Video Memory\" Value=\"1 MB x\"/></item></item>",
       {}},
      {"a good adapter after a bad one",
       Adapter("bad", "x MB x", "0 MB x", "0 MB x") + Adapter("good", "256 MB x", "0 MB x", "0 MB x"),
       {"Description=good|Discrete=true|DedicatedVideoMemory=256|DedicatedSystemMemory=0|SharedSystemMemory=0"}},
      {"no adapters", "", {}},
  };
  for (const Case& c : cases) {
    auto document = Description(c.videoItems);
    SysDesParseSIW_2011_02_03a(*document).AddGraphicsFromReport();
    EXPECT_TRUE(document->FindNode("/sysinfo/additional/graphics").IsValid()) << c.name;
    EXPECT_EQ(GraphicsItems(*document), c.expected) << c.name;
  }
}

TEST_F(ReportParserTest, NoReportParserAddsNothing) {
  auto document = Description(Adapter("A", "1 MB x", "0 MB x", "0 MB x"));
  SysDesParseSIW_NULL(*document).AddGraphicsFromReport();
  EXPECT_FALSE(document->FindNode("/sysinfo/additional/graphics").IsValid());
}

}  // namespace

// A received description with many video adapters reads back whole: every
// adapter comes out as one graphics item. (How its time grows with the
// adapters is measured by the micro benchmarks.)
TEST_F(ReportParserTest, ReadingBackKeepsEveryOneOfManyAdapters) {
  const int adapters = 500;
  std::string items;
  for (int i = 0; i < adapters; ++i)
    items += Adapter(("adapter " + std::to_string(i)).c_str(), "512 MB (536870912 bytes)", "0 MB (0 bytes)",
                     "1024 MB (1073741824 bytes)");
  items += "<item Property=\"Monitor\" Value=\"X screen :0.0\"><item Property=\"Current Resolution\" "
           "Value=\"1920 x 1080\"/></item>";
  const wxString text = wxString::FromUTF8(
      "<sysinfo><report Title=\"SIW 1.1.20120323\"><hardware><page Title=\"Video\">" + items +
      "</page></hardware></report><additional/></sysinfo>");
  Xml2Document received;
  ASSERT_TRUE(received.LoadString(text, false));
  std::unique_ptr<SysDesController> controller = SysDesController::CreateFromDocument(received.GetRoot());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetCurrentResolution(), "1920 x 1080");
  Xml2Document copy;
  ASSERT_TRUE(copy.LoadString(controller->GetDocumentText(), false));
  SysDesParseSIW_2012_03_23(copy).AddGraphicsFromReport();
  const std::vector<wxString> graphics = GraphicsItems(copy);
  ASSERT_EQ(graphics.size(), static_cast<size_t>(adapters));
  EXPECT_EQ(graphics.back(),
            "Description=adapter 499|Discrete=true|DedicatedVideoMemory=512|DedicatedSystemMemory=0|SharedSystemMemory=1024");
}
