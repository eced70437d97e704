/*
 * Loads a run plan rooted at "aggregation" and, when asked, checks its signature. It then turns
 * the plan into owned group records and an ordered list of measure items, each item holding a
 * pointer into the group list. A cursor walks the items: Next skips items of unselected groups,
 * and through StartNextIteration it jumps back to the first in-iteration item until
 * currentIteration_ reaches iterationCount_. For retries and progress, the other methods walk back
 * from the cursor or list the steps around it.
 */
#include "controller/Aggregation.h"

#include <algorithm>
#include <limits>

#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "controller/ActionNameMap.h"
#include "harness/Scenario.h"

namespace {

const char kRootName[] = "aggregation";

// The default scriptCounter_: false when the scenario cannot be read, leaving count as it was;
// otherwise the number of scripts in the section.
bool CountScenarioScripts(const wxString& scenarioFile, bool verify, const wxString& section, int32_t& count) {
  Scenario scenario;
  if (!scenario.Read(scenarioFile, verify)) return false;
  count = scenario.GetScriptCount(section);
  return true;
}

bool IsTrueText(const wxString& text) { return text == "true"; }

}  // namespace

// Renaming the root gives an unread Aggregation a document of the plan's shape, and filling the
// action table here makes GetActionId usable once any Aggregation exists.
Aggregation::Aggregation() : scriptCounter_(CountScenarioScripts) {
  SetSizeLimit(MAX_PLAN_FILE_BYTES, "plan file");
  if (Xml2Document* document = GetDocument()) document->GetRoot().SetName(kRootName);
  cursor_ = 0;
  FillActionNameMap();
}

Aggregation::~Aggregation() = default;

// The first failure returns false with a verbose log. The checks run in this order: the expanded
// name exists, the file reads with the required root, the signature over the whole document (empty
// path) matches when verify is set, then Parse succeeds.
bool Aggregation::Read(const wxString& path, bool verify) {
  if (!ExpandedFileExists(path)) {
    wxLogVerbose("%s: aggregation file %s does not exist", "Aggregation::Read", ExpandFileName(path));
    return false;
  }
  if (!ConfigFile::Read(path, kRootName)) {
    wxLogVerbose("%s: unable to read aggregation file %s", "Aggregation::Read", path);
    return false;
  }
  if (verify && !CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogVerbose("%s: failed to validate aggregation signature", "Aggregation::Read");
    return false;
  }
  if (!Parse()) {
    wxLogVerbose("%s: failed to parse aggregation file %s", "Aggregation::Read", path);
    return false;
  }
  return true;
}

bool Aggregation::Parse() {
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  name_ = document->GetNodeContent("/aggregation/name");
  version_ = document->GetNodeContent("/aggregation/version");
  automation_ = document->GetNodeContent("/aggregation/automation");
  bool parsed = true;
  // Groups go first because ParseMeasureItem resolves each item's group attribute against groups_.
  // Both parsers run even when the first fails.
  if (!ParseGroups()) {
    wxLogWarning("Failed to parse groups in aggregation file");
    parsed = false;
  }
  if (!ParseMeasurements()) {
    wxLogWarning("Failed to parse measurements in aggregation file");
    parsed = false;
  }
  return parsed;
}

bool Aggregation::ParseGroups() {
  groups_.clear();
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  Xml2Node groups = document->FindNode("/aggregation/groups");
  if (!groups.IsValid()) return false;
  for (Xml2Node child = groups.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (!child.IsElement() || child.GetName() != "group") continue;
    auto group = std::make_unique<GroupItem>();
    group->SetId(child.GetProp("id", wxString()));
    group->SetDisplayName(child.GetProp("displayname", wxString()));
    group->SetType(child.GetProp("type", wxString()));
    group->SetRequired(IsTrueText(child.GetProp("required", wxString())));
    group->SetSelected(IsTrueText(child.GetProp("selected", wxString())));
    group->SetOverall(IsTrueText(child.GetProp("overall", wxString())));
    groups_.push_back(std::move(group));
  }
  return true;
}

