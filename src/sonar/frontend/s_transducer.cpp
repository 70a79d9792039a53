/*
 * Answers what a transducer can do by combining a constant table of beam bits with one mask per
 * sonar source, and holds the few values that change at run time. Lookups by a caller's transducer
 * number go through s_row, which turns an unknown number into row 0; the frequency label then
 * turns the masked bits into text. A second group of queries takes no number and compares values
 * fetched from the database with fixed lists. The selected transducers and the maximum depth are
 * separate atomics, so a reader gets each value whole, but not the set as one snapshot.
 */
#include "sonar/frontend/s_transducer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/service/log_me.h"
#include "gfx/text/u_wstring.h"

namespace {

// A name in every language: the English text until translations exist, in each language's
// text form (16-bit in the 16-bit languages, as the menus read it there).
#define NAME_TABLE(id, text) const char* const id[TRANSDUCER_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS(text)
// The header spells the language count as a literal 27. If the database gains a language and the
// header does not follow, the build stops here.
static_assert(TRANSDUCER_LANGUAGES == DB_LANGUAGE_COUNT);
NAME_TABLE(s_asUnknown, "Unknown");
NAME_TABLE(s_asDual83, "Dual Beam 200/83 kHz");
NAME_TABLE(s_asDual83Si, "Dual Beam 200/83 kHz with 455 kHz Imaging");
NAME_TABLE(s_asDual83Tri, "Dual Beam 200/83 kHz with 455 kHz Beam");
NAME_TABLE(s_asDual50, "Dual Beam 200/50 kHz");
NAME_TABLE(s_asDual50Si, "Dual Beam 200/50 kHz with 455/262 kHz Imaging");
NAME_TABLE(s_as83Single, "83 kHz with 455 kHz Beam");
NAME_TABLE(s_asSingle200, "Single Beam 200 kHz");
NAME_TABLE(s_asDual50Hp, "Dual Beam 200/50 kHz High Power");
NAME_TABLE(s_asSi800, "Side-Looking Imaging 455/800 kHz");
NAME_TABLE(s_asDual83Hs, "Dual Beam 200/83 kHz High Speed");
NAME_TABLE(s_asDi200, "Down-Looking Imaging 455/800 kHz with 200 kHz");
NAME_TABLE(s_as360, "360 Imaging");
NAME_TABLE(s_asDi83, "Down-Looking Imaging 455/800 kHz with 200/83 kHz");
NAME_TABLE(s_asDi50, "Down-Looking Imaging 455/800 kHz with 200/50 kHz");
NAME_TABLE(s_asChirp50, "CHIRP 40-60 kHz");
NAME_TABLE(s_asChirp83, "CHIRP 70-90 kHz");
NAME_TABLE(s_asChirp200, "CHIRP 190-210 kHz");
NAME_TABLE(s_asChirp50200, "CHIRP 40-60/190-210 kHz");
NAME_TABLE(s_asChirp5083, "CHIRP 40-60/70-90 kHz");
NAME_TABLE(s_asChirp83200, "CHIRP 70-90/190-210 kHz");
NAME_TABLE(s_asSi455Dual50, "Side-Looking Imaging 455 kHz with 200/50 kHz");
NAME_TABLE(s_asMega83, "Imaging 455/800/1210 kHz with 200/83 kHz");
NAME_TABLE(s_asChirpFull, "CHIRP 140-240 kHz");
NAME_TABLE(s_asChirpDiFull, "CHIRP 140-240 kHz with Down-Looking Imaging 1210/800/455 kHz");
NAME_TABLE(s_asChirpAllFull, "CHIRP 140-240 kHz with Imaging 455/800/1210 kHz");
NAME_TABLE(s_asChirpDi1210, "CHIRP 140-240 kHz with Down-Looking Imaging 1210/455 kHz");
NAME_TABLE(s_asChirpSi1210, "CHIRP 140-240 kHz with Side-Looking Imaging 1210/455 kHz");
#undef NAME_TABLE

// pFrequencies is a const U8*, to which a string literal does not convert by itself, hence the
// cast around each label.
#define F(text) reinterpret_cast<const U8*>(text)

// One bit is one beam, and a mask cuts one source's beams out of a row. The masks do not overlap:
// row 26, 0x6CF06C63, gives 0x3 for 2D, 0x60 for CHIRP, 0x00700000 for down-looking and 0x2C00 for
// side-looking.
constexpr U32 MASK_2D = 0x0000000F;
constexpr U32 MASK_CHIRP = 0x000000F0;
constexpr U32 MASK_TRANSDUCER2_IMAGING = 0x00000100;
constexpr U32 MASK_SI = 0x00003C00;
constexpr U32 MASK_DI = 0x00700000;
constexpr U32 MASK_360 = 0x01000000;
constexpr U32 MASK_CHIRP_DI = 0x60800000;
constexpr U32 MASK_CHIRP_SI = 0x1C004000;
// These two repeat the beams of rows 15 and 16; a change to either row has to be made here as
// well.
constexpr U32 BEAMS_DEFAULT_TRANSDUCER = 0x603000C9;
constexpr U32 BEAMS_360_TRANSDUCER = 0x01000400;

// Slot 0 is the 2D transducer, as S_TRANSDUCER_vSet2DTransducer shows. The accessors refuse an
// index of 3 or more.
std::atomic<U8> s_u8CurrentSelectedTransducer[3] = {0, 0, 0};
std::atomic<float> s_fMaximumDepthRangeMetres{200.0f};

// A U8 can hold numbers up to 255, so the index is checked here, once, for the lookups that use
// it.
const TRANSDUCER_SPECIFICS& s_row(U32 t) { return s_sTransducerSpecifics[t < TRANSDUCER_ROWS ? t : 0]; }

bool s_bIn(U32 value, std::initializer_list<U32> set) {
  for (U32 v : set) {
    if (v == value) return true;
  }
  return false;
}

bool s_bFetch(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE;
}

// Appends "/" and text (or text alone) to a bounded buffer.
void s_vJoin(char* buffer, size_t size, const char* text) {
  size_t used = strlen(buffer);
  // A full buffer is left as it is. Past this check at least one character fits, and snprintf cuts
  // longer text and still terminates it.
  if (used >= size - 1) return;
  snprintf(buffer + used, size - used, "%s%s", used > 0 ? "/" : "", text);
}

// The longest label, with all eight 2D and CHIRP bits set, is "50/83/200/455/Low/Med/High/High
// (455 kHz)": 41 characters and the terminator.
constexpr size_t LABEL_BYTES = 64;
thread_local char s_acLabel[LABEL_BYTES];

}  // namespace

