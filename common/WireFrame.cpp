#include "common/WireFrame.h"

#include <algorithm>

#include <wx/log.h>

#include "common/Utf8Text.h"

bool HasValidTypeWord(const wxString& text, wxString& typeWord) {
  constexpr size_t kMaxDigits = 10;
  // One character more than a valid word has is enough to refuse it.
  typeWord = text.substr(0, std::min(text.find("%%"), kMaxDigits + 1));
  if (typeWord.empty() || typeWord.length() > kMaxDigits) return false;
  uint64_t value = 0;
  for (const wxUniChar character : typeWord) {
    if (character < '0' || character > '9') return false;
    value = value * 10 + static_cast<uint64_t>(character.GetValue() - '0');
  }
  return value <= 0x7FFFFFFFu;
}

std::string EncodeFrame(const MessageData& record) {
  wxString text;
  record.Serialize(text);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  const size_t length = utf8.length();
  if (length > FRAME_MAX_PAYLOAD_BYTES) {
    wxLogError("%s: record %d is %zu bytes long, more than a frame can carry", "EncodeFrame",
               static_cast<int>(record.GetType()), length);
    return std::string();
  }
  std::string frame;
  frame.reserve(FRAME_HEADER_BYTES + length);
  for (size_t shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  frame.append(utf8.data(), length);
  return frame;
}

size_t FrameReader::GetBytesWanted() const {
  if (state_ != State::Incomplete) return 0;
  if (received_ < FRAME_HEADER_BYTES) return FRAME_HEADER_BYTES - received_;
  return FRAME_HEADER_BYTES + payloadBytes_ - received_;
}

FrameReader::State FrameReader::Append(const char* bytes, size_t count) {
  size_t used = 0;
  while (used < count && state_ == State::Incomplete && received_ < FRAME_HEADER_BYTES) {
    header_[received_++] = static_cast<unsigned char>(bytes[used++]);
    if (received_ < FRAME_HEADER_BYTES) continue;
    payloadBytes_ = static_cast<uint32_t>(header_[0]) | static_cast<uint32_t>(header_[1]) << 8 |
                    static_cast<uint32_t>(header_[2]) << 16 | static_cast<uint32_t>(header_[3]) << 24;
    if (payloadBytes_ > FRAME_MAX_PAYLOAD_BYTES) state_ = State::Oversize;
  }
  if (state_ != State::Incomplete || received_ < FRAME_HEADER_BYTES) return state_;
  const size_t taken = std::min(count - used, GetBytesWanted());
  payload_.append(bytes + used, taken);
  received_ += taken;
  if (received_ == FRAME_HEADER_BYTES + payloadBytes_) state_ = State::Complete;
  return state_;
}

wxString FrameReader::TakeText() {
  wxString text = DecodeUtf8Leniently(payload_.data(), payload_.size());
  Reset();
  return text;
}

void FrameReader::Reset() {
  state_ = State::Incomplete;
  received_ = 0;
  payloadBytes_ = 0;
  payload_.clear();
}
