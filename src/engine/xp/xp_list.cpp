// The object list of the chart-object texts and its loader (xp.h).

#include "engine/xp/xp.h"

#include <cstring>

namespace {

constexpr ERRORCODE kNoMoreAttributes = 0x10008118u;
constexpr ERRORCODE kNoAttributes = 0x10008116u;   // the feature has none: the walk is over
constexpr U16 kMarsys = 103;
constexpr U8 kMarsysOther = 11;   // a marine system the sentences never name
constexpr SINT kLights = 71;
constexpr SINT kFogSignal = 56;
constexpr SINT kTopmark = 143;
constexpr SINT kPoiwrk = 213;
// A walk that never says "no more" still ends: a feature holds at most 64 attribute positions.
constexpr SINT kWalkLimit = 256;

const U8 s_aucMasterObjects[] = {12, 13, 14, 16, 15, 11, 6, 7, 9, 8, 5, 40, 76, 19, 101, 131, 17, 94, 97, 72, 73, 159};
const U8 s_aucSlaveObjects[] = {kFogSignal, kLights, kTopmark, kPoiwrk};

U8 s_ucObjectType = 0;   // the loader state
XP_ATTRIBUTE_WALK s_pfWalk = ch2_GetAttribute;

bool IsError(ERRORCODE status) { return status < 0x10000000u; }

SINT Clamp15(S64 count) { return count < 0 ? 0 : count > XP_MAX_STORED ? XP_MAX_STORED : static_cast<SINT>(count); }

XP_OBJ_DESCR* Current(XP_OBJSLIST_CONTEXT* list) { return &list->sObjsInfo.sObjDescr[list->sObjsInfo.iMaxLines]; }
XP_POINT_LAYER_DATA* CurrentPoint(XP_OBJSLIST_CONTEXT* list) {
  return &list->sObjsInfo.sPointLayerData[list->sObjsInfo.iMaxLines];
}

void ClearDescription(XP_OBJ_DESCR* d, XP_POINT_LAYER_DATA* p) {
  d->iMaxLines = 0;
  d->ucAbrChr[0] = 0;
  d->sMasterRelationInfo = XP_MASTER_RELATION_INFO{};
  p->isValidGroup = 1;
  p->ucNoOfObjectsInGroup = 0;
}

// The description at the list's end is complete: count it, the next feature starts anew.
void CloseDescription(XP_OBJSLIST_CONTEXT* list) {
  ++list->sObjsInfo.iMaxLines;
  s_ucObjectType = 0;
}

// Appends the feature's object entry and its attributes to description d. Returns success, a
// full description (the object stored as far as it went) or the reader's error, with *start
// the entry index where the object began.
ERRORCODE StoreObject(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, XP_OBJ_DESCR* d, S32* start) {
  *start = d->iMaxLines;
  if (d->iMaxLines < 0 || d->iMaxLines >= XP_MAX_ENTRIES) return XP_DESCRIPTION_FULL;
  const S32 e = d->iMaxLines;
  d->ucObjType[e] = XP_KIND_OBJECT;
  d->uiObjCode[e] = list->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  std::memset(&d->unObjValue[e], 0, sizeof d->unObjValue[e]);
  ++d->iMaxLines;
  for (SINT i = 0; i < kWalkLimit; ++i) {
    const ERRORCODE status = s_pfWalk(map, &list->sFeatureCtx, &list->sAttributeInfo, i == 0 ? 1 : 0);
    if (status == kNoMoreAttributes || status == kNoAttributes) return ENG_SUCCESS;
    if (IsError(status)) return status;
    if (status != ENG_SUCCESS) continue;   // not available, unknown, or a condition: not stored
    if (xp_load_attributes(d, &list->sAttributeInfo, status) == XP_DESCRIPTION_FULL) return XP_DESCRIPTION_FULL;
  }
  return ENG_SUCCESS;
}

// Takes the entries of an object that failed to load out of its description again.
void RemoveObject(XP_OBJ_DESCR* d, S32 start) {
  if (start >= 0 && start < d->iMaxLines) d->iMaxLines = start;
}

}  // namespace

void xp_SetAttributeWalk(XP_ATTRIBUTE_WALK walk) { s_pfWalk = walk ? walk : ch2_GetAttribute; }

U8 xp_u8LoaderState(void) { return s_ucObjectType; }

SINT xp_SearchMasterObjectInList(SINT classCode) {
  for (U8 c : s_aucMasterObjects)
    if (c == classCode) return 1;
  return 0;
}