// A row's position must equal its number, since lookups index by it and
// S_TRANSDUCER_u8GetTransducerByCapability returns the index. In the last column bit n stands for
// source n, the numbering S_TRANSDUCER_u32GetElementBit uses: 0x3 in row 15 is 2D and
// down-looking, 0xC in row 16 is side-looking and 360.
const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[TRANSDUCER_ROWS] = {
    {0, F(""), s_asUnknown, 0x00000000, 0x0},
    {1, F("200/83"), s_asDual83, 0x00000063, 0x1},
    {2, F("200/83 455"), s_asDual83Tri, 0x00000163, 0x7},
    {3, F("200/83 455"), s_asDual83Tri, 0x00000263, 0x5},
    {4, F("200/50"), s_asDual50, 0x00000055, 0x1},
    {5, F("200/50 262/455"), s_asDual50Si, 0x00001455, 0x5},
    {6, F("83 455"), s_as83Single, 0x00010022, 0x0},
    {7, F("200"), s_asSingle200, 0x00000041, 0x1},
    {8, F("200/50"), s_asDual50Hp, 0x00000055, 0x1},
    {9, F("200/83 455"), s_asDual83Si, 0x04000463, 0x5},
    {10, F("200/83 455/800"), s_asSi800, 0x0C000C63, 0x5},
    {11, F("200/83"), s_asDual83Hs, 0x00000063, 0x1},
    {12, F("200/83"), s_asUnknown, 0x00000063, 0x1},
    {13, F("200/83"), s_asUnknown, 0x00000063, 0x1},
    {14, F("200/50"), s_asUnknown, 0x00000055, 0x1},
    {15, F("455/200 800/455"), s_asDi200, 0x603000C9, 0x3},
    {16, F("455"), s_as360, 0x01000400, 0xC},
    {17, F("83/200 800/455"), s_asDi83, 0x60300063, 0x3},
    {18, F("50/200 800/455"), s_asDi50, 0x60300055, 0x3},
    {19, F("40-60"), s_asChirp50, 0x00000014, 0x1},
    {20, F("70-90"), s_asChirp83, 0x00000022, 0x1},
    {21, F("190-210"), s_asChirp200, 0x00000041, 0x1},
    {22, F("40-60 190-210"), s_asChirp50200, 0x00000055, 0x1},
    {23, F("40-60 70-90"), s_asChirp5083, 0x00000036, 0x1},
    {24, F("70-90 190-210"), s_asChirp83200, 0x00000063, 0x1},
    {25, F("200/50 455"), s_asSi455Dual50, 0x04001455, 0x5},
    {26, F("200/83 455/800/1210"), s_asMega83, 0x6CF06C63, 0x7},
    {27, F("140-240"), s_asChirpFull, 0x00000041, 0x1},
    {28, F("140-240 1210/800/455"), s_asChirpDiFull, 0x60F00041, 0x3},
    {29, F("140-240"), s_asChirpFull, 0x00000041, 0x1},
    {30, F("140-240 1210/800/455"), s_asChirpDiFull, 0x60F00041, 0x3},
    {31, F("140-240 455/800/1210"), s_asChirpAllFull, 0x6CF06C41, 0x7},
    {32, F(""), s_asUnknown, 0x00000000, 0x0},
    {33, F("140-240 1210/455"), s_asChirpDi1210, 0x40E00041, 0x3},
    {34, F("140-240 1210/455"), s_asChirpSi1210, 0x04006441, 0x5},
    {35, F("140-240 1210/800/455"), s_asChirpDiFull, 0x60F00041, 0x3},
};
#undef F

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer) { return s_row(u8Transducer).u32BeamsSupported; }

