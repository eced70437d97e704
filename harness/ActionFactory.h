#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "common/MessageData.h"
#include "harness/Action.h"

// Builds the action that serves a request.
class ActionFactory {
 public:
  using Maker = std::unique_ptr<Action> (*)(wxEvtHandler* owner, int completionEventId, bool debug,
                                            const wxString& version);

  // One request id of the protocol and what makes the action serving it.
  struct Entry {
    uint32_t requestId;
    Maker make;
  };

  // The action for `request`, its keys read and the debug flag set, or null
  // for an id outside the table.
  static std::unique_ptr<Action> Create(const MessageData& request, wxEvtHandler* owner,
                                        int completionEventId, bool debug, const wxString& version);

  // The table entry of a request id, or null.
  static const Entry* FindEntry(uint32_t requestId);
  static const std::vector<Entry>& Entries();
};
