// Chart file records, the presence test and the map header.
#include "engine/ch2/ch2_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_mapview.h"

void SetRecordContext(RECORDCONTEXT2* context, SINT chartId, UINT32 address) {
  context->sChartContext.ChartId = chartId;
  context->sChartContext.Address = address;
  context->sChartContext.ReadingType = 0;
}

void SetRecordPointer(RECORDCONTEXT2* context, UINT32 address) { context->sChartContext.Address = address; }

void MoveRecordPointer(RECORDCONTEXT2* context, UINT32 n) {
  context->sChartContext.Address = CH2_ulClampAddress(static_cast<U64>(context->sChartContext.Address) + n);
}

void ResetRecordPointer(RECORDCONTEXT2* context) { context->sChartContext.Address = 0; }

void SetRecordReadingType(RECORDCONTEXT2* context, SINT type) { context->sChartContext.ReadingType = type; }

UINT16 GetRecordTypeAndLength(RECORDCONTEXT2* context) {
  CHARTCONTEXT2* c = &context->sChartContext;
  const UINT16 word = CH2_usReadWord(c);
  context->usRecordType = word;
  UINT32 length;
  switch ((word >> 6) & 3) {
    case 0:
      length = CH2_ucReadByte(c);
      context->ucNoOfBytesForLengthsWithinRecord = 1;
      break;
    case 1:
      length = CH2_usReadWord(c);
      context->ucNoOfBytesForLengthsWithinRecord = 2;
      break;
    default:
      length = CH2_ulReadLong(c);
      context->ucNoOfBytesForLengthsWithinRecord = 4;
      break;
  }
  context->ulRecordLength = length;
  context->ulRecordAddress = c->Address;
  context->ulNextRecordAddress = CH2_ulClampAddress(static_cast<U64>(c->Address) + length);
  return word & 0x3F;
}

UINT16 GetNextRecordTypeAndLength(RECORDCONTEXT2* context) {
  context->sChartContext.Address = context->ulNextRecordAddress;
  return GetRecordTypeAndLength(context);
}

void NextRecord(RECORDCONTEXT2* context) { context->sChartContext.Address = context->ulNextRecordAddress; }

UINT16 FindRecord(RECORDCONTEXT2* context, UINT16 type) {
  // The walk visits record offsets in a sequence fixed by the file, so a chain that comes back
  // to a record it passed loops for ever. Brent's method finds that with two offsets: the
  // tortoise jumps to the hare at every power of two steps; meeting it again means a cycle.
  UINT32 tortoise = context->sChartContext.Address;
  U64 power = 1, steps = 0;
  for (;;) {
    const UINT16 found = GetRecordTypeAndLength(context);
    if (found == type && IsRecordValid(context)) return type;
    UINT32 next;
    if (found == 0) {
      const UINT32 link = CH2_ulReadLong(&context->sChartContext);
      if (link == CH2_END_OF_CHAIN) return 0;
      next = link;
    } else {
      next = context->ulNextRecordAddress;
    }
    context->sChartContext.Address = next;
    if (next == tortoise) return 0;
    if (++steps == power) {
      tortoise = next;
      power *= 2;
      steps = 0;
    }
  }
}

UINT16 SkipBlockWithinRecord(CHARTCONTEXT2* context) {
  const UINT16 n = CH2_usReadWord(context);
  context->Address = CH2_ulClampAddress(static_cast<U64>(context->Address) + n);
  return n;
}

BOOL IsEndOfRecord(const RECORDCONTEXT2* context) {
  return context->sChartContext.Address >= context->ulNextRecordAddress ? TRUE : FALSE;
}
BOOL NotEndOfRecord(const RECORDCONTEXT2* context) {
  return context->sChartContext.Address < context->ulNextRecordAddress ? TRUE : FALSE;
}
BOOL IsRecordValid(const RECORDCONTEXT2* context) { return (context->usRecordType & CH2_RECORD_VALID) ? TRUE : FALSE; }
BOOL IsRecordDeleted(const RECORDCONTEXT2* context) { return IsRecordValid(context) ? FALSE : TRUE; }

UINT32 CH2_ulRecordStart(const RECORDCONTEXT2* context) {
  return context->ulRecordAddress - 2u - context->ucNoOfBytesForLengthsWithinRecord;
}

ERRORCODE ch2_ChartPresence(SINT chartId) {
  CHARTCONTEXT2 c{chartId, 4, 0};
  return CH2_ulReadLong(&c) == CH2_PRESENCE_MARK ? ENG_SUCCESS : CH2_NO_CHART;
}

