#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "common/MessageData.h"

// The wire form of one record between the two programs: a 4-byte
// little-endian count N, then N bytes of the record's text form in UTF-8.
// Frames follow each other without gaps.

constexpr size_t FRAME_HEADER_BYTES = 4;
// Larger than any record the programs build (whole XML documents and screen
// captures included); a peer announcing more is not speaking this protocol.
constexpr uint32_t FRAME_MAX_PAYLOAD_BYTES = 64u * 1024u * 1024u;

// The complete frame of `record`; empty when its text does not fit below
// FRAME_MAX_PAYLOAD_BYTES.
std::string EncodeFrame(const MessageData& record);

// UTF-8 bytes as text; each byte that starts no valid sequence becomes
// U+FFFD and the rest is kept.
wxString DecodeUtf8Leniently(const std::string& bytes);

// Whether a received text form starts with a type word the protocol can
// hold: plain decimal digits up to 2147483647 (the largest a sender writes
// with "%d"). The text form itself reads anything, so a negative or
// oversized word would otherwise pass as some unrelated type. `typeWord`
// receives the text that was looked at.
bool HasValidTypeWord(const wxString& text, wxString& typeWord);

// Collects one frame from bytes that arrive in pieces. It asks for no more
// than the rest of the current frame, so the bytes of the next frame stay in
// the socket for the next input event.
class FrameReader {
 public:
  enum class State { Incomplete, Complete, Oversize };

  // How many bytes the current frame still lacks (header first); 0 once
  // complete or oversize.
  size_t GetBytesWanted() const;
  // Takes bytes up to the end of the current frame and no further.
  State Append(const char* bytes, size_t count);
  State GetState() const { return state_; }
  // Whether any byte of an unfinished frame is held.
  bool HasPartialFrame() const { return state_ == State::Incomplete && received_ > 0; }
  // The payload of a complete frame as text; the reader starts over.
  wxString TakeText();
  void Reset();

 private:
  State state_ = State::Incomplete;
  unsigned char header_[FRAME_HEADER_BYTES] = {};
  size_t received_ = 0;  // header and payload bytes of the current frame
  uint32_t payloadBytes_ = 0;
  std::string payload_;
};
