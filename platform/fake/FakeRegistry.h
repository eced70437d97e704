/*
 * Stands in for a registry with a list of keys in the order they were first set. Each key holds
 * three maps, of numbers, texts and bytes, keyed by lowercased value names. Setters reach a key
 * through Key, which also creates its parents; readers go through Find and Lookup. Key names are
 * matched without regard to case, by a linear search.
 */
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/IRegistry.h"

namespace platform {

// Registry values a test sets; keys and value names compare without regard
// to case, subkeys list in the order their keys were first set.
class FakeRegistry : public IRegistry {
 public:
  // A name is lowercased both when stored and when looked up, so "Size" and "size" are the same
  // value; setting it again overwrites it.
  void SetNumber(const wxString& key, const wxString& name, uint32_t value) { Key(key).numbers[name.Lower()] = value; }
  void SetText(const wxString& key, const wxString& name, const wxString& value) { Key(key).texts[name.Lower()] = value; }
  void SetBytes(const wxString& key, const wxString& name, const std::vector<unsigned char>& value) {
    Key(key).bytes[name.Lower()] = value;
  }
  // Makes an empty key, and its parents, that KeyExists and ListSubkeys will see.
  void AddKey(const wxString& key) { Key(key); }

  bool KeyExists(const wxString& key) override { return Find(key) != nullptr; }
  bool ReadNumber(const wxString& key, const wxString& name, uint32_t& value) override {
    return Lookup(key, &Values::numbers, name, value);
  }
  bool ReadText(const wxString& key, const wxString& name, wxString& value) override {
    return Lookup(key, &Values::texts, name, value);
  }
  bool ReadBytes(const wxString& key, const wxString& name, std::vector<unsigned char>& value) override {
    return Lookup(key, &Values::bytes, name, value);
  }
  bool ListSubkeys(const wxString& key, std::vector<wxString>& names) override {
    names.clear();
    if (Find(key) == nullptr) return false;
    // Only direct children are listed. Under "A", the keys "A\B" and "A\B\C" give just "B",
    // spelled as first set.
    const wxString prefix = key.Lower() + "\\";
    for (const auto& entry : keys_) {
      if (entry.first.Lower().StartsWith(prefix) && !entry.first.Mid(prefix.length()).Contains("\\"))
        names.push_back(entry.first.Mid(prefix.length()));
    }
    return true;
  }

 private:
  struct Values {
    std::map<wxString, uint32_t> numbers;
    std::map<wxString, wxString> texts;
    std::map<wxString, std::vector<unsigned char>> bytes;
  };

  // Setting a key makes its parents exist too, as in a real registry.
  Values& Key(const wxString& key) {
    // For "A\B\C" this adds "A", then "A\B", so parents always come before the child in keys_.
    for (size_t at = key.find('\\'); at != wxString::npos; at = key.find('\\', at + 1))
      if (Find(key.Left(at)) == nullptr) keys_.emplace_back(key.Left(at), Values());
    // An existing key keeps the spelling it was first set with.
    if (Values* values = Find(key)) return *values;
    keys_.emplace_back(key, Values());
    return keys_.back().second;
  }
  Values* Find(const wxString& key) {
    for (auto& entry : keys_)
      if (entry.first.IsSameAs(key, false)) return &entry.second;
    return nullptr;
  }
  template <class T>
  bool Lookup(const wxString& key, std::map<wxString, T> Values::*table, const wxString& name, T& value) {
    Values* values = Find(key);
    if (values == nullptr) return false;
    const auto found = (values->*table).find(name.Lower());
    if (found == (values->*table).end()) return false;
    value = found->second;
    return true;
  }

  // A vector rather than a map, so ListSubkeys returns names in the order the keys were set.
  std::vector<std::pair<wxString, Values>> keys_;
};

}  // namespace platform
