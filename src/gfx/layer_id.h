// Layer ids: the identity of a drawing layer and at the same time its drawing order. The
// special values, and the ids named by the board and graphics layers so far; the layer list
// adds the rest.
#pragma once

#include "core/types.h"

typedef enum tag_LAYER_ID : S32 {
  UNKNOWN_VIEW = -3,      // not found; as a question: the view shown now
  NO_VIEW_PRIORITY = -2,  // no view
  USED_BY_ALL = -1,       // as where_used: an overlay of every view
  USED_BY_NONE = 0,       // as where_used: the layer is a view
  BIRDS_EYE_VIEW_PRIORITY = 44,
  CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY = 47,
} LAYER_ID;
