/*
 * Tests cover Xml2Document: loading from text and files, path queries with the system namespace,
 * creating nodes, the schema location, saving, serialising, and refusing bad input. kNamespaced
 * and kPlain hold the same tree, one in the system namespace and one in none, so the same
 * unprefixed paths must find the same nodes in both. CapturingLog collects log lines while it is
 * alive, so tests can check the messages a failure writes.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

const wxString kNamespaced = wxString("<results xmlns=\"") + kSystemNamespaceUri +
                             "\"><data><item>1</item><item>2</item><signature>s</signature></data>"
                             "<other><item>3</item></other></results>";
const wxString kPlain = "<results><data><item>1</item><item>2</item><signature>s</signature></data>"
                        "<other><item>3</item></other></results>";

struct RewriteCase {
  const char* path;
  const char* expected;
};

TEST(Xml2DocumentTest, NamespacePrefixGoesOnElementStepsOnly) {
  // "tovix:" goes only on element names. ".", "..", attributes, "*", function calls, already
  // prefixed names and the empty step after a trailing "/" are left alone, and a predicate stays
  // after the prefixed name.
  const RewriteCase cases[] = {
      {"/results/data", "/tovix:results/tovix:data"},
      {"//item", "//tovix:item"},
      {"/results//item", "/tovix:results//tovix:item"},
      {"signature", "tovix:signature"},
      {"../x", "../tovix:x"},
      {"./x", "./tovix:x"},
      {".", "."},
      {"/results/data/", "/tovix:results/tovix:data/"},
      {"/results/data/..", "/tovix:results/tovix:data/.."},
      {"/results/@id", "/tovix:results/@id"},
      {"/results/*", "/tovix:results/*"},
      {"/results/data/text()", "/tovix:results/tovix:data/text()"},
      {"/tovix:results", "/tovix:results"},
      {"item[2]", "tovix:item[2]"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(AddSystemNamespacePrefix(c.path), c.expected) << c.path;
}

TEST(Xml2DocumentTest, PathsFindTheSameNodesWithAndWithoutTheSystemNamespace) {
  for (const wxString& text : {kNamespaced, kPlain}) {
    Xml2Document document;
    ASSERT_TRUE(document.LoadString(text, true));
    SCOPED_TRACE(text.utf8_string());
    EXPECT_EQ(document.FindNode("/results/data").GetName(), "data");
    EXPECT_EQ(document.SelectDocumentNodes("//item").size(), 3u);
    EXPECT_EQ(document.SelectDocumentNodes("/results/data/item").size(), 2u);
    // Of the two matching items, the first in document order gives the content.
    EXPECT_EQ(document.GetNodeContent("/results/data/item"), "1") << "first in document order";
    Xml2Node data = document.FindNode("/results/data");
    EXPECT_EQ(document.XPath(data, "signature").GetContent(), "s");
    EXPECT_EQ(document.XPath(data, "../other/item").GetContent(), "3");
    EXPECT_EQ(document.XPath(data, "item/..").GetName(), "data");
    EXPECT_FALSE(document.FindNode("/results/missing").IsValid());
  }
}

TEST(Xml2DocumentTest, AForeignDefaultNamespaceIsNotQueriedThroughThePrefix) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a xmlns=\"urn:other\"><b/></a>", true));
  // An element in an unrelated default namespace is not found by a plain path.
  EXPECT_FALSE(document.FindNode("/a/b").IsValid());
}

TEST(Xml2DocumentTest, ABrokenPathWarnsAndFindsNothing) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString(kPlain, true));
  CapturingLog log;
  // A malformed path logs a warning naming the method that evaluated it and then finds nothing.
  EXPECT_FALSE(document.FindNode("/results/[").IsValid());
  EXPECT_TRUE(document.SelectDocumentNodes("/results/[").empty());
  EXPECT_TRUE(log.Contains("Xml2Document::XPath: unable to evaluate expression '/results/['")) << log.Dump();
  EXPECT_TRUE(log.Contains("Xml2Document::SelectNodes: unable to evaluate expression")) << log.Dump();
}

TEST(Xml2DocumentTest, CreateNodeBuildsEachLevelOnceAndNeverTheRoot) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<config/>", true));
  // Each missing level is created once. Repeating the path, even with a trailing "/", adds
  // nothing.
  EXPECT_TRUE(document.CreateNode("/config/a/b/c"));
  EXPECT_EQ(document.ToString(false), "<?xml version=\"1.0\"?>\n<config><a><b><c/></b></a></config>\n");
  EXPECT_TRUE(document.CreateNode("/config/a/b/c/"));
  EXPECT_EQ(document.SelectDocumentNodes("//c").size(), 1u);

  CapturingLog log;
  // A first step that differs from the root element fails: the root is never created or replaced.
  EXPECT_FALSE(document.CreateNode("/other"));
  EXPECT_TRUE(log.Contains("Xml2Document::CreateNode: failed to parse path /other")) << log.Dump();
  EXPECT_FALSE(document.CreateNode("/other/x"));
  EXPECT_TRUE(log.Contains("Xml2Document::CreateNode: failed to create node /other/x")) << log.Dump();
  EXPECT_FALSE(document.CreateNode("/config/x[1]")) << "no element may be named x[1]";
  EXPECT_FALSE(document.FindNode("/other").IsValid());
}

TEST(Xml2DocumentTest, CreateNodeInASystemNamespaceDocumentStaysInTheNamespace) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<controllerstate/>", true));
  document.SetSchemaLocation("CtrState.xsd");
  // SetNodeContent creates the missing path, and the new elements take the root's default
  // namespace without declaring it again.
  EXPECT_TRUE(document.SetNodeContent("/controllerstate/configdata/resume", "true"));
  EXPECT_EQ(document.GetNodeContent("/controllerstate/configdata/resume"), "true");
  EXPECT_EQ(document.NodeToString(document.GetRoot()),
            wxString("<controllerstate xmlns=\"") + kSystemNamespaceUri +
                "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
                kSystemNamespaceUri +
                " CtrState.xsd\">\n  <configdata>\n    <resume>true</resume>\n  </configdata>\n</controllerstate>");
}

TEST(Xml2DocumentTest, SetSchemaLocationTwiceLeavesOneAttributeAndAReadableFile) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<results/>", true));
  document.SetSchemaLocation("Results.xsd");
  Xml2Document reread;
  // The second document is loaded from the first one's output, so its root already has a schema
  // location and namespace when it is set again.
  ASSERT_TRUE(reread.LoadString(document.ToString(true), false));
  reread.SetSchemaLocation("Other.xsd");
  wxString text = reread.ToString(true);
  Xml2Document third;
  EXPECT_TRUE(third.LoadString(text, false)) << text;
  EXPECT_EQ(third.GetRoot().GetProp("schemaLocation"), wxString(kSystemNamespaceUri) + " Other.xsd");
  // The first and last positions being equal shows the attribute appears only once.
  EXPECT_EQ(text.find("schemaLocation="), text.rfind("schemaLocation=")) << text;
  EXPECT_EQ(text.find("xmlns=\""), text.rfind("xmlns=\"")) << text;
}

struct RoundTripCase {
  const char* name;
  wxString text;
  wxString expected;
};

// Element content and attribute values are taken literally and come back
// from a saved file as they went in; what XML cannot hold is replaced.
TEST(Xml2DocumentTest, TrickyTextsSurviveSaveAndReload) {
  // XML 1.0 cannot hold control characters such as ESC (0x1B); those are expected to come back as
  // U+FFFD.
  const wxString replacement(wxUniChar(0xFFFD));
  const RoundTripCase cases[] = {
      {"ampersand", "R&D", "R&D"},
      {"entity-like text", "&amp; &#233; &unknown;", "&amp; &#233; &unknown;"},
      {"less-than", "a < b > c", "a < b > c"},
      {"quotes", "say \"hi\" 'there'", "say \"hi\" 'there'"},
      {"non-ASCII", wxString::FromUTF8("Caf\xC3\xA9 \xE2\x82\xAC"), wxString::FromUTF8("Caf\xC3\xA9 \xE2\x82\xAC")},
      {"beyond U+FFFF", wxString(wxUniChar(0x1F600)), wxString(wxUniChar(0x1F600))},
      {"line ends", "a\nb\r\nc\r", "a\nb\r\nc\r"},
      {"control character", wxString("esc") + wxUniChar(0x1B) + "[0m", "esc" + replacement + "[0m"},
      {"CDATA end", "x]]>y", "x]]>y"},
  };
  for (const RoundTripCase& c : cases) {
    TempBenchmarkDir dir;
    wxString file = dir.PathText() + "/doc.xml";
    Xml2Document document;
    ASSERT_TRUE(document.LoadString("<config/>", true));
    document.SetEncoding("UTF-8");
    // The same text goes in four ways: through a created path, as a text child, as a child's
    // content and as an attribute. All four must read back alike.
    ASSERT_TRUE(document.SetNodeContent("/config/content", c.text)) << c.name;
    document.GetRoot().NewTextChild("literal", c.text);
    document.GetRoot().NewChild("child", c.text);
    document.GetRoot().NewProp("attr", c.text);
    ASSERT_GT(document.Save(file), 0) << c.name;

    Xml2Document reread;
    ASSERT_TRUE(reread.LoadFile(file, true)) << c.name;
    ASSERT_TRUE(reread.IsValid()) << c.name;
    EXPECT_EQ(reread.GetNodeContent("/config/content"), c.expected) << c.name;
    EXPECT_EQ(reread.GetNodeContent("/config/literal"), c.expected) << c.name;
    EXPECT_EQ(reread.GetNodeContent("/config/child"), c.expected) << c.name;
    EXPECT_EQ(reread.GetRoot().GetProp("attr"), c.expected) << c.name;
  }
}

TEST(Xml2DocumentTest, AsciiDocumentsSerialiseInLibxml2sFormattedForm) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<config>\n  <a>1</a>\n<b><c>x</c></b></config>", true));
  // Formatted output indents by two spaces, and the blank text of the source does not survive.
  EXPECT_EQ(document.ToString(true), "<?xml version=\"1.0\"?>\n<config>\n  <a>1</a>\n  <b>\n    <c>x</c>\n  </b>\n</config>\n");
  EXPECT_EQ(document.ToString(false), "<?xml version=\"1.0\"?>\n<config><a>1</a><b><c>x</c></b></config>\n");
  EXPECT_EQ(document.NodeToString(document.FindNode("/config/b")), "<b>\n  <c>x</c>\n</b>");
  document.SetEncoding("UTF-8");
  // The encoding is declared only after SetEncoding.
  EXPECT_TRUE(document.ToString(true).StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"));
}

// Serialising changes no parser setting of the whole process: a parse
// elsewhere that keeps blank text still keeps it afterwards.
TEST(Xml2DocumentTest, ToStringLeavesTheParserDefaultsAlone) {
  // xmlKeepBlanksDefault sets a process-wide default and returns the previous one. The last call
  // restores that default and must get back 1, showing ToString left the setting alone.
  const int before = xmlKeepBlanksDefault(1);
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<config>\n  <a>1</a>\n</config>", true));
  EXPECT_EQ(document.ToString(true), "<?xml version=\"1.0\"?>\n<config>\n  <a>1</a>\n</config>\n");
  EXPECT_EQ(xmlKeepBlanksDefault(before), 1);
}

// Signatures digest ToString: a document must serialise alike whether it was
// read from its file or carried as text.
TEST(Xml2DocumentTest, FileAndTextLoadsOfTheSameBytesSerialiseAlike) {
  const std::string bodies[] = {
      "<?xml version=\"1.0\"?><a><b>Caf\xC3\xA9</b></a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>Caf\xC3\xA9</b></a>",
      "<a><b>x</b></a>",
  };
  for (const std::string& body : bodies) {
    TempBenchmarkDir dir;
    ASSERT_TRUE(dir.WriteFile("doc.xml", body));
    Xml2Document fromFile;
    ASSERT_TRUE(fromFile.LoadFile(dir.PathText() + "/doc.xml", true));
    Xml2Document fromText;
    ASSERT_TRUE(fromText.LoadString(wxString::FromUTF8(body), true));
    EXPECT_EQ(fromText.ToString(true), fromFile.ToString(true)) << body;
    // Both loads must also report the same encoding.
    EXPECT_EQ(fromText.GetEncoding(), fromFile.GetEncoding()) << body;
  }
}

TEST(Xml2DocumentTest, ADocumentDeclaringLatin1KeepsItsCharacters) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Caf\xE9</a>"));
  Xml2Document fromFile;
  ASSERT_TRUE(fromFile.LoadFile(dir.PathText() + "/latin.xml", true));
  EXPECT_EQ(fromFile.GetEncoding(), "ISO-8859-1");
  // The 0xE9 byte declared as ISO-8859-1 is read as é.
  EXPECT_EQ(fromFile.GetNodeContent("/a"), wxString::FromUTF8("Caf\xC3\xA9"));
  wxString text = fromFile.ToString(true);
  EXPECT_TRUE(text.Contains(wxString::FromUTF8("Caf\xC3\xA9"))) << text;

  Xml2Document fromText;
  ASSERT_TRUE(fromText.LoadString(text, true));
  EXPECT_EQ(fromText.GetNodeContent("/a"), wxString::FromUTF8("Caf\xC3\xA9"));
  // Reparsing the serialised text must give the same output again.
  EXPECT_EQ(fromText.ToString(true), text);
}

struct BadInputCase {
  const char* name;
  std::string text;
  const char* logged;
};

TEST(Xml2DocumentTest, BadInputFailsWithALogLineAndLeavesNoDocument) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("secret.txt", "SECRET-MARKER"));
  std::string secret = dir.File("secret.txt");
  // Each input is tried from text and from a file. Any document type declaration is refused, so
  // neither the external entity nor the DTD references are read.
  const BadInputCase cases[] = {
      {"malformed", "<a><b></a>", "unable to parse"},
      {"empty", "", "unable to parse"},
      {"two roots", "<a/><b/>", "unable to parse"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>", "encoding"},
      {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>&e;</a>",
       "document type declarations are not accepted"},
      {"external DTD", "<!DOCTYPE a SYSTEM \"" + secret + "\"><a/>", "document type declarations are not accepted"},
      {"network DTD", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a/>",
       "document type declarations are not accepted"},
      {"entity expansion", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;\">]><a>&y;</a>",
       "document type declarations are not accepted"},
  };
  for (const BadInputCase& c : cases) {
    for (bool fromFile : {false, true}) {
      CapturingLog log;
      Xml2Document document;
      if (fromFile) {
        ASSERT_TRUE(dir.WriteFile("bad.xml", c.text));
        EXPECT_FALSE(document.LoadFile(dir.PathText() + "/bad.xml", true)) << c.name;
      } else {
        EXPECT_FALSE(document.LoadString(wxString::FromUTF8(c.text), true)) << c.name;
      }
      // After a failed load the document must stay empty: no root, empty output, no node creation,
      // and Save returns -1.
      EXPECT_FALSE(document.IsValid()) << c.name;
      EXPECT_FALSE(document.GetRoot().IsValid()) << c.name;
      EXPECT_EQ(document.ToString(true), "") << c.name;
      EXPECT_FALSE(document.CreateNode("/a/b")) << c.name;
      EXPECT_EQ(document.Save(dir.PathText() + "/out.xml"), -1) << c.name;
      EXPECT_TRUE(log.Contains(fromFile ? "Xml2Document::LoadFile: " : "Xml2Document::LoadString: ")) << c.name;
      EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
      // The marker file's content must never appear in the log, which shows the referenced file
      // was not read.
      EXPECT_FALSE(log.Contains("SECRET-MARKER")) << c.name;
    }
  }
}

TEST(Xml2DocumentTest, AMissingFileFailsWithItsName) {
  CapturingLog log;
  Xml2Document document;
  EXPECT_FALSE(document.LoadFile("/nonexistent/folder/doc.xml", true));
  EXPECT_TRUE(log.Contains("Xml2Document::LoadFile: unable to parse /nonexistent/folder/doc.xml")) << log.Dump();
}

TEST(Xml2DocumentTest, SaveReplacesTheFileWholeAndFailsCleanly) {
  TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("doc.xml", "old content"));
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a><b>1</b></a>", true));
  int written = document.Save(dir.PathText() + "/doc.xml");
  // Save returns the number of bytes written, which equals the file's new size.
  EXPECT_EQ(written, static_cast<int>(dir.ReadFile("doc.xml").size()));
  EXPECT_EQ(dir.ReadFile("doc.xml"), "<?xml version=\"1.0\"?>\n<a>\n  <b>1</b>\n</a>\n");

  CapturingLog log;
  EXPECT_EQ(document.Save(dir.PathText() + "/missing/doc.xml"), -1);
  EXPECT_TRUE(log.Contains("Xml2Document::Save: unable to write")) << log.Dump();
  document.SetEncoding("no-such-encoding");
  // An unknown encoding makes Save fail, and the file written earlier must keep its content.
  EXPECT_EQ(document.Save(dir.PathText() + "/doc.xml"), -1);
  EXPECT_EQ(dir.ReadFile("doc.xml"), "<?xml version=\"1.0\"?>\n<a>\n  <b>1</b>\n</a>\n") << "old file kept";
}

TEST(Xml2DocumentTest, SetRootHandsBackTheOldRootAndVersionIsWritten) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<old><x/></old>", true));
  // SetRoot hands back the old root as an owning pointer, so the replaced tree stays reachable.
  XmlNodePtr previous = document.SetRoot(Xml2Node::CreateElement(document, "new"));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(Xml2Node(previous.get()).GetName(), "old");
  document.SetVersion("1.1");
  EXPECT_EQ(document.ToString(false), "<?xml version=\"1.1\"?>\n<new/>\n");
}

}  // namespace
