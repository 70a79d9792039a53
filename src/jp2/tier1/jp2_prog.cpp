// Progression orders. Reference-grid positions and precinct spacings are 64-bit, so a
// spacing beyond 32 bits (NL up to 32) is one position, never a step of 0.
#include "jp2/tier1/jp2_prog.h"

#include <algorithm>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_codestream.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_packet.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_read_bits.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

// A visit's result beside 0 and the errors: the tile-part's packet data are used up.
constexpr int s_stop = 1;

bool s_packed(const JP2_Image* image, const JP2_Tile& tile) { return image->ppm_count > 0 || tile.ppt_count > 0; }

// The stop rule before a packet that has to be read.
int s_stopRule(JP2_Decomp* d, const JP2_Tile& tile) {
  if (s_packed(d->image, tile) || tile.header_limit != 0)
    return tile.header_position >= tile.header_limit ? s_stop : JP2_OK;
  // A last tile-part that runs to EOC.
  U16 marker = 0;
  int result = JP2_Cache_Read_UShort(d->cache, tile.body_position, &marker);
  if (result == JP2_ERR_MEMORY) return result;
  return result == JP2_OK && marker == JP2_MARKER_EOC ? s_stop : JP2_OK;
}

// One packet of the walk: 0, s_stop or an error.
int s_visit(JP2_Decomp* d, U32 t, U32 layer, U32 r, U32 c, U32 p) {
  JP2_Tile& tile = d->image->tiles[t];
  tile.cur_layer = static_cast<U16>(layer);
  tile.cur_res = static_cast<U8>(r);
  tile.cur_comp = static_cast<U16>(c);
  tile.cur_precinct = p;
  JP2_Resolution& res = tile.components[c].resolutions[r];
  const JP2_Precinct& precinct = res.precincts[p];
  if (precinct.processed[layer]) return JP2_OK;
  if (!precinct.empty) {
    int stop = s_stopRule(d, tile);
    if (stop != JP2_OK) return stop;
  }
  return _JP2_Prog_Decomp_Packet(d, res.num_bands, t);
}

// Ends a walk: *complete and the function's result from a visit's result.
int s_end(int visit, U32* complete) {
  *complete = 0;
  return visit == s_stop ? JP2_OK : visit;
}

// Whether resolution r exists in tile-component c.
bool s_has(const JP2_Tile& tile, U32 c, U32 r) { return r <= tile.components[c].num_levels; }

// The layer- and resolution-major orders: LRCP with layer_major, else RLCP.
int s_majorOrder(JP2_Decomp* d, U32* complete, U32 t, bool layerMajor) {
  JP2_Tile& tile = d->image->tiles[t];
  U32 outerEnd = layerMajor ? tile.layer_end : tile.res_end;
  U32 innerEnd = layerMajor ? tile.res_end : tile.layer_end;
  for (U32 outer = layerMajor ? 0 : tile.res_start; outer < outerEnd; outer++) {
    for (U32 inner = layerMajor ? tile.res_start : 0; inner < innerEnd; inner++) {
      U32 layer = layerMajor ? outer : inner;
      U32 r = layerMajor ? inner : outer;
      for (U32 c = tile.comp_start; c < tile.comp_end; c++) {
        if (!s_has(tile, c, r)) continue;
        const JP2_Resolution& res = tile.components[c].resolutions[r];
        U64 count = JP2_Resolution_Num_Precincts(&res);
        for (U64 p = 0; p < count; p++) {
          int visit = s_visit(d, t, layer, r, c, static_cast<U32>(p));
          if (visit != JP2_OK) return s_end(visit, complete);
        }
      }
    }
  }
  *complete = 1;
  return JP2_OK;
}

U64 s_nextMultiple(U64 value, U64 step) { return (value / step + 1) * step; }

// Whether a precinct of res starts in the row at y, or in the column at x, of tile.
bool s_rowStarts(const JP2_Tile& tile, const JP2_Resolution& res, U64 y) {
  return y % res.step_y == 0 || (y == tile.ty0 && (res.try0 & ((1u << res.ppy) - 1)) != 0);
}
bool s_columnStarts(const JP2_Tile& tile, const JP2_Resolution& res, U64 x) {
  return x % res.step_x == 0 || (x == tile.tx0 && (res.trx0 & ((1u << res.ppx) - 1)) != 0);
}

