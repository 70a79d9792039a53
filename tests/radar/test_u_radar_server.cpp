// The pulse scanner's command frames, each against the bytes written out by hand, and what the
// senders put on the wire.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "radar/radar_msgs.h"
#include "radar/radar_seams.h"
#include "radar/u_radar_server.h"
#include "support/radar_datagram.h"

namespace {

// Checks the pulse scanner's commands at two levels. An encoder builds one frame in the server's
// output buffer and returns its length, or 0 for a value it refuses; these tests read that buffer
// directly. A sender passes its frames on through the UDP seam, where Record appends them here in
// call order. The fixture empties this list and installs the seam before each test, so a
// comparison covers just that test's frames.
std::vector<std::vector<U8>> g_sent;
// The datagrams to the scanner: from the server's mailbox to its port, no message header.
BOOLEAN Record(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData, U64,
               U32 n) {
  RADAR_DATAGRAM d = TEST_RadarDatagram(M_RADAR_SERVER, mbox, pDst, eId, pType, pData, n);
  EXPECT_EQ(d.port, RADAR_SCANNER_PORT);
  g_sent.push_back(std::move(d.bytes));
  return TRUE;
}
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.U_GMSG_bSendUdpMsgNoReply = Record;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

class URadarServer : public testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    RADAR_vSetSeams(&kSeams);
  }
  void TearDown() override { RADAR_vSetSeams(nullptr); }
};

// Copies the frame out, since the next encoder call builds in the same buffer; a length of 0 gives
// an empty vector.
std::vector<U8> Out(int n) {
  const U8* p = U_RADAR_SERVER_pu8OutMsg();
  return std::vector<U8>(p, p + (n > 0 ? n : 0));
}
using B = std::vector<U8>;

TEST_F(URadarServer, EncodersWriteTheFramesWrittenByHand) {
  auto check = [](int n, const B& want) {
    EXPECT_EQ(n, static_cast<int>(want.size()));
    EXPECT_EQ(Out(n), want);
    // The frames can hold zero bytes themselves, so their end is known from the returned length,
    // not from this NUL.
    EXPECT_EQ(U_RADAR_SERVER_pu8OutMsg()[n], 0) << "NUL after the CR";
  };
  check(U_RADAR_SERVER_nSweepResolution(1024), {0x26, 0xA0, 0x04, 0x00, 0x0D});
  check(U_RADAR_SERVER_nEXPOnOff(5), {0x26, 0x45, 0x11, 0x0D});
  check(U_RADAR_SERVER_nEXPOnOff(0), {0x26, 0x45, 0x00, 0x0D});
  // The distance needs 17 bits: 66672 is 0x10470, whose low 16 bits go out as 04 70, while bit 16
  // turns command byte 0x20 into 0x21. The first argument selects the command too: 2 with 231
  // gives 0x28.
  check(U_RADAR_SERVER_nOperationRange(0, 66672), {0x26, 0x21, 0x04, 0x70, 0x0D});
  check(U_RADAR_SERVER_nOperationRange(2, 231), {0x26, 0x28, 0x00, 0xE7, 0x0D});
  check(U_RADAR_SERVER_nHeartBeat(), {0x26, 0xAB, 0x11, 0x0D});
  check(U_RADAR_SERVER_nWarmupACKMessage(), {0x23, 0x61, 0x11, 0x0D});
  check(U_RADAR_SERVER_nAutoTuneDoneResp('3'), {0x23, 0x41, 0x33, 0x0D});
  check(U_RADAR_SERVER_nGainAdjustment(255), {0x24, 0x47, 0xFF, 0x0D});
  check(U_RADAR_SERVER_nSectorTransmissionOff(0x0123, 0x0345), {0x26, 0x9C, 0x01, 0x23, 0x03, 0x45, 0x0D});
  check(U_RADAR_SERVER_nDefaultUnknown_9b(), {0x26, 0x9B, 0x00, 0x00, 0x0D});
  check(U_RADAR_SERVER_nDefaultUnknown_fc(), {0x26, 0xFC, 0x01, 0x0D});
  check(U_RADAR_SERVER_nAutoSTC_FTC(1), {0x24, 0x80, 0x11, 0x0D});
  check(U_RADAR_SERVER_nRadarImageSizeY(480), {0x26, 0x79, 0x01, 0xE0, 0x0D});
  check(U_RADAR_SERVER_nParkPosition(256), {0x26, 0xAA, 0x01, 0x00, 0x0D});
  // Just the low byte of each octet is sent, so 0x1FF goes out as FF.
  U32 mask[4] = {255, 255, 0x1FF, 0};
  check(U_RADAR_SERVER_nSubnetMaskSetting(mask), {0x26, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x0D});
}

