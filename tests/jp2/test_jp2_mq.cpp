// The tier-1 tables, the MQ decoder, codeword segments, the raw bit reader and the code
// buffer, against values written out by hand from the arithmetic coder's tables and the
// coding rules, and against the MQ coder test sequence of ITU-T T.88 Annex H.2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_mq.h"
#include "support/jp2_block_rig.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_tier1.h"

namespace {

// An image record with its tables, made through JP2_Image_New.
struct ImageRig {
  TEST_JP2_Allocator allocator;
  JP2_Memory* memory = nullptr;
  JP2_Image* image = nullptr;
  ImageRig() {
    JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator));
    EXPECT_EQ(JP2_Image_New(&image, memory, 1), 0);
  }
  ~ImageRig() {
    EXPECT_EQ(JP2_Image_Delete(&image, memory), 0);
    EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
    EXPECT_EQ(allocator.live, 0u);
  }
  const U8* Zc(U32 table) const { return image->context_tables[table]; }
  const U32* Sign() const { return reinterpret_cast<const U32*>(image->context_tables[JP2_SIGN_TABLE]); }
  U32 Entry(const JP2_MQ_State* state) const { return static_cast<U32>(state - image->mq_states); }
};

// A code buffer of segments (the leading 0, the bytes, 0xFF 0xFF) with an MQ decoder on it.
struct MqRig {
  ImageRig images;
  std::vector<U8> buffer;
  std::vector<U32> lengths;
  JP2_MQ_Segment_Cursor cursor{};
  S64 left = 0;
  JP2_MQ_Decoder* decoder = nullptr;

  MqRig(const std::vector<U8>& bytes, std::vector<U32> segments) : lengths(std::move(segments)) {
    buffer.push_back(0);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    buffer.push_back(0xFF);
    buffer.push_back(0xFF);
    left = static_cast<S64>(bytes.size());
    cursor.next = lengths.data();
    cursor.end = lengths.data() + lengths.size();
    EXPECT_EQ(JP2_MQ_Decoder_New(&decoder, images.memory, images.image->mq_states, buffer.data()), 0);
  }
  ~MqRig() { EXPECT_EQ(JP2_MQ_Decoder_Delete(&decoder, images.memory), 0); }
  void Open() { ASSERT_EQ(JP2_MQ_Decoder_Init_J(decoder, &cursor, &left), 0); }
  U32 Decide(U32 context) {
    return JP2_MQ_Decode(&decoder->contexts[context], decoder->a, decoder->c, decoder->ct, decoder->position);
  }
  U32 Raw() { return JP2_MQ_Raw_Bit(decoder->ct, decoder->position); }
  U8* At(size_t i) { return buffer.data() + i; }
};

std::vector<U8> Bytes(std::initializer_list<int> values) {
  std::vector<U8> out;
  for (int v : values) out.push_back(static_cast<U8>(v));
  return out;
}

// ITU-T T.88 Annex H.2: the encoder's output for the test sequence, and the sequence itself.
const std::vector<U8> kT88Coded = Bytes({0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D,
                                         0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF});
const std::vector<U8> kT88Decisions =
    Bytes({0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
           0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF});

// ---------------------------------------------------------------- context tables

