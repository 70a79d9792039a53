// The phrase constructors of the chart-object sentences: the 22 building blocks of the
// navigation aids' sentences (buoys, beacons, daymarks, lights, fog signals, topmarks) in the
// word order of each language, English and German colours before the noun, French, Spanish and
// Italian after it (xp.h).
//
// Every word index made from a chart value is checked against the value's own range: a value
// outside it gives no word.

#include <array>
#include <cstring>
#include <utility>

#include "engine/xp/xp.h"

namespace {

enum Family { kEnglish, kFrench, kGerman, kItalian };   // French and Spanish share their order

constexpr SINT kWordChars = 50;   // every word is copied with at most 50 characters
constexpr U16 kBoyshp = 2, kBcnshp = 1, kCatcam = 11, kCatfog = 26, kColour = 72, kTopshp = 135;
constexpr SINT kDaymark = 40, kCardinalBuoy = 11, kCardinalBeacon = 5, kFogSignal = 56, kTopmark = 143;

const char* W(SINT n) { return xp_GetLangString(n); }

void Word(XP_TEXT* t, SINT n) { xp_TextAddN(t, W(n), kWordChars); }

// The word of a chart value v in 1..last at base + v; none outside.
SINT Mapped(SINT v, SINT last, SINT base) { return (v >= 1 && v <= last) ? base + v : 0; }

// Light character: up to 20 word v + 92, above 20 word v + 88 (fixed, 1, never comes here).
SINT CharacterWord(SINT v) {
  if (v < 2 || v > 29) return 0;
  return v <= 20 ? v + 92 : v + 88;
}

// The enumeration value of attribute `code` of the first `classCode` object; 0 when absent.
SINT EnumOf(SINT classCode, SINT code, const XP_OBJ_DESCR* d) {
  SINT i = 0;
  U8 found = 0;
  xp_search_attrib_code(classCode, code, d, &i, &found);
  if (!found || d->unObjValue[i].ucAttributeType != 1) return 0;
  return d->unObjValue[i].unAttributeValue.ucEnum;
}

// The colour list of the first `classCode` object; count 0 when absent.
XP_ATTRIB_VALUE ColoursOf(SINT classCode, const XP_OBJ_DESCR* d) {
  XP_ATTRIB_VALUE v{};
  SINT i = 0;
  U8 found = 0;
  xp_search_attrib_code(classCode, kColour, d, &i, &found);
  if (found && d->unObjValue[i].ucAttributeType == 2) v = d->unObjValue[i].unAttributeValue;
  return v;
}

// colours(b): each colour c (1..13) as word b + c, joined by "-"; colours outside 1..13 are
// left out. `after` writes the French and Italian form (" c1-c2", after the noun), else "c1-c2 "
// (before the noun). Nothing without a colour.
void Colours(XP_TEXT* t, const XP_ATTRIB_VALUE& list, SINT base, bool after) {
  S32 n = list.sList.iNoInList;
  n = n < 0 ? 0 : n > XP_MAX_STORED ? XP_MAX_STORED : n;
  bool first = true;
  for (S32 k = 0; k < n; ++k) {
    const SINT w = Mapped(list.sList.ucAttributeListValue[k], 13, base);
    if (w == 0) continue;
    xp_TextAdd(t, first ? (after ? " " : "") : "-");
    Word(t, w);
    first = false;
  }
  if (!first && !after) xp_TextAdd(t, " ");
}

// The name piece: one space, then the name between double quotes (unchanged when it already
// begins with one); nothing without a name.
void Name(XP_TEXT* t, SINT classCode, const XP_OBJ_DESCR* d) {
  char name[XP_TEXT_SIZE];
  xp_GetObjectName(classCode, d, name);
  if (name[0] == 0) return;
  xp_TextAdd(t, " ");
  if (name[0] == '"') {
    xp_TextAdd(t, name);
    return;
  }
  xp_TextAdd(t, "\"");
  xp_TextAdd(t, name);
  xp_TextAdd(t, "\"");
}

void Number(XP_TEXT* t, bool found, double v) {
  if (!found) return;
  char n[XP_VALUE_TEXT_SIZE];
  xp_NumberText(v, "% 3.1f", n);
  xp_TextAdd(t, " ");
  xp_TextAdd(t, n);
}

struct Light {
  U8 hasCharacter = 0, character = 0, hasColours = 0, hasPeriod = 0, hasRange = 0;
  XP_ATTRIB_VALUE colours{};
  double period = 0, range = 0;
};

Light LightOf(const XP_OBJ_DESCR* d) {
  Light l;
  xp_get_light_attrib_values(&l.hasCharacter, &l.character, &l.hasColours, &l.colours, &l.hasPeriod, &l.period,
                             &l.hasRange, &l.range, d);
  if (!l.hasColours) l.colours.sList.iNoInList = 0;
  return l;
}

void Character(XP_TEXT* t, const Light& l) {
  if (l.hasCharacter) Word(t, CharacterWord(l.character));
}

void SpaceWord(XP_TEXT* t, SINT n) {
  xp_TextAdd(t, " ");
  Word(t, n);
}

// The period part " W13 W4 [number] W5" (English, French; German without W13; Italian with W15).
void PeriodPart(XP_TEXT* t, Family f, const Light& l) {
  if (f == kEnglish || f == kFrench) SpaceWord(t, 13);
  if (f == kItalian) SpaceWord(t, 15);
  SpaceWord(t, 4);
  Number(t, l.hasPeriod, l.period);
  SpaceWord(t, 5);
}

void RangePart(XP_TEXT* t, Family f, const Light& l, bool afterPeriod) {
  if (afterPeriod) {
    if (f != kGerman) SpaceWord(t, 14);
  } else {
    if (f == kEnglish || f == kFrench) SpaceWord(t, 13);
    if (f == kItalian) SpaceWord(t, 15);
  }
  SpaceWord(t, 6);
  Number(t, l.hasRange, l.range);
  SpaceWord(t, 7);
}

// The beginning of the phrases of a flashing light (3 to 6): colours, character and noun.
void LightHead(XP_TEXT* t, Family f, const Light& l) {
  switch (f) {
    case kEnglish:
      Colours(t, l.colours, 28, false);
      Character(t, l);
      SpaceWord(t, 3);
      break;
    case kGerman:
      Colours(t, l.colours, 28, false);
      Character(t, l);
      break;
    case kFrench:
      Word(t, 15);
      SpaceWord(t, 3);
      if (l.hasCharacter) SpaceWord(t, CharacterWord(l.character));
      Colours(t, l.colours, 28, true);
      break;
    case kItalian:
      Word(t, 3);
      if (l.hasCharacter) SpaceWord(t, CharacterWord(l.character));
      Colours(t, l.colours, 28, true);
      break;
  }
}

// The beginning of the phrases of a fixed light (7, 8).
void FixedHead(XP_TEXT* t, Family f, const Light& l) {
  switch (f) {
    case kEnglish:
    case kGerman:
      Colours(t, l.colours, 15, false);
      Word(t, 8);
      break;
    case kFrench:
      Word(t, 15);
      SpaceWord(t, 8);
      Colours(t, l.colours, 15, true);
      break;
    case kItalian:
      Word(t, 8);
      Colours(t, l.colours, 15, true);
      break;
  }
}

// Buoy (1) and beacon (2): the class noun, its shape, colours and name.
void Navaid(XP_TEXT* t, Family f, const XP_OBJ_DESCR* d, bool buoy) {
  const SINT cls = d->iMaxLines > 0 ? d->uiObjCode[0] : 0;
  const XP_ATTRIB_VALUE colours = ColoursOf(cls, d);
  const SINT noun = buoy ? ((cls >= 11 && cls <= 16) ? cls + 117 : 0) : ((cls >= 5 && cls <= 9) ? cls + 129 : 0);
  const SINT shape = buoy ? Mapped(EnumOf(cls, kBoyshp, d), 8, 149) : Mapped(EnumOf(cls, kBcnshp, d), 7, 157);
  const SINT base = buoy ? 41 : 54;
  const bool before = f == kEnglish || f == kGerman;
  if (before) Colours(t, colours, base, false);
  Word(t, noun);
  if (shape != 0) SpaceWord(t, shape);
  if (!before) Colours(t, colours, base, true);
  Name(t, cls, d);
}

// Daymark (11): noun, colours and name.
void Daymark(XP_TEXT* t, Family f, const XP_OBJ_DESCR* d) {
  const XP_ATTRIB_VALUE colours = ColoursOf(kDaymark, d);
  const bool before = f == kEnglish || f == kGerman;
  if (before) Colours(t, colours, 80, false);
  Word(t, 10);
  if (!before) Colours(t, colours, 80, true);
  Name(t, kDaymark, d);
}

// Cardinal buoy (12) and beacon (13).
void Cardinal(XP_TEXT* t, Family f, const XP_OBJ_DESCR* d, SINT cls, SINT noun) {
  const SINT quarter = Mapped(EnumOf(cls, kCatcam, d), 4, 138);
  if (f == kEnglish || f == kGerman) {
    if (quarter != 0) Word(t, quarter);
    SpaceWord(t, noun);
  } else {
    Word(t, noun);
    if (quarter != 0) SpaceWord(t, quarter);
  }
  Name(t, cls, d);
}

void Topmark(XP_TEXT* t, Family f, const XP_OBJ_DESCR* d) {
  const XP_ATTRIB_VALUE colours = ColoursOf(kTopmark, d);
  const SINT shape = Mapped(EnumOf(kTopmark, kTopshp, d), 32, 164);
  const bool before = f == kEnglish || f == kGerman;
  if (before) Colours(t, colours, 67, false);
  Word(t, 11);
  if (!before) Colours(t, colours, 67, true);
  if (shape != 0) Word(t, shape);
  Word(t, 1);
}

void FogSignal(XP_TEXT* t, Family f, const XP_OBJ_DESCR* d) {
  const SINT kind = Mapped(EnumOf(kFogSignal, kCatfog, d), 10, 117);
  SINT i = 0;
  U8 found = 0;
  xp_search_attrib_code(kFogSignal, kCatfog, d, &i, &found);
  if (!found) return;
  if (f == kEnglish || f == kGerman) {
    Word(t, kind);
    SpaceWord(t, 9);
  } else {
    Word(t, 9);
    SpaceWord(t, kind);
  }
}

void Build(SINT k, Family f, const XP_OBJ_DESCR* d, XP_TEXT* t) {
  switch (k) {
    case 0:
      xp_TextAdd(t, xp_ch2_GetS57CodeTextShortDescription(d->iMaxLines > 0 ? d->uiObjCode[0] : 0));
      return;
    case 1:
    case 2:
      Navaid(t, f, d, k == 1);
      return;
    case 3:
    case 4:
    case 5:
    case 6: {
      const Light l = LightOf(d);
      LightHead(t, f, l);
      if (k == 3 || k == 4) PeriodPart(t, f, l);
      if (k == 3 || k == 5) RangePart(t, f, l, k == 3);
      return;
    }
    case 7:
    case 8: {
      const Light l = LightOf(d);
      FixedHead(t, f, l);
      if (k == 7) RangePart(t, f, l, false);
      return;
    }
    case 9:
      FogSignal(t, f, d);
      return;
    case 10:
      Topmark(t, f, d);
      return;
    case 11:
      Daymark(t, f, d);
      return;
    case 12:
      Cardinal(t, f, d, kCardinalBuoy, 128);
      return;
    case 13:
      Cardinal(t, f, d, kCardinalBeacon, 134);
      return;
    case 14:
      Word(t, f == kGerman || f == kItalian ? 13 : 12);
      return;
    case 15:
      Word(t, f == kGerman ? 13 : 14);
      return;
    case 16:
      Word(t, 1);
      return;
    case 17:
    case 18: {
      const Light l = LightOf(d);
      switch (f) {
        case kEnglish:
          if (l.hasCharacter) {
            Character(t, l);
            xp_TextAdd(t, " ");
          }
          Word(t, 3);
          break;
        case kGerman:
          if (l.hasCharacter) {
            Character(t, l);
            xp_TextAdd(t, " ");
          }
          if (k == 17) Word(t, 4);
          break;
        case kFrench:
          Word(t, 15);
          SpaceWord(t, 3);
          if (l.hasCharacter) SpaceWord(t, CharacterWord(l.character));
          break;
        case kItalian:
          Word(t, 3);
          if (l.hasCharacter) SpaceWord(t, CharacterWord(l.character));
          break;
      }
      if (k == 17) {
        if (f == kGerman) {   // [character " "] W4 [number] W5
          Number(t, l.hasPeriod, l.period);
          SpaceWord(t, 5);
        } else {
          PeriodPart(t, f, l);
        }
      }
      return;
    }
    case 19:
    case 20:
      if (f == kFrench) {
        Word(t, 15);
        xp_TextAdd(t, " ");
      }
      Word(t, k == 19 ? 8 : 3);
      return;
    case 21:
      Word(t, 9);
      return;
    default:
      return;
  }
}

}  // namespace

