// Calls of the chart engine that are not in this build yet.

#include "engine/engine_types.h"
#include "pending/pending.h"

// The symbol choosers of the point layers, the navaids and lights and the spot soundings of
// the chart presentation library: no symbol (255), an empty label, success; nothing printed.
#include "engine/pl_point.h"

namespace {
ERRORCODE s_eNoSymbol(POINT_SYMBOL_DATA* out) {
  out->sBitmap.ndx = PL_NO_SYMBOL;
  out->ucText[0] = 0;
  return ENG_SUCCESS;
}
}  // namespace

#define PENDING_POINT_CHOOSER(name)                                                                      \
  ERRORCODE name(MAPCONTEXT2*, FEATURECONTEXT2*, void*, PLT_CONSTDBASE*, SINT, POINT_SYMBOL_DATA* out) { \
    PENDING_NOT_IN_THIS_BUILD(#name);                                                                    \
    return s_eNoSymbol(out);                                                                             \
  }
PENDING_POINT_CHOOSER(pl_DrawAnnotation)
PENDING_POINT_CHOOSER(pl_DrawLandmark)
PENDING_POINT_CHOOSER(pl_DrawPorts)
#undef PENDING_POINT_CHOOSER

// The AIS target pool of the chart engine (tides, ports, texts and AIS): nothing to empty yet.
#include "engine/ais_pool.h"

void ais_InitStruct(AISPOOL*) { PENDING_NOT_IN_THIS_BUILD("ais_InitStruct"); }
// No AIS decoder: nothing is decoded, nothing removed.
ERRORCODE ais_DecodeVDM(AISPOOL*, U32*, U32*, char*, U32*) {
  PENDING_NOT_IN_THIS_BUILD("ais_DecodeVDM");
  return 0;
}
void ais_RemoveTarget(AISPOOL*, int) { PENDING_NOT_IN_THIS_BUILD("ais_RemoveTarget"); }
