// What the NMEA 2000 view tests share: the area reset with a dictionary filled afresh, fonts,
// values stored as the gateway stores them, and the widgets' observers collected.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_digital_gauge.h"
#include "n2k/views/n2k_digital_wnd.h"
#include "n2k/views/n2k_engine_views.h"
#include "n2k/views/n2k_gui.h"
#include "support/n2k_datagrams.h"
#include "support/n2k_doubles.h"

struct N2kSeen {
  std::map<U32, std::map<U32, std::string>> texts;  // window -> part -> text
  std::vector<std::pair<U32, U32>> gaugeParts;       // (row, part)
  std::map<U32, std::map<U32, std::vector<float>>> angles;  // row -> part -> angles
  std::vector<std::pair<std::string, bool>> lamps;
  void clear() {
    texts.clear();
    gaugeParts.clear();
    angles.clear();
    lamps.clear();
  }
};
inline N2kSeen& N2K_TEST_Seen() {
  static N2kSeen seen;
  return seen;
}

// The store, the area and the dictionary afresh; the views' clock is the area's test clock.
inline void N2K_VIEW_TEST_vReset(U32 u32Now = 100000) {
  H_DATABASE_vInit();
  N2K_GUI_vReset();
  N2K_TEST_vReset(u32Now);
  static bool once = [] {
    U_CONVERT_vInitialiseConversionUtility();
    G_TRUETYPE_bInit();
    return true;
  }();
  (void)once;
  CNMEA2kData::vReleaseInstance();
  CNMEA2kData::pGetInstance()->vInitiaze();
  N2K_VIEW_vSetClock(N2K_TEST_u32Now);
  N2K_TEST_Seen().clear();
  CDigitalWnd::vSetTextObserver([](U32 i, U32 part, const char* t) { N2K_TEST_Seen().texts[i][part] = t; });
  CDigitalGauge::vSetGaugeObserver([](U32 row, U32 part, float a) {
    N2K_TEST_Seen().gaugeParts.emplace_back(row, part);
    N2K_TEST_Seen().angles[row][part].push_back(a);
  });
  N2K_ENGINE_vSetLampObserver([](const char* w, BOOLEAN on) { N2K_TEST_Seen().lamps.emplace_back(w, on != FALSE); });
}

// The view task's handling of a notice of "CVEW" (the store already holds the view).
inline void N2K_VIEW_TEST_vViewNotice(S32 view) {
  MESSAGE_NEW_DATA m{};
  m.FourCharId = FCID("CVEW");
  m.dbValue = DB_VALUE_S32(view);
  m.bValid = TRUE;
  GUI_vHandleNewData(&m);
}

// The readout slots of a view layer in "Select Readouts" (0 for a view without them).
inline U32 N2K_VIEW_TEST_u32ReadoutSlots(S32 view) {
  switch (view) {
    case 156: return 14;
    case 157:
    case 158: return 7;
    case 159: return 18;
    default: return 0;
  }
}

// A value stored for a data id as the gateway stores it, from one source per instance.
inline bool N2K_VIEW_TEST_bStore(U32 dataId, U32 bits, U32 dataType = D_FLOAT) {
  const bool second = bIsForInstance2(dataId) != FALSE;
  const U32 id = second ? dataId - 1 : dataId;
  U32 index = 0;
  U8 instance = 0;
  const char* source = second ? "TEST\nTolvin,VIEW,Instance 1\n2" : "TEST\nTolvin,VIEW,Instance 0\n1";
  NMEA2kSource_bSaveSource(id, source, &index, &instance);  // TRUE only when it lists the source
  return NMEA2kSource_bUpdateData(index, instance, id, dataType, bits);
}
inline bool N2K_VIEW_TEST_bStoreFloat(U32 dataId, float f) { return N2K_VIEW_TEST_bStore(dataId, N2K_TEST_FloatBits(f)); }

inline void N2K_VIEW_TEST_vFloatItem(const char (&id)[5], float f) { H_DATABASE_bUpdateValueFloat(FCID(id), f, P_NORMAL); }
inline void N2K_VIEW_TEST_vU32Item(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }

// Converted value of an id from a float.
inline float N2K_VIEW_TEST_fConvert(U32 dataId, float f) {
  CNMEA2kData::pGetInstance()->bGetValue(dataId, &f);
  return f;
}
inline std::string N2K_VIEW_TEST_Unit(U32 dataId) {
  char text[N2K_TEXT_SIZE] = {};
  CNMEA2kData::pGetInstance()->bGetUnit(dataId, text);
  return text;
}
