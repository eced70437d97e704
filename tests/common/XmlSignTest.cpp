/*
 * Tests Xml2Document::Sign and CheckSignature. Signing appends a signature element as the last
 * child of the root, or of the element at a path, and fills it with a 40-character hex digest of
 * the serialised text taken while the derived key K stands in that element. The helpers build
 * signed texts, cut out the signature element or its digest, and edit texts so that CheckSignature
 * can be tried on altered documents. The cases pin exact digests, show which edits break a
 * signature and which do not, and check that neither signing, checking nor failing leaves K, extra
 * signatures or other changes in the document.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ConfigFile.h"
#include "common/Crypto.h"
#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

// These are two distinct key texts. kOtherKey appears only where a mismatch is wanted.
const wxString kKey = "00112233445566778899aabbccddeeff";
const wxString kOtherKey = "ffeeddccbbaa99887766554433221100";

// K: what the signature element holds while the digest is made.
wxString DerivedKeyText(const wxString& keyText) {
  // DeriveKey fills AES_KEY_BYTES bytes from the key text. BytesToHex renders them in the
  // lower-case form that the digest test below expects.
  uint8_t key[AES_KEY_BYTES];
  EXPECT_TRUE(DeriveKey(keyText, key));
  return BytesToHex(key, sizeof key);
}

// This scenario has no namespace and is signed at its root. Its line breaks and indentation let
// one case remove the white space between elements.
const wxString kScenario =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<scenario version=\"2\">\n"
    "  <name>Office</name>\n"
    "  <timeout>600</timeout>\n"
    "  <scripts><script idle=\"5\">run.sh</script></scripts>\n"
    "</scenario>\n";

// The results document is in the system namespace and signed only at /results/data, so sysinfo
// lies outside what the signature covers.
wxString ResultsText() {
  return wxString::Format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<results xmlns=\"%s\">\n"
      "  <data>\n"
      "    <version>1.0.2.128</version>\n"
      "    <score kind=\"overall\">123.45</score>\n"
      "  </data>\n"
      "  <sysinfo><cpu>Some CPU</cpu></sysinfo>\n"
      "</results>\n",
      kSystemNamespaceUri);
}

std::unique_ptr<Xml2Document> Parsed(const wxString& text) {
  auto document = std::make_unique<Xml2Document>();
  // EXPECT rather than ASSERT: a failed load is reported with its text, and the caller still gets
  // a document to run its own checks on.
  EXPECT_TRUE(document->LoadString(text, true)) << text;
  return document;
}

// The document signed with kKey, as its file would read.
wxString SignedText(const wxString& text, const wxString& path) {
  auto document = Parsed(text);
  EXPECT_TRUE(document->Sign(kKey, path));
  return document->ToString(true);
}

wxString Replaced(wxString text, const wxString& from, const wxString& to) {
  // A fragment that is absent fails the test, so an edit that changes nothing cannot pass as an
  // altered case.
  EXPECT_TRUE(text.Contains(from)) << "missing: " << from;
  // The false argument replaces only the first occurrence.
  text.Replace(from, to, false);
  return text;
}

// The whole signature element of a signed text.
wxString SignatureElement(const wxString& text) {
  const int start = text.Find("<signature>");
  const int end = text.Find("</signature>");
  EXPECT_TRUE(start >= 0 && end > start) << text;
  // 12 is the length of "</signature>", so the cut includes the closing tag. For example, start
  // 100 and end 150 give Mid(100, 62), which ends just after that tag.
  return text.Mid(start, end - start + 12);
}

int Occurrences(const wxString& text, const wxString& fragment) {
  int count = 0;
  // Searching again from one past each match also counts matches that overlap.
  for (size_t at = text.find(fragment); at != wxString::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

// 11 skips "<signature>". The next 40 characters are the hex digest.
wxString Digest(const wxString& text) { return SignatureElement(text).Mid(11, 40); }

// Digests computed independently: SHA-1 over the UTF-16LE form of the
// formatted text below, with K = 87100024b6bf6558c7077058aa18cf92 (the key
// derived from kKey) in place of the digest.
TEST(XmlSignTest, DigestIsOfTheFormattedTextHoldingK) {
  // This pins the premise of the digests below. If key derivation changed, this line would fail
  // before the digest comparisons do.
  EXPECT_EQ(DerivedKeyText(kKey), "87100024b6bf6558c7077058aa18cf92");
  struct Case {
    const char* name;
    wxString text;
    wxString path;
    const char* digest;
  };
  const Case cases[] = {
      // The whole document with its declaration:
      // <?xml version="1.0" encoding="UTF-8"?>\n<state>\n  <x>1</x>\n  <signature>K</signature>\n</state>\n
      {"root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><state><x>1</x></state>", "",
       "1e69749945c6729d37194b7cc252096153550651"},
      // The signed element alone:
      // <data>\n  <version>1.0.2.128</version>\n  <signature>K</signature>\n</data>
      {"element", wxString::Format("<results xmlns=\"%s\"><data><version>1.0.2.128</version></data></results>",
                                   kSystemNamespaceUri),
       "/results/data", "96cf1c2f2f6eba5cb121c73a85116ccd1108ad27"},
  };
  for (const Case& c : cases) {
    auto document = Parsed(c.text);
    ASSERT_TRUE(document->Sign(kKey, c.path)) << c.name;
    EXPECT_EQ(Digest(document->ToString(true)), c.digest) << c.name;
  }
}

// The digest is that of the text ToString or NodeToString makes with K in
// place, whatever the characters and the declared encoding.
TEST(XmlSignTest, DigestMatchesTheSerialisedText) {
  // The text holds ready-made entities, non-ASCII characters of two, three and four UTF-8 bytes,
  // and a CDATA section. The hashed text must therefore carry escapes and characters that need
  // surrogate pairs.
  const wxString odd = wxString::FromUTF8("R&amp;D &lt;\xC3\xA9t\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80<![CDATA[<x>]]>");
  struct Case {
    const char* name;
    wxString text;
    wxString path;
  };
  const Case cases[] = {
      {"non-ASCII, UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s><x a=\"&#233;\">" + odd + "</x></s>", ""},
      {"no declaration", "<s><x>" + odd + "</x></s>", ""},
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><s><x>" + odd + "</x></s>", ""},
      {"element", wxString::Format("<results xmlns=\"%s\"><data><v>", kSystemNamespaceUri) + odd +
                      "</v></data></results>",
       "/results/data"},
  };
  for (const Case& c : cases) {
    auto document = Parsed(c.text);
    ASSERT_TRUE(document->Sign(kKey, c.path)) << c.name;
    // Sign leaves the signature as the last child, so the loop walks to it. Its content is the
    // digest, and swapping K back in rebuilds the text that was hashed.
    const Xml2Node signedNode = c.path.empty() ? document->GetRoot() : document->FindNode(c.path);
    Xml2Node signature = signedNode.GetFirstChild();
    while (signature.GetNext().IsValid()) signature = signature.GetNext();
    const wxString digest = signature.GetContent();
    signature.SetContent(DerivedKeyText(kKey));
    // For a path, only the element's own serialised text is hashed, without any declaration. That
    // is why NodeToString is used there.
    const wxString text = c.path.empty() ? document->ToString(true) : document->NodeToString(signedNode);
    // Matching HashString ties the digest to text that anyone holding the file and the key can
    // rebuild.
    EXPECT_EQ(HashString(text), digest) << c.name;
  }
}

// Each case parses a signed and possibly edited text, then checks it with the given key and path.
// passes is what CheckSignature must return.
TEST(XmlSignTest, CheckAfterMutation) {
  const wxString scenario = SignedText(kScenario, "");
  const wxString results = SignedText(ResultsText(), "/results/data");
  struct Case {
    const char* name;
    wxString text;
    wxString path;
    wxString key;
    bool passes;
  };
  // Removing white space between elements still passes, so that white space does not reach the
  // digest. A digest in capitals fails, so the comparison is case-sensitive. Results edits pass
  // only while they stay outside /results/data. Checking the results at the root or at a missing
  // path fails.
  const Case cases[] = {
      {"untouched, same key", scenario, "", kKey, true},
      {"another key", scenario, "", kOtherKey, false},
      {"empty key", scenario, "", "", false},
      {"changed text", Replaced(scenario, "Office", "Offices"), "", kKey, false},
      {"changed attribute", Replaced(scenario, "idle=\"5\"", "idle=\"6\""), "", kKey, false},
      {"added attribute", Replaced(scenario, "<timeout>", "<timeout unit=\"s\">"), "", kKey, false},
      {"added element", Replaced(scenario, "<timeout>", "<extra/><timeout>"), "", kKey, false},
      {"removed element", Replaced(scenario, "<timeout>600</timeout>", ""), "", kKey, false},
      {"renamed element", Replaced(Replaced(scenario, "<name>", "<title>"), "</name>", "</title>"), "", kKey, false},
      {"white space between elements", Replaced(scenario, "\n  <name>", "<name>"), "", kKey, true},
      {"digest in capitals", Replaced(scenario, Digest(scenario), Digest(scenario).Upper()), "", kKey, false},
      {"empty signature element", Replaced(scenario, SignatureElement(scenario), "<signature></signature>"), "",
       kKey, false},
      {"signature holding an element",
       Replaced(scenario, SignatureElement(scenario), "<signature><x/>" + Digest(scenario) + "</signature>"), "",
       kKey, false},
      {"no signature element", Replaced(scenario, SignatureElement(scenario), ""), "", kKey, false},
      {"results untouched", results, "/results/data", kKey, true},
      {"results: text changed outside data", Replaced(results, "Some CPU", "Other CPU"), "/results/data", kKey, true},
      {"results: element added outside data", Replaced(results, "<sysinfo>", "<sysinfo><gpu/>"), "/results/data",
       kKey, true},
      {"results: changed score", Replaced(results, "123.45", "223.45"), "/results/data", kKey, false},
      {"results: changed attribute in data", Replaced(results, "overall", "total"), "/results/data", kKey, false},
      {"results: element added in data", Replaced(results, "<version>", "<extra/><version>"), "/results/data", kKey,
       false},
      {"results: checked at the root", results, "", kKey, false},
      {"results: signed path missing", results, "/results/nothing", kKey, false},
  };
  for (const Case& c : cases) {
    auto document = Parsed(c.text);
    const wxString before = document->ToString(true);
    EXPECT_EQ(document->CheckSignature(c.key, c.path), c.passes) << c.name;
    // A check must leave the document exactly as it was. Otherwise a document that was checked and
    // later saved could carry K or an altered signature.
    EXPECT_EQ(document->ToString(true), before) << c.name << ": checking changed the document";
  }
}

// Re-signing after a change must replace the old signature rather than add another, keep it last,
// and still produce a document that checks.
TEST(XmlSignTest, ResigningLeavesOneSignatureAsLastChild) {
  struct Case {
    const char* name;
    wxString text;
    wxString path;
  };
  const Case cases[] = {
      {"root", kScenario, ""},
      {"results data", ResultsText(), "/results/data"},
  };
  for (const Case& c : cases) {
    auto document = Parsed(SignedText(c.text, c.path));
    Xml2Node signedNode = c.path.empty() ? document->GetRoot() : document->FindNode(c.path);
    // The new child follows the old signature, so that signature is no longer last when Sign runs
    // again.
    signedNode.NewChild("added", "later");
    ASSERT_TRUE(document->Sign(kKey, c.path)) << c.name;
    // Signing twice in a row must also leave exactly one signature.
    ASSERT_TRUE(document->Sign(kKey, c.path)) << c.name;
    int signatures = 0;
    Xml2Node last;
    for (Xml2Node child = signedNode.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
      if (child.GetName() == "signature") ++signatures;
      last = child;
    }
    EXPECT_EQ(signatures, 1) << c.name;
    EXPECT_EQ(last.GetName(), "signature") << c.name;
    // In the results case the signature has to carry data's system namespace.
    EXPECT_EQ(last.GetNamespace(), signedNode.GetNamespace()) << c.name << ": signature in the node's namespace";
    EXPECT_TRUE(document->CheckSignature(kKey, c.path)) << c.name;
  }
}

// K lets anyone sign for that key: it must never reach a file, whatever the
// document held before or however its namespace makes path lookups miss.
TEST(XmlSignTest, DerivedKeyNeverStaysInTheDocument) {
  const wxString k = DerivedKeyText(kKey);
  struct Case {
    const char* name;
    wxString text;
    wxString path;
  };
  // Each document is one Sign might mishandle: duplicate signatures, a signature with element
  // content, or a root whose foreign namespace can make path lookups miss.
  const Case cases[] = {
      {"two signatures", "<state><signature>a</signature><x>1</x><signature>b</signature></state>", ""},
      {"signature with child elements", "<state><signature><y/></signature><x>1</x></state>", ""},
      {"root in a foreign default namespace", "<state xmlns=\"urn:other\"><x>1</x><signature>a</signature></state>",
       ""},
      {"two signatures in results data",
       Replaced(ResultsText(), "<data>", "<data><signature>a</signature><signature>b</signature>"),
       "/results/data"},
  };
  for (const Case& c : cases) {
    auto document = Parsed(c.text);
    ASSERT_TRUE(document->Sign(kKey, c.path)) << c.name;
    const wxString signedText = document->ToString(true);
    EXPECT_FALSE(signedText.Contains(k)) << c.name << ":\n" << signedText;
    EXPECT_EQ(Occurrences(signedText, "<signature"), 1)
        << c.name << ": exactly one signature";
    // Reparsing the saved text shows that the one signature left is valid for the key and path.
    EXPECT_TRUE(Parsed(signedText)->CheckSignature(kKey, c.path)) << c.name;
  }
}

TEST(XmlSignTest, SignFailsCleanly) {
  // Captures the log messages written while this object lives, for the path-not-found check.
  CapturingLog log;
  auto document = Parsed(kScenario);
  const wxString before = document->ToString(true);
  // An empty key text is refused.
  EXPECT_FALSE(document->Sign("", "")) << "empty key text";
  EXPECT_FALSE(document->Sign(kKey, "/scenario/missing"));
  EXPECT_TRUE(log.Contains("Xml2Document::Sign() Cannot find path /scenario/missing")) << log.Dump();
  // Neither refusal leaves a partial signature or any other change in the document.
  EXPECT_EQ(document->ToString(true), before);
}

}  // namespace
