/*
 * Holds one section's scripts as owned pointers in a vector, with a cursor index that Restart and
 * Advance move and AtCursor reads. Clear drops both the items and the position.
 */
#include "harness/ScriptList.h"

#include <utility>

void ScriptList::Append(std::unique_ptr<ScriptItem> item) { items_.push_back(std::move(item)); }

void ScriptList::Clear() {
  items_.clear();
  cursor_ = 0;
}

ScriptItem* ScriptList::GetLast() const { return items_.empty() ? nullptr : items_.back().get(); }

ScriptItem* ScriptList::Restart() {
  cursor_ = 0;
  return AtCursor();
}

ScriptItem* ScriptList::Advance() {
  if (cursor_ < items_.size()) ++cursor_;
  return AtCursor();
}

ScriptItem* ScriptList::AtCursor() const { return cursor_ < items_.size() ? items_[cursor_].get() : nullptr; }
