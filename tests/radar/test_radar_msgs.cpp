// The radar's network bodies, mailbox messages, their file forms and the reading of scanner
// spoke and sector frames, against bytes written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "support/log_capture.h"
#include "support/radar_fuzz.h"
#include "support/service_fixture.h"

namespace {

// The shared services are set up once for the whole suite, not per test. The allocator calls in
// Pack and in the read-back run on top of that setup.
class RadarMsgs : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

// Serializes one structure and hands back its wire bytes. The null pointer lets the serializer
// supply the buffer, with up to 1 MiB allowed; the bytes are copied into the vector before that
// buffer is freed. A result of 0 or less fails the test softly and gives an empty vector, so the
// caller's comparison fails as well.
std::vector<U8> Pack(const G_DATA_TYPE* t, void* v) {
  void* packed = nullptr;
  int remaining = 1 << 20, size = 0;
  const int n = DATATYPE_nStandardSerializer(v, &packed, &remaining, &size, t);
  EXPECT_GT(n, 0);
  std::vector<U8> bytes(static_cast<U8*>(packed), static_cast<U8*>(packed) + (n > 0 ? n : 0));
  H_MEMORY_vFree(packed);
  return bytes;
}

TEST_F(RadarMsgs, BodiesPackAsWrittenByHandAndReadBack) {
  RADAR_SETTING_CHANGE gain = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRGN"), 128, TRUE};
  // The wire form starts with a word of 1 that is not among the structure's members. Then come
  // command, item id and value as little-endian words and the flag as a single byte: 4 + 4 + 4 + 4
  // + 1 = 17 bytes. The request below has the same leading word and two members, so 12.
  EXPECT_EQ(Pack(&DT_RADAR_SETTING_CHANGE, &gain),
            (std::vector<U8>{0x01, 0, 0, 0, 0x8A, 0, 0, 0, 0x43, 0x52, 0x47, 0x4E, 0x80, 0, 0, 0, 0x01}));
  // The first letter sits in the lowest byte ('C' = 0x43), which is why a little-endian write puts
  // the letters on the wire in reading order.
  EXPECT_EQ(FCID("CRGN"), 0x4E475243u);
  float range = 0.125f;
  U32 bits;
  // The value member is a U32, so a float travels as its bit pattern and not as a converted
  // number: 0.125f is 0x3E000000, sent as 00 00 00 3E.
  std::memcpy(&bits, &range, 4);
  RADAR_SETTING_CHANGE rg = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRRG"), bits, TRUE};
  EXPECT_EQ(Pack(&DT_RADAR_SETTING_CHANGE, &rg),
            (std::vector<U8>{0x01, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'R', 'G', 0x00, 0x00, 0x00, 0x3E, 0x01}));
  radarRequestDataType req = {1, 0x11223344};
  EXPECT_EQ(Pack(&DT_RADAR_REQUEST_DATA, &req),
            (std::vector<U8>{0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(DATATYPE_nMinimumSerializedLength(&DT_RADAR_SETTING_CHANGE), 17);
  EXPECT_EQ(DATATYPE_nMinimumSerializedLength(&DT_RADAR_REQUEST_DATA), 12);

  // The hand-written body read back through the standard reader.
  U8 wire[17] = {0x01, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'X', 'M', 0x01, 0, 0, 0, 0x01};
  // Null again, so the reader allocates the structure. It has to go back through the matching
  // deallocator at the end of the test, and the ASSERT keeps a failed read from being
  // dereferenced.
  void* pv = nullptr;
  int remaining = 17, size = 0;
  ASSERT_GE(DATATYPE_nStandardDeserializer(&pv, wire, &remaining, &size, &DT_RADAR_SETTING_CHANGE), 0);
  const auto* back = static_cast<RADAR_SETTING_CHANGE*>(pv);
  EXPECT_EQ(back->Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(back->FourCharId, FCID("CRXM"));
  EXPECT_EQ(back->dbValue, 1u);
  EXPECT_EQ(back->bValid, 1);
  DATATYPE_nStandardDeallocator(pv, TRUE, &DT_RADAR_SETTING_CHANGE);
}

// A scanner spoke frame: n spokes of s samples, R per turn, first spoke p; sample bytes count up.
std::vector<U8> SpokeFrame(U32 n, U32 s, U32 r, U32 p, size_t total = 0) {
  // Two samples share a byte, so 4 spokes of 512 samples need 44 + 4 * 256 = 1068 bytes. A nonzero
  // total overrides that size, which lets a test build a frame whose header disagrees with its
  // length.
  std::vector<U8> f(total != 0 ? total : 44 + n * (s / 2), 0);
  f[0] = '{';
  f[15] = 0x5A;
  f[37] = static_cast<U8>(n);
  f[38] = static_cast<U8>(s);
  f[39] = static_cast<U8>(s >> 8);
  f[40] = static_cast<U8>(r);
  f[41] = static_cast<U8>(r >> 8);
  f[42] = static_cast<U8>(p);
  f[43] = static_cast<U8>(p >> 8);
  // The factor 7 is odd, so the pattern repeats only after 256 bytes and a copy shifted by a few
  // bytes would not compare equal.
  for (size_t i = 44; i < f.size(); ++i) f[i] = static_cast<U8>(i * 7);
  return f;
}

TEST_F(RadarMsgs, SpokeFrameBecomesAMessage) {
  auto msg = std::make_unique<MSG_RADAR_DATA>();
  // No spoke number equals -1, so the first frame cannot count as a repeat. An accepted frame
  // stores its own position here.
  S32 last = -1;
  const std::vector<U8> f = SpokeFrame(4, 512, 1024, 8);
  ASSERT_EQ(f.size(), 1068u);
  ASSERT_EQ(RADAR_MSGS_eFrameToRadarData(f.data(), 1068, &last, 5, 77, msg.get()), RADAR_FRAME_ACCEPTED);
  EXPECT_EQ(msg->header.Cmd, CMD_ID_RADAR_DATA);
  EXPECT_EQ(msg->u32Step, 4u);
  EXPECT_EQ(msg->u32SweepPosition, 8u);
  EXPECT_EQ(msg->u32DataLen, 1068u);
  EXPECT_EQ(msg->u32SweepsPerRevolution, 1024u);
  EXPECT_EQ(msg->u32SweepsPerPacket, 4u);
  EXPECT_EQ(msg->u32RangeIdx, 5u);
  EXPECT_EQ(msg->u32Gain, 77u);
  EXPECT_EQ(0, std::memcmp(RADAR_pu8Data(msg.get()), f.data(), 1068));
  EXPECT_EQ(last, 8);

  // The same spoke number again, and numbers not below R (R 0 included): dropped, P kept.
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(f.data(), 1068, &last, 0, 0, msg.get()), RADAR_FRAME_POSITION);
  // Positions run from 0 to R - 1, so 1024 is the first one outside a turn of 1024.
  const std::vector<U8> beyond = SpokeFrame(4, 512, 1024, 1024);
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(beyond.data(), 1068, &last, 0, 0, msg.get()), RADAR_FRAME_POSITION);
  // With R = 0 no position is below R. The stored position is 8 here, so the 0 in this frame is
  // not refused as a repeat.
  const std::vector<U8> noTurn = SpokeFrame(4, 512, 0, 0);
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(noTurn.data(), 1068, &last, 0, 0, msg.get()), RADAR_FRAME_POSITION);
  EXPECT_EQ(last, 8);
  const std::vector<U8> next = SpokeFrame(4, 512, 1024, 12);
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(next.data(), 1068, &last, 0, 0, msg.get()), RADAR_FRAME_ACCEPTED);
  EXPECT_EQ(last, 12);
}

TEST_F(RadarMsgs, DamagedSpokeFramesAreDroppedWithALogLine) {
  LogCapture log;
  auto msg = std::make_unique<MSG_RADAR_DATA>();
  S32 last = -1;
  // 255 spokes of 65,535 samples announce far more than a datagram of 4,024 bytes or a message.
  const std::vector<U8> huge = SpokeFrame(255, 65535, 1024, 0, 4024);
  // The header asks for 44 + 255 * 32767 = 8,355,629 bytes, which exceeds both the datagram and
  // the message. The message limit is the one reported, so it takes precedence over the datagram
  // check.
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(huge.data(), 4024, &last, 0, 0, msg.get()), RADAR_FRAME_BEYOND_MESSAGE);
  // One byte shorter than its header says.
  const std::vector<U8> f = SpokeFrame(4, 512, 1024, 0);
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(f.data(), 1067, &last, 0, 0, msg.get()), RADAR_FRAME_BEYOND_DATAGRAM);
  // 43 is one byte less than the 44-byte header, so the spoke fields cannot all be read.
  EXPECT_EQ(RADAR_MSGS_eFrameToRadarData(f.data(), 43, &last, 0, 0, msg.get()), RADAR_FRAME_SHORT_HEADER);
  // A dropped frame leaves the stored position alone, so a good frame with the same number would
  // still be accepted afterwards.
  EXPECT_EQ(last, -1);
  EXPECT_EQ(log.count("more than a message holds"), 1u);
  EXPECT_EQ(log.count("1067 arrived"), 1u);
  EXPECT_EQ(log.count("no whole header"), 1u);
}

