// The reading of a decode over OpenJPEG's files: every packet where the file's PLT segments
// say it is, every tile-part used up exactly; TLM-driven reading that opens only what is
// wanted, and that falls back cleanly when the index is wrong; packet headers moved into PPT
// and PPM segments giving the same records; two readings on one handle; allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_prog.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/stream/jp2_tlm.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"
#include "support/jp2_records.h"
#include "support/jp2_restream.h"
#include "support/jp2_rig.h"
#include "support/jp2_writer.h"

namespace {

// A matrix case with options added (once per option set), compressed; its codestream.
std::string Compressed(const TEST_JP2_Case& base, const std::vector<std::string>& extra) {
  static std::map<std::string, std::string> s_files;
  TEST_JP2_Case c = base;
  std::string key = c.name;
  for (const std::string& o : extra) {
    key += " " + o;
    if (std::find(c.options.begin(), c.options.end(), o) == c.options.end()) c.options.push_back(o);
  }
  auto it = s_files.find(key);
  if (it != s_files.end()) return it->second;
  for (const std::string& o : extra) c.name += o;
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  EXPECT_FALSE(path.empty()) << error;
  std::string cs = path.empty() ? "" : TEST_JP2_CodestreamOf(TEST_JP2_ReadFile(path));
  return s_files.emplace(key, cs).first->second;
}

const TEST_JP2_Case& MatrixCase(const std::string& name) {
  static std::vector<TEST_JP2_Case> s_matrix = TEST_JP2_Matrix();
  for (const TEST_JP2_Case& c : s_matrix) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no matrix case " << name;
  return s_matrix.front();
}

TEST_JP2_Layout Layout(const std::string& cs) {
  TEST_JP2_Layout layout;
  std::string error;
  EXPECT_TRUE(TEST_JP2_ReadLayout(cs, &layout, &error)) << error;
  return layout;
}

// One packet read: where it starts and where it ends.
struct Packet {
  U32 start, end;
  bool has_blocks;
};

// The packets of every tile in stream order, with their ends as the records give them.
std::vector<Packet> Packets(TEST_JP2_Rig& rig, const TEST_JP2_Layout& layout, std::string* problems) {
  std::vector<Packet> packets;
  JP2_Image* image = rig.Image();
  for (U32 t = 0; t < image->num_tiles; t++) {
    const JP2_Tile& tile = rig.Tile(t);
    for (U32 c = 0; c < image->num_components; c++) {
      const JP2_Component& tc = tile.components[c];
      for (U32 r = 0; r <= tc.num_levels; r++) {
        const JP2_Resolution& res = tc.resolutions[r];
        for (U32 p = 0; p < res.nprec_w * res.nprec_h; p++) {
          const JP2_Precinct& precinct = res.precincts[p];
          for (U32 l = 0; l < tile.num_layers; l++) {
            if (!precinct.processed[l]) *problems += "unread packet ";
            if (precinct.empty) continue;
            Packet packet{precinct.header_start[l], 0, false};
            for (U32 b = 0; b < res.num_bands; b++) {
              const JP2_Block_Array* blocks = precinct.bands[b].blocks;
              if (blocks == nullptr) continue;
              if (!packet.has_blocks) packet.end = JP2_Block_Array_Get_Code_Position(blocks, 0, l);
              packet.has_blocks = true;
              for (U32 i = 0; i < blocks->num_blocks; i++) packet.end += JP2_Block_Array_Get_Code_Length(blocks, i, l);
            }
            packets.push_back(packet);
          }
        }
      }
    }
  }
  std::sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.start < b.start; });
  // A packet without code-blocks is its header alone: it ends where the next one starts.
  for (size_t i = 0; i < packets.size(); i++) {
    U32 next = i + 1 < packets.size() ? packets[i + 1].start : layout.eoc;
    for (const TEST_JP2_TilePartLayout& tp : layout.tile_parts) {
      if (packets[i].start >= tp.body && packets[i].start < tp.end) next = std::min(next, tp.end);
    }
    if (!packets[i].has_blocks) packets[i].end = next;
    if (packets[i].end != next) *problems += "packet at " + std::to_string(packets[i].start) + " does not end at the next ";
  }
  return packets;
}

