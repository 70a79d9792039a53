// Point layer portrayal: transforms, the layer pass, annotation placement and the queries.
#include "engine/pl/pl_point.h"

#include <algorithm>
#include <cstring>

#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_fonts.h"
#include "engine/pl/pl_tables.h"

namespace {

constexpr SINT ATTR_NATSUR = 108;
constexpr SINT ATTR_CATCTR = 19;
constexpr SINT ATTR_DSPCNT = 164;

constexpr UCHAR CLS_CGUSTA = 27;
constexpr UCHAR CLS_CTRPNT = 35;
constexpr UCHAR CLS_MARCUL = 92;
constexpr UCHAR CLS_PILBOP = 100;
constexpr UCHAR CLS_PYLONS = 108;
constexpr UCHAR CLS_RSCSTA = 123;
constexpr UCHAR CLS_SISTAT = 129;
constexpr UCHAR CLS_SISTAW = 130;
constexpr UCHAR CLS_WEDKLP = 158;

constexpr UCHAR SLOT_POINT = 55;
constexpr UCHAR SLOT_OE_POINT = 50;
constexpr UCHAR SLOT_SMALL_WRO = 56;
constexpr UCHAR SLOT_WRO = 58;
constexpr UCHAR SLOT_OE_WRO = 61;

// Coordinates are worked out in 64 bits and held to plus or minus 2^30 before they are narrowed,
// so a far-off point stays far off instead of wrapping round to the other side.
constexpr S64 kLimit = S64{1} << 30;

SINT s_nClamp(S64 v) { return static_cast<SINT>(std::clamp<S64>(v, -kLimit, kLimit)); }

bool s_bOldEyes(const PLT_CONSTDBASE* s) { return s->OldEyesOn == PL_TOGGLE_ON; }
bool s_bNight(const PLT_CONSTDBASE* s) { return s->DispMode == PL_DISPMODE_NIGHT; }

// Slots 55 and 50 take their pivots from tables of 54 entries reached through global pointers, and
// the other slots from their symbol table. For slot 55 the answer depends on where
// Pivot_Table_Point points at the moment of the call, so the callers set it before they choose a
// symbol. A missing table or a number out of range gives the pivot (0, 0).
PIXELPOS s_Pivot(UCHAR slot, UCHAR symbol) {
  if (slot == SLOT_POINT) return symbol < 54 && Pivot_Table_Point != nullptr ? Pivot_Table_Point[symbol] : PIXELPOS{0, 0};
  if (slot == SLOT_OE_POINT) return symbol < 54 && OE_Pivot_Table_Point != nullptr ? OE_Pivot_Table_Point[symbol] : PIXELPOS{0, 0};
  const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(slot);
  if (t == nullptr || symbol >= t->iCount) return PIXELPOS{0, 0};
  return t->psPivots[symbol];
}

// A symbol of the point slot (55, or 50 with old eyes) with its pivot.
void s_vPointSymbol(POINT_SYMBOL_DATA* out, const PLT_CONSTDBASE* s, UCHAR symbol) {
  const UCHAR slot = s_bOldEyes(s) ? SLOT_OE_POINT : SLOT_POINT;
  out->sBitmap = {slot, symbol, 1, 1};
  out->sPivotPos = symbol == PL_NO_SYMBOL ? PIXELPOS{0, 0} : s_Pivot(slot, symbol);
}

// The slot is still filled in, so "no symbol" is known by the number 255 alone. The label is left
// as it was, so callers clear ucText themselves.
void s_vNoSymbol(POINT_SYMBOL_DATA* out, const PLT_CONSTDBASE* s) {
  out->sBitmap = {static_cast<UCHAR>(s_bOldEyes(s) ? SLOT_OE_POINT : SLOT_POINT), PL_NO_SYMBOL, 1, 1};
  out->sPivotPos = {0, 0};
}

// Clears both groups, then marks the entries as unset: 255 for colours and attributes, -1 for
// sector limits and for iIndex. Fields the loops pass over, such as bIsFloating, iNoInList and
// fValnmr, keep the zero from memset.
void s_vEmptyGroups(NAVAID_GROUPDATA* n, LIGHT_GROUPDATA* l) {
  std::memset(n, 0, sizeof *n);
  for (SINT i = 0; i < PL_GROUP_MEMBERS; ++i) {
    n->ucObjtype[i] = 255;
    for (ULONG& c : n->sNavaidData[i].ulColour) c = 255;
    NAVAID_DATA& d = n->sNavaidData[i];
    d.ulCatras = d.ulTopshp = d.ulMarsys = d.ulBoyshp = d.ulBcnshp = d.ulCatcam = 255;
  }
  n->iIndex = -1;
  std::memset(l, 0, sizeof *l);
  for (SINT i = 0; i < PL_GROUP_MEMBERS; ++i) {
    for (SINT k = 0; k < 15; ++k) l->sLightData[i].ulColour[k] = l->sLightData[i].ulCatlit[k] = l->sLightData[i].ulLitvis[k] = 255;
    l->sSectorData[i] = {-1.0, -1.0, FALSE};
  }
  l->iIndex = -1;
}

// The symbol chooser of a layer, by code; the navaids, the annotation and the soundings are
// handled by the caller.
ERRORCODE s_eChoose(PLT_CONSTDBASE* s, MAPCONTEXT2* map, void* resources, FEATURECONTEXT2* f, UCHAR code,
                    SINT category, POINT_SYMBOL_DATA* out) {
  // A case either fills the symbol and returns at once, or names a chooser that runs after the
  // switch. The cases that return never write the label, so the caller must have emptied it
  // beforehand.
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  const bool intl = s->PresentationType == PL_TOGGLE_INT;
  const bool us = s->PresentationType == PL_TOGGLE_US;
  PL_POINT_CHOOSER chooser = nullptr;
  switch (code) {
    case 16: chooser = pl_DrawAnnotation; break;
    case 28: chooser = pl_DrawControlPoint; break;
    case 64: chooser = pl_DrawLandmark; break;
    case 84: chooser = pl_DrawNatureofSeabed; break;
    case 104: chooser = pl_DrawPorts; break;
    case 124: chooser = pl_DrawRocks; break;
    case 136: chooser = pl_DrawShoreline; break;
    case 148: chooser = plr_DrawTrackRoute; break;
    case 176: chooser = pl_DrawWrecks; break;
    case 184: chooser = pl_DrawPP; break;
    case 188: chooser = pl_DrawPortServices; break;
    // This layer has its own case because the symbol depends on presentation and class, which
    // PointDrawData cannot express. A presentation that is neither INT nor US shows nothing.
    case 32:
      if (intl) s_vPointSymbol(out, s, cls == CLS_PYLONS ? 17 : 9);
      else if (us) s_vPointSymbol(out, s, 9);
      else s_vNoSymbol(out, s);
      return ENG_SUCCESS;
    case 48:
      if (intl) s_vPointSymbol(out, s, cls == CLS_MARCUL ? 23 : 16);
      else if (us) s_vPointSymbol(out, s, 16);
      else s_vNoSymbol(out, s);
      return ENG_SUCCESS;
    // The slot steps with the view range, and old eyes moves it up one size: 56 far and 58 near
    // normally, 58 far and 61 near with old eyes. Exactly 0.5 counts as near. By night slot 56
    // uses symbol 8 and the other two use 9. For example, range 1.2 with old eyes at night gives
    // slot 58, symbol 9.
    case 92: {
      FLOAT r = 0;
      const ERRORCODE e = PL_eViewRange(map, &r);
      if (ENG_bIsError(e)) return e;
      const bool near = r <= 0.5;
      const UCHAR slot = s_bOldEyes(s) ? (near ? SLOT_OE_WRO : SLOT_WRO) : (near ? SLOT_WRO : SLOT_SMALL_WRO);
      UCHAR symbol = 0;
      if (s_bNight(s)) symbol = slot == SLOT_SMALL_WRO ? 8 : 9;
      out->sBitmap = {slot, symbol, 1, 1};
      out->sPivotPos = s_Pivot(slot, symbol);
      return ENG_SUCCESS;
    }
    // INT chooses by class and falls back to 17. US knows only 33 and 38. Any other presentation
    // keeps PL_NO_SYMBOL and so draws nothing.
    case 128: {
      UCHAR symbol = PL_NO_SYMBOL;
      if (intl) {
        switch (cls) {
          case CLS_CGUSTA: symbol = 3; break;
          case CLS_PILBOP: symbol = 33; break;
          case CLS_RSCSTA: symbol = 36; break;
          case CLS_SISTAT:
          case CLS_SISTAW: symbol = 38; break;
          default: symbol = 17; break;
        }
      } else if (us) {
        symbol = cls == CLS_PILBOP ? 33 : 38;
      }
      if (symbol == PL_NO_SYMBOL) s_vNoSymbol(out, s);
      else s_vPointSymbol(out, s, symbol);
      return ENG_SUCCESS;
    }
    default: {
      // Whether to draw is read from iDraw, not from the symbol number, because 0 is a real symbol
      // in this table.
      const PL_POINT_DRAW_ENTRY& d = PointDrawData[plu_GetIndex(code)];
      if (d.iDraw == 1) s_vPointSymbol(out, s, d.ucSymbol);
      else s_vNoSymbol(out, s);
      return ENG_SUCCESS;
    }
  }
  // Set before the chooser runs, so one that fails or finds nothing to show leaves "no symbol"
  // rather than the previous feature's symbol.
  s_vNoSymbol(out, s);
  const ERRORCODE e = chooser(map, f, resources, s, category, out);
  // A chooser of the normal point slot is moved to the large set under old eyes.
  if (s_bOldEyes(s) && out->sBitmap.type == SLOT_POINT) {
    out->sBitmap.type = SLOT_OE_POINT;
    // The two sets have separate pivot tables, so the pivot is looked up again for the same symbol
    // number. Slots other than 55 keep what the chooser gave.
    out->sPivotPos = s_Pivot(SLOT_OE_POINT, out->sBitmap.ndx);
  }
  out->ucText[PL_LABEL_BYTES - 1] = 0;
  return e;
}

// The count stops at PL_LABEL_BYTES, so a label without a terminator cannot lead the scan past the
// buffer.
SINT s_nLength(const UCHAR* text) {
  SINT n = 0;
  while (n < PL_LABEL_BYTES && text[n] != 0) ++n;
  return n;
}

// The annotation's display control entry; FALSE when there is none.
ERRORCODE s_eDisplayControl(MAPCONTEXT2* map, FEATURECONTEXT2* f, ATTRIBUTEDSPCNT2* entry, BOOL* present) {
  *present = FALSE;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_DSPCNT);
  if (ENG_bIsError(e)) return e;
  // A feature without this attribute, or with one of another type, is no error: the caller gets
  // success with present still FALSE.
  if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_DISPLAY) return ENG_SUCCESS;
  const CHARTVIEW2& cv = map->sChartView;
  // Entries are counted down from the feature's maximum zoom level, and a negative scaling lowers
  // the index further. With maximum 14, zoom level 12 and scaling -1 the index is 14 - 12 - 1 = 1.
  // A positive scaling changes nothing, and an index outside the entries held means there is no
  // display control.
  S64 index = static_cast<S64>(f->sFeatureRecordInfo.cMaxZoomLevel) - cv.iZoomLevel;
  if (cv.iScaling < 0) index += cv.iScaling;
  const UINT32 count = std::min<UINT32>(a.uAttributeValue.DisplayControl.ulCount, CH2_DISPLAY_LEVELS);
  if (index < 0 || index >= static_cast<S64>(count)) return ENG_SUCCESS;
  *entry = a.uAttributeValue.DisplayControl.asEntry[index];
  *present = TRUE;
  return ENG_SUCCESS;
}

}  // namespace

