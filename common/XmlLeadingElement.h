#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Reads the text of one element near the start of an XML file without
// reading the rest of it: for a fact that a file states in its first lines,
// looked up in many files at once.
class XmlLeadingElement {
 public:
  // `path` names the elements from the root down; each must be in the
  // namespace `namespaceUri` as a default namespace (no prefix), or in none
  // when it is empty.
  XmlLeadingElement(std::vector<std::string> path, std::string namespaceUri);

  // The text of the first element at the path, in document order, when it
  // starts within the first `byteLimit` bytes of `fileName`. Comments,
  // processing instructions and elements elsewhere are passed over as the
  // parser sees them. False (nothing logged) when no such element starts
  // within the limit, the file cannot be opened, is not well formed up to
  // there, or declares a document type.
  bool Read(const wxString& fileName, size_t byteLimit, wxString& text) const;

 private:
  bool Matches(size_t level, const char* name, const char* namespaceUri, const char* prefix) const;

  std::vector<std::string> path_;
  std::string namespaceUri_;
};
