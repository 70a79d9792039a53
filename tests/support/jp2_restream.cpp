/*
 * Moves the packet headers of a finished codestream out of the tile-part bodies into PPM or PPT
 * segments, leaving the coded data as it was. A caller with a boxed file first takes the
 * codestream out of it; the layout reader then notes where each segment and tile-part lies, and
 * the packing step cuts the bytes at those offsets. Packet borders come from PLT lengths and SOP
 * and EPH markers, not from decoding headers, so the source must have been written with all three.
 */
#include "support/jp2_restream.h"

#include <algorithm>

#include "support/jp2_writer.h"

namespace {

// The step through U8 matters where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and
// spoil the upper bits. The caller makes sure that the bytes exist.
U32 s_be16(const std::string& b, size_t at) {
  return (static_cast<U32>(static_cast<U8>(b[at])) << 8) | static_cast<U8>(b[at + 1]);
}

U32 s_be32(const std::string& b, size_t at) { return (s_be16(b, at) << 16) | s_be16(b, at + 2); }

// The PLT packet lengths of a segment's body: 7 bits a byte, most significant first, the top
// bit set on every byte but a length's last.
bool s_plt(const std::string& cs, const TEST_JP2_SegmentAt& s, std::vector<U32>* lengths) {
  U32 value = 0;
  // Offset 5 skips the marker, the length field and the one-byte index. The length counts itself
  // but not the marker, hence the 2 in the end bound. The bytes 81 00 give 1 * 128 + 0 = 128.
  for (U32 at = s.offset + 5; at < s.offset + 2 + s.length; at++) {
    U8 byte = static_cast<U8>(cs[at]);
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      lengths->push_back(value);
      value = 0;
    }
  }
  // A value other than 0 here is a length whose last byte never came.
  return value == 0;
}

}  // namespace

std::string TEST_JP2_CodestreamOf(const std::string& file) {
  if (file.size() >= 2 && static_cast<U8>(file[0]) == 0xFF && static_cast<U8>(file[1]) == 0x4F) return file;
  // Walks the top-level boxes only; a box that holds others is jumped over whole.
  for (size_t at = 0; at + 8 <= file.size();) {
    U64 length = s_be32(file, at);
    std::string type = file.substr(at + 4, 4);
    size_t header = 8;
    // A length of 1 means that the real one follows the type in 8 bytes, which makes the box
    // header 16 bytes long. A length of 0 means that the box runs to the end of the file.
    if (length == 1) {
      length = (static_cast<U64>(s_be32(file, at + 8)) << 32) | s_be32(file, at + 12);
      header = 16;
    }
    if (length == 0) length = file.size() - at;
    if (type == "jp2c") return file.substr(at + header, length - header);
    // A box cannot be shorter than its own header, so the walk ends here with no codestream found.
    if (length < header) break;
    at += length;
  }
  return "";
}

bool TEST_JP2_ReadLayout(const std::string& cs, TEST_JP2_Layout* layout, std::string* error) {
  *layout = TEST_JP2_Layout{};
  if (cs.size() < 4 || s_be16(cs, 0) != 0xFF4F) {
    *error = "no SOC";
    return false;
  }
  size_t at = 2;
  while (at + 4 <= cs.size() && s_be16(cs, at) != 0xFF90) {
    TEST_JP2_SegmentAt s{static_cast<U16>(s_be16(cs, at)), static_cast<U32>(at), s_be16(cs, at + 2)};
    layout->main_segments.push_back(s);
    // The segment length leaves out the 2 marker bytes, so a segment of length 10 takes up 12.
    at += 2 + s.length;
  }
  layout->main_end = static_cast<U32>(at);
  while (at + 2 <= cs.size() && s_be16(cs, at) == 0xFF90) {
    TEST_JP2_TilePartLayout part;
    part.offset = static_cast<U32>(at);
    part.tile = s_be16(cs, at + 4);
    part.psot = s_be32(cs, at + 6);
    // The SOT segment is 12 bytes: marker, length, tile index at 4, Psot at 6, then the tile-part
    // index and count at 10 and 11.
    size_t p = at + 12;
    while (p + 2 <= cs.size() && s_be16(cs, p) != 0xFF93) {
      TEST_JP2_SegmentAt s{static_cast<U16>(s_be16(cs, p)), static_cast<U32>(p), s_be16(cs, p + 2)};
      part.segments.push_back(s);
      // Several PLT segments add to one list in the order they stand in the file, and each must
      // end on a complete length.
      if (s.marker == 0xFF58 && !s_plt(cs, s, &part.plt)) {
        *error = "a PLT length runs past its segment";
        return false;
      }
      p += 2 + s.length;
    }
    part.body = static_cast<U32>(p + 2);
    // Psot counts from the SOT marker. A value of 0 means that the tile-part reaches up to the
    // EOC, the last 2 bytes.
    part.end = part.psot != 0 ? static_cast<U32>(at + part.psot) : static_cast<U32>(cs.size() - 2);
    if (part.end > cs.size() || part.body > part.end) {
      *error = "a tile-part runs past the codestream";
      return false;
    }
    layout->tile_parts.push_back(part);
    at = part.end;
  }
  layout->eoc = static_cast<U32>(at);
  // EOC must follow the last tile-part directly and be the last thing in the string, so trailing
  // bytes are refused.
  if (at + 2 != cs.size() || s_be16(cs, at) != 0xFFD9) {
    *error = "the tile-parts do not end at EOC";
    return false;
  }
  return true;
}

// Gathers all tile-parts before writing anything, because PPM puts their headers in the main
// header, ahead of the first of them. On failure out is left untouched.
bool TEST_JP2_PackHeaders(const std::string& cs, TEST_JP2_Packing packing, std::string* out, std::string* error) {
  TEST_JP2_Layout layout;
  if (!TEST_JP2_ReadLayout(cs, &layout, error)) return false;
  struct Part {
    std::string header_segments;       // without PLT
    std::vector<std::string> headers;  // per packet its header with the EPH
    std::string body;                  // the SOP segments and bodies
    U32 tile = 0;
    U32 tpsot = 0, tnsot = 0;
    std::string Headers(size_t from, size_t to) const {
      std::string out;
      for (size_t i = from; i < to && i < headers.size(); i++) out += headers[i];
      return out;
    }
  };
  std::vector<Part> parts;
  for (const TEST_JP2_TilePartLayout& tp : layout.tile_parts) {
    Part part;
    part.tile = tp.tile;
    part.tpsot = static_cast<U8>(cs[tp.offset + 10]);
    part.tnsot = static_cast<U8>(cs[tp.offset + 11]);
    for (const TEST_JP2_SegmentAt& s : tp.segments) {
      // PLT is dropped because its lengths count the headers that are about to leave the body.
      if (s.marker != 0xFF58) part.header_segments += cs.substr(s.offset, 2 + s.length);
    }
    U32 at = tp.body;
    for (U32 length : tp.plt) {
      // 8 bytes is the least a packet can have here: 6 of SOP segment and 2 of EPH.
      if (at + length > tp.end || length < 8 || s_be16(cs, at) != 0xFF91) {
        *error = "a packet without its SOP at " + std::to_string(at);
        return false;
      }
      // The first FF 92 after the SOP is the EPH, since bit stuffing keeps the byte after an FF in
      // a header below 0x80. For a 40-byte packet at 100 with its EPH at 112, the header is the 8
      // bytes from 106 and the body gets the SOP's 6 and the 26 from 114.
      size_t eph = cs.find(std::string("\xFF\x92", 2), at + 6);
      if (eph == std::string::npos || eph + 2 > at + length) {
        *error = "a packet without its EPH at " + std::to_string(at);
        return false;
      }
      part.body += cs.substr(at, 6);
      part.headers.push_back(cs.substr(at + 6, eph + 2 - (at + 6)));
      part.body += cs.substr(eph + 2, at + length - (eph + 2));
      at += length;
    }
    // Also catches a tile-part that has packets but no PLT, as at is then still at the start of
    // the body.
    if (at != tp.end) {
      *error = "the PLT lengths do not cover the tile-part at " + std::to_string(tp.offset);
      return false;
    }
    parts.push_back(part);
  }
  std::string main;
  for (const TEST_JP2_SegmentAt& s : layout.main_segments) {
    // TLM lists tile-part lengths, which change when headers move, so it is left out.
    if (s.marker != 0xFF55) main += cs.substr(s.offset, 2 + s.length);
  }
  if (packing == TEST_JP2_Packing::PPM) {
    // Nppm and headers of every tile-part; two segments split between tile-parts, the second
    // written first.
    std::vector<std::string> data(2);
    // With 3 tile-parts, 0 and 1 go to the first segment and 2 to the second; a single one leaves
    // the second empty, and it is skipped below.
    for (size_t i = 0; i < parts.size(); i++) {
      std::string headers = parts[i].Headers(0, parts[i].headers.size());
      data[i * 2 < parts.size() ? 0 : 1] += TEST_JP2_Be32(static_cast<U32>(headers.size())) + headers;
    }
    for (int z : {1, 0}) {
      if (data[z].empty()) continue;
      // The 3 bytes are the length field and the index, which the 16-bit segment length counts
      // too, so 65532 bytes of data is the limit.
      if (data[z].size() + 3 > 0xFFFF) {
        *error = "packed headers too long for one PPM segment";
        return false;
      }
      main += TEST_JP2_Segment(0xFF60, TEST_JP2_Be8(z) + data[z]);
    }
  }
  std::string rest;
  // The PPT index runs on through all tile-parts of a tile, so the next free one is kept per
  // 16-bit tile number.
  std::vector<U32> nextZ(65536, 0);
  for (const Part& part : parts) {
    std::string segments = part.header_segments;
    if (packing == TEST_JP2_Packing::PPT) {
      // The tile-part's headers in two segments split between packets, the second written
      // first.
      size_t half = part.headers.size() / 2;
      std::string pieces[2] = {part.Headers(0, half), part.Headers(half, part.headers.size())};
      U32 z = nextZ[part.tile];
      std::vector<std::string> used;
      // A tile-part with one packet has an empty first half; dropping it keeps the indexes without
      // a gap.
      for (const std::string& piece : pieces) {
        if (!piece.empty()) used.push_back(piece);
      }
      // The index is a single byte, so a tile has at most 256 of these segments.
      if (z + used.size() > 256) {
        *error = "too many PPT segments for one tile";
        return false;
      }
      // Counts down but gives each piece the index of its true place: from z = 4, two pieces are
      // written as 5 and then 4, and the next tile-part starts at 6.
      for (size_t k = used.size(); k > 0; k--) {
        if (used[k - 1].size() + 3 > 0xFFFF) {
          *error = "packed headers too long for the PPT segments";
          return false;
        }
        segments += TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(static_cast<U32>(z + k - 1)) + used[k - 1]);
      }
      nextZ[part.tile] = static_cast<U32>(z + used.size());
    }
    // Worked out anew, even where the source had 0: 12 for SOT, the segments, 2 for SOD and the
    // body, so 30 and 1000 bytes give 1044.
    U32 psot = static_cast<U32>(12 + segments.size() + 2 + part.body.size());
    rest += TEST_JP2_SOT(static_cast<U16>(part.tile), psot, static_cast<U8>(part.tpsot), static_cast<U8>(part.tnsot)) +
            segments + TEST_JP2_Marker(0xFF93) + part.body;
  }
  *out = cs.substr(0, 2) + main + rest + TEST_JP2_Marker(0xFFD9);
  return true;
}
