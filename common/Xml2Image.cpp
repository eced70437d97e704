// Image documents: a "bitmap" root with the JPEG bytes in base64 under
// "data", then "width", "height" and "datasize".
#include <cstdint>

#include <wx/base64.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "common/NumberText.h"
#include "common/Xml2Document.h"
#include "common/XmlText.h"

namespace {

// Larger than any screen we capture, small enough that decoding a hostile
// document cannot take gigabytes.
constexpr int32_t kMaxImageSide = 16384;
// This is 2^26 = 67,108,864 pixels, tighter than the side limit alone: 8192×8192 passes exactly,
// while 16384×8192 fails.
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// Every decoding failure in ToImage logs this same line, whatever the cause.
const char kDecodeFailure[] = "XmlDocument::ToImage() error decoding image data";

// The handler is added only when none is registered yet, so repeated calls do not register a
// second one.
void EnsureJpegHandler() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
}

// The value is stored even when parsing fails. Widening to 64 bits keeps width * height in
// IsSensibleSize clear of int overflow.
bool ReadNumber(const wxString& text, int64_t& value) {
  int32_t parsed = 0;
  bool complete = ParseLeadingInt32(text.Strip(wxString::both), parsed);
  value = parsed;
  return complete;
}

uint32_t ReadBigEndian16(const unsigned char* bytes) { return (uint32_t{bytes[0]} << 8) | bytes[1]; }

// The width and height that a JPEG stream's frame header declares, read
// before anything is decoded.
bool ReadJpegSize(const unsigned char* bytes, size_t size, int64_t& width, int64_t& height) {
  // Returns false for a stream that does not begin with the two start bytes the check expects.
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  size_t pos = 2;
  while (pos + 4 <= size) {
    if (bytes[pos] != 0xFF) return false;
    unsigned char marker = bytes[pos + 1];
    // A repeated 0xFF byte: step one byte and look again for the marker.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    // These markers are treated as standalone, with no length field, and are stepped over two
    // bytes at a time.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    // The two-byte length counts itself but not the marker, so the segment ends at pos + 2 +
    // length.
    uint32_t length = ReadBigEndian16(bytes + pos + 2);
    if (length < 2 || pos + 2 + length > size) return false;
    bool isFrameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isFrameHeader) {
      if (length < 7) return false;
      // Example: a frame header at pos 2 gives height from bytes 7–8 and width from 9–10. Because
      // length is at least 7 and pos + 2 + length fits within size, bytes up to pos + 8 exist.
      height = ReadBigEndian16(bytes + pos + 5);
      width = ReadBigEndian16(bytes + pos + 7);
      return true;
    }
    // If the scan data or the end marker comes before any frame header, the size is unknown and
    // the stream is refused.
    if (marker == 0xDA || marker == 0xD9) return false;
    pos += 2 + length;
  }
  return false;
}

