// The description rules of the chart-object sentences: the rule of each object class, the
// language-independent phrases of the classes that are not navigation aids, the master/slave
// rules that join a navigation aid with its light, fog signal and topmark, and the two
// composition paths (xp.h).
//
// Every piece is appended with the room left; a sentence is at most 1023 characters and always
// terminated.

#include <cstring>
#include <initializer_list>

#include "engine/xp/xp.h"

// The buffer is borrowed: XP_TEXT only points into it, so it must outlive t, and size must be at
// least 1 because the terminator is written at once. From here on len counts the characters
// without the terminator, stays at most size - 1, and pc[len] is 0.
void xp_TextStart(XP_TEXT* t, char* buffer, SINT size) {
  t->pc = buffer;
  t->size = size;
  t->len = 0;
  buffer[0] = 0;
}

// Copying stops at n characters, at the end of the piece or when len reaches size - 1, whichever
// comes first, and the cut is silent. With size 8 and len 5, adding "abcd" stores "ab", leaves len
// at 7 and puts the terminator in pc[7]. A null piece changes nothing.
void xp_TextAddN(XP_TEXT* t, const char* piece, SINT n) {
  if (piece == nullptr) return;
  SINT i = 0;
  while (i < n && piece[i] != 0 && t->len < t->size - 1) t->pc[t->len++] = piece[i++];
  t->pc[t->len] = 0;
}

// The texts started in these rules hold XP_TEXT_SIZE bytes, so the limit passed here does not cut
// a piece before the room in the buffer does.
void xp_TextAdd(XP_TEXT* t, const char* piece) { xp_TextAddN(t, piece, XP_TEXT_SIZE); }

// The description is a flat list in which an object entry is followed by its attribute entries up
// to the next object entry. Absence is reported through *found alone, the return value being
// ENG_SUCCESS on each path, and *index is written only on a hit. With codes 14, 72, 71, 72 in
// entries 0 to 3, where 14 and 71 are objects, (14, 72) gives index 1 and (71, 72) gives index 3.
ERRORCODE xp_search_attrib_code(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* d, SINT* index, U8* found) {
  *found = 0;
  // The count is clamped to 0..XP_MAX_ENTRIES before it bounds any index below.
  const SINT n = d->iMaxLines < 0 ? 0 : d->iMaxLines > XP_MAX_ENTRIES ? XP_MAX_ENTRIES : d->iMaxLines;
  SINT i = 0;
  while (i < n && d->uiObjCode[i] != classCode) ++i;
  // i equals n when the class is absent and n - 1 when it is the last entry; both must leave here,
  // before entry i + 1 is read. An object entry right after it means the class has no attributes.
  if (i >= n - 1 || (d->ucObjType[i + 1] & 0x0F) == XP_KIND_OBJECT) return ENG_SUCCESS;
  // The kind sits in the low four bits of ucObjType. Stopping at the next object keeps a light's
  // colours, say, from being taken for those of the buoy listed before it.
  for (SINT k = i + 1; k < n && (d->ucObjType[k] & 0x0F) != XP_KIND_OBJECT; ++k) {
    if (d->uiObjCode[k] == attributeCode) {
      *found = 1;
      *index = k;
      return ENG_SUCCESS;
    }
  }
  return ENG_SUCCESS;
}

namespace {

constexpr SINT kObjnam = 109;

// The entry of attribute `code` of the first `cls` object, -1 when absent.
SINT Find(SINT cls, SINT code, const XP_OBJ_DESCR* d) {
  SINT i = 0;
  U8 found = 0;
  xp_search_attrib_code(cls, code, d, &i, &found);
  // A hit is at index 1 or higher, since an attribute follows its object, so -1 cannot be confused
  // with an entry. The phrases and rules test this result with `< 0` or `>= 0`.
  return found ? i : -1;
}

}  // namespace

// The text is emptied first, so an absent name or one of another value type reads as "no name";
// callers test text[0] and get no error code.
void xp_GetObjectName(SINT cls, const XP_OBJ_DESCR* d, char* text) {
  text[0] = 0;
  const SINT i = Find(cls, kObjnam, d);
  if (i < 0) return;
  const XP_OBJECT_VALUE& v = d->unObjValue[i];
  // The type tag decides which union member may be read: type 8 carries a number that is resolved
  // through the resource texts, type 7 is turned into text by the value formatter.
  if (v.ucAttributeType == 8) {
    xp_GetResourceText(cls, v.unAttributeValue.ulUnsignedInteger, text);
  } else if (v.ucAttributeType == 7) {
    xp_getstring_from_attrib_value(214, kObjnam, &v, text);   // as stored, no lower-casing
  }
}

