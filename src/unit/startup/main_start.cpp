// The system start on the main thread, the start orders of the unit's tasks, the mailbox
// wake-up bindings and the current language.
#include "unit/startup/main_start.h"

#include <cstdlib>
#include <ctime>

#include "board/util/u_convert.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "engine/gr/gr_context.h"
#include "engine/gr/gr_fonts.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"

// Neighbours of the platform set-up (the SD driver, the chart cache, the chart engine's patterns,
// the image toolkit), declared here.
void DD_SD_vInit(void);
void U_CHART_CACHE_vInit(void);
ERRORCODE plt_InstallPatternsAndBitmaps(void);
void T_CHART_3D_vInitImageToolkit(void);

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

namespace {

// Where the icon palette and the chart engine's palette begin in the colour table.
constexpr U32 ICON_PALETTE_START = 80;
// The chart engine gets the colour table from here to its end, 256 - 148 = 108 entries, so moving
// this start also changes the length passed on.
constexpr U32 ENGINE_PALETTE_START = 148;

// The engine's six fonts, in font slots 0 to 5.
constexpr int ENGINE_FONT_COUNT = 6;
// Static storage keeps the addresses handed to gr_AddFont valid for the whole run.
FONT s_engineFonts[ENGINE_FONT_COUNT];
// The position in this table is the font slot: filler 0 fills s_engineFonts[0], which is added as
// font index 0. Reordering the rows changes which font an index selects.
SINT (*const s_engineFontFillers[ENGINE_FONT_COUNT])(FONT*) = {
    fnt_INIT_Vendor06x09,       fnt_INIT_Vendor06x11,       fnt_INIT_Vendor09x15,
    fnt_INIT_Vendor12x17_OldEy, fnt_INIT_Vendor12x21_OldEy, fnt_INIT_Vendor18x29_OldEy,
};

std::atomic<ERC (*)(TASK)> s_pfnStartHook{nullptr};

// Both start loops in Main go through here, so a hook sees the early and the late tasks alike.
// Main ignores the returned code, and a task that fails to start does not stop the sequence.
ERC s_ercStart(TASK id) {
  ERC (*hook)(TASK) = s_pfnStartHook.load();
  return hook != nullptr ? hook(id) : L_TASK_Start(id);
}

}  // namespace

void Main(void) {
  // The data store comes first because the tasks started below publish and look up their items in
  // it.
  H_DATABASE_vInit();
  srand(static_cast<unsigned>(time(nullptr)));
  H_PLATFORM_vSetup();
  // The bindings are made before the first task starts, so that a message sent early already has a
  // semaphore to wake its receiver.
  MAIN_vBindMailboxes();
  U_CONVERT_vInitialiseConversionUtility();
  LS_sync_vInit();
  for (TASK task : MAIN_EARLY_TASKS) s_ercStart(task);
  // Polled in 1 ms steps: a busier poll only keeps a core spinning for nothing.
  while (!bStartupTaskInitialized.load()) L_CLOCK_Sleep(1);
  // Reached only after the start-up task has set its flag. If the flag never came, Main would stay
  // in the poll above and none of these tasks would run.
  for (TASK task : MAIN_LATE_TASKS) s_ercStart(task);
  // Main must not return, so the thread sleeps an hour at a time (3600 * 1000 ms) for the rest of
  // the run.
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}

void H_PLATFORM_vSetup(void) {
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[ICON_PALETTE_START]);
  DD_SD_vInit();
  U_CHART_CACHE_vInit();
  gr_SetColorPalette(&gCOLOR_pcolColorTable[ENGINE_PALETTE_START], 256 - ENGINE_PALETTE_START);
  // Each font structure is filled before it is added, since gr_AddFont takes a pointer to it.
  for (int slot = 0; slot < ENGINE_FONT_COUNT; slot++) {
    s_engineFontFillers[slot](&s_engineFonts[slot]);
    gr_AddFont(&s_engineFonts[slot], static_cast<FONTINDEX>(slot));
  }
  plt_InstallPatternsAndBitmaps();
  T_CHART_3D_vInitImageToolkit();
}