namespace {

// The map header record: code, type, four edges, title, notes, two resolutions, usage,
// limitations, two ranges, two offsets.
static_assert(2 + 2 + 4 * 4 + 2 + 2 + 4 + 4 + 2 + 2 + 4 + 4 + 4 + 4 == CH2_MAP_HEADER_LENGTH);

bool ResolutionUsable(S32 r) { return r > 0 && r <= CH2_MAX_RESOLUTION; }

}  // namespace

ERRORCODE ch2_ReadMapHeader(RECORDCONTEXT2* context, SINT mapId, MAPHEADER2* header) {
  SetRecordReadingType(context, 0);
  if (GetRecordTypeAndLength(context) != 17) return CH2_ERR_NOT_MAP_HEADER;
  try {
    MAPHEADER2 h{};
    h.iChartDeviceId = context->sChartContext.ChartId;
    h.iMapId = mapId;
    h.iMaxScale = 0;
    h.usMapCode = CH2_usWordIn(context);
    h.usMapType = static_cast<SINT16>(CH2_usWordIn(context));
    h.slLeftInMercatorMeters = CH2_slLongIn(context);
    h.slBottomInMercatorMeters = CH2_slLongIn(context);
    h.slRightInMercatorMeters = CH2_slLongIn(context);
    h.slTopInMercatorMeters = CH2_slLongIn(context);
    h.usMapTitle = CH2_usWordIn(context);
    h.usMapNotes = CH2_usWordIn(context);
    h.slResolutionX = CH2_slLongIn(context);
    h.slResolutionY = CH2_slLongIn(context);
    h.usIntendedUsage = CH2_usWordIn(context);
    h.usUsageLimitations = CH2_usWordIn(context);
    h.slRangeUpper = CH2_slLongIn(context);
    h.slRangeLower = CH2_slLongIn(context);
    h.ulAddressOfSpatialDataRecordForMap = CH2_ulLongIn(context);
    h.ulAddrOfTheFirstMapLayerRec = CH2_ulLongIn(context);
    h.sEnvLim.iMaxScale = 6;
    h.sEnvLim.iMaxOvz = CH2_MAX_OVZ;
    h.fMaxField = 6.0;
    h.fMinField = -14.0;

    // A grid that is empty, negative or too wide to hold in absolute pixels is kept as 0, so
    // every computation that divides by it answers CH2_ERR_DIVISION.
    const bool usable = ResolutionUsable(h.slResolutionX) && ResolutionUsable(h.slResolutionY);
    h.slResolutionX = ResolutionUsable(h.slResolutionX) ? h.slResolutionX << CH2_MAX_OVZ : 0;
    h.slResolutionY = ResolutionUsable(h.slResolutionY) ? h.slResolutionY << CH2_MAX_OVZ : 0;
    *header = h;
    if (!usable) return ENG_SUCCESS;
    const S64 left = h.slLeftInMercatorMeters, right = h.slRightInMercatorMeters;
    const S64 bottom = h.slBottomInMercatorMeters, top = h.slTopInMercatorMeters;
    if (std::llabs(left) > CH2_MAX_X || std::llabs(right) > CH2_MAX_X || std::llabs(bottom) > CH2_MAX_Y + 1 ||
        std::llabs(top) > CH2_MAX_Y + 1)
      return ENG_SUCCESS;

    // The zoom power at which the whole map height fits 512 pixels.
    h.iMaxScale = static_cast<SINT>(std::floor(std::log2(h.slResolutionY / 512.0) + 0x1p-52));
    // The map height scaled by the grid's aspect ratio, kept as a double: a wide grid makes it
    // leave the Mercator range, which the field computation refuses.
    const double height = static_cast<double>(top - bottom) * h.slResolutionX / h.slResolutionY;
    const double y1 = static_cast<double>(bottom), y2 = static_cast<double>(bottom) + std::trunc(height);
    FLOAT field = 0;
    const ERRORCODE e = ch2_CalcField(y1, y2, h.iMaxScale, h.iMaxScale, &field);
    h.fMaxField = field;
    if (!ENG_bIsError(e)) ch2_CalcField(y1, y2, h.iMaxScale, 0, &h.fMinField);
    *header = h;
    return ENG_SUCCESS;
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
}

ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* map, MAPHEADER2* header) {
  *header = map->sMapHeader;
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* map, const MAPHEADER2* header) {
  map->sMapHeader = *header;
  return ENG_SUCCESS;
}

ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* map) {
  map->sMapHeader = MAPHEADER2{};
  map->sMapHeader.iChartDeviceId = -1;
  map->sMapHeader.iMapId = -1;
  map->usNumberOfLayers = 0;
  map->usCurrentLayerNumber = 0;
  return ENG_SUCCESS;
}
