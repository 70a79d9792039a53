// Calls of the lake-chart library that are not in this build yet.

#include "chart/t_chart_seams.h"
#include "pending/pending.h"

// The overlay mode and layer type of the lake-chart render: nothing to switch without the library.
void SetOverlayInProgressSF(int) { PENDING_NOT_IN_THIS_BUILD("SetOverlayInProgressSF"); }
void ClSetLayerType(U32) { PENDING_NOT_IN_THIS_BUILD("ClSetLayerType"); }
// A contour-follow context is never made, so there is none to release.
#include "nav/t_nav_services.h"
void QSVVectroClear(void*) { PENDING_NOT_IN_THIS_BUILD("QSVVectroClear"); }
