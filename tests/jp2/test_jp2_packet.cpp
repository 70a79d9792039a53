// Packet headers: the bit writer and the tag-tree encoders against bit strings written out
// by hand, the bit reader, the tag-tree decoders, the passes codeword, and whole headers
// with their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/tier1/jp2_buffer.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_packet.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_read_bits.h"
#include "jp2/stream/jp2_read_data.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tag.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_packets.h"
#include "support/jp2_rig.h"
#include "support/jp2_writer.h"

namespace {

// '0'/'1' text of the bytes a writer holds, count bits long.
std::string BitText(const U8* bytes, U32 count) {
  // Bits are counted from the most significant end: bit i sits in byte i / 8 at shift 7 - i % 8.
  // With count 9 the text holds all of byte 0 and the top bit of byte 1, so the unused tail of a
  // last byte stays out of a comparison.
  std::string out;
  for (U32 i = 0; i < count; i++) out += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return out;
}

// Bits written so far by a writer that has not met a byte 0xFF.
U32 BitsWritten(const JP2_Bit_Buffer& w) { return w.count * 8 + (7 - w.bit); }

// A memory object, a cache and a bit reader over bytes.
struct BitRig {
  // The addresses of source and allocator go to the library as callback parameters, so both must
  // stay in place as long as the four objects below exist. They are members of the rig for that
  // reason, and a rig is not to be copied.
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* data = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Read_Bits* reader = nullptr;
  explicit BitRig(const std::string& bytes) {
    // The bytes have to be in place before the objects are made. The order of creation is fixed,
    // as each object is handed the ones before it: memory first, then the input on it, the cache
    // on both, and the reader on the cache.
    source.bytes = bytes;
    JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator));
    JP2_Read_Data_New(&data, memory, TEST_JP2_Read, TEST_JP2_Param(&source));
    JP2_Cache_New(&cache, memory, data, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr);
    JP2_Read_Bits_New(&reader, memory, cache);
  }
  ~BitRig() {
    // The objects go in the reverse order of their creation, so that none loses the memory object
    // or the input it was built on. Every rig thereby also checks that each delete reports
    // success, whatever its test is about.
    EXPECT_EQ(JP2_Read_Bits_Delete(&reader, memory), 0);
    EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
    EXPECT_EQ(JP2_Read_Data_Delete(&data, memory), 0);
    EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
    // This can be checked only after the memory object itself is gone, since that too came from
    // the allocator. A tree or cache a test forgot to free shows up here as a count above 0.
    EXPECT_EQ(allocator.live, 0u);
  }
  // n bits as '0'/'1' text, 'X' for a failed bit.
  std::string Bits(U32 n) {
    std::string out;
    // A failed bit does not end the loop, so the text has n characters in every case and the place
    // of the first X tells which bit could not be had.
    for (U32 i = 0; i < n; i++) {
      U8 bit = JP2_Read_Bits_Get_Next_Bit(reader);
      out += bit == JP2_READ_BITS_FAILED ? 'X' : static_cast<char>('0' + bit);
    }
    return out;
  }
  // Bits used from start (no 0xFF met).
  U32 Used(U32 start) const { return (reader->position - start) * 8 + (7 - reader->bit); }
};

// ---------------------------------------------------------------- bit writer, tree encoders

TEST(Jp2BitWriter, StuffsAfterFFPadsAndStopsWhenFull) {
  // One byte more than the capacity of 3 passed below: the fourth is a guard that must still read
  // 0xAA at the end. The other bytes hold 0xAA too, so that clearing and padding can be told from
  // leftovers.
  U8 bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  JP2_Bit_Buffer w;
  ASSERT_EQ(JP2_Buffer_Init(&w, bytes, 3, 0), 0);
  EXPECT_EQ(bytes[0], 0) << "the first byte is cleared";
  for (int i = 0; i < 8; i++) ASSERT_EQ(JP2_Buffer_Put_Bit(&w, 1), 0);
  EXPECT_EQ(w.bit, 6) << "after 0xFF the next byte starts with its stuffed 0";
  // Seven bits are what fits behind the stuffed 0, so this fills the second byte exactly: 0
  // followed by 1111111 is 0x7F. As that byte is not 0xFF, the third one starts at its top bit
  // again.
  EXPECT_EQ(JP2_Buffer_Copy_Bits(&w, 0x7F, 7), 0);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x7F);
  // A single 1 at the top of the third byte, which leaves seven bits for Next_Byte to pad: 1000
  // 0000.
  EXPECT_EQ(JP2_Buffer_Put_Bit(&w, 1), 0);
  EXPECT_EQ(JP2_Buffer_Next_Byte(&w), 0);
  EXPECT_EQ(bytes[2], 0x80) << "padded with 0 bits";
  EXPECT_EQ(w.count, 3u);
  EXPECT_EQ(JP2_Buffer_Put_Bit(&w, 1), JP2_BUFFER_FULL);
  EXPECT_EQ(JP2_Buffer_Next_Byte(&w), 0) << "at a byte boundary nothing to pad";
  EXPECT_EQ(bytes[3], 0xAA) << "nothing written beyond the capacity";
  JP2_Bit_Buffer full;
  U8 one = 0;
  JP2_Buffer_Init(&full, &one, 1, 0);
  // Eight 0 bits use up the one-byte buffer. They are zeros so that no stuffing comes into play.
  for (int i = 0; i < 8; i++) JP2_Buffer_Put_Bit(&full, 0);
  // The state is set by hand, since writing bits does not lead to it. Here the padding has to
  // fail, unlike the call at a byte boundary above, and the error is the codestream one, not
  // JP2_BUFFER_FULL.
  full.bit = 3;  // a partial byte with no room left
  EXPECT_EQ(JP2_Buffer_Next_Byte(&full), JP2_ERR_CODESTREAM);
  U8 raw[2] = {0x0F, 0x0F};
  JP2_Bit_Buffer r;
  // The last argument 1 marks the buffer as raw; 0, as in the calls above, clears the first byte.
  JP2_Buffer_Init(&r, raw, 2, 1);
  EXPECT_EQ(raw[0], 0x0F) << "a raw buffer is not cleared";
}

