// Hand-written fragments of chart files shared by the chart reader's tests.
#pragma once

#include "support/chart_bytes.h"

// The file start: a type-1 record (word 0x8041, 2-byte length 4) holding the presence mark.
inline TEST_ChartBytes TEST_ChartStart(U32 mark = 0x081273ABu) {
  TEST_ChartBytes b;
  b.raw({0x41, 0x80, 0x04, 0x00}).u32(mark);
  return b;
}

struct TEST_MapHeaderFields {
  S32 left = 0, bottom = 0, right = 0, top = 0;
  S32 resX = 0, resY = 0;
  U32 firstLayer = 0;
  U16 code = 0;
  S16 type = 0;
};

// A map header record (type 17, 2-byte length 52) appended field by field.
inline void TEST_AppendMapHeader(TEST_ChartBytes& b, const TEST_MapHeaderFields& h) {
  b.u16(0x8051).u16(52);
  b.u16(h.code).u16(static_cast<U16>(h.type));
  b.s32(h.left).s32(h.bottom).s32(h.right).s32(h.top);
  b.u16(0).u16(0);                // title, notes
  b.s32(h.resX).s32(h.resY);
  b.u16(0).u16(0);                // intended usage, usage limitations
  b.s32(0).s32(0);                // range upper, lower
  b.u32(0);                       // spatial data record
  b.u32(h.firstLayer);
}

// A link record (type 0, 1-byte length 4) to an offset; valid unless told otherwise.
inline void TEST_AppendLink(TEST_ChartBytes& b, U32 target, bool valid = true) {
  b.u16(valid ? 0x8000 : 0x0000).u8(4).u32(target);
}

// A layer list at offset 0 (one layer record of the code, 22 bytes, then the end link) whose
// features start at offset 29.
inline TEST_ChartBytes TEST_OneLayerAt29(U8 code = 60) {
  TEST_ChartBytes b;
  b.u16(0x8012).u8(19).u8(code).u16(0).u32(29).u32(0).s32(0).s32(0);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  return b;
}
