#include "board/host/host_board.h"

#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "board/host/png_dump.h"
#include "board/host/screen_window.h"

void HOST_vStartBoard(void) {
  HOSTFS_vInit();
  FB_DEVICE_vStart();
  PNG_DUMP_vStart();
  SCREEN_WINDOW_vStart();
  HOSTCTL_vStart();
}