bool Aggregation::ParseMeasurements() {
  measureItems_.clear();
  cursor_ = 0;
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  Xml2Node measure = document->FindNode("/aggregation/measure");
  if (!measure.IsValid()) return false;
  // One index counts every item in document order, so an item's index equals its position. For
  // idle, an iteration holding scenario and checkpoint, then encrypt, the indices are 0, 1, 2 and
  // 3.
  int32_t index = 0;
  for (Xml2Node child = measure.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (!child.IsElement()) continue;
    if (child.GetName() == "iteration") {
      for (Xml2Node step = child.GetFirstChild(); step.IsValid(); step = step.GetNext())
        if (step.IsElement()) ParseMeasureItem(step, index++, true);
    } else {
      ParseMeasureItem(child, index++, false);
    }
  }
  // The cursor is left past the end, so a Next call before ResetCursor or SetMeasureItemIndex goes
  // straight to StartNextIteration.
  cursor_ = Size();
  WarnIfIterationBlockSplit();
  return true;
}

void Aggregation::ParseMeasureItem(const Xml2Node& element, int32_t index, bool inIteration) {
  auto item = std::make_unique<MeasureItem>();
  item->SetIndex(index);
  item->SetInIteration(inIteration);
  item->SetStepName(element.GetName());
  item->SetArgument(element.GetContent());
  // Each optional attribute is set only when present, so an absent one keeps the item's default;
  // the group lookup reads groups_, which must already be parsed.
  if (element.HasProp("section")) item->SetSection(element.GetProp("section", wxString()));
  if (element.HasProp("waittime")) item->SetWaitTime(LeadingInt32(element.GetProp("waittime", wxString())));
  if (element.HasProp("measuretime"))
    item->SetMeasureTime(LeadingInt32(element.GetProp("measuretime", wxString())));
  if (element.HasProp("preidle")) item->SetPreIdle(LeadingInt32(element.GetProp("preidle", wxString())));
  if (element.HasProp("postidle")) item->SetPostIdle(LeadingInt32(element.GetProp("postidle", wxString())));
  if (element.HasProp("group")) item->SetGroup(FindGroupItem(GetGroupItemList(), element.GetProp("group", wxString())));
  measureItems_.push_back(std::move(item));
}

// A retry and every new iteration restart at the first in-iteration step of
// the whole list, so steps of a second iteration block never repeat.
void Aggregation::WarnIfIterationBlockSplit() const {
  // Warns once, at the first in-iteration item after a block was left: in, in, out, in warns on
  // the fourth item, while out, in, in, out gives no warning.
  bool seenBlock = false;
  bool leftBlock = false;
  for (const auto& item : measureItems_) {
    if (item->IsInIteration()) {
      if (leftBlock) {
        wxLogWarning("%s: the iteration steps of the aggregation file are not contiguous; "
                     "only the first block is repeated",
                     "Aggregation::WarnIfIterationBlockSplit");
        return;
      }
      seenBlock = true;
    } else if (seenBlock) {
      leftBlock = true;
    }
  }
}

// Items with no group always run; a grouped item is skipped only while its group is unselected.
bool Aggregation::IsSkipped(const MeasureItem& item) const {
  const GroupItem* group = item.GetGroup();
  return group != nullptr && !group->IsSelected();
}

