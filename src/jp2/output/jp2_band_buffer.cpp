// Band buffers.
#include "jp2/jp2_versions.h"
#include "jp2/output/jp2_band_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

U32 s_clampU32(U64 v) { return static_cast<U32>(std::min<U64>(v, 0xFFFFFFFFu)); }

// The band part of precinct p of the buffer's resolution; null when it has no code-block.
JP2_Band* s_band(const JP2_Band_Buffer* b, U64 p) {
  JP2_Resolution* res = b->resolution;
  if (res->precincts == nullptr) return nullptr;
  JP2_Band* band = &res->precincts[p].bands[b->band_index];
  if (band->blocks == nullptr || band->ncb_w == 0 || band->ncb_h == 0) return nullptr;
  return band;
}

// Fills the scaled steps of a band part on first use: step x factor, and step_q28 x factor
// rounded, kept inside the 32-bit range.
void s_scaleSteps(JP2_Band* band, float factor) {
  if (band->scaled_step_q28 != 0) return;
  band->scaled_step = band->step * factor;
  double q = static_cast<double>(static_cast<float>(band->step_q28) * factor) + 0.5;
  band->scaled_step_q28 = static_cast<S32>(std::clamp(q, 1.0, 2147483647.0));
}

// Clears lines 0 to height - 1 of the row buffer from column `from` to the end of its line.
void s_zero(JP2_Band_Buffer* b, U32 height, U32 from) {
  U64 end = b->line_width;
  if (from >= end) return;
  for (U32 y = 0; y < height; y++)
    std::memset(b->row_buffer + (static_cast<U64>(y) * b->stride + from) * b->sample_bytes, 0,
                (end - from) * b->sample_bytes);
}

// The copies out of the work area are built twice on x86-64 with GCC: once for any such
// processor and once with AVX2; loading the program picks the one the processor runs.

// Copies columns skip to skip + n - 1 of the decoded code-block of width w and height h from
// the work area into the row buffer at fill_column: whole coefficient words in the 32-bit
// forms, their low 16 bits in the 16-bit ones.
JP2_AVX2_VERSIONS void s_copy(JP2_Band_Buffer* b, void* work, U32 w, U32 h, U32 skip, U32 n) {
  const U32* coefficients = JP2_EBCOT_Coefficients(work);
  for (U32 y = 0; y < h; y++) {
    U8* line = b->row_buffer + (static_cast<U64>(y) * b->stride + b->fill_column) * b->sample_bytes;
    const U32* in = coefficients + JP2_EBCOT_Index(w, skip, y);
    if (b->sample_bytes == 4) {
      S32* out = reinterpret_cast<S32*>(line);
      for (U32 x = 0; x < n; x++) out[x] = static_cast<S32>(in[x * JP2_EBCOT_CELL_SAMPLES]);
    } else {
      S16* out = reinterpret_cast<S16*>(line);
      for (U32 x = 0; x < n; x++) out[x] = static_cast<S16>(static_cast<U16>(in[x * JP2_EBCOT_CELL_SAMPLES]));
    }
  }
}

// The 16-bit form of s_copy a stripe at a time: the four coefficients of a cell lie side by
// side, so each is read once with its neighbours and the four lines are written together.
JP2_AVX2_VERSIONS void s_copyShort(JP2_Band_Buffer* b, void* work, U32 w, U32 h, U32 skip, U32 n) {
  const U32* coefficients = JP2_EBCOT_Coefficients(work);
  for (U32 y = 0; y < h; y += JP2_EBCOT_CELL_SAMPLES) {
    const U32* in = coefficients + JP2_EBCOT_Index(w, skip, y);
    S16* out[JP2_EBCOT_CELL_SAMPLES];
    for (U32 r = 0; r < JP2_EBCOT_CELL_SAMPLES; r++)
      out[r] = reinterpret_cast<S16*>(b->row_buffer) + static_cast<U64>(y + r) * b->stride + b->fill_column;
    if (h - y >= JP2_EBCOT_CELL_SAMPLES) {
      S16* __restrict o0 = out[0];
      S16* __restrict o1 = out[1];
      S16* __restrict o2 = out[2];
      S16* __restrict o3 = out[3];
      const U32* cell = in;
      for (U32 x = 0; x < n; x++, cell += JP2_EBCOT_CELL_SAMPLES) {
        o0[x] = static_cast<S16>(static_cast<U16>(cell[0]));
        o1[x] = static_cast<S16>(static_cast<U16>(cell[1]));
        o2[x] = static_cast<S16>(static_cast<U16>(cell[2]));
        o3[x] = static_cast<S16>(static_cast<U16>(cell[3]));
      }
    } else {
      for (U32 r = 0; y + r < h; r++) {
        for (U32 x = 0; x < n; x++) out[r][x] = static_cast<S16>(static_cast<U16>(in[x * JP2_EBCOT_CELL_SAMPLES + r]));
      }
    }
  }
}

