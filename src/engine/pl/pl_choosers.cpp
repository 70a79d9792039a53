// The symbol choosers of the point layers other than navigation aids: annotations, wrecks,
// rocks, landmarks, ports, shoreline constructions, control points, seabed nature, track
// routes, panoramic photos and port services. Each reads its attributes from the feature and answers slot, symbol, pivot
// and label; an attribute read error ends the layer, an absent value chooses the default.
#include <cmath>
#include <cstring>

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_text.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"

namespace {

constexpr SINT ATTR_BOYSHP = 2;
constexpr SINT ATTR_CATCTR = 19;
constexpr SINT ATTR_CATLMK = 36;
constexpr SINT ATTR_CATMOR = 39;
constexpr SINT ATTR_CATPRA = 48;
constexpr SINT ATTR_CATSIL = 59;
constexpr SINT ATTR_COLOUR = 72;
constexpr SINT ATTR_FUNCTN = 89;
constexpr SINT ATTR_OBJNAM = 109;
constexpr SINT ATTR_SUBCAT = 199;
constexpr SINT ATTR_CATSLC = 62;
constexpr SINT ATTR_CATWRK = 70;
constexpr SINT ATTR_COMCHA = 74;
constexpr SINT ATTR_NATSUR = 108;
constexpr SINT ATTR_ORIENT = 110;
constexpr SINT ATTR_TRAFIC = 136;
constexpr SINT ATTR_WATLEV = 151;
constexpr SINT ATTR_CATSER = 204;

constexpr UCHAR CLS_BUISGL = 19;
constexpr UCHAR CLS_CTRPNT = 35;
constexpr UCHAR CLS_FORSTC = 57;
constexpr UCHAR CLS_LNDMRK = 76;
constexpr UCHAR CLS_MORFAC = 94;
constexpr UCHAR CLS_PRDARE = 107;
constexpr UCHAR CLS_SILTNK = 128;
constexpr UCHAR CLS_ANNOTATION = 201;
constexpr UCHAR CLS_RDOCAL = 117;
constexpr UCHAR CLS_SBDARE = 126;
constexpr UCHAR CLS_SLCONS = 131;
constexpr UCHAR CLS_WEDKLP = 158;
constexpr UCHAR CLS_WRECKS = 159;
constexpr UCHAR CLS_213 = 213;
constexpr UCHAR CLS_PORT_SERVICE = 214;
constexpr UCHAR CLS_PANORAMIC = 215;

// Each point, track, photo and service set has a normal slot and an old-eyes slot. Navigation aids
// and wrecks have three slots: small, normal and large, as 60, 53, 52 and 56, 58, 61. Their
// choosers pick the slot from the view range and then move one size up for old eyes.
constexpr UCHAR SLOT_OE_POINT = 50;
constexpr UCHAR SLOT_LARGE_NAVAIDS = 52;
constexpr UCHAR SLOT_NAVAIDS = 53;
constexpr UCHAR SLOT_SMALL_NAVAIDS = 60;
constexpr UCHAR SLOT_POINT = 55;
constexpr UCHAR SLOT_SMALL_WRO = 56;
constexpr UCHAR SLOT_WRO = 58;
constexpr UCHAR SLOT_TRACK = 59;
constexpr UCHAR SLOT_OE_WRO = 61;
constexpr UCHAR SLOT_OE_TRACK = 62;
constexpr UCHAR SLOT_PHOTO = 65;
constexpr UCHAR SLOT_OE_PHOTO = 66;
constexpr UCHAR SLOT_SERVICE = 67;
constexpr UCHAR SLOT_OE_SERVICE = 68;

bool s_bOldEyes(const PLT_CONSTDBASE* s) { return s->OldEyesOn == PL_TOGGLE_ON; }

// Answers the pivot from the table that belongs to the slot. The two point slots have tables of
// their own, bounded here at 54 entries; other slots go through PL_psSymbolTableOfSlot and its
// iCount. No symbol, a missing table or an index past the end gives {0, 0}, so no table is read
// out of range.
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

// Sets bitmap and pivot together so that the pivot fits the slot and symbol drawn. It leaves
// ucText alone; a chooser that answers a label writes it separately.
void s_vSymbol(POINT_SYMBOL_DATA* out, UCHAR slot, UCHAR symbol) {
  out->sBitmap = {slot, symbol, 1, 1};
  out->sPivotPos = s_Pivot(slot, symbol);
}

// The same symbol index serves both point slots, so callers choose an index without regard to old
// eyes.
void s_vPointSymbol(POINT_SYMBOL_DATA* out, const PLT_CONSTDBASE* s, UCHAR symbol) {
  s_vSymbol(out, s_bOldEyes(s) ? SLOT_OE_POINT : SLOT_POINT, symbol);
}

// An enumerated (or the first of a listed) value: *present FALSE when the attribute is absent,
// unknown, not available or an empty list.
ERRORCODE s_eEnum(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, UINT32* value, BOOL* present) {
  *present = FALSE;
  *value = 0;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  if (ENG_bIsError(e)) return e;
  // A status that is neither success nor error means there is no value to use. It becomes
  // ENG_SUCCESS with *present FALSE, which lets callers pass on real errors only.
  if (e != ENG_SUCCESS) return ENG_SUCCESS;
  if (a.ucAttributeType == CH2_ATTR_ENUM) {
    *value = a.uAttributeValue.UnSignedChar;
  } else if (a.ucAttributeType == CH2_ATTR_LIST) {
    // An empty list has no first byte to read, so it must leave before aucBytes[0].
    if (a.uAttributeValue.String.ulCount == 0) return ENG_SUCCESS;
    *value = a.uAttributeValue.String.aucBytes[0];
  } else {
    // A value of another type counts as absent, because the union member to read depends on the
    // type.
    return ENG_SUCCESS;
  }
  *present = TRUE;
  return ENG_SUCCESS;
}

// As s_eEnum, but for float attributes. A NaN or infinite value is still stored in *value while
// *present is FALSE, so callers must test *present before they calculate with the value.
ERRORCODE s_eFloat(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, FLOAT* value, BOOL* present) {
  *present = FALSE;
  *value = 0;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  if (ENG_bIsError(e)) return e;
  if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_FLOAT) return ENG_SUCCESS;
  *value = a.uAttributeValue.Float;
  *present = std::isfinite(*value) ? TRUE : FALSE;
  return ENG_SUCCESS;
}