namespace {

// The language-independent phrases take the class, the description and the entries of the
// attributes they show (-1 for an absent one).
struct Ctx {
  SINT cls;
  const XP_OBJ_DESCR* d;
  // Held by pointer, so the phrases can append through a const Ctx. Each piece goes on at the
  // current end of the same text.
  XP_TEXT* t;
};

// The text comes from c.cls and not from the first entry of the description, so a slave such as
// the topmark gets its own class text.
void ClassText(const Ctx& c) { xp_TextAdd(c.t, xp_ch2_GetS57CodeTextShortDescription(c.cls)); }

// " " and the name between double quotes (unchanged when it begins with one); `limit` cuts the
// name so that the whole text stays within that many characters before the closing quote.
void NamePiece(const Ctx& c, SINT limit = XP_TEXT_SIZE) {
  // The name is fetched into a buffer of its own, because the getter writes from the start of the
  // buffer it is given, whereas here the name has to follow what is already in the text.
  char name[XP_TEXT_SIZE];
  xp_GetObjectName(c.cls, c.d, name);
  if (name[0] == 0) return;
  xp_TextAdd(c.t, " ");
  const bool quoted = name[0] == '"';
  if (!quoted) xp_TextAdd(c.t, "\"");
  // The room is measured after the space and the opening quote. With limit 1020 and a class text
  // of 20 characters, len is 22 here, so at most 998 characters of the name are copied and the
  // closing quote is character 1021.
  SINT room = limit - c.t->len;
  // A text already past the limit leaves no room for the name, and only the quotes are written.
  if (room < 0) room = 0;
  xp_TextAddN(c.t, name, room);
  if (!quoted) xp_TextAdd(c.t, "\"");
}

// text(a): the value text of the entry.
void ValueText(const Ctx& c, SINT e) {
  // An absent entry adds nothing, which lets the phrases pass on the result of Find without
  // testing it.
  if (e < 0) return;
  char v[XP_TEXT_SIZE];
  xp_getstring_from_attrib_value(c.cls, c.d->uiObjCode[e], &c.d->unObjValue[e], v);
  xp_TextAdd(c.t, v);
}

// Presence of the entry is not enough here: an attribute can be present and still give an empty
// text. Phrase03 and Phrase06 use this test to decide whether a separator is needed.
bool HasValueText(const Ctx& c, SINT e) {
  if (e < 0) return false;
  char v[XP_TEXT_SIZE];
  xp_getstring_from_attrib_value(c.cls, c.d->uiObjCode[e], &c.d->unObjValue[e], v);
  return v[0] != 0;
}

// value(a) and its unit label.
void Converted(const Ctx& c, SINT e, char* value, char* unit) {
  // Both texts are emptied first, so an absent entry gives two empty strings that can be appended
  // as they are. The callers supply XP_VALUE_TEXT_SIZE bytes for the value and 8 for the unit.
  value[0] = 0;
  unit[0] = 0;
  if (e >= 0) xp_ConvertUnits(c.d, e, value, unit);
}

// Form: class "name" (category, label:value unit, level). The depth and level parts each bring
// their own leading comma; this relies on Rule28, which calls the phrase only with a category
// entry. Either part is left out when its entry is -1.
void Phrase01(const Ctx& c, SINT category, SINT depth, SINT level) {
  ClassText(c);
  NamePiece(c);
  xp_TextAdd(c.t, " (");
  ValueText(c, category);
  if (depth >= 0) {
    char value[XP_VALUE_TEXT_SIZE], unit[8];
    Converted(c, depth, value, unit);
    xp_TextAdd(c.t, ", ");
    xp_TextAdd(c.t, xp_GetExtendS57AttributeEncodingText(c.d->uiObjCode[depth]));
    xp_TextAdd(c.t, ":");
    xp_TextAdd(c.t, value);
    xp_TextAdd(c.t, " ");
    xp_TextAdd(c.t, unit);
  }
  if (level >= 0) {
    xp_TextAdd(c.t, ", ");
    ValueText(c, level);
  }
  xp_TextAdd(c.t, ")");
}

// Form: class "name" (label:value unit, label:value unit), each value with its own label and unit.
void Phrase02(const Ctx& c, SINT first, SINT second) {
  ClassText(c);
  NamePiece(c);
  xp_TextAdd(c.t, " (");
  bool any = false;
  for (SINT e : {first, second}) {
    if (e < 0) continue;
    char value[XP_VALUE_TEXT_SIZE], unit[8];
    Converted(c, e, value, unit);
    // The comma depends on what has been written and not on the position, so a lone second entry
    // would give "(label:value unit)" without a leading comma.
    if (any) xp_TextAdd(c.t, ", ");
    xp_TextAdd(c.t, xp_GetExtendS57AttributeEncodingText(c.d->uiObjCode[e]));
    xp_TextAdd(c.t, ":");
    xp_TextAdd(c.t, value);
    xp_TextAdd(c.t, " ");
    xp_TextAdd(c.t, unit);
    any = true;
  }
  xp_TextAdd(c.t, ")");
}

// A value range with one unit at the end. Values 5 and 10 with units text T and unit label u give
// "(5-10 T u)"; without a units text the result is "(5-10 u)".
void Phrase03(const Ctx& c, SINT first, SINT second, SINT units) {
  ClassText(c);
  NamePiece(c);
  xp_TextAdd(c.t, " (");
  // The unit starts empty because it is appended at the end even when there is no first value to
  // fill it.
  char value[XP_VALUE_TEXT_SIZE], unit[8] = "";
  if (first >= 0) {
    Converted(c, first, value, unit);
    xp_TextAdd(c.t, value);
  }
  if (second >= 0) {
    // The second value's unit goes into u2 and is not printed; the label after the range is that
    // of the first value.
    char v2[XP_VALUE_TEXT_SIZE], u2[8];
    Converted(c, second, v2, u2);
    xp_TextAdd(c.t, "-");
    xp_TextAdd(c.t, v2);
  }
  if (HasValueText(c, units)) {
    xp_TextAdd(c.t, " ");
    ValueText(c, units);
    xp_TextAdd(c.t, " ");
  } else {
    xp_TextAdd(c.t, " ");
  }
  xp_TextAdd(c.t, unit);
  xp_TextAdd(c.t, ")");
}

// The attribute's text stands in place of the class text, so the entry must be present for the
// phrase to have a noun. The rules that use this phrase check that first.
void Phrase04(const Ctx& c, SINT a) {
  ValueText(c, a);
  NamePiece(c);
}

void Phrase05(const Ctx& c, SINT a) {
  ClassText(c);
  NamePiece(c);
  // The entry may be -1, as when rule 19_20 finds neither of its attributes; the brackets are then
  // dropped and the class and name remain.
  if (a >= 0) {
    xp_TextAdd(c.t, " (");
    ValueText(c, a);
    xp_TextAdd(c.t, ")");
  }
}

void Phrase06(const Ctx& c, SINT first, SINT second) {
  ClassText(c);
  NamePiece(c);
  xp_TextAdd(c.t, " (");
  // The comma depends on the first text, not on the first entry. Texts "a" and "b" give "(a, b)";
  // an absent or empty first one gives "(b)".
  const bool any = HasValueText(c, first);
  ValueText(c, first);
  if (second >= 0) {
    if (any) xp_TextAdd(c.t, ", ");
    ValueText(c, second);
  }
  xp_TextAdd(c.t, ")");
}

// Form: class "name" (value units unit). The units text stands between the value and its unit
// label, and is left out with its space when the entry is -1.
void Phrase07(const Ctx& c, SINT a, SINT units) {
  ClassText(c);
  NamePiece(c);
  xp_TextAdd(c.t, " (");
  char value[XP_VALUE_TEXT_SIZE], unit[8];
  Converted(c, a, value, unit);
  xp_TextAdd(c.t, value);
  if (units >= 0) {
    xp_TextAdd(c.t, " ");
    ValueText(c, units);
  }
  xp_TextAdd(c.t, " ");
  xp_TextAdd(c.t, unit);
  xp_TextAdd(c.t, ")");
}

void Phrase09(const Ctx& c) {
  ClassText(c);
  // The limit of 1020 cuts a long name early enough for the closing quote still to fit in the 1023
  // characters.
  NamePiece(c, 1020);
}

// The first value takes the place of the class text, as in Phrase04; the second is added in
// brackets only when its entry is present.
void Phrase10(const Ctx& c, SINT first, SINT second) {
  ValueText(c, first);
  NamePiece(c);
  if (second >= 0) {
    xp_TextAdd(c.t, " (");
    ValueText(c, second);
    xp_TextAdd(c.t, ")");
  }
}

void Phrase11(const Ctx& c, SINT level) {
  xp_TextAdd(c.t, xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_ROCKS));
  // The type is tested before the union is read as an enumeration; an absent level or one of
  // another type leaves the bare system text.
  if (level < 0 || c.d->unObjValue[level].ucAttributeType != 1) return;
  const U8 v = c.d->unObjValue[level].unAttributeValue.ucEnum;
  // Only levels 3 to 5 are spelled out. Level 2, for example, gives the same text as no level at
  // all.
  if (v < 3 || v > 5) return;
  xp_TextAdd(c.t, " (");
  ValueText(c, level);
  xp_TextAdd(c.t, ")");
}

