// PC Connect ("PCCTASK", mailbox M_PCCOM, item "TPCC"): the service link with a PC program on
// the external data port (serial channel 2). A "#" at the start of a line on the free channel
// hands the channel to this task; the PC then sends "#", a command letter and, for some
// commands, a data line of up to 512 characters, ended by CR or LF. The unit answers "#ACK\n\r",
// "#NAK\n\r" or a data line "#...\r\n", and moves software images and navigation data with
// XMODEM-1K. While connected the unit shows the PC Connect screen and keys only click.
#pragma once

#include <cstddef>

#include "board/devices/h_backlight.h"
#include "board/util/u_xmodem.h"
#include "core/store/h_nvram.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 PCC_LINE_MAX = 512;
constexpr U32 PCC_ITEM_TEXT = 14;  // "XXXX0x%08X"
constexpr U32 PCC_WAYPOINT_LIMIT = 3000;
constexpr U32 PCC_ROUTE_LIMIT = 50;
constexpr U32 PCC_TRACK_LIMIT = 50;
constexpr U32 PCC_UPDATE_EXIT_STATUS = 30;
extern const char* const PCC_UPDATE_FILE;       // "/tmp/tolvin_update.bin"
extern const char* const PCC_UPDATE_NAME_FILE;  // "/tmp/up_fname.txt"

enum RX_STATE : U8 {
  RX_WAIT_HASH = 1,
  RX_WAIT_COMMAND = 2,
  RX_COLLECT_DATA = 3,
  RX_WAIT_END = 4,
};
enum PCC_UPDATE_STATE : U32 {
  PCC_UPDATE_NONE = 1,
  PCC_UPDATE_DOWNLOAD = 2,
  PCC_UPDATE_REFLASH = 3,
};
enum WHAT_2_KILL : U32 { KILL_NVR = 1, KILL_NAV = 2, KILL_ALL = 3 };

// A command handler: the data line (none for commands without data); FALSE ends the connection.
typedef BOOLEAN (*PC_FUNCTION)(U8* pData);
struct PCC_COMMAND {
  PC_FUNCTION pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};
extern const PCC_COMMAND s_tLookupCommand[23];

void T_PCC_vMain(void);
void T_PCC_vRestoreFactoryDefaults(void);
void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The task's steps, run by its entry, tests and the fuzz target: the start (publishes "TPCC",
// registers for channel 2), entering PC Connect mode, one mailbox message (freed here), the
// receiver over bytes (then the end-of-queue check), the receiver over the channel's queue.
void T_PCC_vStart(void);
void T_PCC_vEnterPCConnect(void);
void T_PCC_vHandleMessage(void* pMessage);
void T_PCC_vReceive(const U8* pBytes, size_t count);
void T_PCC_vReceiveQueue(void);
void T_PCC_vReset(void);
// State tests look at.
BOOLEAN T_PCC_bConnected(void);
PCC_UPDATE_STATE T_PCC_eUpdateState(void);
BOOLEAN T_PCC_bWarning(void);
U32 T_PCC_u32NewVersion(void);
// The backlight through the task's neighbours (the screen steps it while drawing).
void T_PCC_vSetBacklight(DISPLAY_BACKLIGHT level);

// The navigation store's PC-link stream (t_nav_data_pclink).
void T_NAV_DATA_vFillBufferInit(void);
U32 T_NAV_DATA_u32FillBufferSegment(U8* pBuffer, void* pParam);
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pBuffer, void* pParam);
void T_NAV_DATA_vSaveBufferInit(void);
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pBuffer, void* pParam);
void T_NAV_DATA_vSaveBufferFree(void);

// The item text of an id and value: the id's four characters, "0x", eight upper-case hex
// digits; pcOut holds at least 15 bytes.
void T_PCC_vItemText(FOURCHARID id, U32 u32Value, char* pcOut);
// Reads one item text of exactly 14 characters; FALSE for anything else.
BOOLEAN T_PCC_bParseItemText(const char* pcText, size_t length, FOURCHARID* pId, U32* pu32Value);
