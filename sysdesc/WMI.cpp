/*
 * Connects on construction; on failure it marks itself invalid and disconnects.
 */
#include "sysdesc/WMI.h"

WMI::WMI() {
  if (!Initialize()) {
    valid_ = false;
    Disconnect();
  }
}