// The full encoder writes each leaf's value completely: at every node on the way from the root,
// one 0 for each step above the parent's value, then a 1. A node that an earlier leaf has finished
// writes nothing more.
TEST(Jp2TagEncoder, ZeroBitPlaneTreeWritesTheHandBits) {
  JP2_Memory* memory = nullptr;
  TEST_JP2_Allocator allocator;
  ASSERT_EQ(JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free,
                           TEST_JP2_Param(&allocator)),
            0);
  U8 bytes[16];
  JP2_Bit_Buffer w;
  JP2_Buffer_Init(&w, bytes, sizeof bytes, 0);
  // Leaves in raster order, 3 across and 2 down: 2 3 2 over 4 2 3. Each parent holds the least of
  // up to 2 x 2 children, which gives the nodes 2 and 2 and the root 2.
  S32 values[6] = {2, 3, 2, 4, 2, 3};
  JP2_Tag_Tree tree{};
  ASSERT_EQ(JP2_Tag_Init_Tree(&tree, memory, values, 3, 2, &w, JP2_TAG_ENCODE_FULL), 0);
  EXPECT_EQ(tree.levels, 3u);
  for (U32 i = 0; i < 6; i++) ASSERT_EQ(JP2_Tag_Rec_Build_Tree(&tree, 0, i % 3, i / 3, 0), 0);
  // By leaf: 00111 (root 2 as 001, node 1, leaf 1), 01 (3 is one above 2), 11 (second node, leaf),
  // 001 (4 is two above), 1 and 01. Together these are 15 bits, one byte and seven bits of the
  // next.
  EXPECT_EQ(BitText(bytes, BitsWritten(w)), "001110111001101");
  EXPECT_EQ(JP2_Tag_Free_Tree(&tree, memory), 0);
  EXPECT_EQ(tree.nodes, nullptr);
  EXPECT_EQ(tree.level_table, nullptr);
  EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
  EXPECT_EQ(allocator.live, 0u);
}

// The partial encoder writes for one layer only what that layer settles: at each open node a 1 if
// its value is reached, else a 0 that also ends the way down. The calls carry no layer number, so
// the tree has to keep its state between them and the layers must be taken in rising order.
TEST(Jp2TagEncoder, InclusionTreeWritesTheHandBitsOfEachLayer) {
  JP2_Memory* memory = nullptr;
  TEST_JP2_Allocator allocator;
  ASSERT_EQ(JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free,
                           TEST_JP2_Param(&allocator)),
            0);
  // Layer in which each leaf is first included: 1 3 2 over 2 2 0. The left node holds the least of
  // 1, 3, 2 and 2, which is 1; the right one holds 0, and so does the root.
  S32 first[6] = {1, 3, 2, 2, 2, 0};
  JP2_Tag_Tree tree{};
  U8 bytes[16];
  JP2_Bit_Buffer w;
  JP2_Buffer_Init(&w, bytes, sizeof bytes, 0);
  ASSERT_EQ(JP2_Tag_Init_Tree(&tree, memory, first, 3, 2, &w, JP2_TAG_ENCODE_PART), 0);
  // Layer 0: root 1, left node 0, right node 1, leaf 2 gives 0, leaf 5 gives 1. Layer 1: left node
  // 1, leaf 0 gives 1, then 0 for leaves 1 to 4. Layer 2: 0 for leaf 1, then 1 three times. Layer
  // 3: 1 for leaf 1.
  const char* expected[4] = {"10101", "110000", "0111", "1"};
  for (S32 layer = 0; layer < 4; layer++) {
    // The tree was given the address of w, so starting the same writer again sends the next
    // layer's bits to the front of the buffer while the tree keeps what it knows.
    JP2_Buffer_Init(&w, bytes, sizeof bytes, 0);
    // Every leaf not included before this layer, in raster order.
    for (U32 i = 0; i < 6; i++) {
      // A leaf whose layer equals the current one is still coded, as this is where its 1 is
      // written. From the next layer on it is left out, since a code-block already included is
      // signalled outside the tree.
      if (first[i] >= layer) {
        ASSERT_EQ(JP2_Tag_Rec_Build_Part_Tree(&tree, 0, i % 3, i / 3, 0), 0);
      }
    }
    EXPECT_EQ(BitText(bytes, BitsWritten(w)), expected[layer]) << "layer " << layer;
  }
  EXPECT_EQ(JP2_Tag_Free_Tree(&tree, memory), 0);
  EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
  EXPECT_EQ(allocator.live, 0u);
}

