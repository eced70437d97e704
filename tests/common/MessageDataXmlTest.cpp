#include <gtest/gtest.h>

#include "common/MessageData.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"

namespace {

TEST(MessageDataXmlTest, ADocumentTravelsAsItsFormattedText) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<scenario><name>R&amp;D</name></scenario>", true));
  MessageData record(REQUEST_SCENARIO);
  EXPECT_TRUE(record.SetXml("scenario", document));
  wxString value;
  ASSERT_TRUE(record.GetString("scenario", value));
  EXPECT_EQ(value, document.ToString(true));

  wxString text;
  record.Serialize(text);
  MessageData received;
  received.Parse(text);
  Xml2Document carried;
  ASSERT_TRUE(received.GetXml("scenario", carried));
  EXPECT_EQ(carried.GetNodeContent("/scenario/name"), "R&D");
}

TEST(MessageDataXmlTest, AbsentMalformedOrInvalidValuesFail) {
  testing_support::CapturingLog log;
  MessageData record;
  Xml2Document document;
  EXPECT_FALSE(record.GetXml("doc", document));
  record.SetString("doc", "<a><b></a>");
  EXPECT_FALSE(record.GetXml("doc", document));
  EXPECT_FALSE(document.IsValid());
  record.SetString("doc", "<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x Missing.xsd\"/>");
  EXPECT_FALSE(record.GetXml("doc", document));
  record.SetString("doc", "<a/>");
  EXPECT_TRUE(record.GetXml("doc", document)) << "the previous content is replaced";
}

// Values that hold "%%" among XML: a proxy with "%%" in its path, text
// that reads like environment variables, and the same in an attribute, a
// CDATA section, a comment and a processing instruction. Each arrives byte
// for byte, as a signature over its text needs.
TEST(MessageDataXmlTest, XmlWithPercentRunsArrivesWhole) {
  struct Case {
    const char* name;
    const char* xml;
    const char* path;      // a node whose text must come back unchanged
    const char* expected;  // that text
  };
  const Case cases[] = {
      {"proxy in text", "<sysinfo><additional><InternetProxy><Address>http://p:8080/%%a</Address></InternetProxy>"
                        "</additional></sysinfo>",
       "/sysinfo/additional/InternetProxy/Address", "http://p:8080/%%a"},
      {"variables", "<a><b>%SystemRoot%%X%</b></a>", "/a/b", "%SystemRoot%%X%"},
      {"attribute", "<a><b v=\"50%%\">%</b></a>", "/a/b/@v", "50%%"},
      {"CDATA", "<a><b><![CDATA[<%%>%]]></b></a>", "/a/b", "<%%>%"},
      {"comment", "<a><!-- 100%% sure --><b>%%%</b></a>", "/a/b", "%%%"},
      {"processing instruction", "<a><?note 50%% off?><b>%!</b></a>", "/a/b", "%!"},
      {"CDATA of percent signs", "<a><b><![CDATA[%%%%]]></b><c>%!%%!</c></a>", "/a/c", "%!%%!"},
  };
  for (const Case& row : cases) {
    Xml2Document document;
    ASSERT_TRUE(document.LoadString(row.xml, true)) << row.name;
    MessageData record(GetResponseId(REQUEST_SYSTEM_INFO));
    record.SetInt("status", 0);
    // The system-description action puts its document as a plain text.
    record.SetString("doc", document.ToString(true));
    record.SetString("zz", "after");

    wxString text;
    record.Serialize(text);
    EXPECT_TRUE(text.Contains("%%doc%%%!<")) << row.name << ": travels escaped";
    MessageData received;
    received.Parse(text);
    EXPECT_EQ(received.GetEntries().size(), 3u) << row.name << ": " << text.utf8_str();
    int status = -1;
    EXPECT_TRUE(received.GetInt("status", status)) << row.name;
    wxString after;
    EXPECT_TRUE(received.GetString("zz", after) && after == "after") << row.name;
    wxString carriedText;
    EXPECT_TRUE(received.GetString("doc", carriedText)) << row.name;
    EXPECT_EQ(carriedText, document.ToString(true)) << row.name << ": not byte for byte";
    Xml2Document carried;
    ASSERT_TRUE(received.GetXml("doc", carried)) << row.name;
    const Xml2NodeArray nodes = carried.SelectDocumentNodes(row.path);
    ASSERT_EQ(nodes.size(), 1u) << row.name;
    EXPECT_EQ(nodes[0].GetContent(), wxString(row.expected)) << row.name;
  }
}

// Only an XML document with a percent run, and a value that starts with
// the escape's mark, travel escaped; plain text with a percent run has its
// "%%" written apart instead, as "% %".
TEST(MessageDataXmlTest, OnlyDocumentsWithPercentRunsAndMarkedValuesTravelEscaped) {
  const wxString xml = "<?xml version=\"1.0\"?>\n<a v=\"5%\"><b>%PATH%</b></a>\n";
  struct Case {
    const char* name;
    wxString key;
    wxString value;
    wxString expected;
    bool exact;  // the value comes back unchanged
  };
  const Case cases[] = {
      {"XML with single percents", "doc", xml, "8218%%doc%%" + xml, true},
      {"XML with a percent run", "doc", "<a>%%</a>", "8218%%doc%%%!<a>%!%!</a>", true},
      {"XML ending in blanks", "doc", " <a b='%%'/>\n", "8218%%doc%%%! <a b='%!%!'/>\n", true},
      {"text starting with the mark", "msg", "%!x%", "8218%%msg%%%!%!!x%!", true},
      {"mark alone", "msg", "%!", "8218%%msg%%%!%!!", true},
      {"text with a percent run", "msg", "100%% <b>", "8218%%msg%%100% % <b>", false},
      {"text in angle brackets", "msg", "<50%%>x", "8218%%msg%%<50% %>x", false},
  };
  for (const Case& row : cases) {
    testing_support::CapturingLog log;
    MessageData record(GetResponseId(REQUEST_SYSTEM_INFO));
    record.SetString(row.key, row.value);
    wxString text;
    record.Serialize(text);
    EXPECT_EQ(text, row.expected) << row.name;
    MessageData received;
    received.Parse(text);
    wxString value;
    EXPECT_TRUE(received.GetString(row.key, value)) << row.name;
    EXPECT_EQ(value == row.value, row.exact) << row.name << ": " << value;
  }
}

}  // namespace
