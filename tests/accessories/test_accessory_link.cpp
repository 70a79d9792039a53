// The accessory register link: LRC, register packing and the code download's frames against
// bytes written out by hand, retries, failures and the refused short image.
#include <gtest/gtest.h>

#include <vector>

#include "accessories/u_accessory.h"
#include "core/service/h_memory.h"
#include "support/accessory_double.h"
#include "support/accessory_fuzz.h"

namespace {

// Checks the accessory link by comparing its output with hand-written bytes. The first test calls
// the checksum and register functions directly. The download tests build an image of counting
// bytes, pass it to ACC_DOUBLE_Run with a callback that decides each reply, and then inspect the
// recorded status, frames and sleeps. Image lengths are chosen around the block limits of 60 and
// 64 bytes. A last test runs the fuzz seeds through their driver.
std::vector<U8> Image(size_t n) {
  std::vector<U8> v(n);
  for (size_t i = 0; i < n; i++) v[i] = (U8)(i + 1);
  return v;
}

// Reply callback that returns 0, a good reply, for every frame.
int AlwaysGood(int, const std::vector<U8>&) { return 0; }

TEST(AccessoryLink, LrcAndRegisters) {
  const U8 three[] = {0x01, 0x02, 0x03};
  // The bytes sum to 6, and the result is the full 32-bit negation, not cut to one byte.
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(three, 3), 0xFFFFFFFAu);
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(three, 0), 0u);
  const U8 frame[] = {0x21, 0x10, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x02};
  // The sum is 0x3B, and 0x100 - 0x3B = 0xC5.
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(frame, sizeof frame) & 0xFF, 0xC5u);

  ACC_DOUBLE_vSetUp();
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(4, 0x21);
  // Four registers show up twice in the head, as the count 0x0004 and as 8 payload bytes.
  const U8 head[] = {0x21, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08};
  EXPECT_EQ(std::vector<U8>(b, b + 7), std::vector<U8>(head, head + 7));
  U_ACCESSORY_vInsertRegister32(b, 2, 0x11223344);
  // The payload starts at byte 7 and a register takes two bytes, so register 2 starts at 7 + 2 * 2
  // = 11.
  EXPECT_EQ(b[11], 0x11);
  EXPECT_EQ(b[12], 0x22);
  EXPECT_EQ(b[13], 0x33);
  EXPECT_EQ(b[14], 0x44);
  const float f = 1.5f;  // 0x3FC00000
  U_ACCESSORY_vInsertRegisterFloat(b, 0, &f);
  EXPECT_EQ(b[7], 0x3F);
  EXPECT_EQ(b[8], 0xC0);
  EXPECT_EQ(b[9], 0x00);
  // The test owns the transmit buffer and has to release it.
  H_MEMORY_vFree(b);

  const U8 reply[] = {0x21, 0x03, 0x06, 0x12, 0x34, 0x40, 0x49, 0x0F, 0xDB};
  EXPECT_EQ(U_ACCESSORY_vExtractRegister(reply, 0), 0x1234);
  // A reply has only three bytes before its registers, so register 1 starts at byte 5 and reads 40
  // 49 0F DB.
  EXPECT_EQ(U_ACCESSORY_vExtractRegister32(reply, 1), 0x40490FDBu);
  EXPECT_FLOAT_EQ(U_ACCESSORY_vExtractRegisterFloat(reply, 1), 3.14159274f);
  U8 dest[16] = {};
  const U8 src[] = {0xA1, 0xA2, 0xB1, 0xB2};
  U_ACCESSORY_vStuffBuffer(dest, src, 1, 2, DESTINATION_LITTLE_ENDIAN);
  // Register 1 of a transmit buffer starts at byte 9. Both registers keep their places and only
  // the bytes inside each are exchanged.
  EXPECT_EQ(dest[9], 0xA2);
  EXPECT_EQ(dest[10], 0xA1);
  EXPECT_EQ(dest[11], 0xB2);
  EXPECT_EQ(dest[12], 0xB1);
}

// The switch frame, then block 0: header, sequence 0, the first word, 60 image bytes.
std::vector<U8> Block0(const std::vector<U8>& image, const U8 word[4]) {
  // 0x21 is 33 registers and 0x42 is 66 bytes: 2 of sequence, 4 of the first word and 60 of image.
  // The image must hold at least 60 bytes for the insert below.
  std::vector<U8> f = {0x21, 0x10, 0x00, 0x10, 0x00, 0x21, 0x42, 0x00, 0x00, word[0], word[1], word[2], word[3]};
  f.insert(f.end(), image.begin(), image.begin() + 60);
  return f;
}