// A code-block of the row to decode and copy: where it lies, its columns inside the line (skip
// to skip + n - 1) and the line's column the first of them lands at.
struct s_Pending {
  JP2_Band* band;
  U32 block;
  U64 precinct;
  U32 w, h, skip, n, column;
};

// Copies a decoded code-block out of the work area into the row buffer.
void s_copyOut(JP2_Band_Buffer* b, const s_Pending& pending, void* work) {
  b->fill_column = pending.column;
  if (b->sample_bytes == 2)
    s_copyShort(b, work, pending.w, pending.h, pending.skip, pending.n);
  else
    s_copy(b, work, pending.w, pending.h, pending.skip, pending.n);
}

// Decodes the pending code-blocks (one or two) and copies them out, in their order: two
// together in the two work areas where the tile has the second one. The first error ends it.
int s_decodePending(JP2_Band_Buffer* b, JP2_Decomp* d, const s_Pending* pending, U32 count) {
  JP2_Image* image = d->image;
  JP2_Resolution* res = b->resolution;
  int results[2] = {JP2_OK, JP2_OK};
  void* work[2] = {image->ebcot_buffer[0], image->ebcot_buffer[2]};
  bool together = count == 2 && work[1] != nullptr;
  if (together) {
    JP2_EBCOT_Job jobs[2];
    for (U32 i = 0; i < 2; i++)
      jobs[i] = {image,           b->component, pending[i].band, pending[i].block, b->zc_table, b->tile->num_layers,
                 d->memory,       d->cache,     work[i]};
    JP2_EBCOT_Decode_Blocks_Together(jobs, results);
  }
  for (U32 i = 0; i < count; i++) {
    const s_Pending& p = pending[i];
    if (!together)
      results[i] = JP2_EBCOT_Decode_Block(image, b->component, p.band, p.block, b->zc_table, b->tile->num_layers,
                                          d->memory, d->cache);
    if (results[i] != JP2_OK) return results[i];
    d->counts.code_blocks++;
    if (res->precincts[p.precinct].blocks_decoded++ == 0) d->counts.precincts++;
    s_copyOut(b, p, together ? work[i] : work[0]);
  }
  return JP2_OK;
}

// Fills the row buffer with code-block row block_row of precinct row precinct_row, moving on
// to the first code-block row of the next precinct row while a row has no code-block of
// non-zero size; when none is left the band is exhausted and delivers null lines from here on.
// Of a code-block that meets the window, its columns inside the line land at their own column
// less line_left. The code-blocks to decode are taken two at a time, decoded together.
int s_fillRow(JP2_Band_Buffer* b, JP2_Decomp* d) {
  JP2_Resolution* res = b->resolution;
  for (;;) {
    b->row_zeroed = 0;
    bool met = false;
    s_Pending pending[2];
    U32 waiting = 0;
    for (U32 px = 0; px < res->nprec_w; px++) {
      U64 p = static_cast<U64>(b->precinct_row) * res->nprec_w + px;
      JP2_Band* band = s_band(b, p);
      if (band == nullptr || b->block_row >= band->ncb_h) continue;
      for (U32 col = 0; col < band->ncb_w; col++) {
        U32 i = b->block_row * band->ncb_w + col;
        U32 x, y, w, h;
        JP2_Block_Array_Get_Position(band->blocks, i, &x, &y, &w, &h);
        if (h == 0) break;
        if (w == 0) continue;
        if (x < b->decode_right && static_cast<U64>(x) + w > b->decode_left && y < b->decode_bottom &&
            static_cast<U64>(y) + h > b->decode_top) {
          // The block's columns inside the line: from the later of its left edge and the
          // line's, to the earlier of their right edges.
          U32 from = std::max(x, b->line_left);
          U64 to = std::min<U64>(static_cast<U64>(x) + w, static_cast<U64>(b->line_left) + b->line_width);
          if (to <= from) {
            b->row_height = h;
            met = true;
            continue;
          }
          U32 column = from - b->line_left;
          if (JP2_Block_Array_Get_Passes_Read(band->blocks, i) == 0) {
            // Clears from here to the line's end: the code-blocks still waiting lie to the left.
            if (!b->row_zeroed) {
              s_zero(b, h, column);
              b->row_zeroed = 1;
            }
          } else {
            s_scaleSteps(band, b->factor);
            pending[waiting++] = {band, i, p, w, h, from - x, static_cast<U32>(to - from), column};
            if (waiting == 2) {
              int result = s_decodePending(b, d, pending, waiting);
              if (result != JP2_OK) return result;
              waiting = 0;
            }
          }
        }
        b->row_height = h;
        met = true;
      }
    }
    if (waiting != 0) {
      int result = s_decodePending(b, d, pending, waiting);
      if (result != JP2_OK) return result;
    }
    if (met) {
      b->row_done = 1;
      return JP2_OK;
    }
    if (b->precinct_row + 1 >= res->nprec_h) {
      b->exhausted = 1;
      return JP2_OK;
    }
    b->precinct_row++;
    b->block_row = 0;
  }
}