TEST(Jp2TagTree, LevelsAndNodes) {
  // Each level halves the one below, rounding up, until one node is left. For 5 x 1 that is 5, 3,
  // 2 and 1: four levels and 11 nodes. For 1 x 9 it is 9, 5, 3, 2 and 1: five levels and 20 nodes.
  struct {
    U32 w, h, levels;
    U64 nodes;
  } cases[] = {{1, 1, 1, 1}, {2, 1, 2, 3}, {3, 2, 3, 9}, {4, 4, 3, 21}, {5, 1, 4, 11}, {1, 9, 5, 20}};
  for (const auto& c : cases) {
    EXPECT_EQ(JP2_Tag_Num_Levels(c.w, c.h), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(JP2_Tag_Calc_Sum_Elements(c.w, c.h, c.levels), c.nodes) << c.w << "x" << c.h;
  }
}

// ---------------------------------------------------------------- tree decoders

TEST(Jp2TagDecoder, ZeroBitPlaneTreeReadsTheLeavesInRasterOrder) {
  // The same 15 bits the encoder test expects, so both directions are held to one string worked
  // out by hand.
  BitRig rig(TEST_JP2_Bits("001110111001101"));
  JP2_Tag_Tree tree{};
  S32 values[6] = {};
  // A decoding tree gets no writer. The reader comes with each call instead, and the leaves'
  // values land in the array given here.
  ASSERT_EQ(JP2_Tag_Init_Tree(&tree, rig.memory, values, 3, 2, nullptr, JP2_TAG_DECODE_FULL), 0);
  ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
  for (U32 i = 0; i < 6; i++) ASSERT_EQ(JP2_Tag_Rec_Read_Tree(&tree, 0, i % 3, i / 3, 0, rig.reader), 0);
  EXPECT_EQ(std::vector<S32>(values, values + 6), (std::vector<S32>{2, 3, 2, 4, 2, 3}));
  // The count of bits matters as much as the values: one bit too many or too few would shift
  // everything behind the tree in a packet header.
  EXPECT_EQ(rig.Used(0), 15u);
  EXPECT_EQ(JP2_Tag_Free_Tree(&tree, rig.memory), 0);
}

TEST(Jp2TagDecoder, InclusionTreeDecidesTheLeavesLayerByLayer) {
  // The bits of layers 0 to 3, each started on a byte of its own.
  const char* bits[4] = {"10101", "110000", "0111", "1"};
  std::string bytes;
  // No layer has more than 6 bits, so each takes one byte and layer n begins at byte n. That is
  // why the layer number serves as the position in the loop below.
  for (const char* b : bits) bytes += TEST_JP2_Bits(b);
  BitRig rig(bytes);
  JP2_Tag_Tree tree{};
  S32 values[6] = {};
  ASSERT_EQ(JP2_Tag_Init_Tree(&tree, rig.memory, values, 3, 2, nullptr, JP2_TAG_DECODE_PART), 0);
  // The leaves by the layer that first includes them, the inverse of the table 1 3 2 2 2 0 in the
  // encoder test: leaf 5 in layer 0, leaf 0 in layer 1 and so on.
  const std::vector<U32> included[4] = {{5}, {0}, {2, 3, 4}, {1}};
  for (S32 layer = 0; layer < 4; layer++) {
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, static_cast<U32>(layer)), 0);
    std::vector<U32> now;
    for (U32 i = 0; i < 6; i++) {
      // The leaves are the first nodes of the tree, in raster order, and -1 marks a leaf as
      // included. Comparing the mark before and after the call tells a leaf included just now from
      // one of an earlier layer.
      S32 before = tree.nodes[i];
      U32 used = rig.Used(static_cast<U32>(layer));
      // Unlike the encoder loop, this one also calls for leaves already included. That is allowed,
      // provided the call then consumes no bit.
      ASSERT_EQ(JP2_Tag_Rec_Read_Part_Tree(&tree, 0, i % 3, i / 3, 0, layer, rig.reader), 0);
      if (before == -1) {
        EXPECT_EQ(rig.Used(static_cast<U32>(layer)), used) << "an included leaf reads nothing";
      } else if (tree.nodes[i] == -1) {
        now.push_back(i);
      }
    }
    EXPECT_EQ(now, included[layer]) << "layer " << layer;
    EXPECT_EQ(rig.Used(static_cast<U32>(layer)), std::string(bits[layer]).size()) << "layer " << layer;
  }
  EXPECT_EQ(JP2_Tag_Free_Tree(&tree, rig.memory), 0);
}

TEST(Jp2TagDecoder, AFailedBitIsTheReadersError) {
  // One byte of zeros for a tree of a single node: the value goes up with each 0 and waits for a 1
  // that does not come. The ninth bit is beyond the input, and the reader's error has to come out
  // of the tree decoder unchanged.
  BitRig rig(std::string(1, '\0'));
  JP2_Tag_Tree tree{};
  S32 values[1] = {};
  ASSERT_EQ(JP2_Tag_Init_Tree(&tree, rig.memory, values, 1, 1, nullptr, JP2_TAG_DECODE_FULL), 0);
  ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
  EXPECT_EQ(JP2_Tag_Rec_Read_Tree(&tree, 0, 0, 0, 0, rig.reader), JP2_ERR_INPUT_ENDED) << "eight 0 bits, then none";
  EXPECT_EQ(JP2_Tag_Free_Tree(&tree, rig.memory), 0);
}