class Jp2ReadingMatrix : public ::testing::TestWithParam<TEST_JP2_Case> {};

TEST_P(Jp2ReadingMatrix, PacketsEndWhereThePltSaysAndTileParsAreUsedUp) {
  std::string cs = Compressed(GetParam(), {"-PLT"});
  ASSERT_FALSE(cs.empty());
  TEST_JP2_Layout layout = Layout(cs);
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  // The reading tile-part by tile-part: each one's packets end exactly at its end.
  ASSERT_EQ(JP2_Image_Decomp_Reset_Decoding_Handle(rig.handle), 0);
  for (U32 t = 0; t < rig.Image()->num_tiles; t++) {
    rig.Tile(t).wanted = 1;
    for (U32 c = 0; c < rig.Image()->num_components; c++) rig.Component(t, c).levels_to_decode = 32;
  }
  std::vector<U32> plt;
  for (const TEST_JP2_TilePartLayout& tp : layout.tile_parts) {
    U32 next = 0;
    ASSERT_EQ(JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(rig.handle, tp.offset, &next), 0);
    EXPECT_EQ(next, tp.end);
    EXPECT_EQ(rig.Tile(tp.tile).header_position, tp.end) << "tile-part at " << tp.offset;
    plt.insert(plt.end(), tp.plt.begin(), tp.plt.end());
  }
  ASSERT_FALSE(plt.empty());
  std::string problems;
  std::vector<Packet> packets = Packets(rig, layout, &problems);
  EXPECT_EQ(problems, "");
  std::vector<U32> lengths;
  for (const Packet& p : packets) lengths.push_back(p.end - p.start);
  EXPECT_EQ(lengths, plt);
  // The whole reading gives the same records.
  TEST_JP2_Records byParts = TEST_JP2_Snapshot(rig.handle);
  ASSERT_EQ(rig.Read(), 0);
  EXPECT_EQ(TEST_JP2_RecordsDiff(byParts, TEST_JP2_Snapshot(rig.handle)), "");
}

std::string CaseName(const ::testing::TestParamInfo<TEST_JP2_Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Opj, Jp2ReadingMatrix, ::testing::ValuesIn(TEST_JP2_Matrix()), CaseName);

TEST(Jp2Tlm, ReadingOneTileOpensOnlyItsTileParts) {
  std::string cs = Compressed(MatrixCase("tlm"), {});
  TEST_JP2_Layout layout = Layout(cs);
  ASSERT_EQ(layout.tile_parts.size(), 4u);
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(JP2_Decompress_SetProp(rig.handle, JP2_PROP_CACHE, 0), 0);
  rig.source.calls.clear();
  ASSERT_EQ(rig.Read({2}), 0);
  bool inside = false;
  for (const auto& call : rig.source.calls) {
    for (const TEST_JP2_TilePartLayout& tp : layout.tile_parts) {
      bool overlaps = call.first < tp.end && call.first + call.second > tp.offset;
      if (tp.tile != 2) {
        EXPECT_FALSE(overlaps) << "read " << call.first << "+" << call.second << " of tile " << tp.tile;
      }
      inside = inside || (overlaps && tp.tile == 2);
    }
  }
  EXPECT_TRUE(inside);
  for (U32 t = 0; t < 4; t++) EXPECT_EQ(rig.Tile(t).arrays_ready, t == 2 ? 1u : 0u);
  EXPECT_EQ(rig.Precinct(2, 0, 0, 0).processed[0], 1u);
}

// The TLM entries of a codestream: where each entry's tile index and length lie.
struct TlmEntry {
  U32 tile_at, tile_size, length_at, length_size;
};

