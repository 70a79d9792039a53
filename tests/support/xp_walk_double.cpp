/*
 * Replays scripted answers in place of an attribute walk. The builders make one answer each,
 * XP_DOUBLE_vScript stores a list of them under a feature number, and XP_DOUBLE_vFeature puts that
 * number in the field by which XP_DOUBLE_Walk finds the script. Scripts and their positions sit in
 * one file-level map and last until XP_DOUBLE_vClear.
 */
#include "support/xp_walk_double.h"

#include <cstring>
#include <map>

namespace {

struct Script {
  std::vector<XpWalkAnswer> answers;
  // Index of the answer to hand out next; equal to the number of answers once the script is used
  // up.
  size_t next = 0;
};
std::map<U32, Script> s_scripts;

XpWalkAnswer Blank(ERRORCODE status, U16 code, U8 type) {
  XpWalkAnswer a;
  // Zeroes the whole answer, so fields a builder does not set read as 0.
  std::memset(&a, 0, sizeof a);
  a.status = status;
  a.attribute.usAttributeCode = code;
  a.attribute.ucAttributeType = type;
  return a;
}

}  // namespace

XpWalkAnswer XpEnum(U16 code, U8 value) {
  XpWalkAnswer a = Blank(ENG_SUCCESS, code, CH2_ATTR_ENUM);
  a.attribute.uAttributeValue.UnSignedChar = value;
  return a;
}

XpWalkAnswer XpList(U16 code, std::vector<U8> values) {
  XpWalkAnswer a = Blank(ENG_SUCCESS, code, CH2_ATTR_LIST);
  a.attribute.uAttributeValue.String.ulCount = static_cast<UINT32>(values.size());
  for (size_t i = 0; i < values.size() && i < 255; ++i) a.attribute.uAttributeValue.String.aucBytes[i] = values[i];
  return a;
}

XpWalkAnswer XpText(U16 code, const char* text) {
  XpWalkAnswer a = Blank(ENG_SUCCESS, code, CH2_ATTR_STRING);
  // Longer texts are cut to 255 bytes; the terminator is not copied, and ulCount carries the
  // length.
  const size_t n = std::strlen(text) < 255 ? std::strlen(text) : 255;
  a.attribute.uAttributeValue.String.ulCount = static_cast<UINT32>(n);
  std::memcpy(a.attribute.uAttributeValue.String.aucBytes, text, n);
  return a;
}

XpWalkAnswer XpFloat(U16 code, double value, U8 unit) {
  XpWalkAnswer a = Blank(ENG_SUCCESS, code, CH2_ATTR_FLOAT);
  a.attribute.uAttributeValue.Float = value;
  a.attribute.ucUnitOfMeasure = unit;
  return a;
}

XpWalkAnswer XpStatus(ERRORCODE status, U16 code) { return Blank(status, code, CH2_ATTR_ENUM); }

void XP_DOUBLE_vClear() { s_scripts.clear(); }

// A new script for the same feature replaces the old one and starts at its first answer.
void XP_DOUBLE_vScript(U32 feature, std::vector<XpWalkAnswer> answers) { s_scripts[feature] = Script{std::move(answers), 0}; }

ERRORCODE XP_DOUBLE_Walk(MAPCONTEXT2*, FEATURECONTEXT2* feature, ATTRIBUTEINFO2* attribute, SINT restart) {
  // A feature without a script gets an empty one here, so its walk ends at once.
  Script& s = s_scripts[feature->ulAddressOfStartOfAttributes];
  if (restart) s.next = 0;
  if (s.next >= s.answers.size()) return 0x10008118u;
  // The position moves on whatever the status, so an error answer is given once and the next call
  // gets the one after it.
  const XpWalkAnswer& a = s.answers[s.next++];
  *attribute = a.attribute;
  return a.status;
}

void XP_DOUBLE_vFeature(XP_OBJSLIST_CONTEXT* list, U32 feature, U8 code, BOOL group) {
  std::memset(&list->sFeatureCtx, 0, sizeof list->sFeatureCtx);
  list->sFeatureCtx.ulAddressOfStartOfAttributes = feature;
  list->sFeatureCtx.sFeatureRecordInfo.ucS57Type = code;
  list->sFeatureCtx.sFeatureRecordInfo.bGroupFlag = group;
}
