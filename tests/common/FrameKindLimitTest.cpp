// A frame's record is judged by its type word before the rest of the frame
// is kept: one beyond its kind's limit is refused and its bytes dropped as
// they come, so a peer's largest frame costs no more than its first bytes.
#include <gtest/gtest.h>

#include <string>

#include "common/WireFrame.h"
#include "tests/common/SocketMessageFixture.h"

namespace {

using socket_testing::Frame;

// A frame announcing `length` bytes whose text starts with `start`; only
// the start of its text is given.
std::string FrameStart(uint32_t length, const std::string& start) {
  std::string frame;
  // Writes the announced length as four bytes, lowest first, so 0x00010004 becomes 04 00 01 00.
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((length >> shift) & 0xFF);
  // Only the start of the text follows, so the frame stops far short of what it announces. The
  // reader has just the header and the type word to judge by.
  return frame + start;
}

// MaxRecordBytes must give each type its limit at both receiving ends. At the controller a screen
// capture response may fill a whole frame payload and a log line gets the log limit. At the
// harness every listed kind, including no kind or both bits, gets the request limit.
TEST(FrameKindLimitTest, EachKindHasItsLimitAtEachEnd) {
  struct Case {
    const char* name;
    uint32_t type;
    uint32_t controllerEnd;
    uint32_t harnessEnd;
  };
  const Case cases[] = {
      {"scenario request", REQUEST_SCENARIO, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"halt interrupt", INTERRUPT_HALT, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"status update", MESSAGE_TYPE_STATUS, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"battery record", BATTERY_STATUS_REQUEST, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"screen capture response", GetResponseId(REQUEST_SCREEN_CAPTURE), FRAME_MAX_PAYLOAD_BYTES,
       MAX_REQUEST_RECORD_BYTES},
      {"log line", LOG_MESSAGE_VERBOSE, MAX_LOG_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"request and response bits at once", 0x3005, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
      {"no kind", 0, MAX_REQUEST_RECORD_BYTES, MAX_REQUEST_RECORD_BYTES},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaxRecordBytes(c.type, ReceivingEnd::kController), c.controllerEnd) << c.name;
    EXPECT_EQ(MaxRecordBytes(c.type, ReceivingEnd::kHarness), c.harnessEnd) << c.name;
  }
}

TEST(FrameKindLimitTest, ARecordBeyondItsKindsLimitIsRefusedAtItsTypeWord) {
  struct Case {
    const char* name;
    ReceivingEnd end;
    uint32_t length;
    std::string start;
    bool refused;
    bool badTypeWord;
  };
  const Case cases[] = {
      {"largest scenario request", ReceivingEnd::kHarness, FRAME_MAX_PAYLOAD_BYTES, "4101%%scenario%%<", true,
       false},
      {"scenario request at its limit", ReceivingEnd::kHarness, MAX_REQUEST_RECORD_BYTES, "4101%%scenario%%<", false,
       false},
      {"scenario request one past its limit", ReceivingEnd::kHarness, MAX_REQUEST_RECORD_BYTES + 1,
       "4101%%scenario%%<", true, false},
      {"large response at the harness", ReceivingEnd::kHarness, 8 * 1024 * 1024, "8203%%image%%<", true, false},
      {"large response at the controller", ReceivingEnd::kController, FRAME_MAX_PAYLOAD_BYTES, "8203%%image%%<",
       false, false},
      {"large status at the controller", ReceivingEnd::kController, 8 * 1024 * 1024, "65536%%statusmessage%%",
       true, false},
      {"log line at its limit", ReceivingEnd::kController, MAX_LOG_RECORD_BYTES, "32769%%msg%%", false, false},
      {"log line one past its limit", ReceivingEnd::kController, MAX_LOG_RECORD_BYTES + 1, "32769%%msg%%", true,
       false},
      {"largest log line", ReceivingEnd::kController, FRAME_MAX_PAYLOAD_BYTES, "32770%%msg%%", true, false},
      {"type word of eleven digits", ReceivingEnd::kController, 100, "12345678901%%", true, true},
      {"negative type word", ReceivingEnd::kController, 100, "-4101%%a%%bc", true, true},
      {"type word in one short frame", ReceivingEnd::kHarness, 4, "4118", false, false},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.SetReceivingEnd(c.end);
    const std::string bytes = FrameStart(c.length, c.start);
    // One Append carries the header and the whole start, so any refusal must come from this much
    // alone.
    const FrameReader::State state = reader.Append(bytes.data(), bytes.size());
    FrameReader::Refusal refusal;
    // TakeRefusal both reports and clears the refusal, so the second call must find nothing.
    EXPECT_EQ(reader.TakeRefusal(refusal), c.refused) << c.name;
    EXPECT_FALSE(reader.TakeRefusal(refusal)) << c.name << ": reported once";
    // An accepted frame may be in any state but Skipping. The short frame whose four bytes are
    // exactly its type word is one such frame.
    if (!c.refused) {
      EXPECT_NE(state, FrameReader::State::Skipping) << c.name;
      continue;
    }
    EXPECT_EQ(state, FrameReader::State::Skipping) << c.name;
    EXPECT_EQ(refusal.badTypeWord, c.badTypeWord) << c.name;
    // The refusal carries the announced length, not the bytes seen so far.
    EXPECT_EQ(refusal.bytes, c.length) << c.name;
    // What is still wanted is the announced length less the text already given. For example, the
    // 17-byte start "4101%%scenario%%<" under a limit-plus-one length leaves that length minus 17.
    // The guard gives 0 rather than wrapping when the given text runs past the length.
    EXPECT_EQ(reader.GetBytesWanted(), bytes.size() - 4 <= c.length ? c.length - (bytes.size() - 4) : 0)
        << c.name << ": the rest is still to be dropped";
  }
}

// The refused frame's bytes are dropped in whatever pieces they come, and
// the frame after it is read whole.
TEST(FrameKindLimitTest, TheFrameAfterARefusedOneIsReadWhole) {
  // The length is one hundred bytes past the request limit, so the harness must refuse this frame
  // at its type word.
  const uint32_t length = MAX_REQUEST_RECORD_BYTES + 100;
  std::string refused = "4101%%scenario%%";
  // Padding to exactly `length` makes the refused frame carry all of its announced bytes, which
  // the reader must drop before the next frame.
  refused.resize(length, 'x');
  const std::string stream = Frame(refused) + Frame("4118%%after%%yes");
  // A 1-byte piece splits even the length header, while the whole stream gives everything at once.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, stream.size()}) {
    FrameReader reader;
    reader.SetReceivingEnd(ReceivingEnd::kHarness);
    size_t offset = 0;
    int refusals = 0;
    wxString text;
    while (offset < stream.size()) {
      // No piece is larger than the reader wants, so an Append never spans both the refused frame
      // and the next one.
      const size_t count = std::min({piece, stream.size() - offset, reader.GetBytesWanted()});
      // A reader wanting zero bytes would stall this loop, so the test stops there instead.
      ASSERT_GT(count, 0u) << piece;
      const FrameReader::State state = reader.Append(stream.data() + offset, count);
      offset += count;
      FrameReader::Refusal refusal;
      if (reader.TakeRefusal(refusal)) ++refusals;
      if (state == FrameReader::State::Complete) text = reader.TakeText();
    }
    EXPECT_EQ(refusals, 1) << piece;
    EXPECT_EQ(text, "4118%%after%%yes") << piece;
    // After the last frame the reader is back to waiting for a new one, with nothing held over.
    EXPECT_EQ(reader.GetState(), FrameReader::State::Incomplete) << piece;
    EXPECT_FALSE(reader.HasPartialFrame()) << piece;
  }
}

}  // namespace
