/*
 * Tests cover the length-prefixed wire frame and a ClientMessage controller channel connected over
 * the loopback interface. EncodeFrame writes a 4-byte little-endian byte count and then the
 * record's text. FrameReader gathers bytes and reports Incomplete, Complete or Oversize, and
 * GetBytesWanted says how many bytes the current frame still needs. The channel tests connect a
 * ClientMessage to a RawPeer in SetUp, write raw bytes from the peer, and pump the event loop
 * until the ChannelOwner has seen the expected records, failed receives or lost events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "common/ClientMessage.h"
#include "common/WireFrame.h"
#include "tests/common/SocketMessageFixture.h"

namespace {

using socket_testing::ChannelOwner;
using socket_testing::Frame;
using socket_testing::LoopbackAddress;
using socket_testing::RawPeer;
using testing_support::RunLoopUntil;

TEST(WireFrameTest, HeaderCountsTheTextBytesLittleEndian) {
  // The record type is written as decimal text at the start of the frame: 0x1005 is 4101.
  MessageData record(0x1005);
  // "4101" + "%%" + "k" + "%%" + 291 characters = 300 characters.
  record.SetString("k", wxString(291, 'x'));
  const std::string frame = EncodeFrame(record);
  // 4 header bytes plus 300 text bytes give 304; 300 is 0x012C, which is sent low byte first as 2C
  // 01 00 00.
  ASSERT_EQ(frame.size(), 304u);
  EXPECT_EQ(frame.substr(0, 4), std::string("\x2C\x01\x00\x00", 4));
  // Only eight characters are compared, so the check ends on the first "%" of the separator after
  // the key.
  EXPECT_EQ(frame.substr(4, 8), "4101%%k%");
}

TEST(WireFrameTest, ReaderTakesFramesInAnyPieces) {
  MessageData record(0x2005);
  record.SetString("status", "0");
  // The non-ASCII value makes the frame's byte count differ from its character count, so one-byte
  // pieces cut through multibyte characters as well as through the header.
  record.SetString("name", L"Caf\u00e9 \u20ac");
  const std::string frame = EncodeFrame(record);
  struct Case {
    const char* name;
    size_t pieceSize;
  };
  // A 3-byte piece splits the 4-byte header, and 4096 is larger than the whole frame, so that row
  // is limited only by GetBytesWanted.
  for (const Case& row : {Case{"one byte at a time", 1}, Case{"header split", 3}, Case{"whole", 4096}}) {
    FrameReader reader;
    size_t offset = 0;
    while (offset < frame.size() && reader.GetState() == FrameReader::State::Incomplete) {
      // Each piece is the smallest of the row's size, the bytes left and the bytes the reader asks
      // for, so the reader is never handed more than the current frame needs.
      const size_t piece = std::min({row.pieceSize, frame.size() - offset, reader.GetBytesWanted()});
      reader.Append(frame.data() + offset, piece);
      offset += piece;
    }
    ASSERT_EQ(reader.GetState(), FrameReader::State::Complete) << row.name;
    // Equal offsets show that the reader asked for exactly the frame's bytes and no more.
    EXPECT_EQ(offset, frame.size()) << row.name;
    MessageData back;
    back.Parse(reader.TakeText());
    EXPECT_EQ(back, record) << row.name;
  }
}

TEST(WireFrameTest, ReaderNeverTakesBytesOfTheNextFrame) {
  const std::string twoFrames = Frame("1") + Frame("2");
  FrameReader reader;
  // Both frames are passed in one call, yet the reader stops at the end of the first one.
  EXPECT_EQ(reader.Append(twoFrames.data(), twoFrames.size()), FrameReader::State::Complete);
  EXPECT_EQ(reader.TakeText(), "1");
  // After TakeText the reader wants a fresh 4-byte header, so none of the second frame's bytes
  // were taken in.
  EXPECT_EQ(reader.GetBytesWanted(), 4u);
}

TEST(WireFrameTest, HeaderBeyondTheCapIsRefused) {
  struct Case {
    const char* name;
    uint32_t length;
    FrameReader::State expected;
  };
  // The cap is inclusive. A length equal to it waits for its body, one past it is refused from the
  // header alone, and a zero length completes with nothing but the header.
  const Case cases[] = {
      {"at the cap", FRAME_MAX_PAYLOAD_BYTES, FrameReader::State::Incomplete},
      {"one past", FRAME_MAX_PAYLOAD_BYTES + 1, FrameReader::State::Oversize},
      {"all bits", 0xFFFFFFFFu, FrameReader::State::Oversize},
      {"empty text", 0, FrameReader::State::Complete},
  };
  for (const Case& row : cases) {
    char header[4];
    // The length is stored least significant byte first, so 300 becomes 2C 01 00 00, as in the
    // first test.
    for (int byte = 0; byte < 4; ++byte) header[byte] = static_cast<char>((row.length >> (8 * byte)) & 0xFF);
    FrameReader reader;
    EXPECT_EQ(reader.Append(header, 4), row.expected) << row.name;
  }
}

TEST(WireFrameTest, BadUtf8KeepsTheRestOfTheRecord) {
  FrameReader reader;
  // The lone 0xFF byte is not valid UTF-8. The test expects it to become U+FFFD while the type and
  // key "b" still parse.
  const std::string frame = Frame("4101%%a%%x\xFFy%%b%%2");
  reader.Append(frame.data(), frame.size());
  MessageData record;
  record.Parse(reader.TakeText());
  EXPECT_EQ(record.GetType(), 0x1005u);
  wxString value;
  EXPECT_TRUE(record.GetString("b", value));
  EXPECT_EQ(value, "2");
  EXPECT_TRUE(record.GetString("a", value));
  EXPECT_EQ(value, wxString(L"x\uFFFDy"));
}

// A controller end connected to a raw peer on the loopback interface.
class SocketChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    channel_ = std::make_unique<ClientMessage>(&owner_.handler, CONTROLLER_CHANNEL_ID,
                                               LoopbackAddress(peer_.Port()), 2);
    owner_.channel = channel_.get();
    ASSERT_TRUE(channel_->Connect());
    ASSERT_TRUE(peer_.Accept());
  }
  // The owner's pointer is cleared before the channel is destroyed, so the owner never holds a
  // pointer to a deleted channel; DrainEvents then handles whatever events are still queued.
  void TearDown() override {
    owner_.channel = nullptr;
    channel_.reset();
    testing_support::DrainEvents();
  }

  // peer_ is declared first, so it is built before SetUp uses its port and destroyed after
  // channel_.
  RawPeer peer_;
  ChannelOwner owner_;
  std::unique_ptr<ClientMessage> channel_;
};

TEST_F(SocketChannelTest, FrameSplitAcrossReadsIsReceivedAtItsLastPiece) {
  const std::string frame = Frame("32769%%msg%%half and half");
  // The frame arrives in pieces of 2 bytes, 10 bytes and the rest. Each partial read counts as one
  // failed receive and yields no record.
  ASSERT_TRUE(peer_.Write(frame.substr(0, 2)));
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.failedReceives == 1; }));
  ASSERT_TRUE(peer_.Write(frame.substr(2, 10)));
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.failedReceives == 2; }));
  EXPECT_TRUE(owner_.records.empty());
  EXPECT_TRUE(channel_->HasData(0)) << "a partial frame is held";
  ASSERT_TRUE(peer_.Write(frame.substr(12)));
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.records.size() == 1; }));
  wxString text;
  owner_.records[0].GetString("msg", text);
  EXPECT_EQ(owner_.records[0].GetType(), LOG_MESSAGE_INFO);
  EXPECT_EQ(text, "half and half");
}

TEST_F(SocketChannelTest, FramesArrivingTogetherComeOnePerInputEvent) {
  // Three frames arrive in one write. The frame "65536" carries only a type, which the test
  // expects to read as MESSAGE_TYPE_STATUS, and none of the reads may count as a failed receive.
  ASSERT_TRUE(peer_.Write(Frame("32769%%msg%%one") + Frame("32769%%msg%%two") + Frame("65536")));
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.records.size() == 3; }));
  wxString first, second;
  owner_.records[0].GetString("msg", first);
  owner_.records[1].GetString("msg", second);
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two");
  EXPECT_EQ(owner_.records[2].GetType(), MESSAGE_TYPE_STATUS);
  EXPECT_EQ(owner_.failedReceives, 0);
}

TEST_F(SocketChannelTest, OversizeHeaderClosesTheConnection) {
  // The header states a length past the cap. The channel is expected to drop the connection
  // without reading "tail", and the lost event carries the channel's id.
  ASSERT_TRUE(peer_.Write(std::string("\x01\x00\x00\x10", 4) + "tail"));
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.Count(wxSOCKET_LOST) == 1; }));
  EXPECT_TRUE(owner_.records.empty());
  EXPECT_EQ(channel_->GetConnectionCount(), 0);
  EXPECT_FALSE(channel_->IsConnected(0));
  EXPECT_TRUE(peer_.SeesClosed());
  EXPECT_TRUE(owner_.handler.events.back().id == CONTROLLER_CHANNEL_ID);
}

TEST_F(SocketChannelTest, PeerClosingIsReportedAsLostAfterItsLastFrame) {
  ASSERT_TRUE(peer_.Write(Frame("32770%%msg%%last words")));
  // The close follows the write before the loop runs. The frame must still arrive before the lost
  // event, and afterwards both Receive and Send on index 0 fail.
  peer_.CloseConnection();
  ASSERT_TRUE(RunLoopUntil([&] { return owner_.Count(wxSOCKET_LOST) == 1; }));
  ASSERT_EQ(owner_.records.size(), 1u);
  EXPECT_EQ(owner_.records[0].GetType(), LOG_MESSAGE_ERROR);
  EXPECT_FALSE(channel_->IsConnected(0));
  MessageData record;
  EXPECT_FALSE(channel_->Receive(record, 0));
  EXPECT_FALSE(channel_->Send(MessageData(REQUEST_CHECKPOINT), true, 0));
}

TEST_F(SocketChannelTest, LargeFrameIsWrittenWhole) {
  MessageData record(0x200B);
  // Far more than the socket buffers hold: the send has to wait for the
  // peer to take it.
  record.SetString("image", wxString(24 * 1024 * 1024, 'A'));
  record.SetString("name", L"\u00e9t\u00e9 \u20ac");
  const std::string expected = EncodeFrame(record);
  std::string received;
  // The peer reads on its own thread because Send blocks this thread until the whole frame is
  // written; join comes before the checks because the lambda writes received.
  std::thread reader([&] { received = peer_.Read(expected.size()); });
  const bool sent = channel_->Send(record, true, 0);
  reader.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(received.size(), expected.size());
  // EXPECT_TRUE on == is used instead of EXPECT_EQ so a failure does not print two 24 MiB strings.
  EXPECT_TRUE(received == expected);
}

TEST_F(SocketChannelTest, IndexesPastTheEndAreRefused) {
  MessageData record;
  // Index 1 is past the only connection, so every call refuses it. -1 is accepted instead:
  // Disconnect(-1) leaves no connection, and the peer sees the close.
  EXPECT_FALSE(channel_->IsConnected(1));
  EXPECT_FALSE(channel_->Disconnect(1));
  EXPECT_FALSE(channel_->Receive(record, 1));
  EXPECT_FALSE(channel_->Send(record, true, 1));
  EXPECT_FALSE(channel_->HasData(1));
  EXPECT_EQ(channel_->GetSocketIndex(nullptr), -1);
  EXPECT_TRUE(channel_->IsConnected(-1));
  EXPECT_TRUE(channel_->Disconnect(-1));
  EXPECT_EQ(channel_->GetConnectionCount(), 0);
  EXPECT_TRUE(peer_.SeesClosed());
}

}  // namespace