// ---------------------------------------------------------------- bit reader

TEST(Jp2BitReader, StuffingMarkersAndAlignment) {
  {
    // The 0 on top of 0x7F is the stuffed bit: it is dropped and not delivered, so the two bytes
    // give 15 bits instead of 16.
    BitRig rig(std::string("\xFF\x7F", 2));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(rig.Bits(15), "111111111111111") << "8 bits of FF, 7 of 7F";
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 2u);
    EXPECT_EQ(rig.Bits(1), "X") << "the input has ended";
    EXPECT_EQ(rig.reader->error, JP2_ERR_INPUT_ENDED);
  }
  {
    // The byte after 0xFF has its top bit set, so it cannot be a stuffed one. The reader finds
    // this out while delivering the last bit of the 0xFF, before it moves on, and so fails on bit
    // 8 and not on bit 9.
    BitRig rig(std::string("\xFF\x80", 2));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(rig.Bits(8), "1111111X") << "a marker follows: the FF's last bit fails";
  }
  {
    BitRig rig(std::string("\xA5", 1));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(rig.Bits(8), "10100101") << "a last byte delivers all its bits";
  }
  {
    BitRig rig(std::string("\xE0\x5A", 2));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(rig.Bits(3), "111");
    // Alignment drops the five unused bits of 0xE0 and moves to the next byte. Calling it twice
    // must not skip a whole byte, which the second call checks.
    EXPECT_EQ(JP2_Read_Bits_Byte_Align(rig.reader), 0);
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 1u);
    EXPECT_EQ(JP2_Read_Bits_Byte_Align(rig.reader), 0);
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 1u) << "nothing of the byte used: no move";
    EXPECT_EQ(rig.Bits(8), "01011010");
  }
  {
    BitRig rig(std::string("\x12\x34\x56", 3));
    // The limit is a byte position that counts as the end of the input. Bytes 0 and 1 give 16
    // bits, the 17th fails although 0x56 is there, and even setting the position to the limit
    // itself is an error.
    JP2_Read_Bits_Set_Limit(rig.reader, 2);
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(rig.Bits(17), "0001001000110100X") << "nothing at or beyond the limit";
    EXPECT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 2), JP2_ERR_INPUT_ENDED);
  }
}

// The reader takes bytes straight from the cache block of the last one: across the border of
// two blocks (a stuffed 0xFF last in the first), back into the first block and again at
// the end of an input that grows while it is read, each byte is the input's, and the
// source is asked for each block once. A new cache drops the old block.
TEST(Jp2BitReader, BytesComeFromTheCacheBlockOfTheLastOne) {
  // The filler is 0x5A, and the bytes that matter differ from it, so that a byte taken from a
  // wrong offset or block changes the expected text.
  std::string bytes(3 * JP2_CACHE_BLOCK_SIZE, '\x5A');
  bytes[JP2_CACHE_BLOCK_SIZE - 1] = '\xFF';
  bytes[JP2_CACHE_BLOCK_SIZE] = '\x3C';
  bytes[2] = '\xC3';
  BitRig rig(bytes);
  // The start lies two bytes before the border. The 0xFF is the last byte of the first block and
  // its stuffed successor the first of the second, so the stuffing rule has to work across the
  // change of block.
  ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, JP2_CACHE_BLOCK_SIZE - 2), 0);
  EXPECT_EQ(rig.Bits(8 + 8 + 7 + 8), "0101101011111111" "0111100" "01011010") << "5A, FF, stuffed 3C, 5A";
  EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), JP2_CACHE_BLOCK_SIZE + 2);
  // Going back to the first block must not load it again, which the count of the calls further
  // down would show.
  ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 1), 0);
  EXPECT_EQ(rig.Bits(16), "0101101011000011") << "5A, C3 from the first block";
  // No byte was asked of the source twice.
  std::vector<U32> asked(bytes.size(), 0);
  // Each recorded call is an offset and a count. A request may reach beyond the end of the input,
  // hence the second condition on i. The maximum must be exactly 1.
  for (const auto& [offset, count] : rig.source.calls)
    for (U32 i = offset; i < offset + count && i < asked.size(); i++) asked[i]++;
  EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 1u);
  // The same bytes in a new cache: read from it, not from the old block.
  JP2_Cache* other = nullptr;
  TEST_JP2_Source otherSource;
  // The new input differs from the old one at position 1, 0x0F against 0x5A, so a reader still
  // holding on to its former block would be noticed.
  otherSource.bytes = std::string(16, '\x0F');
  JP2_Read_Data* otherData = nullptr;
  ASSERT_EQ(JP2_Read_Data_New(&otherData, rig.memory, TEST_JP2_Read, TEST_JP2_Param(&otherSource)), 0);
  ASSERT_EQ(JP2_Cache_New(&other, rig.memory, otherData, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr), 0);
  JP2_Read_Bits_Set_Cache(rig.reader, other);
  ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 1), 0);
  EXPECT_EQ(rig.Bits(8), "00001111");
  // The rig's own cache is put back before the other is deleted, so the reader is not left with a
  // cache that is gone. The second cache and input come from the rig's memory object and have to
  // be freed before the rig ends.
  JP2_Read_Bits_Set_Cache(rig.reader, rig.cache);
  EXPECT_EQ(JP2_Cache_Delete(&other), 0);
  EXPECT_EQ(JP2_Read_Data_Delete(&otherData, rig.memory), 0);
}

