// Navigation aids and lights: symbols by colour, shape and category, groups of the objects
// on one structure, and the light sectors of a completed group.
#include "engine/pl/pl_navaid.h"

#include <cmath>
#include <cstring>

#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_shapes.h"
#include "engine/pl/pl_tables.h"

namespace {

// Attribute codes are the keys passed to ch2_GetSpecificAttribute. pl_DrawNavaids stores what it
// reads in NAVAID_DATA or LIGHT_DATA, and the symbol rules then work on those records and not on
// the feature.
constexpr SINT ATTR_BCNSHP = 1, ATTR_BOYSHP = 2, ATTR_CATCAM = 11, ATTR_CATLIT = 35, ATTR_CATRAS = 51,
               ATTR_COLOUR = 72, ATTR_LITVIS = 102, ATTR_MARSYS = 103, ATTR_SECTR1 = 122, ATTR_SECTR2 = 123,
               ATTR_TOPSHP = 135, ATTR_VALNMR = 142;

// The values are compared with ucS57Type, and several tests use them as ranges: 5 to 9 are the
// beacons and 11 to 16 the buoys. CLS_BOYCAR is the lowest buoy, so a range that starts at
// CLS_BOYINB leaves it out.
constexpr UCHAR CLS_BCNCAR = 5, CLS_BCNISD = 6, CLS_BCNLAT = 7, CLS_BCNSAW = 8, CLS_BCNSPP = 9, CLS_BOYCAR = 11,
                CLS_BOYINB = 12, CLS_BOYISD = 13, CLS_BOYLAT = 14, CLS_BOYSAW = 15, CLS_BOYSPP = 16, CLS_DAYMAR = 40,
                CLS_FOGSIG = 56, CLS_LIGHTS = 71, CLS_LITFLT = 72, CLS_LITVES = 73, CLS_RADLNE = 109,
                CLS_RADRFL = 110, CLS_RADSTA = 112, CLS_RDOSTA = 118, CLS_RETRFL = 121, CLS_RTPBCN = 124,
                CLS_TOPMAR = 143;

constexpr UCHAR SLOT_OE_POINT = 50, SLOT_LARGE_LIGHTS = 51, SLOT_LARGE = 52, SLOT_NORMAL = 53, SLOT_POINT = 55,
                SLOT_LIGHTS = 57, SLOT_SMALL = 60, SLOT_NEW_LARGE_LIGHTS = 63, SLOT_SMALL_LIGHTS = 64;

constexpr ULONG WHITE = 1, BLACK = 2, RED = 3, GREEN = 4, YELLOW = 6, GREY = 7, BROWN = 8, ORANGE = 11;
// Marks an absent attribute value or an unused list entry. It differs from the colour numbers
// above, so a short colour list cannot match a longer pattern by accident.
constexpr ULONG NONE = 255;

constexpr GBITMAPINFO kNone{PL_NO_SYMBOL, PL_NO_SYMBOL, 1, 1};
constexpr double kPi = 3.14159265358979323846;

// The pivot is looked up apart from the symbol. A missing table or a number beyond its end gives
// {0, 0}, while the symbol itself is still returned by s_Answer. The two point slots have their
// own arrays of 54 entries; the other slots go through the symbol table and its iCount.
PIXELPOS s_Pivot(UCHAR slot, UCHAR symbol) {
  if (symbol == PL_NO_SYMBOL) return PIXELPOS{0, 0};
  if (slot == SLOT_POINT) return symbol < 54 && Pivot_Table_Point != nullptr ? Pivot_Table_Point[symbol] : PIXELPOS{0, 0};
  if (slot == SLOT_OE_POINT) {
    return symbol < 54 && OE_Pivot_Table_Point != nullptr ? OE_Pivot_Table_Point[symbol] : PIXELPOS{0, 0};
  }
  const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(slot);
  if (t == nullptr || symbol >= t->iCount) return PIXELPOS{0, 0};
  return t->psPivots[symbol];
}

// Takes a signed number so that helpers can pass -1 for "no symbol". The range is tested before
// the narrowing to UCHAR, because 256 would otherwise wrap to symbol 0.
GBITMAPINFO s_Answer(UCHAR slot, SINT symbol, PIXELPOS* pivot) {
  if (symbol < 0 || symbol >= PL_NO_SYMBOL) {
    if (pivot != nullptr) *pivot = PIXELPOS{0, 0};
    return kNone;
  }
  if (pivot != nullptr) *pivot = s_Pivot(slot, static_cast<UCHAR>(symbol));
  return GBITMAPINFO{slot, static_cast<UCHAR>(symbol), 1, 1};
}

GBITMAPINFO s_PointAnswer(bool oe, SINT symbol, PIXELPOS* pivot) {
  return s_Answer(oe ? SLOT_OE_POINT : SLOT_POINT, symbol, pivot);
}

// The navaid slot of the range tiers: near is a range of at most 0.5.
UCHAR s_RangeSlot(bool near, bool oe) { return oe ? (near ? SLOT_LARGE : SLOT_NORMAL) : (near ? SLOT_NORMAL : SLOT_SMALL); }
// For symbols whose slot does not follow the view range. It gives the same slot as s_RangeSlot
// does for a near range.
UCHAR s_FixedSlot(bool oe) { return oe ? SLOT_LARGE : SLOT_NORMAL; }

// Holds the first three colours in stored order and the full stored count. n can be larger than 3,
// and then no exact pattern matches.
struct Colours {
  ULONG c1, c2, c3;
  SINT n;
  // An exact match of count and order. Example: is(2, RED, GREEN) accepts 3, 4 but refuses 3, 4, 3
  // because n is 3.
  bool is(SINT count, ULONG a, ULONG b = NONE, ULONG c = NONE) const {
    return n == count && c1 == a && (count < 2 || c2 == b) && (count < 3 || c3 == c);
  }
  // A prefix match that ignores n, so further colours are allowed. With the third argument left
  // out only two colours are compared: starts(BLACK, YELLOW) also accepts 2, 6, 2.
  bool starts(ULONG a, ULONG b, ULONG c = NONE) const { return c1 == a && c2 == b && (c == NONE || c3 == c); }
};

Colours s_Colours(const NAVAID_DATA* d) { return Colours{d->ulColour[0], d->ulColour[1], d->ulColour[2], d->iNoInList}; }

// Lateral forms: 1 red, 2 green, 0 neither (n of 1 to 3 colours).
SINT s_nLateral(const Colours& c) {
  // The first colour decides the side, and the colours must alternate. Red-green-red gives 1 and
  // green-red gives 2, while red-red or red-white gives 0.
  if (c.is(1, RED) || c.is(2, RED, GREEN) || c.is(3, RED, GREEN, RED)) return 1;
  if (c.is(1, GREEN) || c.is(2, GREEN, RED) || c.is(3, GREEN, RED, GREEN)) return 2;
  return 0;
}

SINT s_nSpecialPurposeBeacon(const Colours& c) {
  // A beacon with no colour, or with more than one, takes the general number 4, as does a single
  // colour without a number of its own.
  if (c.n != 1 || c.c1 < 2 || c.c1 > 11) return 4;
  switch (c.c1) {
    case YELLOW: return 3;
    case GREY: return 6;
    case BROWN:
    case ORANGE: return 5;
    default: return 4;
  }
}

// US presentation.
GBITMAPINFO s_UsNavaid(UCHAR cls, const NAVAID_DATA* d, bool near, bool oe, PIXELPOS* pivot) {
  const Colours c = s_Colours(d);
  const UCHAR bySlot = s_RangeSlot(near, oe), fixed = s_FixedSlot(oe);
  // True only for a range above 0.5 without the old-eyes setting, because old eyes moves each tier
  // one slot up. Classes with separate small and large drawings choose their number by this flag.
  const bool small = bySlot == SLOT_SMALL;
  switch (cls) {
    case CLS_BCNCAR: return s_Answer(bySlot, 4, pivot);
    case CLS_BCNISD: return s_Answer(bySlot, c.starts(BLACK, RED, BLACK) ? 13 : 4, pivot);
    case CLS_BCNLAT: {
      SINT form = 0;
      // With one to three colours the pattern must be a lateral form, otherwise nothing is drawn.
      // With no colours or more than three the general beacon 4 is used instead.
      if (c.n >= 1 && c.n <= 3) {
        form = s_nLateral(c);
        if (form == 0) return kNone;
      } else {
        return s_Answer(bySlot, 4, pivot);
      }
      // Systems 1 and 2 have their own symbols in the fixed slot: red gives 19 in system 1 and 21
      // in system 2. Another or absent system uses the form itself, 1 or 2, as the number in the
      // range slot.
      if (d->ulMarsys == 1) return s_Answer(fixed, form == 1 ? 19 : 22, pivot);
      if (d->ulMarsys == 2) return s_Answer(fixed, form == 1 ? 21 : 20, pivot);
      return s_Answer(bySlot, form, pivot);
    }
    case CLS_BCNSAW:
      return s_Answer(bySlot, c.starts(WHITE, RED) || c.starts(RED, WHITE) ? 14 : 4, pivot);
    case CLS_BCNSPP: return s_Answer(bySlot, s_nSpecialPurposeBeacon(c), pivot);
    case CLS_BOYCAR: return s_Answer(bySlot, small ? 77 : 81, pivot);
    case CLS_BOYINB: return s_Answer(fixed, c.is(1, RED) ? 142 : c.is(1, GREEN) ? 143 : 141, pivot);
    case CLS_BOYISD: return s_Answer(fixed, 147, pivot);
    case CLS_BOYLAT: {
      // 141 stays for each colour pattern not listed below, including no colour, so a lateral buoy
      // always gets a symbol here, unlike a lateral beacon.
      SINT s = 141;
      if (c.is(1, RED)) s = 142;
      else if (c.is(2, RED, GREEN)) s = 149;
      else if (c.is(3, RED, GREEN, RED)) s = 145;
      else if (c.is(1, GREEN)) s = 143;
      else if (c.is(2, GREEN, RED)) s = 150;
      else if (c.is(3, GREEN, RED, GREEN)) s = 146;
      return s_Answer(fixed, s, pivot);
    }
    case CLS_BOYSAW: return s_Answer(fixed, 148, pivot);
    case CLS_BOYSPP:
      // Yellow must be the only colour, but the red-green test looks at the first two colours and
      // ignores the count.
      return s_Answer(fixed, c.is(1, YELLOW) ? 144 : (c.c1 == RED && c.c2 == GREEN) ? 149 : 141, pivot);
    case CLS_DAYMAR: return s_Answer(fixed, d->ulTopshp == 24 ? 154 : d->ulTopshp == 25 ? 155 : 153, pivot);
    case CLS_FOGSIG: return s_Answer(fixed, 156, pivot);
    case CLS_LITFLT: return s_Answer(bySlot, small ? 138 : 157, pivot);
    case CLS_LITVES: return s_Answer(bySlot, small ? 139 : 158, pivot);
    case CLS_RADLNE: return kNone;
    case CLS_RADRFL: return s_Answer(fixed, 159, pivot);
    case CLS_RADSTA:
      if (d->ulCatras == 1) return s_Answer(fixed, 151, pivot);
      if (d->ulCatras == 2) return s_Answer(fixed, 160, pivot);
      return s_PointAnswer(oe, 10, pivot);
    case CLS_RDOSTA: return s_Answer(fixed, 160, pivot);
    case CLS_RETRFL: return s_Answer(fixed, 162, pivot);
    case CLS_RTPBCN: return s_Answer(fixed, 161, pivot);
    case CLS_TOPMAR: {
      // s is the small number and l the large one, always 23 higher: shape 4 gives 147 or 170.
      // s_IntNavaid uses the same distance for its topmarks.
      SINT s = -1, l = -1;
      switch (d->ulTopshp) {
        case 4: s = 147, l = 170; break;
        case 10: s = 145, l = 168; break;
        case 11: s = 144, l = 167; break;
        case 13: s = 142, l = 165; break;
        case 14: s = 143, l = 166; break;
        default: return kNone;
      }
      return s_Answer(bySlot, small ? s : l, pivot);
    }
    default: return s_PointAnswer(oe, 17, pivot);
  }
}

// INT colour patterns.
bool s_N(const Colours& c) { return c.is(2, BLACK, YELLOW); }
bool s_S(const Colours& c) { return c.is(2, YELLOW, BLACK); }
bool s_E(const Colours& c) { return c.is(3, BLACK, YELLOW, BLACK); }
bool s_W(const Colours& c) { return c.is(3, YELLOW, BLACK, YELLOW); }
bool s_BRB(const Colours& c) { return c.starts(BLACK, RED, BLACK); }
bool s_RW(const Colours& c) { return c.starts(RED, WHITE) || c.starts(WHITE, RED); }

// The cardinal mark named by CATCAM (offset 9 north, 10 south, 11 east, 12 west) when the
// first colours show it; counted compares the number of colours too. -1 when not shown.
SINT s_nCardinalMark(const NAVAID_DATA* d, const Colours& c, bool counted) {
  // The category alone is not enough: the colours must agree with it. Example: category 1 with
  // colours 2, 6, 2 gives 9 when uncounted, but -1 when counted because n is 3.
  switch (d->ulCatcam) {
    case 1: return c.starts(BLACK, YELLOW) && (!counted || c.n == 2) ? 9 : -1;
    case 2: return c.starts(BLACK, YELLOW, BLACK) && (!counted || c.n == 3) ? 11 : -1;
    case 3: return c.starts(YELLOW, BLACK) && (!counted || c.n == 2) ? 10 : -1;
    case 4: return c.starts(YELLOW, BLACK, YELLOW) && (!counted || c.n == 3) ? 12 : -1;
    default: return -1;
  }
}

// The base of a buoy shape; -1 for a shape that is absent or outside 1 to 8.
SINT s_nBuoyBase(ULONG shape) {
  // Each shape owns a run of numbers that starts at its base, and callers add an offset for the
  // colours. The runs from 56 to 107 are 17 apart, so offsets there must stay at 16 or below.
  // Shape 6 has room up to 12 and shape 2 up to 22 before the next base is reached.
  switch (shape) {
    case 6: return 20;
    case 2: return 33;
    case 1: return 56;
    case 4: return 73;
    case 3: return 90;
    case 5:
    case 8: return 107;
    case 7: return 124;
    default: return -1;
  }
}

// Offsets of one colour on inland and special-purpose buoys: red 1, green 2, yellow 3,
// black 4, brown or orange 5, grey 6; 0 for any other.
SINT s_nOneColourOffset(ULONG colour) {
  // 0 means "no number for this colour", and the callers replace it with their own default instead
  // of adding it to a base.
  switch (colour) {
    case RED: return 1;
    case GREEN: return 2;
    case YELLOW: return 3;
    case BLACK: return 4;
    case BROWN:
    case ORANGE: return 5;
    case GREY: return 6;
    default: return 0;
  }
}

// The small number of an INT buoy.
SINT s_nIntBuoy(UCHAR cls, const NAVAID_DATA* d) {
  // The result is the number in the small slot; s_IntNavaid adds 4 for the larger slots. Colours
  // decide first where they are present, and a buoy without colours gets the bare base of its
  // shape or the class default.
  const Colours c = s_Colours(d);
  const ULONG shape = d->ulBoyshp;
  const SINT base = s_nBuoyBase(shape);
  const bool coloured = c.n > 0;
  const bool firstFive = shape >= 1 && shape <= 5;
  const bool coneCanSphereSpar = shape == 1 || shape == 2 || shape == 3 || shape == 5;
  switch (cls) {
    case CLS_BOYCAR: {
      if (firstFive) {
        // The colour count is compared for shapes 1 and 2, and for shape 3 except with category 4.
        // In the other cases the first colours are enough.
        const bool counted = shape == 1 || shape == 2 || (shape == 3 && d->ulCatcam != 4);
        const SINT mark = s_nCardinalMark(d, c, counted);
        // Example: shape 1 with category 3 and colours yellow, black gives 56 + 10 = 66.
        if (mark >= 0) return base + mark;
      }
      // The defaults are numbers of shape 4: 82 to 85 are its base 73 plus 9 to 12, the same
      // offsets as in s_nCardinalMark. They also serve shapes 1 to 5 when the category does not
      // agree with the colours, so a wrong or absent category can still give a cardinal symbol.
      if (coloured) return s_N(c) ? 82 : s_S(c) ? 83 : s_E(c) ? 84 : s_W(c) ? 85 : 73;
      return base < 0 ? 73 : base;
    }
    case CLS_BOYINB: {
      if (!coloured) return base < 0 ? 134 : base;
      // Only a single listed colour has a number on this class. Several colours, or another
      // colour, give 134.
      const SINT o = c.n == 1 ? s_nOneColourOffset(c.c1) : 0;
      if (o == 0) return 134;
      // Example: red on shape 6 gives 20 + 6 + 1 = 27, and red on shape 2 gives 33 + 16 + 1 = 50.
      if (shape == 6 || shape == 7) return base + 6 + o;   // +7 to +12
      if (shape == 2) return base + 16 + o;                // +17 to +22
      return 124 + 6 + o;                                  // the super-buoy numbers
    }
    case CLS_BOYISD:
      // Shape 4 needs no case of its own: the default 86 is already its base 73 + 13. A coloured
      // buoy with another pattern also gets 86.
      if (coloured) return s_BRB(c) && coneCanSphereSpar ? base + 13 : 86;
      return base < 0 ? 86 : base;
    case CLS_BOYLAT: {
      SINT o = 0;
      if (c.is(1, RED)) o = 1;
      else if (c.is(1, GREEN)) o = 2;
      else if (c.is(3, RED, GREEN, RED)) o = 7;
      else if (c.is(3, GREEN, RED, GREEN)) o = 8;
      else if (c.is(2, RED, GREEN)) o = 15;
      else if (c.is(2, GREEN, RED)) o = 16;
      if (!coloured) return base < 0 ? 56 : base;
      // Shapes 1 to 5 keep their own run, so red on shape 4 gives 73 + 1 = 74. Other shapes are
      // drawn from the run at 56, and an unknown pattern has offset 0 and gives 56 itself.
      if (firstFive && o != 0) return base + o;
      return 56 + o;
    }
    case CLS_BOYSAW:
      // The same scheme as for BOYISD with offset 14; the default 87 is 73 + 14.
      if (coloured) return s_RW(c) && coneCanSphereSpar ? base + 14 : 87;
      return base < 0 ? 87 : base;
    case CLS_BOYSPP: {
      // An absent shape borrows the run at 107, so a yellow buoy without a shape gives 110 and a
      // yellow one of shape 3 gives 93.
      const SINT spar = base < 0 || shape == 8 ? 107 : base;
      if (!coloured) return base < 0 ? 107 : base;
      const SINT o = c.n == 1 ? s_nOneColourOffset(c.c1) : 0;
      return o == 0 ? 107 : spar + o;
    }
    default: return -1;
  }
}

GBITMAPINFO s_IntNavaid(UCHAR cls, const NAVAID_DATA* d, bool near, bool oe, PIXELPOS* pivot) {
  const Colours c = s_Colours(d);
  const UCHAR bySlot = s_RangeSlot(near, oe);
  const bool large = bySlot != SLOT_SMALL;
  if (cls >= CLS_BCNCAR && cls <= CLS_BCNSPP) {
    SINT s = 4;
    switch (cls) {
      case CLS_BCNCAR: {
        // Only beacon shapes 5 and 7 use the category. If the colours do not bear it out, or the
        // shape is another one, the exact colour patterns decide and 4 is the last resort.
        const SINT mark = (d->ulBcnshp == 5 || d->ulBcnshp == 7) ? s_nCardinalMark(d, c, false) : -1;
        s = mark >= 0 ? mark : s_N(c) ? 9 : s_S(c) ? 10 : s_E(c) ? 11 : s_W(c) ? 12 : 4;
        break;
      }
      case CLS_BCNISD: s = 13; break;
      case CLS_BCNSAW: s = 14; break;
      case CLS_BCNLAT:
        // The offsets 1, 2, 7, 8, 15 and 16 are the ones s_nIntBuoy adds for lateral buoys; here
        // they are the symbol numbers themselves.
        s = c.is(1, RED) ? 1 : c.is(1, GREEN) ? 2 : c.is(3, RED, GREEN, RED) ? 7 : c.is(3, GREEN, RED, GREEN) ? 8
            : c.is(2, RED, GREEN) ? 15 : c.is(2, GREEN, RED) ? 16 : 4;
        break;
      default: s = s_nSpecialPurposeBeacon(c); break;
    }
    // Without colours the shape takes over and replaces even the class numbers 13 and 14 set
    // above. Shapes not listed keep the number already chosen.
    if (c.n == 0) {
      switch (d->ulBcnshp) {
        case 1: s = 18; break;
        case 3: s = large ? 23 : 19; break;
        case 4: s = 17; break;
        case 6: s = large ? 152 : 137; break;
        default: break;
      }
    }
    return s_Answer(bySlot, s, pivot);
  }
  if (cls >= CLS_BOYCAR && cls <= CLS_BOYSPP) {
    const SINT s = s_nIntBuoy(cls, d);
    // The larger slots hold the buoys four places further on: red on shape 4 is 74 in the small
    // slot and 78 in the others.
    return s_Answer(bySlot, large ? s + 4 : s, pivot);
  }
  switch (cls) {
    case CLS_LITFLT: return s_Answer(bySlot, large ? 157 : 138, pivot);
    case CLS_LITVES: return s_Answer(bySlot, large ? 158 : 139, pivot);
    case CLS_TOPMAR: {
      // l is the large number. Where the colour matters only the first one is looked at, and an
      // absent colour is 255, so it falls to the neutral drawing.
      SINT l = -1;
      switch (d->ulTopshp) {
        case 1: l = c.c1 == RED ? 176 : c.c1 == GREEN ? 177 : 163; break;
        case 2: l = 164; break;
        case 3: l = c.c1 == RED ? 178 : 169; break;
        case 4: l = 170; break;
        case 5: l = c.c1 == RED ? 174 : c.c1 == GREEN ? 175 : 171; break;
        case 6: l = 172; break;
        case 7: l = 173; break;
        case 10: l = 168; break;
        case 11: l = 167; break;
        case 13: l = 165; break;
        case 14: l = 166; break;
        default: return kNone;
      }
      return s_Answer(bySlot, large ? l : l - 23, pivot);
    }
    case CLS_DAYMAR:
    case CLS_FOGSIG:
    case CLS_RADLNE:
    case CLS_RADRFL:
    case CLS_RADSTA:
    case CLS_RDOSTA:
    case CLS_RETRFL:
    // These classes look the same in both presentations, so the US rules answer for them.
    case CLS_RTPBCN: return s_UsNavaid(cls, d, near, oe, pivot);
    default: return s_PointAnswer(oe, 17, pivot);
  }
}

SINT s_nColourOffset(ULONG colour) { return colour == RED ? 1 : colour == GREEN ? 2 : colour == YELLOW ? 3 : 0; }

// Decides whether an INT light follows the structure rules or the rules for a light standing
// alone. The structure code 0, which means no structure, gives false.
bool s_bIntStructure(UCHAR cls) {
  if ((cls >= CLS_BCNCAR && cls <= CLS_BCNSPP) || (cls >= CLS_BOYCAR && cls <= CLS_BOYSPP)) return true;
  switch (cls) {
    case 17: case 19: case 40: case 72: case 73: case 76: case 94: case 97: case 101: case 131: return true;
    default: return false;
  }
}

// The new large lights: 0-3 by colour for a light on no structure, 4 a sector light of a
// group without a floating aid, 5 a major light of any colour.
SINT s_nNewLargeLight(const LIGHT_DATA* l) { return l->fValnmr >= 15 ? 5 : s_nColourOffset(l->ulColour[0]); }

// Reads an enumerated value; 255 when absent, unknown or not available.
ERRORCODE s_eEnum(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, ULONG* value) {
  *value = NONE;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  // Only an error ends the reading. A condition such as "not available" leaves 255 and counts as
  // success, so callers need no separate test for an absent attribute.
  if (ENG_bIsError(e)) return e;
  if (e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_ENUM) *value = a.uAttributeValue.UnSignedChar;
  return ENG_SUCCESS;
}

// Reads a list: its first 15 values (255 where unused) and the stored count.
ERRORCODE s_eList(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, ULONG list[15], SINT* count) {
  // The list is filled before the read so that it is defined on every way out, including an error.
  for (SINT i = 0; i < 15; ++i) list[i] = NONE;
  if (count != nullptr) *count = 0;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  if (ENG_bIsError(e)) return e;
  if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_LIST) return ENG_SUCCESS;
  const UINT32 n = a.uAttributeValue.String.ulCount;
  for (UINT32 i = 0; i < n && i < 15; ++i) list[i] = a.uAttributeValue.String.aucBytes[i];
  // The count is the stored one and is not cut to 15. The colour rules depend on it, since a
  // fourth colour must make the exact patterns fail.
  if (count != nullptr) *count = static_cast<SINT>(n);
  return ENG_SUCCESS;
}