MeasureItem* Aggregation::Next(bool stay) {
  // Whether the item being left belongs to the block is read before moving. With stay set the
  // cursor does not advance, yet an item whose group has since been unselected is still passed
  // over.
  bool leftFromIteration = false;
  if (cursor_ < Size()) {
    leftFromIteration = measureItems_[cursor_]->IsInIteration();
    if (!stay) ++cursor_;
  }
  while (cursor_ < Size() && IsSkipped(*measureItems_[cursor_])) ++cursor_;
  if (cursor_ >= Size()) return StartNextIteration();
  // With the four-item plan above, iterationCount_ 2 and currentIteration_ 1, Next from checkpoint
  // reaches encrypt. Because a pass is still due, it returns StartNextIteration's scenario
  // instead; the same step on the second pass returns encrypt.
  MeasureItem* item = measureItems_[cursor_].get();
  // Steps after the iteration block run once, after the last iteration: an
  // "encrypt" there puts the scenario files back.
  if (leftFromIteration && !item->IsInIteration() && HasMoreIterations()) return StartNextIteration();
  return item;
}

MeasureItem* Aggregation::StartNextIteration() {
  MeasureItem* result = nullptr;
  // Each round counts a pass and restarts at the first runnable block item; null means the plan
  // has ended.
  while (result == nullptr && HasMoreIterations()) {
    ++currentIteration_;
    result = RestartIteration();
    if (result == nullptr) {
      // Nothing to repeat: every further pass would find nothing as well.
      currentIteration_ = std::max(currentIteration_, iterationCount_);
    }
  }
  return result;
}

MeasureItem* Aggregation::GetCurrentItem() const {
  return cursor_ < Size() ? measureItems_[cursor_].get() : nullptr;
}

void Aggregation::ResetCursor() { cursor_ = 0; }

bool Aggregation::SetMeasureItemIndex(int32_t index) {
  for (size_t i = 0; i < Size(); ++i) {
    if (measureItems_[i]->GetIndex() == index) {
      cursor_ = i;
      return true;
    }
  }
  return false;
}

bool Aggregation::HasMoreIterations() const { return currentIteration_ < iterationCount_; }

MeasureItem* Aggregation::RestartIteration() {
  // Non-iteration and skipped items are passed over, so the result is null, with the cursor at
  // Size(), when the block has no runnable item.
  cursor_ = 0;
  while (cursor_ < Size() && (!measureItems_[cursor_]->IsInIteration() || IsSkipped(*measureItems_[cursor_])))
    ++cursor_;
  return GetCurrentItem();
}

bool Aggregation::NavigateToLastCheckpoint() {
  static const char kMethod[] = "Aggregation::NavigateToLastCheckpoint";
  if (cursor_ >= Size()) {
    wxLogVerbose("%s: no checkpoints were found, unable to perform retry", kMethod);
    return false;
  }
  // Walks back from the current item itself and leaves the cursor on the checkpoint it finds.
  // Stepping between block and non-block items ends the walk, and on false the cursor stays where
  // the walk stopped.
  const bool inIteration = measureItems_[cursor_]->IsInIteration();
  wxLogVerbose("%s: look for last good checkpoint", kMethod);
  while (cursor_ != 0) {
    const MeasureItem& item = *measureItems_[cursor_];
    wxLogVerbose("%s: retry measurement type is %s", kMethod, item.GetStepName());
    if (item.IsInIteration() != inIteration) {
      wxLogVerbose("%s: crossed iteration boundaries", kMethod);
      return false;
    }
    if (item.GetStepName() == "checkpoint") {
      wxLogVerbose("%s: retry measurement index is %d", kMethod, item.GetIndex());
      return true;
    }
    --cursor_;
  }
  // The loop never examines position 0, so the first item is checked here.
  const MeasureItem& first = *measureItems_[0];
  wxLogVerbose("%s: no checkpoints were found", kMethod);
  wxLogVerbose("%s: current measurement index %d", kMethod, first.GetIndex());
  if (first.GetStepName() == "checkpoint") {
    wxLogVerbose("%s: retry measurement index is %d", kMethod, first.GetIndex());
    return true;
  }
  wxLogVerbose("%s: no checkpoints were found, unable to perform retry", kMethod);
  return false;
}

