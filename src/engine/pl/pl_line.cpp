// Line portrayal: the layer loop and the per-feature style decision.
#include "engine/pl/pl_line.h"

#include <cstring>

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_vector.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"

namespace {

constexpr SINT ATTR_CATTRK = 65;
constexpr SINT ATTR_STATUS = 131;
constexpr SINT ATTR_VALDCO = 138;
constexpr SINT ATTR_CATROA = 158;

constexpr UCHAR CLS_CBLOHD = 25;
constexpr UCHAR CLS_CBLSUB = 26;
constexpr UCHAR CLS_CONVYR = 30;
constexpr UCHAR CLS_DEPARE = 41;
constexpr UCHAR CLS_DEPCNT = 42;
constexpr UCHAR CLS_NAVLNE = 95;
constexpr UCHAR CLS_PIPOHD = 103;
constexpr UCHAR CLS_PONTON = 105;
constexpr UCHAR CLS_RECTRC = 119;
constexpr UCHAR CLS_RIVERS = 122;
constexpr UCHAR CLS_SLCONS = 131;
constexpr UCHAR CLS_ROAEDG = 208;

void s_vOne(LINE_LAYER_DATA* d, WL_COLOR colour, UCHAR type, UCHAR pixel = 1) {
  d->NumOfLines = 1;
  d->LineData[0] = {colour, type, pixel, 0};
}

bool s_bNight(const LINE_LAYER_INFO* rq) { return rq->DispMode == PL_DISPMODE_NIGHT; }

// Factors x 1024 by display unit (rows) and layer unit (columns: metres, feet, fathoms).
constexpr SLONG kFactors[3][3] = {{1024, 3359, 560}, {312, 1024, 170}, {1871, 6141, 1024}};

}  // namespace

// Turns a depth setting from the display unit into the layer's unit, in place. Both units are
// checked first because they index kFactors, and a bad unit leaves the value as it was. The
// division drops the fraction: 30 feet against a metre layer gives 30 * 312 / 1024 = 9, and 10
// metres against a foot layer gives 32.
ERRORCODE pl_ConvertDepthValue(SLONG* value, UCHAR layerUnit, PL_DEPTHUNIT displayUnit) {
  if (layerUnit < PL_UNIT_METRES || layerUnit > PL_UNIT_FATHOMS) return PL_ERR_DEPTH_UNIT;
  if (displayUnit < PL_METERS || displayUnit > PL_FATHOMS) return PL_ERR_DEPTH_UNIT;
  const SLONG factor = kFactors[displayUnit - PL_METERS][layerUnit - PL_UNIT_METRES];
  if (factor != 1024) *value = *value * factor / 1024;
  return ENG_SUCCESS;
}

// LineType is handed over as the index within pattern type 0, so LineType 0 switches the pattern
// off and gives a solid line.
ERRORCODE plr_PrepareWLForDrawingLines(LINE_DATA* line, GR_CONTEXT* gc) {
  return plu_PrepareWLForDrawing(gc, line->Mode, line->PixelSize, line->LineColor, 0, line->LineType);
}

// Values 1 to 6 are drawn in two passes along the same points, the wide one first and the narrow
// one over it. Value 1 lays 4 pixels of colour 4, then 2 of colour 15, so the first colour stays
// visible along both sides.
ERRORCODE pl_ProcessRoadgData(MAPCONTEXT2* map, FEATURECONTEXT2* f, LINE_LAYER_INFO*, LINE_LAYER_DATA* d) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_CATROA);
  if (ENG_bIsError(e)) return e;
  const SINT v = (e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_ENUM) ? a.uAttributeValue.UnSignedChar : -1;
  d->NumOfLines = 2;
  switch (v) {
    case 1: d->LineData[0] = {4, 0, 4, 0}; d->LineData[1] = {15, 0, 2, 0}; break;
    case 2: d->LineData[0] = {9, 0, 3, 0}; d->LineData[1] = {11, 0, 2, 0}; break;
    case 3:
    case 4: d->LineData[0] = {0, 0, 2, 0}; d->LineData[1] = {9, 0, 1, 0}; break;
    case 5:
    case 6: d->LineData[0] = {0, 0, 2, 0}; d->LineData[1] = {15, 0, 1, 0}; break;
    default: s_vOne(d, 0, 0, 1); break;
  }
  // Above zoom level 9 only the first pass remains, always 2 pixels wide: value 1 shrinks from 4,
  // the default line grows from 1.
  if (map->sChartView.iZoomLevel > 9) {
    d->NumOfLines = 1;
    d->LineData[0].PixelSize = 2;
  }
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessRiversData(MAPCONTEXT2* map, FEATURECONTEXT2* f, LINE_LAYER_INFO*, LINE_LAYER_DATA* d) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_STATUS);
  if (ENG_bIsError(e)) return e;
  d->NumOfLines = 0;
  if (e != ENG_SUCCESS) return ENG_SUCCESS;
  // The status may come as a single value or as a list, and of a list only the first entry counts:
  // {5, 1} matches, {1, 5} does not. Every other river yields no line at all.
  const bool intermittent = (a.ucAttributeType == CH2_ATTR_ENUM && a.uAttributeValue.UnSignedChar == 5) ||
                            (a.ucAttributeType == CH2_ATTR_LIST && a.uAttributeValue.String.ulCount > 0 &&
                             a.uAttributeValue.String.aucBytes[0] == 5);
  if (intermittent) s_vOne(d, 12, 4, 1);
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessDepthData(MAPCONTEXT2* map, FEATURECONTEXT2* f, LINE_LAYER_INFO* rq, LINE_LAYER_DATA* d) {
  d->NumOfLines = 0;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_VALDCO);
  // Anything but a plain value (absent, unknown, unreadable) leaves the contour out.
  if (e != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_FLOAT) return ENG_SUCCESS;
  bool draw = rq->ucDepthContour == 255;
  if (!draw) {
    SLONG setting = rq->ucDepthContour;
    const ERRORCODE eC = pl_ConvertDepthValue(&setting, a.ucUnitOfMeasure, rq->DepthUnit);
    if (ENG_bIsError(eC)) return eC;
    // The setting is by now in the contour's own unit. A contour is drawn if its depth, rounded to
    // a whole number, doesn't exceed it. A setting of 30 feet becomes 9 on a metre layer: a
    // contour at 9.4 rounds to 9 and is drawn, one at 9.5 rounds to 10 and is left out.
    draw = setting == 255 || setting >= static_cast<SLONG>(a.uAttributeValue.Float + 0.5);
  }
  if (draw) s_vOne(d, s_bNight(rq) ? 15 : 8, 0, 1);
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessRecTracks(MAPCONTEXT2* map, FEATURECONTEXT2* f, LINE_LAYER_INFO* rq, LINE_LAYER_DATA* d) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, ATTR_CATTRK);
  if (ENG_bIsError(e)) return e;
  const bool fixed = e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_ENUM && a.uAttributeValue.UnSignedChar == 1;
  s_vOne(d, s_bNight(rq) ? 15 : 0, fixed ? 0 : 1, 1);
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessLineData(MAPCONTEXT2* map, FEATURECONTEXT2* f, LINE_LAYER_INFO* rq, LINE_LAYER_DATA* d) {
  d->NumOfLines = 0;
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  ERRORCODE e = ENG_SUCCESS;
  switch (cls) {
    case CLS_CBLOHD:
    case CLS_CONVYR: s_vOne(d, 9, 0); break;
    case CLS_CBLSUB: s_vOne(d, 9, 255); break;
    case CLS_DEPARE:
    case CLS_DEPCNT: e = pl_ProcessDepthData(map, f, rq, d); break;
    case CLS_NAVLNE: s_vOne(d, 0, 3); break;
    case CLS_PIPOHD: s_vOne(d, s_bNight(rq) ? 15 : 0, 0); break;
    case CLS_PONTON:
    case CLS_SLCONS: s_vOne(d, plt_GetAreaLayerColor(62), 0); break;
    case CLS_RECTRC: e = pl_ProcessRecTracks(map, f, rq, d); break;
    case CLS_RIVERS: e = pl_ProcessRiversData(map, f, rq, d); break;
    case CLS_ROAEDG: e = pl_ProcessRoadgData(map, f, rq, d); break;
    default: {
      const UCHAR code = rq->ucLayerCode;
      // The index is the layer code divided by 4, so codes 36 to 39 share entry 9. The night list
      // below compares the full code: of those four only 37 switches to colour 15.
      const PL_LINE_DRAW_ENTRY& t = LineDrawData[plu_GetIndex(code)];
      WL_COLOR colour = t.colour;
      if (s_bNight(rq)) {
        switch (code) {
          case 37: case 61: case 85: case 93: case 97: case 101: case 137: case 157: case 161: colour = 15; break;
          default: break;
        }
      }
      s_vOne(d, colour, t.ucLineType, static_cast<UCHAR>(t.iPixelSize));
      break;
    }
  }
  return ENG_bIsError(e) ? e : ENG_SUCCESS;
}

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, LAYERCONTEXT2* layer) {
  const UCHAR code = layer->sLayerInformation.ucLayerCode;
  // Line type 8 in the table switches off the whole layer before a feature is read, including
  // classes that have a style of their own.
  if (LineDrawData[plu_GetIndex(code)].ucLineType == 8) return ENG_SUCCESS;
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  LINE_LAYER_INFO rq{code, settings->APViewType, settings->ucDepthContour, settings->DepthUnit, settings->DispMode};
  const SINT mode = PL_nFeatureMode(map);
  FEATURECONTEXT2 f;
  std::memset(&f, 0, sizeof f);
  SINT vectors = 0;
  const BOOL doubled = settings->OldEyesOn == PL_TOGGLE_ON;
  for (;;) {
    ERRORCODE e = ch2_GetFeature(map, layer, &f, mode);
    if (ENG_bIsError(e)) return e;
    if (e != ENG_SUCCESS) return ENG_SUCCESS;
    LINE_LAYER_DATA d;
    // The style is decided before the group filter, so an error from its attribute reads ends the
    // layer even for a feature the filter would hide.
    e = pl_ProcessLineData(map, &f, &rq, &d);
    if (ENG_bIsError(e)) return e;
    if (settings->ChartDetail != PL_DETAILED) {
      BOOL show = TRUE;
      e = pl_ProcessUserChartDetail(map, &f, code, settings->ChartDetail, info, &show);
      if (ENG_bIsError(e)) return e;
      if (!show) continue;
    }
    if (d.NumOfLines == 0) continue;
    VECTORCONTEXT2 v;
    std::memset(&v, 0, sizeof v);
    MAPDATA2 buf;
    SINT line[1 + 2 * CH2_VECTOR_POINTS];
    POINT pts[CH2_VECTOR_POINTS];
    for (;;) {
      const ERRORCODE eV = ch2_GetVector(map, layer, &f, &v, &buf);
      // A read error ends the layer: a damaged chain would otherwise be read again for ever.
      if (ENG_bIsError(eV)) return eV;
      const SINT n = buf.iCount / 2;
      if (n >= 1) {
        for (SINT i = 0; i < n; ++i) pts[i] = POINT{buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
        FLOAT angle = settings->pRotateInfo != nullptr ? settings->pRotateInfo->AngleRad : 0.0;
        // Called at angle 0 too. It works on pts in place, which is why the line buffer is filled
        // only afterwards.
        const ERRORCODE eR = plr_RotateVectorialData(info, &angle, pts, n, TRUE, doubled);
        if (ENG_bIsError(eR)) return eR;
        line[0] = 2 * n;
        for (SINT i = 0; i < n; ++i) {
          line[1 + 2 * i] = pts[i].x;
          line[2 + 2 * i] = pts[i].y;
        }
        for (SINT s = 0; s < d.NumOfLines; ++s) {
          // Preparing is repeated for each style because plur_DrawLineBuffer leaves the pattern
          // off.
          ERRORCODE eD = plr_PrepareWLForDrawingLines(&d.LineData[s], gc);
          if (ENG_bIsError(eD)) return eD;
          eD = plur_DrawLineBuffer(gc, line);
          if (ENG_bIsError(eD)) return eD;
        }
        plu_ResetWL(gc);
      }
      // The counter runs on across features, so the callback is asked after parts 64, 128 and so
      // on of the layer, however short the features are. Empty parts count too.
      if (++vectors % 64 == 0 && PL_bCheckpoint(info)) return PL_STOPPED;
      // Every part of the feature is read: a part boundary answers success before the end.
      if (eV == ENG_SUCCESS && layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
    }
  }
}