// A float value; *condition receives the read's result (success or a condition).
ERRORCODE s_eFloat(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, FLOAT* value, ERRORCODE* condition) {
  // The value is written only for a finite float, so the caller must set its default first. The
  // condition lets the caller tell an attribute that is absent from one that is present without a
  // value.
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  *condition = e;
  if (ENG_bIsError(e)) return e;
  if (e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_FLOAT && std::isfinite(a.uAttributeValue.Float)) {
    *value = a.uAttributeValue.Float;
  }
  return ENG_SUCCESS;
}

bool s_bFloating(const NAVAID_GROUPDATA* n, PL_PRESENTATION type) {
  // Looks at the members stored so far, so a light sees only the navaids that came before it in
  // the group. An empty group has index -1 and gives false.
  for (SINT i = 0; i <= n->iIndex && i < PL_GROUP_MEMBERS; ++i) {
    const UCHAR cls = n->ucObjtype[i];
    if (cls >= CLS_BOYINB && cls <= CLS_BOYSPP) return true;
    if (type == PL_TOGGLE_INT && ((cls >= CLS_BCNCAR && cls <= CLS_BCNSPP) || cls == CLS_BOYCAR)) return true;
  }
  return false;
}

// Clockwise width from s1 to s2 in degrees, across north when needed.
double s_Width(double s1, double s2) {
  // Example: from 350 to 10 the difference is -340, which becomes 20. Equal limits give 0 and not
  // 360, so full circles must be sorted out before this is called.
  double w = s2 - s1;
  while (w < 0) w += 360;
  while (w >= 360) w -= 360;
  return w;
}

