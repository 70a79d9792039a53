/*
 * Builds packet headers bit by bit. The writer's state holds an inclusion tree and a zero
 * bit-plane tree per band, and a flag per code-block that says whether an earlier layer included
 * it. The constructor fills them and each Layer call moves them on, so layers must be written in
 * order, on one writer per precinct. The trees are given the address of the same bit buffer that
 * takes the plain bits, which keeps tree codes and fields in sequence.
 */
#include "support/jp2_packets.h"

#include <cstdlib>

#include "jp2/tier1/jp2_buffer.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_tag.h"

namespace {

// The size is signed: a negative one cast to size_t would ask for a huge block, so anything below
// 1 gives null.
void* s_malloc(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 s_free(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

}  // namespace

std::string TEST_JP2_PassesCodeword(U32 passes) {
  auto bits = [](U32 value, U32 n) {
    std::string out;
    for (U32 i = n; i > 0; i--) out += ((value >> (i - 1)) & 1) ? '1' : '0';
    return out;
  };
  // Each range starts where the one before runs out, and a field of all 1 bits leads on to the
  // next: 3 to 5 passes use 00 to 10 after "11", as 11 there starts the longer form. 7 passes give
  // "1111" and 7 - 6 = 1 in five bits, "111100001". 0 passes has no codeword, and Layer skips such
  // blocks before it calls this.
  if (passes == 1) return "0";
  if (passes == 2) return "10";
  if (passes <= 5) return "11" + bits(passes - 3, 2);
  if (passes <= 36) return "1111" + bits(passes - 6, 5);
  return "111111111" + bits(passes - 37, 7);
}

std::string TEST_JP2_Bits(const std::string& bits) {
  std::string out;
  U32 n = 0;
  U8 byte = 0;
  auto put = [&](U32 bit) {
    byte = static_cast<U8>((byte << 1) | bit);
    if (++n < 8) return;
    out += static_cast<char>(byte);
    // After 0xFF the next byte starts with a stuffed 0 bit.
    n = byte == 0xFF ? 1 : 0;
    byte = 0;
  };
  for (char c : bits) {
    if (c == '0' || c == '1') put(c == '1' ? 1 : 0);
  }
  // Moves the bits of an unfinished byte to its top. After a final 0xFF n is already 1, so one
  // more byte follows: eight 1 bits give FF 00, nine give FF 40.
  if (n > 0) out += static_cast<char>(byte << (8 - n));
  return out;
}

struct TEST_JP2_PacketWriter::State {
  JP2_Memory* memory = nullptr;
  std::vector<TEST_JP2_PacketBand> bands;
  std::vector<std::vector<S32>> first, zero;  // tree values per band
  std::vector<JP2_Tag_Tree> inclusion, bitplanes;
  std::vector<std::vector<U32>> lblock;
  std::vector<std::vector<bool>> included;
  U32 layer = 0;
  U8 bytes[65536];
  JP2_Bit_Buffer buffer;
};

TEST_JP2_PacketWriter::TEST_JP2_PacketWriter(std::vector<TEST_JP2_PacketBand> bands) : state_(new State) {
  State& s = *state_;
  JP2_Memory_New(&s.memory, s_malloc, 0, s_free, 0);
  s.bands = std::move(bands);
  size_t n = s.bands.size();
  s.first.resize(n);
  s.zero.resize(n);
  s.inclusion.resize(n);
  s.bitplanes.resize(n);
  s.lblock.resize(n);
  s.included.resize(n);
  JP2_Buffer_Init(&s.buffer, s.bytes, sizeof s.bytes, 0);
  for (size_t b = 0; b < n; b++) {
    const TEST_JP2_PacketBand& band = s.bands[b];
    U32 count = band.width * band.height;
    // A band without code-blocks gets no trees or flags; the loop in Layer never reaches them, as
    // its count is 0 too.
    if (count == 0) continue;
    s.first[b].assign(band.first_layer.begin(), band.first_layer.end());
    s.zero[b].assign(band.zero_bitplanes.begin(), band.zero_bitplanes.end());
    // Cuts or fills the caller's lists to one value per block: a 2x2 band with first_layer {0}
    // becomes {0, 1000, 1000, 1000}, so the other three stay out of any ordinary layer.
    s.first[b].resize(count, 1000);
    s.zero[b].resize(count, 0);
    s.inclusion[b] = JP2_Tag_Tree{};
    s.bitplanes[b] = JP2_Tag_Tree{};
    JP2_Tag_Init_Tree(&s.inclusion[b], s.memory, s.first[b].data(), band.width, band.height, &s.buffer,
                      JP2_TAG_ENCODE_PART);
    JP2_Tag_Init_Tree(&s.bitplanes[b], s.memory, s.zero[b].data(), band.width, band.height, &s.buffer,
                      JP2_TAG_ENCODE_FULL);
    s.lblock[b].assign(count, 3);
    s.included[b].assign(count, false);
  }
}

TEST_JP2_PacketWriter::~TEST_JP2_PacketWriter() {
  // The trees were allocated from memory, so they go before it, and the state that holds both goes
  // last.
  for (size_t b = 0; b < state_->bands.size(); b++) {
    JP2_Tag_Free_Tree(&state_->inclusion[b], state_->memory);
    JP2_Tag_Free_Tree(&state_->bitplanes[b], state_->memory);
  }
  JP2_Memory_Delete(&state_->memory);
  delete state_;
}

std::string TEST_JP2_PacketWriter::Layer(const std::vector<std::vector<TEST_JP2_PacketBlock>>& blocks) {
  State& s = *state_;
  JP2_Bit_Buffer& w = s.buffer;
  // Starts again at the front of bytes, so that w.count at the end covers this header alone.
  JP2_Buffer_Init(&w, s.bytes, sizeof s.bytes, 0);
  auto bits = [&](const std::string& text) {
    for (char c : text) JP2_Buffer_Put_Bit(&w, c == '1' ? 1 : 0);
  };
  if (blocks.empty()) {
    JP2_Buffer_Put_Bit(&w, 0);
  } else {
    JP2_Buffer_Put_Bit(&w, 1);
    for (size_t b = 0; b < s.bands.size() && b < blocks.size(); b++) {
      const TEST_JP2_PacketBand& band = s.bands[b];
      U32 count = band.width * band.height;
      // A block left off the end of its list gets no bits at all, whereas one listed with 0 passes
      // is still signalled as not included.
      for (U32 i = 0; i < count && i < blocks[b].size(); i++) {
        const TEST_JP2_PacketBlock& block = blocks[b][i];
        U32 x = i % band.width, y = i / band.width;
        if (!s.included[b][i]) {
          // The tree codes first_layer, while the branch below goes by passes; the caller must
          // keep the two in agreement.
          JP2_Tag_Rec_Build_Part_Tree(&s.inclusion[b], 0, x, y, 0);
          if (block.passes == 0) continue;
          JP2_Tag_Rec_Build_Tree(&s.bitplanes[b], 0, x, y, 0);
          s.included[b][i] = true;
        } else {
          JP2_Buffer_Put_Bit(&w, block.passes > 0 ? 1 : 0);
          if (block.passes == 0) continue;
        }
        // For 3 passes, one Lblock increment and a length of 20 in 5 bits, this writes 1100, 10
        // and 10100. The field width is taken as given, not worked out from Lblock.
        bits(TEST_JP2_PassesCodeword(block.passes));
        for (U32 k = 0; k < block.lblock_increments; k++) JP2_Buffer_Put_Bit(&w, 1);
        JP2_Buffer_Put_Bit(&w, 0);
        for (const auto& length : block.lengths) JP2_Buffer_Copy_Bits(&w, length.first, length.second);
      }
    }
  }
  // Must come before count is read, so that the last partial byte is part of the result.
  JP2_Buffer_Next_Byte(&w);
  s.layer++;
  return std::string(reinterpret_cast<const char*>(s.bytes), w.count);
}
