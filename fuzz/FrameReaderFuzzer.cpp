// The wire frame reader, fed in pieces whose sizes come from the input's
// first byte, and every complete frame's record parsed.
#include <algorithm>

#include "common/MessageData.h"
#include "common/WireFrame.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0] % 16) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  FrameReader reader;
  // The first byte's top bit picks the end: the harness end refuses what the
  // controller end keeps.
  reader.SetReceivingEnd((data[0] & 0x80) != 0 ? ReceivingEnd::kHarness : ReceivingEnd::kController);
  while (left > 0) {
    const size_t wanted = reader.GetBytesWanted();
    if (wanted == 0) std::abort();  // an incomplete reader always wants more
    const size_t count = std::min({piece, wanted, left});
    const FrameReader::State state = reader.Append(bytes, count);
    bytes += count;
    left -= count;
    if (state == FrameReader::State::Oversize) break;
    FrameReader::Refusal refusal;
    // A refused frame was refused within the wire's cap, never at its limit.
    if (reader.TakeRefusal(refusal) && !refusal.badTypeWord && refusal.bytes <= refusal.limit) std::abort();
    if (state == FrameReader::State::Complete) {
      MessageData record;
      record.Parse(reader.TakeText());
    }
  }
  return 0;
}
