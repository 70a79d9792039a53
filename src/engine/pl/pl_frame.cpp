// The presentation library's frame: layer dispatch, chart-detail group filter, layer and
// group switches, table installation and the work-list helpers.
#include "engine/pl/pl_frame.h"

#include <cmath>
#include <cstring>

#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_lines.h"
#include "engine/pl/pl_area.h"
#include "engine/pl/pl_line.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"

namespace {

// The seabed switches of the custom chart layers.
BOOL s_bcreekBedsOn = TRUE;
BOOL s_bnatureOfSeaBedOn = FALSE;

// Attribute codes the group filter reads.
constexpr SINT ATTR_RESTRN = 120;
constexpr SINT ATTR_VALDCO = 138;
constexpr SINT ATTR_VALSOU = 143;

// Object classes the group filter names.
constexpr UCHAR CLS_ACHARE = 1;
constexpr UCHAR CLS_ADMARE = 3;
constexpr UCHAR CLS_BRIDGE = 17;
constexpr UCHAR CLS_CANALS = 22;
constexpr UCHAR CLS_CBLSUB = 26;
constexpr UCHAR CLS_COALNE = 29;
constexpr UCHAR CLS_DEPCNT = 42;
constexpr UCHAR CLS_FAIRWY = 52;
constexpr UCHAR CLS_FLODOC = 54;
constexpr UCHAR CLS_HULKES = 66;
constexpr UCHAR CLS_MARCUL = 92;
constexpr UCHAR CLS_NAVLNE = 95;
constexpr UCHAR CLS_OBSTRN = 96;
constexpr UCHAR CLS_PONTON = 105;
constexpr UCHAR CLS_PYLONS = 108;
constexpr UCHAR CLS_RCRTCL = 115;
constexpr UCHAR CLS_RIVERS = 122;
constexpr UCHAR CLS_UWTROC = 154;
constexpr UCHAR CLS_WRECKS = 159;

}  // namespace

// The zoom test joins the view tests once the scaling reaches the chart's over-zoom limit. With
// iMaxOvz at 4, a scaling of 3 gets the view tests alone and a scaling of 4 gets both.
SINT PL_nFeatureMode(const MAPCONTEXT2* map) {
  return map->sMapZoom.iScaling < map->sMapHeader.sEnvLim.iMaxOvz ? CH2_FEATURE_VIEW_TESTS
                                                                   : CH2_FEATURE_VIEW_TESTS | CH2_FEATURE_ZOOM_TEST;
}

BOOL PL_bCheckpoint(const PLTK_WINDOWINFO* info) {
  return info->pCheckpointFunction != nullptr && info->pCheckpointFunction() != 0;
}

// Clearing the whole struct switches all groups off and nulls both callbacks, so groups and
// callbacks must be set after this call. The pointers are stored as given; what they point to has
// to outlive the window info.
ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* info, GR_CONTEXT* gc, GP_ROTCONTEXT* rotation, POINT* centreRel,
                      POINT* centrePixel) {
  std::memset(info, 0, sizeof *info);
  info->ptrGC = gc;
  info->plReOeData.pChRotContext = rotation;
  info->ptrCenterRel = centreRel;
  info->ptrCenterPixel = centrePixel;
  return ENG_SUCCESS;
}

void plt_SetLayerOnOff(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, int mode, UCHAR** groupLists, UCHAR** layerLists) {
  if (mode == 2 || groupLists == nullptr || layerLists == nullptr) {
    pl_CreekBedsOn(TRUE);
    pl_NatureOfSeabedOn(FALSE);
    for (SINT g = 0; g < PL_GROUPS; ++g) info->pltGroupOn[g] = TRUE;
    ch2_SetAllLayersOn(map);
    return;
  }
  for (SINT g = 0; g < PL_GROUPS; ++g) info->pltGroupOn[g] = FALSE;
  for (UCHAR** list = groupLists; *list != nullptr; ++list) {
    // Bytes above the last group are ignored.
    for (const UCHAR* b = *list; *b != 0xFF; ++b) {
      if (*b < PL_GROUPS) info->pltGroupOn[*b] = TRUE;
    }
  }
  if (ENG_bIsError(ch2_SetAllLayersOff(map))) return;
  for (UCHAR** list = layerLists; *list != nullptr; ++list) {
    // Zero ends a layer list, so layer code 0 can't be named here. Group lists end at 0xFF instead
    // because 0 is a real group.
    for (const UCHAR* b = *list; *b != 0; ++b) {
      if (ENG_bIsError(ch2_SetLayerOn(map, *b))) return;
    }
  }
}

