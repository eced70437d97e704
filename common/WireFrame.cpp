/*
 * Frames records for the wire and reassembles them from pieces. EncodeFrame puts the length of the
 * UTF-8 text form in front of it. FrameReader collects the header and then only the first bytes of
 * the payload, from which JudgeKind reads the type word to pick a limit through MaxRecordBytes.
 * Within the limit the rest is appended; beyond it, or with a bad word, the reader records a
 * refusal and drops bytes until the frame ends. HasValidTypeWord and ReadTypeWord apply the same
 * word rule, the first to decoded text and the second to raw bytes.
 */
#include "common/WireFrame.h"

#include <algorithm>

#include <wx/log.h>

#include "common/Utf8Text.h"

bool HasValidTypeWord(const wxString& text, wxString& typeWord) {
  constexpr size_t kMaxDigits = 10;
  // One character more than a valid word has is enough to refuse it.
  typeWord = text.substr(0, std::min(text.find("%%"), kMaxDigits + 1));
  // A word of 11 characters means no "%%" came within the first 11, so it is too long.
  if (typeWord.empty() || typeWord.length() > kMaxDigits) return false;
  uint64_t value = 0;
  for (const wxUniChar character : typeWord) {
    if (character < '0' || character > '9') return false;
    value = value * 10 + static_cast<uint64_t>(character.GetValue() - '0');
  }
  // Ten digits at most fit easily in 64 bits, so the sum cannot overflow before this check.
  return value <= 0x7FFFFFFFu;
}