TEST_F(URadarServer, EncodersRefuseValuesOutsideTheirSets) {
  EXPECT_EQ(U_RADAR_SERVER_nSweepResolution(300), 0);
  EXPECT_EQ(U_RADAR_SERVER_nSweepsPerRotation(1000), 0);
  EXPECT_EQ(U_RADAR_SERVER_nVideoLevel(3), 0);
  EXPECT_EQ(U_RADAR_SERVER_nSweepsPerPacket(16), 0);
  EXPECT_EQ(U_RADAR_SERVER_nGainAdjustment(256), 0);
  // Level 8 goes out as 0x88, which is 136, so 137 lies just above it.
  EXPECT_EQ(U_RADAR_SERVER_nFTCAdjustment(137), 0);
  EXPECT_EQ(U_RADAR_SERVER_nTransferMode(18), 0);
  EXPECT_EQ(U_RADAR_SERVER_nRadarImageSizeX(320), 0);
  EXPECT_EQ(U_RADAR_SERVER_nAutoGainPreset(51), 0);
  EXPECT_EQ(U_RADAR_SERVER_nSTCCurvePreset(9), 0);
  EXPECT_EQ(U_RADAR_SERVER_nOperationRange(3, 231), 0);
  EXPECT_EQ(U_RADAR_SERVER_nPulseWidth(2), 0);
}

TEST_F(URadarServer, SendersPutTheFramesOnTheWire) {
  U_RADAR_SERVER_vOnSetOpRange(16);
  U_RADAR_SERVER_vOnSetOpRange(0);
  U_RADAR_SERVER_vOnSetGain(256);  // refused: nothing
  U_RADAR_SERVER_vOnSetFTC(9);     // above 8: level 0
  U_RADAR_SERVER_vOnSetFTC(8);
  U_RADAR_SERVER_vOnSetSTC(300);   // refused
  // An offset of 1014 counts as 10 back from a full turn of 1024, and the sector moves by twice
  // that: 100 becomes 80 and 200 becomes 180. The full turn in the next call moves nothing.
  U_RADAR_SERVER_vOnSectorTransmissionOff(100, 200, 1024 - 10);
  U_RADAR_SERVER_vOnSectorTransmissionOff(100, 200, 1024);
  U_RADAR_SERVER_vOnSectorTransmissionOff(5, 10, static_cast<U32>(-10));  // shift -20: 5 - 20 + 1024
  EXPECT_EQ(g_sent, (std::vector<B>{
                        {0x26, 0x21, 0x5B, 0x40, 0x0D},
                        {0x26, 0x20, 0x00, 0xE7, 0x0D},
                        {0x26, 0x46, 0x00, 0x0D},
                        {0x26, 0x46, 0x88, 0x0D},
                        {0x26, 0x9C, 0x00, 80, 0x00, 180, 0x0D},
                        {0x26, 0x9C, 0x00, 100, 0x00, 200, 0x0D},
                        {0x26, 0x9C, 0x03, 0xF1, 0x03, 0xF6, 0x0D},
                    }));
}

TEST_F(URadarServer, SeveralFrameSendersInOrder) {
  U_RADAR_SERVER_vPresetValuesRequest();
  U_RADAR_SERVER_vOnRadarData(512, 1024, 3, 4);  // the refused video level skips only its frame
  U_RADAR_SERVER_vOnSetImageSize(480);
  U_RADAR_SERVER_vOnSetImageSize(300);
  // The first five frames come from the preset request, the next three from the radar data and the
  // last two from image size 480; size 300 adds none.
  EXPECT_EQ(g_sent, (std::vector<B>{
                        {0x26, 0xA9, 0x11, 0x0D},
                        {0x26, 0xFD, 0x11, 0x0D},
                        {0x26, 0xA7, 0x11, 0x0D},
                        {0x26, 0x72, 0xFF, 0x0D},
                        {0x24, 0x4E, 0x11, 0x0D},
                        {0x26, 0xA0, 0x02, 0x00, 0x0D},
                        {0x26, 0xA1, 0x04, 0x00, 0x0D},
                        {0x26, 0xA3, 0x04, 0x0D},
                        {0x26, 0x78, 0x01, 0xE0, 0x0D},
                        {0x26, 0x79, 0x01, 0xE0, 0x0D},
                    }));
  // This sends whatever the last encoder call left, so it must directly follow the refused size
  // 300; a valid frame built in between would change the result.
  EXPECT_FALSE(U_RADAR_SERVER_bSendMessageToRadar()) << "the last build was refused: length 0";
}

TEST_F(URadarServer, RangeToIndexAndAddressTexts) {
  // A range that is not in the table gives 17, one past the last index.
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(0.2f), 17u);
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(36.0f), 15u);
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(0.125f), 0u);
  // Each entry is the range in nautical miles times 1852, with the fraction dropped: 0.125 NM is
  // 231.5 m and becomes 231.
  const long metres[] = {231,   463,   926,   1389,  1852,  2778,  3704,  5556, 7408,
                         11112, 14816, 22224, 29632, 44448, 59264, 66672, 88896};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(s_aOpRangeValues[i], metres[i]) << i;
  // The IP answer 23 A9 C0 A8 01 0A, its four octets most significant first.
  const U8 answer[6] = {0x23, 0xA9, 0xC0, 0xA8, 0x01, 0x0A};
  // Without the casts each U8 would be promoted to signed int, and 0xC0 shifted by 24 does not fit
  // there.
  U_RADAR_SERVER_vUpdateIpAddress(static_cast<U32>(answer[2]) << 24 | static_cast<U32>(answer[3]) << 16 |
                                  static_cast<U32>(answer[4]) << 8 | answer[5]);
  char ip[16], mac[18];
  // The MAC text is not compared, because this test stores no MAC address.
  U_RADAR_SERVER_vRadarIpAndMac(ip, mac);
  EXPECT_STREQ(ip, "192.168.1.10");
}

}  // namespace