// The address line of a port-services-guide item.
void AddressLine(const Ctx& c) {
  char name[XP_TEXT_SIZE];
  // Here the name stands without quotes, unlike in NamePiece, and is followed by a space when
  // there is one.
  xp_GetObjectName(c.cls, c.d, name);
  if (name[0] != 0) {
    xp_TextAdd(c.t, name);
    xp_TextAdd(c.t, " ");
  }
  // The order of the rows is the order of the output, and each separator is written only after a
  // part that is present. With only 221 "A" and 202 "B" the line is "A - B".
  const struct {
    SINT code;
    const char* after;
  } parts[] = {{221, " - "}, {223, " "}, {224, " "}, {226, " "}, {225, " "}, {106, " "}, {202, ""}};
  for (const auto& p : parts) {
    const SINT e = Find(c.cls, p.code, c.d);
    if (e < 0) continue;
    ValueText(c, e);
    xp_TextAdd(c.t, p.after);
  }
}

// Category classes (rule 31) and restriction or category classes (rule 32), with their attribute.
const U8 kRule31[][2] = {{4, 8},    {18, 10},  {39, 20},  {43, 21},  {44, 23},  {59, 24},  {62, 29},
                         {65, 30},  {66, 31},  {67, 32},  {107, 48}, {108, 49}, {112, 51}, {123, 54},
                         {124, 55}, {125, 56}, {128, 59}, {129, 60}, {130, 61}, {134, 57}};