bool Aggregation::HasCheckpointToReturnTo() const {
  // The same walk as NavigateToLastCheckpoint without moving the cursor, so it tells whether that
  // call would succeed from here.
  if (cursor_ >= Size()) return false;
  const bool inIteration = measureItems_[cursor_]->IsInIteration();
  for (size_t index = cursor_; index != 0; --index) {
    const MeasureItem& item = *measureItems_[index];
    if (item.IsInIteration() != inIteration) return false;
    if (item.GetStepName() == "checkpoint") return true;
  }
  return measureItems_[0]->GetStepName() == "checkpoint";
}

std::vector<const MeasureItem*> Aggregation::StepsTaken(bool cursorTaken, bool earlierPass) const {
  const size_t end = std::min(Size(), cursorTaken ? cursor_ + 1 : cursor_);
  const bool cursorInBlock = cursor_ < Size() && measureItems_[cursor_]->IsInIteration();
  bool earlierPassDue = cursorInBlock && earlierPass;
  std::vector<const MeasureItem*> taken;
  const auto take = [&](const MeasureItem& item) {
    if (!IsSkipped(item)) taken.push_back(&item);
  };
  // The pass before ran the rest of the block before this pass began.
  const auto takeEarlierPass = [&] {
    earlierPassDue = false;
    for (size_t later = end; later < Size() && measureItems_[later]->IsInIteration(); ++later)
      take(*measureItems_[later]);
  };
  // With that plan, cursor 2, cursorTaken false and earlierPass set: idle is taken, then at
  // scenario the earlier pass's checkpoint, then scenario.
  for (size_t index = 0; index < end; ++index) {
    if (earlierPassDue && measureItems_[index]->IsInIteration()) takeEarlierPass();
    take(*measureItems_[index]);
  }
  // No block item lay before end, so the earlier pass's block steps are appended.
  if (earlierPassDue) takeEarlierPass();
  return taken;
}

std::vector<const MeasureItem*> Aggregation::StepsToCome(bool cursorTaken) const {
  // Items from the cursor on, or after it with cursorTaken, plus every block item while passes
  // remain; each is listed once, in list order.
  const size_t first = std::min(Size(), cursorTaken ? cursor_ + 1 : cursor_);
  const bool laterPasses = HasMoreIterations();
  std::vector<const MeasureItem*> coming;
  for (size_t index = 0; index < Size(); ++index) {
    const MeasureItem& item = *measureItems_[index];
    if (IsSkipped(item)) continue;
    if (index >= first || (laterPasses && item.IsInIteration())) coming.push_back(&item);
  }
  return coming;
}

int32_t Aggregation::GetTotalScripts(bool verify, bool conditioning) {
  int64_t total = 0;
  for (const auto& item : measureItems_) {
    if (item->GetStepName() != "scenario" || IsSkipped(*item)) continue;
    int32_t count = 0;
    // One unreadable scenario makes the whole total -1 rather than a partial count.
    if (!scriptCounter_ || !scriptCounter_(item->GetArgument(), verify, item->GetRunSection(), count)) {
      wxLogVerbose("%s: failed to read scenario file %s", "Aggregation::GetTotalScripts", item->GetArgument());
      return -1;
    }
    int64_t scripts = count;
    // Block scenarios count once per iteration, plus one with conditioning: 5 scripts with
    // iterationCount_ 3 give 15, or 20. The 64-bit sum is clamped to int32_t.
    if (item->IsInIteration()) scripts *= conditioning ? int64_t{iterationCount_} + 1 : int64_t{iterationCount_};
    total += scripts;
  }
  total = std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(total);
}

GroupItemList Aggregation::GetGroupItemList() const {
  GroupItemList list;
  list.reserve(groups_.size());
  for (const auto& group : groups_) list.push_back(group.get());
  return list;
}

bool Aggregation::IsGroupAvailable(const GroupItem* group) const {
  for (const auto& item : measureItems_)
    if (item->GetGroup() == group && group != nullptr && !item->IsAvailable()) return false;
  return true;
}
