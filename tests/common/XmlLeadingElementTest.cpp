/*
 * Checks XmlLeadingElement, which reads the text of the first element at a fixed namespaced path
 * while looking only at the first bytes of a file. The cases cover elements that a full parse
 * would find, markup that only looks like the element when scanned as bytes, and an element that
 * lies past the byte limit. Every case is written to the same temporary file and read with a limit
 * of 2048 bytes. A last check reads a file that was never written.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/XmlLeadingElement.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// The element is found as a whole parse finds "/a/b/c" in documents whose
// root declares "urn:n" as its default namespace; what only looks like it in
// bytes, or lies beyond the limit, is not taken.
TEST(XmlLeadingElementTest, FindsTheFirstElementAtThePathAsTheParserSeesIt) {
  // The root declares urn:n as its default namespace, so a, b and c built on head are in urn:n
  // unless a case overrides it.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a xmlns=\"urn:n\">";
  // The filler is 4096 bytes, twice the read limit used below, so whatever follows it is out of
  // reach. The last case uses only 1024 of these bytes, so its malformed tail follows the found
  // element by about a kilobyte.
  const std::string filler(4096, 'f');
  // found is what Read must return. value is compared only when found is true.
  const struct {
    const char* name;
    std::string text;
    bool found;
    const char* value;
  } cases[] = {
      {"the element", head + "<b><c>true</c></b></a>", true, "true"},
      {"empty element", head + "<b><c/></b></a>", true, ""},
      {"character references and CDATA", head + "<b><c>t&#114;<![CDATA[ue]]></c></b></a>", true, "true"},
      {"the first of two", head + "<b><c>false</c><c>true</c></b></a>", true, "false"},
      {"after a sibling off the path", head + "<x><c>true</c></x><b><c>false</c></b></a>", true, "false"},
      {"deeper off the path", head + "<b><x><c>true</c></x></b></a>", false, ""},
      {"in a comment", head + "<!-- <b><c>true</c></b> --></a>", false, ""},
      {"in a processing instruction", head + "<?p <b><c>true</c></b>?></a>", false, ""},
      {"another namespace", head + "<b><c xmlns=\"urn:other\">true</c></b></a>", false, ""},
      {"a prefix", head + "<b><p:c xmlns:p=\"urn:n\">true</p:c></b></a>", false, ""},
      {"no namespace", "<a><b><c>true</c></b></a>", false, ""},
      {"a document type", "<!DOCTYPE a [<!ENTITY e \"true\">]><a xmlns=\"urn:n\"><b><c>&e;</c></b></a>", false, ""},
      {"beyond the limit", head + "<b><z>" + filler + "</z><c>true</c></b></a>", false, ""},
      {"broken before it", head + "<b><z></b><c>true</c></b></a>", false, ""},
      {"broken after it, far on", head + "<b><c>true</c><z>" + filler.substr(0, 1024) + "</b>", true, "true"},
  };
  // Every case overwrites file.xml in this one scratch directory.
  testing_support::TempBenchmarkDir dir;
  // The path is given from the root down, one name per level, followed by the namespace each
  // element must be in.
  const XmlLeadingElement element({"a", "b", "c"}, "urn:n");
  for (const auto& c : cases) {
    ASSERT_TRUE(dir.WriteFile("file.xml", c.text)) << c.name;
    // The output is seeded with text, so the empty-element case shows that a find replaces it with
    // "" rather than leaving it as it was.
    wxString value = "unchanged";
    // 2048 is the byte limit. The "beyond the limit" case puts the element after 4096 filler
    // bytes.
    EXPECT_EQ(element.Read(wxString::FromUTF8(dir.File("file.xml")), 2048, value), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  wxString value;
  // A file that does not exist simply yields false.
  EXPECT_FALSE(element.Read(wxString::FromUTF8(dir.File("none.xml")), 2048, value)) << "no file";
}

}  // namespace
