// The view-selection menu of the NMEA 2000 views: the members the entry points call. Built
// with the view-selection menu; until then their placeholders do nothing.
#pragma once

#include "base/types.h"
#include "n2k/views/n2k_object.h"

class CViewSelectMenu : public CObject {
 public:
  static CViewSelectMenu* pGetInstance(void);
  void vRegisterMenuItem(void);
};
