#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include "controller/GroupItem.h"
#include "controller/ResultsFile.h"

class Aggregation;
class ControllerState;
class MeasureItem;

// What the state file and the results file of one run must agree on, for a
// run that ends and for a run that a restarted program takes up again.
class RunRecord {
 public:
  // Makes `results` the run's final results: completion date `now`, valid,
  // and after a clean run the scenario scores and the overall score. False
  // when a score could not be computed (logged in `caller`'s name; the rest
  // is done).
  static bool CompleteResults(ResultsFile& results, int32_t errorCode, const GroupItemList& groups,
                              const wxDateTime& now, const char* caller);

  // True when the run's results file was saved as final: the done state
  // marks it valid before its last save, and nothing else does.
  static bool IsFinal(const ResultsFile& results) { return results.GetValid(); }
  // Whether the results file at `path` was saved as final, told from its
  // first bytes alone: its header marks it valid. Every save writes the whole
  // file anew and puts it in place at once, so the file holds one save's
  // output, and only a final save marks it. Nothing is checked: false when
  // it cannot tell, and the caller then reads the file in full. Cheap
  // whatever the file's size.
  static bool IsSavedAsFinal(const wxString& path);

  // The first scenario step that the state counts as done (every step
  // before its position, and the step at its position too for a run that
  // completed without an error) for which `results` holds no record of the
  // same scenario file and iteration; none when every such step has one.
  // Moves the plan's cursor: the caller positions the plan afterwards.
  static const MeasureItem* FirstMissingResult(Aggregation& plan, const ControllerState& state,
                                               const ResultsFile& results);

  // Whether the running state records a result for `step` in `iteration`.
  static bool IsRecorded(const MeasureItem& step, int32_t iteration, bool conditioningRun);
};
