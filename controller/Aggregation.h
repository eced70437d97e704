#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "common/ConfigFile.h"
#include "controller/GroupItem.h"
#include "controller/MeasureItem.h"

class Xml2Node;

// The plan's steps in file order, owned by the plan.
using MeasureItemList = std::vector<std::unique_ptr<MeasureItem>>;

// The run plan: the scenario groups, which of them take part, and the
// measure list of steps with the cursor that the running state walks, part of
// the list repeated once per iteration. Read from the signed aggregation file
// and never written. Main thread only.
class Aggregation : public ConfigFile {
 public:
  // Reads the scenario file `scenarioFile` (its signature checked when
  // `verify` is set) and gives the number of scripts of `section`; false when
  // the file cannot be read.
  using ScriptCounter =
      std::function<bool(const wxString& scenarioFile, bool verify, const wxString& section, int32_t& count)>;

  Aggregation();
  ~Aggregation() override;
  Aggregation(const Aggregation&) = delete;
  Aggregation& operator=(const Aggregation&) = delete;

  // Reads and parses the aggregation file at `path`, checking its signature
  // when `verify` is set. A file that fails its check is never parsed.
  bool Read(const wxString& path, bool verify);
  // Any second argument but the flag does not compile (see ConfigFile).
  template <typename T>
  bool Read(const wxString&, T) = delete;

  // Fills the groups and the steps from the held document. A missing
  // "groups" element fails the parse, but the steps are still read.
  bool Parse() override;
  bool ParseGroups();
  bool ParseMeasurements();
  void ParseMeasureItem(const Xml2Node& element, int32_t index, bool inIteration);

  // The next step to run, or nullptr when the plan is finished. With `stay`
  // the walk starts on the step under the cursor instead of the one after it.
  MeasureItem* Next(bool stay);
  // The step under the cursor, nullptr when it is past the end.
  MeasureItem* GetCurrentItem() const;
  // The cursor to the first step (past the end for an empty list).
  void ResetCursor();
  // The cursor to the first step with this index; false, the cursor
  // unchanged, when no step has it.
  bool SetMeasureItemIndex(int32_t index);
  bool HasMoreIterations() const;
  // The first selected step of the iteration block, cursor on it; nullptr,
  // cursor past the end, when there is none.
  MeasureItem* RestartIteration();

  void SetIterationCount(int32_t count) { iterationCount_ = count; }
  int32_t GetIterationCount() const { return iterationCount_; }
  void SetCurrentIteration(int32_t number) { currentIteration_ = number; }
  int32_t GetCurrentIteration() const { return currentIteration_; }

  // Moves the cursor back from the failed step under it to the checkpoint a
  // retry starts from. False when the walk back crosses the edge of the
  // iteration block or reaches the first step without finding one.
  bool NavigateToLastCheckpoint();
  // Whether NavigateToLastCheckpoint would find one; moves nothing.
  bool HasCheckpointToReturnTo() const;

  // The selected steps the run has taken up to the cursor, in the order it
  // took them: the steps before the cursor, the one under it when
  // `cursorTaken`, and, when the cursor stands in a later pass of the
  // iteration block (`earlierPass`), the block's steps after the cursor as
  // the pass before took them. The steps belong to the plan.
  std::vector<const MeasureItem*> StepsTaken(bool cursorTaken, bool earlierPass) const;
  // The selected steps still to run from the cursor on: the steps after it
  // (and the one under it unless `cursorTaken`), and the whole iteration
  // block again while later passes remain. In list order, each step once.
  std::vector<const MeasureItem*> StepsToCome(bool cursorTaken) const;

  // The number of scripts that the selected scenario steps launch over the
  // whole run; -1 as soon as one scenario file cannot be read.
  int32_t GetTotalScripts(bool verify, bool conditioning);
  // How scenario files are read for GetTotalScripts; Scenario::Read unless
  // replaced.
  void SetScriptCounter(ScriptCounter counter) { scriptCounter_ = std::move(counter); }

  // The plan's own group records, in file order; the caller owns the list,
  // not the records.
  GroupItemList GetGroupItemList() const;
  // False when some step of the group names a scenario file that is missing.
  bool IsGroupAvailable(const GroupItem* group) const;

  const MeasureItemList& GetMeasureItems() const { return measureItems_; }
  const wxString& GetName() const { return name_; }
  const wxString& GetVersion() const { return version_; }
  const wxString& GetAutomation() const { return automation_; }

 private:
  // The root element is fixed: callers use the overloads above.
  using ConfigFile::Read;
  size_t Size() const { return measureItems_.size(); }
  bool IsSkipped(const MeasureItem& item) const;
  MeasureItem* StartNextIteration();
  void WarnIfIterationBlockSplit() const;

  std::vector<std::unique_ptr<GroupItem>> groups_;
  MeasureItemList measureItems_;
  // An index into measureItems_; Size() means past the end.
  size_t cursor_ = 0;
  int32_t iterationCount_ = -1;
  int32_t currentIteration_ = -1;
  wxString name_;
  wxString version_;
  wxString automation_;
  ScriptCounter scriptCounter_;
};
