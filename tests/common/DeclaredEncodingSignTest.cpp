// Signing and checking of documents that declare an encoding other than
// UTF-8, read from a file in that encoding or from a text that only declares
// it. The digest must be that of the document's whole serialised text: never
// of an empty or partial one, whose digest anybody could write without the
// key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ConfigFile.h"
#include "common/Crypto.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

const wxString kKey = "00112233445566778899aabbccddeeff";
// SHA-1 of nothing: what a digest over an empty serialisation comes to.
const char kDigestOfNothing[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

enum class Bytes { kUtf16LeBom, kUtf16Le, kUtf16Be, kUtf32Be, kIso2022Jp, kLatin1 };

struct Encoding {
  const char* name;      // as the declaration names it
  Bytes bytes;           // how the file's bytes are written
  const char* content;   // UTF-8; what the "encrypt" element holds
  // libxml2 cannot read a file in UTF-32: it is refused with a line when
  // loaded, never half read.
  bool readsAsFile;
};

// The text's code points; the tables hold none beyond U+FFFF, so each
// fits one UTF-16 unit.
std::vector<uint32_t> CodePoints(const wxString& text) {
  std::vector<uint32_t> points;
  for (const wxUniChar c : text) points.push_back(c.GetValue());
  return points;
}

std::string Encode(const wxString& text, Bytes bytes) {
  std::string out;
  auto unit16 = [&out](uint32_t c, bool little) {
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>((c >> 8) & 0xFF);
    out += little ? low : high;
    out += little ? high : low;
  };
  switch (bytes) {
    case Bytes::kUtf16LeBom:
      out += "\xFF\xFE";
      for (uint32_t c : CodePoints(text)) unit16(c, true);
      break;
    case Bytes::kUtf16Le:
      for (uint32_t c : CodePoints(text)) unit16(c, true);
      break;
    case Bytes::kUtf16Be:
      for (uint32_t c : CodePoints(text)) unit16(c, false);
      break;
    case Bytes::kUtf32Be:
      for (uint32_t c : CodePoints(text)) {
        unit16(c >> 16, false);
        unit16(c & 0xFFFF, false);
      }
      break;
    case Bytes::kLatin1:
      for (uint32_t c : CodePoints(text)) out += static_cast<char>(c);
      break;
    case Bytes::kIso2022Jp:
      // ASCII stays; the one Japanese word of the content is written in
      // JIS X 0208 between its escapes.
      out = std::string(text.utf8_str());
      {
        const std::string word = "\xE6\x97\xA5\xE6\x9C\xAC";  // two kanji: "Japan"
        const std::string jis = "\x1B$BF|K\\\x1B(B";
        const size_t at = out.find(word);
        if (at != std::string::npos) out.replace(at, word.size(), jis);
      }
      break;
  }
  return out;
}

const Encoding kEncodings[] = {
    {"UTF-16", Bytes::kUtf16LeBom, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true},
    {"UTF-16", Bytes::kUtf16Le, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true},
    {"UTF-16BE", Bytes::kUtf16Be, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true},
    {"UTF-32", Bytes::kUtf32Be, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", false},
    {"ISO-2022-JP", Bytes::kIso2022Jp, "data \xE6\x97\xA5\xE6\x9C\xAC", true},
    {"ISO-8859-1", Bytes::kLatin1, "caf\xC3\xA9", true},
};

wxString DocumentText(const Encoding& encoding, const wxString& signature) {
  return wxString::Format("<?xml version=\"1.0\" encoding=\"%s\"?>\n<state>\n  <encrypt>%s</encrypt>\n"
                          "  <signature>%s</signature>\n</state>\n",
                          encoding.name, wxString::FromUTF8(encoding.content), signature);
}

struct Source {
  const char* name;
  bool fromFile;
};
const Source kSources[] = {{"file", true}, {"text", false}};

std::string CaseName(const Encoding& encoding, const Source& source) {
  static const char* kBytes[] = {"with BOM", "no BOM", "big-endian", "big-endian", "escapes", "Latin-1"};
  return std::string(encoding.name) + " (" + kBytes[static_cast<int>(encoding.bytes)] + "), " + source.name;
}

// Loads the document as its reader would: a file in its own bytes, or a
// text that only declares the encoding.
bool LoadCase(ConfigFile& file, const TempBenchmarkDir& dir, const Encoding& encoding, const Source& source,
              const wxString& signature) {
  const wxString text = DocumentText(encoding, signature);
  if (!source.fromFile) return file.Load(text, "state");
  if (!dir.WriteFile("case.xml", Encode(text, encoding.bytes))) return false;
  return file.Read(dir.PathText() + "/case.xml", "state");
}

wxString SignatureText(ConfigFile& file) {
  return file.GetDocument()->GetRoot().FindChildElement("signature").GetContent();
}

// A fixed signature, the digest of nothing, passes for no document whatever
// it declares.
TEST(DeclaredEncodingSignTest, TheDigestOfNothingIsNeverAccepted) {
  TempBenchmarkDir dir;
  for (const Encoding& encoding : kEncodings) {
    for (const Source& source : kSources) {
      const std::string name = CaseName(encoding, source);
      ConfigFile file;
      CapturingLog log;
      if (source.fromFile && !encoding.readsAsFile) {
        EXPECT_FALSE(LoadCase(file, dir, encoding, source, kDigestOfNothing)) << name;
        EXPECT_TRUE(log.Contains("Xml2Document::LoadFile: unable to parse")) << name << log.Dump();
        continue;
      }
      ASSERT_TRUE(LoadCase(file, dir, encoding, source, kDigestOfNothing)) << name;
      EXPECT_FALSE(file.CheckSig(kKey, "")) << name;
      EXPECT_TRUE(log.Contains("config file signature failed")) << name << log.Dump();
    }
  }
}

// Signing works over the document's whole text, in its own encoding: the
// digest is that of the text ToString gives (with K in place), the text
// holds every character, and the signed document checks, also once saved
// and read back.
TEST(DeclaredEncodingSignTest, SignsAndChecksOverTheWholeText) {
  TempBenchmarkDir dir;
  uint8_t key[AES_KEY_BYTES];
  ASSERT_TRUE(DeriveKey(kKey, key));
  const wxString derived = BytesToHex(key, sizeof key);
  for (const Encoding& encoding : kEncodings) {
    for (const Source& source : kSources) {
      const std::string name = CaseName(encoding, source);
      if (source.fromFile && !encoding.readsAsFile) continue;
      ConfigFile file;
      ASSERT_TRUE(LoadCase(file, dir, encoding, source, "x")) << name;
      ASSERT_TRUE(file.Sign(kKey, "")) << name;
      const wxString digest = SignatureText(file);
      EXPECT_NE(digest, kDigestOfNothing) << name;
      EXPECT_TRUE(file.CheckSig(kKey, "")) << name;

      // The digest input: the whole text with K in the signature element.
      file.GetDocument()->GetRoot().FindChildElement("signature").SetContent(derived);
      const wxString whole = file.GetDocument()->ToString(true);
      file.GetDocument()->GetRoot().FindChildElement("signature").SetContent(digest);
      EXPECT_TRUE(whole.Contains(wxString::FromUTF8(encoding.content))) << name << ":\n" << whole;
      EXPECT_TRUE(whole.Contains(wxString("encoding=\"") + encoding.name + "\"")) << name << ":\n" << whole;
      EXPECT_EQ(HashString(whole), digest) << name;

      ASSERT_TRUE(file.Save(dir.PathText() + "/signed.xml")) << name;
      if (!encoding.readsAsFile) continue;
      ConfigFile reread;
      ASSERT_TRUE(reread.Read(dir.PathText() + "/signed.xml", "state")) << name;
      EXPECT_TRUE(reread.CheckSig(kKey, "")) << name << ": the saved file checks";
      EXPECT_EQ(SignatureText(reread), digest) << name;
    }
  }
}

// A document whose serialisation cannot be made whole is neither signed nor
// checked: one clear line says why, and nothing of the digest of an empty
// or cut text is accepted or written.
TEST(DeclaredEncodingSignTest, ASerialisationThatFailsIsRefused) {
  struct Case {
    const char* name;
    const char* declared;
    const char* held;  // set after the load; "" keeps the declared one
  };
  const Case cases[] = {
      // libxml2 writes no byte in it.
      {"an encoding no converter knows", "ISO-8859-1", "X-NO-SUCH-ENCODING"},
      // libxml2 writes it but cannot read it back.
      {"an encoding that only writes", "HTML", ""},
  };
  for (const Case& c : cases) {
    const wxString text = wxString::Format(
        "<?xml version=\"1.0\" encoding=\"%s\"?>\n<state>\n  <encrypt>a</encrypt>\n"
        "  <signature>%s</signature>\n</state>\n",
        c.declared, kDigestOfNothing);
    for (const bool sign : {false, true}) {
      ConfigFile file;
      ASSERT_TRUE(file.Load(text, "state")) << c.name;
      if (*c.held != '\0') file.GetDocument()->SetEncoding(c.held);
      CapturingLog log;
      if (sign) {
        EXPECT_FALSE(file.Sign(kKey, "")) << c.name;
        EXPECT_EQ(log.Count("Xml2Document::Sign: cannot serialise the signed node whole"), 1) << c.name << log.Dump();
        EXPECT_FALSE(file.GetDocument()->GetRoot().FindChildElement("signature").IsValid())
            << c.name << ": no signature is left to pass for one";
      } else {
        EXPECT_FALSE(file.CheckSig(kKey, "")) << c.name;
        EXPECT_EQ(log.Count("Xml2Document::CheckSignature: the document cannot be serialised whole"), 1)
            << c.name << log.Dump();
        EXPECT_EQ(log.Count("unable to serialise the document"), 0) << c.name << ": one warning, not two";
      }
    }
  }
}

}  // namespace