void MAIN_vBindMailboxes(void) {
  for (const MBOX_SEMA_BINDING& binding : MAIN_MBOX_BINDINGS) L_MBOX_DefineSema(binding.mbox, binding.sema);
}

// Takes effect for starts made after the call, so it has to be set before Main runs. The tasks
// started by T_STARTUP_vInit do not pass through this hook.
void MAIN_vSetStartHook(ERC (*pfnStart)(TASK id)) { s_pfnStartHook.store(pfnStart); }

// The order is the start order. The sizes of this and the following tables are fixed in the
// header: too many rows fail to compile, but a missing row is silently filled with zero, so rows
// and count must change together.
const TASK MAIN_EARLY_TASKS[MAIN_EARLY_TASK_COUNT] = {TASK_UARTTASK, TASK_STARTTASK};

// T_STARTUP_vInit starts these seven with separate calls in the same order, because it waits for
// some of them in between. A change here does not alter that sequence.
const TASK STARTUP_TASKS[STARTUP_TASK_COUNT] = {
    TASK_DISPTASK, TASK_VIEWTASK, TASK_ADCTASK, TASK_VIEWKEYTASK, TASK_NVRTASK, TASK_KBDTASK, TASK_MENUTASK,
};

// None of these may be needed by T_STARTUP_vInit while it runs, because they start only once the
// start-up task has reported itself ready. A task it has to wait for belongs in the start-up
// sequence instead.
const TASK MAIN_LATE_TASKS[MAIN_LATE_TASK_COUNT] = {
    TASK_INLINETESTTASK,  TASK_ETHERNETTASK,      TASK_FCIDSERVERTASK,      TASK_SLPDTASK,
    TASK_SLPCLIENTTASK,   TASK_GMSGTASK,          TASK_GMSGSOCKETTASK,      TASK_GMSGTESTTASK,
    TASK_SUDPIN,          TASK_SUDPOUT,           TASK_VECTROTASK,          TASK_VECTROREMOTETASK,
    TASK_SOUNDMESHLIVETASK, TASK_BITEPLANNERTASK, TASK_MAPWRIGHTTASK,       TASK_TONETASK,
    TASK_INFOTASK,        TASK_ACCTASK,           TASK_MESSAGEBOXTASK,      TASK_SPEEDTASK,
    TASK_MMCTASK,         TASK_CHARTTASK,         TASK_CHART3DTASK,         TASK_HTMLTASK,
    TASK_NAVTASK,         TASK_CHARTINFOTASK,     TASK_NMEATASK,            TASK_ALARMTASK,
    TASK_BATTTASK,        TASK_PCCTASK,           TASK_WTEMPTASK,           TASK_BUTTONTASK,
    TASK_PINGTASK,        TASK_PINGRECORDREADTASK, TASK_NETPINGRECEIVETASK, TASK_PROCESSTASK,
    TASK_HISTORYTASK,     TASK_RADARTASK,         TASK_RADARDATATASK,       TASK_RADARSERVERTASK,
    TASK_RADARCLIENTTASK, TASK_CHIRPRADARSERVERTASK, TASK_ETHBCASTTASK,     TASK_ETHUPDATERTASK,
    TASK_BTREMOTETASK,    TASK_BTNCTASK,          TASK_BRASKNETWORKTASK,
};

