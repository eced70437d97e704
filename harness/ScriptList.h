#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "harness/ScriptItem.h"

// The scripts of one scenario section in document order, with a cursor that
// walks them. Owns its items; handed-out pointers live as long as the list.
class ScriptList {
 public:
  ScriptList() = default;
  ScriptList(const ScriptList&) = delete;
  ScriptList& operator=(const ScriptList&) = delete;

  void Append(std::unique_ptr<ScriptItem> item);
  // Drops every item; the cursor goes back to the head.
  void Clear();
  // The item appended last, or null for an empty list.
  ScriptItem* GetLast() const;
  size_t GetCount() const { return items_.size(); }

  // Puts the cursor on the first item and returns it (null when empty).
  ScriptItem* Restart();
  // Moves the cursor one item on, unless it is already past the end, and
  // returns the item there (null past the end).
  ScriptItem* Advance();

 private:
  ScriptItem* AtCursor() const;

  std::vector<std::unique_ptr<ScriptItem>> items_;
  size_t cursor_ = 0;
};
