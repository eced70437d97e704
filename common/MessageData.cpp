#include "common/MessageData.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <wx/log.h>

#include "common/NumberText.h"
#include "common/SubstringTokenizer.h"
#include "common/PercentEscape.h"

namespace {
const wxString kSeparator = "%%";

bool EndsInPercent(const wxString& text) { return !text.empty() && text.Last() == '%'; }

// Appends `chars` to `text` with a blank between any two percent signs in a
// row, so that no separator is left in them; `afterPercent` tells whether
// the character before `chars` was one.
void AppendSpacingPercents(std::wstring_view chars, bool afterPercent, wxString& text) {
  for (const wchar_t c : chars) {
    const bool percent = c == L'%';
    if (percent && afterPercent) text << ' ';
    text << c;
    afterPercent = percent;
  }
}

// Appends `value` to `text`, its separators written apart as "% %", and
// tells whether it held any. A large value is searched and copied a block
// at a time, so that it passes through the cache once rather than once for
// the search and again for the copy. A separator may straddle two blocks:
// each search starts one before.
bool AppendSpacingSeparators(const wxString& value, wxString& text) {
  constexpr size_t kBlock = 8192;
  const std::wstring& whole = value.ToStdWstring();
  const std::wstring_view all(whole);
  for (size_t at = 0; at < all.size(); at += kBlock) {
    const size_t from = at == 0 ? 0 : at - 1;
    const size_t count = std::min(kBlock, all.size() - at);
    if (all.substr(from, at + count - from).find(L"%%") != std::wstring_view::npos) {
      AppendSpacingPercents(all.substr(at), at > 0 && all[at - 1] == L'%', text);
      return true;
    }
    text.append(all.data() + at, count);
  }
  return false;
}

// A key is short: it is carried as it stands unless it holds a separator
// or ends in "%", which would merge with the separator after it.
wxString CarriedKey(const wxString& key, bool& changed) {
  changed = key.Contains(kSeparator) || EndsInPercent(key);
  if (!changed) return key;
  wxString carried;
  AppendSpacingPercents(key.ToStdWstring(), false, carried);
  if (EndsInPercent(carried)) carried << ' ';
  return carried;
}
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
  if (it->second == wxS("true")) {
    value = true;
    return true;
  }
  if (it->second == wxS("false")) {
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

// A status record is built for every script a section runs: its numbers
// and flags are written straight over the entry's text, whose storage a
// record filled again reuses.
bool MessageData::SetLong(const wxString& key, long value) {
  FormatDecimal(value, entries_[key]);
  return true;
}

bool MessageData::SetInt(const wxString& key, int value) {
  FormatDecimal(value, entries_[key]);
  return true;
}

bool MessageData::SetDouble(const wxString& key, double value) {
  FormatFixed6(value, entries_[key]);
  return true;
}

bool MessageData::SetBool(const wxString& key, bool value) {
  entries_[key] = value ? L"true" : L"false";
  return true;
}

bool MessageData::Serialize(wxString& text) const {
  // An XML value holding "%%" would be split; it travels escaped
  // (common/PercentEscape.h) and arrives byte for byte. A value may be a
  // whole document: each is searched once, and the text is reserved once.
  // A document's search comes first, to know its length; any other value
  // is searched while it is copied.
  enum Shape : unsigned char { kUnsearched, kDocument, kEscaped };
  std::vector<Shape> shapes;  // by entry, once some value is a document or escaped
  size_t length = 12;
  size_t index = 0;
  for (const auto& [key, value] : entries_) {
    size_t written = value.length();
    Shape shape = kUnsearched;
    if (StartsWithEscapeMark(value))
      shape = kEscaped;
    else if (LooksLikeXmlDocument(value))
      shape = value.find(kSeparator) != wxString::npos ? kEscaped : kDocument;
    if (shape != kUnsearched) {
      shapes.resize(entries_.size(), kUnsearched);
      shapes[index] = shape;
    }
    if (shape == kEscaped) written = PercentEscapedLength(value);
    length += key.length() + written + 4;
    ++index;
  }
  text.clear();
  text.reserve(length);
  text << wxString::Format("%d", static_cast<int32_t>(type_));

  // A value ending in "%" would merge with the separator of the entry after
  // it; written last, it comes back whole. Only one such value can be saved
  // that way. A separator inside a key or a plain value would shift every
  // key after it: it is written apart as "% %", and a second value ending
  // in "%" gets a blank after it, so the peer still gets every entry with
  // its text as near to the original as the format allows. An escaped value
  // holds no separator and does not end in "%".
  const auto warnWrittenApart = [](const wxString& key) {
    wxLogWarning("%s: entry \"%s\" cannot be carried unchanged: \"%s\" is written \"%s\"", "MessageData::Serialize",
                 key, kSeparator, "% %");
  };
  const Entries::value_type* trailing = nullptr;
  index = 0;
  for (const auto& entry : entries_) {
    const auto& [key, value] = entry;
    const Shape shape = shapes.empty() ? kUnsearched : shapes[index];
    const bool endsInPercent = shape != kEscaped && EndsInPercent(value);
    const bool writtenLast = endsInPercent && trailing == nullptr;
    bool keyChanged = false;
    bool valueChanged = false;
    if (writtenLast) {
      trailing = &entry;
    } else {
      text << kSeparator << CarriedKey(key, keyChanged) << kSeparator;
      if (shape == kEscaped)
        AppendPercentEscaped(value, text);
      else if (shape == kDocument)
        text << value;
      else
        valueChanged = AppendSpacingSeparators(value, text);
      if (endsInPercent) {
        text << ' ';
        valueChanged = true;
      }
    }
    if (keyChanged || valueChanged)
      warnWrittenApart(key);
    ++index;
  }
  if (trailing != nullptr) {
    bool keyChanged = false;
    text << kSeparator << CarriedKey(trailing->first, keyChanged) << kSeparator;
    // The last value may end in "%", but not hold a separator inside.
    const bool valueChanged = AppendSpacingSeparators(trailing->second, text);
    if (keyChanged || valueChanged)
      warnWrittenApart(trailing->first);
  }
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
    UnescapeReceivedValue(value);
    // Swapped in, not copied: a value may be a whole document. A repeated
    // key keeps its last value.
    entries_[key].swap(value);
  }
  return true;
}