// The resolutions a position-driven walk looks at: (component, resolution) pairs, in the
// order of the walk's inner loops.
struct Pairs {
  const JP2_Tile* tile;
  U32 c_first, c_end;  // components
  U32 r_first, r_end;  // resolutions
  bool component_outer;  // components outside resolutions in the inner loops
  template <typename F>
  int ForEach(F f) const {
    U32 aEnd = component_outer ? c_end : r_end, bEnd = component_outer ? r_end : c_end;
    for (U32 a = component_outer ? c_first : r_first; a < aEnd; a++) {
      for (U32 b = component_outer ? r_first : c_first; b < bEnd; b++) {
        U32 c = component_outer ? a : b, r = component_outer ? b : a;
        if (!s_has(*tile, c, r)) continue;
        JP2_Resolution& res = tile->components[c].resolutions[r];
        if (JP2_Resolution_Num_Precincts(&res) == 0) continue;
        int result = f(c, r, res);
        if (result != JP2_OK) return result;
      }
    }
    return JP2_OK;
  }
};

// Walks the positions of the tile on the reference grid, rows from ty0 and in each row
// columns from tx0, that start a precinct of one of the pairs; at each, every pair with a
// precinct starting there in the walk's order has its packets of every layer visited and its
// next_precinct advanced. Only positions where some precinct starts are looked at (the next
// column is the nearest precinct start of the pairs whose precincts start in the row, the
// next row the nearest of all), which gives the order of a walk over every multiple of the
// spacings' greatest common divisor. Ends when *remaining reaches 0 or the tile ends.
int s_walkPositions(JP2_Decomp* d, U32 t, const Pairs& pairs, U64* remaining) {
  JP2_Tile& tile = d->image->tiles[t];
  for (U64 y = tile.ty0; y < tile.ty1 && *remaining > 0;) {
    bool row = false;
    pairs.ForEach([&](U32, U32, const JP2_Resolution& res) {
      row = row || s_rowStarts(tile, res, y);
      return JP2_OK;
    });
    for (U64 x = tile.tx0; row && x < tile.tx1 && *remaining > 0;) {
      int result = pairs.ForEach([&](U32 c, U32 r, JP2_Resolution& res) {
        if (!s_rowStarts(tile, res, y) || !s_columnStarts(tile, res, x)) return JP2_OK;
        if (res.next_precinct >= JP2_Resolution_Num_Precincts(&res)) return JP2_OK;
        for (U32 layer = 0; layer < tile.layer_end; layer++) {
          int visit = s_visit(d, t, layer, r, c, res.next_precinct);
          if (visit != JP2_OK) return visit;
        }
        res.next_precinct++;
        (*remaining)--;
        return JP2_OK;
      });
      if (result != JP2_OK) return result;
      U64 next = UINT64_MAX;
      pairs.ForEach([&](U32, U32, const JP2_Resolution& res) {
        if (s_rowStarts(tile, res, y)) next = std::min(next, s_nextMultiple(x, res.step_x));
        return JP2_OK;
      });
      x = next;
    }
    U64 next = UINT64_MAX;
    pairs.ForEach([&](U32, U32, const JP2_Resolution& res) {
      next = std::min(next, s_nextMultiple(y, res.step_y));
      return JP2_OK;
    });
    y = next;
  }
  return JP2_OK;
}

// Precincts still to visit of the pairs.
U64 s_remaining(const Pairs& pairs) {
  U64 count = 0;
  pairs.ForEach([&](U32, U32, const JP2_Resolution& res) {
    count += JP2_Resolution_Num_Precincts(&res) - std::min<U64>(res.next_precinct, JP2_Resolution_Num_Precincts(&res));
    return JP2_OK;
  });
  return count;
}

}  // namespace

int JP2_Prog_Decomp_LRCP(JP2_Decomp* decomp, U32* complete, U32 tile) {
  return s_majorOrder(decomp, complete, tile, true);
}

int JP2_Prog_Decomp_RLCP(JP2_Decomp* decomp, U32* complete, U32 tile) {
  return s_majorOrder(decomp, complete, tile, false);
}

int JP2_Prog_Decomp_RPCL(JP2_Decomp* decomp, U32* complete, U32 tile) {
  const JP2_Tile& owner = decomp->image->tiles[tile];
  for (U32 r = owner.res_start; r < owner.res_end; r++) {
    Pairs pairs{&owner, owner.comp_start, owner.comp_end, r, r + 1, false};
    U64 remaining = s_remaining(pairs);
    int result = s_walkPositions(decomp, tile, pairs, &remaining);
    if (result != JP2_OK) return s_end(result, complete);
  }
  *complete = 1;
  return JP2_OK;
}

int JP2_Prog_Decomp_PCRL(JP2_Decomp* decomp, U32* complete, U32 tile) {
  const JP2_Tile& owner = decomp->image->tiles[tile];
  Pairs pairs{&owner, owner.comp_start, owner.comp_end, owner.res_start, owner.res_end, true};
  U64 remaining = s_remaining(pairs);
  int result = s_walkPositions(decomp, tile, pairs, &remaining);
  if (result != JP2_OK) return s_end(result, complete);
  *complete = 1;
  return JP2_OK;
}

