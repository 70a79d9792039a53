// Packet headers.
#include "jp2/tier1/jp2_packet.h"

#include <algorithm>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_read_bits.h"
#include "jp2/tier1/jp2_tag.h"

namespace {

// A bit of the header: 0 or 1 in *bit, or the reader's error.
int s_bit(JP2_Read_Bits* reader, U32* bit) {
  U8 value = JP2_Read_Bits_Get_Next_Bit(reader);
  if (value == JP2_READ_BITS_FAILED) return reader->error;
  *bit = value;
  return JP2_OK;
}

U32 s_floorLog2(U32 value) {
  U32 log = 0;
  while (value > 1) {
    value >>= 1;
    log++;
  }
  return log;
}

// Sets up the trees and resets the block array of every band with code-blocks.
int s_startPrecinct(JP2_Precinct* precinct, JP2_Memory* memory, U32 num_bands) {
  for (U32 b = 0; b < num_bands; b++) {
    JP2_Band& band = precinct->bands[b];
    if (band.blocks == nullptr) continue;
    // Both trees are given the band's own arrays; s_block later finds the decoded count of zero
    // bit-planes in num_bitplanes.
    int result = JP2_Tag_Init_Tree(&band.incl_tree, memory, reinterpret_cast<S32*>(band.incl_layer), band.ncb_w,
                                   band.ncb_h, nullptr, JP2_TAG_DECODE_PART);
    if (result == JP2_OK)
      result = JP2_Tag_Init_Tree(&band.zbp_tree, memory, reinterpret_cast<S32*>(band.num_bitplanes), band.ncb_w,
                                 band.ncb_h, nullptr, JP2_TAG_DECODE_FULL);
    if (result != JP2_OK) return result;
    JP2_Block_Array_Reset(band.blocks);
  }
  return JP2_OK;
}

// The codeword segments of the passes new passes of code-block i in layer.
int s_segments(JP2_Block_Array* blocks, U32 i, U32 layer, U32 passes, U32 termall, U32 bypass,
               JP2_Read_Bits* reader) {
  // k counts the passes read in earlier layers, so a segment left open by one layer goes on in the
  // next instead of starting again at 0.
  U32 k = JP2_Block_Array_Get_Passes_Read(blocks, i);
  if (k + passes > JP2_MAX_PASSES) return JP2_ERR_CODESTREAM;
  U32 lblock = JP2_Block_Array_Get_LBlock(blocks, i);
  U32* segments = JP2_Block_Array_Get_Segment_Length_Array(blocks, i);
  for (U32 left = passes; left > 0;) {
    U32 segment = 0, taken = left;
    if (termall) {
      segment = k;
      taken = 1;
    } else if (bypass && k < 10) {
      // The first ten passes share segment 0. With k = 7 and 5 new passes this takes 3, and the
      // other 2 go to segment 1 in the next round.
      taken = std::min(left, 10 - k);
    } else if (bypass) {
      // Raw segments of a significance and a refinement pass alternate with arithmetic-coded
      // clean-up passes.
      U32 m = (k - 10) % 3;
      // From pass 10 on, three passes fill two segments: passes 10 and 11 give 1, pass 12 gives 2,
      // pass 13 gives 3. A layer that starts at pass 11 takes that pass alone and adds to segment
      // 1.
      segment = 1 + 2 * ((k - 10) / 3) + (m == 2 ? 1 : 0);
      taken = (m == 0 && left >= 2) ? 2 : 1;
    }
    if (segment >= blocks->max_segments) return JP2_ERR_CODESTREAM;
    // The length field widens with the passes it covers: an Lblock of 3 and 5 passes make 3 + 2 =
    // 5 bits.
    U32 bits = lblock + s_floorLog2(taken);
    if (bits > JP2_MAX_LENGTH_BITS) return JP2_ERR_CODESTREAM;
    U32 length = 0;
    int result = JP2_Read_Bits_Get_Bits(reader, bits, &length);
    if (result != JP2_OK) return result;
    if (static_cast<U64>(segments[segment]) + length > UINT32_MAX ||
        static_cast<U64>(JP2_Block_Array_Get_Code_Length(blocks, i, layer)) + length > UINT32_MAX)
      return JP2_ERR_CODESTREAM;
    // Lengths are summed per segment across layers and per layer across segments;
    // _JP2_Prog_Decomp_Packet uses the second sum to find where the next code-block's bytes start.
    JP2_Block_Array_Add_Segment_Length(blocks, i, segment, length);
    JP2_Block_Array_Add_Code_Length(blocks, i, layer, length);
    JP2_Block_Array_Add_Passes_Read(blocks, i, taken);
    k += taken;
    left -= taken;
  }
  return JP2_OK;
}

// What the header tells of code-block i of band in layer.
// Under a region-of-interest shift the coded bit-planes count from mag_bits + roi_shift, so a
// background code-block may signal up to that many zero bit-planes; its num_bitplanes is then
// negative (held in the U32 word as two's complement, read as S32).
int s_block(JP2_Band& band, U32 i, U32 layer, U32 termall, U32 bypass, U32 roi_shift, JP2_Read_Bits* reader) {
  JP2_Block_Array* blocks = band.blocks;
  U32 x = i % band.ncb_w, y = i / band.ncb_w;
  // Kept because the read below can turn the leaf into -1, after which a first inclusion and an
  // earlier one look alike.
  S32 before = band.incl_tree.nodes[i];
  int result = JP2_Tag_Rec_Read_Part_Tree(&band.incl_tree, 0, x, y, 0, static_cast<S32>(layer), reader);
  if (result != JP2_OK) return result;
  // Any other leaf value means the code-block adds nothing in this layer, so no more header bits
  // belong to it.
  if (band.incl_tree.nodes[i] != -1) return JP2_OK;
  U32 bit = 0;
  if (before == -1) {
    // Included in an earlier layer: one bit tells whether this layer adds to it.
    if ((result = s_bit(reader, &bit)) != JP2_OK) return result;
    if (bit == 0) return JP2_OK;
  } else {
    band.incl_layer[i] = layer;
    if ((result = JP2_Tag_Rec_Read_Tree(&band.zbp_tree, 0, x, y, 0, reader)) != JP2_OK) return result;
    U32 zero = band.num_bitplanes[i];
    if (static_cast<U64>(zero) > static_cast<U64>(band.mag_bits) + roi_shift) return JP2_ERR_CODESTREAM;
    // With mag_bits 8, roi_shift 5 and zero 10 the check above passes and -2 is stored.
    band.num_bitplanes[i] = static_cast<U32>(static_cast<S64>(band.mag_bits) - static_cast<S64>(zero));
  }
  U32 passes = 0;
  if ((result = JP2_Packet_Read_Num_Passes(reader, &passes)) != JP2_OK) return result;
  JP2_Block_Array_Set_Code_Passes(blocks, i, layer, passes);
  // Each 1 bit raises Lblock by one and a 0 ends the run, so 110 adds 2. The limit also stops an
  // endless run of 1 bits.
  for (;;) {
    if ((result = s_bit(reader, &bit)) != JP2_OK) return result;
    if (bit == 0) break;
    JP2_Block_Array_Increment_LBlock(blocks, i);
    if (JP2_Block_Array_Get_LBlock(blocks, i) > JP2_MAX_LENGTH_BITS) return JP2_ERR_CODESTREAM;
  }
  return s_segments(blocks, i, layer, passes, termall, bypass, reader);
}

}  // namespace

// An all-ones field is an escape to a longer one: 0 is 1 pass, 10 is 2, 11 and two bits give 3 to
// 5, five more bits 6 to 36, seven more 37 to 164. So 1111 00100 is 6 + 4 = 10. *passes is written
// only on success.
int JP2_Packet_Read_Num_Passes(JP2_Read_Bits* reader, U32* passes) {
  U32 bit = 0, value = 0;
  int result = s_bit(reader, &bit);
  if (result != JP2_OK) return result;
  if (bit == 0) {
    *passes = 1;
    return JP2_OK;
  }
  if ((result = s_bit(reader, &bit)) != JP2_OK) return result;
  if (bit == 0) {
    *passes = 2;
    return JP2_OK;
  }
  if ((result = JP2_Read_Bits_Get_Bits(reader, 2, &value)) != JP2_OK) return result;
  if (value != 3) {
    *passes = 3 + value;
    return JP2_OK;
  }
  if ((result = JP2_Read_Bits_Get_Bits(reader, 5, &value)) != JP2_OK) return result;
  if (value != 31) {
    *passes = 6 + value;
    return JP2_OK;
  }
  if ((result = JP2_Read_Bits_Get_Bits(reader, 7, &value)) != JP2_OK) return result;
  *passes = 37 + value;
  return JP2_OK;
}

int JP2_Packet_Decode_Header(JP2_Precinct* precinct, JP2_Memory* memory, U32 num_bands, U32 layer, U32 termall,
                             U32 bypass, U32 roi_shift, U32 use_sop, U32 use_eph, U32 num_layers, JP2_Read_Bits* reader) {
  if (precinct->empty) return JP2_OK;
  int result = JP2_OK;
  if (use_sop && (result = JP2_Read_Bits_Skip_Optional_SOP_Marker(reader)) != JP2_OK) return result;
  if (layer == 0 && (result = s_startPrecinct(precinct, memory, num_bands)) != JP2_OK) return result;
  // Checked before any bit is read, as s_block indexes the nodes without a test of its own.
  for (U32 b = 0; b < num_bands; b++) {
    const JP2_Band& band = precinct->bands[b];
    // The trees exist from the layer-0 packet to the last layer's.
    if (band.blocks != nullptr && (band.incl_tree.nodes == nullptr || band.zbp_tree.nodes == nullptr))
      return JP2_ERR_CODESTREAM;
  }
  // A 0 here means that no code-block adds to this layer; the trees are still freed after the last
  // layer, and the padding and EPH are still passed over.
  U32 present = 0;
  if ((result = s_bit(reader, &present)) != JP2_OK) return result;
  if (present) {
    for (U32 b = 0; b < num_bands; b++) {
      JP2_Band& band = precinct->bands[b];
      if (band.blocks == nullptr) continue;
      U32 count = JP2_Band_Num_Blocks(&band);
      for (U32 i = 0; i < count; i++) {
        result = s_block(band, i, layer, termall, bypass, roi_shift, reader);
        if (result != JP2_OK) {
          // Only the band at hand is reset; bands already read keep their entries.
          JP2_Block_Array_Reset(band.blocks);
          return result;
        }
      }
    }
  }
  // The trees carry inclusion state from layer to layer, so they cannot go before the last packet.
  if (layer + 1 == num_layers) {
    for (U32 b = 0; b < num_bands; b++) {
      JP2_Band& band = precinct->bands[b];
      if (band.blocks == nullptr) continue;
      if ((result = JP2_Tag_Free_Tree(&band.incl_tree, memory)) != JP2_OK) return result;
      if ((result = JP2_Tag_Free_Tree(&band.zbp_tree, memory)) != JP2_OK) return result;
    }
  }
  // EPH is matched on whole bytes, so the unread bits of a partly used byte are dropped first. A
  // missing EPH is not an error.
  JP2_Read_Bits_Byte_Align(reader);
  return use_eph ? JP2_Read_Bits_Skip_EPH_Marker(reader) : JP2_OK;
}