TEST_F(RadarMsgs, SectorReportWithTheHeadingAdjustment) {
  const U8 frame[6] = {'#', 0x9C, 0x00, 0x00, 0x01, 0x00};
  // 99 matches none of the expected results, so an output left unwritten would show.
  U32 start = 99, end = 99;
  ASSERT_TRUE(RADAR_MSGS_bParseSectorBlank(frame, 6, 1024, &start, &end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 256u);
  // The same bytes give other positions for another R. Start may be greater than end: 976 to 208
  // in a turn of 1000 runs through position 0.
  ASSERT_TRUE(RADAR_MSGS_bParseSectorBlank(frame, 6, 1000, &start, &end));
  EXPECT_EQ(start, 976u);
  EXPECT_EQ(end, 208u);
  EXPECT_FALSE(RADAR_MSGS_bParseSectorBlank(frame, 5, 1024, &start, &end));
}

TEST_F(RadarMsgs, PulseRecordFormAsWrittenByHand) {
  auto msg = std::make_unique<MSG_RADAR_DATA>();
  // The filler makes the header nonzero. The 20 zero bytes expected at the front of the record
  // therefore show that the writer does not copy the header out.
  std::memset(msg.get(), 0xEE, sizeof *msg);
  msg->u32Step = 4;
  msg->u32SweepPosition = 0x0102;
  msg->u32DataLen = 1068;
  msg->u32SweepsPerRevolution = 1024;
  msg->u32SweepsPerPacket = 4;
  msg->u32RangeIdx = 7;
  msg->u32Gain = 0xA0B0C0D0;
  for (U32 i = 0; i < RADAR_DATA_BYTES; ++i) RADAR_pu8Data(msg.get())[i] = static_cast<U8>(i);
  std::vector<U8> out(RADAR_DATA_RECORD_SIZE);
  RADAR_MSGS_vWriteRadarData(msg.get(), out.data());
  const U8 head[48] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // head as zeros
                       4, 0, 0, 0, 0x02, 0x01, 0, 0, 0x2C, 0x04, 0, 0, 0x00, 0x04, 0, 0,
                       4, 0, 0, 0, 7, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(0, std::memcmp(out.data(), head, 48));
  EXPECT_EQ(out[48], 0);
  EXPECT_EQ(out[48 + 300], static_cast<U8>(300));
  // Data starts at offset 48 (20 head bytes and seven words), so offset 4319 holds data byte 4271,
  // stored modulo 256 as 175.
  EXPECT_EQ(out[4319], static_cast<U8>(4271));
  auto back = std::make_unique<MSG_RADAR_DATA>();
  RADAR_MSGS_vReadRadarData(out.data(), back.get());
  // The record carries no command, so the reader has to set it itself.
  EXPECT_EQ(back->header.Cmd, CMD_ID_RADAR_DATA);
  EXPECT_EQ(back->u32SweepPosition, 0x0102u);
  EXPECT_EQ(back->u32Gain, 0xA0B0C0D0u);
  EXPECT_EQ(0, std::memcmp(RADAR_pu8Data(back.get()), RADAR_pu8Data(msg.get()), RADAR_DATA_BYTES));
}

TEST_F(RadarMsgs, ChirpRecordFormAsWrittenByHand) {
  auto msg = std::make_unique<MSG_RADAR_DATA_CHIRP>();
  // The bytes after the three data bytes are compared and read back too, so they must start as
  // zero.
  std::memset(msg.get(), 0, sizeof *msg);
  msg->u32SweepPosition = 125;
  msg->u32DataLen = 3;
  msg->u32SweepsPerRevolution = 250;
  msg->u32SweepsPerPacket = 1;
  msg->u32RangeIdx = 2;
  msg->u32Gain = 50;
  msg->u32SamplesPerSweep = 256;
  msg->u8BitsPerSample = 8;
  msg->u32SamplesForRange = 200;
  msg->u8CompressionFormat = 1;
  msg->u8Data[0] = 0x5C;
  msg->u8Data[1] = 0x05;
  msg->u8Data[2] = 0x07;
  std::vector<U8> out(RADAR_DATA_CHIRP_RECORD_SIZE);
  RADAR_MSGS_vWriteRadarDataChirp(msg.get(), out.data());
  // Data begins at offset 57, directly after the one-byte compression format, while bits per
  // sample takes a whole word. The 63 bytes compared equal L for three data bytes (3 + 60), so the
  // last three are zeros beyond the data.
  const U8 hand[63] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       125, 0, 0, 0, 3, 0, 0, 0, 250, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 50, 0, 0, 0,
                       0x00, 0x01, 0, 0, 8, 0, 0, 0, 200, 0, 0, 0, 1, 0x5C, 0x05, 0x07, 0};
  EXPECT_EQ(0, std::memcmp(out.data(), hand, sizeof hand));
  // L = u32DataLen + 60 bytes are recorded; the reader takes that many.
  auto back = std::make_unique<MSG_RADAR_DATA_CHIRP>();
  RADAR_MSGS_vReadRadarDataChirp(out.data(), 3 + RADAR_CHIRP_FIELDS_SIZE, back.get());
  EXPECT_EQ(back->u32SamplesForRange, 200u);
  EXPECT_EQ(back->u8CompressionFormat, 1);
  EXPECT_EQ(back->u8Data[2], 0x07);
  EXPECT_EQ(back->u8Data[3], 0x00);
}

}  // namespace

