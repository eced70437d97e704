#pragma once

#include "harness/ActionNormal.h"

// The reboot request: answers, and once the answer is out and the channel
// closed, reboots the machine. Also the harness's means of rebooting on a
// halt-and-reboot interrupt.
class ActionReboot : public ActionNormal {
 public:
  ActionReboot(wxEvtHandler* owner, int completionEventId);

  // "noreboot" and "debug": only "true" and "false" are taken.
  void ReadRequest(const MessageData& request) override;
  void DoWork() override;
  // Reboots, unless the controller asked for no reboot in debug mode.
  void PostWork() override;

 private:
  bool noReboot_ = false;
  // The controller's debug mode as sent with this request; not the harness's
  // own debug flag.
  bool debugRequest_ = false;
};