TEST(Jp2BitReader, SopAndEphAreOptional) {
  {
    // An SOP segment is six bytes: the marker, a length of 4 and a packet number. The number 7 is
    // accepted here although no packets came before.
    BitRig rig(std::string("\xFF\x91\x00\x04\x00\x07\xC3", 7));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(JP2_Read_Bits_Skip_Optional_SOP_Marker(rig.reader), 0);
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 6u) << "the whole SOP segment";
    EXPECT_EQ(rig.Bits(8), "11000011");
  }
  {
    BitRig rig(std::string("\xC3\xFF\x92\x81", 4));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(JP2_Read_Bits_Skip_Optional_SOP_Marker(rig.reader), 0) << "a missing SOP is no error";
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 0u);
    // The look for a marker must leave no trace: the first bits of 0xC3 are still there to read.
    // The alignment after them moves to position 1, where the EPH begins.
    EXPECT_EQ(rig.Bits(2), "11");
    JP2_Read_Bits_Byte_Align(rig.reader);
    EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rig.reader), 0);
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 3u) << "EPH passed over";
    EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rig.reader), 0) << "a missing EPH is no error";
    EXPECT_EQ(JP2_Read_Bits_Get_Position(rig.reader), 3u);
  }
  {
    BitRig rig(std::string("\xFF", 1));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    EXPECT_EQ(JP2_Read_Bits_Skip_Optional_SOP_Marker(rig.reader), 0) << "no second byte: no SOP";
    JP2_Read_Bits_Set_Position(rig.reader, 0);
    // Seven bits are read and not eight, as the last bit of a 0xFF is the one that depends on the
    // byte behind it. The alignment then puts the reader at the end of the input.
    rig.Bits(7);
    JP2_Read_Bits_Byte_Align(rig.reader);
    EXPECT_EQ(JP2_Read_Bits_Skip_EPH_Marker(rig.reader), 0) << "nothing left: no EPH";
  }
}

// ---------------------------------------------------------------- passes codeword

TEST(Jp2Codeword, PassesFromTheirCodewords) {
  // The first and last values of the longer groups are listed. Five bits behind 1111 count from 6,
  // so 11110 is 30 and gives 36; 11111 there opens a group of seven bits that counts from 37, up
  // to 37 + 127 = 164.
  struct {
    const char* bits;
    U32 passes;
  } cases[] = {{"0", 1},
               {"10", 2},
               {"1100", 3},
               {"1101", 4},
               {"1110", 5},
               {"1111 00000", 6},
               {"1111 11110", 36},
               {"1111 11111 0000000", 37},
               {"1111 11111 1111111", 164}};
  for (const auto& c : cases) {
    std::string bits = c.bits;
    bits.erase(std::remove(bits.begin(), bits.end(), ' '), bits.end());
    // The test's own writer is held to the same table as the library's reader. Later tests build
    // headers with that writer and rely on it.
    EXPECT_EQ(TEST_JP2_PassesCodeword(c.passes), bits) << c.passes;
    // The codeword, then 1 0: the reader stops exactly after the codeword.
    BitRig rig(TEST_JP2_Bits(bits + "10"));
    ASSERT_EQ(JP2_Read_Bits_Set_Position(rig.reader, 0), 0);
    U32 passes = 0;
    EXPECT_EQ(JP2_Packet_Read_Num_Passes(rig.reader, &passes), 0);
    EXPECT_EQ(passes, c.passes) << c.bits;
    EXPECT_EQ(rig.Bits(2), "10") << c.bits;
  }
  EXPECT_EQ(std::string(16, '1'), TEST_JP2_PassesCodeword(164)) << "sixteen 1 bits";
}

// ---------------------------------------------------------------- whole packet headers

// The two-layer header of the hand example: resolution 0, an LL band of 2 x 1 code-blocks.
const std::string kLayer0 = std::string("\xF3\x94\x40", 3);
// By its bits: 1 for a packet that is not empty; code-block 0 with 1, 10 for 2 passes, 0 for no
// increment and 01001 for 9 bytes; code-block 1 with 1 and 1 from the two trees, 0 for 1 pass, 0
// and 101 for 5 bytes. That makes 17 bits, padded to three bytes.
const std::string kLayer1 = std::string("\xE2\x72\x80", 3);

TEST(Jp2PacketHeader, TheWriterMakesTheHandExample) {
  // The band is 2 x 1, code-block 0 comes in at layer 0 and code-block 1 at layer 1, and they have
  // 2 and 0 zero bit-planes. A block below is its passes, its Lblock increment and its lengths,
  // each with the number of bits that carry it.
  TEST_JP2_PacketWriter writer({{2, 1, {0, 1}, {2, 0}}});
  TEST_JP2_PacketBlock b0{3, 1, {{17, 5}}};
  // A default block stands for one not in this packet. Bits: 1; 1 1 for the inclusion; 1 001 for 2
  // zero bit-planes; 1100 for 3 passes; 10 for one increment; 10001 for 17 bytes; 0 for code-block
  // 1. The writer keeps its trees, so layer 1 has to be asked for after this.
  EXPECT_EQ(writer.Layer({{b0, TEST_JP2_PacketBlock{}}}), kLayer0);
  TEST_JP2_PacketBlock b0l1{2, 0, {{9, 5}}};
  TEST_JP2_PacketBlock b1{1, 0, {{5, 3}}};
  EXPECT_EQ(writer.Layer({{b0l1, b1}}), kLayer1);
}