// b strictly inside the sector from s1 clockwise over w degrees.
bool s_bInside(double b, double s1, double w) {
  // The limits themselves do not count as inside, so two sectors that only share a limit do not
  // overlap. With s1 = 350 and w = 20, the bearing 0 is 10 degrees in and is inside, while 350 and
  // 10 are not.
  const double o = s_Width(s1, b);
  return o > 0 && o < w;
}

// A limit that was never filled in is still -1, so a light with one known limit is drawn as a full
// circle.
bool s_bFullCircle(const SECTOR_DATA& s) { return s.fSectr1 < 0 || s.fSectr2 < 0 || s.fSectr1 == s.fSectr2; }

}  // namespace

GBITMAPINFO pl_ProcessNavaidBitmaps(MAPCONTEXT2* map, UCHAR cls, NAVAID_DATA* navaid, PIXELPOS* pivot,
                                    PL_PRESENTATION type, PL_TOGGLE oldEyes) {
  if (pivot != nullptr) *pivot = PIXELPOS{0, 0};
  FLOAT r = 0;
  // The tier depends on the view range, so without a readable, finite range there is no symbol.
  if (map == nullptr || ENG_bIsError(PL_eViewRange(map, &r)) || !std::isfinite(r)) return kNone;
  const bool near = r <= 0.5, oe = oldEyes == PL_TOGGLE_ON;
  if (type == PL_TOGGLE_US) return s_UsNavaid(cls, navaid, near, oe, pivot);
  if (type == PL_TOGGLE_INT) return s_IntNavaid(cls, navaid, near, oe, pivot);
  return kNone;
}

