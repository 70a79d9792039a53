/*
 * Turns bytes into base64 text and back by table lookup: an alphabet string for encoding, and its
 * inverse, built at compile time, for decoding and checking. Both conversions work out the result
 * size first, refuse one above H_MEMORY_MAX_BLOCK, then fill a new block group by group. The
 * decoder gives no sign of a foreign character, so BASE64_bIsBase64 has to run before it on text
 * of unknown origin.
 */
#include "board/util/base64.h"

#include <array>
#include <cstring>

#include "core/service/h_memory.h"

namespace {

const char s_cBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both marks lie above 63, so neither can be confused with a 6-bit value.
constexpr U8 s_kPad = 64;    // "="
constexpr U8 s_kOther = 65;  // any other code

constexpr std::array<U8, 256> s_makeDecodeTable(void) {
  std::array<U8, 256> table{};
  // Every code starts as foreign; the lines below then overwrite the 65 that have a meaning.
  for (U8& value : table) value = s_kOther;
  for (int i = 0; i < 26; i++) {
    table['A' + i] = static_cast<U8>(i);
    table['a' + i] = static_cast<U8>(26 + i);
  }
  for (int i = 0; i < 10; i++) table['0' + i] = static_cast<U8>(52 + i);
  table['+'] = 62;
  table['/'] = 63;
  table['='] = s_kPad;
  return table;
}

constexpr std::array<U8, 256> s_u8Base64Decode = s_makeDecodeTable();

// The cast keeps codes from 0x80 up from becoming a negative index where char is signed.
U8 s_u8Value(char c) { return s_u8Base64Decode[static_cast<unsigned char>(c)]; }

}  // namespace

char* BASE64_pcEncode(const U8* pu8Buffer, int nBufferLen) {
  if (pu8Buffer == nullptr || nBufferLen <= 0) return nullptr;
  U64 length = static_cast<U64>(nBufferLen);
  // 4 bytes give (4 + 2) / 3 * 4 + 1 = 9. The 64-bit sum cannot wrap, so the limit test sees the
  // true size.
  U64 size = (length + 2) / 3 * 4 + 1;
  if (size > H_MEMORY_MAX_BLOCK) return nullptr;
  char* text = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(size)));
  if (text == nullptr) return nullptr;
  char* out = text;
  U64 i = 0;
  for (; i + 3 <= length; i += 3) {
    U32 group = static_cast<U32>(pu8Buffer[i]) << 16 | static_cast<U32>(pu8Buffer[i + 1]) << 8 | pu8Buffer[i + 2];
    *out++ = s_cBase64Chars[(group >> 18) & 63];
    *out++ = s_cBase64Chars[(group >> 12) & 63];
    *out++ = s_cBase64Chars[(group >> 6) & 63];
    *out++ = s_cBase64Chars[group & 63];
  }
  // 0, 1 or 2 bytes are left. The single byte 0x4D gives the values 19 and 16, so the text is
  // "TQ==".
  U64 rest = length - i;
  if (rest > 0) {
    U32 group = static_cast<U32>(pu8Buffer[i]) << 16;
    if (rest == 2) group |= static_cast<U32>(pu8Buffer[i + 1]) << 8;
    *out++ = s_cBase64Chars[(group >> 18) & 63];
    *out++ = s_cBase64Chars[(group >> 12) & 63];
    *out++ = rest == 2 ? s_cBase64Chars[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
  return text;
}

U8* BASE64_pu8Decode(const char* pcInput, int* pnBufferLen) {
  if (pnBufferLen != nullptr) *pnBufferLen = 0;
  if (pcInput == nullptr) return nullptr;
  size_t length = strlen(pcInput);
  // Padding is not subtracted: "TQ==" reserves 3 bytes and reports 1.
  U64 size = (static_cast<U64>(length) + 3) / 4 * 3;
  if (size > H_MEMORY_MAX_BLOCK) return nullptr;
  U8* buffer = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(size)));
  if (buffer == nullptr) return nullptr;
  size_t written = 0;
  for (size_t at = 0; at < length; at += 4) {
    // A group cut off by the end of the text reads its missing characters as the
    // terminator's table value, never the bytes behind it.
    char c[4];
    U8 v[4];
    for (size_t k = 0; k < 4; k++) {
      bool present = at + k < length;
      c[k] = present ? pcInput[at + k] : '\0';
      v[k] = s_u8Value(c[k]);
    }
    size_t count = 3;
    // The tests run from the earliest gap to the latest, because the first missing character
    // decides how many bytes are complete.
    if (c[1] == '=' || at + 1 >= length) {
      count = 0;
    } else if (c[2] == '=' || at + 2 >= length) {
      count = 1;
    } else if (c[3] == '=') {
      count = 2;
    }
    // The casts drop the bits that belong to the byte before. "TWFu" has the values 19, 22, 5, 46
    // and gives 0x4D, 0x61, 0x6E.
    const U8 bytes[3] = {static_cast<U8>(v[0] << 2 | v[1] >> 4), static_cast<U8>(v[1] << 4 | v[2] >> 2),
                         static_cast<U8>(v[2] << 6 | v[3])};
    for (size_t k = 0; k < count; k++) buffer[written++] = bytes[k];
  }
  if (pnBufferLen != nullptr) *pnBufferLen = static_cast<int>(written);
  return buffer;
}

BOOLEAN BASE64_bIsBase64(const char* pcInput) {
  if (pcInput == nullptr) return FALSE;
  size_t length = strlen(pcInput);
  if (length % 4 != 0) return FALSE;
  bool padding = false;
  for (size_t i = 0; i < length; i++) {
    U8 value = s_u8Value(pcInput[i]);
    if (value == s_kOther) return FALSE;
    if (value == s_kPad) {
      if (i + 2 < length) return FALSE;
      padding = true;
    } else if (padding) {
      // Refuses data after padding, as in "TQ=A".
      return FALSE;
    }
  }
  return TRUE;
}