TEST(Jp2PacketHeader, TwoLayersOfTwoCodeBlocks) {
  for (bool markers : {false, true}) {
    SCOPED_TRACE(markers ? "with SOP and EPH" : "plain");
    std::string sop0 = markers ? TEST_JP2_Segment(0xFF91, TEST_JP2_Be16(0)) : "";
    std::string sop1 = markers ? TEST_JP2_Segment(0xFF91, TEST_JP2_Be16(1)) : "";
    std::string eph = markers ? std::string("\xFF\x92", 2) : "";
    // Layer 0 has 17 body bytes, all of code-block 0; layer 1 has 9 + 5 = 14. With markers each
    // packet grows by 6 bytes of SOP in front and 2 of EPH between header and body.
    std::string body = sop0 + kLayer0 + eph + std::string(17, 'a') + sop1 + kLayer1 + eph + std::string(14, 'b');
    TEST_JP2_Rig rig(TEST_JP2_OneTile(128, 64, 2, 0, 0, markers ? 6 : 0, body));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    // After the reading the body position stands behind the last packet, so taking off the length
    // of the body gives the start of the first one.
    U32 start = rig.Tile(0).body_position - static_cast<U32>(body.size());
    const JP2_Band& band = rig.Band(0, 0, 0, 0, 0);
    const JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    ASSERT_EQ(band.ncb_w, 2u);
    ASSERT_EQ(band.ncb_h, 1u);
    EXPECT_EQ(band.mag_bits, 9u);
    EXPECT_EQ(band.num_bitplanes[0], 7u) << "2 zero bit-planes";
    EXPECT_EQ(band.num_bitplanes[1], 9u) << "none";
    EXPECT_EQ(band.incl_layer[0], 0u);
    EXPECT_EQ(band.incl_layer[1], 1u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(&blocks, 0, 0), 3u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(&blocks, 0, 1), 2u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(&blocks, 1, 0), 0u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(&blocks, 1, 1), 1u);
    // Lblock starts at 3. Code-block 0 had one increment in layer 0, which still holds in layer 1:
    // 9 is written in 4 + 1 bits, the extra one for 2 passes.
    EXPECT_EQ(JP2_Block_Array_Get_LBlock(&blocks, 0), 4u);
    EXPECT_EQ(JP2_Block_Array_Get_LBlock(&blocks, 1), 3u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 0), 17u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 1), 9u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 1, 0), 0u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 1, 1), 5u);
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 0), 5u);
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 1), 1u);
    // Without a code-block style that cuts segments, all passes form one segment over the layers:
    // 17 + 9 = 26 bytes.
    EXPECT_EQ(JP2_Block_Array_Get_Segment_Length_Array(const_cast<JP2_Block_Array*>(&blocks), 0)[0], 26u);
    U32 m = markers ? 6 : 0, e = markers ? 2 : 0;
    // m and e are the sizes of SOP and EPH. The second packet's body begins after two of each, two
    // headers of 3 bytes and the 17 bytes of layer 0, hence 23; code-block 1 follows the 9 bytes
    // of code-block 0, hence 32.
    EXPECT_EQ(JP2_Block_Array_Get_Code_Position(&blocks, 0, 0), start + m + 3 + e);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Position(&blocks, 0, 1), start + 2 * m + 2 * e + 23);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Position(&blocks, 1, 1), start + 2 * m + 2 * e + 32);
    const JP2_Precinct& precinct = rig.Precinct(0, 0, 0, 0);
    // The recorded start of a packet is that of its SOP where there is one, not that of its first
    // header bit.
    EXPECT_EQ(precinct.header_start[0], start);
    EXPECT_EQ(precinct.header_start[1], start + m + 3 + e + 17);
    EXPECT_EQ(precinct.processed[0], 1u);
    EXPECT_EQ(precinct.processed[1], 1u);
    EXPECT_EQ(band.incl_tree.nodes, nullptr) << "freed after the last layer";
    EXPECT_EQ(band.zbp_tree.level_table, nullptr);
    EXPECT_EQ(rig.Tile(0).header_position, start + body.size()) << "the tile-part ends with its last packet";
  }
}

// The packets of one code-block over the layers: each layer's header as the writer makes it,
// then as many body bytes as its lengths state.
struct OneBlock {
  std::vector<std::string> headers;
  std::string body;
};

OneBlock Headers(const std::vector<TEST_JP2_PacketBlock>& layers, U32 zero = 0) {
  OneBlock out;
  // A single code-block included from layer 0 on. One writer serves all layers, as the inclusion
  // and Lblock carry over from one to the next.
  TEST_JP2_PacketWriter writer({{1, 1, {0}, {zero}}});
  for (const TEST_JP2_PacketBlock& block : layers) {
    out.headers.push_back(writer.Layer({{block}}));
    U32 bytes = 0;
    // The first number of a pair is the byte count, the second the width of its field in the
    // header; only the former adds to the body.
    for (const auto& length : block.lengths) bytes += length.first;
    out.body += out.headers.back() + std::string(bytes, 'x');
  }
  return out;
}

