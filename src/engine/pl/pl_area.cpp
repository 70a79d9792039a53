// Area portrayal: the layer loop (fill, outline, inverse mask) and the per-feature decision
// with its class rules.
#include "engine/pl/pl_area.h"

#include <cstring>

#include "board/navmath/u_poly.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_vector.h"
#include "engine/pl/pl_line.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"

namespace {

// Attribute codes.
constexpr SINT ATTR_CATACH = 7;
constexpr SINT ATTR_CATBUA = 10;
constexpr SINT ATTR_CATFIF = 24;
constexpr SINT ATTR_CATICE = 32;
constexpr SINT ATTR_CATLND = 37;
constexpr SINT ATTR_CATMPA = 40;
constexpr SINT ATTR_CATOBS = 42;
constexpr SINT ATTR_CATREA = 52;
constexpr SINT ATTR_CATVEG = 67;
// This attribute is read for its text, not for a code value: the obstruction rule compares the
// stored string.
constexpr SINT ATTR_INFORM = 98;
constexpr SINT ATTR_JRSDTN = 99;
constexpr SINT ATTR_NATSUR = 108;
constexpr SINT ATTR_RESTRN = 120;
constexpr SINT ATTR_STATUS = 131;

// Object classes.
constexpr UCHAR CLS_ADMARE = 3;
constexpr UCHAR CLS_BRIDGE = 17;
constexpr UCHAR CLS_BUAARE = 18;
constexpr UCHAR CLS_DAMCON = 39;
constexpr UCHAR CLS_DRGARE = 46;
constexpr UCHAR CLS_FSHFAC = 59;
constexpr UCHAR CLS_ICEARE = 67;
constexpr UCHAR CLS_LAKARE = 70;
constexpr UCHAR CLS_LNDRGN = 77;
constexpr UCHAR CLS_OBSTRN = 96;
constexpr UCHAR CLS_PONTON = 105;
constexpr UCHAR CLS_RAPIDS = 114;
constexpr UCHAR CLS_RESARE = 120;
constexpr UCHAR CLS_RIVERS = 122;
constexpr UCHAR CLS_SBDARE = 126;
constexpr UCHAR CLS_SLCONS = 131;
constexpr UCHAR CLS_SPLARE = 137;
constexpr UCHAR CLS_TSEZNE = 146;
constexpr UCHAR CLS_VEGATN = 155;

// Bridges, pontoons and shoreline constructions take this layer's table colour, so they follow any
// change to the land colour.
constexpr UCHAR LAND_LAYER = 62;

// The values of an attribute: an enumeration gives one, a list at most 15. The result is the
// read's: an error, success (values in out) or a condition (absent: no values).
ERRORCODE s_eValues(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, UCHAR out[PL_MAX_LIST_VALUES], UINT32* count) {
  *count = 0;
  ATTRIBUTEINFO2 a;
  // An absent attribute comes back as a condition that is neither success nor an error. It is
  // returned with the count at 0, so callers must test ENG_bIsError before they treat the result
  // as a failure.
  const ERRORCODE e = ch2_GetSpecificAttribute(map, f, &a, code);
  if (e != ENG_SUCCESS) return e;
  // Any attribute type other than these two leaves the count at 0 with a success result, so the
  // rules treat it like an absent attribute.
  if (a.ucAttributeType == CH2_ATTR_ENUM) {
    out[0] = a.uAttributeValue.UnSignedChar;
    *count = 1;
  } else if (a.ucAttributeType == CH2_ATTR_LIST) {
    const UINT32 n = a.uAttributeValue.String.ulCount;
    *count = n < PL_MAX_LIST_VALUES ? n : PL_MAX_LIST_VALUES;
    // Entries of out from *count on stay unset, so callers must check the count before they read
    // v[0].
    for (UINT32 i = 0; i < *count; ++i) out[i] = a.uAttributeValue.String.aucBytes[i];
  }
  return e;
}

// The first value, or -1 when there is none; errors in *error.
SINT s_nFirst(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, ERRORCODE* error) {
  UCHAR v[PL_MAX_LIST_VALUES];
  UINT32 n;
  *error = s_eValues(map, f, code, v, &n);
  // A value is an unsigned byte, 0 to 255, so -1 cannot collide with one. For a list only the
  // first entry counts and the others are ignored.
  return (*error == ENG_SUCCESS && n > 0) ? v[0] : -1;
}

// A read result the rules pass on: errors only.
ERRORCODE s_eRuleResult(ERRORCODE e) { return ENG_bIsError(e) ? e : ENG_SUCCESS; }

// Appends a fill pass; beyond the tenth nothing is written.
void s_vAppend(AREA_LAYER_DATA* d, WL_COLOR colour, PTTRNTYPE slot, PTTRNTABLENDX pattern) {
  // Passes past the limit are dropped silently. A feature with many hatchings therefore loses the
  // ones appended last.
  if (d->NumOfAreas >= PL_MAX_STYLES) return;
  d->AreaData[d->NumOfAreas++] = {colour, slot, pattern};
}

// Replaces the fill passes, including the one taken from the table. List order is drawing order:
// pltr_DrawAreaLayer draws from index 0 up, so a ground colour must stand before the patterns that
// go over it.
void s_vFills(AREA_LAYER_DATA* d, std::initializer_list<AREA_DATA> passes) {
  d->NumOfAreas = 0;
  for (const AREA_DATA& p : passes) s_vAppend(d, p.AreaColor, p.AreaPttrnType, p.AreaPttrnNdx);
}

// Replaces whatever outline was set with exactly one style. The fills are left alone, so a rule
// that wants the outline alone must also set NumOfAreas to 0.
void s_vOutline(AREA_LAYER_DATA* d, WL_COLOR colour, UCHAR type, UCHAR pixel) {
  d->NumOfLines = 1;
  d->BorderData[0] = {colour, type, pixel, 0};
}

// One value x, or the pair {a, b} in either order.
bool s_bOneOrPair(const UCHAR* v, UINT32 n, std::initializer_list<UCHAR> singles, UCHAR a, UCHAR b) {
  // The singles apply only to a list of length one. With singles {4, 6, 20} and the pair 4, 20,
  // the lists {6} and {20, 4} match, but {4, 6} does not. An empty list or one of three values
  // fails.
  if (n == 1) {
    for (UCHAR s : singles) {
      if (v[0] == s) return true;
    }
    return false;
  }
  return n == 2 && ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a));
}