int JP2_Prog_Decomp_CPRL(JP2_Decomp* decomp, U32* complete, U32 tile) {
  const JP2_Tile& owner = decomp->image->tiles[tile];
  for (U32 c = owner.comp_start; c < owner.comp_end; c++) {
    JP2_Component& tc = owner.components[c];
    for (U32 r = 0; r <= tc.num_levels; r++) tc.resolutions[r].next_precinct = 0;
    Pairs pairs{&owner, c, c + 1, owner.res_start, owner.res_end, true};
    U64 remaining = s_remaining(pairs);
    int result = s_walkPositions(decomp, tile, pairs, &remaining);
    if (result != JP2_OK) return s_end(result, complete);
  }
  *complete = 1;
  return JP2_OK;
}

int _JP2_Prog_Decomp_Packet(JP2_Decomp* decomp, U32 num_bands, U32 tile) {
  JP2_Image* image = decomp->image;
  JP2_Tile& owner = image->tiles[tile];
  U32 layer = owner.cur_layer;
  const JP2_Component& tc = owner.components[owner.cur_comp];
  JP2_Precinct& precinct = tc.resolutions[owner.cur_res].precincts[owner.cur_precinct];
  if (precinct.processed[layer]) return JP2_OK;
  precinct.header_start[layer] = owner.header_position;
  if (precinct.empty) {
    // A precinct that does not meet its resolution has a packet of no byte.
    JP2_Precinct_Array_Set_Processed(&precinct, layer);
    return JP2_OK;
  }
  bool packed = s_packed(image, owner);
  JP2_Read_Bits* reader = decomp->bits;
  // The header may not run past the tile-part (or past its packed segment).
  JP2_Read_Bits_Set_Limit(reader, packed || owner.header_limit != 0 ? owner.header_limit : JP2_INPUT_LIMIT);
  int result = JP2_Read_Bits_Set_Position(reader, owner.header_position);
  if (result == JP2_OK)
    result = JP2_Packet_Decode_Header(&precinct, decomp->memory, num_bands, layer, tc.termall, tc.bypass,
                                      tc.roi_shift, owner.use_sop, owner.use_eph, owner.num_layers, reader);
  JP2_Read_Bits_Set_Limit(reader, JP2_INPUT_LIMIT);
  if (result != JP2_OK) return result;
  JP2_Precinct_Array_Set_Processed(&precinct, layer);
  owner.header_position = JP2_Read_Bits_Get_Position(reader);
  U64 body = packed ? owner.body_position : owner.header_position;
  if (packed && owner.use_sop) {
    // The SOP segment of a packet whose header lies elsewhere stands before its body.
    U16 marker = 0;
    result = JP2_Cache_Read_UShort(decomp->cache, static_cast<U32>(body), &marker);
    if (result == JP2_ERR_MEMORY) return result;
    if (result == JP2_OK && marker == JP2_MARKER_SOP) body += 6;
  }
  for (U32 b = 0; b < num_bands; b++) {
    JP2_Band& band = precinct.bands[b];
    if (band.blocks == nullptr) continue;
    U32 count = JP2_Band_Num_Blocks(&band);
    for (U32 i = 0; i < count; i++) {
      if (body > UINT32_MAX) return JP2_ERR_CODESTREAM;
      JP2_Block_Array_Set_Code_Position(band.blocks, i, layer, static_cast<U32>(body));
      body += JP2_Block_Array_Get_Code_Length(band.blocks, i, layer);
    }
  }
  if (body > UINT32_MAX) return JP2_ERR_CODESTREAM;
  owner.body_position = static_cast<U32>(body);
  if (!packed) {
    owner.header_position = owner.body_position;
  } else if (image->ppm_count > 0) {
    // The tile-part's packed headers go on in the next PPM segment, up to where those of the
    // next tile-part start.
    U32& s = image->ppm_segment;
    while (owner.header_position >= static_cast<U64>(image->ppm_position[s]) + image->ppm_length[s] &&
           s < image->ppm_sod_segment && s + 1 < image->ppm_count) {
      s++;
      owner.header_position = image->ppm_position[s];
      owner.header_limit = s == image->ppm_sod_segment ? image->ppm_next : image->ppm_position[s] + image->ppm_length[s];
    }
  } else {
    U32& s = owner.ppt_segment;
    while (owner.header_position >= static_cast<U64>(owner.ppt_position[s]) + owner.ppt_length[s] &&
           s + 1 < owner.ppt_count) {
      s++;
      owner.header_position = owner.ppt_position[s];
      owner.header_limit = owner.ppt_position[s] + owner.ppt_length[s];
    }
  }
  return JP2_OK;
}