// The samples [first, last] of a resolution running over [lo, hi) that a synthesis reaching
// reach samples to either side reads, with the samples past either end taken from their
// mirror images inside; the whole resolution when it is too short for one mirroring.
void s_reach(S64 lo, S64 hi, S64 a, S64 b, S64 reach, S64* first, S64* last) {
  *first = lo, *last = hi - 1;
  if (hi - lo <= reach + 1) return;
  S64 s = a - reach, e = b - 1 + reach;
  S64 f = std::max(s, lo), l = std::min(e, hi - 1);
  if (s < lo) l = std::max(l, 2 * lo - s);
  if (e > hi - 1) f = std::min(f, 2 * (hi - 1) - e);
  *first = std::max(f, lo), *last = std::min(l, hi - 1);
}

}  // namespace

void JP2_Band_Buffer_Synthesis_Reach(bool reversible, U64 lo, U64 hi, U64 a, U64 b, U64 low[2], U64 high[2]) {
  a = std::max(a, lo), b = std::min(b, hi);
  low[0] = low[1] = high[0] = high[1] = 0;
  if (a >= b) return;
  // Around each rebuilt sample the 5-3 synthesis reads low-pass samples one and high-pass
  // samples two positions away, the 9-7 three and four.
  S64 first, last;
  s_reach(static_cast<S64>(lo), static_cast<S64>(hi), static_cast<S64>(a), static_cast<S64>(b), reversible ? 1 : 3,
          &first, &last);
  // Low-pass sample n sits at position 2n, high-pass sample n at 2n + 1.
  low[0] = static_cast<U64>(first + 1) / 2, low[1] = static_cast<U64>(last) / 2 + 1;
  if (low[0] >= low[1]) low[0] = low[1] = 0;
  s_reach(static_cast<S64>(lo), static_cast<S64>(hi), static_cast<S64>(a), static_cast<S64>(b), reversible ? 2 : 4,
          &first, &last);
  high[0] = static_cast<U64>(first) / 2, high[1] = static_cast<U64>(last + 1) / 2;
  if (high[0] >= high[1]) high[0] = high[1] = 0;
}

void JP2_Band_Buffer_Synthesis_Span(bool reversible, U64 lo, U64 hi, U64 a, U64 b, U64 span[2]) {
  span[0] = span[1] = 0;
  U64 low[2], high[2];
  JP2_Band_Buffer_Synthesis_Reach(reversible, lo, hi, a, b, low, high);
  // Low-pass sample n sits at position 2n, high-pass sample n at 2n + 1: the span runs from
  // the first position either window reaches to the last, inside the resolution.
  U64 first = ~U64{0}, end = 0;
  if (low[0] < low[1]) first = std::min(first, 2 * low[0]), end = std::max(end, 2 * low[1] - 1);
  if (high[0] < high[1]) first = std::min(first, 2 * high[0] + 1), end = std::max(end, 2 * high[1]);
  first = std::max(first, lo), end = std::min(end, hi);
  if (first < end) span[0] = first, span[1] = end;
}

