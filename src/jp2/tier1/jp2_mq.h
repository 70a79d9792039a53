// The entropy-decoding layer under the code-block decoder: the MQ arithmetic decoder with its
// probability state table and 19 contexts, the raw bit reader of the arithmetic-coding
// bypass, and the cutting of a code-block's gathered bytes into codeword segments.
//
// The code register C is held complemented in 64 bits, its upper 32 aligned with the interval
// register A (the 16-bit quantities of the arithmetic coder sit in the upper halves), the
// code bytes taken in ahead below them. Every
// segment is terminated in place by writing 0xFF 0xFF over the two bytes after it (they are
// saved and written back when the next segment opens), so that neither the decoder nor the
// raw reader ever reads past a segment: beyond it both receive 1-bits.
#pragma once

#include "base/types.h"

struct JP2_Memory;

// Probability states, entries of the expanded state table (two per state: MPS 0 and 1) and
// contexts: 0 run-length, 1-9 zero coding, 10-14 sign coding, 15-17 magnitude refinement,
// 18 uniform.
constexpr U32 JP2_MQ_NUM_STATES = 47;
constexpr U32 JP2_MQ_NUM_ENTRIES = 2 * JP2_MQ_NUM_STATES;
constexpr U32 JP2_MQ_NUM_CONTEXTS = 19;
constexpr U32 JP2_MQ_CONTEXT_RUN = 0;
constexpr U32 JP2_MQ_CONTEXT_UNIFORM = 18;

// The columns Qe, SWITCH, NLPS and NMPS of the arithmetic coder's probability table, and the
// initial state of every context.
extern const U32 pulJP2_MQ_Qe[JP2_MQ_NUM_STATES];
extern const S32 plJP2_MQ_Switch[JP2_MQ_NUM_STATES];
extern const S32 plJP2_MQ_Nlps[JP2_MQ_NUM_STATES];
extern const S32 plJP2_MQ_Nmps[JP2_MQ_NUM_STATES];
extern const U32 AC_Init_I[JP2_MQ_NUM_CONTEXTS];

// One entry of the expanded table: state i with MPS m is entry 2i + m. A context points at
// its entry, so that one decision changes state and MPS by following one pointer.
struct JP2_MQ_State {
  U32 mps;                    // 0 or 1
  U32 qe;                     // Qe << 16
  const JP2_MQ_State* nmps;   // after an MPS renormalisation: state NMPS, same MPS
  const JP2_MQ_State* nlps;   // after an LPS: state NLPS, MPS exchanged when SWITCH is 1
};

struct JP2_MQ_Decoder {
  U32 a;                 // interval register, 0x80000000 after initialisation
  U64 c;                 // code register, complemented, A's bits in the upper 32
  U32 ct;                // bits taken in below C's upper 48 (raw mode: bits left in the byte)
  U8* position;          // next byte to take in (raw mode: the current byte)
  U8* segment_end;       // where the open segment ends; 0xFF 0xFF lie there
  U8 saved[2];           // the two bytes that terminator replaced
  const JP2_MQ_State** contexts;  // JP2_MQ_NUM_CONTEXTS entries, in the decoder's own block
};

// The segment-length cursor: the next codeword segment length of a code-block, and the end
// of its entries. A segment opened at the end is empty.
struct JP2_MQ_Segment_Cursor {
  const U32* next;
  const U32* end;
};

// Fills the JP2_MQ_NUM_ENTRIES entries of table. 0.
int JP2_MQ_Build_States_Look_Up_Table(JP2_MQ_State* table);

// A decoder on code_buffer (its first byte is the leading 0 of the code buffer) with every
// context at its initial entry; position and segment end lie on the byte after the leading
// 0, and the two bytes there are saved. One allocation. 0, or -1 (*decoder then null).
int JP2_MQ_Decoder_New(JP2_MQ_Decoder** decoder, JP2_Memory* memory, const JP2_MQ_State* table, U8* code_buffer);
// The same in the caller's record, its contexts in the caller's JP2_MQ_NUM_CONTEXTS entries
// (the code-block decoder keeps both on its stack). 0.
int JP2_MQ_Decoder_Start(JP2_MQ_Decoder* decoder, const JP2_MQ_State** contexts, const JP2_MQ_State* table,
                         U8* code_buffer);
// Frees the decoder and clears *decoder; the free callback's result.
int JP2_MQ_Decoder_Delete(JP2_MQ_Decoder** decoder, JP2_Memory* memory);
// Every context back at its initial entry. 0.
int JP2_MQ_Decoder_Reset_States(JP2_MQ_Decoder* decoder, const JP2_MQ_State* table);