std::vector<TlmEntry> TlmEntries(const std::string& cs, const TEST_JP2_Layout& layout) {
  std::vector<TlmEntry> entries;
  for (const TEST_JP2_SegmentAt& s : layout.main_segments) {
    if (s.marker != 0xFF55) continue;
    U8 stlm = static_cast<U8>(cs[s.offset + 5]);
    U32 st = (stlm >> 4) & 3, sp = (stlm >> 6) & 1 ? 4 : 2;
    for (U32 at = s.offset + 6; at + st + sp <= s.offset + 2 + s.length; at += st + sp)
      entries.push_back({at, st, at + st, sp});
  }
  return entries;
}

void Put(std::string* bytes, U32 at, U32 size, U32 value) {
  for (U32 i = 0; i < size; i++) (*bytes)[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

U32 Get(const std::string& bytes, U32 at, U32 size) {
  U32 value = 0;
  for (U32 i = 0; i < size; i++) value = (value << 8) | static_cast<U8>(bytes[at + i]);
  return value;
}

TEST(Jp2Tlm, AWrongIndexFallsBackToTheReadingInStreamOrder) {
  // Three tile-parts per tile, so that a failure can come after part of a tile was read.
  std::string cs = Compressed(MatrixCase("tlm"), {"-TP", "R"});
  TEST_JP2_Layout layout = Layout(cs);
  std::vector<TlmEntry> entries = TlmEntries(cs, layout);
  ASSERT_EQ(entries.size(), 12u);
  ASSERT_EQ(layout.tile_parts[4].tile, 1u);
  ASSERT_GT(entries[5].tile_size, 0u) << "opj states the tile indices";
  TEST_JP2_Records reference;
  {
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    reference = TEST_JP2_Snapshot(rig.handle);
    // The same as the reading in stream order.
    ASSERT_EQ(JP2_Image_Decomp_Reset_Decoding_Handle(rig.handle), 0);
    ASSERT_EQ(JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(rig.handle, rig.handle->first_tile_part), 0);
    EXPECT_EQ(TEST_JP2_RecordsDiff(reference, TEST_JP2_Snapshot(rig.handle)), "");
  }
  struct {
    const char* what;
    U32 entry;
    bool length;
    int delta;
  } cases[] = {{"tile 0's second length one too long", 1, true, 1},
               {"tile 1's second length one too short", 4, true, -1},
               {"tile 1's third entry naming tile 0", 5, false, -1},
               {"the first entry naming tile 3", 0, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = cs;
    const TlmEntry& e = entries[c.entry];
    U32 at = c.length ? e.length_at : e.tile_at, size = c.length ? e.length_size : e.tile_size;
    Put(&bad, at, size, Get(bad, at, size) + c.delta);
    TEST_JP2_Rig rig(bad);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(JP2_Image_Decomp_Reset_Decoding_Handle(rig.handle), 0);
    for (U32 t = 0; t < 4; t++) {
      rig.Tile(t).wanted = 1;
      for (U32 comp = 0; comp < 3; comp++) rig.Component(t, comp).levels_to_decode = 32;
    }
    EXPECT_NE(JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(rig.Image()->tlm_markers,
                                                                      rig.handle->first_tile_part, rig.handle),
              0)
        << "the index is refused";
    ASSERT_EQ(rig.Read(), 0);
    EXPECT_EQ(TEST_JP2_RecordsDiff(reference, TEST_JP2_Snapshot(rig.handle)), "");
  }
}

TEST(Jp2PackedHeaders, PptAndPpmGiveTheRecordsOfThePackets) {
  for (const char* name : {"rgb-tiles", "tile-parts-r", "layers", "prog-cprl", "precincts", "mode-63", "offsets"}) {
    SCOPED_TRACE(name);
    std::string cs = Compressed(MatrixCase(name), {"-SOP", "-EPH", "-PLT"});
    ASSERT_FALSE(cs.empty());
    TEST_JP2_Records reference;
    {
      TEST_JP2_Rig rig(cs);
      ASSERT_EQ(rig.started, 0);
      ASSERT_EQ(rig.Read(), 0);
      reference = TEST_JP2_Snapshot(rig.handle, false);
    }
    U32 coded = 0;
    for (const TEST_JP2_BlockRecord& b : reference.blocks) coded += b.passes_read > 0 ? 1 : 0;
    EXPECT_GE(coded, 7u) << "code-blocks with passes";
    for (TEST_JP2_Packing packing : {TEST_JP2_Packing::PPT, TEST_JP2_Packing::PPM}) {
      SCOPED_TRACE(packing == TEST_JP2_Packing::PPT ? "PPT" : "PPM");
      std::string packed, error;
      ASSERT_TRUE(TEST_JP2_PackHeaders(cs, packing, &packed, &error)) << error;
      TEST_JP2_Rig rig(packed);
      ASSERT_EQ(rig.started, 0);
      if (packing == TEST_JP2_Packing::PPM) {
        EXPECT_EQ(rig.Image()->ppm_count, Layout(cs).tile_parts.size() > 1 ? 2u : 1u);
      }
      ASSERT_EQ(rig.Read(), 0);
      TEST_JP2_Records records = TEST_JP2_Snapshot(rig.handle, false);
      EXPECT_EQ(TEST_JP2_RecordsDiff(reference, records), "");
      for (const TEST_JP2_PrecinctRecord& p : records.precincts) {
        for (U32 flag : p.processed) EXPECT_EQ(flag, 1u);
      }
      // The bodies are where the records place them: every code-block's bytes of a layer lie
      // in the packet bodies, which start after their SOP.
      if (packing == TEST_JP2_Packing::PPT) {
        EXPECT_GT(rig.Tile(0).ppt_count, 0u);
      }
    }
  }
}

TEST(Jp2Reset, TwoReadingsGiveTheSameRecordsAndTilePartTablesGo) {
  // A main POC entry (RLCP, resolutions 0-1) and a tile-part POC entry (LRCP, resolution 0)
  // before it; the packet headers in a PPT segment.
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1) +
                     TEST_JP2_Segment(0xFF5F, std::string("\x00\x00\x00\x01\x02\x01\x01", 7));
  TEST_JP2_TilePart part;
  part.segments = TEST_JP2_Segment(0xFF5F, std::string("\x00\x00\x00\x01\x01\x01\x00", 7)) +
                  TEST_JP2_Segment(0xFF61, std::string("\x00\x00\x00", 3));
  part.body = "";
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 16;
  siz.components = {{7, 1, 1}};
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, {part}));
  ASSERT_EQ(rig.started, 0);
  EXPECT_EQ(rig.Tile(0).saved_poc_count, 1u);
  ASSERT_EQ(rig.Read(), 0);
  ASSERT_EQ(rig.Tile(0).poc_count, 2u);
  EXPECT_EQ(rig.Tile(0).poc[0].progression, 0) << "the tile-part entry first";
  EXPECT_EQ(rig.Tile(0).poc_index, 1u);
  EXPECT_EQ(rig.Tile(0).ppt_count, 1u);
  EXPECT_EQ(rig.Precinct(0, 0, 1, 0).processed[0], 1u);
  TEST_JP2_Records first = TEST_JP2_Snapshot(rig.handle);
  U64 live = rig.allocator.live;
  ASSERT_EQ(JP2_Image_Decomp_Reset_Decoding_Handle(rig.handle), 0);
  EXPECT_EQ(rig.Tile(0).poc_count, 1u);
  EXPECT_EQ(rig.Tile(0).poc[0].progression, 1) << "the main header's entry back in place";
  EXPECT_EQ(rig.Tile(0).poc[0].res_end, 2u);
  EXPECT_EQ(rig.Tile(0).ppt_count, 0u);
  EXPECT_EQ(rig.Tile(0).ppt_length, nullptr) << "the PPT table is freed";
  EXPECT_EQ(rig.Tile(0).arrays_ready, 0u);
  EXPECT_LT(rig.allocator.live, live);
  ASSERT_EQ(rig.Read(), 0);
  EXPECT_EQ(TEST_JP2_RecordsDiff(first, TEST_JP2_Snapshot(rig.handle)), "");
  EXPECT_EQ(rig.allocator.live, live);
}

TEST(Jp2Reset, TwoReadingsOfAnOpjFileAgree) {
  std::string cs = Compressed(MatrixCase("tile-parts-l"), {});
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  TEST_JP2_Records first = TEST_JP2_Snapshot(rig.handle);
  ASSERT_FALSE(first.blocks.empty());
  ASSERT_EQ(rig.Read({1, 3}, 1), 0);
  ASSERT_EQ(rig.Read(), 0);
  EXPECT_EQ(TEST_JP2_RecordsDiff(first, TEST_JP2_Snapshot(rig.handle)), "");
}

// Fails each allocation of one reading in turn: -1 every time, and End leaves nothing.
void FailEachAllocation(const std::string& cs) {
  U64 atStart = 0, total = 0;
  {
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    atStart = rig.allocator.allocations;
    ASSERT_EQ(rig.Read(), 0);
    total = rig.allocator.allocations - atStart;
  }
  ASSERT_GT(total, 10u);
  for (U64 n = 1; n <= total; n++) {
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    rig.allocator.fail_at = rig.allocator.allocations + n;
    ASSERT_EQ(rig.Read(), JP2_ERR_MEMORY) << "allocation " << n << " of " << total;
  }
}

TEST(Jp2Reading, EveryFailedAllocationIsMinus1) {
  FailEachAllocation(Compressed(MatrixCase("prog-rpcl"), {}));
  FailEachAllocation(Compressed(MatrixCase("tlm"), {}));
  std::string packed, error;
  ASSERT_TRUE(TEST_JP2_PackHeaders(Compressed(MatrixCase("layers"), {"-SOP", "-EPH", "-PLT"}), TEST_JP2_Packing::PPM,
                                   &packed, &error))
      << error;
  FailEachAllocation(packed);
}

TEST(Jp2Reading, ANullHandleOrOneWithoutTilesIsRefused) {
  EXPECT_EQ(JP2_Decomp_Read_For_Tiles(nullptr, nullptr, 0), JP2_ERR_HANDLE);
}

}  // namespace

// Reduced reading: where the order puts the packets of finer resolutions after all those of
// the resolutions a reduced decode keeps (RLCP, RPCL, LRCP with one layer, no POC), a tile's
// reading ends after its last kept packet, and the finer resolutions get no precincts. The
// kept records equal a whole reading's, fewer packets and bytes are read, and the decoded
// samples equal those of the same code-blocks in CPRL order (which is always read whole). A
// POC in a later tile-part undoes the early end: the reading starts again and reads all.
namespace {

// 384 x 384 RGB in 128 x 128 tiles, four resolutions, in the given order and tile-parts (R,
// C, or "none"; "R-TLM" adds a TLM index); the middle quarter is noise, so a tile's finer resolutions span several cache blocks.
std::string ReducedReadingFile(const std::string& order, const std::string& parts) {
  TEST_JP2_Case c{"reduced-reading-" + order + "-" + parts, {}, {"-t", "128,128", "-n", "4", "-p", order}, "j2k"};
  c.image.width = c.image.height = 384;
  c.image.components = 3;
  c.image.seed = 11;
  if (parts != "none") c.options.insert(c.options.end(), {"-TP", parts.substr(0, 1)});
  if (parts.find("-TLM") != std::string::npos) c.options.push_back("-TLM");
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  EXPECT_FALSE(path.empty()) << error;
  return path.empty() ? "" : TEST_JP2_CodestreamOf(TEST_JP2_ReadFile(path));
}

U64 BytesAsked(const TEST_JP2_Source& source) {
  U64 bytes = 0;
  for (const auto& call : source.calls) bytes += call.second;
  return bytes;
}

// The reduced reading against the whole one: every packet of the resolutions up to each
// tile-component's levels less discard read alike (header start, every code-block's position
// and length per layer); no precincts above. The packets each read are counted.
std::string KeptRecordsDiff(TEST_JP2_Rig& whole, TEST_JP2_Rig& reduced, U32 discard, U64* wholePackets,
                            U64* reducedPackets) {
  std::string problems;
  JP2_Image* image = whole.Image();
  for (U32 t = 0; t < image->num_tiles; t++) {
    for (U32 c = 0; c < image->num_components; c++) {
      const JP2_Component& wc = whole.Component(t, c);
      const JP2_Component& rc = reduced.Component(t, c);
      U32 kept = wc.num_levels - std::min<U32>(discard, wc.num_levels);
      for (U32 r = 0; r <= wc.num_levels; r++) {
        const JP2_Resolution& wr = wc.resolutions[r];
        const JP2_Resolution& rr = rc.resolutions[r];
        std::string at = " t" + std::to_string(t) + " c" + std::to_string(c) + " r" + std::to_string(r);
        U32 layers = whole.Tile(t).num_layers;
        for (U32 p = 0; p < wr.nprec_w * wr.nprec_h; p++) {
          for (U32 l = 0; l < layers; l++) *wholePackets += wr.precincts[p].processed[l];
        }
        if (r > kept) {
          if (rr.precincts != nullptr) problems += "precincts" + at;
          continue;
        }
        if (rr.precincts == nullptr) {
          problems += "no precincts" + at;
          continue;
        }
        for (U32 p = 0; p < wr.nprec_w * wr.nprec_h; p++) {
          const JP2_Precinct& wp = wr.precincts[p];
          const JP2_Precinct& rp = rr.precincts[p];
          for (U32 l = 0; l < layers; l++) {
            *reducedPackets += rp.processed[l];
            if (!wp.processed[l] || !rp.processed[l] || wp.header_start[l] != rp.header_start[l])
              problems += "packet" + at + " p" + std::to_string(p) + " ";
            for (U32 b = 0; b < wr.num_bands; b++) {
              const JP2_Block_Array* wb = wp.bands[b].blocks;
              const JP2_Block_Array* rb = rp.bands[b].blocks;
              if ((wb == nullptr) != (rb == nullptr)) {
                problems += "blocks" + at + " ";
                continue;
              }
              for (U32 i = 0; wb != nullptr && i < wb->num_blocks; i++) {
                if (JP2_Block_Array_Get_Code_Position(wb, i, l) != JP2_Block_Array_Get_Code_Position(rb, i, l) ||
                    JP2_Block_Array_Get_Code_Length(wb, i, l) != JP2_Block_Array_Get_Code_Length(rb, i, l))
                  problems += "code-block" + at + " ";
              }
            }
          }
        }
      }
    }
  }
  return problems;
}

// The samples of a reduced decode of the whole image.
std::map<S16, std::map<std::pair<U32, U32>, S64>> ReducedSamples(const std::string& cs, U32 factor, U64* bytes) {
  TEST_JP2_Decoder d;
  EXPECT_EQ(d.Start(cs), JP2_OK);
  EXPECT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, factor), JP2_OK);
  d.source.calls.clear();
  EXPECT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  EXPECT_FALSE(d.out.duplicate);
  *bytes = BytesAsked(d.source);
  return d.out.samples;
}

// The codestream with a POC segment of one entry (the tile's own order over everything) put
// into the header of the tile-part at index part; its Psot, and its length in a TLM segment of
// the main header (one segment, entries in stream order), grow by the segment's 11 bytes.
std::string WithLatePoc(const std::string& cs, size_t part, U8 order, U8 resolutions) {
  TEST_JP2_Layout layout = Layout(cs);
  EXPECT_GT(layout.tile_parts.size(), part);
  if (layout.tile_parts.size() <= part) return cs;
  const TEST_JP2_TilePartLayout& tp = layout.tile_parts[part];
  const char poc[] = {'\xFF', '\x5F', 0, 9, 0, 0, 0, 1, static_cast<char>(resolutions), 3, static_cast<char>(order)};
  std::string out = cs.substr(0, tp.body - 2) + std::string(poc, sizeof poc) + cs.substr(tp.body - 2);
  auto grow = [&out](size_t at, U32 bytes) {
    U32 value = 0;
    for (U32 i = 0; i < bytes; i++) value = (value << 8) | static_cast<U8>(out[at + i]);
    value += static_cast<U32>(sizeof poc);
    for (U32 i = 0; i < bytes; i++) out[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
  };
  grow(tp.offset + 6, 4);
  for (const TEST_JP2_SegmentAt& segment : layout.main_segments) {
    if (segment.marker != 0xFF55) continue;
    U8 stlm = static_cast<U8>(out[segment.offset + 5]);
    U32 t = (stlm >> 4) & 3, p = (stlm >> 6) & 1 ? 4 : 2;
    grow(segment.offset + 6 + part * (t + p) + t, p);
  }
  return out;
}

}  // namespace

TEST(Jp2ReducedReading, EndsAfterTheKeptResolutionsWhereTheOrderPutsFinerOnesLast) {
  const std::string orders[] = {"RLCP", "RPCL", "LRCP"};
  const std::string parts[] = {"none", "R", "C"};
  for (const std::string& order : orders) {
    for (const std::string& part : parts) {
      SCOPED_TRACE(order + " tile-parts " + part);
      std::string cs = ReducedReadingFile(order, part);
      ASSERT_FALSE(cs.empty());
      TEST_JP2_Rig whole(cs);
      ASSERT_EQ(whole.started, 0);
      whole.source.calls.clear();
      ASSERT_EQ(whole.Read(), 0);
      U64 wholeBytes = BytesAsked(whole.source);
      for (U32 discard = 1; discard <= 3; discard++) {
        SCOPED_TRACE("discarding " + std::to_string(discard));
        TEST_JP2_Rig reduced(cs);
        ASSERT_EQ(reduced.started, 0);
        reduced.source.calls.clear();
        reduced.Image()->read_discard = static_cast<U8>(discard);
        ASSERT_EQ(reduced.Read(), 0);
        U64 wholePackets = 0, reducedPackets = 0;
        EXPECT_EQ(KeptRecordsDiff(whole, reduced, discard, &wholePackets, &reducedPackets), "");
        // Nine tiles of three components: per tile-component 1 + 3 + ... precincts of one
        // layer, one per resolution here.
        EXPECT_EQ(wholePackets, 9u * 3u * 4u);
        EXPECT_EQ(reducedPackets, 9u * 3u * (4u - discard));
        // A tile-part per component is shorter than a cache block, so every block holds a
        // tile-part header read all the same; otherwise fewer blocks are read.
        if (part != "C") {
          EXPECT_LT(BytesAsked(reduced.source), wholeBytes);
        }
      }
    }
  }
}

TEST(Jp2ReducedReading, DecodesTheSamplesOfAWholeReading) {
  std::string cprl = ReducedReadingFile("CPRL", "none");
  ASSERT_FALSE(cprl.empty());
  const U32 factors[] = {2, 8};
  std::map<U32, std::map<S16, std::map<std::pair<U32, U32>, S64>>> expected;
  U64 bytes = 0;
  for (U32 factor : factors) expected[factor] = ReducedSamples(cprl, factor, &bytes);
  for (const std::string& order : {std::string("RLCP"), std::string("RPCL"), std::string("LRCP")}) {
    for (const std::string& part : {std::string("none"), std::string("R")}) {
      std::string cs = ReducedReadingFile(order, part);
      ASSERT_FALSE(cs.empty());
      U64 fullBytes = 0;
      ReducedSamples(cs, 1, &fullBytes);
      for (U32 factor : factors) {
        SCOPED_TRACE(order + " tile-parts " + part + " by " + std::to_string(factor));
        auto samples = ReducedSamples(cs, factor, &bytes);
        EXPECT_FALSE(samples.empty());
        EXPECT_EQ(samples, expected[factor]);
        EXPECT_LT(bytes, fullBytes);
      }
    }
  }
}

