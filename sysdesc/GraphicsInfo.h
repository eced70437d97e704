#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// The machine's graphics adapters with their memory sizes, in the order the
// platform enumerates them. Memory sizes are whole megabytes (the byte
// counts shifted right by 20). Accessors take an adapter index below
// GetCount(); any other index reads as false, 0 or "".
//
// Filled on the system-description worker; an object belongs to the thread
// that made it.
class GraphicsInfo {
 public:
  GraphicsInfo() = default;
  ~GraphicsInfo();
  GraphicsInfo(const GraphicsInfo&) = delete;
  GraphicsInfo& operator=(const GraphicsInfo&) = delete;

  // Reads the adapters on the operating-system generations that enumerate
  // them (major version 6); on others the object stays empty.
  void Get();
  // Reads the adapters through the platform layer's adapter list; logs and
  // leaves the object as it is when no list can be had.
  void Vista_Get();

  bool IsValid() const { return valid_; }
  int GetCount() const { return static_cast<int>(descriptions_.size()); }
  bool IsDiscrete(int index) const;
  uint32_t GetDedicatedVideoMemory(int index) const;
  uint32_t GetDedicatedSystemMemory(int index) const;
  uint32_t GetSharedSystemMemory(int index) const;
  wxString GetDescription(int index) const;

 private:
  bool valid_ = false;
  std::vector<bool> discrete_;
  std::vector<uint32_t> dedicatedVideoMemory_;
  std::vector<uint32_t> dedicatedSystemMemory_;
  std::vector<uint32_t> sharedSystemMemory_;
  std::vector<wxString> descriptions_;
};