// Opens the next codeword segment as an arithmetic-coded one: takes its length L from the
// cursor (0 past the end of the entries), gives it min(L, bytes left) bytes and lowers the
// bytes left by L (they may become negative); terminates it and initialises the registers.
// 0.
int JP2_MQ_Decoder_Init_J(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, S64* bytes_left);
// Opens the next codeword segment as a raw one (the same cutting, then CT 8 with the position
// on the segment's first byte). 0.
int _JP2_MQ_Decoder_Init_Raw(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, S64* bytes_left);
// Before pass pass (0 the first clean-up pass) of a code-block with the arithmetic-coding
// bypass, without and with termination on each pass: opens a segment when the pass begins
// one. 1 when the pass is decoded raw, 0 when it uses the arithmetic decoder.
int JP2_MQ_Decoder_Prepare_Bypass(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, U32 pass,
                                  S64* bytes_left);
int JP2_MQ_Decoder_Prepare_All_Term_Bypass(JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor, U32 pass,
                                           S64* bytes_left);

// Takes in code bytes below the bits of C not yet shifted into its upper half until fewer
// than eight would fit, as the standard takes them one at a time: after 0xFF a byte below
// 0x90 brings 7 bits, a byte of 0x90 or more is a marker at which the position stays and
// 1-bits are fed. ct counts the bits below the upper 48 that are taken in (at most 40).
inline void JP2_MQ_Fill(U64& c, U32& ct, U8*& position) {
  while (ct <= 32) {
    U32 next = *position;
    if (position[-1] == 0xFF) {
      if (next < 0x90) {
        // The stuffed bit is 0 in a sound stream; the sum keeps the 32-bit register's wrap
        // for the others.
        c += static_cast<U64>(static_cast<S64>(static_cast<S32>(0xFE00u - (next << 9)))) << (32 - ct);
        ct += 7;
        position++;
      } else {
        ct += 8;
      }
    } else {
      c += static_cast<U64>(0xFFu - next) << (40 - ct);
      ct += 8;
      position++;
    }
  }
}

// JP2_MQ_Fill on values, out of line: the decisions of code that holds two decoders' registers
// take their bytes in through it, which keeps that code small.
struct JP2_MQ_Input {
  U64 c;
  U32 ct;
  U8* position;
};
JP2_MQ_Input JP2_MQ_Fill_Out_Of_Line(U64 c, U32 ct, U8* position);

// One decision with the context *context, on registers held by the caller (the passes keep
// them in locals). The renormalisation shifts A left until its top bit is set, in one step
// from its leading zeros, taking in bytes when C has fewer bits left below its upper half.
template <bool FILL_OUT_OF_LINE = false>
[[gnu::always_inline]] inline U32 JP2_MQ_Decode(const JP2_MQ_State** context, U32& a, U64& c, U32& ct, U8*& position) {
  const JP2_MQ_State* entry = *context;
  U32 qe = entry->qe;
  a -= qe;
  U32 high = static_cast<U32>(c >> 32);
  // The common decision: the code in the lower sub-interval and A still at least 0x80000000.
  // Both conditions are taken in one test (the sign of the OR of the two differences), so that
  // the branch is as predictable as the renormalisation: a branch on the sub-interval alone
  // goes either way at random in contexts near even odds.
  S64 room = (static_cast<S64>(a) - 0x80000000ll) | (static_cast<S64>(a) - 1 - static_cast<S64>(high));
  if (room >= 0) return entry->mps;
  // upper: the code lies in the upper sub-interval, Qe's place after the exchange.
  bool upper = high >= a;
  // A renormalisation follows. The conditional exchange makes the decision the less probable
  // symbol when the sub-interval taken is the smaller one; taken without branches, since
  // either way is about as likely.
  bool lps = upper != (a < qe);
  // (By masks: a conditional here becomes a branch on the sub-interval.)
  U32 take = 0u - static_cast<U32>(upper);
  c -= (static_cast<U64>(a) << 32) & (static_cast<U64>(take) << 32);
  a = (a & ~take) | (qe & take);
  U32 decision = entry->mps ^ static_cast<U32>(lps);
  *context = lps ? entry->nlps : entry->nmps;
  U32 shift = static_cast<U32>(__builtin_clz(a));
  if (ct < shift) {
    if constexpr (FILL_OUT_OF_LINE) {
      JP2_MQ_Input input = JP2_MQ_Fill_Out_Of_Line(c, ct, position);
      c = input.c;
      ct = input.ct;
      position = input.position;
    } else {
      JP2_MQ_Fill(c, ct, position);
    }
  }
  a <<= shift;
  c <<= shift;
  ct -= shift;
  return decision;
}

// One raw bit: the bits of the current byte from the most significant; after a 0xFF the
// stuffed bit of the next byte is skipped, and a 0xFF followed by 0x90 or more is read
// again and again (1-bits).
inline U32 JP2_MQ_Raw_Bit(U32& ct, U8*& position) {
  if (ct == 0) {
    if (position[0] == 0xFF) {
      if (position[1] < 0x90) {
        position++;
        ct = 7;
      } else {
        ct = 8;
      }
    } else {
      position++;
      ct = 8;
    }
  }
  ct--;
  return (static_cast<U32>(*position) >> ct) & 1u;
}