// Each row is {class, attribute}. Rule looks in kRule31 first, so a class entered in both tables
// would take rule 31; no class is in both now. Attribute 0 must not be used in a row, since Lookup
// returns it for "no row".
const U8 kRule32[][2] = {{2, 7},     {3, 99},    {22, 12},   {24, 120},  {28, 14},   {29, 15},   {30, 16},
                         {33, 18},   {35, 19},   {45, 22},   {52, 120},  {68, 120},  {69, 120},  {77, 37},
                         {95, 41},   {98, 44},   {100, 45},  {102, 120}, {106, 120}, {118, 5},   {126, 108},
                         {127, 58},  {132, 63},  {133, 63},  {137, 120}, {144, 6},   {148, 120}, {149, 120},
                         {150, 120}, {155, 67},  {157, 68},  {158, 69}};

// A linear search that returns the attribute of the class, or 0 when the class has no row.
// Lookup(kRule31, 18) gives 10 and Lookup(kRule31, 17) gives 0.
template <size_t N>
SINT Lookup(const U8 (&table)[N][2], SINT cls) {
  for (const auto& row : table)
    if (row[0] == cls) return row[1];
  return 0;
}

// These are attribute codes, numbered apart from the class codes, so one number can mean both: 11
// is kCatcam here and the cardinal buoy class in Rule, and 143 is kValsou here and the topmark
// class there.
constexpr SINT kColour = 72, kCatcam = 11, kCatfog = 26, kTopshp = 135, kCatlmk = 36, kFunctn = 89, kVerclr = 146,
               kHorclr = 92, kValsou = 143, kWatlev = 151, kDrval1 = 82, kDrval2 = 83, kDunits = 84, kRestrn = 120;

// A colour attribute with an empty list counts as no colours, so the caller falls back to class
// and name and does not build a phrase without a colour. The type is tested before the list member
// of the union is read.
bool HasColours(SINT cls, const XP_OBJ_DESCR* d) {
  const SINT e = Find(cls, kColour, d);
  return e >= 0 && d->unObjValue[e].ucAttributeType == 2 && d->unObjValue[e].unAttributeValue.sList.iNoInList >= 1;
}

// The rules that take an attribute of the class: the class-to-attribute mappings (0: not a class
// of the rule) and the rules themselves.
SINT Rule21_22Attribute(SINT cls) { return cls == 19 ? kFunctn : cls == 101 ? 47 : cls == 131 ? 62 : 0; }
// Rule sends class 214 to rule 38, so within these rules its mapping to 204 is reached only
// through xp_process_rule25_26_Objects.
SINT Rule25_26Attribute(SINT cls) { return cls == 94 ? 39 : cls == 97 ? 43 : cls == 214 ? 204 : 0; }
SINT Rule28Attribute(SINT cls) { return cls == 96 ? 42 : cls == 159 ? 70 : 0; }
SINT Rule33Attribute(SINT cls) {
  return cls == 1 ? 7 : cls == 92 ? 38 : cls == 93 ? 40 : cls == 99 ? 48 : cls == 120 ? 52 : 0;
}
// The value attribute, with its unit attribute in *units.
SINT Rule34Attribute(SINT cls, SINT* units) {
  *units = cls == 75 ? 96 : kDunits;
  // *units is set even for a class outside the rule; the returned 0 is what tells the caller not
  // to use it. Class 75 pairs value 85 with units 96, while 42 and 141 take kDunits.
  return cls == 42 ? 138 : cls == 75 ? 85 : cls == 141 ? kDrval1 : 0;
}

void Rule21_22(const Ctx& c, SINT attribute) {
  const SINT a = Find(c.cls, attribute, c.d);
  if (a >= 0)
    Phrase05(c, a);
  else
    Phrase09(c);
}

// The fallback matters more here than in Rule21_22: Phrase04 leaves out the class text, so without
// the attribute only the name would remain.
void Rule25_26(const Ctx& c, SINT attribute) {
  const SINT a = Find(c.cls, attribute, c.d);
  if (a >= 0)
    Phrase04(c, a);
  else
    Phrase09(c);
}

// The category decides alone. Without it the sounding and the water level are not shown either,
// even when they are present.
void Rule28(const Ctx& c, SINT category) {
  const SINT cat = Find(c.cls, category, c.d);
  if (cat >= 0)
    Phrase01(c, cat, Find(c.cls, kValsou, c.d), Find(c.cls, kWatlev, c.d));
  else
    Phrase09(c);
}

void Rule31(const Ctx& c, SINT category) { Rule25_26(c, category); }

// For class 30 the attribute's text replaces the class text; for the others it follows the class
// and name in brackets.
void Rule32(const Ctx& c, SINT attribute) {
  const SINT e = Find(c.cls, attribute, c.d);
  if (e < 0)
    Phrase09(c);
  else if (c.cls == 30)
    Phrase04(c, e);
  else
    Phrase05(c, e);
}

// Either attribute is enough. Phrase06 takes a -1 for the missing one and puts the restriction
// before the category.
void Rule33(const Ctx& c, SINT category) {
  const SINT r = Find(c.cls, kRestrn, c.d), k = Find(c.cls, category, c.d);
  if (r >= 0 || k >= 0)
    Phrase06(c, r, k);
  else
    Phrase09(c);
}

