#include "common/WireFrame.h"

#include <algorithm>

#include <wx/log.h>

namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
size_t ValidSequenceLength(const std::string& bytes, size_t at) {
  const auto byte = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t index = 2; index < length; ++index)
    if (byte(at + index) < 0x80 || byte(at + index) > 0xBF) return 0;
  return length;
}

}  // namespace

wxString DecodeUtf8Leniently(const std::string& bytes) {
  // A strict decoder empties the whole text on one bad byte; a peer's bad
  // byte must cost that character only.
  wxString text;
  size_t runStart = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t length = ValidSequenceLength(bytes, at);
    if (length > 0) {
      at += length;
      continue;
    }
    text += wxString::FromUTF8(bytes.data() + runStart, at - runStart);
    text += wxUniChar(0xFFFD);
    runStart = ++at;
  }
  text += wxString::FromUTF8(bytes.data() + runStart, at - runStart);
  return text;
}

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
  wxString text = DecodeUtf8Leniently(payload_);
  Reset();
  return text;
}

void FrameReader::Reset() {
  state_ = State::Incomplete;
  received_ = 0;
  payloadBytes_ = 0;
  payload_.clear();
}
