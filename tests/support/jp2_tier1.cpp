/*
 * Codes sample arrays into codeword segments, and runs the decoder's block decoding over a read
 * codestream so that a test can compare the two. The block encoder walks the coding passes from
 * the top bit-plane down, and each pass scans the samples and hands its decisions to the MQ
 * encoder or, in bypass passes, to the raw writer. The passes share the significant, visited and
 * refined flags, so their order within a plane is fixed: significance, refinement, clean-up.
 * Closing a segment yields its bytes and readies the coder for the next, while the MQ contexts
 * live on unless the style resets them.
 */
#include "support/jp2_tier1.h"

#include <algorithm>
#include <cstdlib>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_mq.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

TEST_JP2_MqEncoder::TEST_JP2_MqEncoder() {
  ResetContexts();
  Start();
}

void TEST_JP2_MqEncoder::ResetContexts() {
  for (U32 i = 0; i < 19; i++) {
    index[i] = 0;
    mps[i] = 0;
  }
  // Three contexts do not start at state 0: the run-length context 0, the zero-coding context 1 of
  // a sample without significant neighbours, and the uniform context 18, whose state 46 does not
  // adapt.
  index[0] = 3;
  index[1] = 4;
  index[18] = 46;
}

void TEST_JP2_MqEncoder::SetContext(U32 context, U32 state, U32 mps_value) {
  index[context] = state;
  mps[context] = mps_value;
}

void TEST_JP2_MqEncoder::Start() {
  a = 0x8000;
  c = 0;
  // Twelve shifts pass before the first byte is due. The spare byte in out gives ByteOut a
  // previous byte to inspect then, and Finish cuts it off.
  ct = 12;
  out.assign(1, '\0');
}

void TEST_JP2_MqEncoder::Encode(U32 context, U32 decision) {
  U32& state = index[context];
  U32 qe = pulJP2_MQ_Qe[state];
  // The less probable symbol owns the lower qe of the interval and the more probable one the rest
  // above it, which is why coding the latter adds qe to c.
  a -= qe;
  if (decision == mps[context]) {
    if ((a & 0x8000) != 0) {
      c += qe;
      return;
    }
    // When the rest is smaller than qe, the two symbols swap parts. With a = 0x8000 and qe =
    // 0x5601 the rest is 0x29FF, so the more probable symbol takes the lower part: a becomes
    // 0x5601 and c stays.
    if (a < qe)
      a = qe;
    else
      c += qe;
    state = static_cast<U32>(plJP2_MQ_Nmps[state]);
  } else {
    if (a < qe)
      c += qe;
    else
      a = qe;
    // state refers into index, so the switch flag has to be read before the next line moves the
    // context to its new state.
    if (plJP2_MQ_Switch[state]) mps[context] = 1 - mps[context];
    state = static_cast<U32>(plJP2_MQ_Nlps[state]);
  }
  Renormalise();
}

// Both callers arrive with a below 0x8000, so at least one shift is due and the test can stand at
// the end.
void TEST_JP2_MqEncoder::Renormalise() {
  do {
    a <<= 1;
    c <<= 1;
    ct--;
    if (ct == 0) ByteOut();
  } while ((a & 0x8000) == 0);
}

// Moves the top bits of c into out. After a 0xFF byte only 7 new bits follow, and a carry lands in
// the spare top bit of the new byte. Otherwise a carry, bit 27 of c, is added to the previous
// byte: with 0x12 before and c = 0x8080000, that byte becomes 0x13 and the cast cuts 0x101 to
// 0x01.
void TEST_JP2_MqEncoder::ByteOut() {
  U8 last = static_cast<U8>(out.back());
  if (last == 0xFF) {
    out += static_cast<char>(c >> 20);
    c &= 0xFFFFF;
    ct = 7;
  } else if (c < 0x8000000) {
    out += static_cast<char>(c >> 19);
    c &= 0x7FFFF;
    ct = 8;
  } else {
    out.back() = static_cast<char>(last + 1);
    // The carry itself can turn the previous byte into 0xFF, and then the new byte must follow the
    // 7-bit rule; the carry bit is masked off first as it has been used.
    if (last + 1 == 0xFF) {
      c &= 0x7FFFFFF;
      out += static_cast<char>(c >> 20);
      c &= 0xFFFFF;
      ct = 7;
    } else {
      out += static_cast<char>(c >> 19);
      c &= 0x7FFFF;
      ct = 8;
    }
  }
}

