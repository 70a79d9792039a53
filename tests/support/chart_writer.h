// Writes chart files record by record from their byte layout: the start record with the
// presence mark, records of any type with the smallest (or a chosen) length-field size, links,
// deleted records, map headers, bodies with lengths and counts of the record's own size, and
// coordinate chains with the shortest opcode for each move. Used by tests, chartgen, the fuzz
// seeds and the benchmark; pinned against bytes written out by hand in tests/engine.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

// A record body whose inner lengths and counts have the record's length-field size.
class TEST_RecordBody {
 public:
  explicit TEST_RecordBody(U8 sizeBytes) : m_u8SizeBytes(sizeBytes) {}
  TEST_RecordBody& u8(U32 v);
  TEST_RecordBody& u16(U32 v);
  TEST_RecordBody& u32(U32 v);
  TEST_RecordBody& s32(S32 v) { return u32(static_cast<U32>(v)); }
  TEST_RecordBody& bytes(const std::vector<U8>& b);
  // A length or count of the record's size; one that does not fit marks the body as not fitting.
  TEST_RecordBody& sized(U64 n);
  TEST_RecordBody& attributes(const std::vector<U8>& data) { return sized(data.size()).bytes(data); }
  TEST_RecordBody& references(const std::vector<U32>& refs);
  // Offset of the next byte inside the body.
  size_t here() const { return m_data.size(); }

  U8 sizeBytes() const { return m_u8SizeBytes; }
  bool fits() const { return m_bFits; }
  const std::vector<U8>& data() const { return m_data; }

 private:
  U8 m_u8SizeBytes;
  bool m_bFits = true;
  std::vector<U8> m_data;
};

typedef std::function<void(TEST_RecordBody&)> TEST_BodyWriter;

struct TEST_MapHeader {
  U16 code = 0;
  S16 type = 0;
  S32 left = 0, bottom = 0, right = 0, top = 0;
  U16 title = 0, notes = 0;
  S32 resolutionX = 0, resolutionY = 0;
  U16 usage = 0, limitations = 0;
  S32 rangeUpper = 0, rangeLower = 0;
  U32 spatialData = 0;
  U32 firstLayer = 0;
};

class TEST_ChartWriter {
 public:
  std::vector<U8> bytes;

  size_t here() const { return bytes.size(); }
  // The record word and length, then the body. sizeCode -1 takes the smallest code (0, 1, 2)
  // whose length field holds the length and whose body's lengths and counts fit; 0-3 force
  // it (a body that does not fit its code is written anyway). Returns the record's offset;
  // bodyAt receives the offset of its first data byte.
  size_t record(U8 type, const TEST_BodyWriter& body, U16 flags = 0, int sizeCode = -1, bool valid = true,
                size_t* bodyAt = nullptr);
  // The file start: a type-1 record (word 0x8041, 2-byte length 4) holding the mark.
  size_t start(U32 mark = 0x081273ABu);
  // A type-0 record with a UINT32 target (also the end of a list: 0xFFFFFFFF).
  size_t link(U32 target, bool valid = true);
  // A map header record (type 17, 52 bytes).
  size_t mapHeader(const TEST_MapHeader& h);
  // An aerial-photo record (type 17): the 52-byte map header part with the extent, the
  // resolutions and the upper and lower zoom levels, no 16-byte items, the name (at most 255).
  size_t photo(S32 left, S32 bottom, S32 right, S32 top, U32 resX, U32 resY, S32 upper, S32 lower,
               const std::string& name);
  void put32(size_t at, U32 v);
  void pad(size_t n) { bytes.resize(bytes.size() + n, 0); }
};

// A chain: the first point as two UINT16, one opcode per move (repeated points dropped), then
// 0x00. Points must lie in 0..65535.
std::vector<U8> TEST_EncodeChain(const std::vector<std::pair<S32, S32>>& points);

// The value word of a valued point or sounding with the finest scale that holds v (tenths,
// units, tens, hundreds), rounded to nearest; false when no scale holds it.
bool TEST_bValueWord(double v, U16* word);
