#pragma once

#include <vector>

#include "harness/ActionNormal.h"

// Whether the machine's wireless adapter is connected and reaches its
// gateway. The verdict goes into "wirelssadaptertatus" (0, or one of
// ERROR_WIRELESS_NOT_FOUND, _NOT_CONNECTED, _BAD_GATEWAY, _PING) with
// "ipaddress" and "gateway" (empty unless the verdict is 0); "status" is
// always 0.
//
// The two outside commands, each run to its end on the main thread:
//   /usr/sbin/iw dev          lists the wireless interfaces; the first
//                             "Interface NAME" line names the adapter.
//   /usr/bin/ping -n -c 4 -w 20 GATEWAY
//                             four echo requests, given up after 20 seconds;
//                             a reply line "bytes from GATEWAY: icmp_seq="
//                             means the gateway answers.
// A command that is not installed or cannot start reads as empty output.
class ActionWirelessAdapterStatus : public ActionNormal {
 public:
  ActionWirelessAdapterStatus(wxEvtHandler* owner, int completionEventId);

  void WriteResponse(MessageData& response) override;
  void DoWork() override;

  // The command's output (the first 4096 bytes, as UTF-8, or byte for
  // character when it is not); "" when it could not be run.
  static wxString RunCommand(const std::vector<wxString>& arguments);

 private:
  int verdict_ = 0;
  wxString ipAddress_;
  wxString gateway_;
};
