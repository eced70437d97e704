#pragma once

#include "sysdesc/WMIBase.h"

// A ready connection: made connected, or marked not valid when no query
// service is there, in which case every query fails and every property
// reads "".
class WMI : public WMIBase {
 public:
  WMI();

  bool IsValid() const { return valid_; }
  bool ExecQuery(const wxString& query) { return WMIBase::ExecQuery(query); }

 private:
  bool valid_ = true;
};
