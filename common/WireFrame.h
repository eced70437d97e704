#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "common/FileSizeLimits.h"
#include "common/MessageData.h"

// The wire form of one record between the two programs: a 4-byte
// little-endian count N, then N bytes of the record's text form in UTF-8.
// Frames follow each other without gaps.

constexpr size_t FRAME_HEADER_BYTES = 4;
// Larger than any record the programs build (whole XML documents and screen
// captures included); a peer announcing more is not speaking this protocol.
constexpr uint32_t FRAME_MAX_PAYLOAD_BYTES = 64u * 1024u * 1024u;
// Requests, interrupts, status updates and battery records: the largest
// carries one scenario text, which is held to the scenario file's limit,
// beside a few short keys.
constexpr uint32_t MAX_REQUEST_RECORD_BYTES = static_cast<uint32_t>(MAX_SCENARIO_FILE_BYTES) + 64u * 1024u;

// Log lines: one line of the harness's log, which the controller appends to
// its own. A line is short; a longer record is refused like an oversized
// request, so that no peer can make the controller hold, copy and write out
// one line of many megabytes.
constexpr uint32_t MAX_LOG_RECORD_BYTES = 64u * 1024u;

// Which end a frame reaches. The harness end takes requests and interrupts
// only; the controller end also takes responses and log lines, which may
// carry whole documents and screen captures.
enum class ReceivingEnd { kController, kHarness };

// The most bytes the text form of a record of `type` may have at `end`:
// MAX_REQUEST_RECORD_BYTES for the small kinds and for anything at the
// harness end, MAX_LOG_RECORD_BYTES for log lines and
// FRAME_MAX_PAYLOAD_BYTES for responses at the controller end.
uint32_t MaxRecordBytes(uint32_t type, ReceivingEnd end);

// The complete frame of `record`; empty when its text does not fit below
// FRAME_MAX_PAYLOAD_BYTES.
std::string EncodeFrame(const MessageData& record);

// Whether a received text form starts with a type word the protocol can
// hold: plain decimal digits up to 2147483647 (the largest a sender writes
// with "%d"). The text form itself reads anything, so a negative or
// oversized word would otherwise pass as some unrelated type. `typeWord`
// receives the text that was looked at.
bool HasValidTypeWord(const wxString& text, wxString& typeWord);

// Collects one frame from bytes that arrive in pieces. It asks for no more
// than the rest of the current frame, so the bytes of the next frame stay in
// the socket for the next input event.
//
// A frame's record is judged by its type word as soon as the word is in,
// before the rest is kept: one whose word is bad or whose length is beyond
// its kind's limit (MaxRecordBytes) is refused, and its remaining bytes are
// dropped as they come, so that a frame costs memory only when its record
// may be that large.
class FrameReader {
 public:
  enum class State { Incomplete, Complete, Oversize, Skipping };

  // Why the last refused frame was refused; taken once.
  struct Refusal {
    bool badTypeWord = false;
    std::string typeWord;  // the bytes looked at, at most 11
    uint32_t type = 0;
    uint32_t bytes = 0;    // the frame's announced length
    uint32_t limit = 0;    // its kind's limit
  };

  void SetReceivingEnd(ReceivingEnd end) { end_ = end; }
  // How many bytes the current frame still lacks (header first), or how
  // many of a refused one are still to be dropped; 0 once complete or
  // oversize.
  size_t GetBytesWanted() const;
  // Takes bytes up to the end of the current frame and no further. Once a
  // refused frame's last byte is dropped, the reader waits for the next.
  State Append(const char* bytes, size_t count);
  State GetState() const { return state_; }
  // Whether any byte of an unfinished frame is held or still to be dropped.
  bool HasPartialFrame() const {
    return state_ == State::Skipping || (state_ == State::Incomplete && received_ > 0);
  }
  // True once per refused frame, with the reason.
  bool TakeRefusal(Refusal& refusal);
  // The payload of a complete frame as text; the reader starts over.
  wxString TakeText();
  void Reset();

 private:
  // Judges the record by its type word once enough of it is in.
  void JudgeKind();

  State state_ = State::Incomplete;
  ReceivingEnd end_ = ReceivingEnd::kController;
  unsigned char header_[FRAME_HEADER_BYTES] = {};
  size_t received_ = 0;  // header and payload bytes of the current frame
  uint32_t payloadBytes_ = 0;
  bool judged_ = false;
  std::string payload_;
  bool refusalPending_ = false;
  Refusal refusal_;
};