bool IsSensibleSize(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace

bool Xml2Document::FromImage(const wxImage& image, bool validate) {
  if (!image.IsOk()) {
    wxLogWarning("%s: no image to store", "Xml2Document::FromImage");
    return false;
  }
  EnsureJpegHandler();
  wxMemoryOutputStream jpeg;
  if (!image.SaveFile(jpeg, wxBITMAP_TYPE_JPEG)) {
    wxLogWarning("%s: unable to encode the image as JPEG", "Xml2Document::FromImage");
    return false;
  }
  // The buffer size is the number of JPEG bytes written, which is also the number stored as
  // datasize.
  size_t jpegSize = jpeg.GetOutputStreamBuffer()->GetBufferSize();
  wxString base64 = wxBase64Encode(jpeg.GetOutputStreamBuffer()->GetBufferStart(), jpegSize);

  DocPtr document(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  if (document == nullptr) return false;
  document->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
  // The old document is replaced only after JPEG encoding has succeeded, so an encoding failure
  // leaves it untouched.
  ReplaceDocument(std::move(document));
  encoding_ = "UTF-8";
  valid_ = true;

  Xml2Node root(xmlNewDocNode(doc_.get(), nullptr, reinterpret_cast<const xmlChar*>("bitmap"), nullptr));
  // The root becomes owned by the tree, which frees it along with the document.
  xmlDocSetRootElement(doc_.get(), root.GetXmlNode());
  // The base64 text goes into a CDATA section under "data".
  root.NewChild("data").AddCData(base64);
  root.NewTextChild("width", wxString::Format("%d", image.GetWidth()));
  root.NewTextChild("height", wxString::Format("%d", image.GetHeight()));
  root.NewTextChild("datasize", wxString::Format("%zu", jpegSize));

  // An image document declares no encoding.
  xmlFree(const_cast<xmlChar*>(doc_->encoding));
  doc_->encoding = nullptr;
  encoding_.clear();
  // With validation the result is Validate's verdict; without it the result is true, since valid_
  // was set above.
  if (validate) return Validate();
  return IsValid();
}

wxImage Xml2Document::ToImage() const {
  Xml2Node width = FindNode("/bitmap/width");
  if (!width.IsValid()) {
    wxLogWarning("XmlDocument::ToImage() width element missing");
    return wxImage();
  }
  Xml2Node height = FindNode("/bitmap/height");
  if (!height.IsValid()) {
    wxLogWarning("XmlDocument::ToImage() height element missing");
    return wxImage();
  }
  Xml2Node dataSize = FindNode("/bitmap/datasize");
  if (!dataSize.IsValid()) {
    wxLogWarning("XmlDocument::ToImage() datasize element missing");
    return wxImage();
  }
  Xml2Node data = FindNode("/bitmap/data");
  if (!data.IsValid()) {
    wxLogWarning("XmlDocument::ToImage() data element missing");
    return wxImage();
  }

  int64_t storedWidth = 0, storedHeight = 0, storedSize = 0;
  bool numbersRead = ReadNumber(width.GetContent(), storedWidth);
  // ReadNumber is called before the &&, so all three numbers are read even after one fails.
  numbersRead = ReadNumber(height.GetContent(), storedHeight) && numbersRead;
  numbersRead = ReadNumber(dataSize.GetContent(), storedSize) && numbersRead;
  wxString base64 = data.GetContent();
  base64.Trim(true);
  // The stored numbers come from whoever sent the document: nothing is
  // allocated from them. The buffer follows the text's own length.
  if (!numbersRead || storedSize <= 0 || !IsSensibleSize(storedWidth, storedHeight) ||
      static_cast<uint64_t>(storedSize) > base64.length()) {
    wxLogWarning("%s", kDecodeFailure);
    return wxImage();
  }
  size_t errorPosition = 0;
  // Strict mode refuses any character outside the base64 alphabet rather than skipping it.
  wxMemoryBuffer bytes = wxBase64Decode(base64, wxBase64DecodeMode_Strict, &errorPosition);
  // The decoded length must equal datasize exactly, not merely fit within it.
  if (bytes.IsEmpty() || bytes.GetDataLen() != static_cast<size_t>(storedSize)) {
    wxLogWarning("%s", kDecodeFailure);
    return wxImage();
  }
  const auto* jpegBytes = static_cast<const unsigned char*>(bytes.GetData());
  int64_t frameWidth = 0, frameHeight = 0;
  // The frame header's size is compared before decoding. Since the stored size already passed
  // IsSensibleSize, an oversized frame is refused without allocating any pixels.
  if (!ReadJpegSize(jpegBytes, bytes.GetDataLen(), frameWidth, frameHeight) || frameWidth != storedWidth ||
      frameHeight != storedHeight) {
    wxLogWarning("%s", kDecodeFailure);
    return wxImage();
  }

  EnsureJpegHandler();
  wxImage image;
  {
    // The handler's own complaints would reach the user as error dialogs;
    // the warning below says it once.
    wxLogNull quiet;
    wxMemoryInputStream stream(jpegBytes, bytes.GetDataLen());
    image.LoadFile(stream, wxBITMAP_TYPE_JPEG);
  }
  // The decoded image must match the stored size too, so a stream whose frame header disagrees
  // with its decoded size is refused.
  if (!image.IsOk() || image.GetWidth() != storedWidth || image.GetHeight() != storedHeight) {
    wxLogWarning("%s", kDecodeFailure);
    return wxImage();
  }
  return image;
}
