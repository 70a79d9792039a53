// Coordinate chains and vectors.
#include "engine/ch2/ch2_vector.h"

#include <algorithm>
#include <array>

#include "engine/ch2/ch2_internal.h"

namespace {

// Reads a feature's list of chain references and decodes the chains' opcodes into chart-view
// pixels. Run handles one chain, or one bufferful of it, per call: it places the start point, then
// Decode adds the moves to the position held in the vector context. The layer's state tells the
// next call whether to start the list, take the next reference or resume inside a chain, so the
// vector context must be passed back unchanged. Tables for scaling levels 0 to 7 split each move
// into whole pixels and a remainder.
constexpr SINT kLevels = CH2_MAX_SCALING + 1;

struct Split {
  S8 whole;
  S8 rest;   // same sign as the delta
};

constexpr SINT NibbleDelta(SINT n) { return n < 8 ? n : n - 16; }

// Division truncates towards zero, so both parts carry the delta's sign: -5 at level 2 gives whole
// -1 and rest -1. Add relies on the rest being smaller than 2^s in size.
constexpr Split SplitDelta(SINT d, SINT s) {
  const SINT whole = d / (1 << s);
  return Split{static_cast<S8>(whole), static_cast<S8>(d - whole * (1 << s))};
}

// Whole pixels and remainders of the nibble deltas of every opcode, per scaling level.
struct OpcodeSplit {
  Split x, y;
};
// Where a nibble is 8 that half of the entry is not used, as Decode then takes the delta from a
// byte of its own.
constexpr std::array<std::array<OpcodeSplit, 256>, kLevels> MakeOpcodeTable() {
  std::array<std::array<OpcodeSplit, 256>, kLevels> t{};
  for (SINT s = 0; s < kLevels; ++s)
    for (SINT op = 0; op < 256; ++op)
      t[s][op] = OpcodeSplit{SplitDelta(NibbleDelta(op >> 4), s), SplitDelta(NibbleDelta(op & 15), s)};
  return t;
}
// The same split for every signed byte.
constexpr std::array<std::array<Split, 256>, kLevels> MakeByteTable() {
  std::array<std::array<Split, 256>, kLevels> t{};
  for (SINT s = 0; s < kLevels; ++s)
    for (SINT b = 0; b < 256; ++b) t[s][b] = SplitDelta(static_cast<S8>(b), s);
  return t;
}
constexpr auto kOpcodeSplit = MakeOpcodeTable();
constexpr auto kByteSplit = MakeByteTable();
static_assert(kOpcodeSplit[1][0x12].x.whole == 0 && kOpcodeSplit[1][0x12].x.rest == 1);
static_assert(kByteSplit[2][0xFB].whole == -1 && kByteSplit[2][0xFB].rest == -1);

// Needs room for two more values; Run starts with an empty buffer and Decode stops as soon as it
// is full.
void Emit(const VECTORCONTEXT2* v, MAPDATA2* buffer) {
  buffer->iBuf[buffer->iCount++] = static_cast<SINT>(std::clamp(v->iAbsoluteX, -CH2_VECTOR_LIMIT, CH2_VECTOR_LIMIT));
  buffer->iBuf[buffer->iCount++] = static_cast<SINT>(std::clamp(v->iAbsoluteY, -CH2_VECTOR_LIMIT, CH2_VECTOR_LIMIT));
}

bool Full(const MAPDATA2* buffer) { return buffer->iCount >= 2 * CH2_VECTOR_POINTS; }

// An absolute grid point placed in the view: origin taken off, then scaled.
void Place(VECTORCONTEXT2* v, const CHARTVIEW2& view, UINT16 x, UINT16 y) {
  const S64 dx = S64{x} - static_cast<S32>(view.ulViewOrigX);
  const S64 dy = S64{y} - static_cast<S32>(view.ulViewOrigY);
  const SINT s = view.iScaling;
  if (s >= 0) {
    // Mask and shift both round down, which keeps the remainder in 0..2^s - 1 for negative offsets
    // too: -5 at level 2 becomes pixel -2 with remainder 3.
    const S64 mask = (S64{1} << s) - 1;
    v->iRemdX = static_cast<SINT>(dx & mask);
    v->iRemdY = static_cast<SINT>(dy & mask);
    v->iAbsoluteX = dx >> s;
    v->iAbsoluteY = dy >> s;
  } else {
    v->iRemdX = v->iRemdY = 0;
    // Over-zoom: scaling -2 makes each grid unit 4 pixels, so no remainder can arise.
    v->iAbsoluteX = dx * (S64{1} << -s);
    v->iAbsoluteY = dy * (S64{1} << -s);
  }
}

// Adds a whole part and a remainder on one axis; a remainder leaving 0..2^s - 1 carries.
S64 Add(S64* position, SINT* remainder, Split d, SINT s) {
  const S64 before = *position;
  *position += d.whole;
  *remainder += d.rest;
  // One carry is enough, since the old remainder and the rest are each below 2^s in size. At level
  // 2, remainder 0 and delta -5 give -1, which becomes 3 with one more pixel taken off, -2 in all.
  if (*remainder < 0) {
    *remainder += 1 << s;
    *position -= 1;
  } else if (*remainder >= (1 << s)) {
    *remainder -= 1 << s;
    *position += 1;
  }
  return *position - before;
}

// Decodes opcodes from the cursor until the end of the chain (true) or a full buffer (false).
bool Decode(CHARTCONTEXT2* c, const CHARTVIEW2& view, VECTORCONTEXT2* v, MAPDATA2* buffer) {
  const SINT s = view.iScaling;
  for (;;) {
    const UCHAR op = CH2_ucReadByte(c);
    if (op == 0x00) return true;
    bool emit;
    if (op == 0x88) {
      const UINT16 x = CH2_usReadWord(c);
      const UINT16 y = CH2_usReadWord(c);
      Place(v, view, x, y);
      emit = true;
    } else {
      Split dx, dy;
      SINT rawX, rawY;
      // Must be tested before the nibble forms: 0x89 also has a high nibble of 8 and would be read
      // as a dx byte with dy -7.
      if (op == 0x89) {
        rawX = static_cast<S8>(CH2_ucReadByte(c));
        rawY = static_cast<S8>(CH2_ucReadByte(c));
      } else if ((op >> 4) == 8) {
        rawX = static_cast<S8>(CH2_ucReadByte(c));
        rawY = NibbleDelta(op & 15);
      } else if ((op & 15) == 8) {
        rawX = NibbleDelta(op >> 4);
        rawY = static_cast<S8>(CH2_ucReadByte(c));
      } else {
        rawX = NibbleDelta(op >> 4);
        rawY = NibbleDelta(op & 15);
      }
      if (s >= 0) {
        const bool nibbleX = op != 0x89 && (op >> 4) != 8;
        const bool nibbleY = op != 0x89 && (op & 15) != 8;
        dx = nibbleX ? kOpcodeSplit[s][op].x : kByteSplit[s][static_cast<U8>(rawX)];
        dy = nibbleY ? kOpcodeSplit[s][op].y : kByteSplit[s][static_cast<U8>(rawY)];
        const S64 mx = Add(&v->iAbsoluteX, &v->iRemdX, dx, s);
        const S64 my = Add(&v->iAbsoluteY, &v->iRemdY, dy, s);
        // A move within one pixel adds no point, but its remainder stays in v and counts towards
        // the next move.
        emit = mx != 0 || my != 0;
      } else {
        v->iAbsoluteX += S64{rawX} * (S64{1} << -s);
        v->iAbsoluteY += S64{rawY} * (S64{1} << -s);
        emit = true;
      }
    }
    if (emit) {
      Emit(v, buffer);
      if (Full(buffer)) return false;
    }
  }
}

ERRORCODE Run(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, VECTORCONTEXT2* v,
              MAPDATA2* buffer, bool bridge) {
  buffer->iCount = 0;
  const CHARTVIEW2& view = map->sChartView;
  const SINT chart = map->sMapHeader.iChartDeviceId;
  RECORDCONTEXT2* r = &map->sRecordContext;
  switch (layer->usCurrentState) {
    case LAYERSTATE_ENDOF_RECORD2:
    case LAYERSTATE_ENDOF_LAYER2:
      // A finished feature gives success with an empty buffer, so one call too many only yields no
      // points.
      return ENG_SUCCESS;
    case LAYERSTATE_RETRIVED_FEATURE2:
    case LAYERSTATE_BUFFER_RETURNED2:
    case LAYERSTATE_BUFFER_FULL2:
      break;
    default:
      return CH2_ERR_NO_LAYER;
  }
  // Scalings outside the decoder's tables and shifts are refused before anything is read.
  if (view.iScaling < CH2_MIN_SCALING || view.iScaling > CH2_MAX_SCALING) return CH2_ERR_DIVISION;
  try {
    if (layer->usCurrentState == LAYERSTATE_RETRIVED_FEATURE2) {
      // The reference list must lie inside the feature's record.
      r->sChartContext.Address = feature->ulVectorOrRelationDataAddress;
      SetRecordReadingType(r, 3);
      UINT32 count = CH2_ulSizedIn(r);
      // The bridge list follows the ordinary one, which is passed over by its own count. The size
      // is taken in 64 bits, as 0x40000000 references times 4 would wrap to 0 in 32.
      if (bridge) {
        CH2_vSkipIn(r, U64{count} * 4);
        count = CH2_ulSizedIn(r);
      }
      CH2_vNeed(r, U64{count} * 4);
      v->ulNumberOfPointerInTheCOORDS = count;
      v->ulCOORDSPointerCounter = 0;
      v->ulAddressOfNextCOORDS = r->sChartContext.Address;
      if (count == 0) {
        layer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
        return ENG_SUCCESS;
      }
    }
    CHARTCONTEXT2 c{chart, 0, 4};
    if (layer->usCurrentState == LAYERSTATE_BUFFER_FULL2) {
      c.Address = v->uiCurrentMemoryLocation;
      // The last point of the full buffer is repeated as the first of the new one, so that the
      // lines drawn from the two join up.
      Emit(v, buffer);
    } else {
      CHARTCONTEXT2 refs{chart, v->ulAddressOfNextCOORDS, 3};
      const UINT32 ref = CH2_ulReadLong(&refs);
      v->bIsHiddenLine = (ref & 0x40000000u) ? TRUE : FALSE;
      v->ulCurrentAddressOfSpatialData = ref & 0x3FFFFFFFu;
      v->ulAddressOfNextCOORDS = refs.Address;
      c.Address = v->ulCurrentAddressOfSpatialData;
      const UINT16 x = CH2_usReadWord(&c);
      const UINT16 y = CH2_usReadWord(&c);
      Place(v, view, x, y);
      Emit(v, buffer);
    }
    if (!Decode(&c, view, v, buffer)) {
      v->uiCurrentMemoryLocation = c.Address;
      layer->usCurrentState = LAYERSTATE_BUFFER_FULL2;
      return CH2_BUFFER_FULL;
    }
    v->iRemdX = v->iRemdY = 0;
    ++v->ulCOORDSPointerCounter;
    if (v->ulCOORDSPointerCounter < v->ulNumberOfPointerInTheCOORDS) {
      layer->usCurrentState = LAYERSTATE_BUFFER_RETURNED2;
      // Looks ahead without moving the stored address. Bit 31 on the next reference ends the
      // current part and gives ENG_SUCCESS; the last chain of the list gives it too, so only the
      // layer's state tells the two apart.
      CHARTCONTEXT2 peek{chart, v->ulAddressOfNextCOORDS, 3};
      return (CH2_ulReadLong(&peek) & 0x80000000u) ? ENG_SUCCESS : CH2_CHAIN_CONTINUES;
    }
    layer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
    return ENG_SUCCESS;
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
}

}  // namespace

ERRORCODE ch2_GetVector(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, VECTORCONTEXT2* vector,
                        MAPDATA2* buffer) {
  return Run(map, layer, feature, vector, buffer, false);
}

// The choice of list matters only on a feature's first call; later calls follow the addresses kept
// in the vector context.
ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature,
                                 VECTORCONTEXT2* vector, MAPDATA2* buffer) {
  return Run(map, layer, feature, vector, buffer, true);
}

UINT32 ch2_ReadNumberOfLineSegments(MAPCONTEXT2* map) {
  SetRecordReadingType(&map->sRecordContext, 3);
  // Any width other than 1 or 2 is read as four bytes.
  switch (map->sRecordContext.ucNoOfBytesForLengthsWithinRecord) {
    case 1: return CH2_ucReadByte(&map->sRecordContext.sChartContext);
    case 2: return CH2_usReadWord(&map->sRecordContext.sChartContext);
    default: return CH2_ulReadLong(&map->sRecordContext.sChartContext);
  }
}
