/*
 * Derives a step's run section and whether its scenario file is present.
 */
#include "controller/MeasureItem.h"

#include "common/Utils.h"

wxString MeasureItem::GetRunSection() const {
  return section_.empty() ? wxString("scripts") : section_;
}

bool MeasureItem::IsAvailable() const {
  if (stepName_ != "scenario") return true;
  return ExpandedFileExists(argument_);
}