// The resource text of a text-id attribute as the label, bounded by the label's bytes.
ERRORCODE s_eLabel(MAPCONTEXT2* map, FEATURECONTEXT2* f, void* resources, SINT code, POINT_SYMBOL_DATA* out) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  if (ENG_bIsError(e)) return e;
  // Without a usable text id or resources the label keeps whatever it held before the call; a
  // caller that needs an empty label clears it first.
  if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_TEXT_ID || resources == nullptr) return ENG_SUCCESS;
  // Passed in as the room in the label, one byte short so that the terminating zero fits, and read
  // afterwards as the length of the text.
  UINT16 length = PL_LABEL_BYTES - 1;
  const ERRORCODE t = ch2_GetResourceText(static_cast<UINT16>(a.uAttributeValue.UnSignedInteger),
                                          static_cast<const RESOURCECONTEXT2*>(resources), out->ucText, &length);
  if (t != ENG_SUCCESS) {
    // The label is emptied on failure so that no partial text stays in it. Only a real error is
    // passed on; any other status ends as success with an empty label.
    out->ucText[0] = 0;
    return ENG_bIsError(t) ? t : ENG_SUCCESS;
  }
  // The length is clamped before it is used as an index, so the terminator stays inside the label
  // even if the call reports more than it was offered.
  out->ucText[length < PL_LABEL_BYTES ? length : PL_LABEL_BYTES - 1] = 0;
  return ENG_SUCCESS;
}

}  // namespace