std::string TEST_JP2_MqEncoder::Finish() {
  // Any value from c up to top decodes alike, so one with as many trailing 1-bits as possible is
  // chosen. For c = 0 and a = 0x8000, 0xFFFF is too large and 0x7FFF is taken.
  U32 top = c + a;
  c |= 0xFFFF;
  if (c >= top) c -= 0x8000;
  c <<= ct;
  ByteOut();
  c <<= ct;
  ByteOut();
  // A final 0xFF can go, because an MQ decoder feeds itself 1-bits past the end of a segment.
  if (static_cast<U8>(out.back()) == 0xFF) out.pop_back();
  std::string segment = out.substr(1);
  Start();
  return segment;
}

void TEST_JP2_RawWriter::Put(U32 bit) {
  bits = (bits << 1) | (bit & 1);
  if (++filled == capacity) {
    out += static_cast<char>(bits);
    // Holding 7 bits after 0xFF keeps the next byte at 0x7F or below, so no marker code can appear
    // in the data.
    capacity = bits == 0xFF ? 7 : 8;
    bits = filled = 0;
  }
}

std::string TEST_JP2_RawWriter::Finish() {
  // Left-aligns what is pending: the bits 1, 0, 1 alone give 101 << 5 = 0xA0.
  if (filled > 0) out += static_cast<char>(bits << (capacity - filled));
  std::string segment = out;
  *this = TEST_JP2_RawWriter{};
  return segment;
}

namespace {

// The bit-plane coder of one code-block on plain sample arrays.
class s_BlockEncoder {
 public:
  explicit s_BlockEncoder(const TEST_JP2_BlockSpec& spec)
      : m_spec(spec), m_w(spec.width), m_h(spec.height), m_sig(m_w * m_h), m_visited(m_w * m_h), m_refined(m_w * m_h) {}

  TEST_JP2_CodedBlock Run() {
    TEST_JP2_CodedBlock coded;
    U32 largest = 0;
    for (S32 v : m_spec.values) largest = std::max(largest, static_cast<U32>(std::abs(v)));
    U32 planes = 0;
    while (planes < 31 && (largest >> planes) != 0) planes++;
    // A spec may ask for more planes than the values need, which adds empty planes on top; it
    // cannot ask for fewer. A largest magnitude of 5 needs 3.
    planes = std::max(planes, m_spec.planes);
    coded.planes = planes;
    // The top plane has a clean-up pass only, the others have three: 3 planes make 7 passes.
    U32 passes = planes == 0 ? 0 : 3 * planes - 2;
    if (m_spec.passes >= 0) passes = std::min<U32>(passes, static_cast<U32>(m_spec.passes));
    coded.passes = passes;
    bool bypass = m_spec.style & TEST_JP2_STYLE_BYPASS;
    // Bypass starts after the first four planes, which take passes 0 to 9. From then on
    // significance and refinement are raw, while clean-up stays with the MQ coder.
    auto isRaw = [bypass](U32 k) { return bypass && k >= 10 && (k - 1) % 3 != 2; };
    bool open = false;
    for (U32 k = 0; k < passes; k++) {
      // For 3 planes, pass 0 works on plane 2, passes 1 to 3 on plane 1 and passes 4 to 6 on plane
      // 0.
      S32 plane = static_cast<S32>(planes) - 1 - static_cast<S32>((k + 2) / 3);
      m_raw = isRaw(k);
      if (!open) {
        m_mq.Start();
        open = true;
      }
      // A segment's length is pushed when it closes, so until then the size of the list is the
      // index of the open one.
      coded.pass_segments.push_back(static_cast<U32>(coded.segments.size()));
      if (k == 0 || (k - 1) % 3 == 2) {
        Cleanup(plane);
        if (m_spec.style & TEST_JP2_STYLE_SEGSYM) {
          for (int b = 3; b >= 0; b--) m_mq.Encode(18, (m_spec.segsym >> b) & 1);
        }
      } else if ((k - 1) % 3 == 0) {
        Significance(plane);
      } else {
        Refinement(plane);
      }
      if (m_spec.style & TEST_JP2_STYLE_RESET) m_mq.ResetContexts();
      // A change between raw and MQ coding also closes the segment. With bypass alone, 13 passes
      // give three segments: passes 0 to 9, 10 and 11, and 12.
      bool end = k + 1 == passes || (m_spec.style & TEST_JP2_STYLE_TERMALL) || isRaw(k) != isRaw(k + 1);
      if (end) {
        std::string segment = m_raw ? m_rawWriter.Finish() : m_mq.Finish();
        coded.bytes += segment;
        coded.segments.push_back(static_cast<U32>(segment.size()));
        open = false;
      }
    }
    return coded;
  }

