// The chart-info task ("CHARTINFOTASK", mailbox 33): the "Chart Info" and "Port Info" menus of
// the chart views, the nearest port, tide station, current station and target vessel, and every
// slow chart-information lookup, run outside the view and navigation threads. Other threads only
// post requests.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "gfx/text/u_wstring.h"

enum INFO_MENU_SELECTION : U32 {
  INFO_MENU_NEAREST_PORT = 0,
  INFO_MENU_NEAREST_TIDE = 1,
  INFO_MENU_NEAREST_CURRENT = 2,
  INFO_MENU_NEAREST_VESSEL = 3,
};
enum PORT_INFO_MENU_SELECTION : U32 {
  PORT_INFO_MENU_INFO = 0,
  PORT_INFO_MENU_PILOT_BOOK = 1,
  PORT_INFO_MENU_PANORAMIC_PHOTO = 2,
};
enum INFO_REQUEST_TYPE : U32 {
  INFO_REQUEST_INFO = 0,
  INFO_REQUEST_PILOT_BOOK = 1,
  INFO_REQUEST_PANORAMIC_PHOTO = 2,
};

struct MSG_CHART_INFO_MENU {
  GENERIC_MESSAGE header;
  INFO_MENU_SELECTION selection;
};
struct MSG_PORT_INFO_MENU {
  GENERIC_MESSAGE header;
  PORT_INFO_MENU_SELECTION selection;
};
struct MSG_CHART_INFO_REQUEST {
  GENERIC_MESSAGE header;
  POINT ptMM;          // Mercator metres
  POSITION pos;        // degrees
  INFO_REQUEST_TYPE request_type;
  BOOLEAN bIsPortPos;  // photo requests: a port position rather than a photo point
  U32 u32Generation;   // the window's opening the request was made for
};

void T_CHART_INFO_vMain(void);
// The task's steps, run by its entry and by tests: the start before the loop, one message.
void T_CHART_INFO_vStart(void);
void T_CHART_INFO_vHandleMessage(void* pMessage);

// Menu callbacks: each posts its selection to the task.
void T_CHART_INFO_vChartInfoNearestPort(void);
void T_CHART_INFO_vChartInfoNearestTide(void);
void T_CHART_INFO_vChartInfoNearestCurrent(void);
void T_CHART_INFO_vChartInfoNearestTargetVessel(void);
void T_CHART_INFO_vPortInfoInfo(void);
void T_CHART_INFO_vPortInfoPilotBook(void);
void T_CHART_INFO_vPortInfoPanoramicPhoto(void);
void T_CHART_INFO_vAddNearestTargetVessel(void);
// The texts the "Chart Info" menu and its entries are registered under. The menu task knows a
// menu and its entries by these very tables, so whoever opens the menu names them with these.
struct T_CHART_INFO_MENU_TEXTS {
  DB_TEXT_TABLE pMenu;
  DB_TEXT_TABLE pBiteplanner;
  DB_TEXT_TABLE pNearestPort;
  DB_TEXT_TABLE pNearestTide;
  DB_TEXT_TABLE pNearestCurrent;
  DB_TEXT_TABLE pNearestVessel;
};
const T_CHART_INFO_MENU_TEXTS& T_CHART_INFO_MenuTexts(void);

void T_CHART_INFO_vRequest(POINT* pptMM, POSITION* ppos);
// The vector base map's request at the boat: the point is made from the position.
void T_CHART_INFO_vRequest(POSITION* ppos);
void T_CHART_INFO_vRequestPilotBook(POINT* pptMM, POSITION* ppos);
void T_CHART_INFO_vRequestPanoramicPhoto(POINT* pptMM, POSITION* ppos, BOOLEAN bIsPortPos);
// The info key (or a nearest port) at a navigation-frame point.
void T_CHART_INFO_vHandlePortInfoMenu(POINT* pptMM, POSITION* ppos);
BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(POINT* pptMM);

// The chart frame is the navigation frame shifted by "SCON" (x) and "SCOT" (y): x wrapped by
// 40,076,600 m outside +-20,038,300, y clamped to +-15,433,198. Back: x wrapped, y unclamped.
void T_CHART_INFO_vToChartFrame(const POINT* pNav, POINT* pChart);
void T_CHART_INFO_vToNavigationFrame(const POINT* pChart, POINT* pNav);

// The "Port Info" menu's entries as last offered (tests).
U8 T_CHART_INFO_u8PortMenuEntries(DB_TEXT_TABLE* pEntries, U8 u8Max);