U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType) {
  U32 beams = s_row(u8Transducer).u32BeamsSupported;
  // Transducer 2 has its imaging beam at bit 8, outside both imaging masks, so down-looking and
  // side-looking both answer with that bit. For the others the source's own mask applies:
  // transducer 15 down-looking gives 0x603000C9 & 0x00700000 = 0x00300000.
  bool t2 = u8Transducer == 2;
  switch (u16SourceType) {
    case SONAR_SOURCE_2D:
      return beams & MASK_2D;
    case SONAR_SOURCE_DI:
      return beams & (t2 ? MASK_TRANSDUCER2_IMAGING : MASK_DI);
    case SONAR_SOURCE_SI:
      return beams & (t2 ? MASK_TRANSDUCER2_IMAGING : MASK_SI);
    case SONAR_SOURCE_360:
      return beams & MASK_360;
    case SONAR_SOURCE_CHIRP:
      return beams & MASK_CHIRP;
    case SONAR_SOURCE_CHIRP_DI:
      return beams & MASK_CHIRP_DI;
    case SONAR_SOURCE_CHIRP_SI:
      return beams & MASK_CHIRP_SI;
    default:
      // An unlisted source gets the whole beam set, not an empty one.
      return beams;
  }
}

U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer) { return s_row(u8Transducer).u32SonarSources; }

// The union of all rows, as each has a name; a row with a null pString would be left out. With the
// present table the result is 0x6DF17FFF.
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void) {
  U32 beams = BEAMS_DEFAULT_TRANSDUCER | BEAMS_360_TRANSDUCER;
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics) {
    if (row.pString != nullptr) beams |= row.u32BeamsSupported;
  }
  return beams;
}

U32 S_TRANSDUCER_u32GetLocalBeamsSupportedByModel(void) {
  U32 beams = BEAMS_DEFAULT_TRANSDUCER;
  // With the default transducer 15 these are the numbers S_TRANSDUCER_bIsSupportedTransducer
  // accepts, except 16, so the 360 beam is not among the local ones. The result is 0x603000FF.
  for (U32 t : {17u, 18u, 4u, 1u, 0u}) {
    if (s_sTransducerSpecifics[t].pString != nullptr) beams |= s_sTransducerSpecifics[t].u32BeamsSupported;
  }
  return beams;
}

