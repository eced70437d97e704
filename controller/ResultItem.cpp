/*
 * Turns a plan step into a result that names its group by id.
 */
#include "controller/ResultItem.h"

#include "controller/GroupItem.h"

ResultItem::ResultItem(const MeasureItem& step) : MeasureItem(step) {
  if (GroupItem* group = step.GetGroup()) groupId_ = group->GetId();
  SetInIteration(false);
  SetGroup(nullptr);
}
