// Chart-object descriptions filled by hand for the tests of the sentences and texts, and a
// resource-text reader double whose texts the descriptions' text attributes name.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/xp/xp.h"

namespace XpDescr {

constexpr U16 OBJNAM = 109;

// Resource id -> text, served by Reader (cleared by the tests' set-up).
inline std::map<UINT16, std::string> g_texts;

inline ERRORCODE Reader(UINT16 id, const RESOURCECONTEXT2*, UCHAR* text, UINT16* length) {
  const auto f = g_texts.find(id);
  if (f == g_texts.end()) return 0x10008114u;
  const UINT16 n = static_cast<UINT16>(std::min<size_t>(f->second.size(), *length));
  std::memcpy(text, f->second.data(), n);
  *length = n;
  return ENG_SUCCESS;
}

struct Descr {
  XP_OBJ_DESCR d{};
  XP_OBJECT_VALUE& Add(U16 code, U8 kind, U8 type) {
    d.ucObjType[d.iMaxLines] = kind;
    d.uiObjCode[d.iMaxLines] = code;
    d.unObjValue[d.iMaxLines].ucAttributeType = type;
    return d.unObjValue[d.iMaxLines++];
  }
  Descr& Object(U16 code) {
    Add(code, XP_KIND_OBJECT, 0);
    return *this;
  }
  Descr& Enum(U16 code, U8 v) {
    Add(code, XP_KIND_VALUE, CH2_ATTR_ENUM).unAttributeValue.ucEnum = v;
    return *this;
  }
  Descr& Float(U16 code, double v, U8 unit = 0) {
    Add(code, static_cast<U8>(XP_KIND_VALUE | unit << 4), CH2_ATTR_FLOAT).unAttributeValue.fFloat = v;
    return *this;
  }
  Descr& List(U16 code, std::initializer_list<U8> v) {
    XP_OBJECT_VALUE& o = Add(code, XP_KIND_VALUE, CH2_ATTR_LIST);
    for (U8 x : v) o.unAttributeValue.sList.ucAttributeListValue[o.unAttributeValue.sList.iNoInList++] = x;
    return *this;
  }
  Descr& String(U16 code, const char* s) {
    XP_OBJECT_VALUE& o = Add(code, XP_KIND_VALUE, CH2_ATTR_STRING);
    o.unAttributeValue.sString.iNoOfCharsInString = static_cast<S32>(std::strlen(s));
    std::memcpy(o.unAttributeValue.sString.cString, s, std::strlen(s));
    return *this;
  }
  // A text attribute: its resource id holds the text.
  Descr& Text(U16 code, const std::string& s) {
    const UINT16 id = static_cast<UINT16>(100 + g_texts.size());
    g_texts[id] = s;
    Add(code, XP_KIND_VALUE, CH2_ATTR_TEXT_ID).unAttributeValue.ulUnsignedInteger = id;
    return *this;
  }
  Descr& Name(const std::string& s) { return Text(OBJNAM, s); }
  Descr& Master(U8 slaves, U8 light, U8 fog, U8 top) {
    d.sMasterRelationInfo = {1, slaves, light, fog, top};
    return *this;
  }
};

}  // namespace XpDescr
