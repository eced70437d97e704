#pragma once

#include <cstdint>

#include <wx/string.h>

class GroupItem;

// One step of the run plan's measure list. Copying copies every field, the
// group reference included; the group belongs to the plan.
class MeasureItem {
 public:
  MeasureItem() = default;
  MeasureItem(const MeasureItem&) = default;
  MeasureItem& operator=(const MeasureItem&) = default;
  virtual ~MeasureItem() = default;

  // The step's number over the whole measure list, -1 in a new record.
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  // The step stands inside an "iteration" element of the plan.
  bool IsInIteration() const { return inIteration_; }
  void SetInIteration(bool inIteration) { inIteration_ = inIteration; }
  // The element's name, for example "scenario".
  const wxString& GetStepName() const { return stepName_; }
  void SetStepName(const wxString& name) { stepName_ = name; }
  // The element's text; for a scenario step the scenario file's path.
  const wxString& GetArgument() const { return argument_; }
  void SetArgument(const wxString& argument) { argument_ = argument; }
  const wxString& GetSection() const { return section_; }
  void SetSection(const wxString& section) { section_ = section; }
  // The section the harness runs for the step: "scripts" when it names none.
  // Counting and recording go by this one, so they agree with the harness.
  wxString GetRunSection() const;
  // The step's group, or nullptr: a step without a group always runs.
  GroupItem* GetGroup() const { return group_; }
  void SetGroup(GroupItem* group) { group_ = group; }
  int32_t GetWaitTime() const { return waitTime_; }
  void SetWaitTime(int32_t value) { waitTime_ = value; }
  int32_t GetMeasureTime() const { return measureTime_; }
  void SetMeasureTime(int32_t value) { measureTime_ = value; }
  int32_t GetPreIdle() const { return preIdle_; }
  void SetPreIdle(int32_t value) { preIdle_ = value; }
  int32_t GetPostIdle() const { return postIdle_; }
  void SetPostIdle(int32_t value) { postIdle_ = value; }

  // Every step but "scenario" is available; a scenario step when its
  // scenario file exists after environment expansion.
  bool IsAvailable() const;

 private:
  int32_t index_ = -1;
  bool inIteration_ = false;
  wxString stepName_;
  wxString argument_;
  wxString section_;
  GroupItem* group_ = nullptr;
  int32_t waitTime_ = 0;
  int32_t measureTime_ = 0;
  int32_t preIdle_ = 0;
  int32_t postIdle_ = 0;
};
