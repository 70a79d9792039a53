#include "app/host_board.h"

#include "board/host/await_verb.h"
#include "board/host/buzzer_dev.h"
#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "board/host/item_verb.h"
#include "board/host/mem_verb.h"
#include "board/host/keypad_dev.h"
#include "instruments/host/ais_ctl.h"
#include "chart/info/chartinfo_verb.h"
#include "accessories/host/vectro_verb.h"
#include "livemap/livemap_verb.h"
#include "gfx/view/view_verb.h"
#include "nav/host/navmgr_verb.h"
#include "net/host/net_ctl.h"
#include "net/t_ethernet_menu.h"
#include "ui/menu/menu_dump.h"
#include "unit/display/t_display_menu.h"
#include "fishing/t_biteplanner.h"
#include "nav/edit/t_nav_edit.h"
#include "ui/dialog/t_messagebox.h"
#include "net/host/sudp_ctl.h"
#include "net/host/net_link.h"
#include "board/host/paddle_dev.h"
#include "board/host/png_dump.h"
#include "board/host/screen_window.h"
#include "board/host/serial_pty.h"
#include "sonar/frontend/sonar_dev.h"
#include "board/host/i2c_dev.h"
#include "board/host/sd_slots.h"
#include "board/host/std_fds.h"
#include "board/host/sysfs_files.h"

namespace {

// The question a person has to answer now: the network's own, else the front message box while
// it holds the keys (its statement as the first sentence).
BOOLEAN s_bShownQuestion(std::string* pFirst, std::string* pSecond) {
  if (T_ETHERNET_bShownQuestion(pFirst, pSecond)) return TRUE;
  pSecond->clear();
  return T_MESSAGEBOX_bShownQuestion(pFirst);
}

}  // namespace

void HOST_vStartBoard(void) {
  // First, so that scripts can wait for anything the board's start logs.
  AWAIT_VERB_vStart();
  HOSTFS_vInit();
  FB_DEVICE_vStart();
  PNG_DUMP_vStart();
  SCREEN_WINDOW_vStart();
  // Standard descriptors were filled at process start already; this also keeps that guard
  // linked in. The devices come before the control reader, so that a script's first line
  // finds the "paddle" verb.
  HOST_STDFDS_vGuard();
  SYSFS_FILES_vStart();
  BUZZER_DEV_vStart();
  PADDLE_DEV_vStart();
  I2C_DEV_vStart();
  SONAR_DEV_vStart();
  SERIAL_PTY_vStart();
  SD_SLOTS_vStart();
  KEYPAD_DEV_vStart();
  ITEM_VERB_vStart();
  VIEW_VERB_vStart();
  MEM_VERB_vStart();
  NET_CTL_vStart();
  AIS_CTL_vStart();
  CHARTINFO_VERB_vStart();
  VECTRO_VERB_vStart();
  LIVEMAP_VERB_vStart();
  NAVMGR_VERB_vStart();
  MENU_DUMP_vSetQuestion(s_bShownQuestion);
  // Screens that hold the keys without being menus of the menu task; the POWER key's menu first,
  // as it takes the keys ahead of every other.
  MENU_DUMP_bAddScreen(T_DISPLAY_bShownScreen);
  MENU_DUMP_bAddScreen(T_NAV_EDIT_bShownScreen);
  MENU_DUMP_bAddScreen(T_BITEPLANNER_bShownScreen);
  // The data manager last: the dialogs it opens stand in front of it.
  MENU_DUMP_bAddScreen(NAVMGR_VERB_bShownScreen);
  MENU_DUMP_vStart();
  SUDP_CTL_vStart();
  NET_LINK_vStart();
  HOSTCTL_vStart();
}