// The index g counts in the normal and large sets; the small set holds the same symbols one place
// lower. For catwrk 5, g is 8: at range 0.4 that is slot 58 symbol 8, or slot 61 with old eyes; at
// range 2 it is slot 56 symbol 7, or slot 58 symbol 8 with old eyes.
ERRORCODE pl_DrawWrecks(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT, POINT_SYMBOL_DATA* out) {
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  const bool oe = s_bOldEyes(s);
  // This class needs neither category nor view range, so it is answered before either is read and
  // stays in the same slot at every range.
  if (cls == CLS_213) {
    s_vSymbol(out, oe ? SLOT_OE_WRO : SLOT_WRO, 1);
    return ENG_SUCCESS;
  }
  if (cls != CLS_WRECKS) {
    s_vPointSymbol(out, s, PL_NO_SYMBOL);
    return ENG_SUCCESS;
  }
  UINT32 catwrk = 0;
  BOOL present = FALSE;
  ERRORCODE e = s_eEnum(map, f, ATTR_CATWRK, &catwrk, &present);
  if (ENG_bIsError(e)) return e;
  UCHAR g = 6;
  // Category 2 is the only one whose symbol depends on the presentation; other or absent
  // categories keep 6.
  if (present && catwrk == 2) g = s->PresentationType == PL_TOGGLE_INT ? 12 : 7;
  else if (present && catwrk == 5) g = 8;
  FLOAT r = 0;
  e = PL_eViewRange(map, &r);
  if (ENG_bIsError(e)) return e;
  if (r <= 0.5) s_vSymbol(out, oe ? SLOT_OE_WRO : SLOT_WRO, g);
  else if (oe) s_vSymbol(out, SLOT_WRO, g);
  else s_vSymbol(out, SLOT_SMALL_WRO, static_cast<UCHAR>(g - 1));
  return ENG_SUCCESS;
}

// Unlike pl_DrawWrecks, the index is chosen for the small set and raised by one for the others.
// Water level 3 with the INT presentation gives 9: slot 56 symbol 9 at range 2, slot 58 symbol 10
// at range 0.4. An absent or other water level keeps 1.
ERRORCODE pl_DrawRocks(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT, POINT_SYMBOL_DATA* out) {
  UINT32 watlev = 0;
  BOOL present = FALSE;
  ERRORCODE e = s_eEnum(map, f, ATTR_WATLEV, &watlev, &present);
  if (ENG_bIsError(e)) return e;
  const bool intl = s->PresentationType == PL_TOGGLE_INT;
  UCHAR small = 1;
  if (present && watlev == 3) small = intl ? 9 : 2;
  else if (present && watlev == 4) small = 3;
  else if (present && watlev == 5) small = intl ? 10 : 4;
  FLOAT r = 0;
  e = PL_eViewRange(map, &r);
  if (ENG_bIsError(e)) return e;
  const bool oe = s_bOldEyes(s);
  // Only a range above 0.5 without old eyes uses the small set. Old eyes takes slot 58 at such a
  // range and slot 61 from 0.5 down.
  if (r > 0.5 && !oe) s_vSymbol(out, SLOT_SMALL_WRO, small);
  else s_vSymbol(out, oe && r <= 0.5 ? SLOT_OE_WRO : SLOT_WRO, static_cast<UCHAR>(small + 1));
  return ENG_SUCCESS;
}

// Classes other than CLS_SLCONS take symbol 27 without any attribute being read. For CLS_SLCONS
// only category 12 has a symbol; an absent or other category draws none.
ERRORCODE pl_DrawShoreline(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT,
                           POINT_SYMBOL_DATA* out) {
  if (f->sFeatureRecordInfo.ucS57Type != CLS_SLCONS) {
    s_vPointSymbol(out, s, 27);
    return ENG_SUCCESS;
  }
  UINT32 catslc = 0;
  BOOL present = FALSE;
  const ERRORCODE e = s_eEnum(map, f, ATTR_CATSLC, &catslc, &present);
  if (ENG_bIsError(e)) return e;
  s_vPointSymbol(out, s, present && catslc == 12 ? 34 : PL_NO_SYMBOL);
  return ENG_SUCCESS;
}

ERRORCODE pl_DrawControlPoint(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT,
                              POINT_SYMBOL_DATA* out) {
  UINT32 catctr = 0;
  BOOL present = FALSE;
  const ERRORCODE e = s_eEnum(map, f, ATTR_CATCTR, &catctr, &present);
  if (ENG_bIsError(e)) return e;
  UCHAR symbol = PL_NO_SYMBOL;
  if (present) {
    if (s->PresentationType == PL_TOGGLE_INT && f->sFeatureRecordInfo.ucS57Type == CLS_CTRPNT) {
      // Indexed directly by category, so entry 0 is only a filler and the test below keeps the
      // index within 1 to 4. Category 2 gives 31; category 0 or 5 leaves no symbol.
      static const UCHAR kByCategory[5] = {PL_NO_SYMBOL, 45, 31, 17, 1};
      if (catctr >= 1 && catctr <= 4) symbol = kByCategory[catctr];
    } else if (s->PresentationType == PL_TOGGLE_INT || s->PresentationType == PL_TOGGLE_US) {
      // Reached by US features of either kind and by INT features that are not CLS_CTRPNT. The
      // category's value does not matter here, but it must be present.
      symbol = 8;
    }
  }
  s_vPointSymbol(out, s, symbol);
  return ENG_SUCCESS;
}

