#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "controller/MeasureItem.h"

// One scored scenario pass, or one scenario score. It refers to its group by
// id only, never by the plan's record.
class ResultItem : public MeasureItem {
 public:
  ResultItem() = default;
  // Copies the step's fields, takes the group's id, clears the in-iteration
  // flag and drops the group reference.
  explicit ResultItem(const MeasureItem& step);
  ResultItem(const ResultItem&) = default;
  ResultItem& operator=(const ResultItem&) = default;

  // The iteration the result belongs to, -1 in a new record.
  int32_t GetIteration() const { return iteration_; }
  void SetIteration(int32_t iteration) { iteration_ = iteration; }
  // -1.0 means no valid score.
  double GetScore() const { return score_; }
  void SetScore(double score) { score_ = score; }
  // The scenario's name and version as the harness reported them.
  const wxString& GetName() const { return name_; }
  void SetName(const wxString& name) { name_ = name; }
  const wxString& GetVersion() const { return version_; }
  void SetVersion(const wxString& version) { version_ = version; }
  const wxString& GetGroupId() const { return groupId_; }
  void SetGroupId(const wxString& id) { groupId_ = id; }

 private:
  int32_t iteration_ = -1;
  double score_ = -1.0;
  wxString name_;
  wxString version_;
  wxString groupId_;
};

using ResultItemList = std::vector<std::unique_ptr<ResultItem>>;
