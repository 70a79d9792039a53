#include "support/thread_state.h"

#include <dirent.h>
#include <pthread.h>

#include <fstream>
#include <sstream>

namespace {

std::string s_read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The state letter of /proc/self/task/<tid>/stat: "tid (name) S ..."; the name may hold
// blanks and parentheses, the state follows the last ')'.
char s_state(const std::string& stat) {
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  return stat[close + 2];
}

}  // namespace

bool TEST_bThreadAsleep(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int found = 0;
  bool allAsleep = true;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string folder = std::string("/proc/self/task/") + entry->d_name;
    std::string comm = s_read(folder + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm != name.substr(0, 15)) continue;
    found++;
    const char state = s_state(s_read(folder + "/stat"));
    if (state != 'S' && state != 'D') allAsleep = false;
  }
  closedir(tasks);
  return found > 0 && allAsleep;
}

void TEST_vNameThread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }
