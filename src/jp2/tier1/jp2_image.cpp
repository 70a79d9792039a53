// The image, tile and tile-component records.
#include "jp2/tier1/jp2_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/stream/jp2_tlm.h"

namespace {

// Frees what JP2_Image_New may have made; the first failing free is returned.
int s_freeImageParts(JP2_Image* image, JP2_Memory* memory) {
  // Starts as success and keeps only the first failure, so one failing free doesn't stop the
  // blocks after it from being released.
  int result = JP2_OK;
  // Takes the address of a field of whatever pointer type, since the blocks hold S8, U8 and U32
  // elements. After a failed JP2_Image_New some of these fields are still null when they are
  // passed on.
  auto release = [&](auto** block) {
    int r = JP2_Memory_Free(memory, block);
    if (result == JP2_OK) result = r;
  };
  release(&image->precision);
  release(&image->xrsiz);
  release(&image->yrsiz);
  release(&image->output_regions[0]);
  release(&image->output_regions[1]);
  for (U8*& table : image->context_tables) release(&table);
  // The TLM array is deleted only once every block above has been freed; after a failure it stays
  // attached to the image.
  if (result != JP2_OK) return result;
  return JP2_TLM_Marker_Array_Delete(&image->tlm_markers);
}

}  // namespace

U32 JP2_Image_Depth(const JP2_Image* image, U32 component) {
  // Widened before the sign is dropped, so even -128 negates without overflow: a stored -8 gives
  // depth 8, and a stored 12 gives 12.
  S32 precision = image->precision[component];
  return static_cast<U32>(precision < 0 ? -precision : precision);
}

BOOLEAN JP2_Image_Is_Signed(const JP2_Image* image, U32 component) {
  return image->precision[component] < 0 ? TRUE : FALSE;
}

int JP2_Image_New(JP2_Image** image, JP2_Memory* memory, U16 components) {
  *image = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Image));
  if (block == nullptr) return JP2_ERR_MEMORY;
  // Value initialisation sets every pointer to null, which lets the clean-up below run on a
  // half-built image.
  JP2_Image* created = new (block) JP2_Image{};
  created->num_components = components;
  created->is_jp2_file = 1;
  created->num_tiles_x = created->num_tiles_y = created->num_tiles = 1;
  // These allocations are not checked one by one; the single test further down covers them all
  // before anything is written through them.
  for (U32 t = 0; t < 4; t++) {
    created->context_tables[t] = static_cast<U8*>(
        JP2_Memory_Alloc(memory, t == JP2_SIGN_TABLE ? JP2_SIGN_TABLE_BYTES : JP2_ZC_TABLE_BYTES));
  }
  created->precision = static_cast<S8*>(JP2_Memory_Alloc(memory, components));
  created->xrsiz = static_cast<U8*>(JP2_Memory_Alloc(memory, components));
  created->yrsiz = static_cast<U8*>(JP2_Memory_Alloc(memory, components));
  // Four U32 values per component make 16 bytes.
  created->output_regions[0] = static_cast<U32*>(JP2_Memory_Alloc(memory, 16ull * components));
  created->output_regions[1] = static_cast<U32*>(JP2_Memory_Alloc(memory, 16ull * components));
  int result = JP2_OK;
  bool tables = created->context_tables[0] != nullptr && created->context_tables[1] != nullptr &&
                created->context_tables[2] != nullptr && created->context_tables[3] != nullptr;
  if (!tables || created->precision == nullptr || created->xrsiz == nullptr || created->yrsiz == nullptr ||
      created->output_regions[0] == nullptr || created->output_regions[1] == nullptr) {
    result = JP2_ERR_MEMORY;
  } else {
    std::memset(created->precision, 0, components);
    // Each entry is one byte, so memset can set every sampling factor to 1.
    std::memset(created->xrsiz, 1, components);
    std::memset(created->yrsiz, 1, components);
    std::memset(created->output_regions[0], 0, 16ull * components);
    std::memset(created->output_regions[1], 0, 16ull * components);
    _JP2_Image_Generate_Band_Context_Tables(created);
    _JP2_Image_Generate_Sign_Context_Tables(created);
    // The entries of mq_states point at one another inside this very record. A JP2_Image copied by
    // value would still have its state pointers in the source, so the table is built in the
    // record's final place.
    JP2_MQ_Build_States_Look_Up_Table(created->mq_states);
    result = JP2_TLM_Marker_Array_New(&created->tlm_markers, memory);
  }
  if (result != JP2_OK) {
    // The result of the clean-up is dropped so that the caller gets the error that caused it.
    s_freeImageParts(created, memory);
    JP2_Memory_Free(memory, &created);
    return result;
  }
  *image = created;
  return JP2_OK;
}