// Only the value is required; a missing units entry goes on as -1 and Phrase07 leaves that part
// out.
void Rule34(const Ctx& c, SINT attribute, SINT units) {
  const SINT value = Find(c.cls, attribute, c.d);
  if (value >= 0)
    Phrase07(c, value, Find(c.cls, units, c.d));
  else
    Phrase09(c);
}

// A phrase constructor writes from the start of the buffer it is given, so the phrase is built
// apart and then appended; handing it the text itself would overwrite the pieces already there.
ERRORCODE Phrase(SINT k, const XP_OBJ_DESCR* d, XP_TEXT* t) {
  char p[XP_TEXT_SIZE];
  const ERRORCODE e = xp_PhraseConstr(k, d, p);
  xp_TextAdd(t, p);
  return e;
}

// Declared ahead because xp_single_object_rule06_15 calls it before its definition.
ERRORCODE Light(const Ctx& c);

// A rule's text written from the start of the caller's buffer (XP_TEXT_SIZE bytes).
template <typename Run>
ERRORCODE Into(char* text, SINT cls, const XP_OBJ_DESCR* d, Run run) {
  // The caller's buffer is emptied before the rule runs, so a rule that writes nothing leaves an
  // empty text. The Ctx points to this local t and must not be kept after run returns.
  XP_TEXT t;
  xp_TextStart(&t, text, XP_TEXT_SIZE);
  return run(Ctx{cls, d, &t});
}

// A navigation aid's phrase when the condition holds, else the class with its name (rule 36).
ERRORCODE PhraseOrDefault(const Ctx& c, bool condition, SINT phrase) {
  if (condition) return Phrase(phrase, c.d, c.t);
  Phrase09(c);
  return ENG_SUCCESS;
}

ERRORCODE Done(void) { return ENG_SUCCESS; }

}  // namespace

