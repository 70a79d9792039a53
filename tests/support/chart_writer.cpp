// Writes chart files record by record.
#include "support/chart_writer.h"

#include <cmath>
#include <cstdlib>

namespace {

// Low byte first; bits of v above the n bytes are dropped silently.
void Put(std::vector<U8>& b, U64 v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}

int SizeBytesOfCode(int code) { return code == 0 ? 1 : code == 1 ? 2 : 4; }

U64 MaxOf(int sizeBytes) { return sizeBytes == 4 ? 0xFFFFFFFFull : (1ull << (8 * sizeBytes)) - 1; }

}  // namespace

TEST_RecordBody& TEST_RecordBody::u8(U32 v) {
  Put(m_data, v, 1);
  return *this;
}
TEST_RecordBody& TEST_RecordBody::u16(U32 v) {
  Put(m_data, v, 2);
  return *this;
}
TEST_RecordBody& TEST_RecordBody::u32(U32 v) {
  Put(m_data, v, 4);
  return *this;
}
TEST_RecordBody& TEST_RecordBody::bytes(const std::vector<U8>& b) {
  m_data.insert(m_data.end(), b.begin(), b.end());
  return *this;
}
// A value that is too large is still written, cut to its low bytes; the flag then stays set, so
// that record(), when it chooses the size, tries the next one.
TEST_RecordBody& TEST_RecordBody::sized(U64 n) {
  if (n > MaxOf(m_u8SizeBytes)) m_bFits = false;
  Put(m_data, n, m_u8SizeBytes);
  return *this;
}
TEST_RecordBody& TEST_RecordBody::references(const std::vector<U32>& refs) {
  sized(refs.size());
  for (U32 r : refs) u32(r);
  return *this;
}

size_t TEST_ChartWriter::record(U8 type, const TEST_BodyWriter& body, U16 flags, int sizeCode, bool valid,
                                size_t* bodyAt) {
  int code = sizeCode;
  TEST_RecordBody chosen(4);
  if (code < 0) {
    // The body runs afresh for each size, as its counts change width, so it must write the same
    // content on every call. 63 references take 1 + 4 * 63 = 253 bytes and code 0; 64 take 257,
    // over 255, so code 1 is used and they take 258.
    for (code = 0; code <= 2; ++code) {
      TEST_RecordBody b(static_cast<U8>(SizeBytesOfCode(code)));
      body(b);
      if (b.fits() && b.data().size() <= MaxOf(SizeBytesOfCode(code))) {
        chosen = b;
        break;
      }
    }
    if (code > 2) {
      code = 2;
      chosen = TEST_RecordBody(4);
      body(chosen);
    }
  } else {
    chosen = TEST_RecordBody(static_cast<U8>(SizeBytesOfCode(code)));
    body(chosen);
  }
  const size_t at = bytes.size();
  // Bits 0-5 hold the type, 6-7 the size code, 8-14 the flags and 15 the valid mark: a valid map
  // header with a one-byte length gives 0x8011.
  const U16 word = static_cast<U16>((type & 0x3F) | (code & 3) << 6 | (flags & 0x7F00) | (valid ? 0x8000 : 0));
  Put(bytes, word, 2);
  Put(bytes, chosen.data().size(), SizeBytesOfCode(code));
  if (bodyAt) *bodyAt = bytes.size();
  bytes.insert(bytes.end(), chosen.data().begin(), chosen.data().end());
  return at;
}

// Code 1 is forced: a body of four bytes would otherwise take code 0 and give the word 0x8001.
size_t TEST_ChartWriter::start(U32 mark) {
  return record(1, [&](TEST_RecordBody& b) { b.u32(mark); }, 0, 1);
}

size_t TEST_ChartWriter::link(U32 target, bool valid) {
  return record(0, [&](TEST_RecordBody& b) { b.u32(target); }, 0, -1, valid);
}

size_t TEST_ChartWriter::mapHeader(const TEST_MapHeader& h) {
  return record(17, [&](TEST_RecordBody& b) {
    b.u16(h.code).u16(static_cast<U16>(h.type));
    b.s32(h.left).s32(h.bottom).s32(h.right).s32(h.top);
    b.u16(h.title).u16(h.notes);
    b.s32(h.resolutionX).s32(h.resolutionY);
    b.u16(h.usage).u16(h.limitations);
    b.s32(h.rangeUpper).s32(h.rangeLower);
    b.u32(h.spatialData).u32(h.firstLayer);
  });
}

// Overwrites in place, low byte first, without a bounds check: the four bytes from at must already
// exist.
void TEST_ChartWriter::put32(size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<U8>(v >> (8 * i));
}

// No points give no bytes, not even the end byte.
std::vector<U8> TEST_EncodeChain(const std::vector<std::pair<S32, S32>>& points) {
  std::vector<U8> out;
  if (points.empty()) return out;
  Put(out, static_cast<U16>(points[0].first), 2);
  Put(out, static_cast<U16>(points[0].second), 2);
  auto nibble = [](S32 d) { return static_cast<U8>(d & 15); };
  // -8 is left out because nibble 8 marks a move that follows in a byte of its own: (3, -2) is
  // 0x3E, (3, 20) is 0x38 0x14 and (50, -2) is 0x8E 0x32.
  auto inNibble = [](S32 d) { return d >= -7 && d <= 7; };
  auto inByte = [](S32 d) { return d >= -128 && d <= 127; };
  for (size_t i = 1; i < points.size(); ++i) {
    const S32 dx = points[i].first - points[i - 1].first;
    const S32 dy = points[i].second - points[i - 1].second;
    if (dx == 0 && dy == 0) continue;   // a move of (0, 0) would be the end byte
    if (inNibble(dx) && inNibble(dy)) {
      out.push_back(static_cast<U8>(nibble(dx) << 4 | nibble(dy)));
    } else if (inNibble(dx) && inByte(dy)) {
      out.push_back(static_cast<U8>(nibble(dx) << 4 | 8));
      out.push_back(static_cast<U8>(dy));
    } else if (inNibble(dy) && dy != -7 && inByte(dx)) {
      // 0x80-0x8F with S8 dx; 0x89 is the two-byte form, so dy -7 takes that one.
      out.push_back(static_cast<U8>(0x80 | nibble(dy)));
      out.push_back(static_cast<U8>(dx));
    } else if (inByte(dx) && inByte(dy)) {
      out.push_back(0x89);
      out.push_back(static_cast<U8>(dx));
      out.push_back(static_cast<U8>(dy));
    } else {
      // A longer move is written as the new position itself, not as a difference; 0x88 is free for
      // this because no nibble is ever -8.
      out.push_back(0x88);
      Put(out, static_cast<U16>(points[i].first), 2);
      Put(out, static_cast<U16>(points[i].second), 2);
    }
  }
  out.push_back(0x00);
  return out;
}

// The low 14 bits hold the signed count, the top two the scale. 12.3 is 123 at scale 0, word
// 0x007B; 1000 would be 10000 there, over 8191, so it becomes 1000 at scale 1, word 0x43E8. On
// false, word is left untouched.
bool TEST_bValueWord(double v, U16* word) {
  const double factors[] = {10.0, 1.0, 0.1, 0.01};
  for (int scale = 0; scale < 4; ++scale) {
    const double n = std::round(v * factors[scale]);
    if (n >= -8192 && n <= 8191) {
      *word = static_cast<U16>((static_cast<int>(n) & 0x3FFF) | scale << 14);
      return true;
    }
  }
  return false;
}

// The part before the name takes 54 bytes, so a name of up to 201 bytes keeps the one-byte length
// field and a longer one moves the record to code 1.
size_t TEST_ChartWriter::photo(S32 left, S32 bottom, S32 right, S32 top, U32 resX, U32 resY, S32 upper, S32 lower,
                               const std::string& name) {
  return record(17, [&](TEST_RecordBody& b) {
    b.u16(0).u16(0).s32(left).s32(bottom).s32(right).s32(top).u16(0).u16(0).u32(resX).u32(resY).u16(0).u16(0);
    b.s32(upper).s32(lower).u32(0).u32(0).u8(0).u8(static_cast<U32>(name.size()));
    b.bytes(std::vector<U8>(name.begin(), name.end()));
  });
}
