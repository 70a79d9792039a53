// The process entry: reads the command line, brings the service layer up in its fixed
// order, starts the host board and hands the main thread to Main, which never returns.
#include <csignal>
#include <cstdio>

#include "app/host_board.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "core/service/options.h"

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