TEST(Jp2Tier1Tables, ZeroCodingContextsByBandKind) {
  ImageRig rig;
  struct Case {
    U32 index, ll, hl, hh;
  } cases[] = {{0x00, 1, 1, 1}, {0x01, 2, 2, 4}, {0x08, 6, 4, 2}, {0x02, 4, 6, 2},
               {0x18, 9, 5, 3}, {0x42, 5, 9, 3}, {0xA5, 3, 3, 9}, {0xFF, 9, 9, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(rig.Zc(JP2_ZC_TABLE_LL_LH)[c.index], c.ll) << std::hex << c.index;
    EXPECT_EQ(rig.Zc(JP2_ZC_TABLE_HL)[c.index], c.hl) << std::hex << c.index;
    EXPECT_EQ(rig.Zc(JP2_ZC_TABLE_HH)[c.index], c.hh) << std::hex << c.index;
  }
  EXPECT_EQ(JP2_Image_Zero_Coding_Table(rig.image, 0), rig.Zc(JP2_ZC_TABLE_LL_LH));
  EXPECT_EQ(JP2_Image_Zero_Coding_Table(rig.image, 1), rig.Zc(JP2_ZC_TABLE_HL));
  EXPECT_EQ(JP2_Image_Zero_Coding_Table(rig.image, 2), rig.Zc(JP2_ZC_TABLE_LL_LH));
  EXPECT_EQ(JP2_Image_Zero_Coding_Table(rig.image, 3), rig.Zc(JP2_ZC_TABLE_HH));
  // The HL table is the LL/LH table of the neighbourhood mirrored about the diagonal
  // (north <-> west, south <-> east, north-east <-> south-west); the HH table does not tell
  // horizontal from vertical.
  auto mirror = [](U32 i) {
    auto bit = [i](U32 n) { return (i >> n) & 1u; };
    return bit(0) | bit(3) << 1 | bit(5) << 2 | bit(1) << 3 | bit(6) << 4 | bit(2) << 5 | bit(4) << 6 | bit(7) << 7;
  };
  for (U32 i = 0; i < 256; i++) {
    EXPECT_EQ(rig.Zc(JP2_ZC_TABLE_HL)[i], rig.Zc(JP2_ZC_TABLE_LL_LH)[mirror(i)]) << i;
    EXPECT_EQ(rig.Zc(JP2_ZC_TABLE_HH)[i], rig.Zc(JP2_ZC_TABLE_HH)[mirror(i)]) << i;
    for (U32 t = 0; t < 3; t++) EXPECT_TRUE(rig.Zc(t)[i] >= 1 && rig.Zc(t)[i] <= 9) << i;
  }
}

TEST(Jp2Tier1Tables, SignContextsAndFlips) {
  ImageRig rig;
  const U32 flip = 0x80000000u;
  struct Case {
    U32 index, entry;
  } cases[] = {{0, 10},         {1, 11},         {2, 11 | flip},  {4, 13}, {5, 14}, {6, 12},
               {8, 13 | flip},  {9, 12 | flip},  {10, 14 | flip}, {3, 10}, {12, 10}, {15, 10}};
  for (const Case& c : cases) EXPECT_EQ(rig.Sign()[c.index], c.entry) << c.index;
}

TEST(Jp2Tier1Tables, StateTableAndInitialContexts) {
  ImageRig rig;
  const JP2_MQ_State* table = rig.image->mq_states;
  EXPECT_EQ(JP2_MQ_NUM_ENTRIES, 94u);
  EXPECT_EQ(table[0].mps, 0u);
  EXPECT_EQ(table[0].qe, 0x56010000u);
  EXPECT_EQ(rig.Entry(table[0].nmps), 2u);
  EXPECT_EQ(rig.Entry(table[0].nlps), 3u);  // state 0 switches its MPS on an LPS
  EXPECT_EQ(rig.Entry(table[1].nlps), 2u);
  EXPECT_EQ(rig.Entry(table[12].nlps), 13u);  // state 6 switches too
  EXPECT_EQ(rig.Entry(table[14].nlps), 28u);  // state 7 goes to 14 with the same MPS
  EXPECT_EQ(rig.Entry(table[92].nmps), 92u);
  EXPECT_EQ(rig.Entry(table[92].nlps), 92u);
  EXPECT_EQ(rig.Entry(table[93].nmps), 93u);
  EXPECT_EQ(rig.Entry(table[93].nlps), 93u);
  EXPECT_EQ(table[93].mps, 1u);
  EXPECT_EQ(table[90].qe, 0x00010000u);  // state 45
  EXPECT_EQ(rig.Entry(table[90].nmps), 90u);

  std::vector<U8> buffer = {0, 0xFF, 0xFF};
  JP2_MQ_Decoder* decoder = nullptr;
  ASSERT_EQ(JP2_MQ_Decoder_New(&decoder, rig.memory, table, buffer.data()), 0);
  for (U32 c = 0; c < JP2_MQ_NUM_CONTEXTS; c++) {
    U32 state = c == 0 ? 3 : c == 1 ? 4 : c == 18 ? 46 : 0;
    EXPECT_EQ(rig.Entry(decoder->contexts[c]), 2 * state) << c;
  }
  decoder->contexts[5] = &table[33];
  decoder->contexts[0] = &table[1];
  ASSERT_EQ(JP2_MQ_Decoder_Reset_States(decoder, table), 0);
  EXPECT_EQ(rig.Entry(decoder->contexts[5]), 0u);
  EXPECT_EQ(rig.Entry(decoder->contexts[0]), 6u);
  EXPECT_EQ(decoder->position, buffer.data() + 1);
  EXPECT_EQ(decoder->segment_end, buffer.data() + 1);
  EXPECT_EQ(decoder->saved[0], 0xFF);
  EXPECT_EQ(JP2_MQ_Decoder_Delete(&decoder, rig.memory), 0);
  EXPECT_EQ(decoder, nullptr);
}

// ---------------------------------------------------------------- MQ decisions

TEST(Jp2MqDecoder, T88TestSequence) {
  MqRig mq(kT88Coded, {28});
  mq.Open();
  mq.decoder->contexts[2] = &mq.images.image->mq_states[0];
  std::vector<U8> decided(32, 0);
  for (U32 i = 0; i < 256; i++) decided[i / 8] |= static_cast<U8>(mq.Decide(2) << (7 - i % 8));
  EXPECT_EQ(decided, kT88Decisions);
  EXPECT_EQ(mq.left, 0);
}

TEST(Jp2MqDecoder, EncoderFixtureReproducesT88) {
  // The tests' own MQ encoder writes the coded sequence of T.88 for its decisions.
  TEST_JP2_MqEncoder encoder;
  encoder.SetContext(2, 0, 0);
  for (U32 i = 0; i < 256; i++) encoder.Encode(2, (kT88Decisions[i / 8] >> (7 - i % 8)) & 1);
  std::string coded = encoder.Finish();
  EXPECT_EQ(std::vector<U8>(coded.begin(), coded.end()), kT88Coded);
}

TEST(Jp2MqDecoder, SegmentationSymbolAndMixedContexts) {
  {
    MqRig mq(Bytes({0xBF}), {1});
    mq.Open();
    std::vector<U32> got;
    for (int i = 0; i < 4; i++) got.push_back(mq.Decide(JP2_MQ_CONTEXT_UNIFORM));
    EXPECT_EQ(got, (std::vector<U32>{1, 0, 1, 0}));
  }
  {
    MqRig mq(Bytes({0x1D, 0x7F}), {2});
    mq.Open();
    std::vector<U32> got;
    for (U32 context : {0, 0, 0, 18, 18, 10, 9, 17}) got.push_back(mq.Decide(context));
    EXPECT_EQ(got, (std::vector<U32>{0, 0, 1, 1, 0, 1, 1, 0}));
  }
  // The encoder fixture writes those two segments for those decisions.
  TEST_JP2_MqEncoder encoder;
  for (U32 d : {1, 0, 1, 0}) encoder.Encode(18, d);
  EXPECT_EQ(encoder.Finish(), std::string("\xBF", 1));
  encoder.ResetContexts();
  U32 contexts[] = {0, 0, 0, 18, 18, 10, 9, 17}, decisions[] = {0, 0, 1, 1, 0, 1, 1, 0};
  for (int i = 0; i < 8; i++) encoder.Encode(contexts[i], decisions[i]);
  EXPECT_EQ(encoder.Finish(), std::string("\x1D\x7F", 2));
}

TEST(Jp2MqDecoder, PastTheSegmentEndOnesAreFed) {
  // An empty segment decodes as an endless run of 1-bits from the terminator, without
  // leaving it.
  MqRig mq({}, {0});
  mq.Open();
  for (int i = 0; i < 1000; i++) mq.Decide(static_cast<U32>(i % 19));
  EXPECT_EQ(mq.decoder->position, mq.At(2));
  EXPECT_EQ(mq.decoder->segment_end, mq.At(1));
}

// ---------------------------------------------------------------- segments

TEST(Jp2MqSegments, OpeningReadsOneOrTwoBytes) {
  struct Case {
    std::vector<U8> bytes;
    U32 ct;
    size_t position;  // index in the code buffer
    U32 c;
  } cases[] = {
      {Bytes({0xFF, 0x95, 0x00}), 1, 2, 0},                                   // a marker: stays on it
      {Bytes({0xFF, 0x70, 0x00}), 0, 3, (0x0Fu << 9) << 7},                  // both bytes taken in
      {Bytes({0xFF, 0x7F, 0x00}), 0, 3, 0},                                   // seven 1-bits complemented
      {Bytes({0xFF, 0x8F, 0x00}), 0, 3, ((0x7Fu - 0x8Fu) << 9) << 7},          // 0x8F is still data
      {Bytes({0x12, 0x34, 0x00}), 1, 3, ((0xEDu << 16) + (0xCBu << 8)) << 7},  // complemented
  };
  for (const Case& c : cases) {
    MqRig mq(c.bytes, {3});
    mq.Open();
    EXPECT_EQ(mq.decoder->ct, c.ct);
    EXPECT_EQ(mq.decoder->position, mq.At(c.position));
    EXPECT_EQ(mq.decoder->c, U64{c.c} << 32);
    EXPECT_EQ(mq.decoder->a, 0x80000000u);
  }
}

TEST(Jp2MqSegments, TerminatorsAreSwappedInPlace) {
  MqRig mq(Bytes({0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3}), {3, 3});
  mq.Open();
  EXPECT_EQ(mq.buffer, Bytes({0x00, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xB3, 0xFF, 0xFF}));
  EXPECT_EQ(mq.decoder->saved[0], 0xB1);
  EXPECT_EQ(mq.decoder->saved[1], 0xB2);
  mq.Open();
  // The second segment starts where the first ended; the byte before it is cleared.
  EXPECT_EQ(mq.buffer, Bytes({0x00, 0xA1, 0xA2, 0x00, 0xB1, 0xB2, 0xB3, 0xFF, 0xFF}));
  EXPECT_EQ(mq.decoder->segment_end, mq.At(7));
  EXPECT_EQ(mq.left, 0);
  // A third segment has no length entry: it is empty and takes nothing.
  mq.Open();
  EXPECT_EQ(mq.decoder->segment_end, mq.At(7));
  EXPECT_EQ(mq.cursor.next, mq.cursor.end);
  EXPECT_EQ(mq.left, 0);
}

TEST(Jp2MqSegments, ALengthBeyondTheBytesIsCut) {
  MqRig mq(Bytes({0x11, 0x22, 0x33, 0x44, 0x55}), {2, 8});
  mq.Open();
  mq.Open();
  EXPECT_EQ(mq.decoder->segment_end, mq.At(6));  // 3 of the 8 bytes
  EXPECT_EQ(mq.left, -5);
  EXPECT_EQ(mq.buffer, Bytes({0x00, 0x11, 0x00, 0x33, 0x44, 0x55, 0xFF, 0xFF}));
}

TEST(Jp2MqSegments, BypassWithoutTermination) {
  std::vector<U32> lengths(20, 0);
  MqRig mq({}, lengths);
  std::string kinds, opened;
  for (U32 k = 0; k < 16; k++) {
    const U32* before = mq.cursor.next;
    int raw = JP2_MQ_Decoder_Prepare_Bypass(mq.decoder, &mq.cursor, k, &mq.left);
    kinds += raw ? 'R' : 'M';
    opened += mq.cursor.next != before ? 'o' : '.';
  }
  EXPECT_EQ(kinds, "MMMMMMMMMMRRMRRM");
  EXPECT_EQ(opened, "o.........o.oo.o");
}

TEST(Jp2MqSegments, BypassWithTerminationOnEachPass) {
  std::vector<U32> lengths(20, 0);
  MqRig mq({}, lengths);
  std::string kinds;
  for (U32 k = 0; k < 16; k++) {
    const U32* before = mq.cursor.next;
    kinds += JP2_MQ_Decoder_Prepare_All_Term_Bypass(mq.decoder, &mq.cursor, k, &mq.left) ? 'R' : 'M';
    EXPECT_EQ(mq.cursor.next, before + 1) << k;
  }
  EXPECT_EQ(kinds, "MMMMMMMMMMRRMRRM");
  // A raw segment starts on its first byte with 8 bits to read.
  EXPECT_EQ(mq.decoder->ct, 1u);
  U32 k = 10;
  ASSERT_EQ(JP2_MQ_Decoder_Prepare_All_Term_Bypass(mq.decoder, &mq.cursor, k, &mq.left), 1);
  EXPECT_EQ(mq.decoder->ct, 8u);
  EXPECT_EQ(mq.decoder->position, mq.decoder->segment_end);
}

// ---------------------------------------------------------------- raw bits

TEST(Jp2MqRaw, StuffedBitAfterFFIsSkipped) {
  MqRig mq(Bytes({0xFF, 0x7F, 0x00}), {3});
  ASSERT_EQ(_JP2_MQ_Decoder_Init_Raw(mq.decoder, &mq.cursor, &mq.left), 0);
  std::string bits;
  for (int i = 0; i < 23; i++) bits += static_cast<char>('0' + mq.Raw());
  EXPECT_EQ(bits, "11111111" "1111111" "00000000");
}

TEST(Jp2MqRaw, MarkerAndCutSegmentGiveOnes) {
  {
    // A raw segment cut between 0xFF and 0x95: the reader stays on the 0xFF.
    MqRig mq(Bytes({0xA5, 0xFF, 0x95, 0x00}), {2});
    ASSERT_EQ(_JP2_MQ_Decoder_Init_Raw(mq.decoder, &mq.cursor, &mq.left), 0);
    std::string bits;
    for (int i = 0; i < 40; i++) bits += static_cast<char>('0' + mq.Raw());
    EXPECT_EQ(bits, "10100101" + std::string(32, '1'));
    EXPECT_EQ(mq.decoder->position, mq.At(2));
  }
  {
    // 0xFF followed by 0x90 or more inside a segment is read again and again.
    MqRig mq(Bytes({0xFF, 0x90, 0x00}), {3});
    ASSERT_EQ(_JP2_MQ_Decoder_Init_Raw(mq.decoder, &mq.cursor, &mq.left), 0);
    for (int i = 0; i < 24; i++) EXPECT_EQ(mq.Raw(), 1u);
    EXPECT_EQ(mq.decoder->position, mq.At(1));
  }
}

// ---------------------------------------------------------------- code buffer

TEST(Jp2CodeBuffer, LayersJoinedAndTerminated) {
  std::string bytes = "ABCDEFGHIJ";
  TEST_JP2_BlockRig block(8, 8, 0, bytes, 3);
  ASSERT_EQ(block.prepared, 0);
  ASSERT_EQ(JP2_Decompress_SetProp(block.rig.handle, JP2_PROP_CACHE, 0), 0);
  block.SetRecords(1, 1, {5}, {3, 0, 2});
  JP2_Block_Array& blocks = block.Blocks();
  JP2_Block_Array_Set_Code_Position(&blocks, 0, 2, block.body + 7);  // layer 2 from "HI"
  block.rig.source.calls.clear();
  U64 live = block.rig.allocator.live;
  U8* buffer = nullptr;
  U32 read = 0;
  ASSERT_EQ(_JP2_EBCOT_Decode_Alloc_Code_Buffer(&blocks, 0, block.rig.handle->memory, block.rig.handle->cache, 3,
                                                &buffer, &read),
            0);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(block.rig.allocator.live - live, 5u + 3 + JP2_MEMORY_HEADER);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), std::string("\0ABCHI\xFF\xFF", 8));
  // The layer without bytes asks the source for nothing.
  EXPECT_EQ(block.rig.source.calls,
            (std::vector<std::pair<U32, U32>>{{block.body, 3}, {block.body + 7, 2}}));
  EXPECT_EQ(JP2_Memory_Free(block.rig.handle->memory, &buffer), 0);
  EXPECT_EQ(block.rig.allocator.live, live);
}

