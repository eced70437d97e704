#include "controller/MeasureItem.h"

#include "common/Utils.h"

bool MeasureItem::IsAvailable() const {
  if (stepName_ != "scenario") return true;
  return ExpandedFileExists(argument_);
}