ERRORCODE pl_DrawNavaidGroup(MAPCONTEXT2* map, GBITMAPINFO* out, PIXELPOS* pivot, UCHAR cls, NAVAID_DATA* navaid,
                             char*, PL_PRESENTATION type, PL_TOGGLE oldEyes) {
  *out = pl_ProcessNavaidBitmaps(map, cls, navaid, pivot, type, oldEyes);
  return ENG_SUCCESS;
}

GBITMAPINFO pl_ProcessLightBitmaps(MAPCONTEXT2* map, UCHAR structure, LIGHT_DATA* light, PIXELPOS* pivot,
                                   PL_PRESENTATION type, PL_TOGGLE oldEyes, BOOL smallSet) {
  if (pivot != nullptr) *pivot = PIXELPOS{0, 0};
  // The small set keeps this value and skips the read, so the map is not needed in that case.
  // Since 1.5 is above 0.5, it selects the far tier.
  FLOAT r = 1.5;
  if (!smallSet && (map == nullptr || ENG_bIsError(PL_eViewRange(map, &r)) || !std::isfinite(r))) return kNone;
  if (type != PL_TOGGLE_US && type != PL_TOGGLE_INT) return kNone;
  const bool near = r <= 0.5, oe = oldEyes == PL_TOGGLE_ON;
  const UCHAR table = oe ? (near ? SLOT_LARGE_LIGHTS : SLOT_LIGHTS) : (near ? SLOT_LIGHTS : SLOT_SMALL_LIGHTS);
  const UCHAR normal = oe ? SLOT_LARGE_LIGHTS : SLOT_LIGHTS;
  const ULONG k = light->ulCatlit[0];
  const SINT offset = s_nColourOffset(light->ulColour[0]);
  // In the larger light slots number 0 belongs to categories 8 and 11, so the colours start at 1
  // there. In the small slot they start at 0.
  const SINT t = near || oe ? 1 : 0;
  const bool intl = type == PL_TOGGLE_INT;
  const bool onStructure = intl && s_bIntStructure(structure);
  // An INT light on a structure skips the category symbols and is drawn by colour. In each other
  // case categories 8, 11 and 9 win over the colour, and only the first stored category is looked
  // at.
  if (!intl || !onStructure) {
    if (k == 8 || k == 11) return s_Answer(normal, 0, pivot);
    if (k == 9) return s_Answer(normal, 9, pivot);
  }
  if (intl && !onStructure) {
    if (oe && near) return s_Answer(SLOT_NEW_LARGE_LIGHTS, s_nNewLargeLight(light), pivot);
    const SINT F = 21 + offset;
    const bool major = light->fValnmr >= 15;
    // Four runs of four colours share this slot: 21 to 24 for the far tier and 17 to 20 for the
    // near or old-eyes one, with major lights at 5 to 8 and 13 to 16. Example: a red light has F =
    // 22, so it gives 22 or 18, and as a major light 6 or 14.
    const SINT n = t == 1 ? (major ? F - 8 : F - 4) : (major ? F - 16 : F);
    return s_Answer(SLOT_SMALL_LIGHTS, n, pivot);
  }
  // Lights on floating aids have their own drawings, 10 to 13 by colour, in a slot that ignores
  // the range. pl_DrawNavaids passes CLS_BOYSPP to stand for a floating carrier of whatever class.
  if (structure >= CLS_BOYINB && structure <= CLS_BOYSPP) return s_Answer(normal, 10 + offset, pivot);
  return s_Answer(table, t + offset, pivot);
}

