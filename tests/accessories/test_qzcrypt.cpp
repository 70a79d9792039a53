// The motor link's cipher: the key mixing, the enciphered framing (checked by deciphering with
// the tests' own AES), the reader's refusals and the challenge-response.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_qzcrypt.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"
#include "support/test_aes.h"
#include "support/vectro_doubles.h"

namespace {

using Bytes = std::vector<U8>;

// The program's seed: SHA-256 of the ASCII text "Tolvin motor link seed".
const U8 kSeed[32] = {0xc2, 0x73, 0xba, 0x7b, 0x73, 0xc6, 0xea, 0x20, 0xa2, 0x74, 0xf2, 0x84, 0x96, 0x2b, 0x57, 0x10,
                      0xda, 0x84, 0x9f, 0xb6, 0xf1, 0xe3, 0x14, 0xdb, 0x5e, 0x5e, 0x2c, 0x71, 0xb3, 0xfd, 0x0b, 0xee};
// Framing sets this key directly, while the challenge test hands it over inside the enciphered
// block, so frames in both are deciphered with the same 16 bytes.
const U8 kDataKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// Little-endian read. The top byte is widened to U32 before the shift, because a U8 promotes to
// int and a byte of 0x80 or more shifted by 24 would not fit a signed int.
U32 Le32(const U8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }

// Runs a descriptor's own serializer into a 256-byte buffer, far more than the 48 bytes of the
// longest frame here, and trims the result to the returned byte count. A negative return fails the
// expectation and gives an empty vector, since casting it to size_t would ask for a huge resize.
Bytes Serialize(const G_DATA_TYPE* t, void* p) {
  Bytes out(256);
  void* raw = out.data();
  int remaining = static_cast<int>(out.size()), size = 0;
  const int n = t->pfSerialize(p, &raw, &remaining, &size, t);
  EXPECT_GE(n, 0);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

TEST(TestAes, MatchesTheStandardsExamples) {
  U8 key[32], plain[16], out[16];
  for (int i = 0; i < 32; i++) key[i] = static_cast<U8>(i);
  for (int i = 0; i < 16; i++) plain[i] = static_cast<U8>(i * 0x11);
  // The second argument is the key size in bits, so this case uses just the first 16 of the 32 key
  // bytes.
  TEST_AES(key, 128).EncryptBlock(plain, out);
  EXPECT_EQ(Bytes(out, out + 16), (Bytes{0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70,
                                         0xb4, 0xc5, 0x5a}));
  TEST_AES(key, 256).EncryptBlock(plain, out);
  EXPECT_EQ(Bytes(out, out + 16), (Bytes{0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b,
                                         0x49, 0x60, 0x89}));
  // Deciphers in place and must give the plain block back. The frame checks below rest on this
  // inverse.
  TEST_AES(key, 256).DecryptBlock(out, out);
  EXPECT_EQ(Bytes(out, out + 16), Bytes(plain, plain + 16));
}

TEST(QzCrypt, MixingTheCountingSeedGivesTheKnownKey) {
  U8 k[32];
  for (int i = 0; i < 32; i++) k[i] = static_cast<U8>(i);
  U_QZCRYPT_vMixKey(k);
  // The mixing works in place: k goes in as the seed and comes out as the key.
  EXPECT_EQ(Bytes(k, k + 32), (Bytes{0x15, 0x18, 0x0e, 0x06, 0x1c, 0x14, 0x18, 0x0b, 0x19, 0x1c, 0x19, 0x14, 0x00,
                                     0x0d, 0x15, 0x1c, 0x14, 0x1d, 0x04, 0x19, 0x10, 0x04, 0x0c, 0x06, 0x09, 0x01,
                                     0x14, 0x0c, 0x11, 0x0c, 0x19, 0x19}));
}

class Framing : public ::testing::Test {
 protected:
  // Every test starts from the vector A0 A1 .. AF. Its first word reads 0xA3A2A1A0, so adding 11
  // gives 0xA3A2A1AB with no carry out of the lowest byte.
  void SetUp() override {
    TEST_vServiceInit();
    U_QZCRYPT_vReset();
    U_QZCRYPT_vSetDataKey(kDataKey);
    U8 iv[16];
    for (int i = 0; i < 16; i++) iv[i] = static_cast<U8>(0xA0 + i);
    U_QZCRYPT_vSetIVector(iv);
  }
  void TearDown() override { U_QZCRYPT_vReset(); }
  TEST_AES aes{kDataKey, 128};
};

// A frame is 16 bytes of vector, a 2-byte length, the payload, then padding up to a multiple of
// 16. Payload 12 makes 30 and needs 2 bytes of padding; 14 makes exactly 32 and needs none; 15
// makes 33 and needs 15; 16 makes 34 and needs 14.
TEST_F(Framing, PayloadLengthsGiveWholeBlocksWithTheVectorAndPadding) {
  const struct {
    int payload;
    int frame;
  } cases[] = {{12, 32}, {14, 32}, {15, 48}, {16, 48}};
  for (const auto& c : cases) {
    const G_DATA_TYPE plain = DATATYPE_Standard("P", G_DF_OPAQUE, G_DU_NONE, 0, c.payload, 4, nullptr);
    const G_DATA_TYPE* const payload[] = {&plain, nullptr};
    const G_DATA_TYPE framed = QZCRYPT_Descriptor("F", payload);
    U8 body[16];
    for (int i = 0; i < 16; i++) body[i] = static_cast<U8>(0x10 + i);
    U8 before[16];
    // Read before serializing, because building a frame moves the stored vector on. Each case
    // therefore starts from the vector the previous one left.
    U_QZCRYPT_vGetIVector(before);
    const Bytes frame = Serialize(&framed, body);
    ASSERT_EQ(static_cast<int>(frame.size()), c.frame) << c.payload;
    const Bytes p = aes.CbcDecrypt(frame);
    // The frame carries the vector already stepped: its first word grows by 11 and the other 12
    // bytes stay as they were.
    EXPECT_EQ(Le32(&p[0]), Le32(before) + 11) << c.payload;
    EXPECT_EQ(Bytes(p.begin() + 4, p.begin() + 16), Bytes(before + 4, before + 16));
    EXPECT_EQ(p[16] | p[17] << 8, c.payload);
    EXPECT_EQ(Bytes(p.begin() + 18, p.begin() + 18 + c.payload), Bytes(body, body + c.payload));
    const int pad = c.frame - 18 - c.payload;
    // The padding repeats the tail of the vector as it stood before the step: for a payload of 12
    // that is its bytes 14 and 15. With no padding both ranges are empty and compare equal.
    EXPECT_EQ(Bytes(p.end() - pad, p.end()), Bytes(before + 16 - pad, before + 16)) << c.payload;
  }
}

TEST_F(Framing, ACommandFrameIs48BytesAndTheNextFramePadsWithThisVector) {
  GMSG_VECTRO_CMD cmd{59, 1, 0};
  const Bytes first = aes.CbcDecrypt(Serialize(&DT_VECTRO_COMMAND, &cmd));
  const Bytes second = aes.CbcDecrypt(Serialize(&DT_VECTRO_COMMAND, &cmd));
  ASSERT_EQ(first.size(), 48u);
  // Length 16, then four little-endian words. The leading 1 is none of the three values given in
  // cmd; 59, 1 and 0 follow it in order.
  EXPECT_EQ(Bytes(first.begin() + 16, first.begin() + 34),
            (Bytes{16, 0, 1, 0, 0, 0, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Le32(&second[0]) - Le32(&first[0]), 11u);
  // 18 + 16 leaves 14 bytes of padding in a 48-byte frame. The second frame's padding is bytes 2
  // to 15 of the vector sent in the first, since that was the stored vector when the second was
  // built.
  EXPECT_EQ(Bytes(second.begin() + 34, second.end()), Bytes(first.begin() + 2, first.begin() + 16));
}

// 40 is not a multiple of 16, 16 holds the vector but no length, and 0 comes with a null pointer.
// Each must return -1 and leave the record null, so a caller has nothing to free.
TEST_F(Framing, TheReaderRefusesBadLengthsAndReadsAGoodFrame) {
  for (size_t n : {size_t{40}, size_t{16}, size_t{0}}) {
    Bytes junk(n, 0x5A);
    void* record = nullptr;
    int remaining = static_cast<int>(n), size = 0;
    EXPECT_EQ(DT_VECTRO_COMMAND.pfDeserialize(&record, n ? junk.data() : nullptr, &remaining, &size, &DT_VECTRO_COMMAND),
              -1)
        << n;
    EXPECT_EQ(record, nullptr);
  }
  // A 32-byte frame whose length field says 15 (more than the 14 bytes after the header).
  Bytes plain(32, 0);
  plain[16] = 15;
  Bytes frame = aes.CbcEncrypt(plain);
  void* record = nullptr;
  int remaining = 32, size = 0;
  EXPECT_EQ(DT_VECTRO_COMMAND.pfDeserialize(&record, frame.data(), &remaining, &size, &DT_VECTRO_COMMAND), -1);
  // A frame of the motor: vector, 16, the command body, padding.
  Bytes good(48, 0xEE);
  // The second parameter word is 00 00 0A 00 in little-endian order, which must come out as
  // 0xA0000.
  const Bytes body = {16, 0, 1, 0, 0, 0, 45, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0};
  std::copy(body.begin(), body.end(), good.begin() + 16);
  frame = aes.CbcEncrypt(good);
  remaining = 48;
  ASSERT_GE(DT_VECTRO_COMMAND.pfDeserialize(&record, frame.data(), &remaining, &size, &DT_VECTRO_COMMAND), 0);
  ASSERT_NE(record, nullptr);
  const auto* cmd = static_cast<GMSG_VECTRO_CMD*>(record);
  EXPECT_EQ(cmd->u32Command, 45u);
  EXPECT_EQ(cmd->u32CmdParam1, 0xA0000u);
  // The reader allocated the record, so it goes back through the same descriptor.
  DT_VECTRO_COMMAND.pfDeallocate(record, TRUE, &DT_VECTRO_COMMAND);
}

TEST(Challenge, TheAnswerCarriesTheResponseAndTheNextVectorStartsAt10) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  TEST_VECTRO_vInstallDoubles();
  // The doubles are in place before the motor task starts, so that its sends are recorded from the
  // beginning.
  T_VECTRO_vStart();
  U8 mixed[32];
  std::memcpy(mixed, kSeed, 32);
  U_QZCRYPT_vMixKey(mixed);
  const TEST_AES auth(mixed, 256);
  Bytes block(48);
  // The block holds the vector in bytes 0-15, the data key in 16-31 and the challenge in 32-47. A
  // first word of 0xFFFFFFFF exercises the wrap: the answer carries it plus 1, which is 0, and the
  // first command frame carries it plus 11, which is 10.
  for (int i = 0; i < 4; i++) block[i] = 0xFF;
  for (int i = 4; i < 16; i++) block[i] = static_cast<U8>(i);
  std::memcpy(&block[16], kDataKey, 16);
  for (int i = 32; i < 48; i++) block[i] = static_cast<U8>(0xC0 + i);
  ASSERT_TRUE(TEST_VECTRO_bReceive(GMSG_ID_VECTRO_AUTH, auth.CbcEncrypt(block)));
  const auto replies = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_AUTH);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].bReply);
  EXPECT_EQ(replies[0].u64Token, TEST_MOTOR_TOKEN);
  const Bytes answer = auth.CbcDecrypt(replies[0].bytes);
  EXPECT_EQ(Le32(&answer[0]), 0u);
  EXPECT_EQ(Bytes(answer.begin() + 4, answer.begin() + 32), Bytes(block.begin() + 4, block.begin() + 32));
  U8 expected[16];
  // The expected response is the single challenge block enciphered with the data key that came in
  // the same message, not with the mixed key that protects the exchange.
  TEST_AES(kDataKey, 128).EncryptBlock(&block[32], expected);
  EXPECT_EQ(Bytes(answer.begin() + 32, answer.end()), Bytes(expected, expected + 16));

  T_VECTRO_vSendGmsgCmd(QZ_CMD_STEER, QZ_STEER_LEFT, 0);
  const auto cmds = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  const Bytes frame = TEST_AES(kDataKey, 128).CbcDecrypt(cmds[0].bytes);
  EXPECT_EQ(Le32(&frame[0]), 10u);
  EXPECT_EQ(Bytes(frame.begin() + 16, frame.begin() + 34),
            (Bytes{16, 0, 1, 0, 0, 0, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  TEST_VECTRO_vRemoveDoubles();
}

}  // namespace
