#pragma once

#include <vector>

#include "sysdesc/WMIBase.h"

// The machine's disk drives as the management query "Win32_DiskDrive" lists
// them: entry i of each list belongs to the same disk, in the query's order.
class HardDiskInfo : public WMIBase {
 public:
  HardDiskInfo();
  ~HardDiskInfo() override;

  // Connects, queries the disk drives and reads them. When the connection
  // or the query fails it disconnects again and the found flag stays clear.
  void Collect();

  bool IsFound() const { return found_; }
  int GetDiskCount() const { return static_cast<int>(pnpDeviceIds_.size()); }
  // "" for an index out of range or an empty value.
  wxString GetPNPDeviceID(int index) const { return Entry(pnpDeviceIds_, index); }
  wxString GetName(int index) const { return Entry(names_, index); }
  wxString GetIndex(int index) const { return Entry(indexes_, index); }
  wxString GetModel(int index) const { return Entry(models_, index); }

 protected:
  bool ReadResults() override;

 private:
  static wxString Entry(const std::vector<wxString>& list, int index);

  bool found_ = false;
  std::vector<wxString> pnpDeviceIds_;
  std::vector<wxString> names_;
  std::vector<wxString> indexes_;
  std::vector<wxString> models_;
};