ERRORCODE pl_DrawLightGroup(MAPCONTEXT2* map, GBITMAPINFO* out, PIXELPOS* pivot, UCHAR structure, LIGHT_DATA* light,
                            PL_PRESENTATION type, PL_TOGGLE oldEyes, BOOL smallSet) {
  *out = pl_ProcessLightBitmaps(map, structure, light, pivot, type, oldEyes, smallSet);
  return ENG_SUCCESS;
}

void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* n) {
  // Zero is not the "absent" value, so the loop below has to put 255 into the attribute fields
  // after the memset.
  std::memset(n, 0, sizeof *n);
  for (SINT i = 0; i < PL_GROUP_MEMBERS; ++i) {
    n->ucObjtype[i] = 255;
    NAVAID_DATA& d = n->sNavaidData[i];
    for (ULONG& c : d.ulColour) c = NONE;
    d.ulCatras = d.ulTopshp = d.ulMarsys = d.ulBoyshp = d.ulBcnshp = d.ulCatcam = NONE;
    d.iNoInList = 0;
  }
  n->bIsFloating = FALSE;
  // -1 means empty: pl_DrawNavaids adds one before it stores, so the first member lands at 0. A
  // group must be cleared this way before its first feature.
  n->iIndex = -1;
}

void pl_ClearLightGroupData(LIGHT_GROUPDATA* l) {
  std::memset(l, 0, sizeof *l);
  for (SINT i = 0; i < PL_GROUP_MEMBERS; ++i) {
    LIGHT_DATA& d = l->sLightData[i];
    for (SINT k = 0; k < 15; ++k) d.ulColour[k] = d.ulCatlit[k] = d.ulLitvis[k] = NONE;
    d.fValnmr = 0;
    // Negative limits mean "not given" to s_bFullCircle, so zero, a real bearing, cannot be used
    // here.
    l->sSectorData[i] = {-1.0, -1.0, FALSE};
  }
  l->iIndex = -1;
}

