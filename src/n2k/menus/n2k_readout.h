// The readout slots of the four NMEA 2000 views behind their "Select Readouts" menu: each slot
// keeps a group item (odd "SR.." item: System, Speed, Depth ...) and a data item (the even one:
// the slot's data id). One selector per slot chooses the group; the group's sub-menu offers the
// data ids the dictionary allows in the slot under the cursor as check-list entries; choosing
// one writes its id into the slot's data item and the view task re-sources the view. The menu
// follows "CVEW" (rebuilt by the view task on a change) and the menu task's cursor.
//
// Locking: the view task and the menu task both rebuild and read the object; every member
// function holds RES_DATA_SOURCE for its run (the menu task calls in holding RES_MENU, which
// comes before it; the registrations are posted and take no lock). Only the sub-menu flag is
// read and cleared without it (an atomic): the menu code clears it from callers that may hold
// later locks.
#pragma once

#include <atomic>

#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_map.h"
#include "n2k/views/n2k_object.h"

// A slot's pair of items: the odd index item and the even item that holds its data id.
struct READOUT_FCID {
  FOURCHARID IndexFCID;
  FOURCHARID DataFCID;
};

// One row of the data ids offered in the group sub-menus.
struct READITEMINFO {
  DATA_ID Dataid;
  DB_TEXT_TABLE pSubMenuName;
  DB_TEXT_TABLE pSubMenuItemName;
  U32 bNetWorkDI;
};
constexpr U32 N2K_READ_ITEMS = 49;
extern const READITEMINFO ReadItemInfoArray[N2K_READ_ITEMS];

class CReadout : public CObject {
 public:
  static CReadout* pGetInstance(void);
  // The pair table of a view layer (156 to 159), null for another layer.
  const READOUT_FCID* GetReadoutFcid(U32 u32Layer);
  void InitReadout(U32 u32View);
  void SetDataSlot(U32 u32Index);
  BOOLEAN IsSelected(U32 u32Context);
  BOOLEAN SetSelected(U32 u32Context);
  static BOOLEAN bIsReadoutDataSourceSelected(U32 u32Context);
  static BOOLEAN bSelectReadoutDataSource(U32 u32Context);
  void InitMenuItems(void);
  void pGetCurrentItemName(U32 u32Index, DB_TEXT_TABLE* pSubName);
  void UpdateMenuItems(void);
  void vRegisterReadoutItems(U32 u32Index);
  void vCorrectSelectorMenuItem(U32 u32View);
  void vGetCurrentSelectorMenuIndex(U32* pIndex, const READOUT_FCID* pFcid);
  void unRegisterALLReadoutSubMenuItems(U32 u32View);
  void vResetActivateSubMenStatus(void) { m_bSubMenuItemActivated = FALSE; }
  BOOLEAN bGetSubMenuStatus(void) const { return m_bSubMenuItemActivated; }
  U32 u32SlotCount(void);
  U32 u32CurrentSlot(void);
  // The current view's slot icons (null for a view without slots).
  const ICON* const* pSlotIcons(void);
  // The group choice texts as filled last (8).
  const DB_TEXT_TABLE* pGroupChoices(void);
  // Back to the state of a first start (tests): the singleton released.
  static void vReleaseInstance(void);

 private:
  CReadout();
  // The check-list entries of the group sub-menus for slot u32Slot of the current view.
  void vRegisterSlotEntries(U32 u32Slot);
  U32 m_u32SlotCount = 0;
  const READOUT_FCID* m_Fcid = nullptr;
  const ICON* const* m_pIcon = nullptr;
  U32 m_CurrentSlotIndex = 0;
  DB_TEXT_TABLE m_BoxBChoices[50] = {};
  U32 m_u32CurrentView = 0;
  // Set and cleared by the menu task, cleared by the view task at a view change (the one
  // member read and written without the locks).
  std::atomic<BOOLEAN> m_bSubMenuItemActivated{FALSE};
  map<DB_TEXT_TABLE, 20> m_ItemMap;
  map<DB_TEXT_TABLE, N2K_READ_ITEMS> m_SubItemMap;
  static std::atomic<CReadout*> pInstance;
};

// The forwarders of the menu task.
U32 GUI_vGetReadoutSubMenuStatus(void);
void GUI_pGetCurrentItemName(U32 u32Index, DB_TEXT_TABLE* ppName);
void GUI_vUpdateReadoutMenuItems(void);
void GUI_vResetReadoutSubMenuStatus(void);
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index);
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View);
BOOLEAN GUI_bIsReadoutDataSourceSelected(U32 u32Context);
BOOLEAN GUI_bSelectReadoutDataSource(U32 u32Context);  // TRUE
void GUI_SetReadOutDataSlotIndex(U32 u32Index);
