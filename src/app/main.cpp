// The process entry: reads the command line, brings the service layer up in its fixed
// order, starts the host board and hands the main thread to Main, which never returns.
#include <csignal>
#include <cstdio>

#include "board/host/host_board.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/log_me.h"
#include "core/main_start.h"
#include "core/options.h"

int main(int argc, char* argv[]) {
  signal(SIGPIPE, SIG_IGN);
  log_me("%s start", model_string);

  char error[256];
  if (!OPTIONS_bParse(argc, argv, error, sizeof error)) lm_bail_out("%s", error);

  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();

  HOST_vStartBoard();
  Main();
  log_me("main exited");
  return 0;
}
