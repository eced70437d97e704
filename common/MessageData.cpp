#include "common/MessageData.h"

#include <algorithm>

#include <wx/log.h>

#include "common/NumberText.h"
#include "common/SubstringTokenizer.h"
#include "common/XmlPercentReferences.h"

namespace {
const wxString kSeparator = "%%";

bool EndsInPercent(const wxString& text) { return !text.empty() && text.Last() == '%'; }
}  // namespace

uint32_t GetResponseId(uint32_t id) {
  if ((id & MESSAGE_TYPE_REQUEST) == 0) return 0;
  return (id & ~MESSAGE_TYPE_REQUEST) | MESSAGE_TYPE_RESPONSE;
}

bool IsShutdownRequest(uint32_t id) {
  return id == REQUEST_REBOOT || id == REQUEST_OFF || id == REQUEST_SLEEP;
}

bool MessageData::GetString(const wxString& key, wxString& value) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  value = it->second;
  return true;
}

bool MessageData::GetLong(const wxString& key, long& value) const {
  int parsed = 0;
  bool complete = GetInt(key, parsed);
  if (HasKey(key)) value = parsed;
  return complete;
}

bool MessageData::GetInt(const wxString& key, int& value) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  int32_t parsed = 0;
  bool complete = ParseLeadingInt32(it->second, parsed);
  value = parsed;
  return complete;
}

bool MessageData::GetDouble(const wxString& key, double& value) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  return ParseLeadingDouble(it->second, value);
}

bool MessageData::GetBool(const wxString& key, bool& value) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  if (it->second == "true") {
    value = true;
    return true;
  }
  if (it->second == "false") {
    value = false;
    return true;
  }
  return false;
}

bool MessageData::SetString(const wxString& key, const wxString& value) {
  entries_[key] = value;
  return true;
}

bool MessageData::SetText(const wxString& key, const char* value) {
  entries_[key] = value == nullptr ? wxString() : wxString::FromUTF8(value);
  return true;
}

bool MessageData::SetLong(const wxString& key, long value) {
  entries_[key] = wxString::Format("%ld", value);
  return true;
}

bool MessageData::SetInt(const wxString& key, int value) {
  entries_[key] = wxString::Format("%d", value);
  return true;
}

bool MessageData::SetDouble(const wxString& key, double value) {
  entries_[key] = FormatFixed6(value);
  return true;
}

bool MessageData::SetBool(const wxString& key, bool value) {
  entries_[key] = value ? "true" : "false";
  return true;
}

bool MessageData::Serialize(wxString& text) const {
  // An XML value holding "%%" would be split; it travels with its "%" as
  // character references, which leave no "%%" behind.
  const auto splits = [](const auto& entry) { return IsXmlSplitByTextForm(entry.second); };
  if (std::any_of(entries_.begin(), entries_.end(), splits)) {
    MessageData carried(type_);
    for (const auto& [key, value] : entries_)
      carried.entries_[key] = IsXmlSplitByTextForm(value) ? WritePercentsAsReferences(value) : value;
    return carried.Serialize(text);
  }
  size_t length = 12;
  for (const auto& [key, value] : entries_) length += key.length() + value.length() + 4;
  text.clear();
  text.reserve(length);
  text << wxString::Format("%d", static_cast<int32_t>(type_));

  // A value ending in "%" would merge with the separator of the entry after
  // it; written last, it comes back whole. Only one such value can be saved
  // that way, and a key or value holding the separator cannot be carried at
  // all: say so rather than lose the entry silently.
  const wxString* trailingKey = nullptr;
  for (const auto& [key, value] : entries_) {
    if (key.Contains(kSeparator) || EndsInPercent(key) || value.Contains(kSeparator) ||
        (EndsInPercent(value) && trailingKey != nullptr)) {
      wxLogWarning("%s: entry \"%s\" cannot be carried unchanged", "MessageData::Serialize", key);
    }
    if (EndsInPercent(value) && trailingKey == nullptr) {
      trailingKey = &key;
      continue;
    }
    text << kSeparator << key << kSeparator << value;
  }
  if (trailingKey != nullptr) text << kSeparator << *trailingKey << kSeparator << entries_.at(*trailingKey);
  return true;
}

bool MessageData::Parse(const wxString& text) {
  entries_.clear();
  SubstringTokenizer tokenizer(text, kSeparator);
  int32_t type = 0;
  ParseLeadingInt32(tokenizer.GetNextToken(), type);
  type_ = static_cast<uint32_t>(type);
  wxString key;
  wxString value;
  while (tokenizer.HasMoreTokens()) {
    tokenizer.GetNextToken(key);
    tokenizer.GetNextToken(value);
    // Swapped in, not copied: a value may be a whole document. A repeated
    // key keeps its last value.
    entries_[key].swap(value);
  }
  return true;
}