// Handles one layer per call: a nonzero first starts the walk, then the caller passes zero until
// CH2_NO_MORE_LAYERS comes back. The same flags object must be used throughout, because its
// ucLayerType holds the previous layer's type, and a change of type raises bRequiredRedraw.
ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, void* resources, PLT_CONSTDBASE* settings,
                         int first, PL_DRAW_FLAGS* flags) {
  flags->bRequiredRedraw = FALSE;
  LAYERCONTEXT2 layer;
  std::memset(&layer, 0, sizeof layer);
  const ERRORCODE eRead = ch2_GetLayer(map, &layer, first ? 1 : 0);
  if (ENG_bIsError(eRead)) return eRead;
  if (eRead != ENG_SUCCESS) {
    flags->bRequiredRedraw = TRUE;
    return CH2_NO_MORE_LAYERS;
  }
  const UCHAR code = layer.sLayerInformation.ucLayerCode;
  const UCHAR id = ch2_GetLayerIDFromLayerCode(code);
  const UCHAR type = ch2_GetLayerTypeFromLayerCode(code);
  bool bDraw = id != 52 && id != 76;
  // The range rounded to the nearest integer, halves up.
  const FLOAT fRange = std::floor(map->sMapView.fRange + 0.5);
  // Both range limits compare the rounded value: 4.4 becomes 4 and layer 32 may be drawn, 4.5
  // becomes 5 and it is dropped.
  if (id == 32 && fRange > 4) bDraw = false;
  if ((id == 56 || id == 112) && fRange > 8) bDraw = false;
  if (!ch2_IsLayerOn(map, code)) bDraw = false;
  if (!bDraw) {
    flags->ucLayerType = type;
    return eRead;
  }
  if (info->LayerCodeCallback != nullptr) info->LayerCodeCallback(info, code);
  if (type != flags->ucLayerType) {
    flags->ucLayerType = type;
    flags->bRequiredRedraw = TRUE;
  }
  switch (type) {
    case 0: return pltr_DrawPointLayer(info, settings, map, resources, &layer);
    case 1: return pltr_DrawLineLayer(info, settings, map, &layer);
    case 2: return pltr_DrawAreaLayer(info, settings, map, &layer, &flags->bDrgAreaFound);
    default: return ENG_SUCCESS;
  }
}

// A failing table doesn't stop the others: each entry of both lists is tried, and the first result
// other than success is returned. If symbol entries 2 and 5 fail, the caller sees the code of
// entry 2.
ERRORCODE plt_InstallPatternsAndBitmaps(void) {
  // The context only carries the selection gr_InitBitmap makes; the tables are process-wide.
  GR_CONTEXT gc;
  std::memset(&gc, 0, sizeof gc);
  ERRORCODE eFirst = ENG_SUCCESS;
  for (SINT i = 0; i < PL_SYMBOL_TABLE_COUNT; ++i) {
    const PL_SYMBOL_TABLE& t = PL_asSymbolTables[i];
    const ERRORCODE e = gr_InitBitmap(&gc, t.pucData, t.ucSlot, PIXELDIM{t.iWidth, t.iHeight}, t.ulBytes);
    if (eFirst == ENG_SUCCESS && e != ENG_SUCCESS) eFirst = e;
  }
  for (SINT i = 0; i < PL_PATTERN_TABLE_COUNT; ++i) {
    const PL_PATTERN_TABLE& t = PL_asPatternTables[i];
    const ERRORCODE e = gr_InitPattern(t.pucData, t.ucSlot, PIXELDIM{t.iWidth, t.iHeight}, t.ulBytes);
    if (eFirst == ENG_SUCCESS && e != ENG_SUCCESS) eFirst = e;
  }
  Pivot_Table_Point = Pivot_Table_Point_PLTK;
  return eFirst;
}

void pl_CreekBedsOn(BOOL on) { s_bcreekBedsOn = on; }
BOOL pl_AreCreekBedsOn(void) { return s_bcreekBedsOn; }
void pl_NatureOfSeabedOn(BOOL on) { s_bnatureOfSeaBedOn = on; }
BOOL pl_IsNatureOfSeabedOn(void) { return s_bnatureOfSeaBedOn; }
// Group 4 decides over the contour of depth 0 in pl_ProcessUserChartDetail. pltr_InitWL clears the
// switch, and so does a plt_SetLayerOnOff call whose lists don't name group 4, so this has to be
// called after them.
void pl_SetDryingLinesOn(PLTK_WINDOWINFO* info) { info->pltGroupOn[4] = TRUE; }

// Both PL_STANDARD and PL_USER go through the group switches; only PL_DETAILED bypasses them. The
// layer code picks the rule and, in some cases, the object class refines it. When an error is
// returned, *show has not been written.
ERRORCODE pl_ProcessUserChartDetail(MAPCONTEXT2* map, FEATURECONTEXT2* feature, UCHAR layerCode, PL_CHARTDETAIL detail,
                                    PLTK_WINDOWINFO* info, BOOL* show) {
  if (detail == PL_DETAILED) {
    *show = TRUE;
    return ENG_SUCCESS;
  }
  const BOOL* g = info->pltGroupOn;
  const UCHAR cls = feature->sFeatureRecordInfo.ucS57Type;
  BOOL bShow = g[20];
  ATTRIBUTEINFO2 a;
  switch (layerCode) {
    case 9: case 10:
      if (cls == CLS_ADMARE) bShow = g[18];
      break;
    case 12: case 13: case 14: {
      bShow = g[13];
      if (cls == CLS_ACHARE) {
        const ERRORCODE e = ch2_GetSpecificAttribute(map, feature, &a, ATTR_RESTRN);
        if (ENG_bIsError(e)) return e;
        if (e == ENG_SUCCESS) {
          const UINT32 n = a.uAttributeValue.String.ulCount < 15 ? a.uAttributeValue.String.ulCount : 15;
          // Only the first 15 entries are looked at. A single 1 anywhere among them moves the
          // feature from group 13 to group 14, so {7, 1} is decided by g[14].
          for (UINT32 i = 0; i < n; ++i) {
            if (a.uAttributeValue.String.aucBytes[i] == 1) bShow = g[14];
          }
        }
      }
      break;
    }
    case 16: bShow = TRUE; break;
    case 20: case 22: bShow = g[11]; break;
    case 25: case 26: bShow = cls == CLS_CBLSUB ? g[20] : g[6]; break;
    case 32: case 33: case 34:
      if (cls == CLS_BRIDGE || cls == CLS_PYLONS) bShow = g[6];
      break;
    case 37: case 38:
      if (cls == CLS_DEPCNT) {
        const ERRORCODE e = ch2_GetSpecificAttribute(map, feature, &a, ATTR_VALDCO);
        // Unlike the other attribute reads here, a failed read isn't returned: it hides the
        // contour just as a missing value does.
        if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_FLOAT) {
          bShow = FALSE;
        } else {
          // Depth 0 follows group 4; any other depth is shown whatever the switches say.
          bShow = a.uAttributeValue.Float == 0.0 ? g[4] : TRUE;
        }
      } else {
        bShow = TRUE;
      }
      break;
    case 60: case 61: case 62: bShow = cls == CLS_COALNE ? g[5] : TRUE; break;
    case 80: case 82: bShow = g[17]; break;
    case 84: case 85: case 86: bShow = g[19]; break;
    case 88: case 89: case 90: bShow = g[7]; break;
    case 96: case 97: case 98: case 144: case 145: case 146: bShow = g[1]; break;
    case 100: case 101: case 102: bShow = g[6]; break;
    case 113: bShow = FALSE; break;
    case 117: case 118: case 157: case 158: case 168: case 170: bShow = g[15]; break;
    case 136: case 137: case 138: bShow = TRUE; break;
    case 140: bShow = g[0]; break;
    case 148: case 149: case 150:
      bShow = cls == CLS_FAIRWY ? g[3] : cls == CLS_NAVLNE ? g[20] : cls == CLS_RCRTCL ? g[10] : g[9];
      break;
    case 173: case 174:
      if (cls == CLS_CANALS || cls == CLS_RIVERS) bShow = g[2];
      break;
    case 181: case 182: bShow = g[3]; break;
    default:
      // The limit of 50.0 is inclusive: a value of 50.0 puts the feature under group 1, 50.5
      // leaves it under group 20. The rule applies only to layer codes without a case of their
      // own.
      if (cls == CLS_MARCUL || cls == CLS_OBSTRN || cls == CLS_UWTROC || cls == CLS_WRECKS) {
        const ERRORCODE e = ch2_GetSpecificAttribute(map, feature, &a, ATTR_VALSOU);
        if (ENG_bIsError(e)) return e;
        // Without a sounding value the feature stays under group 20.
        if (e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_FLOAT && a.uAttributeValue.Float <= 50.0) bShow = g[1];
      } else if (cls == CLS_FLODOC || cls == CLS_HULKES || cls == CLS_PONTON) {
        bShow = TRUE;
      }
      break;
  }
  *show = bShow;
  return ENG_SUCCESS;
}

GR_CONTEXT* plur_GetChartAreaGC(PLTK_WINDOWINFO* info) { return info->ptrGC; }

ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* gc, UCHAR mode, UCHAR pixelSize, WL_COLOR colour,
                                  PTTRNTYPE patternType, PTTRNTABLENDX patternIndex) {
  gr_SetGMode(gc, mode);
  gr_SetDrawingTool(gc, pixelSize == 1 ? STD_PEN : BRUSH);
  ERRORCODE e = gr_SetPixelSize(gc, pixelSize);
  if (ENG_bIsError(e)) return e;
  // Colour 8 selects engine entry 40 here, while palette colours from 16 on and direct colours
  // pass through unchanged.
  e = gr_SetColor(gc, static_cast<SINT>(plu_MapColour(colour)));
  if (ENG_bIsError(e)) return e;
  // Index 99 and the pair type 0, index 0 both switch patterns off; index 0 of another type keeps
  // them on. Type and index are written in either case.
  const BOOL bOn = patternIndex != 99 && !(patternType == 0 && patternIndex == 0);
  gr_SetPatternStatus(gc, bOn);
  e = gr_SetPatternType(gc, patternType);
  if (ENG_bIsError(e)) return e;
  e = gr_SetPatternIndex(gc, patternIndex);
  if (ENG_bIsError(e)) return e;
  return ENG_SUCCESS;
}

// Colour, pattern type and pattern index keep their last values, so the next drawing has to set
// them through plu_PrepareWLForDrawing.
ERRORCODE plu_ResetWL(GR_CONTEXT* gc) {
  gr_SetGMode(gc, GR_MODE_COPY);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetPatternStatus(gc, FALSE);
  return ENG_SUCCESS;
}

ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* gc, const SINT* buffer) {
  const SINT n = buffer[0];
  const SINT* v = buffer + 1;
  ERRORCODE e = ENG_SUCCESS;
  // Each turn joins one point to the next. With n = 6, i = 0 and i = 2 draw two segments across
  // three points; with n = 2 a lone point draws nothing.
  for (SINT i = 0; i < n - 2; i += 2) {
    e = gr_SetAbsPenPos(gc, v[i], v[i + 1]);
    if (ENG_bIsError(e)) break;
    e = gr_DrawAbsLine(gc, v[i + 2], v[i + 3]);
    if (ENG_bIsError(e)) break;
  }
  // Also reached after a failed segment. As the pattern is off from here on, a second pass over
  // the same buffer must prepare gc again.
  gr_SetPatternStatus(gc, FALSE);
  return e;
}