// The symbol is printed first and the label after it, so the label lies on top. Without a display
// control the symbol still appears at the plain position, but the label does not.
ERRORCODE PL_ePlaceAnnotation(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* s, MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT x,
                              SINT y, POINT_SYMBOL_DATA* sym) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  const bool oe = s_bOldEyes(s);
  ATTRIBUTEDSPCNT2 entry{};
  BOOL present = FALSE;
  ERRORCODE e = s_eDisplayControl(map, f, &entry, &present);
  if (ENG_bIsError(e)) return e;
  SINT anchor = 0, textOff = 0, fontCode = 0, dx = 0, dy = 0;
  if (present) {
    SINT a, d, fRot;
    ch2_DecodeAttributeDisplayControl(&entry, &a, &anchor, &textOff, &d, &fontCode, &fRot, &dx, &dy);
  }
  const SINT n = s_nLength(sym->ucText);
  const UCHAR symbol = sym->sBitmap.ndx;
  if (symbol != PL_NO_SYMBOL) {
    PIXELPOS pivot = sym->sPivotPos;
    // The symbol is centred for a label of three characters and shifted for other lengths. One
    // character adds 2 * 3 = 6 to the pivot (10 with old eyes), which moves the symbol 6 pixels
    // left; five characters move it 6 pixels right.
    pivot.px += (3 - n) * (oe ? 5 : 3);
    SINT sx = x, sy = y;
    if (present) {
      sx += dx;
      sy += oe ? 2 * dy : dy;
    }
    e = PL_ePrintSymbol(gc, sym->sBitmap.type, symbol, pivot, sx, sy);
    if (ENG_bIsError(e)) return e;
  }
  // This is the label's colour. Without a symbol, or on symbol 10, it is 15 by night and 0 by day;
  // on symbol 40 it is the reverse; on every other symbol it is 0 in both modes.
  SINT colour = s_bNight(s) ? 15 : 0;
  if (symbol == 40) colour = s_bNight(s) ? 0 : 15;
  else if (symbol != 10 && symbol != PL_NO_SYMBOL) colour = 0;
  if (!present || n == 0) return ENG_SUCCESS;
  const FONTINDEX font = fontCode == 1 ? (oe ? 5 : 2) : (oe ? 4 : 1);
  if (oe) {
    dx *= 2;
    dy *= 2;
  }
  // A non-zero textOff in the display control suppresses the label while the symbol above has
  // already been printed.
  if (!textOff) {
    const SINT W = gr_GetFontWidth(font), H = gr_GetFontHeight(font), d = gr_GetFontDescender(font);
    const SINT D = x + dx, E = y + dy;
    // Anchors 0 to 8 form a grid of three columns and three rows. The column makes the text start
    // at D, centre on it or end at it: four characters of width 8 start at D, D - 16 or D - 32.
    // Anchor 7 is column 1, row 2, so the text is centred and the pen stands at E.
    const SINT col = anchor % 3;
    const SINT row = anchor / 3;
    SINT px = D;
    if (col == 1) px = D - n * W / 2;
    if (col == 2) px = D - n * W;
    SINT py = E;
    switch (row) {
      case 0: py = E - H; break;
      // Puts the middle of the part of the font above the descender on E. With H 16 and d 4 the
      // pen goes to E - 4 - 6 = E - 10.
      case 1: py = E - d - (H - d) / 2; break;
      case 2: py = E; break;
      default: py = E - d; break;
    }
    plu_SetMapColour(gc, static_cast<WL_COLOR>(colour));
    gr_SetFontType(gc, font);
    gr_SetAbsPenPos(gc, px, py);
    e = gr_PrintString(gc, reinterpret_cast<const char*>(sym->ucText));
    // The colour is put back before the result is tested, so a failed print does not leave the
    // label's colour set.
    plu_SetMapColour(gc, 0);
    if (ENG_bIsError(e)) return e;
  }
  return ENG_SUCCESS;
}

