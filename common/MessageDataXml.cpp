// The XML accessors of MessageData, kept apart so that records without XML
// need nothing of the XML layer.
#include "common/MessageData.h"
#include "common/Xml2Document.h"

bool MessageData::GetXml(const wxString& key, Xml2Document& document) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  return document.LoadString(it->second, true);
}

bool MessageData::SetXml(const wxString& key, const Xml2Document& document) {
  entries_[key] = document.ToString(true);
  return true;
}
