#include "SiwXml.h"

namespace siw {

namespace {

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not one or
// encodes a character XML cannot carry: overlong forms, surrogates, U+FFFE,
// U+FFFF and anything above U+10FFFF.
size_t SequenceLength(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  unsigned long code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  static const unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF)
    return 0;
  return length;
}

// Values are cut at this many bytes: a file full of one line must not
// swell the description that every results file carries.
constexpr size_t kMaxValue = 1024;

std::string Attribute(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMaxValue;) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '%':
        // The harness carries the description in a record whose fields are
        // separated by "%%", which no field may hold.
        if (out.empty() || out.back() != '%') out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

void WriteItem(const Item& item, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += "<item Property=\"" + Attribute(item.property) + "\" Value=\"" + Attribute(item.value) + "\"";
  if (item.parts.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (const Item& part : item.parts) WriteItem(part, depth + 1, out);
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += "</item>\n";
}

}  // namespace

std::string WriteReport(const std::string& title, const std::vector<Section>& sections) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<report Title=\"" + Attribute(title) + "\">\n";
  for (const Section& section : sections) {
    out += "  <" + section.name + ">\n";
    for (const Page& page : section.pages) {
      out += "    <page Title=\"" + Attribute(page.title) + "\">\n";
      for (const Item& item : page.items) WriteItem(item, 3, out);
      out += "    </page>\n";
    }
    out += "  </" + section.name + ">\n";
  }
  out += "</report>\n";
  return out;
}

}  // namespace siw