int _JP2_Image_Generate_Band_Context_Tables(JP2_Image* image) {
  U8* llLh = image->context_tables[JP2_ZC_TABLE_LL_LH];
  U8* hl = image->context_tables[JP2_ZC_TABLE_HL];
  U8* hh = image->context_tables[JP2_ZC_TABLE_HH];
  // The loop below fills only the first 256 of the 512 bytes; the rest stay 0.
  std::memset(llLh, 0, JP2_ZC_TABLE_BYTES);
  std::memset(hl, 0, JP2_ZC_TABLE_BYTES);
  std::memset(hh, 0, JP2_ZC_TABLE_BYTES);
  // The zero-coding labels of a band that is low-pass horizontally (LL, LH) from the
  // horizontal, vertical and diagonal counts of significant neighbours; HL bands read the
  // same labels with the horizontal and vertical counts exchanged.
  auto lowPass = [](U32 h, U32 v, U32 d) -> U8 {
    // The first count dominates: v matters only below two horizontal neighbours, and d only when h
    // is 1 with v 0, or when both are 0.
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
    if (v == 2) return 4;
    if (v == 1) return 3;
    return d >= 2 ? 2 : d == 1 ? 1 : 0;
  };
  auto diagonal = [](U32 hv, U32 d) -> U8 {
    // Here the diagonal count decides first, and the horizontal and vertical neighbours count only
    // as a sum.
    if (d >= 3) return 8;
    if (d == 2) return hv >= 1 ? 7 : 6;
    if (d == 1) return hv >= 2 ? 5 : hv == 1 ? 4 : 3;
    return hv >= 2 ? 2 : hv == 1 ? 1 : 0;
  };
  for (U32 i = 0; i < 256; i++) {
    auto bit = [i](U32 n) { return (i >> n) & 1u; };
    // Example: i = 26 sets bits 1, 3 and 4, so h = 2, v = 1, d = 0. The entries become 9 in llLh,
    // 8 in hl (counts exchanged) and 3 in hh.
    U32 h = bit(3) + bit(4);
    U32 v = bit(1) + bit(6);
    U32 d = bit(0) + bit(2) + bit(5) + bit(7);
    // Contexts count from 1: context 0 is the run-length context.
    llLh[i] = static_cast<U8>(lowPass(h, v, d) + 1);
    hl[i] = static_cast<U8>(lowPass(v, h, d) + 1);
    hh[i] = static_cast<U8>(diagonal(h + v, d) + 1);
  }
  return JP2_OK;
}

int _JP2_Image_Generate_Sign_Context_Tables(JP2_Image* image) {
  U32* table = reinterpret_cast<U32*>(image->context_tables[JP2_SIGN_TABLE]);
  // Clears the whole block, although only its first 16 words are filled below.
  std::memset(table, 0, JP2_SIGN_TABLE_BYTES);
  // A 2-bit code: 1 a positive contribution, 2 a negative one, 0 and 3 none.
  auto contribution = [](U32 code) { return code == 1 ? 1 : code == 2 ? -1 : 0; };
  for (U32 hc = 0; hc < 4; hc++) {
    for (U32 vc = 0; vc < 4; vc++) {
      int h = contribution(hc), v = contribution(vc);
      U32 context = 0, flip = 0;
      if (h == 0) {
        // Without a horizontal contribution the vertical one alone decides, and its sign sets the
        // flip.
        context = v == 0 ? 10 : 11;
        flip = v < 0 ? 1 : 0;
      } else {
        // With a horizontal contribution the context follows whether the vertical one agrees
        // (14), is absent (13) or opposes it (12); a negative horizontal one flips the sign.
        context = v == 0 ? 13 : v == h ? 14 : 12;
        flip = h < 0 ? 1 : 0;
      }
      // The context is at most 14, so bit 31 is free for the flip. Example: hc = 2, vc = 1 gives h
      // = -1, v = 1, context 12 with a flip, stored as 0x8000000C in entry 9.
      table[4 * hc + vc] = context | (flip << 31);
    }
  }
  return JP2_OK;
}

const U8* JP2_Image_Zero_Coding_Table(const JP2_Image* image, U32 band_slot) {
  if (band_slot == JP2_BAND_HL) return image->context_tables[JP2_ZC_TABLE_HL];
  if (band_slot == JP2_BAND_HH) return image->context_tables[JP2_ZC_TABLE_HH];
  // LL and LH share this table, and any other slot value ends up here too.
  return image->context_tables[JP2_ZC_TABLE_LL_LH];
}

int JP2_Image_Delete(JP2_Image** image, JP2_Memory* memory) {
  JP2_Image* object = *image;
  if (object == nullptr) return JP2_OK;
  int result = s_freeImageParts(object, memory);
  // When a part can't be freed, the record is kept and *image still points at it.
  if (result != JP2_OK) return result;
  return JP2_Memory_Free(memory, image);
}

int JP2_Image_Decomp_Reset_Decoding_Handle(JP2_Decomp* decomp) {
  JP2_Image* image = decomp->image;
  JP2_Memory* memory = decomp->memory;
  // saved_ppm is read in a fixed order: segment, SOD segment, next, count. Code that fills it must
  // use the same order.
  image->ppm_segment = image->saved_ppm[0];
  image->ppm_sod_segment = image->saved_ppm[1];
  image->ppm_next = image->saved_ppm[2];
  image->ppm_count = image->saved_ppm[3];
  image->read_error = 0;
  if (image->tiles == nullptr) return JP2_OK;
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile& tile = image->tiles[t];
    if (tile.poc_count != tile.saved_poc_count) {
      // With no saved entries the whole table came from tile-part headers and is freed. Otherwise,
      // with 2 saved entries, saved_poc_insert 0 and three inserted, entries 3 and 4 move to 0 and
      // 1. The forward copy works because the destination lies before the source.
      if (tile.saved_poc_count == 0) {
        int result = JP2_Memory_Free(memory, &tile.poc);
        if (result != JP2_OK) return result;
      } else {
        // Tile-part entries were inserted from saved_poc_insert to poc_insert; the main
        // header's entries behind them move back into place.
        std::copy(tile.poc + tile.poc_insert, tile.poc + tile.poc_count, tile.poc + tile.saved_poc_insert);
      }
      // Only the count shrinks; a table that is kept stays in its larger allocation.
      tile.poc_count = tile.saved_poc_count;
    }
    tile.poc_insert = tile.saved_poc_insert;
    if (tile.ppt_count != tile.saved_ppt_count) {
      if (tile.saved_ppt_count == 0) {
        int result = JP2_Memory_Free(memory, &tile.ppt_length);
        if (result != JP2_OK) return result;
        // ppt_position points into the block just freed with ppt_length, so it has to be cleared
        // separately.
        tile.ppt_position = nullptr;
      }
      // Where saved entries exist, those added later simply fall outside the count.
      tile.ppt_count = tile.saved_ppt_count;
    }
    tile.header_position = tile.saved_header_position;
    tile.poc_index = 0;
    tile.comp_start = tile.comp_end = tile.res_start = tile.res_end = tile.layer_end = 0;
    tile.cur_layer = tile.cur_comp = 0;
    tile.cur_res = 0;
    tile.cur_precinct = 0;
    tile.ppt_segment = 0;
    tile.body_position = 0;
    tile.header_limit = 0;
    tile.read_error = 0;
    if (tile.components != nullptr) {
      for (U32 c = 0; c < image->num_components; c++) {
        tile.components[c].lines_received = 0;
        tile.components[c].rows_delivered = 0;
      }
    }
  }
  // Runs only after every tile's reading state is restored; a failing free in the loop above
  // returns before any of these arrays are touched.
  for (U32 t = 0; t < image->num_tiles; t++) {
    int result = JP2_Tile_Free_Resolution_to_Block_Arrays(image->tiles, memory, image, t);
    if (result != JP2_OK) return result;
  }
  return JP2_OK;
}