// Hatchings of a category list: value → pattern of slot 5 in colour 13 (9 for entry prohibited).
ERRORCODE s_eHatchings(MAPCONTEXT2* map, FEATURECONTEXT2* f, SINT code, AREA_LAYER_DATA* d,
                       std::initializer_list<std::pair<UCHAR, AREA_DATA>> rules) {
  UCHAR v[PL_MAX_LIST_VALUES];
  UINT32 n;
  const ERRORCODE e = s_eValues(map, f, code, v, &n);
  // Only real errors stop here. An absent attribute leaves n at 0, so nothing is appended and the
  // result is success.
  if (ENG_bIsError(e)) return e;
  // The feature's list sets the order of the passes, not the rule table, and passes already in d
  // are kept. For the restriction rules, the list {7, 1} appends {9, 5, 5} and then {13, 5, 3}; a
  // value given twice is appended twice.
  for (UINT32 i = 0; i < n; ++i) {
    for (const auto& r : rules) {
      if (r.first == v[i]) s_vAppend(d, r.second.AreaColor, r.second.AreaPttrnType, r.second.AreaPttrnNdx);
    }
  }
  return ENG_SUCCESS;
}

// Unlisted categories add nothing; 1, 4, 5 and 6 each add one hatching after the passes already
// present.
ERRORCODE s_eAnchorageHatchings(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  return s_eHatchings(map, f, ATTR_CATACH, d, {{1, {13, 5, 0}}, {4, {13, 5, 7}}, {5, {13, 5, 1}}, {6, {13, 5, 2}}});
}

// The depth rule of layer 38 on fill pass 0.
ERRORCODE s_eDepthRule(const AREA_LAYER_INFO* rq, AREA_LAYER_DATA* d) {
  // Without a fill pass there is nothing to recolour, and AreaData[0] would hold no valid entry.
  if (d->NumOfAreas == 0) return ENG_SUCCESS;
  const WL_COLOR table = d->AreaData[0].AreaColor;
  const SLONG lower = rq->slDepthLower, upper = rq->slDepthUpper;
  const bool lowerUnknown = lower == PL_DEPTH_UNKNOWN_1 || lower == PL_DEPTH_UNKNOWN_2;
  const bool upperUnknown = upper == PL_DEPTH_UNKNOWN_1 || upper == PL_DEPTH_UNKNOWN_2;
  WL_COLOR colour = table;
  // This test comes first, so an area whose upper limit is known and not above 0 gets colour 2
  // even when the safety contour is switched off with 0.
  if (!upperUnknown && upper <= 0) {
    colour = 2;
  } else if (rq->ucSafetyContour == 0) {
    colour = table;
  } else if (lowerUnknown) {
    colour = 6;
  } else {
    // The contour is converted to a depth in the same unit as the layer limits, then multiplied by
    // 10 because those limits are compared in tenths. If it converts to 5, s10 is 50: a layer of
    // 50 to 100 keeps its table colour, 20 to 100 straddles the contour and gets 14, and 20 to 40
    // gets 6. A lower limit of 0 gives 6 whatever the upper limit is.
    SLONG safety = rq->ucSafetyContour;
    const ERRORCODE e = pl_ConvertDepthValue(&safety, rq->ucUnitOfMeasure, rq->DepthUnit);
    if (ENG_bIsError(e)) return e;
    const SLONG s10 = safety * 10;
    if (lower >= s10) {
      colour = table;
    } else if (upperUnknown || lower == 0) {
      colour = 6;
    } else if (upper >= s10) {
      colour = 14;
    } else {
      colour = 6;
    }
  }
  d->AreaData[0].AreaColor = colour;
  // Table colour 15 is dropped only when the rule left it unchanged. An area recoloured to 2, 6 or
  // 14 keeps its fill.
  if (colour == table && table == 15) d->NumOfAreas = 0;
  return ENG_SUCCESS;
}

