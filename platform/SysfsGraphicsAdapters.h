#pragma once

#include <string>

#include "platform/IGraphicsAdapters.h"

namespace platform {

// The graphics adapters below `root`: one per sys/class/drm/card<N> whose
// device has a readable uevent, in the order of N. The description is the
// vendor and device name that usr/share/misc/pci.ids gives for the uevent's
// PCI_ID, else the driver's name with the PCI_ID in parentheses. Dedicated
// video memory is the device's mem_info_vram_total, shared system memory its
// mem_info_gtt_total (0 when the driver reports none); no driver reports
// dedicated system memory, so it is 0. Listing fails when sys/class/drm
// cannot be read.
class SysfsGraphicsAdapters : public IGraphicsAdapters {
 public:
  explicit SysfsGraphicsAdapters(const std::string& root) : root_(root) {}

  bool ListAdapters(std::vector<GraphicsAdapter>& adapters) override;

 private:
  wxString PciName(const std::string& pciId) const;

  std::string root_;
};

}  // namespace platform