// Colours decide between phrase 1 and the default. A missing shape does not matter, as the phrase
// leaves it out. The phrase takes its class from the first entry of the description while the test
// uses classCode, so the two must name the same object.
ERRORCODE xp_single_object_rule01(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) { return PhraseOrDefault(c, HasColours(c.cls, c.d), 1); });
}
ERRORCODE xp_single_object_rule02(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) { return PhraseOrDefault(c, HasColours(c.cls, c.d), 2); });
}
ERRORCODE xp_single_object_rule03(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description,
              [](const Ctx& c) { return PhraseOrDefault(c, HasColours(c.cls, c.d), 11); });
}
// Only the presence of the category is tested. A value outside 1..4 still takes phrase 12, which
// then leaves out the quarter word.
ERRORCODE xp_single_object_rule04(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description,
              [](const Ctx& c) { return PhraseOrDefault(c, Find(c.cls, kCatcam, c.d) >= 0, 12); });
}
ERRORCODE xp_single_object_rule05(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description,
              [](const Ctx& c) { return PhraseOrDefault(c, Find(c.cls, kCatcam, c.d) >= 0, 13); });
}
ERRORCODE xp_single_object_rule06_15(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) { return Light(c); });
}
// Both outcomes are phrases: 9 names the kind of signal, 21 is the noun alone. The name of the
// object is not part of either.
ERRORCODE xp_single_object_rule16_17(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description,
              [](const Ctx& c) { return Phrase(Find(c.cls, kCatfog, c.d) >= 0 ? 9 : 21, c.d, c.t); });
}
// The topmark phrase needs both a shape and at least one colour; with only one of them the text is
// the class and its name.
ERRORCODE xp_single_object_rule18(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    return PhraseOrDefault(c, Find(c.cls, kTopshp, c.d) >= 0 && HasColours(c.cls, c.d), 10);
  });
}
// With a category its text is the noun and the function follows in brackets. Without one the class
// text is the noun, and the function may be absent as well.
ERRORCODE xp_single_object_rule19_20(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    const SINT lmk = Find(c.cls, kCatlmk, c.d);
    if (lmk >= 0)
      Phrase10(c, lmk, Find(c.cls, kFunctn, c.d));
    else
      Phrase05(c, Find(c.cls, kFunctn, c.d));
    return Done();
  });
}
// The attribute is taken as given: no check is made here that it belongs to the class. Rule and
// the xp_process functions take it from the mapping.
ERRORCODE xp_single_object_rule21_22(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [attributeCode](const Ctx& c) {
    Rule21_22(c, attributeCode);
    return Done();
  });
}
// The vertical clearance decides: a horizontal clearance alone is not shown, and the text falls
// back to class and name.
ERRORCODE xp_single_object_rule23_24(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    const SINT v = Find(c.cls, kVerclr, c.d);
    if (v >= 0)
      Phrase02(c, v, Find(c.cls, kHorclr, c.d));
    else
      Phrase09(c);
    return Done();
  });
}
ERRORCODE xp_single_object_rule25_26(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [attributeCode](const Ctx& c) {
    Rule25_26(c, attributeCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule27(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    Phrase09(c);
    return Done();
  });
}
ERRORCODE xp_single_object_rule28(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [categoryCode](const Ctx& c) {
    Rule28(c, categoryCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule29(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return xp_single_object_rule23_24(classCode, description, text);   // the same form as a bridge
}
// The first depth value is required. The second value and the units are optional, and Phrase03
// accepts -1 for both.
ERRORCODE xp_single_object_rule30(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    const SINT v = Find(c.cls, kDrval1, c.d);
    if (v >= 0)
      Phrase03(c, v, Find(c.cls, kDrval2, c.d), Find(c.cls, kDunits, c.d));
    else
      Phrase09(c);
    return Done();
  });
}
ERRORCODE xp_single_object_rule31(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [categoryCode](const Ctx& c) {
    Rule31(c, categoryCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule32(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [attributeCode](const Ctx& c) {
    Rule32(c, attributeCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule33(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [categoryCode](const Ctx& c) {
    Rule33(c, categoryCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule34(SINT classCode, SINT valueCode, SINT unitsCode, const XP_OBJ_DESCR* description,
                                  char* text) {
  return Into(text, classCode, description, [valueCode, unitsCode](const Ctx& c) {
    Rule34(c, valueCode, unitsCode);
    return Done();
  });
}
ERRORCODE xp_single_object_rule35(SINT, const XP_OBJ_DESCR*, char* text) {
  text[0] = 0;   // meta objects: an empty text
  return ENG_SUCCESS;
}
ERRORCODE xp_single_object_rule36(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return xp_single_object_rule27(classCode, description, text);   // the class with its name
}
// Any class but 154 gets an empty text here, since Into has already cleared the buffer.
ERRORCODE xp_single_object_rule37(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    if (c.cls == 154) Phrase11(c, Find(c.cls, kWatlev, c.d));
    return Done();
  });
}
ERRORCODE xp_single_object_rule38(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Into(text, classCode, description, [](const Ctx& c) {
    AddressLine(c);
    return Done();
  });
}

namespace {

// The rule of a class (the identification table), into text (XP_TEXT_SIZE bytes).
ERRORCODE Rule(SINT cls, const XP_OBJ_DESCR* d, char* text) {
  // The cardinal classes 11 and 5 have rules of their own and so are missing from the first two
  // groups. A class added to a case here no longer reaches the tables in the default branch.
  switch (cls) {
    case 12: case 13: case 14: case 15: case 16:
      return xp_single_object_rule01(cls, d, text);
    case 6: case 7: case 8: case 9:
      return xp_single_object_rule02(cls, d, text);
    case 40:
      return xp_single_object_rule03(cls, d, text);
    case 11:
      return xp_single_object_rule04(cls, d, text);
    case 5:
      return xp_single_object_rule05(cls, d, text);
    case 71:
      return xp_single_object_rule06_15(cls, d, text);
    case 56:
      return xp_single_object_rule16_17(cls, d, text);
    case 143:
      return xp_single_object_rule18(cls, d, text);
    case 76:
      return xp_single_object_rule19_20(cls, d, text);
    case 19: case 101: case 131:
      return xp_single_object_rule21_22(cls, Rule21_22Attribute(cls), d, text);
    case 17:
      return xp_single_object_rule23_24(cls, d, text);
    case 94: case 97:
      return xp_single_object_rule25_26(cls, Rule25_26Attribute(cls), d, text);
    case 72: case 73:
      return xp_single_object_rule27(cls, d, text);
    case 96: case 159:
      return xp_single_object_rule28(cls, Rule28Attribute(cls), d, text);
    case 25: case 103:
      return xp_single_object_rule29(cls, d, text);
    case 26: case 41: case 46: case 104:
      return xp_single_object_rule30(cls, d, text);
    case 1: case 92: case 93: case 99: case 120:
      return xp_single_object_rule33(cls, Rule33Attribute(cls), d, text);
    case 42: case 75: case 141: {
      SINT units = 0;
      const SINT value = Rule34Attribute(cls, &units);
      return xp_single_object_rule34(cls, value, units, d, text);
    }
    case 81: case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 90:
      return xp_single_object_rule35(cls, d, text);
    case 154:
      return xp_single_object_rule37(cls, d, text);
    case 214:
      return xp_single_object_rule38(cls, d, text);
    // The two tables are tried in turn, and rule 36 takes the rest, so every class number gets a
    // rule, including the 0 used for an empty description.
    default:
      if (Lookup(kRule31, cls) != 0) return xp_single_object_rule31(cls, Lookup(kRule31, cls), d, text);
      if (Lookup(kRule32, cls) != 0) return xp_single_object_rule32(cls, Lookup(kRule32, cls), d, text);
      return xp_single_object_rule36(cls, d, text);
  }
}

// The light rule, by character, colours, period and range.
ERRORCODE Light(const Ctx& c) {
  U8 hasCharacter = 0, character = 0, hasColours = 0, hasPeriod = 0, hasRange = 0;
  XP_ATTRIB_VALUE colours{};
  double period = 0, range = 0;
  xp_get_light_attrib_values(&hasCharacter, &character, &hasColours, &colours, &hasPeriod, &period, &hasRange, &range,
                             c.d);
  // Tells a colour attribute with at least one colour from one whose list is empty; the two are
  // treated differently below.
  const bool some = hasColours && colours.sList.iNoInList >= 1;
  // Without a character the bare light phrase is used, whatever colours, period or range are
  // present.
  if (!hasCharacter) return Phrase(20, c.d, c.t);
  // An empty colour list gives class and name. This test must come before the choices below, which
  // look only at hasColours and would pick a phrase with colours.
  if (hasColours && !some) {
    Phrase09(c);
    return ENG_SUCCESS;
  }
  // Character 1 is the fixed light. It has to be taken out here because the character words begin
  // at 2; its period, if there is one, is not shown.
  if (character == 1) {
    if (!hasColours) return Phrase(19, c.d, c.t);
    return Phrase(hasRange ? 7 : 8, c.d, c.t);
  }
  // Without colours a range is not shown: the period alone chooses between 17 and 18. With
  // colours, period and range choose among 3 to 6; a light with a period but no range, for
  // example, takes phrase 4.
  if (!hasColours) return Phrase(hasPeriod ? 17 : 18, c.d, c.t);
  if (hasPeriod) return Phrase(hasRange ? 3 : 4, c.d, c.t);
  return Phrase(hasRange ? 5 : 6, c.d, c.t);
}

// A single-object rule's text into a work buffer.
ERRORCODE Piece(SINT cls, const XP_OBJ_DESCR* d, char* out) { return Rule(cls, d, out); }

// The piece is formatted in place, so the caller's buffer changes. MasterSlave uses this for the
// text that comes after the closing phrase.
void Capitalised(XP_TEXT* t, char* piece) {
  xp_FormatTextString(piece);
  xp_TextAdd(t, piece);
}

}  // namespace

// The rules that take a class's attribute, run on their own: a class outside the rule's mapping
// gives the empty text.
namespace {
// Attribute 0 is the mappings' answer for a class outside the rule; run is then not called and the
// text stays empty, with ENG_SUCCESS all the same.
ERRORCODE Process(SINT cls, const XP_OBJ_DESCR* d, char* text, SINT attribute, void (*run)(const Ctx&, SINT)) {
  XP_TEXT t;
  xp_TextStart(&t, text, XP_TEXT_SIZE);
  if (attribute != 0) run(Ctx{cls, d, &t}, attribute);
  return ENG_SUCCESS;
}
}  // namespace

ERRORCODE xp_process_rule21_22_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Rule21_22Attribute(classCode), Rule21_22);
}
ERRORCODE xp_process_rule25_26_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Rule25_26Attribute(classCode), Rule25_26);
}
ERRORCODE xp_process_rule28_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Rule28Attribute(classCode), Rule28);
}
ERRORCODE xp_process_rule31_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Lookup(kRule31, classCode), Rule31);
}
ERRORCODE xp_process_rule32_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Lookup(kRule32, classCode), Rule32);
}
ERRORCODE xp_process_rule33_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Process(classCode, description, text, Rule33Attribute(classCode), Rule33);
}
// Written out and not passed through Process, because Rule34 takes the units attribute as a third
// argument.
ERRORCODE xp_process_rule34_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  XP_TEXT t;
  xp_TextStart(&t, text, XP_TEXT_SIZE);
  SINT units = 0;
  const SINT a = Rule34Attribute(classCode, &units);
  if (a != 0) Rule34(Ctx{classCode, description, &t}, a, units);
  return ENG_SUCCESS;
}

