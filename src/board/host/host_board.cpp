#include "board/host/host_board.h"

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"

void HOST_vStartBoard(void) {
  HOSTFS_vInit();
  HOSTCTL_vStart();
}