// Answers a text, a symbol or nothing. With the attribute present, CLS_SBDARE gets a letter label
// and other classes get symbol 37; without it, only CLS_WEDKLP gets a label. s_eEnum reads just
// the first value of a list, so the list 4, 1 is labelled "S".
ERRORCODE pl_DrawNatureofSeabed(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT,
                                POINT_SYMBOL_DATA* out) {
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  UINT32 natsur = 0;
  BOOL present = FALSE;
  const ERRORCODE e = s_eEnum(map, f, ATTR_NATSUR, &natsur, &present);
  if (ENG_bIsError(e)) return e;
  // No symbol and an empty label are set first, so each return below has to write only what
  // differs.
  s_vPointSymbol(out, s, PL_NO_SYMBOL);
  out->ucText[0] = 0;
  if (!present) {
    if (cls == CLS_WEDKLP) std::strcpy(reinterpret_cast<char*>(out->ucText), "Wd");
    return ENG_SUCCESS;
  }
  if (cls != CLS_SBDARE) {
    s_vPointSymbol(out, s, 37);
    return ENG_SUCCESS;
  }
  const char* label = "";
  switch (natsur) {
    case 1: label = "M"; break;
    case 2: label = "Cy"; break;
    case 3: label = "Si"; break;
    case 4: label = "S"; break;
    case 5: label = "St"; break;
    case 6: label = "G"; break;
    case 7: label = "P"; break;
    case 8: label = "Cb"; break;
    case 9:
    case 11:
    case 18: label = "R"; break;
    case 14: label = "Co"; break;
    case 17: label = "Sh"; break;
    // A value without a case keeps the empty label, so the feature then shows neither text nor
    // symbol.
    default: break;
  }
  std::strcpy(reinterpret_cast<char*>(out->ucText), label);
  return ENG_SUCCESS;
}

// Symbol 25 serves classes other than CLS_RDOCAL. For CLS_RDOCAL, symbol 0 stands when orientation
// or traffic is missing, and with both present the orientation picks a sector of 22.5 degrees.
ERRORCODE plr_DrawTrackRoute(MAPCONTEXT2* map, FEATURECONTEXT2* f, void* resources, PLT_CONSTDBASE* s, SINT,
                             POINT_SYMBOL_DATA* out) {
  const UCHAR slot = s_bOldEyes(s) ? SLOT_OE_TRACK : SLOT_TRACK;
  UCHAR symbol = 25;
  if (f->sFeatureRecordInfo.ucS57Type == CLS_RDOCAL) {
    symbol = 0;
    FLOAT orient = 0;
    BOOL hasOrient = FALSE, hasTrafic = FALSE;
    UINT32 trafic = 0;
    ERRORCODE e = s_eFloat(map, f, ATTR_ORIENT, &orient, &hasOrient);
    if (ENG_bIsError(e)) return e;
    e = s_eEnum(map, f, ATTR_TRAFIC, &trafic, &hasTrafic);
    if (ENG_bIsError(e)) return e;
    // Traffic 3 has 16 directed symbols, 1 to 16: orientation 45 gives 1 + 2 = 3. Traffic 4 has 8
    // symbols, 17 to 24, shared by opposite directions: 200 folds to 20 and gives 17. The check
    // for below 360 keeps the first set from running into the second.
    if (hasOrient && hasTrafic) {
      // Orientations outside 0 to below 360 and other traffic kinds choose nothing.
      if (orient < 0 || orient >= 360 || (trafic != 3 && trafic != 4)) symbol = PL_NO_SYMBOL;
      else if (trafic == 3) symbol = static_cast<UCHAR>(1 + static_cast<SINT>(std::floor(orient / 22.5)));
      else symbol = static_cast<UCHAR>(17 + static_cast<SINT>(std::floor(std::fmod(orient, 180.0) / 22.5)));
    }
  }
  s_vSymbol(out, slot, symbol);
  // The label is read for each class and also when no symbol was chosen; an error here is returned
  // although the symbol is already set.
  return s_eLabel(map, f, resources, ATTR_COMCHA, out);
}

