#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

#include "common/MessageTypes.h"

class Xml2Document;

// One record of the controller-harness protocol: a type word and a map of
// texts. A plain value type, copied freely.
//
// Text form: the type word in decimal, then for every entry "%%", the key,
// "%%" and the value. There is no escaping, so a key or value holding "%%",
// or ending in "%" before another entry, does not come back unchanged;
// only an XML document among the values (and a value starting with "%!")
// is written so that it does, escaped (common/PercentEscape.h).
class MessageData {
 public:
  using Entries = std::map<wxString, wxString>;

  MessageData() = default;
  explicit MessageData(uint32_t type) : type_(type) {}

  uint32_t GetType() const { return type_; }
  bool SetType(uint32_t type) {
    type_ = type;
    return true;
  }
  const Entries& GetEntries() const { return entries_; }
  bool HasKey(const wxString& key) const { return entries_.count(key) != 0; }

  // Each getter returns false when the key is absent and then leaves `value`
  // untouched. The numeric ones otherwise store the value's leading number
  // and return true only when the whole value was one in-range number.
  bool GetString(const wxString& key, wxString& value) const;
  bool GetLong(const wxString& key, long& value) const;
  bool GetInt(const wxString& key, int& value) const;
  bool GetDouble(const wxString& key, double& value) const;
  // Exactly "true" or "false"; anything else fails with `value` untouched.
  bool GetBool(const wxString& key, bool& value) const;
  // Loads the value into `document` and validates it against the schema it
  // names. False when absent, malformed or invalid.
  bool GetXml(const wxString& key, Xml2Document& document) const;

  bool SetString(const wxString& key, const wxString& value);
  bool SetText(const wxString& key, const char* value);
  bool SetLong(const wxString& key, long value);
  bool SetInt(const wxString& key, int value);
  bool SetDouble(const wxString& key, double value);
  bool SetBool(const wxString& key, bool value);
  bool SetXml(const wxString& key, const Xml2Document& document);

  bool Serialize(wxString& text) const;
  // Replaces the record by the parse of a text form. Never fails.
  bool Parse(const wxString& text);

  bool IsRequest() const { return (type_ & MESSAGE_TYPE_REQUEST) != 0; }
  bool IsResponse() const { return (type_ & MESSAGE_TYPE_RESPONSE) != 0; }
  bool IsInterrupt() const { return (type_ & MESSAGE_TYPE_INTERRUPT) != 0; }
  bool IsLog() const { return (type_ & MESSAGE_TYPE_LOG) != 0; }
  bool IsStatus() const { return type_ == MESSAGE_TYPE_STATUS; }
  bool IsBattery() const { return (type_ & MESSAGE_TYPE_BATTERY) != 0; }
  // The response bit itself is not looked at: 0x0005 answers 0x1005 too.
  bool IsResponseTo(uint32_t requestId) const {
    return (type_ & ~MESSAGE_TYPE_RESPONSE) == (requestId & ~MESSAGE_TYPE_REQUEST);
  }

  bool operator==(const MessageData& other) const = default;

 private:
  uint32_t type_ = 0;
  Entries entries_;
};
