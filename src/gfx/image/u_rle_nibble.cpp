/*
 * Packs and unpacks sequences of 4-bit values with a marker-based run-length code. Decoding goes
 * through a cursor that U_RLE_NIBBLE_vInit must set up first; U_RLE_NIBBLE_u8GetNext then hands
 * out one value per call, and the verifier and the decompressor are loops around it. The
 * compressor picks the marker from the input's own statistics and writes through NibbleWriter,
 * which stops it once nothing is gained. Coder and decoder must agree on the count limits 3 and 8.
 */
#include "gfx/image/u_rle_nibble.h"

namespace {

U8 s_u8ReadNibble(NIBBLE_RLE_STATE* pState) {
  U8 u8Byte = *pState->pu8Data;
  if (pState->bHighNibble) {
    pState->bHighNibble = FALSE;
    return static_cast<U8>(u8Byte >> 4);
  }
  pState->bHighNibble = TRUE;
  // The cursor leaves a byte only after its low nibble, and the next byte is not read until a
  // value is asked for.
  pState->pu8Data++;
  return static_cast<U8>(u8Byte & 0x0F);
}

// Nibble i of a byte sequence, high nibble first.
U8 s_u8NibbleAt(const U8* pu8Bytes, long i) {
  U8 u8Byte = pu8Bytes[i / 2];
  return static_cast<U8>((i % 2 == 0) ? (u8Byte >> 4) : (u8Byte & 0x0F));
}

// Writes the code nibble by nibble and gives up as soon as it is as long as the input.
class NibbleWriter {
 public:
  NibbleWriter(U8* pu8Out, long nLimit) : m_pu8Out(pu8Out), m_nLimit(nLimit) {}

  // FALSE when the code has reached the limit.
  bool put(U8 u8Nibble) {
    // Just one half of the byte is replaced, so the output buffer needs no clearing beforehand.
    U8* p = m_pu8Out + m_nCount / 2;
    if (m_nCount % 2 == 0) {
      *p = static_cast<U8>((*p & 0x0F) | (u8Nibble << 4));
    } else {
      *p = static_cast<U8>((*p & 0xF0) | (u8Nibble & 0x0F));
    }
    m_nCount++;
    // Fails on the nibble that makes the code as long as the input, which also keeps writes inside
    // nLength bytes: a one-byte input has limit 2 and fails at the second nibble.
    return m_nCount < m_nLimit;
  }
  long count() const { return m_nCount; }

 private:
  U8* m_pu8Out;
  long m_nLimit;
  long m_nCount = 0;
};

}  // namespace

void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data) {
  pState->pu8Data = pu8Data;
  pState->u8Marker = static_cast<U8>(pu8Data[0] >> 4);
  pState->bHighNibble = FALSE;
  pState->u8Nibble = 0;
  pState->nRepeat = 0;
}

U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState) {
  if (pState->nRepeat > 0) {
    pState->nRepeat--;
    return pState->u8Nibble;
  }
  U8 u8Value = s_u8ReadNibble(pState);
  if (u8Value != pState->u8Marker) {
    pState->u8Nibble = u8Value;
    return u8Value;
  }
  int nCount = s_u8ReadNibble(pState);
  // Nibbles 9 and 3 after the marker give (9 - 8) x 16 + 3 = 19, that is 20 copies.
  if (nCount >= 8) nCount = (nCount - 8) * 16 + s_u8ReadNibble(pState);
  // This call returns the first copy itself, so the count, one less than the copies, is exactly
  // what is still owed.
  pState->nRepeat = nCount;
  pState->u8Nibble = (nCount < 3) ? pState->u8Marker : s_u8ReadNibble(pState);
  return pState->u8Nibble;
}

int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength) {
  // The marker is the least frequent value, the lowest one on a tie.
  long alCount[16] = {};
  long nNibbles = (nLength > 0) ? 2L * nLength : 0;
  for (long i = 0; i < nNibbles; i++) alCount[s_u8NibbleAt(pu8Long, i)]++;
  U8 u8Marker = 0;
  for (U8 v = 1; v < 16; v++) {
    if (alCount[v] < alCount[u8Marker]) u8Marker = v;
  }
  // Stored directly so that an empty input still yields its marker; the writer puts the same
  // nibble again below.
  pu8Short[0] = static_cast<U8>((pu8Short[0] & 0x0F) | (u8Marker << 4));
  if (nLength <= 0) return 1;

  NibbleWriter writer(pu8Short, nNibbles);
  if (!writer.put(u8Marker)) return -1;
  for (long i = 0; i < nNibbles;) {
    U8 u8Value = s_u8NibbleAt(pu8Long, i);
    // Stops at 128 because the largest count, 127, is coded as 15 and 15; a longer run continues
    // as a new code.
    long nRun = 1;
    while (nRun < 128 && i + nRun < nNibbles && s_u8NibbleAt(pu8Long, i + nRun) == u8Value) nRun++;
    i += nRun;
    // Up to three plain values cost no more written out than as marker, count and value. The
    // marker value itself must be coded even when single, or the decoder would take it for the
    // start of a code.
    if (nRun < 4 && u8Value != u8Marker) {
      for (long k = 0; k < nRun; k++) {
        if (!writer.put(u8Value)) return -1;
      }
      continue;
    }
    long nCount = nRun - 1;
    if (!writer.put(u8Marker)) return -1;
    if (nCount < 8) {
      if (!writer.put(static_cast<U8>(nCount))) return -1;
    } else {
      if (!writer.put(static_cast<U8>(8 + (nCount >> 4)))) return -1;
      if (!writer.put(static_cast<U8>(nCount & 15))) return -1;
    }
    // Counts 0 to 2 carry no value nibble, as the decoder then supplies the marker.
    if (nRun >= 4 && !writer.put(u8Value)) return -1;
  }
  return static_cast<int>((writer.count() + 1) / 2);
}

BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength) {
  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, pu8Short);
  long nNibbles = (nLength > 0) ? 2L * nLength : 0;
  // Compares just the values asked for, so code bytes beyond them go unnoticed.
  for (long i = 0; i < nNibbles; i++) {
    if (U_RLE_NIBBLE_u8GetNext(&state) != s_u8NibbleAt(pu8Long, i)) return FALSE;
  }
  return TRUE;
}

void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength) {
  if (nLength <= 0) return;
  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, pu8Short);
  for (int i = 0; i < nLength; i++) {
    // Two separate statements fix the order of the reads; within one expression C++ would not
    // guarantee the high value first.
    U8 u8High = U_RLE_NIBBLE_u8GetNext(&state);
    U8 u8Low = U_RLE_NIBBLE_u8GetNext(&state);
    pu8Long[i] = static_cast<U8>((u8High << 4) | u8Low);
  }
}