// Turns the orientation by the map's rotation and picks one of 16 symbols. An absent orientation
// takes symbol 0, while one outside 0 to below 360 draws nothing.
ERRORCODE pl_DrawPP(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT, POINT_SYMBOL_DATA* out) {
  const UCHAR slot = s_bOldEyes(s) ? SLOT_OE_PHOTO : SLOT_PHOTO;
  if (f->sFeatureRecordInfo.ucS57Type != CLS_PANORAMIC) {
    s_vSymbol(out, slot, PL_NO_SYMBOL);
    return ENG_SUCCESS;
  }
  FLOAT orient = 0;
  BOOL present = FALSE;
  const ERRORCODE e = s_eFloat(map, f, ATTR_ORIENT, &orient, &present);
  if (ENG_bIsError(e)) return e;
  if (present && (orient < 0 || orient >= 360)) {
    s_vSymbol(out, slot, PL_NO_SYMBOL);
    return ENG_SUCCESS;
  }
  const double radians = s->pRotateInfo != nullptr ? s->pRotateInfo->AngleRad : 0.0;
  double rd = radians * 180.0 / 3.14159265358979323846;
  // A rotation that is not finite counts as none, since converting it to an integer below would be
  // undefined.
  if (!std::isfinite(rd)) rd = 0;
  // Reduced to whole degrees with the sign kept, so R lies between -359 and 359.
  const SINT R = static_cast<SINT>(std::fmod(rd, 360.0));
  double d = 0;
  if (present) {
    // Subtracts the rotation and brings the result back to 0 to below 360. Orientation 10 with R
    // 90 gives -80, then 280; with R 350 it gives 10 + 360 - 350 = 20. A negative R can push the
    // sum past 360, which fmod then folds back.
    d = orient + (R > 180 ? 360.0 : 0.0) - R;
    if (d < 0) d = 360.0 - std::fabs(d);
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
  }
  // Adding half a sector centres each sector on its direction: 280 gives 291.25 / 22.5, so symbol
  // 12. The modulo wraps the top back to 0, as 350 gives 16 and then 0. Angles below 22.5 take
  // symbol 0 directly.
  const UCHAR symbol = d < 22.5 ? 0 : static_cast<UCHAR>(static_cast<SINT>(std::floor((d + 11.25) / 22.5)) % 16);
  s_vSymbol(out, slot, symbol);
  return ENG_SUCCESS;
}

ERRORCODE pl_DrawPortServices(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT,
                              POINT_SYMBOL_DATA* out) {
  const UCHAR slot = s_bOldEyes(s) ? SLOT_OE_SERVICE : SLOT_SERVICE;
  // Set first, so that another class, a read error, or an absent or unlisted service leaves no
  // symbol.
  s_vSymbol(out, slot, PL_NO_SYMBOL);
  if (f->sFeatureRecordInfo.ucS57Type != CLS_PORT_SERVICE) return ENG_SUCCESS;
  UINT32 catser = 0;
  BOOL present = FALSE;
  const ERRORCODE e = s_eEnum(map, f, ATTR_CATSER, &catser, &present);
  if (ENG_bIsError(e)) return e;
  static const UCHAR kByService[53] = {14, 14, 1,  27, 27, 26, 22, 8,  8,  8,  8,  21, 8,  0,  17, 17, 17, 22,
                                       25, 25, 11, 1,  24, 24, 10, 1,  3,  3,  3,  3,  16, 5,  18, 4,  4,  2,
                                       6,  6,  7,  23, 23, 13, 12, 1,  15, 15, 15, 19, 28, 20, 9,  20, 8};
  // Services count from 1 and the table from 0: service 12 reads entry 11 and gives symbol 21. The
  // upper bound must follow the length of kByService if entries are added.
  if (present && catser >= 1 && catser <= 53) s_vSymbol(out, slot, kByService[catser - 1]);
  return ENG_SUCCESS;
}

ERRORCODE pl_DrawAnnotation(MAPCONTEXT2* map, FEATURECONTEXT2* f, void* resources, PLT_CONSTDBASE* s, SINT category,
                            POINT_SYMBOL_DATA* out) {
  // s_eLabel leaves the text untouched when the name is absent, so it is emptied here first.
  out->ucText[0] = 0;
  ERRORCODE e = s_eLabel(map, f, resources, ATTR_OBJNAM, out);
  if (ENG_bIsError(e)) return e;
  UINT32 subcat = 0;
  BOOL present = FALSE;
  e = s_eEnum(map, f, ATTR_SUBCAT, &subcat, &present);
  if (ENG_bIsError(e)) return e;
  UCHAR symbol = f->sFeatureRecordInfo.ucS57Type == CLS_ANNOTATION ? PL_NO_SYMBOL : 10;
  // Only category 208 lets the subcategory replace the symbol chosen by class. Subcategory 4
  // removes it on purpose through PL_NO_SYMBOL, while an absent subcategory or one outside 1 to 5
  // keeps the class's choice.
  if (category == 208 && present && subcat >= 1 && subcat <= 5) {
    static const UCHAR kBySubcategory[5] = {40, 39, 35, PL_NO_SYMBOL, 6};
    symbol = kBySubcategory[subcat - 1];
  }
  s_vPointSymbol(out, s, symbol);
  return ENG_SUCCESS;
}