void plr_DrawOrientedBeam(GR_CONTEXT* gc, SINT x, SINT y, FLOAT* angle) {
  const double a = *angle;
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetColor(gc, 8);
  gr_SetPatternType(gc, 0);
  gr_SetPatternIndex(gc, 4);
  gr_SetPatternStatus(gc, TRUE);
  gr_SetAbsPenPos(gc, x, y);
  // The pen first moves 5 pixels out along the angle, then the line runs on from there. At angle 0
  // the leg goes from x + 5 to x + 145.
  gr_SetRelPenPos(gc, static_cast<SINT>(std::lround(5 * std::cos(a))), static_cast<SINT>(std::lround(5 * std::sin(a))));
  gr_DrawRelLine(gc, static_cast<SINT>(std::lround(140 * std::cos(a))),
                 static_cast<SINT>(std::lround(140 * std::sin(a))));
  gr_SetPatternStatus(gc, FALSE);
}

void pl_DrawLightSectors(GR_CONTEXT* gc, const LIGHT_GROUPDATA* lights, SINT x, SINT y, FLOAT rotation) {
  if (gc == nullptr) return;
  // Limits the loop to the array size; an empty group has index -1 and draws nothing.
  const SINT last = lights->iIndex < PL_GROUP_MEMBERS ? lights->iIndex : PL_GROUP_MEMBERS - 1;
  for (SINT i = 0; i <= last; ++i) {
    const SECTOR_DATA& s = lights->sSectorData[i];
    if (!s.bIsSectorPresent) continue;
    const LIGHT_DATA& l = lights->sLightData[i];
    const ULONG vis = l.ulLitvis[0];
    gr_SetDrawingTool(gc, BRUSH);
    // These visibilities replace the light's colour by a thin patterned arc. Only the first stored
    // visibility counts, and an absent one is 255 and takes the coloured branch.
    if (vis == 3 || vis == 7 || vis == 8) {
      gr_SetColor(gc, 8);
      gr_SetPixelSize(gc, 1);
      gr_SetPatternType(gc, 0);
      gr_SetPatternIndex(gc, 2);
      gr_SetPatternStatus(gc, TRUE);
    } else {
      SINT colour = 13;
      switch (l.ulColour[0]) {
        case 1: colour = 11; break;
        case 3: colour = 9; break;
        case 4: colour = 10; break;
        case 6: colour = 11; break;
        default: colour = 13; break;
      }
      gr_SetColor(gc, colour);
      gr_SetPixelSize(gc, 2);
      gr_SetPatternStatus(gc, FALSE);
    }
    // A full circle is drawn as two half arcs at radius 30, inside the radii of the real sectors,
    // and has no legs because it has no limits to show.
    if (s_bFullCircle(s)) {
      gr_SetAbsPenPos(gc, x, y);
      gr_DrawArc(gc, 0, 0, 0, kPi, 30);
      gr_SetAbsPenPos(gc, x, y);
      gr_DrawArc(gc, 0, 0, kPi, 2 * kPi, 30);
    } else {
      const double w = s_Width(s.fSectr1, s.fSectr2);
      // A sector is moved out to 90 when a wider one overlaps it, so that the two arcs do not
      // cover each other. Example: 10 to 40 beside 350 to 90 has widths 30 and 100, so the first
      // is drawn at 90 and the second stays at 60. Sectors of equal width both stay at 60.
      SINT radius = 60;
      for (SINT j = 0; j <= last; ++j) {
        const SECTOR_DATA& o = lights->sSectorData[j];
        if (j == i || !o.bIsSectorPresent || s_bFullCircle(o)) continue;
        const double ow = s_Width(o.fSectr1, o.fSectr2);
        if (ow <= w) continue;
        // Two sectors overlap here if a limit of one lies strictly inside the other, so both
        // limits are tested each way.
        if (s_bInside(s.fSectr1, o.fSectr1, ow) || s_bInside(s.fSectr2, o.fSectr1, ow) ||
            s_bInside(o.fSectr1, s.fSectr1, w) || s_bInside(o.fSectr2, s.fSectr1, w)) {
          radius = 90;
          break;
        }
      }
      // Limits are bearings from seaward towards the light, clockwise from north, so the leg
      // points the opposite way: 90 - (s + 180) = -90 - s, counter-clockwise from east. A limit of
      // 90 gives -180, to the west. The second limit becomes the start because the direction of
      // turning is reversed.
      FLOAT a0 = rotation + (-90.0 - s.fSectr2) * kPi / 180.0;
      FLOAT a1 = rotation + (-90.0 - s.fSectr1) * kPi / 180.0;
      gr_SetAbsPenPos(gc, x, y);
      gr_DrawArc(gc, 0, 0, a0, a1, radius);
      plr_DrawOrientedBeam(gc, x, y, &a0);
      plr_DrawOrientedBeam(gc, x, y, &a1);
    }
    // Puts back the pen and switches the pattern off, so the settings of one sector do not reach
    // later drawing.
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPatternStatus(gc, FALSE);
  }
}