std::string EncodeFrame(const MessageData& record) {
  wxString text;
  record.Serialize(text);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  const size_t length = utf8.length();
  // This bound also keeps the length within what the four header bytes can hold.
  if (length > FRAME_MAX_PAYLOAD_BYTES) {
    wxLogError("%s: record %d is %zu bytes long, more than a frame can carry", "EncodeFrame",
               static_cast<int>(record.GetType()), length);
    return std::string();
  }
  std::string frame;
  frame.reserve(FRAME_HEADER_BYTES + length);
  // Lowest byte first: a 300-byte text gives 2C 01 00 00.
  for (size_t shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  frame.append(utf8.data(), length);
  return frame;
}

namespace {

// A type word has at most 10 digits; with the "%%" after it, 12 bytes tell.
constexpr size_t kTypeWordProbeBytes = 12;

// The type word at the start of a text form's bytes, as HasValidTypeWord
// reads it from the decoded text: up to the first "%%", at most 11 bytes.
bool ReadTypeWord(const std::string& bytes, std::string& word, uint32_t& type) {
  constexpr size_t kMaxDigits = 10;
  word = bytes.substr(0, std::min(bytes.find("%%"), kMaxDigits + 1));
  if (word.empty() || word.length() > kMaxDigits) return false;
  uint64_t value = 0;
  for (const char character : word) {
    if (character < '0' || character > '9') return false;
    value = value * 10 + static_cast<uint64_t>(character - '0');
  }
  if (value > 0x7FFFFFFFu) return false;
  type = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

uint32_t MaxRecordBytes(uint32_t type, ReceivingEnd end) {
  if (end == ReceivingEnd::kHarness) return MAX_REQUEST_RECORD_BYTES;
  // The request and interrupt bits are tested first, so a type that also carries the response bit
  // gets the small limit.
  if ((type & (MESSAGE_TYPE_REQUEST | MESSAGE_TYPE_INTERRUPT)) != 0) return MAX_REQUEST_RECORD_BYTES;
  if ((type & MESSAGE_TYPE_RESPONSE) != 0) return FRAME_MAX_PAYLOAD_BYTES;
  if ((type & MESSAGE_TYPE_LOG) != 0) return MAX_LOG_RECORD_BYTES;
  return MAX_REQUEST_RECORD_BYTES;
}

size_t FrameReader::GetBytesWanted() const {
  if (state_ == State::Complete || state_ == State::Oversize) return 0;
  if (received_ < FRAME_HEADER_BYTES) return FRAME_HEADER_BYTES - received_;
  return FRAME_HEADER_BYTES + payloadBytes_ - received_;
}

void FrameReader::JudgeKind() {
  judged_ = true;
  Refusal refusal;
  refusal.bytes = payloadBytes_;
  if (!ReadTypeWord(payload_, refusal.typeWord, refusal.type)) {
    refusal.badTypeWord = true;
  } else {
    refusal.limit = MaxRecordBytes(refusal.type, end_);
    if (payloadBytes_ <= refusal.limit) {
      // Within its kind's limit: kept whole, in one allocation.
      payload_.reserve(payloadBytes_);
      return;
    }
  }
  refusal_ = refusal;
  refusalPending_ = true;
  std::string().swap(payload_);
  state_ = State::Skipping;
}

FrameReader::State FrameReader::Append(const char* bytes, size_t count) {
  size_t used = 0;
  // Header bytes go in one at a time. An announced length beyond FRAME_MAX_PAYLOAD_BYTES ends the
  // loop in Oversize, and the remaining bytes are left unused.
  while (used < count && state_ == State::Incomplete && received_ < FRAME_HEADER_BYTES) {
    header_[received_++] = static_cast<unsigned char>(bytes[used++]);
    if (received_ < FRAME_HEADER_BYTES) continue;
    payloadBytes_ = static_cast<uint32_t>(header_[0]) | static_cast<uint32_t>(header_[1]) << 8 |
                    static_cast<uint32_t>(header_[2]) << 16 | static_cast<uint32_t>(header_[3]) << 24;
    if (payloadBytes_ > FRAME_MAX_PAYLOAD_BYTES) state_ = State::Oversize;
  }
  if (received_ < FRAME_HEADER_BYTES) return state_;
  if (state_ == State::Incomplete && !judged_) {
    // Only the type word's bytes until the record is judged.
    const size_t probe = std::min<size_t>(payloadBytes_, kTypeWordProbeBytes);
    const size_t taken = std::min(count - used, probe - payload_.size());
    payload_.append(bytes + used, taken);
    received_ += taken;
    used += taken;
    if (payload_.size() == probe && payloadBytes_ > 0) JudgeKind();
  }
  if (state_ == State::Skipping) {
    const size_t dropped = std::min(count - used, GetBytesWanted());
    received_ += dropped;
    if (GetBytesWanted() == 0) {
      // Reset clears the pending refusal, so the refusal is saved across the reset for
      // TakeRefusal. The reader then returns Incomplete, ready for the next frame.
      const bool pending = refusalPending_;
      const Refusal refusal = refusal_;
      Reset();
      refusalPending_ = pending;
      refusal_ = refusal;
    }
    return state_;
  }
  if (state_ != State::Incomplete) return state_;
  const size_t taken = std::min(count - used, GetBytesWanted());
  payload_.append(bytes + used, taken);
  received_ += taken;
  if (received_ == FRAME_HEADER_BYTES + payloadBytes_) state_ = State::Complete;
  return state_;
}

bool FrameReader::TakeRefusal(Refusal& refusal) {
  if (!refusalPending_) return false;
  refusal = refusal_;
  refusalPending_ = false;
  return true;
}

wxString FrameReader::TakeText() {
  // Decodes whatever payload_ holds, putting U+FFFD for bad bytes. Reset then frees the buffer and
  // drops any pending refusal.
  wxString text = DecodeUtf8Leniently(payload_.data(), payload_.size());
  Reset();
  return text;
}

void FrameReader::Reset() {
  state_ = State::Incomplete;
  received_ = 0;
  payloadBytes_ = 0;
  judged_ = false;
  // The memory of a large frame goes with it, not with the connection.
  std::string().swap(payload_);
  refusalPending_ = false;
}
