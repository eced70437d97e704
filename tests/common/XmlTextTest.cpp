/*
 * Tests the text conversions between wxString and the UTF-8 bytes handed to libxml2. It also tests
 * the handler that joins libxml2's error pieces into log lines, and DecodeSerialisation, which
 * turns a serialised document in a named encoding back into text. Conversion for XML replaces
 * characters that XML cannot hold with U+FFFD. Decoding replaces each bad byte. The error handler
 * buffers pieces until a line feed and caps their length.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/XmlText.h"
#include "tests/support/CapturingLog.h"

namespace {

struct ConversionCase {
  const char* name;
  wxString text;
  std::string expected;
};

TEST(XmlTextTest, ToXmlStringIsUtf8WithForbiddenCharactersReplaced) {
  // U+FFFD comes out as its three UTF-8 bytes. Escape, NUL, U+FFFE and a lone surrogate each
  // become one such character. Markup characters are not escaped by this conversion.
  const ConversionCase cases[] = {
      {"plain ASCII", "abc", "abc"},
      {"markup characters stay as they are", "R&D <a> \"q\"", "R&D <a> \"q\""},
      {"tab, line feed and carriage return are allowed", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"non-ASCII as UTF-8", wxString::FromUTF8("Caf\xC3\xA9"), "Caf\xC3\xA9"},
      {"beyond U+FFFF", wxString(wxUniChar(0x1F600)), "\xF0\x9F\x98\x80"},
      {"escape character", wxString("a") + wxUniChar(0x1B) + "b", "a\xEF\xBF\xBD" "b"},
      {"NUL", wxString("a") + wxUniChar(0) + "b", "a\xEF\xBF\xBD" "b"},
      {"U+FFFE", wxString(wxUniChar(0xFFFE)), "\xEF\xBF\xBD"},
      {"lone surrogate", wxString(wxUniChar(0xD800)), "\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const ConversionCase& c : cases) EXPECT_EQ(ToXmlString(c.text), c.expected) << c.name;
}

TEST(XmlTextTest, ToCStringKeepsControlCharactersAndSurvivesLoneSurrogates) {
  // Unlike ToXmlString, ToCString keeps a control character as it is, yet a lone surrogate still
  // becomes U+FFFD.
  EXPECT_EQ(ToCString(wxString("a") + wxUniChar(0x1B)), "a\x1B");
  EXPECT_EQ(ToCString(wxString("ok") + wxUniChar(0xDC00)), "ok\xEF\xBF\xBD");
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  wxString expected;
};

TEST(XmlTextTest, FromCStringDecodesUtf8AndReplacesBadBytesOnly) {
  const wxString replacement(wxUniChar(0xFFFD));
  // Every bad byte gives its own U+FFFD. An overlong two-byte form gives two, a three-byte encoded
  // surrogate gives three, and a three-byte character cut after two bytes gives two.
  const DecodeCase cases[] = {
      {"valid", "Caf\xC3\xA9", wxString::FromUTF8("Caf\xC3\xA9")},
      {"stray continuation byte", "a\x80" "b", "a" + replacement + "b"},
      {"Latin-1 byte", "Caf\xE9", "Caf" + replacement},
      {"truncated sequence at the end", "x\xE2\x82", "x" + replacement + replacement},
      {"overlong form", "\xC0\xAF", replacement + replacement},
      {"encoded surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(FromCString(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
  EXPECT_EQ(FromCString(static_cast<const char*>(nullptr)), "");
  // A long text is decoded a piece at a time: characters of every length and
  // bad bytes fall on the pieces' edges too.
  std::string bytes;
  wxString expected;
  // Each repetition is 11 bytes long (1, 2, 3 and 4 for the characters plus 1 stray byte), so
  // 33000 bytes in all. Every kind of boundary therefore falls on the edge of a fixed-size piece
  // somewhere.
  for (int i = 0; i < 3000; ++i) {
    bytes += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80";
    expected += "a" + wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") + replacement;
  }
  EXPECT_EQ(FromCString(bytes.data(), bytes.size()), expected);
}

TEST(XmlTextTest, ErrorPiecesBecomeOneVerboseLineWithoutLineFeed) {
  testing_support::CapturingLog log;
  // Pieces arrive as printf-style formats with arguments. Nothing is logged until a piece ends in
  // a line feed.
  XmlGenericErrorHandler(nullptr, "Entity: line %d: ", 3);
  XmlGenericErrorHandler(nullptr, "%s", "parser error : ");
  EXPECT_TRUE(log.Lines().empty());
  XmlGenericErrorHandler(nullptr, "%s\n", "Opening and ending tag mismatch");
  ASSERT_EQ(log.Lines().size(), 1u) << log.Dump();
  // Parser messages are logged at info level.
  EXPECT_EQ(log.Lines()[0].level, wxLOG_Info);
  EXPECT_EQ(log.Lines()[0].text, "Entity: line 3: parser error : Opening and ending tag mismatch");
}

TEST(XmlTextTest, AnOverlongPieceIsCutAndAnEndlessLineIsFlushed) {
  testing_support::CapturingLog log;
  std::string longPiece(6000, 'x');
  XmlGenericErrorHandler(nullptr, "%s", longPiece.c_str());
  XmlGenericErrorHandler(nullptr, "\n");
  ASSERT_EQ(log.Lines().size(), 1u);
  // The 6000-character piece is cut, and the logged line holds 4999 characters.
  EXPECT_EQ(log.Lines()[0].text.length(), 4999u);

  log.Clear();
  // Twenty such pieces with no line feed must push out a line on their own.
  for (int i = 0; i < 20; ++i) XmlGenericErrorHandler(nullptr, "%s", longPiece.c_str());
  EXPECT_FALSE(log.Lines().empty()) << "a line without end must not grow for ever";
  // Ends the pending line, so nothing stays buffered for a later call.
  XmlGenericErrorHandler(nullptr, "\n");
}

// What signing digests comes back whole or not at all.
TEST(XmlTextTest, DecodeSerialisationIsWholeOrNothing) {
  // Decoding fails on a byte or UTF-16 unit left incomplete, on a lone surrogate, on an unknown
  // encoding, on one libxml2 can only write, and on empty input. With a byte-order mark, UTF-16
  // input keeps the mark as a character at the start of the text.
  const struct {
    const char* name;
    std::string bytes;
    const char* encoding;
    bool decodes;
    const char* text;  // UTF-8, when it decodes
  } cases[] = {
      {"UTF-8", "<a>caf\xC3\xA9</a>", "UTF-8", true, "<a>caf\xC3\xA9</a>"},
      {"UTF-8 by no name", "<a/>", "", true, "<a/>"},
      {"UTF-8 with a stray byte", "<a>caf\xE9</a>", "UTF-8", false, ""},
      {"UTF-8 cut inside a character", "<a>caf\xC3", "UTF-8", false, ""},
      {"UTF-16 with its byte-order mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "UTF-16", true,
       "\xEF\xBB\xBF<a/>"},
      {"UTF-16 cut inside a unit", std::string("\xFF\xFE<\0a\0/\0>", 9), "UTF-16", false, ""},
      {"UTF-16BE", std::string("\0<\0a\0/\0>", 8), "UTF-16BE", true, "<a/>"},
      {"UTF-16 with a lone surrogate", std::string("<\0\x00\xD8>\0", 6), "UTF-16LE", false, ""},
      {"ISO-8859-1", "<a>caf\xE9</a>", "ISO-8859-1", true, "<a>caf\xC3\xA9</a>"},
      {"ISO-2022-JP", "<a>\x1B$BF|K\\\x1B(B</a>", "ISO-2022-JP", true, "<a>\xE6\x97\xA5\xE6\x9C\xAC</a>"},
      {"an encoding nobody knows", "<a/>", "X-NO-SUCH-ENCODING", false, ""},
      {"an encoding libxml2 only writes", "<a/>", "HTML", false, ""},
      {"no bytes", "", "UTF-16", false, ""},
  };
  for (const auto& c : cases) {
    wxString text = "untouched";
    EXPECT_EQ(DecodeSerialisation(c.bytes.data(), c.bytes.size(), c.encoding, text), c.decodes) << c.name;
    // On failure the output must stay as it was, so half-decoded text never reaches a digest.
    EXPECT_EQ(text, c.decodes ? wxString::FromUTF8(c.text) : wxString("untouched")) << c.name;
  }
}

}  // namespace
