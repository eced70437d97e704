/*
 * Collects graphics adapters from the platform layer into parallel vectors, where one index means
 * the same adapter in each vector. Get decides by operating-system version whether to read at all;
 * Vista_Get does the reading. Each accessor goes through Entry, which turns an index outside the
 * list into a default value.
 */
#include "sysdesc/GraphicsInfo.h"

#include <wx/log.h>

#include "platform/IGraphicsAdapters.h"
#include "platform/OsVersion.h"
#include "platform/Platform.h"

namespace {

template <class T>
T Entry(const std::vector<T>& list, int index) {
  // Index 3 of a two-element list gives T(): false, 0 or an empty string.
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : T();
}

// The shift truncates: 1,572,864 bytes give 1, and 1,048,575 bytes give 0.
uint32_t Megabytes(uint64_t bytes) { return static_cast<uint32_t>(bytes >> 20); }

}  // namespace

GraphicsInfo::~GraphicsInfo() {
  valid_ = false;
  discrete_.clear();
  dedicatedVideoMemory_.clear();
  dedicatedSystemMemory_.clear();
  sharedSystemMemory_.clear();
  descriptions_.clear();
}

void GraphicsInfo::Get() {
  // Elsewhere nothing is read, and IsValid stays false.
  if (platform::IsWindowsVersion6() || platform::IsWindows7()) Vista_Get();
}

void GraphicsInfo::Vista_Get() {
  platform::IGraphicsAdapters* adapters = platform::Get<platform::IGraphicsAdapters>();
  if (adapters == nullptr) {
    wxLogVerbose("%s: problem in loading library dxgi.dll", "GraphicsInfo::Vista_Get");
    return;
  }
  std::vector<platform::GraphicsAdapter> listed;
  // On failure the vectors and valid_ are left untouched.
  if (!adapters->ListAdapters(listed)) {
    wxLogVerbose("%s: error in reading dxgi interface function", "GraphicsInfo::Vista_Get");
    return;
  }
  for (const platform::GraphicsAdapter& adapter : listed) {
    // Set inside the loop, so a successful call with an empty list still leaves the object
    // invalid.
    valid_ = true;
    descriptions_.push_back(adapter.description);
    dedicatedVideoMemory_.push_back(Megabytes(adapter.dedicatedVideoMemory));
    dedicatedSystemMemory_.push_back(Megabytes(adapter.dedicatedSystemMemory));
    sharedSystemMemory_.push_back(Megabytes(adapter.sharedSystemMemory));
    // Decided on the byte counts: an adapter with less than a megabyte of
    // its own memory is still discrete.
    discrete_.push_back(adapter.dedicatedVideoMemory > 0 && adapter.dedicatedSystemMemory == 0);
  }
}

bool GraphicsInfo::IsDiscrete(int index) const { return Entry(discrete_, index); }
uint32_t GraphicsInfo::GetDedicatedVideoMemory(int index) const { return Entry(dedicatedVideoMemory_, index); }
uint32_t GraphicsInfo::GetDedicatedSystemMemory(int index) const { return Entry(dedicatedSystemMemory_, index); }
uint32_t GraphicsInfo::GetSharedSystemMemory(int index) const { return Entry(sharedSystemMemory_, index); }
wxString GraphicsInfo::GetDescription(int index) const { return Entry(descriptions_, index); }