ERRORCODE PL_eViewRange(const MAPCONTEXT2* map, FLOAT* range) {
  // On this error the range is not written, so callers must test the result before using it.
  if (map->sMapHeader.iMapId < 0) return CH2_ERR_DIVISION;
  *range = map->sMapView.fRange;
  return ENG_SUCCESS;
}

ERRORCODE PL_ePrintSymbol(GR_CONTEXT* gc, UCHAR slot, UCHAR symbol, PIXELPOS pivot, SINT x, SINT y) {
  const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(slot);
  // A symbol that cannot be found counts as success, so one bad number does not end the whole
  // layer pass.
  if (t == nullptr || symbol >= t->iCount) return ENG_SUCCESS;
  const S64 left = static_cast<S64>(x) - pivot.px;
  // The pivot's y is counted down from the symbol's top row while bitmap y runs up, hence the
  // height in the sum. A symbol 17 high with pivot (8, 12) placed at (100, 200) gets left 92 and
  // bottom 200 + 12 - 16 = 196; its top row is 212, and 12 rows below that is 200.
  const S64 bottom = static_cast<S64>(y) + pivot.py - (t->iHeight - 1);
  gr_SetAbsPenPos(gc, s_nClamp(left), s_nClamp(bottom));
  return gr_PrintBitmapWithType(gc, slot, symbol);
}

// Moves the point relative to the centre, doubles it, rotates it and adds the centre pixel, in
// that order, so scaling and rotation both act about the centre. With centre (100, 40), centre
// pixel (200, 150) and doubling but no rotation, (110, 50) becomes (10, 10), (20, 20) and then
// (220, 170). A null centre counts as (0, 0). point and out may be the same object, because out is
// written last.
ERRORCODE plr_RotatePointOnChartArea(PLTK_WINDOWINFO* info, POINT* point, BOOL rotate, BOOL doubled, POINT* out) {
  S64 x = static_cast<S64>(point->x) - (info->ptrCenterRel ? info->ptrCenterRel->x : 0);
  S64 y = static_cast<S64>(point->y) - (info->ptrCenterRel ? info->ptrCenterRel->y : 0);
  if (doubled) {
    x *= 2;
    y *= 2;
  }
  SINT rx = s_nClamp(x), ry = s_nClamp(y);
  if (rotate && info->plReOeData.pChRotContext != nullptr) {
    const ERRORCODE e = gr_RotatePoint(info->plReOeData.pChRotContext, rx, ry, &rx, &ry);
    if (ENG_bIsError(e)) return e;
  }
  out->x = s_nClamp(static_cast<S64>(rx) + (info->ptrCenterPixel ? info->ptrCenterPixel->x : 0));
  out->y = s_nClamp(static_cast<S64>(ry) + (info->ptrCenterPixel ? info->ptrCenterPixel->y : 0));
  return ENG_SUCCESS;
}

// Converts the points in place. If one fails, those before it are already converted and the rest
// are not, so the array must not be passed in again.
ERRORCODE plr_RotateVectorialData(PLTK_WINDOWINFO* info, FLOAT* angle, POINT* points, SINT count, BOOL rotate,
                                  BOOL doubled) {
  // The angle only decides whether to rotate; the rotation itself comes from the context in info.
  // It is cut to whole degrees, so 0.017 rad (0.97 degrees) leaves the points unrotated and 0.02
  // rad (1.15 degrees) turns them.
  const bool turn = rotate && angle != nullptr && static_cast<SINT>(*angle * 57.29577951308) != 0;
  for (SINT i = 0; i < count; ++i) {
    const ERRORCODE e = plr_RotatePointOnChartArea(info, &points[i], turn ? TRUE : FALSE, doubled, &points[i]);
    if (ENG_bIsError(e)) return e;
  }
  return ENG_SUCCESS;
}

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* s, MAPCONTEXT2* map, void* resources,
                              LAYERCONTEXT2* layer) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  const UCHAR code = layer->sLayerInformation.ucLayerCode;
  if (code == 140 || code == 16 || code == 84) plu_SetMapColour(gc, s_bNight(s) ? 15 : 0);
  gr_SetGMode(gc, GR_MODE_COPY);
  gr_SetTranspAttr(gc, 1, 7);
  NAVAID_GROUPDATA navaids;
  LIGHT_GROUPDATA lights;
  // The groups are emptied once per layer and not per feature, because pl_DrawNavaids gathers a
  // structure and its lights over several calls.
  s_vEmptyGroups(&navaids, &lights);
  const SINT mode = PL_nFeatureMode(map);
  const bool oe = s_bOldEyes(s);
  const SINT category = static_cast<SINT>(layer->sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation);
  FEATURECONTEXT2 f;
  // Cleared once before the first read; the same record is then handed back to ch2_GetFeature on
  // each turn.
  std::memset(&f, 0, sizeof f);
  POINT_SYMBOL_DATA sym;
  SINT features = 0;
  for (;;) {
    ERRORCODE e = ch2_GetFeature(map, layer, &f, mode);
    if (ENG_bIsError(e)) return e;
    // A result that is neither an error nor success marks the end of the layer and is the normal
    // way out.
    if (e != ENG_SUCCESS) return ENG_SUCCESS;
    bool draw = true;
    // The user's detail filter is asked only when the chart detail is not PL_DETAILED. In detailed
    // mode soundings alone can be switched off, through group 0.
    if (s->ChartDetail != PL_DETAILED) {
      BOOL show = TRUE;
      e = pl_ProcessUserChartDetail(map, &f, code, s->ChartDetail, info, &show);
      if (ENG_bIsError(e)) return e;
      draw = show != 0;
    } else if (code == 140 && !info->pltGroupOn[0]) {
      draw = false;
    }
    if (draw) {
      POINT at{static_cast<PIXEL>(f.sFeatureRecordInfo.lxViewCoordinates),
               static_cast<PIXEL>(f.sFeatureRecordInfo.lyViewCoordinates)};
      POINT px;
      e = plr_RotatePointOnChartArea(info, &at, TRUE, oe, &px);
      if (ENG_bIsError(e)) return e;
      if (code == 140) {
        plu_SetMapColour(gc, s_bNight(s) ? 15 : 0);
        gr_SetGMode(gc, GR_MODE_COPY);
        // Both units are brought to the numbering ConvertSpotSoundings expects: 0 metres, 1 feet,
        // 2 fathoms. A unit that is not recognised counts as metres.
        const SINT chartUnit = layer->ucUnitOfMeasure == 3 ? 1 : layer->ucUnitOfMeasure == 4 ? 2 : 0;
        const SINT displayUnit = s->DepthUnit == PL_FEET ? 1 : s->DepthUnit == PL_FATHOMS ? 2 : 0;
        SINT whole = 0, tenths = 0;
        UCHAR flags = 0;
        ConvertSpotSoundings(f.sFeatureRecordInfo.fValue, chartUnit, displayUnit, &whole, &tenths, &flags);
        // A tenth of -1 tells PrintSpotSoundings to leave out the subscript. A value of -1.52 in
        // metres gives whole 1, tenths 5 and flags 2, so it prints as 1 with a small 5 and the
        // drying underline.
        if (flags & 1) tenths = -1;
        PrintSpotSoundings(info, px.x, px.y, (flags & 2) ? TRUE : FALSE, whole, tenths, s->OldEyesOn);
        plu_SetMapColour(gc, 0);
        gr_SetGMode(gc, GR_MODE_COPY);
      } else {
        // The pivot table is global and the choosers depend on it, so it is set before each symbol
        // is chosen.
        Pivot_Table_Point = Pivot_Table_Point_PLTK;
        sym.ucText[0] = 0;
        if (code == 88) {
          s_vNoSymbol(&sym, s);
          const FLOAT rotation = s->pRotateInfo != nullptr ? s->pRotateInfo->AngleRad : 0.0;
          e = pl_DrawNavaids(map, &f, gc, &sym.sBitmap, &sym.sPivotPos, px.x, px.y, rotation,
                             reinterpret_cast<char*>(sym.ucText), s->LightSectorsOn, s->PresentationType, &navaids,
                             &lights, s->OldEyesOn, FALSE);
        } else {
          e = s_eChoose(s, map, resources, &f, code, category, &sym);
        }
        if (ENG_bIsError(e)) return e;
        sym.ucText[PL_LABEL_BYTES - 1] = 0;
        if (code == 16) {
          e = PL_ePlaceAnnotation(info, s, map, &f, px.x, px.y, &sym);
          if (ENG_bIsError(e)) return e;
        } else {
          if (sym.sBitmap.ndx != PL_NO_SYMBOL) {
            e = PL_ePrintSymbol(gc, sym.sBitmap.type, sym.sBitmap.ndx, sym.sPivotPos, px.x, px.y);
            if (ENG_bIsError(e)) return e;
          }
          // Labels of layers other than 16 have no anchor: the pen goes straight to the feature's
          // position, after the symbol.
          if (sym.ucText[0] != 0) {
            gr_SetFontType(gc, oe ? 4 : 1);
            gr_SetAbsPenPos(gc, px.x, px.y);
            e = gr_PrintString(gc, reinterpret_cast<const char*>(sym.ucText));
            if (ENG_bIsError(e)) return e;
          }
        }
      }
    }
    // Hidden features count too, so a layer that is filtered out entirely can still be stopped.
    // With 200 features the check runs after 64, 128 and 192.
    if (++features % 64 == 0 && PL_bCheckpoint(info)) return PL_STOPPED;
  }
}

ERRORCODE plr_ProcessPointLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, void* resources,
                                FEATURECONTEXT2* f, UCHAR code, BOOL objectInformation, POINT_SYMBOL_DATA* out,
                                NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights, SINT category) {
  // Works on a copy, so switching old eyes off for object information does not reach the caller's
  // settings.
  PLT_CONSTDBASE s = *settings;
  if (objectInformation) s.OldEyesOn = PL_TOGGLE_OFF;
  POINT at{static_cast<PIXEL>(f->sFeatureRecordInfo.lxViewCoordinates),
           static_cast<PIXEL>(f->sFeatureRecordInfo.lyViewCoordinates)};
  POINT px;
  ERRORCODE e = plr_RotatePointOnChartArea(info, &at, TRUE, s_bOldEyes(&s), &px);
  if (ENG_bIsError(e)) return e;
  Pivot_Table_Point = objectInformation ? Pivot_Table_Point_ObjInfo : Pivot_Table_Point_PLTK;
  out->ucText[0] = 0;
  if (code == 140) {
    s_vNoSymbol(out, &s);
    return ENG_SUCCESS;
  }
  // Here the groups belong to the caller, who must keep them from one feature to the next for the
  // navaids to be gathered together.
  if (code == 88) {
    s_vNoSymbol(out, &s);
    const FLOAT rotation = s.pRotateInfo != nullptr ? s.pRotateInfo->AngleRad : 0.0;
    e = pl_DrawNavaids(map, f, plur_GetChartAreaGC(info), &out->sBitmap, &out->sPivotPos, px.x, px.y, rotation,
                       reinterpret_cast<char*>(out->ucText), s.LightSectorsOn, s.PresentationType, navaids, lights,
                       s.OldEyesOn, objectInformation);
  } else {
    e = s_eChoose(&s, map, resources, f, code, category, out);
  }
  out->ucText[PL_LABEL_BYTES - 1] = 0;
  // Put back before the result is answered, so that a failing chooser does not leave the
  // object-information pivots in force for later drawing.
  Pivot_Table_Point = Pivot_Table_Point_PLTK;
  // Results that are neither errors nor success, such as those of attribute reads, are turned into
  // success for the caller.
  return ENG_bIsError(e) ? e : ENG_SUCCESS;
}

// Answers from the feature's attributes and the view range without calling the choosers. Only
// layers 28, 84 and 92 can give more than "no symbol" and an empty label.
ERRORCODE plr_GetPointData(PLT_CONSTDBASE* settings, MAPCONTEXT2* map, void*, FEATURECONTEXT2* f, UCHAR code,
                           BOOL objectInformation, POINT_SYMBOL_DATA* out, NAVAID_GROUPDATA*, LIGHT_GROUPDATA*, SINT) {
  PLT_CONSTDBASE s = *settings;
  if (objectInformation) s.OldEyesOn = PL_TOGGLE_OFF;
  out->ucText[0] = 0;
  s_vNoSymbol(out, &s);
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  ATTRIBUTEINFO2 a;
  switch (code) {
    case 28: {
      const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_CATCTR);
      if (ENG_bIsError(e)) return e;
      if (e != ENG_SUCCESS) return ENG_SUCCESS;
      if (s.PresentationType == PL_TOGGLE_INT && cls == CLS_CTRPNT) {
        // Indexed by the attribute value: 1 to 4 give symbols 45, 31, 17 and 1. Entry 0 only fills
        // the place, and a value outside 1 to 4 leaves the answer at no symbol.
        static const UCHAR kSymbols[5] = {PL_NO_SYMBOL, 45, 31, 17, 1};
        const UCHAR v = a.uAttributeValue.UnSignedChar;
        if (v >= 1 && v <= 4) s_vPointSymbol(out, &s, kSymbols[v]);
      } else if (s.PresentationType == PL_TOGGLE_INT || s.PresentationType == PL_TOGGLE_US) {
        s_vPointSymbol(out, &s, 8);
      }
      return ENG_SUCCESS;
    }
    case 84: {
      const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_NATSUR);
      if (ENG_bIsError(e)) return e;
      // The label is given only when the attribute is absent and the class is CLS_WEDKLP; a
      // feature that has the attribute gets an empty label here.
      if (e != ENG_SUCCESS && cls == CLS_WEDKLP) std::strcpy(reinterpret_cast<char*>(out->ucText), "Wd");
      return ENG_SUCCESS;
    }
    case 92: {
      FLOAT r = 0;
      const ERRORCODE e = PL_eViewRange(map, &r);
      if (ENG_bIsError(e)) return e;
      // True in the same two cases where s_eChoose picks slot 58: far with old eyes, near without.
      // In the other cases the answer stays at no symbol.
      const bool slot58 = s_bOldEyes(&s) ? r > 0.5 : r <= 0.5;
      if (slot58) {
        out->sBitmap = {SLOT_WRO, static_cast<UCHAR>(s_bNight(&s) ? 9 : 0), 1, 1};
        out->sPivotPos = {8, 12};
      }
      return ENG_SUCCESS;
    }
    default:
      return ENG_SUCCESS;
  }
}