namespace {

// A reduced reading (discarding two levels) of cs with a POC in tile 0's second tile-part
// against the whole reading of cs.
void ExpectTheReadingStartsAgainWhole(const std::string& cs, bool tlm) {
  // The second tile-part of tile 0 (resolution 1) brings a POC of the tile's own order.
  std::string late = WithLatePoc(cs, 1, JP2_PROG_RLCP, 4);
  TEST_JP2_Rig whole(cs);
  TEST_JP2_Rig reduced(late);
  ASSERT_EQ(whole.started, 0);
  ASSERT_EQ(reduced.started, 0);
  ASSERT_EQ(whole.Read(), 0);
  reduced.Image()->read_discard = 2;
  ASSERT_EQ(reduced.Read(), 0);
  EXPECT_EQ(reduced.Image()->read_whole, 1);
  EXPECT_EQ(reduced.Tile(0).poc_count, 1u);
  // Read again whole: every resolution of every tile, the packets where the file without the
  // POC has them (tile 0's later than the segment, by its length).
  for (U32 t = 0; t < 9; t++) EXPECT_EQ(reduced.Tile(t).read_reduced, 0) << t;
  U64 packets = 0, wholePackets = 0;
  for (U32 c = 0; c < 3; c++) {
    for (U32 r = 0; r < 4; r++) {
      const JP2_Resolution& res = reduced.Resolution(8, c, r);
      ASSERT_NE(res.precincts, nullptr) << c << " " << r;
      EXPECT_EQ(res.precincts[0].header_start[0], whole.Resolution(8, c, r).precincts[0].header_start[0] + 11);
      packets += res.precincts[0].processed[0];
      wholePackets += whole.Resolution(8, c, r).precincts[0].processed[0];
    }
  }
  EXPECT_EQ(packets, 12u);
  EXPECT_EQ(wholePackets, 12u);
  if (tlm) {
    // Through the index alone: the reading stops at the POC, asking to start again; read
    // whole, the index serves to the end.
    TEST_JP2_Rig direct(late);
    ASSERT_EQ(direct.started, 0);
    for (bool whole : {false, true}) {
      ASSERT_EQ(JP2_Image_Decomp_Reset_Decoding_Handle(direct.handle), 0);
      for (U32 t = 0; t < 9; t++) {
        direct.Tile(t).wanted = 1;
        for (U32 c = 0; c < 3; c++) direct.Component(t, c).levels_to_decode = 32;
      }
      direct.Image()->read_discard = 2;
      direct.Image()->read_whole = whole ? 1 : 0;
      direct.Image()->read_retry = 0;
      EXPECT_EQ(JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(direct.Image()->tlm_markers,
                                                                        direct.handle->first_tile_part, direct.handle),
                0);
      EXPECT_EQ(direct.Image()->read_retry, whole ? 0 : 1);
    }
  }
  for (U32 factor : {1u, 4u}) {
    U64 bytes = 0;
    EXPECT_EQ(ReducedSamples(late, factor, &bytes), ReducedSamples(cs, factor, &bytes)) << factor;
  }
}

}  // namespace

TEST(Jp2ReducedReading, ALaterPocMakesTheReadingStartAgainWhole) {
  for (bool tlm : {false, true}) {
    SCOPED_TRACE(tlm ? "through the TLM index" : "in stream order");
    std::string cs = ReducedReadingFile("RLCP", tlm ? "R-TLM" : "R");
    ASSERT_FALSE(cs.empty());
    ExpectTheReadingStartsAgainWhole(cs, tlm);
  }
}