// Moves the points of one vector to the bitmap and writes them as a line buffer.
ERRORCODE s_eToBitmap(PLTK_WINDOWINFO* info, const PLT_CONSTDBASE* settings, const MAPDATA2& in, SINT* line) {
  POINT pts[CH2_VECTOR_POINTS];
  // iCount counts single coordinates, two to a point, stored as x and y in turn.
  const SINT n = in.iCount / 2;
  for (SINT i = 0; i < n; ++i) pts[i] = POINT{in.iBuf[2 * i], in.iBuf[2 * i + 1]};
  FLOAT angle = settings->pRotateInfo != nullptr ? settings->pRotateInfo->AngleRad : 0.0;
  const ERRORCODE e = plr_RotateVectorialData(info, &angle, pts, n, TRUE, settings->OldEyesOn == PL_TOGGLE_ON);
  if (ENG_bIsError(e)) return e;
  // Element 0 holds the number of coordinates that follow, so three points give 6 and fill line[1]
  // to line[6]. The fill code relies on this when it passes line + 1 and line[0] / 2 points to the
  // clipper.
  line[0] = 2 * n;
  for (SINT i = 0; i < n; ++i) {
    line[1 + 2 * i] = pts[i].x;
    line[2 + 2 * i] = pts[i].y;
  }
  return ENG_SUCCESS;
}

// Counts one vector; every 64th asks the checkpoint.
bool s_bVectorCheckpoint(PLTK_WINDOWINFO* info, SINT* counter) {
  // The counter belongs to the caller and runs on across features, so many short features reach a
  // checkpoint as often as one long chain does.
  if (++*counter % 64 != 0) return false;
  return PL_bCheckpoint(info) != 0;
}

// Strokes the vectors of the current feature with the outline styles. Hidden chains are not
// drawn.
ERRORCODE s_eOutline(PLTK_WINDOWINFO* info, const PLT_CONSTDBASE* settings, MAPCONTEXT2* map, LAYERCONTEXT2* layer,
                     FEATURECONTEXT2* f, const AREA_LAYER_DATA* d, SINT* vectors, bool checkpoint) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  VECTORCONTEXT2 v;
  // The context is cleared once per feature and then handed back on each call, so that reading
  // proceeds from one vector to the next.
  std::memset(&v, 0, sizeof v);
  MAPDATA2 buf;
  SINT line[1 + 2 * CH2_VECTOR_POINTS];
  for (;;) {
    const ERRORCODE e = ch2_GetVector(map, layer, f, &v, &buf);
    // A read error ends the layer: a damaged chain would otherwise be read again for ever.
    if (ENG_bIsError(e)) return e;
    if (buf.iCount >= 2) {
      const ERRORCODE eT = s_eToBitmap(info, settings, buf, line);
      if (ENG_bIsError(eT)) return eT;
      // A hidden vector is still read and converted; only its strokes are left out.
      if (!v.bIsHiddenLine) {
        // Each style strokes the whole vector before the next one starts, so later styles lie over
        // earlier ones. The drawing state is reset once, after the last style.
        for (SINT i = 0; i < d->NumOfLines; ++i) {
          ERRORCODE eD = plr_PrepareWLForDrawingLines(const_cast<LINE_DATA*>(&d->BorderData[i]), gc);
          if (ENG_bIsError(eD)) return eD;
          eD = plur_DrawLineBuffer(gc, line);
          if (ENG_bIsError(eD)) return eD;
        }
        plu_ResetWL(gc);
      }
    }
    // PL_STOPPED is returned only when the caller asked for checkpoints; pltr_DrawDrgArea does
    // not.
    if (checkpoint && s_bVectorCheckpoint(info, vectors)) return PL_STOPPED;
    // The end of the record is tested after drawing, so points delivered by the call that reaches
    // the end are still stroked.
    if (e == ENG_SUCCESS && layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) return ENG_SUCCESS;
  }
}

// Clears the whole request, so the depth limits and their unit stay 0 until s_vDepthLayer fills
// them. It must therefore run before s_vDepthLayer.
void s_vRequest(const PLT_CONSTDBASE* settings, UCHAR code, AREA_LAYER_INFO* rq) {
  std::memset(rq, 0, sizeof *rq);
  rq->ucLayerCode = code;
  rq->ucSafetyContour = settings->ucSafetyContour;
  rq->DepthUnit = settings->DepthUnit;
  rq->DispMode = settings->DispMode;
  rq->PortogueseSeabedAreaOn = settings->PortogueseSeabedAreaOn;
}

// The limits belong to the layer, not to the feature, and are needed by the depth rule of layer
// 38.
void s_vDepthLayer(const LAYERCONTEXT2* layer, AREA_LAYER_INFO* rq) {
  rq->ucUnitOfMeasure = layer->ucUnitOfMeasure;
  rq->slDepthLower = layer->sLayerInformation.slLimitLower;
  rq->slDepthUpper = layer->sLayerInformation.slLimitUpper;
}

}  // namespace

// Appends to the existing passes without clearing them, so the caller decides whether the table
// fill stays underneath. Restriction 7 is the one drawn in colour 9.
ERRORCODE pl_ProcessRestrnAttr(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  return s_eHatchings(map, f, ATTR_RESTRN, d, {{1, {13, 5, 3}}, {3, {13, 5, 6}}, {7, {9, 5, 5}}, {11, {13, 5, 4}}});
}

// Restriction hatchings are appended before the anchorage categories, so when the pass limit is
// reached the categories are the ones lost.
ERRORCODE pl_ProcessAnchorageObj(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  const ERRORCODE e = pl_ProcessRestrnAttr(map, f, d);
  if (ENG_bIsError(e)) return e;
  return s_eAnchorageHatchings(map, f, d);
}

// Unlike the anchorage and restricted area rules, this one clears the table fill first. A feature
// with no matching restriction or category ends up without any fill and shows its outline, if it
// has one.
ERRORCODE pl_ProcessMilitaryObj(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  d->NumOfAreas = 0;
  const ERRORCODE e = pl_ProcessRestrnAttr(map, f, d);
  if (ENG_bIsError(e)) return e;
  return s_eHatchings(map, f, ATTR_CATMPA, d, {{3, {13, 5, 11}}, {4, {13, 5, 7}}, {5, {13, 5, 8}}});
}

// Six of the eight categories share pattern 9, so a feature listing several of them gets that same
// pass repeatedly, each using up one place. The table fill stays below the hatchings.
ERRORCODE pl_ProcessResareFeature(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  const ERRORCODE e = pl_ProcessRestrnAttr(map, f, d);
  if (ENG_bIsError(e)) return e;
  return s_eHatchings(map, f, ATTR_CATREA, d,
                      {{4, {13, 5, 9}}, {5, {13, 5, 9}}, {6, {13, 5, 9}}, {7, {13, 5, 9}}, {22, {13, 5, 9}},
                       {23, {13, 5, 9}}, {14, {13, 5, 8}}, {9, {13, 5, 7}}});
}

// Only jurisdiction value 2 changes the styles, to an outline without a fill. Any other value, or
// none, keeps what the table gave.
ERRORCODE pl_ProcessFeatureAdmare(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_JRSDTN, &e) == 2) {
    s_vOutline(d, 0, 254, 1);
    d->NumOfAreas = 0;
  }
  // An absent attribute is normal here and becomes success; only a read error reaches the caller.
  return s_eRuleResult(e);
}

// Category 2 replaces both outline and fill; other categories keep the table styles.
ERRORCODE pl_ProcessFeatureFshfac(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_CATFIF, &e) == 2) {
    s_vOutline(d, 0, 4, 1);
    s_vFills(d, {{0, 3, 0}});
  }
  return s_eRuleResult(e);
}

// Category 11 is drawn as a single fill without an outline, in place of the table styles.
ERRORCODE pl_ProcessFeatureBuaare(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_CATBUA, &e) == 11) {
    d->NumOfLines = 0;
    s_vFills(d, {{10, 1, 99}});
  }
  return s_eRuleResult(e);
}

// Status 5 as the first list entry selects a ground fill with a pattern over it and no outline. A
// 5 further down the list is not seen, because s_nFirst looks at the first value only.
ERRORCODE pl_ProcessFeatureLakare(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_STATUS, &e) == 5) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x8000001Fu, 1, 99}, {15, 5, 12}});
  }
  return s_eRuleResult(e);
}

// Uses the same styles as pl_ProcessFeatureLakare, so a change to one should be weighed for the
// other to keep both kinds of water alike.
ERRORCODE pl_ProcessFeatureRivers(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_STATUS, &e) == 5) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x8000001Fu, 1, 99}, {15, 5, 12}});
  }
  return s_eRuleResult(e);
}

// Category 5 replaces the table styles with two passes and no outline; the second pass lies over
// the first.
ERRORCODE pl_ProcessFeatureIceare(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  if (s_nFirst(map, f, ATTR_CATICE, &e) == 5) {
    d->NumOfLines = 0;
    s_vFills(d, {{15, 1, 99}, {0x8000155Fu, 4, 1}});
  }
  return s_eRuleResult(e);
}

// Chooses between a three-pass texture, the outline alone and nothing at all, from the first
// nature value and two user switches. Except after a read error, the table fill does not survive
// this rule.
ERRORCODE pl_ProcessFeatureSbdare(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  const SINT v = s_nFirst(map, f, ATTR_NATSUR, &e);
  if (ENG_bIsError(e)) return e;
  const bool nature = pl_IsNatureOfSeabedOn() != 0;
  const bool creek = pl_AreCreekBedsOn() != 0;
  // The outline is remembered before the count is cleared, because the branch for other natures
  // brings it back.
  const UCHAR lines = d->NumOfLines;
  const LINE_DATA outline = d->BorderData[0];
  d->NumOfLines = 0;
  auto texture = [&](WL_COLOR c0, WL_COLOR c1, WL_COLOR c2) { s_vFills(d, {{c0, 1, 9}, {c1, 1, 10}, {c2, 1, 11}}); };
  // These two values depend on the creek switch alone. With it off they show nothing, even when
  // the nature of seabed switch is on.
  if (v == 6 || v == 98) {
    if (creek) {
      texture(11, 9, 15);
    } else {
      d->NumOfAreas = 0;
    }
  } else if (nature && v == 1) {
    texture(11, 10, 15);
  } else if (nature && v == 4) {
    texture(11, 11, 15);
  } else if (nature && v == 9) {
    texture(11, 0x80008400u, 15);
  } else if (nature) {
    // Any other nature: the outline alone.
    d->NumOfLines = lines > 0 ? 1 : 0;
    d->BorderData[0] = outline;
    d->NumOfAreas = 0;
  } else {
    // With the nature switch off, values other than 6 and 98 draw neither fill nor outline.
    d->NumOfAreas = 0;
  }
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessFeatureLndrgn(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  UCHAR v[PL_MAX_LIST_VALUES];
  UINT32 n;
  ERRORCODE e = s_eValues(map, f, ATTR_CATLND, v, &n);
  if (ENG_bIsError(e)) return e;
  // Without a category the table styles stay as they are, as they also do for a category that no
  // branch below names.
  if (n == 0) return ENG_SUCCESS;
  // Accepts a lone 2, a lone 12, or both in either order. The later branches demand a list of
  // exactly one value, so {8, 9} matches none of them.
  if (s_bOneOrPair(v, n, {2, 12}, 2, 12)) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x800007FFu, 1, 99}, {0x80008430u, 5, 13}, {0x8000001Fu, 5, 14}});
  } else if (n == 1 && v[0] == 8) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x800007FFu, 1, 99}, {0x80008400u, 5, 15}, {0x80008410u, 5, 16}, {0x8000001Fu, 5, 17}});
  } else if (n == 1 && v[0] == 9) {
    ERRORCODE eV;
    // Category 9 needs a second attribute to pick its fill. A first vegetation value other than 74
    // or 75, or none, leaves the table styles.
    const SINT veg = s_nFirst(map, f, ATTR_CATVEG, &eV);
    if (ENG_bIsError(eV)) return eV;
    if (veg == 74) {
      d->NumOfLines = 0;
      s_vFills(d, {{0x8000D7EEu, 1, 99}, {0x80000C66u, 5, 21}, {0x8000EFE6u, 5, 22}, {0x80008400u, 5, 23}});
    } else if (veg == 75) {
      d->NumOfLines = 0;
      s_vFills(d, {{0x8000EFB8u, 1, 99}, {0x80008198u, 5, 24}, {0x8000AD02u, 5, 25}});
    }
  } else if (n == 1 && v[0] == 11) {
    // The one branch here that draws a line instead of a fill.
    s_vOutline(d, 0x80002380u, 0, 5);
    d->NumOfAreas = 0;
  } else if (n == 1 && v[0] == 18) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x8000C618u, 1, 99}, {0, 5, 19}, {15, 5, 20}});
  } else if (n == 1 && v[0] == 20) {
    d->NumOfLines = 0;
    s_vFills(d, {{0x8000DEE0u, 1, 99}, {0x80008400u, 5, 18}});
  } else if (n == 1 && v[0] == 21) {
    d->NumOfLines = 0;
    s_vFills(d, {{15, 1, 99}, {0x8000CE79u, 4, 2}});
  }
  return ENG_SUCCESS;
}

// Whole value lists are matched, not single entries: {4, 20} selects a style, while {4, 6} matches
// nothing and keeps the table's fill and outline.
ERRORCODE pl_ProcessFeatureVegatn(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  UCHAR v[PL_MAX_LIST_VALUES];
  UINT32 n;
  const ERRORCODE e = s_eValues(map, f, ATTR_CATVEG, v, &n);
  if (ENG_bIsError(e)) return e;
  if (n == 0) return ENG_SUCCESS;
  bool matched = true;
  if (s_bOneOrPair(v, n, {1, 2}, 1, 2)) {
    s_vFills(d, {{0x8000A7EEu, 1, 99}});
  } else if (s_bOneOrPair(v, n, {4, 6, 20}, 4, 20)) {
    s_vFills(d, {{0x8000D7EEu, 1, 99}, {0x80004E80u, 5, 26}, {0x80008400u, 5, 27}});
  } else if (s_bOneOrPair(v, n, {5, 14, 15}, 5, 15)) {
    s_vFills(d, {{0x800065C0u, 1, 99}, {0x80000400u, 5, 28}, {0x80008400u, 5, 29}});
  } else if (s_bOneOrPair(v, n, {7, 21}, 7, 21)) {
    s_vFills(d, {{15, 1, 99}, {0x80006DC8u, 4, 0}});
  } else if (n == 1 && v[0] == 10) {
    s_vFills(d, {{0x8000EF70u, 1, 99}, {0x80007C10u, 5, 30}, {0x8000EC70u, 5, 31}});
  } else if (n == 1 && v[0] == 11) {
    s_vFills(d, {{0x800007FFu, 1, 99}, {0x80008400u, 5, 32}, {0x8000001Fu, 5, 33}});
  } else if (n == 1 && v[0] == 12) {
    s_vFills(d, {{0x80002380u, 1, 99}});
  } else {
    matched = false;
  }
  // The outline goes only when a branch supplied its own fill, so an unmatched feature stays
  // visible as the table describes it.
  if (matched) d->NumOfLines = 0;
  return ENG_SUCCESS;
}

ERRORCODE pl_ProcessFeatureObstrn(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_DATA* d) {
  ERRORCODE e;
  // A read error also yields -1 and takes this exit, where s_eRuleResult passes it on. An absent
  // or different category returns success with the styles untouched.
  if (s_nFirst(map, f, ATTR_CATOBS, &e) != 6) return s_eRuleResult(e);
  ATTRIBUTEINFO2 a;
  const ERRORCODE eT = ch2_GetSpecificAttribute(map, f, &a, ATTR_INFORM);
  if (ENG_bIsError(eT)) return eT;
  // Only a text stored with the feature is compared; a text id names a resource the area
  // rules do not read.
  if (eT != ENG_SUCCESS || a.ucAttributeType != CH2_ATTR_STRING) return ENG_SUCCESS;
  // The comparison is exact and covers all capitals or all small letters only; \"Submerged
  // Timber\" in mixed case keeps the table styles.
  const char* text = reinterpret_cast<const char*>(a.uAttributeValue.String.aucBytes);
  PTTRNTABLENDX pattern = 0;
  if (std::strcmp(text, "SUBMERGED TIMBER") == 0 || std::strcmp(text, "submerged timber") == 0) {
    pattern = 2;
  } else if (std::strcmp(text, "FLOODED TIMBER") == 0 || std::strcmp(text, "flooded timber") == 0) {
    pattern = 1;
  } else {
    return ENG_SUCCESS;
  }
  s_vOutline(d, 0, 2, 1);
  s_vFills(d, {{0, 3, pattern}});
  return ENG_SUCCESS;
}

// Works out the styles of one feature in three steps: the table entry of the layer, the class rule
// that may replace or extend it, and the final DrawStyle. Nothing is drawn here, so both the layer
// loop and pltr_DrawDrgArea can use it. On an error d may be partly filled and must not be used.
ERRORCODE pl_ProcessAreaData(MAPCONTEXT2* map, FEATURECONTEXT2* f, AREA_LAYER_INFO* rq, AREA_LAYER_DATA* d) {
  d->NumOfLines = 0;
  d->NumOfAreas = 0;
  const UCHAR code = rq->ucLayerCode;
  const PL_AREA_DRAW_ENTRY& entry = AreaDrawData[plu_GetIndex(code)];
  // A negative index means that the table gives this layer no border; the same holds for the fill
  // below.
  if (entry.iBorder >= 0) {
    const PL_BORDER_ENTRY& b = PL_asAreaBorders[entry.iBorder];
    s_vOutline(d, b.colour, b.ucLineType, b.ucPixelSize);
  }
  if (entry.iArea >= 0) {
    const PL_FILL_ENTRY& a = PL_asAreaFills[entry.iArea];
    d->NumOfAreas = 1;
    d->AreaData[0] = {a.colour, a.ucSlot, a.ucPattern};
  }
  // Only a starting value. The class rules change the counts and need not maintain DrawStyle,
  // because it is derived again from them at the end.
  d->DrawStyle = entry.iStyle;
  const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
  ERRORCODE e = ENG_SUCCESS;
  switch (code) {
    case 10:
      if (cls == CLS_ADMARE) e = pl_ProcessFeatureAdmare(map, f, d);
      break;
    case 14:
      if (cls == CLS_SPLARE) {
        // This class swaps the table fill for its own hatching, then adds the restrictions. Other
        // classes in the layer keep the table fill under theirs.
        d->NumOfAreas = 0;
        s_vAppend(d, 13, 5, 10);
        e = pl_ProcessRestrnAttr(map, f, d);
      } else {
        e = pl_ProcessAnchorageObj(map, f, d);
      }
      break;
    case 34:
      if (cls == CLS_BRIDGE) {
        s_vOutline(d, 0, 0, 1);
        s_vFills(d, {{plt_GetAreaLayerColor(LAND_LAYER), 1, 99}});
      } else if (cls == CLS_BUAARE) {
        e = pl_ProcessFeatureBuaare(map, f, d);
      }
      break;
    case 38:
      // The dredged area outline is set here, but the layer loop strips it and pltr_DrawDrgArea
      // strokes it. The depth rule then recolours the fill for every class in the layer.
      if (cls == CLS_DRGARE) s_vOutline(d, 0, 4, 1);
      e = s_eDepthRule(rq, d);
      break;
    case 50:
      if (cls == CLS_FSHFAC) e = pl_ProcessFeatureFshfac(map, f, d);
      break;
    case 58:
      if (cls == CLS_LAKARE) e = pl_ProcessFeatureLakare(map, f, d);
      break;
    case 62:
      if (cls == CLS_LNDRGN) e = pl_ProcessFeatureLndrgn(map, f, d);
      break;
    case 82:
      e = pl_ProcessMilitaryObj(map, f, d);
      break;
    case 86:
      if (cls == CLS_SBDARE && rq->PortogueseSeabedAreaOn != PL_TOGGLE_OFF) e = pl_ProcessFeatureSbdare(map, f, d);
      break;
    case 94:
      if (cls == CLS_OBSTRN) e = pl_ProcessFeatureObstrn(map, f, d);
      break;
    case 106:
      // Only the colour of the first pass changes; its pattern stays as the table gave it. The
      // count is checked because a layer without a fill has no valid entry to recolour.
      if (cls == CLS_PONTON && d->NumOfAreas > 0) d->AreaData[0].AreaColor = plt_GetAreaLayerColor(LAND_LAYER);
      break;
    case 138:
      if (cls == CLS_SLCONS && d->NumOfAreas > 0) d->AreaData[0].AreaColor = plt_GetAreaLayerColor(LAND_LAYER);
      break;
    case 118:
      if (cls == CLS_RESARE) e = pl_ProcessResareFeature(map, f, d);
      break;
    case 150:
      if (cls == CLS_TSEZNE) {
        d->NumOfLines = 0;
        s_vFills(d, {{13, 1, 5}});
      }
      break;
    case 158:
      // Removes a first pass of colour 15 together with any others, leaving at most the outline.
      if (d->NumOfAreas > 0 && d->AreaData[0].AreaColor == 15) d->NumOfAreas = 0;
      break;
    case 162:
      if (cls == CLS_ICEARE) e = pl_ProcessFeatureIceare(map, f, d);
      break;
    case 166:
      if (cls == CLS_VEGATN) e = pl_ProcessFeatureVegatn(map, f, d);
      break;
    case 174:
      if (cls == CLS_RAPIDS) {
        d->NumOfLines = 0;
        s_vFills(d, {{0x8000001Fu, 1, 99}, {0, 5, 12}});
      } else if (cls == CLS_RIVERS) {
        e = pl_ProcessFeatureRivers(map, f, d);
      } else if (cls == CLS_DAMCON) {
        s_vOutline(d, 0, 0, 1);
        s_vFills(d, {{8, 1, 99}});
      }
      break;
    default:
      break;
  }
  if (ENG_bIsError(e)) return e;
  // The counts alone decide the style, so a rule shows or hides a part just by setting NumOfLines
  // or NumOfAreas.
  if (d->NumOfLines > 0) {
    d->DrawStyle = d->NumOfAreas > 0 ? PL_AREA_FILL_AND_OUTLINE : PL_AREA_OUTLINE;
    // Runs after the class rules, so it also catches outlines they set with colour 0. Fill colours
    // are not changed.
    if (rq->DispMode == PL_DISPMODE_NIGHT) {
      for (SINT i = 0; i < d->NumOfLines; ++i) {
        if (d->BorderData[i].LineColor == 0) d->BorderData[i].LineColor = 15;
      }
    }
  } else {
    d->DrawStyle = d->NumOfAreas > 0 ? PL_AREA_FILL : PL_AREA_NOTHING;
  }
  return ENG_SUCCESS;
}

// Walks the features of one layer. Each is filtered by chart detail, given its styles, filled from
// its vectors, and outlined in a second reading of the same vectors. A stop request returns
// PL_STOPPED, which callers must tell apart from an error.
ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, LAYERCONTEXT2* layer,
                             BOOL* drgAreaFound) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  const UCHAR code = layer->sLayerInformation.ucLayerCode;
  // The table can switch off a whole layer before any feature is read, so no class rule can bring
  // it back. On this path drgAreaFound keeps the value the caller gave it.
  if (AreaDrawData[plu_GetIndex(code)].iStyle == PL_AREA_NOTHING) return ENG_SUCCESS;
  AREA_LAYER_INFO rq;
  s_vRequest(settings, code, &rq);
  *drgAreaFound = FALSE;
  GL_POLYFILL* pf = settings->pPolyFillDescr;
  const SINT mode = PL_nFeatureMode(map);
  FEATURECONTEXT2 f;
  std::memset(&f, 0, sizeof f);
  SINT vectors = 0;
  for (;;) {
    ERRORCODE e = ch2_GetFeature(map, layer, &f, mode);
    if (ENG_bIsError(e)) return e;
    // A result that is neither success nor an error means there are no more features, which is the
    // normal end.
    if (e != ENG_SUCCESS) return ENG_SUCCESS;
    bool draw = true;
    // At full detail every feature is drawn without asking the filter.
    if (settings->ChartDetail != PL_DETAILED) {
      BOOL show = TRUE;
      e = pl_ProcessUserChartDetail(map, &f, code, settings->ChartDetail, info, &show);
      if (ENG_bIsError(e)) return e;
      draw = show != 0;
    }
    if (draw) {
      if (code == 38) s_vDepthLayer(layer, &rq);
      AREA_LAYER_DATA d;
      e = pl_ProcessAreaData(map, &f, &rq, &d);
      if (ENG_bIsError(e)) return e;
      // Dredged areas are only filled here, and the flag reports that one was met. With an outline
      // but no fill, nothing is left to draw in this pass.
      if (f.sFeatureRecordInfo.ucS57Type == CLS_DRGARE && d.DrawStyle != PL_AREA_NOTHING) {
        *drgAreaFound = TRUE;
        d.NumOfLines = 0;
        d.DrawStyle = d.DrawStyle == PL_AREA_OUTLINE ? PL_AREA_NOTHING : PL_AREA_FILL;
      }
      // The polygon filler needs its state block. Without it a feature falls back to its outline,
      // or is skipped when it has none.
      if (d.DrawStyle != PL_AREA_NOTHING && pf == nullptr &&
          (d.DrawStyle == PL_AREA_FILL || d.DrawStyle == PL_AREA_FILL_AND_OUTLINE)) {
        d.DrawStyle = d.NumOfLines > 0 ? PL_AREA_OUTLINE : PL_AREA_NOTHING;  // no fill state: outlines only
      }
      if (d.DrawStyle == PL_AREA_FILL || d.DrawStyle == PL_AREA_FILL_AND_OUTLINE) {
        gr_PolyFillStart(pf, nullptr, 1);
        VECTORCONTEXT2 v;
        std::memset(&v, 0, sizeof v);
        MAPDATA2 buf;
        SINT line[1 + 2 * CH2_VECTOR_POINTS];
        for (;;) {
          const ERRORCODE eV = ch2_GetVector(map, layer, &f, &v, &buf);
          // A read error ends the layer: a damaged chain would otherwise be read again for ever.
          if (ENG_bIsError(eV)) return eV;
          // At least two points, four coordinates, are needed to make an edge. Hidden vectors are
          // not left out here, since they still bound the area even though s_eOutline does not
          // stroke them.
          if (buf.iCount > 3) {
            const ERRORCODE eT = s_eToBitmap(info, settings, buf, line);
            if (ENG_bIsError(eT)) return eT;
            const ERRORCODE eC = U_POLY_eClipSegment(pf, line + 1, line[0] / 2);
            if (ENG_bIsError(eC)) return eC;
          }
          if (s_bVectorCheckpoint(info, &vectors)) return PL_STOPPED;
          if (eV == ENG_SUCCESS && layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
        }
        const ERRORCODE eP = gr_PolyFillProcess(pf, nullptr);
        if (ENG_bIsError(eP)) return eP;
        // A result that is neither success nor an error skips the fill passes, but the outline
        // below is still drawn.
        if (eP == ENG_SUCCESS) {
          SINT drawn = 0;
          // The clipped polygon is built once and drawn again for each pass, in order, so patterns
          // land on top of the ground colour.
          for (SINT i = 0; i < d.NumOfAreas; ++i) {
            const AREA_DATA& a = d.AreaData[i];
            ERRORCODE eD = plu_PrepareWLForDrawing(gc, 0, 1, a.AreaColor, a.AreaPttrnType, a.AreaPttrnNdx);
            if (ENG_bIsError(eD)) return eD;
            eD = gr_PolyFillDraw(pf, gc, plu_MapColour(a.AreaColor), nullptr);
            // The reset comes before the error test, so the drawing state is restored even when
            // the fill fails.
            plu_ResetWL(gc);
            if (ENG_bIsError(eD)) return eD;
            ++drawn;
          }
          // The area joins the inverse mask only if something was painted, and once only, however
          // many passes it had.
          if (drawn > 0) gr_PolyFillAddToInverseMask(pf);
        }
        // The fill loop has left the layer at the end of the record. Setting the state back to a
        // retrieved feature lets s_eOutline read the same vectors again.
        if (d.DrawStyle == PL_AREA_FILL_AND_OUTLINE) layer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
      }
      if (d.DrawStyle == PL_AREA_OUTLINE || d.DrawStyle == PL_AREA_FILL_AND_OUTLINE) {
        const ERRORCODE eO = s_eOutline(info, settings, map, layer, &f, &d, &vectors, true);
        // Passes on PL_STOPPED as well as errors.
        if (eO != ENG_SUCCESS) return eO;
      }
    }
    // Asked after each feature, including those the detail filter left out, so a long run of
    // hidden features can still be stopped.
    if (PL_bCheckpoint(info)) return PL_STOPPED;
  }
}

// Strokes only the outlines of dredged areas in one layer, which pltr_DrawAreaLayer leaves out.
// The caller advances layerNumber until noMoreLayers becomes TRUE; it is not set to FALSE here, so
// the caller must do that first.
ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, PLT_CONSTDBASE* settings, UCHAR layerNumber,
                           BOOL* noMoreLayers) {
  LAYERCONTEXT2 layer;
  std::memset(&layer, 0, sizeof layer);
  const ERRORCODE eL = ch2_GetLayer(map, &layer, layerNumber);
  if (ENG_bIsError(eL)) return eL;
  if (eL != ENG_SUCCESS) {
    *noMoreLayers = TRUE;
    return CH2_NO_MORE_LAYERS;
  }
  const UCHAR code = layer.sLayerInformation.ucLayerCode;
  // Layers of another type are passed over with success, so the caller can go on to the next
  // number.
  if (ch2_GetLayerTypeFromLayerCode(code) != 2) return ENG_SUCCESS;
  FEATURECONTEXT2 f;
  std::memset(&f, 0, sizeof f);
  const SINT mode = PL_nFeatureMode(map);
  SINT vectors = 0;
  for (;;) {
    ERRORCODE e = ch2_GetFeature(map, &layer, &f, mode);
    if (ENG_bIsError(e)) return e;
    if (e != ENG_SUCCESS) return ENG_SUCCESS;
    if (f.sFeatureRecordInfo.ucS57Type != CLS_DRGARE) continue;
    AREA_LAYER_INFO rq;
    s_vRequest(settings, code, &rq);
    // Filled for any layer code, as a dredged area takes the depth rule when it lies in layer 38.
    s_vDepthLayer(&layer, &rq);
    AREA_LAYER_DATA d;
    e = pl_ProcessAreaData(map, &f, &rq, &d);
    if (ENG_bIsError(e)) return e;
    // Fill passes are ignored here, so a feature without an outline has nothing to draw.
    if (d.NumOfLines == 0) continue;
    // Checkpoints are off, so this pass does not return PL_STOPPED between vectors.
    e = s_eOutline(info, settings, map, &layer, &f, &d, &vectors, false);
    if (e != ENG_SUCCESS) return e;
  }
}
