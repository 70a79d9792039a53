// What the start-up task uses of its neighbours that have no header of their own yet: the
// layer registration of the view task, the key registration of the keyboard task, the menu
// registrations, the text set-up, the transducer detector and the IP-address editor, with
// their types, under their final names and signatures.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/text/g_truetype.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// ---- The view task's layer list: gfx/view/u_view.h

// ---- The keyboard task's key registrations

#include "ui/keys/u_keyboard.h"

// Restores the factory settings: "SDBV" TRUE, "SBAK" 10, CMD_ID_RESET_POS to every task
// mailbox but the keyboard task's, "SRDF" TRUE, "SCDW" and "SCIW" FALSE, the good click.
void T_KEYBOARD_vRestoreFactoryDefaults(void);

// ---- The menu task's registrations: ui/menu/u_menu.h; the opening of the quick menu: ui/menu/t_menu.h

// ---- Text

void U_FONTS_vSelectFontSet(U32 u32Language);

// ---- Transducer, instrument readouts, IP-address editor

// Initialises the sonar front end; TRUE when a transducer is connected. The command-line option
// "fake_transducer" reports one as connected.
BOOLEAN S_DETECT_bTransducerConnected(void);
// The instrument readouts drawn over the self-test view.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// The IP-address editor: unit/startup/t_startup_edit.h (below).

// ---- Network address and base map, shown by the system status view

// The MAC and address texts: unit/startup/t_startup_edit.h; the address queries of the Ethernet task
// (declared with the rest of them in net/t_ethernet_address.h).
#include "unit/startup/t_startup_edit.h"
// TRUE when "SIPD" exists, is valid and TRUE (address by DHCP).
BOOLEAN T_ETHERNET_bIsDynamic(void);
// TRUE when the Ethernet interface is running and has an IPv4 address.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The unit's address as dotted decimal text (16 bytes); FALSE when it has none.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress);

// The build-number text of the internal vector base map, or null.
const char* U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(void);
// The data version number of the vector base-map file in the folder; 0 when missing or invalid.
U32 U_CHART_GENERIC_u32GetRavickDataVersionNumber(const char* pcPath);

// ---- The internal flash's state: unit/cards/u_movinand.h
