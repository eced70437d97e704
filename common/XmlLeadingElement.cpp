#include "common/XmlLeadingElement.h"

#include <memory>
#include <string>

#include <libxml/xmlreader.h>

#include "common/XmlText.h"

namespace {

struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// What the file does wrong is the full read's to report.
void IgnoreError(void*, xmlError*) {}

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The text of the element the reader stands on, at `depth`, its
// descendants' included, as a whole parse gives an element's content; read
// up to the element's end and no further.
bool ReadContent(xmlTextReader* reader, int depth, size_t byteLimit, wxString& text) {
  std::string content;
  if (xmlTextReaderIsEmptyElement(reader) == 1) {
    text.clear();
    return true;
  }
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderByteConsumed(reader) > static_cast<long>(byteLimit)) return false;
    const int type = xmlTextReaderNodeType(reader);
    if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader) == depth) {
      text = FromCString(content.data(), content.size());
      return true;
    }
    if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
        type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      const char* value = Text(xmlTextReaderConstValue(reader));
      if (value != nullptr) content += value;
    }
  }
  return false;
}

}  // namespace

XmlLeadingElement::XmlLeadingElement(std::vector<std::string> path, std::string namespaceUri)
    : path_(std::move(path)), namespaceUri_(std::move(namespaceUri)) {}

bool XmlLeadingElement::Matches(size_t level, const char* name, const char* namespaceUri, const char* prefix) const {
  if (level >= path_.size() || name == nullptr || path_[level] != name || prefix != nullptr) return false;
  return namespaceUri_.empty() ? namespaceUri == nullptr : namespaceUri != nullptr && namespaceUri_ == namespaceUri;
}

bool XmlLeadingElement::Read(const wxString& fileName, size_t byteLimit, wxString& text) const {
  if (path_.empty()) return false;
  // Never the network; entities stay unexpanded and no DTD is loaded.
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
      xmlReaderForFile(ToCString(fileName).c_str(), nullptr, XML_PARSE_NONET));
  if (reader == nullptr) return false;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), IgnoreError, nullptr);
  // How many levels of the path the open elements match, from the root.
  size_t matched = 0;
  while (xmlTextReaderRead(reader.get()) == 1) {
    if (xmlTextReaderByteConsumed(reader.get()) > static_cast<long>(byteLimit)) return false;
    const int type = xmlTextReaderNodeType(reader.get());
    // A document type could only bring entities that change what the text
    // reads: the full read refuses such a file anyway.
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) return false;
    if (type != XML_READER_TYPE_ELEMENT) continue;
    const int depth = xmlTextReaderDepth(reader.get());
    if (depth < 0) return false;
    // Its open ancestors are the first `depth` levels; deeper than what
    // matches, it lies inside an element off the path.
    if (static_cast<size_t>(depth) > matched) continue;
    matched = static_cast<size_t>(depth);
    if (!Matches(matched, Text(xmlTextReaderConstLocalName(reader.get())),
                 Text(xmlTextReaderConstNamespaceUri(reader.get())), Text(xmlTextReaderConstPrefix(reader.get()))))
      continue;
    if (++matched < path_.size()) continue;
    return ReadContent(reader.get(), depth, byteLimit, text);
  }
  return false;
}
