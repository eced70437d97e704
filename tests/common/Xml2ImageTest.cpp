/*
 * Checks the conversion between wxImage and the bitmap XML document that Xml2Document builds.
 * FromImage writes a bitmap root with width, height, datasize and base64 data children, and
 * ToImage reads them back. The tests expect ToImage to return an invalid image, and to log why,
 * when any of these elements is missing or disagrees with the others or with the decoded JPEG.
 * Each damaged document is made by serialising a good one, editing a single element and reloading
 * it, so every case starts from the same valid document.
 */
#include <gtest/gtest.h>
#include <wx/base64.h>

#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"

namespace {

using testing_support::CapturingLog;

// Shared log text for every kind of bad data, as opposed to a missing element, which has its own
// message.
const char kDecodeFailure[] = "XmlDocument::ToImage() error decoding image data";

// Fills each channel from its own formula, so the pixels are not all alike. For x = 40, y = 10 the
// pixel is (280 % 256, 50, 50), which is (24, 50, 50).
wxImage TestImage(int width, int height) {
  wxImage image(width, height);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) image.SetRGB(x, y, x * 7 % 256, y * 5 % 256, (x + y) % 256);
  return image;
}

// A bitmap document with one element's text replaced.
wxString Tampered(const Xml2Document& original, const wxString& path, const wxString& text) {
  // Serialising and reloading gives a copy whose edits leave the original untouched. The path must
  // name an existing element.
  Xml2Document copy;
  EXPECT_TRUE(copy.LoadString(original.ToString(true), true));
  Xml2Node node = copy.FindNode(path);
  // The text "<remove>" deletes the element instead of becoming its content.
  if (text.IsSameAs("<remove>")) {
    node.GetParent().RemoveChild(node);
  } else {
    node.SetContent(text);
  }
  return copy.ToString(true);
}

TEST(Xml2ImageTest, AnImageComesBackWithItsSize) {
  Xml2Document document;
  ASSERT_TRUE(document.FromImage(TestImage(64, 48), true));
  EXPECT_EQ(document.GetRoot().GetName(), "bitmap");
  // A document built from an image is expected to carry no encoding declaration.
  EXPECT_EQ(document.GetEncoding(), "");
  wxString text = document.ToString(true);
  EXPECT_TRUE(text.StartsWith("<?xml version=\"1.0\"?>\n<bitmap>\n  <data><![CDATA[/9j/")) << text.Left(80);
  EXPECT_EQ(document.GetNodeContent("/bitmap/width"), "64");
  EXPECT_EQ(document.GetNodeContent("/bitmap/height"), "48");
  long size = 0;
  ASSERT_TRUE(document.GetNodeContent("/bitmap/datasize").ToLong(&size));
  // The datasize element must equal the number of bytes the base64 data decodes to.
  EXPECT_EQ(wxBase64Decode(document.GetNodeContent("/bitmap/data")).GetDataLen(), static_cast<size_t>(size));

  // Reloading from text makes ToImage work on a parsed document, not on the tree that FromImage
  // built.
  Xml2Document carried;
  ASSERT_TRUE(carried.LoadString(text, true));
  wxImage image = carried.ToImage();
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), 64);
  EXPECT_EQ(image.GetHeight(), 48);
}

struct TamperCase {
  const char* name;
  const char* path;
  wxString text;
  const char* logged;
};

