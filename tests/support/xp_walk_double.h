// A stand-in for the chart reader's attribute walk under the object list's loader: per feature
// (keyed by the feature context's ulAddressOfStartOfAttributes) a script of answers, each a
// status with the attribute it returns; past the script the walk says "no more attributes".
#pragma once

#include <vector>

#include "engine/xp/xp.h"

struct XpWalkAnswer {
  ERRORCODE status;
  ATTRIBUTEINFO2 attribute;
};

XpWalkAnswer XpEnum(U16 code, U8 value);
XpWalkAnswer XpList(U16 code, std::vector<U8> values);
XpWalkAnswer XpText(U16 code, const char* text);
XpWalkAnswer XpFloat(U16 code, double value, U8 unit);
XpWalkAnswer XpStatus(ERRORCODE status, U16 code);

void XP_DOUBLE_vClear();
void XP_DOUBLE_vScript(U32 feature, std::vector<XpWalkAnswer> answers);
// The walk to hand to xp_SetAttributeWalk.
ERRORCODE XP_DOUBLE_Walk(MAPCONTEXT2* map, FEATURECONTEXT2* feature, ATTRIBUTEINFO2* attribute, SINT restart);
// Sets the list's feature context to feature FEATURE of class CODE with its group flag.
void XP_DOUBLE_vFeature(XP_OBJSLIST_CONTEXT* list, U32 feature, U8 code, BOOL group);