U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer) {
  if (u8Transducer >= TRANSDUCER_ROWS) return 0;
  return s_row(u8Transducer).u32BeamsSupported & S_TRANSDUCER_u32GetBeamsSupportedByModel();
}

U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability) {
  // The whole beam set must match, and the first row wins where several share it: 0x41 gives 7,
  // although 21, 27 and 29 have the same beams. The search skips row 0, so a capability of 0 finds
  // row 32.
  for (U32 t = 1; t < TRANSDUCER_ROWS; t++) {
    if (s_sTransducerSpecifics[t].u32BeamsSupported == u32Capability) return static_cast<U8>(t);
  }
  return 0;
}

DB_TEXT_TABLE S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer) { return s_row(u8Transducer).pString; }

U8* S_TRANSDUCER_pbyteGetFrequencyString(U32 u32Param, U8 u8SonarSource, BOOLEAN bTransducer) {
  char* out = s_acLabel;
  out[0] = '\0';
  U32 beams = u32Param;
  if (bTransducer) {
    // These transducers have the single 2D bit 0 and would otherwise be labelled "200". The check
    // works on the number, so it has to come before the number is replaced by beams.
    if (u8SonarSource == SONAR_SOURCE_2D && s_bIn(u32Param, {28, 29, 30, 31, 33, 34, 35})) {
      snprintf(out, LABEL_BYTES, "%s", "Full");
      return reinterpret_cast<U8*>(out);
    }
    // The range check precedes the cast; otherwise 257 would wrap to transducer 1 instead of
    // falling back to row 0.
    U8 t = u32Param < TRANSDUCER_ROWS ? static_cast<U8>(u32Param) : 0;
    beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(t, u8SonarSource);
  }
  // For a beam set given by the caller this drops the bits that no row has, such as bit 31.
  beams &= S_TRANSDUCER_u32GetBeamsSupportedByModel() & 0x7FFFFFFFu;
  if (u8SonarSource == SONAR_SOURCE_360) {
    snprintf(out, LABEL_BYTES, "%s", "455");
  } else if (u8SonarSource >= 4) {
    snprintf(out, LABEL_BYTES, "%s", "NONE");
  } else if (u8SonarSource == SONAR_SOURCE_2D) {
    // Fixed frequencies first, the higher beam bit first but 455 kHz last; then the CHIRP
    // bands from the lowest.
    static const char* const FIXED[4] = {"200", "83", "50", "455"};
    static const char* const CHIRP[4] = {"Low", "Med", "High", "High (455 kHz)"};
    for (U32 bit : {2u, 1u, 0u, 3u}) {
      if (beams & (1u << bit)) s_vJoin(out, LABEL_BYTES, FIXED[bit]);
    }
    for (U32 bit = 4; bit < 8; bit++) {
      if (beams & (1u << bit)) s_vJoin(out, LABEL_BYTES, CHIRP[bit - 4]);
    }
  } else {
    // Down-looking and side-looking share this branch, so each frequency is looked for at its bit
    // in every imaging group, plain and CHIRP.
    bool has455 = (beams & ((1u << 8) | (1u << 9) | (1u << 10) | (1u << 21) | (1u << 26) | (1u << 30))) != 0;
    bool has262 = (beams & ((1u << 12) | (1u << 28))) != 0;
    bool has800 = (beams & ((1u << 11) | (1u << 20) | (1u << 27) | (1u << 29))) != 0;
    bool hasVexa = (beams & ((1u << 13) | (1u << 22) | (1u << 14) | (1u << 23))) != 0;
    // At most two frequencies are named, 455 before 262 before 800. Transducer 5 side-looking
    // leaves 0x1400, bits 10 and 12, and reads "455/262"; transducer 26 leaves 0x2C00 and reads
    // "455/800 VEXA".
    const char* first = has455 ? "455" : (has262 ? "262" : (has800 ? "800" : ""));
    const char* second = has455 ? (has262 ? "262" : (has800 ? "800" : "")) : (has262 && has800 ? "800" : "");
    if (hasVexa) {
      snprintf(out, LABEL_BYTES, "%s/%s %s", first, second, "VEXA");
    } else {
      s_vJoin(out, LABEL_BYTES, first);
      if (*second != '\0') s_vJoin(out, LABEL_BYTES, second);
    }
  }
  return reinterpret_cast<U8*>(out);
}