namespace {

// A church or chapel, a mosque or marabout, a communication mast function.
bool s_bChurch(UINT32 f) { return f == 20 || f == 21; }
bool s_bMosque(UINT32 f) { return f == 26 || f == 27; }
bool s_bBroadcast(UINT32 f) { return f >= 29 && f <= 31; }

}  // namespace

// Only the INT presentation looks at class and attributes; US always gets symbol 21 and others get
// none. All four attributes are still read first, so a failed read of any of them ends the call
// under every presentation.
ERRORCODE pl_DrawLandmark(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT, POINT_SYMBOL_DATA* out) {
  UINT32 functn = 0, catlmk = 0, catpra = 0, catsil = 0;
  BOOL hasFunctn = FALSE, hasCatlmk = FALSE, hasCatpra = FALSE, hasCatsil = FALSE;
  ERRORCODE e = s_eEnum(map, f, ATTR_FUNCTN, &functn, &hasFunctn);
  if (ENG_bIsError(e)) return e;
  if (ENG_bIsError(e = s_eEnum(map, f, ATTR_CATLMK, &catlmk, &hasCatlmk))) return e;
  if (ENG_bIsError(e = s_eEnum(map, f, ATTR_CATPRA, &catpra, &hasCatpra))) return e;
  if (ENG_bIsError(e = s_eEnum(map, f, ATTR_CATSIL, &catsil, &hasCatsil))) return e;
  if (!hasFunctn) functn = 0;
  if (s->PresentationType == PL_TOGGLE_US) {
    s_vPointSymbol(out, s, 21);
    return ENG_SUCCESS;
  }
  if (s->PresentationType != PL_TOGGLE_INT) {
    s_vPointSymbol(out, s, PL_NO_SYMBOL);
    return ENG_SUCCESS;
  }
  UCHAR symbol = 21;
  switch (f->sFeatureRecordInfo.ucS57Type) {
    case CLS_BUISGL:
      // An absent function is 0 and matches none of these ranges, so it ends at symbol 2.
      if (s_bChurch(functn)) symbol = 4;
      else if (functn >= 22 && functn <= 25) symbol = 42;
      else if (s_bMosque(functn)) symbol = 28;
      else if (functn == 35) symbol = 43;
      else symbol = 2;
      break;
    case CLS_FORSTC: symbol = 15; break;
    case CLS_LNDMRK:
      switch (hasCatlmk ? catlmk : 0) {
        case 1:   // a cairn takes the navaid symbol
          // Returns at once because this symbol lies in a navaid slot; the shared exit below would
          // look up 152 in the point set instead.
          s_vSymbol(out, s_bOldEyes(s) ? SLOT_LARGE_NAVAIDS : SLOT_NAVAIDS, 152);
          return ENG_SUCCESS;
        case 2: symbol = 7; break;
        case 3: symbol = 5; break;
        case 4: symbol = 11; break;
        case 5: symbol = 14; break;
        case 6: symbol = 13; break;
        case 7: symbol = s_bBroadcast(functn) ? 29 : 30; break;
        case 9:
        case 10:
        case 12:
        case 13: symbol = 25; break;
        case 15: symbol = s_bChurch(functn) ? 4 : 21; break;
        // The function is tested before the plain symbol: function 20 gives 4, function 30 gives
        // 46, and another or absent one gives 47.
        case 17: symbol = s_bChurch(functn) ? 4 : s_bBroadcast(functn) ? 46 : 47; break;
        case 18: symbol = 51; break;
        case 19: symbol = 50; break;
        case 20: symbol = s_bChurch(functn) ? 4 : s_bMosque(functn) ? 28 : 21; break;
        default: symbol = 21; break;
      }
      break;
    case CLS_PRDARE: {
      const UINT32 v = hasCatpra ? catpra : 0;
      // An absent category becomes 0 and so falls to 41 with the unlisted values.
      symbol = v == 1 || v == 2 ? 24 : v == 5 ? 13 : v == 8 ? 43 : v == 9 ? 50 : 41;
      break;
    }
    case CLS_SILTNK: {
      const UINT32 v = hasCatsil ? catsil : 0;
      symbol = v == 2 ? 44 : v == 3 ? 47 : v == 4 ? 48 : 43;
      break;
    }
    default: symbol = 21; break;
  }
  s_vPointSymbol(out, s, symbol);
  return ENG_SUCCESS;
}

