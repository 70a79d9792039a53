// The walk an add makes along a group's chain, shared by the unit's tree and the data spaces'.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

// A new body: kind 17, the half's bit, the next link, u16First in place 0 and the rest blank.
GROUP_BODY NAV_GROUP_NewBody(bool bNotShared, U16 u16Next, U16 u16First);

struct NAV_GROUP_ADD_WALK {
  bool bPresent;      // the link is in the chain already
  bool bRefused;      // the chain broke before its end (no blank place is taken then)
  U16 u16Last;        // the last body met, 0xFFFF for none
  U16 u16BlankBody;   // the first blank place met: its body (0xFFFF for none) and place
  int nBlankPlace;
};
// Walks from u16Start (0xFFFF: no body) to 0xFFFF or 0xCFFF with the visit-list step, looking
// for u16Link and the first blank place. A body that is no body or that links to itself refuses
// the walk; so does a next link the visit-list step refuses, unless bCut: then that body's next
// link becomes 0xFFFF (written) and the walk ends there.
NAV_GROUP_ADD_WALK T_NAV_GROUP_DATA_tAddWalk(NAV_DATA_SPACE* pData, U16 u16Start, U16 u16Link, bool bCut);
