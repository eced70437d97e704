#pragma once

#include "harness/ActionNormal.h"

// Checks that the X screen still has the size the controller found when it
// described the machine: the size of the screen DISPLAY names, read the way
// the system-information library reads it for the description.
class ActionVerifySettings : public ActionNormal {
 public:
  ActionVerifySettings(wxEvtHandler* owner, int completionEventId);

  // "originalwidth", "originalheight" and "nosysinfo"; absent keys leave 0,
  // 0 and false.
  void ReadRequest(const MessageData& request) override;
  // Status 0 when nosysinfo is set or the size matches; otherwise
  // ERROR_RESOLUTION_MISMATCH, also when the screen size cannot be read.
  void DoWork() override;

 private:
  int expectedWidth_ = 0;
  int expectedHeight_ = 0;
  bool noSysInfo_ = false;
};
