#pragma once

#include <vector>

#include <wx/string.h>

#include "platform/IWindowActivator.h"

namespace platform {

// Records every title asked for and answers with `result`.
class RecordingWindowActivator : public IWindowActivator {
 public:
  bool BringWindowToFront(const wxString& title) override {
    titles.push_back(title);
    return result;
  }

  std::vector<wxString> titles;
  bool result = false;
};

}  // namespace platform