// Each row ties one mailbox to its own semaphore, and no semaphore appears twice, so a wake-up
// points to a single mailbox. The names do not always match: M_CHART_SELECT uses
// SEMA_MBOX_MAPWRIGHT, and M_PCCOM uses SEMA_MBOX_PCC.
const MBOX_SEMA_BINDING MAIN_MBOX_BINDINGS[MAIN_MBOX_BINDING_COUNT] = {
    {M_COM1A, SEMA_MBOX_COM1A},
    {M_DUMMY, SEMA_MBOX_DUMMY},
    {M_DISPLAY, SEMA_MBOX_DISPLAY},
    {M_VIEW, SEMA_MBOX_VIEW},
    {M_VIEWKEY, SEMA_MBOX_VIEWKEY},
    {M_KEYB, SEMA_MBOX_KEYB},
    {M_ADC, SEMA_MBOX_ADC},
    {M_SPEED, SEMA_MBOX_SPEED},
    {M_PROCESS, SEMA_MBOX_PROCESS},
    {M_HISTORY, SEMA_MBOX_HISTORY},
    {M_PING, SEMA_MBOX_PING},
    {M_MENU, SEMA_MBOX_MENU},
    {M_INFO, SEMA_MBOX_INFO},
    {M_CHART, SEMA_MBOX_CHART},
    {M_NAV, SEMA_MBOX_NAV},
    {M_NVRAM, SEMA_MBOX_NVRAM},
    {M_STARTUP, SEMA_MBOX_STARTUP},
    {M_TONE, SEMA_MBOX_TONE},
    {M_NMEA, SEMA_MBOX_NMEA},
    {M_ALARM, SEMA_MBOX_ALARM},
    {M_PCCOM, SEMA_MBOX_PCC},
    {M_BAROMETER, SEMA_MBOX_BAR},
    {M_WTEMP, SEMA_MBOX_WTEMP},
    {M_BATTERY, SEMA_MBOX_BATT},
    {M_INLINETEST, SEMA_MBOX_INLINETEST},
    {M_ACCESSORY, SEMA_MBOX_ACC},
    {M_ACC_COMM, SEMA_MBOX_ACC_COMM},
    {M_MMC, SEMA_MBOX_MMC},
    {M_BUTTON, SEMA_MBOX_BUTTON},
    {M_CHART_INFO, SEMA_MBOX_CHART_INFO},
    {M_3D_HISTORY, SEMA_MBOX_3D_HISTORY},
    {M_3D_PROCESS, SEMA_MBOX_3D_PROCESS},
    {M_3D_RENDER, SEMA_MBOX_3D_RENDER},
    {M_DEVELOPMENT, SEMA_MBOX_DEVELOPMENT},
    {M_BATHYMETRY, SEMA_MBOX_BATHYMETRY},
    {M_CHART3D, SEMA_MBOX_CHART3D},
    {M_HTML, SEMA_MBOX_HTML},
    {M_ETHERNET, SEMA_MBOX_ETHERNET},
    {M_FCIDSERVER, SEMA_MBOX_FCIDSERVER},
    {M_SOUND, SEMA_MBOX_SOUND},
    {M_GMSG, SEMA_MBOX_GMSG},
    {M_GMSG_TEST, SEMA_MBOX_GMSG_TEST},
    {M_SUDPIN, SEMA_MBOX_SUDPIN},
    {M_SUDPOUT, SEMA_MBOX_SUDPOUT},
    {M_ETHUPDATE, SEMA_MBOX_ETH_UPDATER},
    {M_SLPD, SEMA_MBOX_SLPD},
    {M_SLPCLIENT, SEMA_MBOX_SLPCLIENT},
    {M_RADAR, SEMA_MBOX_RADAR},
    {M_RADAR_DATA, SEMA_MBOX_RADAR_DATA},
    {M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER},
    {M_RADAR_SERVER_TCP, SEMA_MBOX_RADAR_SERVER_TCP},
    {M_RADAR_CLIENT, SEMA_MBOX_RADAR_CLIENT},
    {M_CHIRP_RADAR_SERVER, SEMA_MBOX_CHIRP_RADAR_SERVER},
    {M_DATA_CHIRP_RADAR_SERVER, SEMA_DATA_CHIRP_RADAR_SERVER},
    {M_SYSTIME_EDIT, SEMA_MBOX_SYSTIME_EDIT},
    {M_NETPING, SEMA_MBOX_NETPING_RECEIVE},
    {M_MESSAGEBOX, SEMA_MBOX_MESSAGEBOX},
    {M_BT_REMOTE, SEMA_MBOX_BTREMOTE},
    {M_BTNC, SEMA_MBOX_BTNC},
    {M_BRASK_NETWORKING, SEMA_MBOX_BRASK_NETWORKING},
    {M_SOUNDMESH_LIVE, SEMA_MBOX_SOUNDMESHLIVE},
    {M_BITEPLANNER, SEMA_MBOX_BITEPLANNER},
    {M_VECTRO_REMOTE, SEMA_MBOX_VECTRO_REMOTE},
    {M_CHART_SELECT, SEMA_MBOX_MAPWRIGHT},
};