// Called once per feature, with the same two group records for the whole group. It stores the
// feature as a new member, returns its symbol through out, and on the last member draws the
// sectors and empties both groups. Navaids must come before the lights they carry, because the
// floating test sees only stored members.
ERRORCODE pl_DrawNavaids(MAPCONTEXT2* map, FEATURECONTEXT2* f, GR_CONTEXT* gc, GBITMAPINFO* out, PIXELPOS* pivot,
                         SINT x, SINT y, FLOAT rotation, char* text, PL_TOGGLE lightSectors, PL_PRESENTATION type,
                         NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights, PL_TOGGLE oldEyes, BOOL smallLights) {
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  if (text != nullptr) text[0] = 0;
  *out = kNone;
  if (pivot != nullptr) *pivot = PIXELPOS{0, 0};
  ERRORCODE e = ENG_SUCCESS;
  if (cls == CLS_LIGHTS) {
    const SINT i = lights->iIndex + 1;
    // A full group is refused before anything is stored, and out already holds "no symbol".
    if (i >= PL_GROUP_MEMBERS) return PL_ERR_GROUP_FULL;
    lights->iIndex = i;
    LIGHT_DATA& l = lights->sLightData[i];
    SECTOR_DATA& s = lights->sSectorData[i];
    // The defaults must be set before the reads, as s_eFloat leaves its target untouched when
    // there is no value.
    s = {-1.0, -1.0, FALSE};
    l.fValnmr = 0;
    if (ENG_bIsError(e = s_eList(map, f, ATTR_COLOUR, l.ulColour, nullptr))) return e;
    if (ENG_bIsError(e = s_eList(map, f, ATTR_CATLIT, l.ulCatlit, nullptr))) return e;
    if (ENG_bIsError(e = s_eList(map, f, ATTR_LITVIS, l.ulLitvis, nullptr))) return e;
    ERRORCODE condition = ENG_SUCCESS;
    if (ENG_bIsError(e = s_eFloat(map, f, ATTR_VALNMR, &l.fValnmr, &condition))) return e;
    if (lightSectors == PL_TOGGLE_ON) {
      if (ENG_bIsError(e = s_eFloat(map, f, ATTR_SECTR1, &s.fSectr1, &condition))) return e;
      // A limit that is stored without a value still marks the light as a sector light. Its
      // bearing stays -1, so it is drawn as a full circle.
      if (condition == ENG_SUCCESS || condition == CH2_VALUE_NOT_AVAILABLE) s.bIsSectorPresent = TRUE;
      if (ENG_bIsError(e = s_eFloat(map, f, ATTR_SECTR2, &s.fSectr2, &condition))) return e;
      if (condition == ENG_SUCCESS || condition == CH2_VALUE_NOT_AVAILABLE) s.bIsSectorPresent = TRUE;
    }
    // Worked out again for each member, since an earlier feature of the group may have been a
    // floating aid. The light's symbol depends on this flag and not on the exact class of its
    // carrier.
    navaids->bIsFloating = s_bFloating(navaids, type) ? TRUE : FALSE;
    const bool floating = navaids->bIsFloating;
    const bool oe = oldEyes == PL_TOGGLE_ON;
    if (s.bIsSectorPresent) {
      if (type == PL_TOGGLE_US) {
        *out = s_PointAnswer(oe, 52, pivot);
      } else if (type == PL_TOGGLE_INT && floating) {
        *out = s_PointAnswer(oe, 53, pivot);
      } else if (type == PL_TOGGLE_INT) {
        FLOAT r = 1.5;
        // The small set skips the read and keeps 1.5. If the range cannot be read, out stays "no
        // symbol", but the light remains in the group and its sector is still drawn.
        if (smallLights || !ENG_bIsError(PL_eViewRange(map, &r))) {
          const bool near = r <= 0.5;
          if (oe && near) *out = s_Answer(SLOT_NEW_LARGE_LIGHTS, 4, pivot);
          else *out = s_Answer(SLOT_SMALL_LIGHTS, near || oe ? 12 : 4, pivot);
        }
      }
    } else {
      *out = pl_ProcessLightBitmaps(map, floating ? CLS_BOYSPP : 0, &l, pivot, type, oldEyes, smallLights);
    }
  } else {
    const SINT i = navaids->iIndex + 1;
    if (i >= PL_GROUP_MEMBERS) return PL_ERR_GROUP_FULL;
    navaids->iIndex = i;
    // The class must be stored before s_bFloating runs below, so that the new member counts too.
    navaids->ucObjtype[i] = cls;
    NAVAID_DATA& d = navaids->sNavaidData[i];
    // The count is kept for navaids because their exact colour patterns need it; the light rules
    // use the first colour and pass no counter.
    if (ENG_bIsError(e = s_eList(map, f, ATTR_COLOUR, d.ulColour, &d.iNoInList))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_CATRAS, &d.ulCatras))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_TOPSHP, &d.ulTopshp))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_MARSYS, &d.ulMarsys))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_BOYSHP, &d.ulBoyshp))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_BCNSHP, &d.ulBcnshp))) return e;
    if (ENG_bIsError(e = s_eEnum(map, f, ATTR_CATCAM, &d.ulCatcam))) return e;
    navaids->bIsFloating = s_bFloating(navaids, type) ? TRUE : FALSE;
    *out = pl_ProcessNavaidBitmaps(map, cls, &d, pivot, type, oldEyes);
  }
  // A set flag means that more members of the group follow, so both records are kept for the next
  // call.
  if (f->sFeatureRecordInfo.bGroupFlag) return ENG_SUCCESS;
  // Sectors wait until the group is complete because the radius of each depends on the others.
  // They must be drawn before the records are cleared.
  pl_DrawLightSectors(gc, lights, x, y, rotation);
  pl_ClearNavaidGroupData(navaids);
  pl_ClearLightGroupData(lights);
  return ENG_SUCCESS;
}
