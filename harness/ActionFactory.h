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

  // One request id of the protocol and the class that serves it. `make` is
  // null while that class is not part of this build: such a request is
  // refused like an unknown one.
  struct Entry {
    uint32_t requestId;
    const char* className;
    // The class takes the debug flag in its constructor: its ReadRequest
    // already depends on it.
    bool debugAtConstruction;
    Maker make;
  };

  // The action for `request`, its keys read and the debug flag set, or null
  // for an id that no available class serves. The caller owns the result.
  static std::unique_ptr<Action> Create(const MessageData& request, wxEvtHandler* owner,
                                        int completionEventId, bool debug, const wxString& version);

  // The table entry of a request id, or null.
  static const Entry* FindEntry(uint32_t requestId);
  static const std::vector<Entry>& Entries();
};
