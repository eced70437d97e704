/*
 * Records each Block call with whether it ran on the main wx thread and always succeeds;
 * AllOnMainThread is true for no calls.
 */
#include "platform/fake/RecordingInputBlocker.h"

#include <algorithm>

#include <wx/thread.h>

namespace platform {

bool RecordingInputBlocker::Block(bool on) {
  calls.push_back({on, wxThread::IsMain()});
  blocked = on;
  return true;
}

bool RecordingInputBlocker::AllOnMainThread() const {
  return std::all_of(calls.begin(), calls.end(), [](const Call& call) { return call.onMainThread; });
}

}  // namespace platform
