#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

namespace platform {

// One graphics adapter with its memory sizes in bytes.
struct GraphicsAdapter {
  wxString description;
  uint64_t dedicatedVideoMemory = 0;
  uint64_t dedicatedSystemMemory = 0;
  uint64_t sharedSystemMemory = 0;
};

// The machine's graphics adapters. Implementations keep no state between
// calls, so any thread may ask.
class IGraphicsAdapters {
 public:
  IGraphicsAdapters() = default;
  virtual ~IGraphicsAdapters() = default;
  IGraphicsAdapters(const IGraphicsAdapters&) = delete;
  IGraphicsAdapters& operator=(const IGraphicsAdapters&) = delete;

  // Replaces `adapters` by every adapter that could be described, in the
  // platform's order. False, with `adapters` empty, when the adapters cannot
  // be listed at all.
  virtual bool ListAdapters(std::vector<GraphicsAdapter>& adapters) = 0;
};

}  // namespace platform