// Gives the rule's text alone, without the closing phrase that
// xp_GetNaturalLanguageString_SingleObject adds.
ERRORCODE xp_IdentifyTextStringRule(SINT classCode, const XP_OBJ_DESCR* description, char* text) {
  return Piece(classCode, description, text);
}

ERRORCODE xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* d, char* text) {
  // An empty description gives class 0, which the identification table sends to rule 36.
  const SINT cls = d->iMaxLines > 0 ? d->uiObjCode[0] : 0;
  const ERRORCODE e = Rule(cls, d, text);
  // The text is taken up at its present end; xp_TextStart would empty what the rule has just
  // written.
  XP_TEXT t{text, XP_TEXT_SIZE, static_cast<SINT>(std::strlen(text))};
  char end[XP_TEXT_SIZE];
  // The closing phrase is added whatever the rule returned, so a class with an empty text, such as
  // 81 to 90, gives the closing phrase alone. The code returned is the rule's.
  xp_PhraseConstr(16, d, end);
  xp_TextAdd(&t, end);
  return e;
}

namespace {

// Master/slave rule `rule` (1..9): the master's text, then the slaves' texts joined by the
// language's connecting words; the caller's text is written only when every piece succeeded.
ERRORCODE MasterSlave(SINT rule, const XP_OBJ_DESCR* d, char* text) {
  // The master is the first entry of the description. The slaves are described from the same
  // description, by their class codes.
  const SINT master = d->iMaxLines > 0 ? d->uiObjCode[0] : 0;
  char assembled[XP_TEXT_SIZE], piece[XP_TEXT_SIZE], having[XP_TEXT_SIZE], conj[XP_TEXT_SIZE], end[XP_TEXT_SIZE];
  XP_TEXT t;
  xp_TextStart(&t, assembled, XP_TEXT_SIZE);
  ERRORCODE e = Piece(master, d, piece);
  // Codes below 0x10000000 are treated as failures. Returning here or at the later checks leaves
  // the caller's text as it was, because everything is built in `assembled`.
  if (e < 0x10000000u) return e;
  xp_TextAdd(&t, piece);
  xp_PhraseConstr(14, d, having);
  xp_PhraseConstr(15, d, conj);
  xp_PhraseConstr(16, d, end);
  // The three flags spell out the rules: 1 has light, fog signal and topmark, 2 light and topmark,
  // 3 fog signal and topmark, 4 light and fog signal, 5 light, 6 fog signal, 7 topmark. Rules 8
  // and 9 set none of them.
  const bool light = rule == 1 || rule == 2 || rule == 4 || rule == 5;
  const bool fog = rule == 1 || rule == 3 || rule == 4 || rule == 6;
  const bool top = rule == 1 || rule == 2 || rule == 3 || rule == 7;
  // The linking phrase 14 stands once, before the first of light and fog signal. Rule 4 gives
  // master, 14, light, 15, fog signal, 16; rule 6 gives master, 14, fog signal, 16.
  if (light || fog) {
    xp_TextAdd(&t, " ");
    xp_TextAdd(&t, having);
    xp_TextAdd(&t, " ");
  }
  if (light) {
    if ((e = Piece(71, d, piece)) < 0x10000000u) return e;
    xp_TextAdd(&t, piece);
    if (fog) {
      xp_TextAdd(&t, " ");
      xp_TextAdd(&t, conj);
      xp_TextAdd(&t, " ");
    }
  }
  if (fog) {
    if ((e = Piece(56, d, piece)) < 0x10000000u) return e;
    xp_TextAdd(&t, piece);
  }
  // The closing phrase comes before the topmark, so the topmark's text follows as a separate
  // sentence and is not joined by phrases 14 or 15.
  xp_TextAdd(&t, end);
  if (top || rule == 9) {
    // The last piece is the topmark, class 143, or class 213 for rule 9. The piece buffer is used
    // again, which is fine since the earlier pieces have already been copied into `assembled`.
    if ((e = Piece(top ? 143 : 213, d, piece)) < 0x10000000u) return e;
    xp_TextAdd(&t, " ");
    Capitalised(&t, piece);
  }
  // The extra byte is the terminator. The text can fill the whole work buffer, so the caller needs
  // XP_TEXT_SIZE bytes.
  std::memcpy(text, assembled, static_cast<size_t>(t.len) + 1);
  return ENG_SUCCESS;
}

}  // namespace