namespace {

// A CHIRP recording with damaged records between good ones: L of 1,561, 0xFFFFFFFF and 10, and
// a data length other than L - 60. Each damaged record is skipped, the reading goes on at the
// next "CRDR", and every good record comes through.
TEST(RadarChirpPlayback, DamagedRecordsAreSkippedAndTheGoodOnesRead) {
  auto le = [](std::vector<U8>* v, U32 x) {
    for (int k = 0; k < 4; ++k) v->push_back(static_cast<U8>(x >> (8 * k)));
  };
  std::vector<U8> file;
  auto add = [&](const std::vector<U8>& r) { file.insert(file.end(), r.begin(), r.end()); };
  add(RADAR_FUZZ_ChirpRecord(125, 256, 1, 256, 0));
  // 1,561 is one more than the L of the last good record (1500 + 60 = 1560), and 10 is too small
  // for the 60 bytes of fields. Skipping ahead by an announced 0xFFFFFFFF would lose every later
  // record, so the reader must search for the next tag instead.
  for (U32 bad : {1561u, 0xFFFFFFFFu, 10u}) {
    file.insert(file.end(), {'C', 'R', 'D', 'R'});
    le(&file, bad);
    // The record with L = 10 gets all its bytes, the other two only 40, far fewer than they
    // announce. Zeros cannot form a "CRDR" by accident.
    file.insert(file.end(), bad == 10u ? 10u : 40u, 0x00);
  }
  add(RADAR_FUZZ_ChirpRecord(126, 90, 1, 256, 1));
  std::vector<U8> disagreeing = RADAR_FUZZ_ChirpRecord(127, 100, 1, 100, 0);
  // Tag and L take 8 bytes, the zeroed head 20 and the position 4, which leads to the low byte of
  // the data length. It was 100, and 200 still fits in that one byte.
  disagreeing[8 + 24] = 200;  // data length 200 in a record of L = 160
  add(disagreeing);
  add(RADAR_FUZZ_ChirpRecord(128, 1500, 6, 250, 0));
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
  rewind(f);
  auto msg = std::make_unique<MSG_RADAR_DATA_CHIRP>();
  std::vector<U32> read;
  BOOLEAN end = FALSE;
  // The bound of 20 ends the loop even if the reader never reports the end. A position is noted
  // only when the call returns TRUE, because the message is reused between calls.
  for (int i = 0; i < 20 && !end; i++)
    if (RADAR_MSGS_bReadChirpRecord(f, msg.get(), &end)) read.push_back(msg->u32SweepPosition);
  fclose(f);
  EXPECT_TRUE(end);
  // 127 is absent because its lengths disagree; the others keep their file order.
  EXPECT_EQ(read, (std::vector<U32>{125, 126, 128}));
}

}  // namespace