SINT xp_SearchSlaveObjectInList(SINT classCode) {
  for (U8 c : s_aucSlaveObjects)
    if (c == classCode) return 1;
  return 0;
}

ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* list) {
  s_ucObjectType = 0;
  XP_OBJSLIST_INFO& info = list->sObjsInfo;
  info.iMaxLines = 0;
  info.iMaxLength = 0;
  for (SINT i = 0; i < XP_MAX_DESCRIPTIONS; ++i) ClearDescription(&info.sObjDescr[i], &info.sPointLayerData[i]);
  return ENG_SUCCESS;
}

ERRORCODE xp_load_attributes(XP_OBJ_DESCR* d, const ATTRIBUTEINFO2* a, ERRORCODE status) {
  const S32 e = d->iMaxLines;
  if (e < 0 || e >= XP_MAX_ENTRIES) return XP_DESCRIPTION_FULL;
  XP_OBJECT_VALUE& v = d->unObjValue[e];
  if (status == XP_VALUE_NOT_AVAILABLE || status == XP_VALUE_UNKNOWN) {
    const bool notAvailable = status == XP_VALUE_NOT_AVAILABLE;
    std::memset(&v, 0, sizeof v);
    v.ucAttributeType = a->ucAttributeType;
    v.unAttributeValue.ulUnsignedInteger = notAvailable ? 1 : 2;
    d->ucObjType[e] = notAvailable ? XP_KIND_NOT_AVAILABLE : XP_KIND_UNKNOWN;
    d->uiObjCode[e] = a->usAttributeCode;
    d->iMaxLines = e + 1;
    return ENG_SUCCESS;
  }
  // Any other condition is an attribute without a value: nothing is stored.
  if (status != ENG_SUCCESS) return ENG_SUCCESS;

  XP_ATTRIB_VALUE value;
  std::memset(&value, 0, sizeof value);
  const ATTRIBUTEVALUE2& in = a->uAttributeValue;
  U8 kind = XP_KIND_VALUE;
  switch (a->ucAttributeType) {
    case CH2_ATTR_ENUM:
      if (a->usAttributeCode == kMarsys && in.UnSignedChar == kMarsysOther) return ENG_SUCCESS;
      value.ucEnum = in.UnSignedChar;
      break;
    case CH2_ATTR_LIST: {
      const SINT n = Clamp15(in.String.ulCount);
      if (e + n > XP_MAX_ENTRIES - 1) return XP_DESCRIPTION_FULL;
      value.sList.iNoInList = n;
      std::memcpy(value.sList.ucAttributeListValue, in.String.aucBytes, static_cast<size_t>(n));
      break;
    }
    case CH2_ATTR_FLOAT:
      kind = static_cast<U8>(XP_KIND_VALUE | ((a->ucUnitOfMeasure & 0x0F) << 4));
      value.fFloat = in.Float;
      break;
    case CH2_ATTR_SIGNED:
      value.slSignedInteger = in.SignedInteger;
      break;
    case CH2_ATTR_UNSIGNED:
    case CH2_ATTR_TEXT_ID:
      value.ulUnsignedInteger = in.UnSignedInteger;
      break;
    case CH2_ATTR_STRING: {
      const SINT n = Clamp15(in.String.ulCount);
      value.sString.iNoOfCharsInString = n;
      std::memcpy(value.sString.cString, in.String.aucBytes, static_cast<size_t>(n));
      break;
    }
    default:
      return ENG_SUCCESS;   // a value type the sentences do not use
  }
  v.ucAttributeType = a->ucAttributeType;
  v.unAttributeValue = value;
  d->ucObjType[e] = kind;
  d->uiObjCode[e] = a->usAttributeCode;
  d->iMaxLines = e + 1;
  return ENG_SUCCESS;
}

ERRORCODE xp_store_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list) {
  S32 start = 0;
  return StoreObject(map, list, Current(list), &start);
}

ERRORCODE xp_load_single_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list) {
  XP_OBJ_DESCR* d = Current(list);
  S32 start = 0;
  const ERRORCODE status = StoreObject(map, list, d, &start);
  if (IsError(status)) {
    // The object is dropped with the description it began; the query goes on.
    ClearDescription(d, CurrentPoint(list));
    s_ucObjectType = 0;
    return ENG_SUCCESS;
  }
  CloseDescription(list);
  // A full description that another object began gets this feature anew in the next one.
  return status == XP_DESCRIPTION_FULL && start > 0 ? XP_DESCRIPTION_FULL : ENG_SUCCESS;
}

