// The "Network Source Setup" panel of the Ethernet menu layer: a row of tabs (the status tab
// and one per source kind that has sources) over the table of the chosen tab's sources (name,
// model, channel, beams or fix, a check box on the selected one), or the status table of every
// tab's selection. Opening and the tab set run on the callers' threads, the drawing on the view
// task's; all under RES_NET_DIALOG.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

constexpr U32 ETH_LINE_BYTES = 62;  // a display line of a table cell, terminator included

void T_ETHERNET_vNetworkSourceSetup(void);
// The tabs of a source kind after its list changed (NET_SOURCE_TYPE).
void T_ETHERNET_vUpdateNetworkSourceTabs(U32 eKind);

// The draw callback of the Ethernet menu layer while the panel is open.
void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_ETHERNET_vDrawNetSourceTableItems(BITMAP* pBitmap);
void T_ETHERNET_vDrawTmpTableItems(BITMAP* pBitmap);
void T_ETHERNET_vDrawGpsTableItems(BITMAP* pBitmap);
void T_ETHERNET_vDrawHighlight(BITMAP* pBitmap);

// A text split at the space nearest its middle into two lines of at most ETH_LINE_BYTES - 1
// bytes (8-bit text) or ETH_LINE_BYTES / 2 - 1 characters (16-bit big-endian text); without a
// suitable space line 1 is the whole text and line 2 empty. Both lines are terminated.
void T_ETHERNET_vBreakASCIIStringInTwo(const char* pcText, char acLine1[ETH_LINE_BYTES], char acLine2[ETH_LINE_BYTES]);
void T_ETHERNET_vBreakUNICODEStringInTwo(const char* pcText, char acLine1[ETH_LINE_BYTES],
                                        char acLine2[ETH_LINE_BYTES]);

// The panel's geometry as the last frame left it (tests and the host view).
struct ETH_SETUP_LAYOUT {
  S32 s32X0;           // the panel's left edge
  S32 s32AnchorY;      // the panel's bottom edge
  S32 s32Height;       // without the title bar
  S32 as32Sonar[3];    // right edges of the first three sonar columns
  S32 as32Tmp[2];
  S32 as32Gps[4];
  BOOLEAN bScroll;
};
ETH_SETUP_LAYOUT T_ETHERNET_sSetupLayout(void);
// Column edges back to their first widths (tests).
void T_ETHERNET_vResetSetupLayout(void);
