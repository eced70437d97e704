#pragma once

#include <vector>

#include <wx/string.h>

#include "platform/ManagementObject.h"

namespace platform {

// Questions about the machine's volumes and network adapters, asked in the
// management query form the harness's configuration checks use:
//
//   SELECT * FROM <class> [WHERE <property> = '<text>']
//
// Keywords, class and property names compare without regard to case, and so
// does the text of the condition against a property's first text. Inside
// the quotes a backslash takes the next character literally (QuoteQueryText
// writes such a text). The classes and the properties each one has are
// those of the implementation.
//
// Main thread only, unless the implementation says otherwise.
class IManagementQuery {
 public:
  IManagementQuery() = default;
  virtual ~IManagementQuery() = default;
  IManagementQuery(const IManagementQuery&) = delete;
  IManagementQuery& operator=(const IManagementQuery&) = delete;

  // Replaces `objects` by those of the class that meet the condition. False,
  // with `objects` empty, for a query that is not of the form above, a class
  // the implementation does not know, or a class it cannot read.
  virtual bool ExecQuery(const wxString& query, std::vector<ManagementObject>& objects) = 0;
};

// `text` as a quoted query text: in single quotes, with backslash and quote
// escaped by a backslash.
wxString QuoteQueryText(const wxString& text);

}  // namespace platform