TEST(Jp2PacketHeader, SegmentsOfTheCodeBlockStyles) {
  {
    SCOPED_TRACE("bypass: passes 0-9, 10-11 and 12 in layer 0, pass 13 in layer 1");
    // Each length takes Lblock plus the whole part of log2 of its passes: 3 + 3 = 6 bits for ten
    // passes, 3 + 1 = 4 for two and 3 for one. Pass 13 opens a new segment, so its 4 bytes are not
    // added to those of pass 12.
    OneBlock h = Headers({{13, 0, {{60, 6}, {7, 4}, {3, 3}}}, {1, 0, {{4, 3}}}});
    TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 2, 0, 0x01, 0, h.body));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    EXPECT_EQ(blocks.max_segments, 40u);
    U32* seg = JP2_Block_Array_Get_Segment_Length_Array(&blocks, 0);
    // The fifth entry is looked at to see that nothing is recorded behind the last segment.
    EXPECT_EQ(std::vector<U32>(seg, seg + 5), (std::vector<U32>{60, 7, 3, 4, 0}));
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 0), 14u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 0), 70u);
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 1), 4u);
  }
  {
    SCOPED_TRACE("termall: one segment per pass");
    // With one pass to a segment each length takes the bare Lblock of 3 bits. Layer 1 goes on at
    // segment 4, after the four of layer 0.
    OneBlock h = Headers({{4, 0, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}}, {2, 0, {{5, 3}, {6, 3}}}});
    TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 2, 0, 0x04, 0, h.body));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    EXPECT_EQ(blocks.max_segments, 60u);
    U32* seg = JP2_Block_Array_Get_Segment_Length_Array(&blocks, 0);
    EXPECT_EQ(std::vector<U32>(seg, seg + 7), (std::vector<U32>{1, 2, 3, 4, 5, 6, 0}));
  }
  {
    SCOPED_TRACE("no style: one segment; Lblock 3 and 3 passes take 4 length bits");
    // In layer 1 the increment makes Lblock 4, and two passes add one bit, so 17 is written in 5
    // bits. Both layers go to the same segment: 13 + 17 = 30.
    OneBlock h = Headers({{3, 0, {{13, 4}}}, {2, 1, {{17, 5}}}});
    EXPECT_EQ(h.headers[0], TEST_JP2_Bits("1 1 1 1100 0 1101"));
    TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 2, 0, 0, 0, h.body));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    EXPECT_EQ(blocks.max_segments, 1u);
    EXPECT_EQ(JP2_Block_Array_Get_Segment_Length_Array(&blocks, 0)[0], 30u);
    EXPECT_EQ(JP2_Block_Array_Get_LBlock(&blocks, 0), 4u) << "the increment stays";
  }
}

TEST(Jp2PacketHeader, AnEmptyPacketOnTheLastLayerStillFreesAlignsAndSkipsEph) {
  TEST_JP2_PacketWriter writer({{1, 1, {0}, {1}}});
  std::string first = writer.Layer({{TEST_JP2_PacketBlock{1, 0, {{2, 3}}}}});
  std::string eph("\xFF\x92", 2);
  // A zero byte is a whole empty packet: its first bit 0 says there is nothing in it, and the rest
  // is padding. Even so an EPH follows it, since the coding style promises one for every packet.
  std::string body = first + eph + "zz" + std::string(1, '\0') + eph;
  TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 2, 0, 0, 4, body));
  ASSERT_EQ(rig.started, 0);
  // Prepare stops before the packets, so that each can be read by itself and the state between the
  // two layers looked at.
  ASSERT_EQ(rig.Prepare(), 0);
  U32 start = rig.Tile(0).header_position;
  ASSERT_EQ(rig.Packet(0), 0);
  // The trees have to live on between layers, as layer 1 continues the inclusion coding where
  // layer 0 left it.
  EXPECT_NE(rig.Band(0, 0, 0, 0, 0).incl_tree.nodes, nullptr);
  EXPECT_EQ(rig.Tile(0).header_position, start + first.size() + 2 + 2);
  ASSERT_EQ(rig.Packet(1), 0);
  EXPECT_EQ(rig.Band(0, 0, 0, 0, 0).incl_tree.nodes, nullptr);
  EXPECT_EQ(rig.Band(0, 0, 0, 0, 0).zbp_tree.nodes, nullptr);
  EXPECT_EQ(rig.Tile(0).header_position, start + body.size()) << "one byte and the EPH";
  EXPECT_EQ(JP2_Block_Array_Get_Code_Passes(&rig.Blocks(0, 0, 0, 0, 0), 0, 1), 0u);
}