ERRORCODE xp_masterslave_object_rule01(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(1, d, text); }
ERRORCODE xp_masterslave_object_rule02(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(2, d, text); }
ERRORCODE xp_masterslave_object_rule03(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(3, d, text); }
ERRORCODE xp_masterslave_object_rule04(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(4, d, text); }
ERRORCODE xp_masterslave_object_rule05(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(5, d, text); }
ERRORCODE xp_masterslave_object_rule06(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(6, d, text); }
ERRORCODE xp_masterslave_object_rule07(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(7, d, text); }
// Rule 8 sets no flag, so its sentence is the master's text and the closing phrase only.
ERRORCODE xp_masterslave_object_rule08(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(8, d, text); }
ERRORCODE xp_masterslave_object_rule09(const XP_OBJ_DESCR* d, char* text) { return MasterSlave(9, d, text); }

ERRORCODE xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* d, char* text) {
  // The position in the table is the rule number minus 1, so the entries must stay in rule order
  // and agree with the range test below.
  static ERRORCODE (*const s_apfRules[])(const XP_OBJ_DESCR*, char*) = {
      xp_masterslave_object_rule01, xp_masterslave_object_rule02, xp_masterslave_object_rule03,
      xp_masterslave_object_rule04, xp_masterslave_object_rule05, xp_masterslave_object_rule06,
      xp_masterslave_object_rule07, xp_masterslave_object_rule08, xp_masterslave_object_rule09};
  const SINT rule = xp_iMasterSlaveRule(&d->sMasterRelationInfo);
  if (rule < 1 || rule > 9) return ENG_SUCCESS;   // a combination without a rule: text untouched
  return s_apfRules[rule - 1](d, text);
}

// The text must hold a terminated string on entry: a master without a matching rule returns
// success with the text untouched, and the formatting below then runs on what the caller passed
// in.
ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* d, char* text, BOOL* abbreviation) {
  const ERRORCODE e = d->sMasterRelationInfo.isMaster ? xp_GetNaturalLanguageString_MasterSlaveObject(d, text)
                                                      : xp_GetNaturalLanguageString_SingleObject(d, text);
  // On failure the text is not formatted and *abbreviation is not set, so the caller must check
  // the code before reading either.
  if (e < 0x10000000u) return e;
  xp_FormatTextString(text);
  // The flag is optional and is set to FALSE on each successful call, also when no rule matched.
  if (abbreviation != nullptr) *abbreviation = FALSE;
  return ENG_SUCCESS;
}