BOOLEAN S_TRANSDUCER_bIsLatiview(void) {
  U32 t = 0;
  // The listed numbers are the rows with a beam in MASK_SI. Rows 2 and 3 name the side-looking
  // source too, but their imaging beams are bits 8 and 9. A failed fetch answers FALSE.
  return (s_bFetch(FCID("YST3"), &t) && s_bIn(t, {5, 9, 10, 16, 25, 26, 31, 34})) ? TRUE : FALSE;
}

BOOLEAN S_TRANSDUCER_bIsNadiview(void) {
  U32 t = 0;
  // The listed numbers are the rows with a beam in MASK_DI. The number comes from SSTS here, not
  // from YST3 as in S_TRANSDUCER_bIsLatiview.
  return (s_bFetch(FCID("SSTS"), &t) && s_bIn(t, {15, 17, 18, 26, 28, 30, 31, 33, 35})) ? TRUE : FALSE;
}

BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID) {
  BOOLEAN supported = s_bIn(u8TransducerID, {0, 1, 4, 15, 16, 17, 18}) ? TRUE : FALSE;
  log_me("[%d]%s: transducer %u %s", __LINE__, "S_TRANSDUCER_bIsSupportedTransducer", u8TransducerID,
         supported ? "supported" : "not supported");
  return supported;
}

U32 S_TRANSDUCER_u32GetDefaultTransducer(void) { return TRANSDUCER_DEFAULT; }

// With nothing selected the default counts as in use. A configured default in SSTD takes
// precedence over the constant: selection 17 is the default if SSTD is 17, but not if SSTD cannot
// be fetched, as the constant is 15.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void) {
  U32 selected = 0;
  if (!s_bFetch(FCID("SSTS"), &selected)) return TRUE;
  U32 configured = 0;
  if (!s_bFetch(FCID("SSTD"), &configured)) return selected == TRANSDUCER_DEFAULT ? TRUE : FALSE;
  return selected == configured ? TRUE : FALSE;
}

// The stored number is in kHz, so 83 becomes 83000. If the fetch does not fill it, the result is
// 0.
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void) {
  U32 kHz = 0;
  s_bFetch(FCID("CSFL"), &kHz);
  return kHz * 1000;
}

float S_TRANSDUCER_fMaximumDepthRangeMetres(void) { return s_fMaximumDepthRangeMetres.load(); }
void S_TRANSDUCER_vSetMaximumDepthRangeMetres(float fMetres) { s_fMaximumDepthRangeMetres.store(fMetres); }

U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index) { return u8Index < 3 ? s_u8CurrentSelectedTransducer[u8Index].load() : 0; }
void S_TRANSDUCER_vSetCurrentTransducer(U8 u8Index, U8 u8Transducer) {
  if (u8Index < 3) s_u8CurrentSelectedTransducer[u8Index].store(u8Transducer);
}
void S_TRANSDUCER_vSet2DTransducer(U8 u8Transducer) { S_TRANSDUCER_vSetCurrentTransducer(0, u8Transducer); }

BOOLEAN S_TRANSDUCER_bVexaImagingSupportedByModel(void) { return FALSE; }

// Returns the bit in its place, not 0 or 1: selection 0x5 with source 2 gives 4. The range check
// also keeps the shift below the width of the word, beyond which it is undefined.
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, U32 eNetSourceType) {
  if (eNetSourceType > SONAR_SOURCE_360) return 0;
  return u32SonarElementSelection & (1u << eNetSourceType);
}

// A null selection or a source above 360 leaves everything unchanged; setting a bit twice has no
// further effect.
void S_TRANSDUCER_vSetElementBit(U32* u32SonarElementSelection, U32 eNetSourceType) {
  if (u32SonarElementSelection != nullptr && eNetSourceType <= SONAR_SOURCE_360) {
    *u32SonarElementSelection |= 1u << eNetSourceType;
  }
}

void S_TRANSDUCER_vUnsetElementBit(U32* u32SonarElementSelection, U32 eNetSourceType) {
  if (u32SonarElementSelection != nullptr && eNetSourceType <= SONAR_SOURCE_360) {
    *u32SonarElementSelection &= ~(1u << eNetSourceType);
  }
}