TEST(Xml2ImageTest, DamagedOrHostileDocumentsGiveNoImage) {
  Xml2Document document;
  ASSERT_TRUE(document.FromImage(TestImage(32, 16), true));
  long size = 0;
  ASSERT_TRUE(document.GetNodeContent("/bitmap/datasize").ToLong(&size));
  wxString data = document.GetNodeContent("/bitmap/data");
  // Each case edits one element. A null logged text means the image must still come back. Datasize
  // one more or one less, and a width of 31, are refused, so sizes must match exactly.
  const TamperCase cases[] = {
      {"datasize one more", "/bitmap/datasize", wxString::Format("%ld", size + 1), kDecodeFailure},
      {"datasize one less", "/bitmap/datasize", wxString::Format("%ld", size - 1), kDecodeFailure},
      {"datasize of gigabytes", "/bitmap/datasize", "999999999999", kDecodeFailure},
      {"negative datasize", "/bitmap/datasize", "-1", kDecodeFailure},
      {"datasize not a number", "/bitmap/datasize", "many", kDecodeFailure},
      {"absurd width", "/bitmap/width", "1000000", kDecodeFailure},
      {"width that does not match", "/bitmap/width", "31", kDecodeFailure},
      {"zero height", "/bitmap/height", "0", kDecodeFailure},
      {"character outside base64", "/bitmap/data", "*" + data.Mid(1), kDecodeFailure},
      {"bytes that are no JPEG", "/bitmap/data", wxBase64Encode("not a jpeg at all", 17), kDecodeFailure},
      {"trailing white space is fine", "/bitmap/data", data + "\n  ", nullptr},
      {"no width", "/bitmap/width", "<remove>", "XmlDocument::ToImage() width element missing"},
      {"no height", "/bitmap/height", "<remove>", "XmlDocument::ToImage() height element missing"},
      {"no datasize", "/bitmap/datasize", "<remove>", "XmlDocument::ToImage() datasize element missing"},
      {"no data", "/bitmap/data", "<remove>", "XmlDocument::ToImage() data element missing"},
  };
  for (const TamperCase& c : cases) {
    Xml2Document tampered;
    ASSERT_TRUE(tampered.LoadString(Tampered(document, c.path, c.text), true)) << c.name;
    // The log starts after the load, so it holds only what ToImage reports.
    CapturingLog log;
    wxImage image = tampered.ToImage();
    if (c.logged == nullptr) {
      EXPECT_TRUE(image.IsOk()) << c.name << "\n" << log.Dump();
      continue;
    }
    EXPECT_FALSE(image.IsOk()) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
  }
}

// A JPEG whose frame header claims 65535 x 65535 pixels, with stored sizes
// that agree: it must be refused before anything of that size is made.
TEST(Xml2ImageTest, AJpegClaimingAHugeFrameIsRefusedBeforeDecoding) {
  Xml2Document document;
  ASSERT_TRUE(document.FromImage(TestImage(8, 8), true));
  wxMemoryBuffer jpeg = wxBase64Decode(document.GetNodeContent("/bitmap/data"));
  auto* bytes = static_cast<unsigned char*>(jpeg.GetData());
  bool patched = false;
  // Starting at 2 skips the marker that opens the file, and the bound keeps bytes[i + 8] in range.
  // After the frame-header marker come a two-byte length and a precision byte, then the 16-bit
  // height and width. Setting all four bytes to 0xFF makes both 65535.
  for (size_t i = 2; i + 9 < jpeg.GetDataLen() && !patched; ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = bytes[i + 6] = bytes[i + 7] = bytes[i + 8] = 0xFF;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  // Both stored sizes are set to 65535 so that they agree with the patched frame header. Only the
  // JPEG's own claim is left to be refused.
  wxString text = Tampered(document, "/bitmap/width", "65535");
  Xml2Document step;
  ASSERT_TRUE(step.LoadString(text, true));
  text = Tampered(step, "/bitmap/height", "65535");
  ASSERT_TRUE(step.LoadString(text, true));
  // The old data is cleared and then replaced by a CDATA section holding the patched JPEG in
  // base64.
  step.FindNode("/bitmap/data").SetContent("");
  step.FindNode("/bitmap/data").AddCData(wxBase64Encode(jpeg.GetData(), jpeg.GetDataLen()));
  CapturingLog log;
  EXPECT_FALSE(step.ToImage().IsOk());
  EXPECT_TRUE(log.Contains(kDecodeFailure)) << log.Dump();
}

TEST(Xml2ImageTest, AnInvalidImageIsRefusedAndTheDocumentKept) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<keep/>", true));
  CapturingLog log;
  // A default-constructed wxImage is not OK, so FromImage must fail and leave the loaded document
  // as it was.
  EXPECT_FALSE(document.FromImage(wxImage(), true));
  EXPECT_TRUE(log.Contains("Xml2Document::FromImage: ")) << log.Dump();
  EXPECT_EQ(document.GetRoot().GetName(), "keep");
}

}  // namespace
