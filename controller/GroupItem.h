#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

// One scenario group of the run plan. A new record has empty texts and all
// three flags set.
class GroupItem {
 public:
  const wxString& GetId() const { return id_; }
  void SetId(const wxString& id) { id_ = id; }
  const wxString& GetDisplayName() const { return displayName_; }
  void SetDisplayName(const wxString& name) { displayName_ = name; }
  const wxString& GetType() const { return type_; }
  void SetType(const wxString& type) { type_ = type; }
  // Stays selected outside debug mode.
  bool IsRequired() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  // The group's steps run only while this is set.
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  // The group's scenario scores enter the overall score.
  bool IsOverall() const { return overall_; }
  void SetOverall(bool overall) { overall_ = overall; }

 private:
  wxString id_;
  wxString displayName_;
  wxString type_;
  bool required_ = true;
  bool selected_ = true;
  bool overall_ = true;
};

// The plan's own records, in file order; the list does not own them.
using GroupItemList = std::vector<GroupItem*>;

// The first record of the list whose id equals `id` (case-sensitive), or
// nullptr. Null entries are passed over.
GroupItem* FindGroupItem(const GroupItemList& groups, const wxString& id);