TEST(AccessoryLink, DownloadFramesBlockByBlock) {
  const std::vector<U8> sw = {0x21, 0x10, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x02};
  const U8 word[4] = {0xCA, 0xFE, 0x12, 0x34};
  {
    // Block 0 takes the whole image, yet a last frame must still follow, holding nothing but its
    // sequence number with the top bit set.
    const std::vector<U8> image = Image(60);
    AccDoubleRun run = ACC_DOUBLE_Run(image, 0xCAFE1234, DESTINATION_BIG_ENDIAN, AlwaysGood);
    EXPECT_EQ(run.status, DOWNLOAD_SUCCESS);
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[0], sw);
    EXPECT_EQ(run.frames[1], Block0(image, word));
    EXPECT_EQ(run.frames[2], (std::vector<U8>{0x21, 0x10, 0x00, 0x10, 0x00, 0x01, 0x02, 0x80, 0x01}));
    EXPECT_EQ(run.sleeps, std::vector<U32>{2000});
  }
  {
    // 124 is 60 + 64, so the rest exactly fills one block, and that block is sent as the flagged
    // last one.
    const std::vector<U8> image = Image(124);
    AccDoubleRun run = ACC_DOUBLE_Run(image, 0xCAFE1234, DESTINATION_BIG_ENDIAN, AlwaysGood);
    EXPECT_EQ(run.status, DOWNLOAD_SUCCESS);
    ASSERT_EQ(run.frames.size(), 3u);
    std::vector<U8> last = {0x21, 0x10, 0x00, 0x10, 0x00, 0x21, 0x42, 0x80, 0x01};
    last.insert(last.end(), image.begin() + 60, image.end());
    EXPECT_EQ(run.frames[2], last);
  }
  {
    // One byte more leaves 65 after block 0, so a full unflagged block 1 goes out before the last
    // frame.
    const std::vector<U8> image = Image(125);
    AccDoubleRun run = ACC_DOUBLE_Run(image, 0xCAFE1234, DESTINATION_BIG_ENDIAN, AlwaysGood);
    EXPECT_EQ(run.status, DOWNLOAD_SUCCESS);
    ASSERT_EQ(run.frames.size(), 4u);
    std::vector<U8> data = {0x21, 0x10, 0x00, 0x10, 0x00, 0x21, 0x42, 0x00, 0x01};
    data.insert(data.end(), image.begin() + 60, image.begin() + 124);
    EXPECT_EQ(run.frames[2], data);
    // The odd last byte is not sent: one register, the flagged sequence.
    EXPECT_EQ(run.frames[3], (std::vector<U8>{0x21, 0x10, 0x00, 0x10, 0x00, 0x01, 0x02, 0x80, 0x02}));
  }
  {
    // A little-endian accessory: the first word's halves and every register's bytes exchanged.
    const std::vector<U8> image = Image(62);
    AccDoubleRun run = ACC_DOUBLE_Run(image, 0xCAFE1234, DESTINATION_LITTLE_ENDIAN, AlwaysGood);
    EXPECT_EQ(run.status, DOWNLOAD_SUCCESS);
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<U8>& b0 = run.frames[1];
    // Starts at byte 9, after the seven head bytes and the sequence, and covers the first word and
    // four image bytes.
    EXPECT_EQ(std::vector<U8>(b0.begin() + 9, b0.begin() + 17),
              (std::vector<U8>{0x12, 0x34, 0xCA, 0xFE, 0x02, 0x01, 0x04, 0x03}));
    // Image bytes 61 and 62 are exchanged, but the sequence 0x8001 keeps its high byte first.
    EXPECT_EQ(run.frames[2], (std::vector<U8>{0x21, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x80, 0x01, 62, 61}));
  }
}

TEST(AccessoryLink, RetriesAndFailures) {
  // Two bad replies to block 0, then a good one: the download goes on.
  AccDoubleRun run = ACC_DOUBLE_Run(Image(60), 0, DESTINATION_BIG_ENDIAN,
                                    [](int n, const std::vector<U8>&) { return n == 1 ? 1 : n == 2 ? 2 : 0; });
  EXPECT_EQ(run.status, DOWNLOAD_SUCCESS);
  // One switch frame, three tries of block 0 and the last frame.
  ASSERT_EQ(run.frames.size(), 5u);
  // A retry must send the same bytes again, with the sequence number unchanged.
  EXPECT_EQ(run.frames[1], run.frames[2]);
  EXPECT_EQ(run.frames[2], run.frames[3]);
  // Each of the two retries adds one wait of 250.
  EXPECT_EQ(run.sleeps, (std::vector<U32>{2000, 250, 250}));
  // Three bad replies to one frame fail the download, in every state.
  for (int state = 0; state < 3; state++) {
    // Reply numbers start at 0 and a 60-byte image needs three frames, so states 0, 1 and 2 make
    // the switch frame, block 0 and the last frame fail in turn.
    AccDoubleRun bad = ACC_DOUBLE_Run(Image(60), 0, DESTINATION_BIG_ENDIAN,
                                      [state](int n, const std::vector<U8>&) { return n >= state ? 1 : 0; });
    EXPECT_EQ(bad.status, DOWNLOAD_FAIL) << state;
    // The good frames before the failure number state, and the failing frame is sent three times.
    EXPECT_EQ(bad.frames.size(), (size_t)state + 3) << state;
  }
  // The last block waits only before a retry.
  AccDoubleRun last = ACC_DOUBLE_Run(Image(60), 0, DESTINATION_BIG_ENDIAN,
                                     [](int n, const std::vector<U8>&) { return n >= 2 ? 2 : 0; });
  EXPECT_EQ(last.status, DOWNLOAD_FAIL);
  // Two waits for three tries: none follows the final bad reply.
  EXPECT_EQ(last.sleeps, (std::vector<U32>{2000, 250, 250}));
}

TEST(AccessoryLink, ImageShorterThanBlock0IsRefused) {
  // 59 is one byte less than block 0 carries, so the download must be refused before any frame is
  // sent.
  AccDoubleRun run = ACC_DOUBLE_Run(Image(59), 0, DESTINATION_BIG_ENDIAN, AlwaysGood);
  EXPECT_FALSE(run.started);
  EXPECT_TRUE(run.frames.empty());
  // A direct call with a null second argument must return null as well.
  EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(1, nullptr, 100, ACC_DOUBLE_HOST, 0, 0, DESTINATION_BIG_ENDIAN), nullptr);
}

}  // namespace

namespace {

TEST(AccessoryLink, FuzzSeedsRunThroughTheirDriver) {
  const std::vector<FuzzSeed> seeds = ACC_FUZZ_Seeds();
  // Without a minimum count, an empty seed list would let the loop below pass while running
  // nothing.
  EXPECT_GE(seeds.size(), 7u);
  for (const FuzzSeed& s : seeds) ACC_FUZZ_vRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
}

}  // namespace