// Attributes are read before the presentation is tested, so a read error is returned even where a
// fixed symbol would follow. Only INT features of CLS_MORFAC reach the buoy tables and the view
// range.
ERRORCODE pl_DrawPorts(MAPCONTEXT2* map, FEATURECONTEXT2* f, void*, PLT_CONSTDBASE* s, SINT, POINT_SYMBOL_DATA* out) {
  UINT32 catmor = 0, boyshp = 0, colour = 0;
  BOOL hasCatmor = FALSE, hasBoyshp = FALSE, hasColour = FALSE;
  ERRORCODE e = s_eEnum(map, f, ATTR_CATMOR, &catmor, &hasCatmor);
  if (ENG_bIsError(e)) return e;
  if (ENG_bIsError(e = s_eEnum(map, f, ATTR_BOYSHP, &boyshp, &hasBoyshp))) return e;
  if (ENG_bIsError(e = s_eEnum(map, f, ATTR_COLOUR, &colour, &hasColour))) return e;
  const bool mooring = f->sFeatureRecordInfo.ucS57Type == CLS_MORFAC;
  if (s->PresentationType == PL_TOGGLE_US || (s->PresentationType == PL_TOGGLE_INT && !mooring)) {
    // Symbol 26 is for US features of CLS_MORFAC; 10 serves the other classes under both US and
    // INT.
    s_vPointSymbol(out, s, s->PresentationType == PL_TOGGLE_US && mooring ? 26 : 10);
    return ENG_SUCCESS;
  }
  if (s->PresentationType != PL_TOGGLE_INT) {
    s_vPointSymbol(out, s, PL_NO_SYMBOL);
    return ENG_SUCCESS;
  }
  // Mooring buoys by shape and colour (black, red, green, yellow, grey, brown), small set.
  SINT small = 134;
  // Column in the three shape tables; -1 marks a colour without a column and must never be used as
  // an index.
  SINT byColour = -1;
  switch (hasColour ? colour : 0) {
    case 2: byColour = 0; break;
    case 3: byColour = 1; break;
    case 4: byColour = 2; break;
    case 6: byColour = 3; break;
    case 7: byColour = 4; break;
    case 8: byColour = 5; break;
    default: break;
  }
  // All conditions must hold, otherwise the default 134 stays, as it does for another shape. Shape
  // 2 with colour 3 takes column 1 of kCan and gives 50.
  if (hasCatmor && catmor == 7 && hasBoyshp && byColour >= 0) {
    static const UCHAR kCan[6] = {53, 50, 51, 52, 55, 54};
    static const UCHAR kBarrel[6] = {30, 27, 28, 29, 32, 31};
    static const UCHAR kSuper[6] = {134, 131, 132, 133, 136, 135};
    if (boyshp == 2) small = kCan[byColour];
    else if (boyshp == 6) small = kBarrel[byColour];
    else if (boyshp == 7) small = kSuper[byColour];
  }
  FLOAT r = 0;
  e = PL_eViewRange(map, &r);
  if (ENG_bIsError(e)) return e;
  const bool near = r <= 0.5, oe = s_bOldEyes(s);
  // Old eyes takes the next larger set at the same range: 53 instead of 60 when far, 52 instead of
  // 53 when near.
  const UCHAR slot = oe ? (near ? SLOT_LARGE_NAVAIDS : SLOT_NAVAIDS) : (near ? SLOT_NAVAIDS : SLOT_SMALL_NAVAIDS);
  // The tables count in the small set; in the other two sets the same symbol lies four places
  // higher. Small symbol 50 is drawn as 54 from slot 53 or 52.
  s_vSymbol(out, slot, static_cast<UCHAR>(slot == SLOT_SMALL_NAVAIDS ? small : small + 4));
  return ENG_SUCCESS;
}