TEST(Jp2CodeBuffer, ShortReadEndsTheGathering) {
  std::string bytes = "ABCDEFGHIJ";
  TEST_JP2_BlockRig block(8, 8, 0, bytes, 2);
  ASSERT_EQ(block.prepared, 0);
  ASSERT_EQ(JP2_Decompress_SetProp(block.rig.handle, JP2_PROP_CACHE, 0), 0);
  block.SetRecords(1, 1, {7}, {4, 3});
  block.rig.source.calls.clear();
  block.rig.source.limit = [](U32, U32) { return 2u; };
  U8* buffer = nullptr;
  U32 read = 0;
  ASSERT_EQ(_JP2_EBCOT_Decode_Alloc_Code_Buffer(&block.Blocks(), 0, block.rig.handle->memory, block.rig.handle->cache,
                                                2, &buffer, &read),
            0);
  EXPECT_EQ(read, 2u);
  // Two bytes arrived of the first contribution's four; the terminator follows its space, and
  // the second layer is not asked for.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 7), std::string("\0AB\0\0\xFF\xFF", 7));
  EXPECT_EQ(block.rig.source.calls.size(), 1u);
  EXPECT_EQ(JP2_Memory_Free(block.rig.handle->memory, &buffer), 0);
}

TEST(Jp2CodeBuffer, ContributionsBeyondOneBlockFailWithoutWrapping) {
  TEST_JP2_BlockRig block(8, 8, 0, "AB", 2);
  ASSERT_EQ(block.prepared, 0);
  block.SetRecords(3, 4, {0x10}, {0xFFFFFFF0u, 0x20});
  U64 allocations = block.rig.allocator.allocations, live = block.rig.allocator.live;
  U8* buffer = nullptr;
  U32 read = 0;
  EXPECT_EQ(_JP2_EBCOT_Decode_Alloc_Code_Buffer(&block.Blocks(), 0, block.rig.handle->memory, block.rig.handle->cache,
                                                2, &buffer, &read),
            JP2_ERR_MEMORY);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(block.Decode(), JP2_ERR_MEMORY);
  // No request was made at all, so none below the contributions' sum.
  EXPECT_EQ(block.rig.allocator.allocations, allocations);
  EXPECT_EQ(block.rig.allocator.live, live);
}

}  // namespace
