// The NMEA 2000 alarms (engine, depth, temperature and fuel values): the members the view
// manager calls. Built with the alarms; until then their placeholders answer "nothing".
#pragma once

#include "base/types.h"
#include "n2k/views/n2k_object.h"

class CAlarm : public CObject {
 public:
  static CAlarm* pGetInstance(void);
  static void vReleaseAlarmInstance(void);
  BOOLEAN OnTick(void);
};