ERRORCODE xp_load_masterslave_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, SINT) {
  XP_OBJ_DESCR* d = Current(list);
  XP_POINT_LAYER_DATA* p = CurrentPoint(list);
  XP_MASTER_RELATION_INFO& r = d->sMasterRelationInfo;
  const SINT code = list->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  S32 start = 0;
  ERRORCODE status = ENG_SUCCESS;
  if (s_ucObjectType == 1) {
    r.isMaster = 1;
    status = StoreObject(map, list, d, &start);
    if (IsError(status)) {
      ClearDescription(d, p);   // without its master the group is not counted
      s_ucObjectType = 0;
      return ENG_SUCCESS;
    }
  } else {
    if (!xp_SearchSlaveObjectInList(code)) {
      CloseDescription(list);
      return XP_GROUP_CLOSED;
    }
    U8* present = code == kLights ? &r.isLightPresent
                  : code == kFogSignal ? &r.isFogSignalPresent
                  : code == kTopmark ? &r.isTopMarkPresent
                                     : nullptr;
    if (present && *present) {
      p->isValidGroup = 0;   // a second light, fog signal or topmark is not described
    } else {
      const XP_MASTER_RELATION_INFO before = r;
      if (present) *present = 1;
      ++r.ucNoofSlaves;
      status = StoreObject(map, list, d, &start);
      if (IsError(status)) {
        // The slave is dropped; the master with the slaves before it is a description.
        RemoveObject(d, start);
        r = before;
        CloseDescription(list);
        return ENG_SUCCESS;
      }
    }
  }
  if (status == XP_DESCRIPTION_FULL) {
    CloseDescription(list);
    return start > 0 ? XP_DESCRIPTION_FULL : ENG_SUCCESS;
  }
  if (list->sFeatureCtx.sFeatureRecordInfo.bGroupFlag) {
    s_ucObjectType = 2;
    ++p->ucNoOfObjectsInGroup;
  } else {
    CloseDescription(list);
  }
  return ENG_SUCCESS;
}

ERRORCODE xp_load_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, SINT kind) {
  // A feature is offered at most twice: once more after it closed a group or a full description.
  for (SINT offer = 0; offer < 3; ++offer) {
    if (list->sObjsInfo.iMaxLines < 0 || list->sObjsInfo.iMaxLines > XP_MAX_DESCRIPTIONS - 1) return ENG_SUCCESS;
    if (s_ucObjectType == 0) {
      ClearDescription(Current(list), CurrentPoint(list));
      s_ucObjectType = xp_SearchMasterObjectInList(list->sFeatureCtx.sFeatureRecordInfo.ucS57Type) ? 1 : 3;
    }
    const ERRORCODE status = s_ucObjectType == 3 ? xp_load_single_object_info(map, list)
                                                 : xp_load_masterslave_object_info(map, list, kind);
    if (status == ENG_SUCCESS) return ENG_SUCCESS;
  }
  return ENG_SUCCESS;
}

SINT xp_iMasterSlaveRule(const XP_MASTER_RELATION_INFO* r) {
  const bool l = r->isLightPresent, f = r->isFogSignalPresent, t = r->isTopMarkPresent;
  switch (r->ucNoofSlaves) {
    case 0:
      return !l && !f && !t ? 8 : 0;
    case 1:
      if (l && !f && !t) return 5;
      if (!l && f && !t) return 6;
      if (!l && !f && t) return 7;
      if (!l && !f && !t) return 9;
      return 0;
    case 2:
      if (l && !f && t) return 2;
      if (!l && f && t) return 3;
      if (l && f && !t) return 4;
      return 0;
    case 3:
      return l && f && t ? 1 : 0;
    default:
      return 0;
  }
}

ERRORCODE xp_FormatTextString(char* text) {
  if (text && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return ENG_SUCCESS;
}

ERRORCODE xp_MakeStringLowerCase(char* text) {
  if (text && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return ENG_SUCCESS;
}

ERRORCODE xp_FormatLineString(const char* label, const char* text, SINT indent, char* out, SINT size) {
  if (!out || size < 1) return ENG_SUCCESS;
  out[0] = 0;
  if (!text) text = "";
  const size_t length = std::strlen(text);
  if (static_cast<S64>(indent) + static_cast<S64>(length) + 3 >= size) return ENG_SUCCESS;
  size_t n = 0;
  const size_t room = static_cast<size_t>(size) - 1;
  auto put = [&](const char* s, size_t len) {
    for (size_t i = 0; i < len && n < room; ++i) out[n++] = s[i];
  };
  for (SINT i = 0; i < indent; ++i) put(" ", 1);
  if (label) {
    put(" ", 1);
    put(label, std::strlen(label));
    put(": ", 2);
  }
  put(text, length);
  out[n] = 0;
  return ENG_SUCCESS;
}
