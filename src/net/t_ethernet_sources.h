// The network data-source lists: per source tab (2D, DI, SI, 360 sonar, temperature 1-4, GPS)
// every source seen since start, in name order, greyed when gone, one selected and saved in
// the data store. Every operation runs on the caller's thread under RES_NET_DIALOG. Entries
// come from the pools without waiting; a list holds at most 64 of them.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "net/t_ethernet_address.h"

constexpr U32 ETH_SOURCE_TABS = 10;  // nine lists and the status tab
constexpr U32 ETH_LIST_TABS = 9;
constexpr U32 ETH_LIST_LIMIT = 64;
constexpr U32 ETH_MODEL_GATEWAY = 255;
constexpr U32 ETH_NO_SOURCE = 0xFFFFFFFF;
constexpr U32 ETH_CHIRP_BEAMS = 0x7C8040F0;

struct NETSOURCE_ITEM {
  char sourceName[16];
  char modelStr[62];
  char col3Str[62];
  char col4Str[62];
  char nmea2kSourceInfo[64];
  U32 eModel;
  U32 eCol3Val;
  U32 eCol4Val;
  U32 id;
  U32 eType;
  NETSOURCE_ITEM* pNextItem;
  NETSOURCE_ITEM* pPrevItem;
  BOOLEAN bSelected;
  BOOLEAN bGrayed;
  BOOLEAN bChirpCapable;
  BOOLEAN bChirpOn;
};

struct NETSOURCE_MENU {
  U32 numMenuItems;
  NETSOURCE_ITEM* pHeadItem;
  NETSOURCE_ITEM* pTailItem;
};

struct ETH_TAB_MENU_CTRL {
  FOURCHARID fcid;
  FOURCHARID info;
  FOURCHARID capabilitiesFcid;
  U32 namePrefix;
  U32 typeData;
  U32 u32SelectedValue;
  NETSOURCE_ITEM* pSavedItem;
  BOOLEAN bActive;
};

enum ETH_ITEM_MATCH : U32 { ETH_DUPLICATE = 0, ETH_REPLACEMENT = 1, ETH_DIFFERENT = 2 };

// The source dialogs' types used here.
enum DIALOG_TYPE_ENUM : U32 {
  DIA_SONAR_2D_SOURCE_NOT_FOUND = 1,
  DIA_GPS_SOURCE_NOT_FOUND = 5,
};

void T_ETHERNET_vAddNetSource(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId, U32 eKind,
                              BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
void T_ETHERNET_vDeleteNetSource(U32 u32UniqueId, U32 u32Col3, U32 eKind);
void T_ETHERNET_vNetsourceConnected(FOURCHARID tabItem, U32 u32MacTail);
BOOLEAN T_ETHERNET_bSelectNetSource(S32 tab, NETSOURCE_ITEM* pEntry, BOOLEAN bUserPressed);
BOOLEAN T_ETHERNET_bToggleNetSource(S32 tab, NETSOURCE_ITEM* pEntry);
BOOLEAN T_ETHERNET_bSetNetSource(U32 eKind, U32 u32TempSlot, U32 u32UniqueId, U32 u32Col3, BOOLEAN bSave);
void T_ETHERNET_vSaveNetSource(U8 tab);
int T_ETHERNET_nGetSourceCount(int tab, BOOLEAN* pbThisUnit, U32* pu32UniqueId, U32* pu32Col3);
void T_ETHERNET_vSetDefaultTemp(U8 tab);
void T_ETHERNET_vSetDefaultGPS(void);
BOOLEAN T_ETHERNET_bSetDefaultLocalSource(U32 eKind, U32 u32Slot);
void T_ETHERNET_vUpdateTempCount(void);
void T_ETHERNET_vSetupLocalSonarSources(void);
void T_ETHERNET_vSetupLocalTempSources(void);
void T_ETHERNET_vSetupLocalGPSSources(void);
void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Index);
void T_ETHERNET_vRemoveAllNetSources(void);
void T_ETHERNET_vUpdateDisplayStrings(void);
ETH_ITEM_MATCH T_ETHERNET_eMatchRecords(const NETSOURCE_ITEM* pNew, const NETSOURCE_ITEM* pOld);
NETSOURCE_ITEM* T_ETHERNET_pCreateNMEA2kGPSSource(U32 eKind, const char* pcText, U32 u32DataId, U32 u32Index,
                                                  U32 u32UniqueId);
void T_ETHERNET_vHandleNMEA2kGPSName(BOOLEAN bSave, char acText[64]);

// The tab table as the defaults set it, and the lists emptied (start and factory reset).
void T_ETHERNET_vInitTabTable(void);
ETH_TAB_MENU_CTRL* T_ETHERNET_pTab(U32 tab);
NETSOURCE_MENU* T_ETHERNET_pList(U32 tab);
// Re-creates every tab's saved selection as a greyed, selected entry (the network was found).
void T_ETHERNET_vRestoreSavedSources(void);
// The info word of an entry as saved.
U32 T_ETHERNET_u32InfoWord(const NETSOURCE_ITEM* pEntry);
// Walks lists 0-8 in tab and list order under the lock.
void T_ETHERNET_vForEachSource(void (*pfVisit)(U32 tab, const NETSOURCE_ITEM* pEntry, void* pContext), void* pContext);

// The first-boot wait: deadlines armed by new sources of other units; served by the Ethernet
// task, which owns the timer. TRUE while a deadline is armed.
BOOLEAN T_ETHERNET_bFirstBootActive(void);
// One check of the deadlines (the timer's tick); FALSE when none is armed any more.
BOOLEAN T_ETHERNET_bFirstBootCheck(void);
void T_ETHERNET_vFirstBootStop(void);
U32 T_ETHERNET_u32FirstBootDeadline(U32 index);  // 0-3 sonar tabs, 4 GPS
U32 T_ETHERNET_u32NumTempTabs(void);
// A tab whose dialog offered no source: the dialog is raised again once one appears.
void T_ETHERNET_vSetNoSourceActive(U32 tab);

// The clock of the deadlines (tests).
void T_ETHERNET_vSetSourceClock(U32 (*pfClock)(void));