 private:
  S32 Value(U32 x, U32 y) const { return m_spec.values[y * m_w + x]; }
  U32 Magnitude(U32 x, U32 y) const { return static_cast<U32>(std::abs(Value(x, y))); }
  // Whether (x, y) is a significant sample as seen from a sample in row `from`: outside the
  // block nothing is, and with the vertically causal context the stripe below is not seen.
  bool Seen(S64 x, S64 y, U32 from) const {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return false;
    // Rows count from the top of the block: row 3 does not see row 4, yet row 4 still sees row 3.
    if ((m_spec.style & TEST_JP2_STYLE_VCAUSAL) && from % 4 == 3 && static_cast<U32>(y) == from + 1) return false;
    return m_sig[y * m_w + x] != 0;
  }
  // +1, -1 or 0: the sign of a significant neighbour.
  int Contribution(S64 x, S64 y, U32 from) const {
    if (!Seen(x, y, from)) return 0;
    return Value(static_cast<U32>(x), static_cast<U32>(y)) < 0 ? -1 : 1;
  }
  // Gives 1 to 9, and 1 exactly when no significant neighbour is seen; the significance and
  // clean-up passes rely on that value as their test.
  U32 ZeroContext(U32 x, U32 y) const {
    S64 X = x, Y = y;
    U32 h = Seen(X - 1, Y, y) + Seen(X + 1, Y, y);
    U32 v = Seen(X, Y - 1, y) + Seen(X, Y + 1, y);
    U32 d = Seen(X - 1, Y - 1, y) + Seen(X + 1, Y - 1, y) + Seen(X - 1, Y + 1, y) + Seen(X + 1, Y + 1, y);
    U32 label = 0;
    if (m_spec.band_kind == 2) {
      U32 hv = h + v;
      if (d >= 3) label = 8;
      else if (d == 2) label = hv >= 1 ? 7 : 6;
      else if (d == 1) label = hv >= 2 ? 5 : hv == 1 ? 4 : 3;
      else label = hv >= 2 ? 2 : hv;
    } else {
      // HL bands use the same table with the horizontal and vertical counts exchanged.
      if (m_spec.band_kind == 1) std::swap(h, v);
      if (h == 2) label = 8;
      else if (h == 1) label = v >= 1 ? 7 : d >= 1 ? 6 : 5;
      else if (v >= 1) label = 2 + v;
      else label = d >= 2 ? 2 : d;
    }
    return label + 1;
  }
  void CodeSign(U32 x, U32 y) {
    U32 negative = Value(x, y) < 0 ? 1 : 0;
    if (m_raw) {
      m_rawWriter.Put(negative);
      return;
    }
    S64 X = x, Y = y;
    int h = std::clamp(Contribution(X - 1, Y, y) + Contribution(X + 1, Y, y), -1, 1);
    int v = std::clamp(Contribution(X, Y - 1, y) + Contribution(X, Y + 1, y), -1, 1);
    // Sign contexts 9-13 of the coding rules, numbered from 10 here.
    static const U32 label[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};  // [h + 1][v + 1]
    // The table is symmetric under a change of both signs, so flip tells the two cases apart. With
    // negative neighbours left and right and none above or below, context 13 is used and a
    // negative sample is coded as 1 ^ 1 = 0.
    U32 flip = (h < 0 || (h == 0 && v < 0)) ? 1 : 0;
    m_mq.Encode(label[h + 1][v + 1] + 1, negative ^ flip);
  }
  void Code(U32 context, U32 bit) {
    if (m_raw)
      m_rawWriter.Put(bit);
    else
      m_mq.Encode(context, bit);
  }
  // A sample not yet significant is coded on plane; true when it became significant.
  bool CodeZero(U32 x, U32 y, S32 plane) {
    U32 bit = (Magnitude(x, y) >> plane) & 1;
    Code(ZeroContext(x, y), bit);
    if (bit) {
      CodeSign(x, y);
      // The flag is set at once, since samples scanned later in the same pass already count this
      // one as a neighbour.
      m_sig[y * m_w + x] = 1;
    }
    return bit != 0;
  }
  // Visits stripes of four rows, column by column within each; a block 6 rows high ends in a
  // stripe of 2.
  template <typename F>
  void Scan(F visit) {
    for (U32 y0 = 0; y0 < m_h; y0 += 4) {
      for (U32 x = 0; x < m_w; x++) visit(x, y0, std::min(4u, m_h - y0));
    }
  }
  void Significance(S32 plane) {
    Scan([&](U32 x, U32 y0, U32 rows) {
      for (U32 y = y0; y < y0 + rows; y++) {
        if (m_sig[y * m_w + x] || ZeroContext(x, y) == 1) continue;
        // Marked even when the coded bit is 0, so that neither refinement nor clean-up codes the
        // sample again on this plane.
        m_visited[y * m_w + x] = 1;
        CodeZero(x, y, plane);
      }
    });
  }
  void Refinement(S32 plane) {
    Scan([&](U32 x, U32 y0, U32 rows) {
      for (U32 y = y0; y < y0 + rows; y++) {
        U32 i = y * m_w + x;
        // A significant sample with the visited mark became so on this very plane, and its bit is
        // already written.
        if (!m_sig[i] || m_visited[i]) continue;
        // Context 17 serves every refinement after a sample's first; the first one uses 16 or 15,
        // depending on whether a neighbour is significant.
        U32 context = 17;
        if (!m_refined[i]) {
          S64 X = x, Y = y;
          bool any = false;
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              if ((dx != 0 || dy != 0) && Seen(X + dx, Y + dy, y)) any = true;
            }
          }
          context = any ? 16 : 15;
          m_refined[i] = 1;
        }
        Code(context, (Magnitude(x, y) >> plane) & 1);
      }
    });
  }
  void Cleanup(S32 plane) {
    Scan([&](U32 x, U32 y0, U32 rows) {
      U32 y = y0;
      // Run mode needs a full column of four samples, all still uncoded on this plane and without
      // significant neighbours.
      bool run = rows == 4;
      for (U32 r = 0; r < 4 && run; r++) {
        U32 i = (y0 + r) * m_w + x;
        run = !m_sig[i] && !m_visited[i] && ZeroContext(x, y0 + r) == 1;
      }
      if (run) {
        U32 r = 0;
        while (r < 4 && ((Magnitude(x, y0 + r) >> plane) & 1) == 0) r++;
        // A 0 settles the whole column. Otherwise the row of the first 1-bit follows in two bits:
        // for row 2 the decisions are 1, then 1 and 0, then the sign, and normal coding resumes at
        // row 3.
        m_mq.Encode(0, r < 4 ? 1 : 0);
        if (r == 4) return;
        m_mq.Encode(18, r >> 1);
        m_mq.Encode(18, r & 1);
        CodeSign(x, y0 + r);
        m_sig[(y0 + r) * m_w + x] = 1;
        y = y0 + r + 1;
      }
      for (; y < y0 + rows; y++) {
        U32 i = y * m_w + x;
        if (m_sig[i] || m_visited[i]) continue;
        CodeZero(x, y, plane);
      }
    });
    // Clean-up ends the plane, and the marks must not reach the next one.
    std::fill(m_visited.begin(), m_visited.end(), 0);
  }

  // Only a reference is kept, so the spec must outlive the encoder. The two sizes below have to
  // stay declared ahead of the arrays, which are initialised from them.
  const TEST_JP2_BlockSpec& m_spec;
  U32 m_w, m_h;
  std::vector<U8> m_sig, m_visited, m_refined;
  TEST_JP2_MqEncoder m_mq;
  TEST_JP2_RawWriter m_rawWriter;
  bool m_raw = false;
};

}  // namespace

