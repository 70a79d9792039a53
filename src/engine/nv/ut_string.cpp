// The chart engine's string library, integer converter and number formatter.
#include "engine/nv/ut_string.h"

#include <cmath>

namespace {

// A byte of text as the engine compares it: a signed char.
SINT s_nSigned(char c) {
  return static_cast<SINT>(static_cast<SCHAR>(c));
}

char s_cLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Digits of the number formatter: an integer below 10^40 in ten groups of four decimal
// digits, least significant group first.
constexpr int kGroups = 10;
constexpr U32 kGroupBase = 10000;

struct Decimal {
  U32 group[kGroups + 1];  // one spare group: a carry into it means 10^40 or more
};

void s_vSetU64(Decimal* d, U64 v) {
  for (U32& g : d->group) {
    g = static_cast<U32>(v % kGroupBase);
    v /= kGroupBase;
  }
}

// d = d * 2; FALSE when the result no longer fits in ten groups.
bool s_bDouble(Decimal* d) {
  U32 carry = 0;
  for (U32& g : d->group) {
    const U32 v = g * 2 + carry;
    g = v % kGroupBase;
    carry = v / kGroupBase;
  }
  return carry == 0 && d->group[kGroups] == 0;
}

// The integer N of step 4 (|v| rounded half up) as decimal groups. FALSE when |v| is no
// number or N reaches 10^40. A double of 2^53 or more has no fraction, so only smaller values
// need rounding; larger ones are converted exactly from their mantissa and exponent.
bool s_bRoundedMagnitude(double v, Decimal* out) {
  if (!std::isfinite(v)) return false;
  v = std::fabs(v);
  if (v < 9007199254740992.0) {  // 2^53
    const double whole = std::floor(v);
    U64 n = static_cast<U64>(whole);
    if (v - whole >= 0.5) ++n;
    s_vSetU64(out, n);
    return true;
  }
  if (v >= 1e40) return false;
  int exponent = 0;
  const double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, 0.5 <= mantissa < 1
  s_vSetU64(out, static_cast<U64>(std::ldexp(mantissa, 53)));
  for (int i = 53; i < exponent; ++i) {
    if (!s_bDouble(out)) return false;
  }
  return true;
}

// Writes the decimal digits of d (at least minDigits of them, zeros in front) to text,
// most significant first; returns how many were written.
SINT s_nDigits(const Decimal& d, SINT minDigits, char* text) {
  char reversed[kGroups * 4];
  SINT n = 0;
  for (int i = 0; i < kGroups; ++i) {
    U32 g = d.group[i];
    for (int k = 0; k < 4; ++k) {
      reversed[n++] = static_cast<char>('0' + g % 10);
      g /= 10;
    }
  }
  while (n > 1 && n > minDigits && reversed[n - 1] == '0') --n;
  for (SINT i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
  return n;
}

bool s_bIsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

SINT ut_strlen(const char* s) {
  SINT n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

char* ut_strcpy(char* dst, const char* src) {
  SINT i = 0;
  do {
    dst[i] = src[i];
  } while (src[i++] != '\0');
  return dst;
}

char* ut_strncpy(char* dst, const char* src, SINT n) {
  if (n <= 0) return dst;
  SINT i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}

char* ut_strcat(char* dst, const char* src) {
  ut_strcpy(dst + ut_strlen(dst), src);
  return dst;
}

char* ut_strncat(char* dst, const char* src, SINT n) {
  if (n <= 0) return dst;
  ut_strncpy(dst + ut_strlen(dst), src, n);
  return dst;
}

SINT ut_strcmp(const char* a, const char* b) {
  SINT i = 0;
  while (a[i] != '\0' && a[i] == b[i]) ++i;
  return s_nSigned(a[i]) - s_nSigned(b[i]);
}

SINT ut_stricmp(const char* a, const char* b) {
  SINT i = 0;
  while (a[i] != '\0' && s_cLower(a[i]) == s_cLower(b[i])) ++i;
  return s_nSigned(s_cLower(a[i])) - s_nSigned(s_cLower(b[i]));
}

SINT ut_strnicmp(const char* a, const char* b, SINT n) {
  for (SINT i = 0; i < n; ++i) {
    const char ca = s_cLower(a[i]);
    const char cb = s_cLower(b[i]);
    if (ca != cb || ca == '\0') return s_nSigned(ca) - s_nSigned(cb);
  }
  return 0;
}

char* ut_itoa(S32 value, char* buffer, SINT base) {
  if (base != 10 && base != 2 && base != 16) return nullptr;
  SINT n = 0;
  U32 magnitude = static_cast<U32>(value);
  if (base == 10 && value < 0) {
    buffer[n++] = '-';
    magnitude = 0u - magnitude;
  }
  const SINT first = n;
  do {
    const U32 digit = magnitude % static_cast<U32>(base);
    buffer[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    magnitude /= static_cast<U32>(base);
  } while (magnitude != 0);
  buffer[n] = '\0';
  for (SINT i = first, j = n - 1; i < j; ++i, --j) {
    const char c = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = c;
  }
  return buffer;
}

SINT ut_sprintf(char* buffer, const char* format, FLOAT value) {
  SINT n = 0;
  while (format[n] != '\0' && format[n] != '%') {
    buffer[n] = format[n];
    ++n;
  }
  buffer[n] = '\0';
  if (format[n] != '%') return 0;

  // The four characters of the conversion, read one by one so that a format ending early
  // is never read past its terminator.
  const char* conv = format + n + 1;
  const char pad = conv[0];
  if (pad == '\0' || !s_bIsDigit(conv[1]) || conv[2] != '.' || !s_bIsDigit(conv[3])) return 0;
  const SINT width = conv[1] - '0';
  const SINT decimals = conv[3] - '0';

  double scale = 1.0;
  for (SINT i = 0; i < decimals; ++i) scale *= 10.0;
  const double v = value * scale;
  Decimal magnitude;
  if (!s_bRoundedMagnitude(v, &magnitude)) return 0;

  // Sign, digits and point, then padding in front of all three.
  char number[1 + kGroups * 4 + 1];
  SINT len = 0;
  if (v < 0.0) number[len++] = '-';
  char digits[kGroups * 4];
  const SINT nDigits = s_nDigits(magnitude, decimals + 1, digits);
  const SINT nWhole = nDigits - decimals;
  for (SINT i = 0; i < nWhole; ++i) number[len++] = digits[i];
  if (decimals > 0) {
    number[len++] = '.';
    for (SINT i = nWhole; i < nDigits; ++i) number[len++] = digits[i];
  }
  for (SINT i = len; i < width; ++i) buffer[n++] = pad;
  for (SINT i = 0; i < len; ++i) buffer[n++] = number[i];
  buffer[n] = '\0';
  return n;
}
