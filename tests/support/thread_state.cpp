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

namespace {

// Calls look(state letter) for every thread called name; the number of them.
template <typename LOOK>
int s_forEachNamed(const std::string& name, LOOK look) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int found = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string folder = std::string("/proc/self/task/") + entry->d_name;
    std::string comm = s_read(folder + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm != name.substr(0, 15)) continue;
    found++;
    look(s_state(s_read(folder + "/stat")));
  }
  closedir(tasks);
  return found;
}

}  // namespace

bool TEST_bThreadAsleep(const std::string& name) {
  bool allAsleep = true;
  const int found = s_forEachNamed(name, [&allAsleep](char state) {
    if (state != 'S' && state != 'D') allAsleep = false;
  });
  return found > 0 && allAsleep;
}

int TEST_nThreadsNamed(const std::string& name) {
  return s_forEachNamed(name, [](char) {});
}

void TEST_vNameThread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }
