// Layers and features of a chart map.
#include "engine/ch2/ch2_feature.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/nv/nv_math.h"

namespace {

// Walks a map's layers and the features of a layer directly from the chart file, filtering them by
// zoom level and view. ch2_GetLayer takes the next layer record and arms the layer context;
// ch2_GetFeature then delivers one feature per call, with NextItem unpacking records that hold
// several items. Both read through the one cursor in map->sRecordContext, while the resume address
// lives in the layer context and the "inside a record" flag in the feature context, so the caller
// must pass the same contexts from call to call. Reads past a record's end surface as CH2_DAMAGE
// and are turned into CH2_ERR_DAMAGED.
constexpr SINT kReadLayers = 2;
constexpr SINT kReadFeatures = 3;
constexpr UCHAR kDepthAreaCode = 38;
// Marks an unused slot of the map's depth list.
constexpr S32 kEmptyDepth = 0x7FFFFFFE;
constexpr S64 kPixelLimit = S64{1} << 30;
// Fixed parts of the layer record (code, description, two offsets, two limits), a mask entry
// (object code, two masks) and a relation pair (kind, value).
constexpr U32 kLayerFields = 1 + 2 + 4 + 4 + 4 + 4;
constexpr U32 kMaskEntry = 1 + 4 + 4;
constexpr U32 kRelationPair = 1 + 4;
static_assert(kLayerFields == 19 && kMaskEntry == 9 && kRelationPair == 5);

// Clearing the two low bits makes each id stand for four neighbouring codes: 38 & 0xFC is 36, so
// 36 to 39 all match.
bool CarriesDepths(UCHAR code) {
  const UCHAR id = code & 0xFC;
  return id == 36 || id == 112 || id == 140 || id == 180;
}

// A grid value to chart-view pixels: (value - origin) shifted by the chart view's scaling.
SINT GridToView(S64 value, UINT32 origin, SINT scaling) {
  // The origin is stored unsigned but taken as signed, so 0xFFFFFFF6 counts as -10 and a value of
  // 5 gives 15.
  S64 d = value - static_cast<S32>(origin);
  // Positive scaling divides by a power of two and rounds down (15 by 1 gives 7, -15 gives -8);
  // negative scaling multiplies (15 by -1 gives 30). The shift caps keep both operations within 64
  // bits.
  if (scaling >= 0)
    d >>= std::min(scaling, 62);
  else
    d *= S64{1} << std::min(-scaling, 31);
  // Limits far-off corners to plus or minus 2^30, so the narrowing cast keeps their sign and side
  // of the view.
  return static_cast<SINT>(std::clamp(d, -kPixelLimit, kPixelLimit));
}

// A metre x east of the date line comes back into the Mercator range.
S64 WrapX(S64 x) { return x > CH2_MAX_X ? x - CH2_TURN_X : x; }

void ReadGridBox(MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  RECORDCONTEXT2* r = &map->sRecordContext;
  const CHARTVIEW2& v = map->sChartView;
  // The declarators are evaluated from left to right, which keeps the reads in file order. As
  // arguments of one call their order would not be fixed.
  const UINT16 l = CH2_usWordIn(r), b = CH2_usWordIn(r), rt = CH2_usWordIn(r), t = CH2_usWordIn(r);
  f->iLowerLeftLonInPixels = GridToView(l, v.ulViewOrigX, v.iScaling);
  f->iLowerLeftLatInPixels = GridToView(b, v.ulViewOrigY, v.iScaling);
  f->iUpperRightLonInPixels = GridToView(rt, v.ulViewOrigX, v.iScaling);
  f->iUpperRightLatInPixels = GridToView(t, v.ulViewOrigY, v.iScaling);
}

// Despite their names the box fields hold metres after this call. Such a box must be tested with
// ch2_CheckBoundBoxInMeters, not with the pixel test.
void SetMetreBox(FEATURECONTEXT2* f, S64 left, S64 bottom, S64 right, S64 top) {
  f->iLowerLeftLonInPixels = CH2_slClamp64(left);
  f->iLowerLeftLatInPixels = CH2_slClamp64(bottom);
  f->iUpperRightLonInPixels = CH2_slClamp64(right);
  f->iUpperRightLatInPixels = CH2_slClamp64(top);
}

// The lower-left corner, width and height of a point record's box in metres.
void ReadPointBox(RECORDCONTEXT2* r, FEATURECONTEXT2* f) {
  const S32 left = CH2_slLongIn(r), bottom = CH2_slLongIn(r);
  const UINT16 width = CH2_usWordIn(r), height = CH2_usWordIn(r);
  f->slLowerLeftLonInMercatorMeters = left;
  f->slLowerLeftLatInMercatorMeters = bottom;
  // Summed in 64 bits so that corner plus size cannot overflow. Only the right edge wraps, so a
  // box across the date line ends with right below left, which ch2_CheckBoundBoxInMeters looks
  // for.
  SetMetreBox(f, left, bottom, WrapX(S64{left} + width), S64{bottom} + height);
}

void ReadZoom(RECORDCONTEXT2* r, FEATURECONTEXT2* f) {
  const UCHAR z = CH2_ucByteIn(r);
  // One byte holds both limits, the minimum in the high half: 0x3A means levels 3 to 10.
  f->sFeatureRecordInfo.cMinZoomLevel = static_cast<SCHAR>(z >> 4);
  f->sFeatureRecordInfo.cMaxZoomLevel = static_cast<SCHAR>(z & 0x0F);
}

// Notes where the values lie and how long they are, without decoding them. Skipping them leaves
// the cursor on the field that follows.
void ReadAttributes(RECORDCONTEXT2* r, FEATURECONTEXT2* f) {
  const UINT32 length = CH2_ulSizedIn(r);
  f->usLengthOfAttributeData = length;
  f->ulAddressOfStartOfAttributes = r->sChartContext.Address;
  f->ulAddressOfNextAttribute = r->sChartContext.Address;
  f->slCurrentAttributePosition = -1;   // the attribute walk starts at the first position
  CH2_vSkipIn(r, length);
}

// Steps over a reference list (a count of the record's size, then that many UINT32).
void SkipVector(RECORDCONTEXT2* r) {
  const UINT32 count = CH2_ulSizedIn(r);
  // Widened before multiplying: a count of 0x40000000 times 4 would be 0 in 32 bits and the cursor
  // would stand still.
  CH2_vSkipIn(r, U64{count} * 4);
}

void ReadVector(RECORDCONTEXT2* r, FEATURECONTEXT2* f) {
  // The address is that of the count, not of the first reference, so a reader of the list has to
  // take the count first.
  f->ulVectorOrRelationDataAddress = r->sChartContext.Address;
  SkipVector(r);
}

// The skip offset of a group must lie behind the group, so that every walk moves forward.
UINT32 ReadGroupSkip(RECORDCONTEXT2* r) {
  const UINT32 skip = CH2_ulLongIn(r);
  if (skip < r->ulNextRecordAddress) throw CH2_DAMAGE{};
  return skip;
}

// A filter answers 2 for inside or passed, 1 for a box partly in view and 0 for outside. It may
// also write to the feature: the point filters fill in the view coordinates.
typedef SINT (*FILTER)(const MAPCONTEXT2*, FEATURECONTEXT2*);

struct Filters {
  FILTER zoom, gridBox, metreBox, point;
};

// The next qualifying item of the multiple record at the cursor; false when the record is
// exhausted. On true the feature holds the item and the layer the resume offset.
bool NextItem(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, const Filters& tests) {
  RECORDCONTEXT2* r = &map->sRecordContext;
  // Taken from the feature, where ch2_GetFeature put it on opening the record, so a resumed call
  // still knows the item layout.
  const UINT16 type = f->usRecordTypeOfFeature;
  while (NotEndOfRecord(r)) {
    bool qualifies = false;
    switch (type) {
      case 25:
      case 26:
      case 33:
      case 34:
        // Types 25 and 33 carry a zoom range per item. Types 26 and 34 have one in the record
        // head, already tested, so their items qualify at once.
        if (type == 25 || type == 33) ReadZoom(r, f);
        ReadAttributes(r, f);
        ReadVector(r, f);
        // These types have a second reference list behind the remembered one; without stepping
        // over it the next item would be read from the wrong place.
        if (type == 25 || type == 26) SkipVector(r);
        qualifies = (type == 26 || type == 34) || tests.zoom(map, f) == 2;
        break;
      case 41:
      case 42:
      case 45: {
        // In type 41 the object code belongs to the item; types 42 and 45 give it once in the
        // record head.
        if (type == 41) f->sFeatureRecordInfo.ucS57Type = CH2_ucByteIn(r);
        // Type 45 items hold a packed value and share the attributes read from the record head;
        // the other two carry attributes per item.
        if (type == 45)
          f->sFeatureRecordInfo.fValue = ch2_DecodeValueWord(CH2_usWordIn(r));
        else
          ReadAttributes(r, f);
        // Item positions are unsigned offsets from the lower-left corner that ReadPointBox kept.
        const UINT16 dx = CH2_usWordIn(r), dy = CH2_usWordIn(r);
        f->sFeatureRecordInfo.lLongitudeCoordinates = WrapX(f->slLowerLeftLonInMercatorMeters + dx);
        f->sFeatureRecordInfo.lLatitudeCoordinates = f->slLowerLeftLatInMercatorMeters + dy;
        // Set when the record's box lies only partly in view, so the items have to be tested one
        // by one.
        if (f->bCheckWithinView) {
          qualifies = tests.point(map, f) == 2;
          const MAPVIEW2& v = map->sMapView;
          // The items lie in ascending x: one right of the view ends the record.
          if (!qualifies && (ch2_CheckPointAgainstRectInMeter(f->sFeatureRecordInfo.lLongitudeCoordinates,
                                                              f->sFeatureRecordInfo.lLatitudeCoordinates,
                                                              v.sLeftBottomInMM.x, v.sLeftBottomInMM.y,
                                                              v.sRightTopInMM.x, v.sRightTopInMM.y) &
                             4)) {
            // Moving to the record's end makes the loop condition fail, so the remaining items are
            // not read.
            r->sChartContext.Address = r->ulNextRecordAddress;
          }
        } else {
          // Called for its side effect, since the view coordinates are needed even where no test
          // is.
          qualifies = ch2_PointWithoutFilter(map, f) == 2;
        }
        break;
      }
      default:
        // An unexpected type consumes nothing by itself; jumping to the end keeps the loop from
        // spinning.
        r->sChartContext.Address = r->ulNextRecordAddress;
        break;
    }
    if (qualifies) {
      layer->ulAddressOfNextFeature = r->sChartContext.Address;
      // After the last item the next call must open a new record instead of resuming in this one.
      f->bIsFeatureRecord = IsEndOfRecord(r);
      return true;
    }
  }
  layer->ulAddressOfNextFeature = r->ulNextRecordAddress;
  f->bIsFeatureRecord = TRUE;
  return false;
}

void Deliver(const LAYERCONTEXT2* layer, FEATURECONTEXT2* f) {
  // Looked up at delivery because in type 41 records the object code changes from item to item.
  // The mask tells the attribute decoder which list positions are stored.
  f->sAttributesPresentMask = layer->sLayerInformation.sAttributesPresentMask[f->sFeatureRecordInfo.ucS57Type];
  f->ucUnitOfMeasure = layer->ucUnitOfMeasure;
}

}  // namespace

// Bits 14-15 choose the factor 0.1, 1, 10 or 100, and the low 14 bits are a signed number from
// -8192 to 8191. So 0x0019 is 2.5, 0x4019 is 25 and 0x3FFF is -0.1.
FLOAT ch2_DecodeValueWord(UINT16 word) {
  const SINT v = (word & 0x2000) ? static_cast<SINT>(word & 0x3FFF) - 0x4000 : static_cast<SINT>(word & 0x3FFF);
  switch (word >> 14) {
    case 0: return v * 0.1;
    case 1: return v;
    case 2: return v * 10.0;
    default: return v * 100.0;
  }
}

// Clears what a record fills in, but leaves the box, bIsFeatureRecord and bCheckWithinView alone;
// the last two carry the walk's state.
ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* f) {
  FEATUREINFO2& i = f->sFeatureRecordInfo;
  i.cMinZoomLevel = i.cMaxZoomLevel = 0;
  i.ucS57Type = 0;
  i.lLatitudeCoordinates = i.lLongitudeCoordinates = 0;
  i.lxViewCoordinates = i.lyViewCoordinates = 0;
  i.fValue = 0;
  f->usRecordTypeOfFeature = 0;
  f->usLengthOfAttributeData = 0;
  f->ulAddressOfStartOfAttributes = 0;
  f->ulVectorOrRelationDataAddress = 0;
  return ENG_SUCCESS;
}

// Returns the "fully inside" answer, which satisfies callers that ask for 2 as well as those that
// ask for non-zero.
SINT ch2_NoFilter(const MAPCONTEXT2*, FEATURECONTEXT2*) { return 2; }

SINT ch2_WithinZoomRange(const MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  const SINT level = map->sChartView.iZoomLevel;
  // Both limits are inclusive, so a range of 3 to 10 passes at levels 3 and 10.
  return (f->sFeatureRecordInfo.cMinZoomLevel <= level && level <= f->sFeatureRecordInfo.cMaxZoomLevel) ? 2 : 0;
}

SINT ch2_CheckBoundBoxInMeters(const MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  const MAPVIEW2& v = map->sMapView;
  // The point check returns one bit for each side of the view the corner lies beyond, and 0
  // inside.
  const SINT c1 = ch2_CheckPointAgainstRectInMeter(f->iLowerLeftLonInPixels, f->iLowerLeftLatInPixels,
                                                   v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                                   v.sRightTopInMM.y);
  const SINT c2 = ch2_CheckPointAgainstRectInMeter(f->iUpperRightLonInPixels, f->iUpperRightLatInPixels,
                                                   v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                                   v.sRightTopInMM.y);
  if (c1 == 0 && c2 == 0) return 2;
  // A shared bit puts both corners beyond the same side, so the box misses the view. That
  // conclusion fails for a box wrapped at the date line (right below left), which is kept as
  // partly visible.
  if (c1 & c2) return f->iUpperRightLonInPixels < f->iLowerLeftLonInPixels ? 1 : 0;
  return 1;
}

SINT ch2_CheckBoundBoxInPixels(const MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  const S64 w = map->sVideoSize.iWidth, h = map->sVideoSize.iHeight;
  // The rectangle includes its edges, hence the last column and row are width - 1 and height - 1.
  const SINT c1 = ch2_CheckPointAgainstRect(f->iLowerLeftLonInPixels, f->iLowerLeftLatInPixels, 0, 0, w - 1, h - 1);
  const SINT c2 = ch2_CheckPointAgainstRect(f->iUpperRightLonInPixels, f->iUpperRightLatInPixels, 0, 0, w - 1, h - 1);
  if (c1 == 0 && c2 == 0) return 2;
  // Pixel boxes are not wrapped at the date line, so a shared side is enough to reject here.
  if (c1 & c2) return 0;
  return 1;
}

SINT ch2_PointWithoutFilter(const MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  // The feature's coordinates are clamped to fit the members of POINT before conversion.
  const POINT metres{CH2_slClamp64(f->sFeatureRecordInfo.lLongitudeCoordinates),
                     CH2_slClamp64(f->sFeatureRecordInfo.lLatitudeCoordinates)};
  POINT absolute{0, 0}, relative{0, 0};
  ch2_MeterToPixel(map, &metres, &absolute);
  ch2_RelativePixels(map, &absolute, &relative);
  f->sFeatureRecordInfo.lxViewCoordinates = relative.x;
  f->sFeatureRecordInfo.lyViewCoordinates = relative.y;
  return 2;
}

// Points outside return before the conversion, so their view coordinates are not updated.
SINT ch2_PointWithinView(const MAPCONTEXT2* map, FEATURECONTEXT2* f) {
  const MAPVIEW2& v = map->sMapView;
  if (ch2_CheckPointAgainstRectInMeter(f->sFeatureRecordInfo.lLongitudeCoordinates,
                                       f->sFeatureRecordInfo.lLatitudeCoordinates, v.sLeftBottomInMM.x,
                                       v.sLeftBottomInMM.y, v.sRightTopInMM.x, v.sRightTopInMM.y) != 0)
    return 0;
  return ch2_PointWithoutFilter(map, f);
}

// Goes on from the address kept in the map, passing over groups outside the view, until a layer
// record has been read into the layer context. Call it with restart first, as that sets the
// starting address.
ERRORCODE ch2_GetLayer(MAPCONTEXT2* map, LAYERCONTEXT2* layer, SINT restart) {
  if (restart) {
    map->usCurrentLayerNumber = 1;
    map->ulAddrOfTheNextMapLayerRec = map->sMapHeader.ulAddrOfTheFirstMapLayerRec;
    layer->iCurrentDepthLayerNumber = 0;
  } else {
    ++map->usCurrentLayerNumber;
  }
  RECORDCONTEXT2* r = &map->sRecordContext;
  try {
    for (;;) {
      SetRecordContext(r, map->sMapHeader.iChartDeviceId, map->ulAddrOfTheNextMapLayerRec);
      SetRecordReadingType(r, kReadLayers);
      const UINT16 type = GetRecordTypeAndLength(r);
      if (type == 0) return CH2_NO_MORE_LAYERS;
      // A type 19 record heads a group: its limits in metres, then the offset to go to when the
      // group is not wanted.
      if (type == 19) {
        const S32 left = CH2_slLongIn(r), bottom = CH2_slLongIn(r), right = CH2_slLongIn(r), top = CH2_slLongIn(r);
        const UINT32 skip = ReadGroupSkip(r);
        const MAPVIEW2& v = map->sMapView;
        const SINT c1 = ch2_CheckPointAgainstRectInMeter(left, bottom, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y,
                                                         v.sRightTopInMM.x, v.sRightTopInMM.y);
        const SINT c2 = ch2_CheckPointAgainstRectInMeter(right, top, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y,
                                                         v.sRightTopInMM.x, v.sRightTopInMM.y);
        // Both corners beyond the same side of the view skip the whole group; otherwise the walk
        // enters it at the next record.
        map->ulAddrOfTheNextMapLayerRec = (c1 & c2) ? skip : r->ulNextRecordAddress;
        continue;
      }
      // Stored before the fields are read, so the next call moves on even if this record turns out
      // to be damaged.
      map->ulAddrOfTheNextMapLayerRec = r->ulNextRecordAddress;
      // Only layer records are layers; other records in the list are passed over unread.
      if (type != 18) continue;
      MAPLAYER2& info = layer->sLayerInformation;
      layer->ucUnitOfMeasure = 0;
      CH2_vNeed(r, kLayerFields);
      info.ucLayerCode = CH2_ucByteIn(r);
      if (CarriesDepths(info.ucLayerCode)) {
        // The unit sits in bits 8 to 10 of the record type word. Values 0, 1 and 2 become 2, 3 and
        // 4; larger ones leave the 0 set above.
        const SINT unit = (r->usRecordType >> 8) & 7;
        if (unit <= 2) layer->ucUnitOfMeasure = static_cast<UCHAR>(unit + 2);
        layer->iCurrentDepthLayerNumber =
            info.ucLayerCode == kDepthAreaCode ? static_cast<UINT16>(layer->iCurrentDepthLayerNumber + 1) : 0;
      } else {
        // The number counts depth-area layers in an unbroken run, 1, 2, 3 and so on, so a layer of
        // another kind resets it.
        layer->iCurrentDepthLayerNumber = 0;
      }
      info.usLayerDescription = CH2_usWordIn(r);
      info.ulAddressOfFirstFeatureRecord = CH2_ulLongIn(r);
      info.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation = CH2_ulLongIn(r);
      info.slLimitLower = CH2_slLongIn(r);
      info.slLimitUpper = CH2_slLongIn(r);
      // Limits are stored in tenths: 125 becomes 12.5.
      info.dLimitLower = info.slLimitLower / 10.0;
      info.dLimitUpper = info.slLimitUpper / 10.0;
      // The context is reused from layer to layer, and object codes missing from this record's
      // list must read as having no attributes.
      std::memset(info.sAttributesPresentMask, 0, sizeof info.sAttributesPresentMask);
      while (NotEndOfRecord(r)) {
        CH2_vNeed(r, kMaskEntry);
        const UCHAR code = CH2_ucByteIn(r);
        // Should a code occur twice, the later entry replaces the earlier one.
        info.sAttributesPresentMask[code].ulAttributeBitMask1 = CH2_ulLongIn(r);
        info.sAttributesPresentMask[code].ulAttributeBitMask2 = CH2_ulLongIn(r);
      }
      // Tells ch2_GetFeature to begin at this layer's first feature instead of resuming.
      layer->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
      return ENG_SUCCESS;
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
}

// Counts layer records from the head of the list up to the first record of another type and
// gathers depth limits on the way. It zeroes the current layer number, so restart ch2_GetLayer
// afterwards to number the layers from 1.
ERRORCODE ch2_CountLayers(MAPCONTEXT2* map) {
  map->usNumberOfLayers = 0;
  map->usCurrentLayerNumber = 0;
  for (SINT& d : map->slDepthValuesList) d = kEmptyDepth;
  RECORDCONTEXT2* r = &map->sRecordContext;
  SetRecordContext(r, map->sMapHeader.iChartDeviceId, map->sMapHeader.ulAddrOfTheFirstMapLayerRec);
  SetRecordReadingType(r, kReadLayers);
  UINT16 type = GetRecordTypeAndLength(r);
  if (type == 0) return CH2_NO_MORE_LAYERS;
  try {
    while (type == 18) {
      const UCHAR code = CH2_ucByteIn(r);
      CH2_vSkipIn(r, 2 + 4 + 4);   // description and the two offsets
      const S32 lower = CH2_slLongIn(r), upper = CH2_slLongIn(r);
      // Stops at 65535 instead of wrapping to 0.
      if (map->usNumberOfLayers < 0xFFFF) ++map->usNumberOfLayers;
      // A depth area with both limits 0 adds nothing; one with a lower limit of 0 and another
      // upper limit does count.
      if (code == kDepthAreaCode && !(lower == 0 && upper == 0)) {
        S32 value = lower;
        // Limits this large would reach the marker for an unused slot, so they are listed as 0.
        if (lower > 0x7FFFFFFD) {
          value = 0;
        } else {
          const SINT unit = (r->usRecordType >> 8) & 7;
          // Units 1 and 2 go through the feet and fathoms conversions; other units keep the stored
          // number.
          if (unit == 1) value = CH2_slFromDouble(nv_FeetMeters(lower, TRUE));
          if (unit == 2) value = CH2_slFromDouble(nv_FathomsMeters(lower, TRUE));
        }
        // Only the newest entry is compared, which drops repeats in neighbouring layers. Lower
        // limits 0, 50, 50, 100 without conversion leave 100, 50, 0 and one unused slot.
        if (value != map->slDepthValuesList[0]) {
          // Shifts the list by one, dropping the oldest of four. The ranges overlap, so the copy
          // has to run from the back.
          std::copy_backward(map->slDepthValuesList, map->slDepthValuesList + 3, map->slDepthValuesList + 4);
          map->slDepthValuesList[0] = value;
        }
      }
      type = GetNextRecordTypeAndLength(r);
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetFeature(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, SINT flags) {
  if (layer->usCurrentState == LAYERSTATE_NONESPECIFIED2) return CH2_ERR_NO_LAYER;
  if (layer->usCurrentState == LAYERSTATE_ENDOF_LAYER2) return CH2_NO_MORE_FEATURES;
  // First call for this layer: start at its first feature, with the flag saying that a record
  // begins there.
  if (layer->usCurrentState == LAYERSTATE_LAYERSPECIFIED2) {
    layer->ulAddressOfNextFeature = layer->sLayerInformation.ulAddressOfFirstFeatureRecord;
    f->bIsFeatureRecord = TRUE;
  }
  layer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  // Chosen anew on each call from the flags; the code below then runs the same way with or without
  // tests.
  Filters tests;
  tests.zoom = (flags & CH2_FEATURE_ZOOM_TEST) ? ch2_WithinZoomRange : ch2_NoFilter;
  const bool view = flags & CH2_FEATURE_VIEW_TESTS;
  tests.gridBox = view ? ch2_CheckBoundBoxInPixels : ch2_NoFilter;
  tests.metreBox = view ? ch2_CheckBoundBoxInMeters : ch2_NoFilter;
  tests.point = view ? ch2_PointWithinView : ch2_PointWithoutFilter;

  RECORDCONTEXT2* r = &map->sRecordContext;
  try {
    for (;;) {
      if (!f->bIsFeatureRecord) {
        // Only the address is restored. The record's end is still the one left in the map's cursor
        // by the previous call, so nothing else may read through that cursor between two calls
        // that continue a record.
        r->sChartContext.Address = layer->ulAddressOfNextFeature;
        if (NextItem(map, layer, f, tests)) break;
        continue;
      }
      SetRecordContext(r, map->sMapHeader.iChartDeviceId, layer->ulAddressOfNextFeature);
      SetRecordReadingType(r, kReadFeatures);
      const UINT16 type = GetRecordTypeAndLength(r);
      // Set before any test, so that a rejected record is passed by simply going round the loop;
      // only a group outside the view overrides it.
      layer->ulAddressOfNextFeature = r->ulNextRecordAddress;
      if (IsRecordDeleted(r)) continue;
      if (type == 0) {
        layer->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
        return CH2_NO_MORE_FEATURES;
      }
      // Must come before the type is stored, because the reset clears that field too.
      ch_ResetFeatureContext(f);
      f->usRecordTypeOfFeature = type;
      f->sFeatureRecordInfo.bGroupFlag = (r->usRecordType & 0x4000) ? TRUE : FALSE;
      FEATUREINFO2& info = f->sFeatureRecordInfo;
      bool found = false;
      switch (type) {
        case 19: {
          SINT result;
          // Two bits of the type word select the box format: grid units when both are 0, metres
          // otherwise.
          if ((r->usRecordType & 0x0300) == 0) {
            ReadGridBox(map, f);
            const UINT32 skip = ReadGroupSkip(r);
            result = tests.gridBox(map, f);
            // An answer of 0 jumps behind the group. Otherwise the walk continues with the record
            // after this header, which is itself not delivered.
            if (result == 0) layer->ulAddressOfNextFeature = skip;
          } else {
            const S32 left = CH2_slLongIn(r), bottom = CH2_slLongIn(r), right = CH2_slLongIn(r), top = CH2_slLongIn(r);
            SetMetreBox(f, left, bottom, right, top);
            const UINT32 skip = ReadGroupSkip(r);
            result = tests.metreBox(map, f);
            if (result == 0) layer->ulAddressOfNextFeature = skip;
          }
          break;
        }
        case 24:
        case 32:
          ReadGridBox(map, f);
          info.ucS57Type = CH2_ucByteIn(r);
          ReadZoom(r, f);
          // A box partly in view is good enough. On rejection the remaining fields stay unread, as
          // the next record's address is already known.
          if (tests.gridBox(map, f) != 0 && tests.zoom(map, f) == 2) {
            ReadAttributes(r, f);
            ReadVector(r, f);
            found = true;
          }
          break;
        case 40:
        case 44:
          info.ucS57Type = CH2_ucByteIn(r);
          ReadZoom(r, f);
          // Leaves the switch, not the loop: found is still false, so the next record is tried.
          if (tests.zoom(map, f) != 2) break;
          ReadAttributes(r, f);
          if (type == 44) info.fValue = ch2_DecodeValueWord(CH2_usWordIn(r));
          info.lLongitudeCoordinates = CH2_slLongIn(r);
          info.lLatitudeCoordinates = CH2_slLongIn(r);
          found = tests.point(map, f) == 2;
          break;
        // Relations have no box or zoom range, so they pass without a filter. What follows the
        // attributes is pair data for ch2_GetRelationData.
        case 54:
          info.ucS57Type = CH2_ucByteIn(r);
          ReadAttributes(r, f);
          f->ulVectorOrRelationDataAddress = r->sChartContext.Address;
          f->usLengthOfRelationData = r->ulNextRecordAddress - r->sChartContext.Address;
          found = true;
          break;
        case 25:
        case 26:
        case 33:
        case 34:
          ReadGridBox(map, f);
          info.ucS57Type = CH2_ucByteIn(r);
          // For types 25 and 33 the zoom range comes with the items and is tested in NextItem.
          if (type == 26 || type == 34) ReadZoom(r, f);
          if (tests.gridBox(map, f) == 0) break;
          if ((type == 26 || type == 34) && tests.zoom(map, f) != 2) break;
          // From here a call resumes inside this record, until NextItem meets its end and sets the
          // flag back.
          f->bIsFeatureRecord = FALSE;
          found = NextItem(map, layer, f, tests);
          break;
        case 41:
        case 42:
        case 45: {
          ReadPointBox(r, f);
          if (type != 41) info.ucS57Type = CH2_ucByteIn(r);
          ReadZoom(r, f);
          if (tests.zoom(map, f) != 2) break;
          if (type == 45) ReadAttributes(r, f);
          const SINT box = tests.metreBox(map, f);
          if (box == 0) break;
          // A box wholly in view spares its items the point test. Without view tests the filter
          // answers 2, so the test is dropped there as well.
          f->bCheckWithinView = box == 2 ? FALSE : TRUE;
          f->bIsFeatureRecord = FALSE;
          found = NextItem(map, layer, f, tests);
          break;
        }
        default:
          break;
      }
      if (found) break;
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
  Deliver(layer, f);
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* map) {
  std::fill(std::begin(map->ulLayerOnOffFlags), std::end(map->ulLayerOnOffFlags), 0xFFFFFFFFu);
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* map) {
  std::fill(std::begin(map->ulLayerOnOffFlags), std::end(map->ulLayerOnOffFlags), 0u);
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* map, UCHAR code) {
  // One bit per layer code, 32 to a word: code 38 is bit 6 of word 1.
  map->ulLayerOnOffFlags[code / 32] |= 1u << (code % 32);
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* map, UCHAR code) {
  map->ulLayerOnOffFlags[code / 32] &= ~(1u << (code % 32));
  return ENG_SUCCESS;
}

// Returns the bit itself, 0x40 for code 38, so compare with 0 and not with 1.
UINT32 ch2_IsLayerOn(const MAPCONTEXT2* map, UCHAR code) {
  return map->ulLayerOnOffFlags[code / 32] & (1u << (code % 32));
}

ERRORCODE ch2_CopyLayerOnOffFlags(MAPCONTEXT2* destination, const MAPCONTEXT2* source) {
  std::copy(std::begin(source->ulLayerOnOffFlags), std::end(source->ulLayerOnOffFlags),
            std::begin(destination->ulLayerOnOffFlags));
  return ENG_SUCCESS;
}

// Fills the buffer with the next pairs. CH2_BUFFER_FULL means more are left: call again with
// restart 0 and the same buffer, which holds the resume address.
ERRORCODE ch2_GetRelationData(SINT chartId, const FEATURECONTEXT2* feature, RELATIONDATA2* buffer, SINT restart) {
  if (feature->usRecordTypeOfFeature != 54) return CH2_ERR_NOT_RELATION;
  // Added in 64 bits so that address plus length cannot wrap.
  const U64 end = U64{feature->ulVectorOrRelationDataAddress} + feature->usLengthOfRelationData;
  CHARTCONTEXT2 c{chartId, restart ? feature->ulVectorOrRelationDataAddress : buffer->ulNextAddress, 3};
  buffer->iCount = 0;
  while (c.Address < end && buffer->iCount < CH2_RELATION_PAIRS) {
    // A pair that would reach past the relation data belongs to nothing.
    if (end - c.Address < kRelationPair) {
      // With 12 bytes of data, two 5-byte pairs are read and the last 2 bytes end here; the pairs
      // already read stay in the buffer.
      buffer->ulNextAddress = c.Address;
      return CH2_ERR_DAMAGED;
    }
    RELATIONITEM2& item = buffer->sPair[buffer->iCount++];
    item.ucKind = CH2_ucReadByte(&c);
    item.ulValue = CH2_ulReadLong(&c);
  }
  buffer->ulNextAddress = c.Address;
  // A buffer filled exactly by the last pair counts as success.
  return c.Address < end ? CH2_BUFFER_FULL : ENG_SUCCESS;
}
