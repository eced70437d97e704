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

}  // namespace