namespace {

// Constructor k of a word order: the phrase built in a work buffer, then copied to the caller.
template <Family F, SINT K>
ERRORCODE Constructor(const XP_OBJ_DESCR* description, char* text) {
  char work[XP_TEXT_SIZE];
  XP_TEXT t;
  xp_TextStart(&t, work, XP_TEXT_SIZE);
  if (description != nullptr) Build(K, F, description, &t);
  std::memcpy(text, work, static_cast<size_t>(t.len) + 1);
  return ENG_SUCCESS;
}

template <Family F, size_t... K>
constexpr std::array<XP_PHRASE_CONSTRUCTOR, XP_PHRASES> Constructors(std::index_sequence<K...>) {
  return {Constructor<F, static_cast<SINT>(K)>...};
}

template <Family F>
constexpr std::array<XP_PHRASE_CONSTRUCTOR, XP_PHRASES> Table() {
  return Constructors<F>(std::make_index_sequence<XP_PHRASES>());
}

constexpr auto s_aEnglish = Table<kEnglish>();
constexpr auto s_aFrench = Table<kFrench>();   // French and Spanish: one order, their own words
constexpr auto s_aGerman = Table<kGerman>();
constexpr auto s_aItalian = Table<kItalian>();

}  // namespace

const XP_PHRASE_CONSTRUCTOR* const Eng_PhraseConstr = s_aEnglish.data();
const XP_PHRASE_CONSTRUCTOR* const Fre_PhraseConstr = s_aFrench.data();
const XP_PHRASE_CONSTRUCTOR* const Spa_PhraseConstr = s_aFrench.data();
const XP_PHRASE_CONSTRUCTOR* const Ger_PhraseConstr = s_aGerman.data();
const XP_PHRASE_CONSTRUCTOR* const Ita_PhraseConstr = s_aItalian.data();

const XP_PHRASE_CONSTRUCTOR* xp_pfPhraseConstr(void) {
  switch (xp_GetLanguage()) {
    case 1:
      return Fre_PhraseConstr;
    case 2:
      return Spa_PhraseConstr;
    case 3:
      return Ger_PhraseConstr;
    case 4:
      return Ita_PhraseConstr;
    default:
      return Eng_PhraseConstr;
  }
}

ERRORCODE xp_PhraseConstr(SINT k, const XP_OBJ_DESCR* description, char* text) {
  if (k < 0 || k >= XP_PHRASES) {
    text[0] = 0;
    return ENG_SUCCESS;
  }
  return xp_pfPhraseConstr()[k](description, text);
}