TEST(Jp2PacketHeader, AnEmptyPrecinctReadsNoByteNotEvenSop) {
  // A tile one sample wide at x = 1 with one level: resolution 0 is of zero width at 1.
  TEST_JP2_Siz siz;
  // The image spans x from 1 to 2. At one level down both edges round up to 1, as ceil(1 / 2) and
  // ceil(2 / 2) are 1, so resolution 0 has no width. It still counts one precinct across, which is
  // marked empty.
  siz.xsiz = 2;
  siz.xosiz = 1;
  siz.ysiz = siz.ytsiz = 8;
  siz.xtsiz = 8;
  siz.components = {{7, 1, 1}};
  TEST_JP2_TilePart part;
  // Seven bytes for one packet: an SOP segment of 6 and a zero byte. They belong to resolution 1,
  // so a reader that spent them on the empty precinct would leave nothing for it.
  part.body = TEST_JP2_Segment(0xFF91, TEST_JP2_Be16(0)) + std::string(1, '\0');
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, TEST_JP2_COD(2, 0, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1), {part}));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  ASSERT_EQ(rig.Resolution(0, 0, 0).nprec_w, 1u);
  ASSERT_EQ(rig.Precinct(0, 0, 0, 0).empty, 1u);
  // The cache property is set and the list of calls cleared just before the packet, so what the
  // list holds afterwards comes from that packet alone.
  ASSERT_EQ(JP2_Decompress_SetProp(rig.handle, JP2_PROP_CACHE, 0), 0);
  rig.source.calls.clear();
  U32 start = rig.Tile(0).header_position;
  EXPECT_EQ(rig.Packet(0), 0);
  EXPECT_TRUE(rig.source.calls.empty()) << "no byte read";
  EXPECT_EQ(rig.Tile(0).header_position, start);
  // The precinct counts as done although nothing was read, so that a pass over the packets can go
  // on behind it.
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 1u);
  EXPECT_EQ(rig.Packet(0, 0, 1, 0), 0) << "resolution 1 meets the tile";
  EXPECT_EQ(rig.Tile(0).header_position, start + 7) << "its SOP and one byte";
}

TEST(Jp2PacketHeader, AHeaderThatRunsIntoAMarkerFails) {
  // The header 1 1 1 1111 followed by SOT: the last bit of its FF is cut by the marker.
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 64;
  siz.components = {{7, 1, 1}};
  std::vector<TEST_JP2_TilePart> parts(2);
  // The ones stand for: not empty, included, no zero bit-plane, and 1111 as the start of the
  // passes codeword. The eighth bit would begin its five further bits, but the byte that follows
  // is the 0xFF of the next SOT.
  parts[0].body = std::string(1, '\xFF');
  parts[0].tnsot = 2;
  parts[1].tpsot = 1;
  parts[1].tnsot = 2;
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, "\x40");
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, parts));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  // A limit of 0 means that none is set. With the limit of the tile-part in force the header would
  // meet that first, and the marker rule would not be what stops it.
  rig.Tile(0).header_limit = 0;  // as a tile-part that runs to EOC
  EXPECT_EQ(rig.Packet(0), JP2_ERR_INPUT_ENDED);
  const JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
  EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 0), 0u) << "no length recorded";
  EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 0), 0u);
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 0u);
  // Within the tile-part's limit the same header fails at the end of the tile-part.
  ASSERT_EQ(rig.Prepare(), 0);
  EXPECT_EQ(rig.Packet(0), JP2_ERR_INPUT_ENDED);
}

TEST(Jp2PacketHeader, WhatTheRecordsCannotHoldIsRefused) {
  // Every segment is one byte long, which keeps the bodies short; the width is what the passes of
  // a segment call for.
  auto lengths = [](U32 count, U32 bits) { return std::vector<std::pair<U32, U32>>(count, {1, bits}); };
  // Bypass segments up to segment 40 (pass 69): ten passes, then pairs and single passes.
  std::vector<std::pair<U32, U32>> bypass = {{1, 6}};
  // From pass 10 on, each group of three is a pair with 4 length bits and a single pass with 3. k
  // takes the values 10, 12, 13, 15 and so on up to 69; that makes 40 segments after the first,
  // the last of them with index 40.
  for (U32 k = 10; k < 70; k += (k - 10) % 3 == 0 ? 2 : 1) bypass.push_back({1, (k - 10) % 3 == 0 ? 4u : 3u});
  struct Case {
    const char* what;
    U8 style;
    U32 layers;
    std::vector<TEST_JP2_PacketBlock> blocks;
    U32 zero;
    U32 failing_layer;
  } cases[] = {
      {"61 passes with termall", 0x04, 1, {{61, 0, lengths(61, 3)}}, 0, 0},
      {"bypass reaching segment 40", 0x01, 1, {{70, 0, bypass}}, 0, 0},
      {"256 passes over two layers", 0, 2, {{164, 0, {{1, 10}}}, {92, 0, {{1, 9}}}}, 0, 1},
      {"30 Lblock increments", 0, 1, {{1, 30, {}}}, 0, 0},
      {"12 zero bit-planes with mag_bits 9", 0, 1, {{1, 0, {{1, 3}}}}, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneBlock h = Headers(c.blocks, c.zero);
    TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, c.layers, 0, c.style, 0, h.body));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Prepare(), 0);
    // The layers before the failing one have to be read without error, otherwise the refusal would
    // have another cause. In the case of 256 passes the first 164 are fine and the sum with 92 is
    // refused.
    for (U32 l = 0; l < c.failing_layer; l++) ASSERT_EQ(rig.Packet(l), 0);
    EXPECT_EQ(rig.Packet(c.failing_layer), JP2_ERR_CODESTREAM);
    const JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    // The reset takes earlier layers along as well: in the case over two layers, the 164 passes
    // recorded for layer 0 are gone too.
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 0), 0u) << "the band's records are reset";
    EXPECT_EQ(JP2_Block_Array_Get_Code_Length(&blocks, 0, 0), 0u);
    EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[c.failing_layer], 0u);
    // The reading as a whole goes on: the pass ends, nothing else fails.
    EXPECT_EQ(rig.Read(), 0);
  }
}

}  // namespace
