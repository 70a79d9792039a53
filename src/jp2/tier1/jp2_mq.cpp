// The MQ decoder and codeword segments.
#include "jp2/tier1/jp2_mq.h"

#include <algorithm>
#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"

const U32 pulJP2_MQ_Qe[JP2_MQ_NUM_STATES] = {
    0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
    0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
    0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
    0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};

const S32 plJP2_MQ_Switch[JP2_MQ_NUM_STATES] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

const S32 plJP2_MQ_Nlps[JP2_MQ_NUM_STATES] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                                              15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                              30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};

const S32 plJP2_MQ_Nmps[JP2_MQ_NUM_STATES] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                              33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};

// Run-length context in state 3, the zero-coding context of an empty neighbourhood in state 4,
// the uniform context in state 46, all others in state 0.
const U32 AC_Init_I[JP2_MQ_NUM_CONTEXTS] = {3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 46};

namespace {

// Cuts the next segment out of the code buffer: the terminator of the previous segment is
// taken back, the new one gets min(L, bytes left) bytes and is terminated by 0xFF 0xFF, and
// the byte before it is cleared. Returns the segment's first byte.
U8* s_cut(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, S64* bytes_left) {
  U64 length = 0;
  if (cursor->next < cursor->end) length = *cursor->next++;
  S64 left = *bytes_left;
  U64 taken = left <= 0 ? 0 : std::min<U64>(length, static_cast<U64>(left));
  *bytes_left = left - static_cast<S64>(length);
  U8* start = decoder->segment_end;
  start[0] = decoder->saved[0];
  start[1] = decoder->saved[1];
  U8* end = start + taken;
  decoder->saved[0] = end[0];
  decoder->saved[1] = end[1];
  end[0] = 0xFF;
  end[1] = 0xFF;
  decoder->segment_end = end;
  start[-1] = 0;
  return start;
}

}  // namespace

[[gnu::noinline]] JP2_MQ_Input JP2_MQ_Fill_Out_Of_Line(U64 c, U32 ct, U8* position) {
  JP2_MQ_Fill(c, ct, position);
  return {c, ct, position};
}

int JP2_MQ_Build_States_Look_Up_Table(JP2_MQ_State* table) {
  for (U32 i = 0; i < JP2_MQ_NUM_STATES; i++) {
    for (U32 mps = 0; mps < 2; mps++) {
      JP2_MQ_State& entry = table[2 * i + mps];
      entry.mps = mps;
      entry.qe = pulJP2_MQ_Qe[i] << 16;
      entry.nmps = &table[2 * plJP2_MQ_Nmps[i] + mps];
      entry.nlps = &table[2 * plJP2_MQ_Nlps[i] + (plJP2_MQ_Switch[i] ? 1 - mps : mps)];
    }
  }
  return JP2_OK;
}

int JP2_MQ_Decoder_New(JP2_MQ_Decoder** decoder, JP2_Memory* memory, const JP2_MQ_State* table, U8* code_buffer) {
  *decoder = nullptr;
  U64 record = sizeof(JP2_MQ_Decoder);
  JP2_Memory_Align(&record);
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, record + JP2_MQ_NUM_CONTEXTS * sizeof(JP2_MQ_State*)));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_MQ_Decoder* created = reinterpret_cast<JP2_MQ_Decoder*>(block);
  JP2_MQ_Decoder_Start(created, reinterpret_cast<const JP2_MQ_State**>(block + record), table, code_buffer);
  *decoder = created;
  return JP2_OK;
}

int JP2_MQ_Decoder_Start(JP2_MQ_Decoder* decoder, const JP2_MQ_State** contexts, const JP2_MQ_State* table,
                         U8* code_buffer) {
  new (decoder) JP2_MQ_Decoder{};
  decoder->contexts = contexts;
  decoder->position = code_buffer + 1;
  decoder->segment_end = code_buffer + 1;
  decoder->saved[0] = code_buffer[1];
  decoder->saved[1] = code_buffer[2];
  return JP2_MQ_Decoder_Reset_States(decoder, table);
}

int JP2_MQ_Decoder_Delete(JP2_MQ_Decoder** decoder, JP2_Memory* memory) { return JP2_Memory_Free(memory, decoder); }

int JP2_MQ_Decoder_Reset_States(JP2_MQ_Decoder* decoder, const JP2_MQ_State* table) {
  for (U32 i = 0; i < JP2_MQ_NUM_CONTEXTS; i++) decoder->contexts[i] = &table[2 * AC_Init_I[i]];
  return JP2_OK;
}

int JP2_MQ_Decoder_Init_J(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, S64* bytes_left) {
  U8* start = s_cut(decoder, cursor, bytes_left);
  U32 b0 = start[0], b1 = start[1];
  U32 c = (0xFF - b0) << 16;
  U8* position = start + 1;
  if (b0 == 0xFF && b1 > 0x8F) {
    // A marker: the position stays on it and 1-bits follow.
    decoder->ct = 1;
  } else if (b0 == 0xFF) {
    c += (0x7F - b1) << 9;
    position++;
    decoder->ct = 0;
  } else {
    c += (0xFF - b1) << 8;
    position++;
    decoder->ct = 1;
  }
  decoder->c = static_cast<U64>(c << 7) << 32;
  decoder->a = 0x80000000u;
  decoder->position = position;
  return JP2_OK;
}

int _JP2_MQ_Decoder_Init_Raw(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, S64* bytes_left) {
  decoder->position = s_cut(decoder, cursor, bytes_left);
  decoder->ct = 8;
  return JP2_OK;
}

int JP2_MQ_Decoder_Prepare_Bypass(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, U32 pass,
                                  S64* bytes_left) {
  // The first ten passes form one arithmetic-coded segment; from pass 10 on, each
  // significance pass opens a raw segment that its refinement pass continues, and each
  // clean-up pass an arithmetic-coded one.
  if (pass == 0) return JP2_MQ_Decoder_Init_J(decoder, cursor, bytes_left);
  if (pass < 10) return 0;
  switch ((pass - 10) % 3) {
    case 0:
      _JP2_MQ_Decoder_Init_Raw(decoder, cursor, bytes_left);
      return 1;
    case 1:
      return 1;
    default:
      JP2_MQ_Decoder_Init_J(decoder, cursor, bytes_left);
      return 0;
  }
}

int JP2_MQ_Decoder_Prepare_All_Term_Bypass(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, U32 pass,
                                           S64* bytes_left) {
  // Every pass is a segment of its own; from pass 10 on only the clean-up passes are
  // arithmetic-coded.
  if (pass < 10 || (pass - 10) % 3 == 2) {
    JP2_MQ_Decoder_Init_J(decoder, cursor, bytes_left);
    return 0;
  }
  _JP2_MQ_Decoder_Init_Raw(decoder, cursor, bytes_left);
  return 1;
}
