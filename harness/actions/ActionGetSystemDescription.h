#pragma once

#include "common/Xml2Document.h"
#include "harness/ActionThread.h"

// Describes the machine on a worker thread and answers the description
// ("doc"): the system-information library's report with the system's own
// probes, or the bare root when the request asks for none.
class ActionGetSystemDescription : public ActionThread {
 public:
  ActionGetSystemDescription(wxEvtHandler* owner, int completionEventId);
  ~ActionGetSystemDescription() override;

  // "nosysinfo" and "debug"; absent, false.
  void ReadRequest(const MessageData& request) override;
  // "doc": the description as formatted XML, "" when none was obtained.
  void WriteResponse(MessageData& response) override;
  // Blocks input while it works; status 0 with a valid description, else 1.
  void DoWork() override;

  // Builds the description into the action's document: the empty one only
  // when the request set both "nosysinfo" and "debug".
  bool GetSysDesc();

 private:
  bool noSysInfo_ = false;
  bool debugRequest_ = false;
  bool obtained_ = false;
  Xml2Document description_;
};
