/*
 * Looks up a plan group by its id, in list order.
 */
#include "controller/GroupItem.h"

GroupItem* FindGroupItem(const GroupItemList& groups, const wxString& id) {
  for (GroupItem* group : groups)
    if (group != nullptr && group->GetId() == id) return group;
  return nullptr;
}
