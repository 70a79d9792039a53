// The GPS talker of the live-chart runs.
#include "support/livemap_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/child_process.h"

pid_t LIVE_StartGps(const std::string& board, double lat, double lon) {
  const std::string unit = TEST_UnitBinary();
  const std::string tool = unit.substr(0, unit.rfind('/') + 1) + "tools/aistalk";
  const std::string scene = board + ".gps.scene";
  // The temporary stream closes at the end of this statement, so the scene is complete on disk
  // before the fork.
  std::ofstream(scene) << "own " << lat << "," << lon << " sog=0 cog=0\n";
  const std::string gps = board + "/host/ttyO1", out = board + ".gps.out";
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The death signal covers only a parent that ends after this call; a changed parent id shows
  // that it ended before, and the child leaves at once.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  execl(tool.c_str(), tool.c_str(), "--gps", gps.c_str(), "--seconds", "1200", scene.c_str(),
        static_cast<char*>(nullptr));
  _exit(127);
}

LiveGps::~LiveGps() {
  // A pid of 0 or -1 would make kill address a whole group of processes.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}
