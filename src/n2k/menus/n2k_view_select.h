// The views hot menu (menu layer 351, opened with a long VIEW press): every full-screen view
// whose layer is registered, grouped under "Sonar", "Chart", "System", and, when present,
// "Radar" and "NMEA 2000"; choosing one makes it visible in the rotation and switches to it.
// The view-key task removes and registers the whole menu each time before it opens it; the view
// task reports each layer it registers or removes.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "core/store/h_database.h"
#include "n2k/views/n2k_object.h"

typedef void (*pFun)(void);

struct VIEW {
  DB_TEXT_TABLE pSubMenuItem;
  DB_TEXT_TABLE pParentMenuItem;
  MENU_PRIORITY pri;
  pFun fun;
  FOURCHARID fcid;
  BOOLEAN bRegistered;
};
constexpr U32 N2K_VIEW_INFO_ROWS = 37;
extern VIEW viewInfo[N2K_VIEW_INFO_ROWS];

class CViewSelectMenu : public CObject {
 public:
  static CViewSelectMenu* pGetInstance(void);
  void vRegisterMenuItem(void);
  void vUnRegisterMenuItem(void);
  void vSetViewRegisteration(U32 LayerID, BOOLEAN bRegister);
  // The menu action of one view: switch to layer ID and make its item FCID visible.
  template <U32 ID, FOURCHARID FCID_>
  static void vSetView(void);

 private:
  static CViewSelectMenu* pInstance;
};

// The view key task's and the view task's entry points.
void GUI_vRegisterSelectViewMenu(void);
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vSetViewRegisteration(LAYER_ID view, BOOLEAN bRegistered);
// Every row's registered flag cleared (tests).
void N2K_VIEW_SELECT_vReset(void);