void JP2_Band_Buffer_Column_Window(const JP2_Image* image, U32 t, U32 c, U32 r, U64 window[2]) {
  const JP2_Component& tc = image->tiles[t].components[c];
  U32 top = std::min<U32>(tc.levels_to_decode, tc.num_levels);
  U32 below = tc.num_levels - top;
  U64 xr = image->xrsiz[c];
  U64 x0 = s_ceilDiv(s_ceilDiv(image->region[0], xr), U64{1} << below);
  U64 x1 = s_ceilDiv(s_ceilDiv(image->region[1], xr), U64{1} << below);
  bool reversible = tc.transform != 0;
  U64 low[2], high[2];
  for (U32 above = top; above > r; above--) {
    const JP2_Resolution& from = tc.resolutions[above];
    JP2_Band_Buffer_Synthesis_Reach(reversible, from.trx0, from.trx1, x0, x1, low, high);
    x0 = low[0], x1 = low[1];
  }
  const JP2_Resolution& res = tc.resolutions[r];
  x0 = std::max<U64>(x0, res.trx0), x1 = std::min<U64>(x1, res.trx1);
  if (x0 >= x1) x0 = x1 = 0;
  window[0] = x0, window[1] = x1;
}

int JP2_Band_Buffer_New(JP2_Band_Buffer** buffer, JP2_Memory* memory, JP2_Image* image, U32 t, U32 c, U32 r, U32 band,
                        float accumulated_factor) {
  *buffer = nullptr;
  JP2_Band_Buffer* b = static_cast<JP2_Band_Buffer*>(JP2_Memory_Alloc(memory, sizeof(JP2_Band_Buffer)));
  if (b == nullptr) return JP2_ERR_MEMORY;
  new (b) JP2_Band_Buffer{};
  b->refcount = 1;
  b->tile_index = t;
  b->component_index = c;
  b->resolution_index = r;
  b->band_index = band;
  b->tile = &image->tiles[t];
  b->component = &b->tile->components[c];
  b->resolution = &b->component->resolutions[r];
  JP2_Component* tc = b->component;
  JP2_Resolution* res = b->resolution;
  b->sample_bytes = tc->wide_arith ? 4 : 2;
  U32 slot = JP2_Resolution_Band_Slot(r, band);
  b->zc_table = JP2_Image_Zero_Coding_Table(image, slot);

  // The band factor: the accumulated one, and for the 9-7 kernel above resolution 0 the
  // band's own per dimension of two samples or more: K low-pass, 1/K high-pass.
  float factor = accumulated_factor;
  if (tc->transform == 0 && r > 0) {
    bool highX = slot == JP2_BAND_HL || slot == JP2_BAND_HH;
    bool highY = slot == JP2_BAND_LH || slot == JP2_BAND_HH;
    if (res->trx1 - res->trx0 >= 2) factor *= highX ? 1.0f / JP2_BAND_BUFFER_K : JP2_BAND_BUFFER_K;
    if (res->try1 - res->try0 >= 2) factor *= highY ? 1.0f / JP2_BAND_BUFFER_K : JP2_BAND_BUFFER_K;
  }
  // The fixed form's scale, whatever the guard bits (jp2_dequant.h).
  if (tc->transform == 0 && !tc->wide_arith)
    factor = std::ldexp(factor, JP2_Dequant_Fixed_Factor_Exponent(JP2_Image_Depth(image, c), tc->guard_bits));
  b->factor = factor;

  // The window of the band the decode region needs: the region's samples at the highest
  // resolution decoded, at each resolution below it the low-pass samples that the synthesis
  // of the one above reads, and at this resolution the band's own samples that its synthesis
  // reads (low-pass or high-pass in each dimension).
  U32 top = std::min<U32>(tc->levels_to_decode, tc->num_levels);
  U32 below = tc->num_levels - top;
  U64 yr = image->yrsiz[c];
  U64 columns[2];
  JP2_Band_Buffer_Column_Window(image, t, c, r, columns);
  U64 x0 = columns[0], x1 = columns[1];
  U64 y0 = s_ceilDiv(s_ceilDiv(image->region[2], yr), U64{1} << below);
  U64 y1 = s_ceilDiv(s_ceilDiv(image->region[3], yr), U64{1} << below);
  bool reversible = tc->transform != 0;
  U64 low[2], high[2];
  for (U32 above = top; above > r; above--) {
    const JP2_Resolution& from = tc->resolutions[above];
    JP2_Band_Buffer_Synthesis_Reach(reversible, from.try0, from.try1, y0, y1, low, high);
    y0 = low[0], y1 = low[1];
  }
  if (r == 0) {
    y0 = std::max<U64>(y0, res->try0), y1 = std::min<U64>(y1, res->try1);
  } else {
    bool highX = slot == JP2_BAND_HL || slot == JP2_BAND_HH;
    bool highY = slot == JP2_BAND_LH || slot == JP2_BAND_HH;
    JP2_Band_Buffer_Synthesis_Reach(reversible, res->trx0, res->trx1, x0, x1, low, high);
    x0 = highX ? high[0] : low[0], x1 = highX ? high[1] : low[1];
    JP2_Band_Buffer_Synthesis_Reach(reversible, res->try0, res->try1, y0, y1, low, high);
    y0 = highY ? high[0] : low[0], y1 = highY ? high[1] : low[1];
  }
  if (x0 >= x1 || y0 >= y1) x0 = x1 = y0 = y1 = 0;
  b->decode_left = s_clampU32(x0);
  b->decode_right = s_clampU32(x1);
  b->decode_top = s_clampU32(y0);
  b->decode_bottom = s_clampU32(y1);

  // The first window row: in each precinct row the first precinct with code-blocks in the
  // band, its code-block rows from the top by their first code-block of non-zero height.
  bool found = false;
  for (U32 py = 0; py < res->nprec_h && !found; py++) {
    for (U32 px = 0; px < res->nprec_w && !found; px++) {
      JP2_Band* part = s_band(b, static_cast<U64>(py) * res->nprec_w + px);
      if (part == nullptr) continue;
      for (U32 row = 0; row < part->ncb_h; row++) {
        U32 x, y, w, h;
        JP2_Block_Array_Get_Position(part->blocks, row * part->ncb_w, &x, &y, &w, &h);
        if (h == 0) continue;
        if (static_cast<U64>(y) + h > b->decode_top) {
          b->start_precinct_row = py;
          b->start_block_row = row;
          b->start_row_top = y;
          b->start_line = std::max(b->decode_top, y) - y;
          if (y > b->decode_top) b->decode_top = y;
          found = true;
          break;
        }
      }
      break;  // only the first precinct with code-blocks of each precinct row is looked at
    }
  }

  // Geometry over every code-block of the band; a line's columns over the window's columns of
  // the code-blocks that meet it.
  U32 widest = 0, tallest = 0;
  U64 bandTop = 0xFFFFFFFFu, bandBottom = 0, lineLeft = 0xFFFFFFFFu, lineRight = 0;
  bool any = false;
  for (U32 py = 0; py < res->nprec_h; py++) {
    for (U32 px = 0; px < res->nprec_w; px++) {
      JP2_Band* part = s_band(b, static_cast<U64>(py) * res->nprec_w + px);
      if (part == nullptr) continue;
      for (U32 i = 0; i < JP2_Band_Num_Blocks(part); i++) {
        U32 x, y, w, h;
        JP2_Block_Array_Get_Position(part->blocks, i, &x, &y, &w, &h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
        bandTop = std::min<U64>(bandTop, y);
        bandBottom = std::max<U64>(bandBottom, static_cast<U64>(y) + h);
        any = true;
        if (w != 0 && x < b->decode_right && static_cast<U64>(x) + w > b->decode_left) {
          lineLeft = std::min<U64>(lineLeft, x);
          lineRight = std::max<U64>(lineRight, static_cast<U64>(x) + w);
        }
      }
    }
  }
  // Only the window's own columns are kept of them.
  lineLeft = std::max<U64>(lineLeft, b->decode_left), lineRight = std::min<U64>(lineRight, b->decode_right);
  if (lineLeft >= lineRight) lineLeft = lineRight = 0;
  b->max_block_width = widest;
  b->max_block_height = (tallest + 3) / 4 * 4;
  b->line_left = static_cast<U32>(lineLeft);
  b->line_width = s_clampU32(lineRight - lineLeft);
  b->band_top = any ? static_cast<U32>(bandTop) : 0;
  b->band_bottom = s_clampU32(bandBottom);
  b->current_line = any ? b->band_top : b->band_bottom;

  // The row buffer, with guard samples in front of its first line and the stride's slack
  // behind each line.
  U64 lineSamples = b->line_width;
  U64 stride = lineSamples + JP2_BAND_BUFFER_SLACK;
  U64 samples = lineSamples * b->max_block_height;
  if (samples != 0) {
    if (stride > 0xFFFFFFFFu) {
      JP2_Memory_Free_Block(memory, b);
      return JP2_ERR_MEMORY;
    }
    b->stride = static_cast<U32>(stride);
    U64 bytes = (JP2_BAND_BUFFER_GUARD + stride * b->max_block_height) * b->sample_bytes;
    b->block = static_cast<U8*>(JP2_Memory_Alloc(memory, bytes));
    if (b->block == nullptr) {
      JP2_Memory_Free_Block(memory, b);
      return JP2_ERR_MEMORY;
    }
    std::memset(b->block, 0, bytes);
    b->row_buffer = b->block + JP2_BAND_BUFFER_GUARD * b->sample_bytes;
  } else {
    b->stride = static_cast<U32>(stride);
  }
  *buffer = b;
  return JP2_OK;
}

int JP2_Band_Buffer_Delete(JP2_Band_Buffer** buffer, JP2_Memory* memory) {
  JP2_Band_Buffer* b = *buffer;
  if (b == nullptr) return JP2_OK;
  *buffer = nullptr;
  if (b->refcount > 1) {
    b->refcount--;
    return JP2_OK;
  }
  int result = JP2_OK;
  if (b->block != nullptr) result = JP2_Memory_Free_Block(memory, b->block);
  int freed = JP2_Memory_Free_Block(memory, b);
  return result != JP2_OK ? result : freed;
}

int JP2_Band_Buffer_Add_Ref(JP2_Band_Buffer* buffer) {
  buffer->refcount++;
  return JP2_OK;
}

U32 JP2_Band_Buffer_Get_Max_Block_Width(const JP2_Band_Buffer* buffer) { return buffer->max_block_width; }
U32 JP2_Band_Buffer_Get_Max_Block_Height(const JP2_Band_Buffer* buffer) { return buffer->max_block_height; }
U32 JP2_Band_Buffer_Get_Decode_Left(const JP2_Band_Buffer* buffer) { return buffer->decode_left; }
U32 JP2_Band_Buffer_Get_Decode_Right(const JP2_Band_Buffer* buffer) { return buffer->decode_right; }
U32 JP2_Band_Buffer_Get_Line_Left(const JP2_Band_Buffer* buffer) { return buffer->line_left; }
U32 JP2_Band_Buffer_Get_Line_Width(const JP2_Band_Buffer* buffer) { return buffer->line_width; }

int JP2_Band_Buffer_Get_Next_Line(JP2_Band_Buffer* b, JP2_Decomp* d, void** line) {
  *line = nullptr;
  if (static_cast<U64>(b->max_block_width) * b->max_block_height == 0 || b->row_buffer == nullptr) return JP2_OK;
  bool outside = b->current_line >= b->band_bottom || b->current_line < b->decode_top ||
                 b->current_line >= b->decode_bottom;
  if (!outside) {
    int result = JP2_OK;
    if (b->current_line == b->decode_top) {
      b->precinct_row = b->start_precinct_row;
      b->block_row = b->start_block_row;
      b->line_in_row = b->start_line;
      b->row_done = 0;
      b->exhausted = 0;
      result = s_fillRow(b, d);
    } else if (!b->exhausted && b->line_in_row >= b->row_height) {
      if (b->row_done) {
        b->block_row++;
        b->line_in_row = 0;
        bool more = false;
        JP2_Resolution* res = b->resolution;
        for (U32 px = 0; px < res->nprec_w && !more; px++) {
          JP2_Band* part = s_band(b, static_cast<U64>(b->precinct_row) * res->nprec_w + px);
          if (part != nullptr && b->block_row < part->ncb_h) more = true;
        }
        if (!more && b->precinct_row + 1 < res->nprec_h) {
          b->precinct_row++;
          b->block_row = 0;
        }
      }
      result = s_fillRow(b, d);
    }
    if (result != JP2_OK) return result;
    if (!b->exhausted && b->line_in_row < b->max_block_height)
      *line = b->row_buffer + static_cast<U64>(b->line_in_row) * b->stride * b->sample_bytes;
  }
  b->line_in_row++;
  b->current_line++;
  return JP2_OK;
}