TEST_JP2_CodedBlock TEST_JP2_EncodeBlock(const TEST_JP2_BlockSpec& spec) { return s_BlockEncoder(spec).Run(); }

S32 TEST_JP2_LowestPlane(S32 first, U32 passes) {
  // With first = 2, one pass stays on plane 2 and 7 passes reach 2 - 8 / 3 = 0; no passes give 3,
  // a plane above the first.
  return passes == 0 ? first + 1 : first - static_cast<S32>((passes + 1) / 3);
}

std::vector<TEST_JP2_DecodedBlock> TEST_JP2_DecodeBlocks(JP2_Decomp_Handle handle, bool keep_values,
                                                         U32 max_resolution) {
  std::vector<TEST_JP2_DecodedBlock> decoded;
  JP2_Image* image = handle->image;
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile& tile = image->tiles[t];
    if (!tile.arrays_ready) continue;
    // Every code-block of the tile, and the largest of them.
    struct Site {
      U32 c, r, p, b, i;
      JP2_Band* band;
    };
    std::vector<Site> sites;
    U32 widest = 0, tallest = 0;
    for (U32 c = 0; c < image->num_components; c++) {
      JP2_Component& tc = tile.components[c];
      for (U32 r = 0; r <= tc.num_levels && r <= max_resolution; r++) {
        JP2_Resolution& res = tc.resolutions[r];
        for (U64 p = 0; p < JP2_Resolution_Num_Precincts(&res); p++) {
          for (U32 b = 0; b < res.num_bands; b++) {
            JP2_Band& band = res.precincts[p].bands[b];
            if (band.blocks == nullptr) continue;
            for (U32 i = 0; i < JP2_Band_Num_Blocks(&band); i++) {
              U32 x0, y0, w, h;
              JP2_Block_Array_Get_Position(band.blocks, i, &x0, &y0, &w, &h);
              widest = std::max(widest, w);
              tallest = std::max(tallest, h);
              sites.push_back({c, r, static_cast<U32>(p), b, i, &band});
            }
          }
        }
      }
    }
    if (sites.empty()) continue;
    // Stripes are four rows high, so a tallest block of 13 rows needs room for 16.
    U32 rounded = (tallest + 3) / 4 * 4;
    std::vector<U32> work(JP2_EBCOT_Work_Area_Bytes(widest, rounded) / 4);
    image->ebcot_buffer[0] = work.data();
    image->ebcot_buffer[1] = work.data() + 1;
    for (const Site& s : sites) {
      JP2_Block_Array* blocks = s.band->blocks;
      TEST_JP2_DecodedBlock d;
      d.tile = t;
      d.component = s.c;
      d.resolution = s.r;
      d.precinct = s.p;
      d.band = s.b;
      d.block = s.i;
      JP2_Block_Array_Get_Position(blocks, s.i, &d.x0, &d.y0, &d.width, &d.height);
      d.passes = JP2_Block_Array_Get_Passes_Read(blocks, s.i);
      JP2_Component& tc = tile.components[s.c];
      // The index of the top plane counts from 0: 9 bit-planes without a region-of-interest shift
      // give 8.
      d.first_plane = static_cast<S32>(tc.roi_shift) - 1 + static_cast<S32>(s.band->num_bitplanes[s.i]);
      if (d.passes == 0 || d.width == 0 || d.height == 0) continue;
      const U8* zc = JP2_Image_Zero_Coding_Table(image, JP2_Resolution_Band_Slot(s.r, s.b));
      // A failing result is stored and the loop goes on, so the caller has to check each block.
      d.result = JP2_EBCOT_Decode_Block(image, &tc, s.band, s.i, zc, tile.num_layers, handle->memory, handle->cache);
      if (keep_values) {
        // The blocks of a tile share one work area, so the values are copied out before the next
        // block is decoded.
        const U32* coefficients = JP2_EBCOT_Coefficients(work.data());
        d.values.resize(static_cast<size_t>(d.width) * d.height);
        for (U32 y = 0; y < d.height; y++) {
          for (U32 x = 0; x < d.width; x++) {
            d.values[static_cast<size_t>(y) * d.width + x] =
                static_cast<S32>(coefficients[JP2_EBCOT_Index(d.width, x, y)]);
          }
        }
      }
      decoded.push_back(std::move(d));
    }
    // work ends with this tile's iteration, and the image must not keep pointers into it.
    image->ebcot_buffer[0] = image->ebcot_buffer[1] = nullptr;
  }
  return decoded;
}
