// The command line's debug switches.
#include "core/service/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/service/l_task.h"

// Command-line words are turned into the global switches that the rest of the program reads. Each
// word is looked up whole in s_options, whose kind tells whether the next word is its argument,
// and a matching branch then stores the value. Words apply from left to right: "task_flush
// task_add 3,5" disables every task and then enables 3 and 5 again. Parsing stops at the first
// error and keeps what earlier words set; OPTIONS_vReset restores the defaults.
S64 quit_seconds = 0;
S32 opt_fakekey = -1;
S32 debug_seconds = 0;
S64 opt_sleeper = 0;
BOOLEAN opt_fake_transducer = FALSE;
BOOLEAN opt_nolog = FALSE;
BOOLEAN opt_noadc = FALSE;
BOOLEAN opt_fsync = FALSE;
BOOLEAN opt_nodisclaimer = FALSE;
BOOLEAN opt_notone = FALSE;
const char model_string[] = "Tolvin 1024";

namespace {

// Only OPT_FLAG stands alone; the other two kinds both consume the next word.
enum OPTION_KIND { OPT_FLAG, OPT_NUMBER, OPT_TASK_LIST };

struct OPTION {
  const char* word;
  OPTION_KIND kind;
};

// A word added here also needs a branch in OPTIONS_bParse, otherwise it is accepted without
// effect.
constexpr OPTION s_options[] = {
    {"task_flush", OPT_FLAG},      {"task_add", OPT_TASK_LIST},    {"task_rem", OPT_TASK_LIST},
    {"quit_sec", OPT_NUMBER},      {"fake_key", OPT_NUMBER},       {"debug_sec", OPT_NUMBER},
    {"sleeper", OPT_NUMBER},       {"fake_transducer", OPT_FLAG},  {"no_log", OPT_FLAG},
    {"no_adc", OPT_FLAG},          {"fsync", OPT_FLAG},            {"nodisclaimer", OPT_FLAG},
    {"notone", OPT_FLAG},
};

// Numbers read as the unit always did: base 10, text that is not a number reads as 0.
long s_number(const char* text) { return strtol(text, nullptr, 10); }

// A task id of a comma list: a decimal number 1..71 and nothing else.
bool s_taskId(const char* text, int* id) {
  // strtol sets errno on overflow but does not clear it on success, so an old error would reject a
  // good id.
  errno = 0;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > ntasks) return false;
  *id = static_cast<int>(value);
  return true;
}

// Applies a comma list to task_disabled; all elements are checked before any is applied.
bool s_applyTaskList(const char* list, BOOLEAN disable, char* error, size_t errorSize) {
  char copy[1024];
  if (strlen(list) >= sizeof copy) {
    snprintf(error, errorSize, "invalid argument %.200s", list);
    return false;
  }
  strcpy(copy, list);
  // Repeated ids are stored, not merged. There is room for four times the number of tasks, and one
  // element more is refused.
  int ids[ntasks * 4];
  int count = 0;
  char* save = nullptr;
  // strtok_r writes into its text, hence the copy. It skips empty elements, so "3,,5" yields 3 and
  // 5.
  for (char* element = strtok_r(copy, ",", &save); element != nullptr; element = strtok_r(nullptr, ",", &save)) {
    int id = 0;
    if (!s_taskId(element, &id) || count >= static_cast<int>(sizeof ids / sizeof ids[0])) {
      snprintf(error, errorSize, "invalid argument %.200s", element);
      return false;
    }
    ids[count++] = id;
  }
  // Ids count from 1 and the flags from 0: id 3 sets task_disabled[2].
  for (int i = 0; i < count; i++) task_disabled[ids[i] - 1] = disable;
  return true;
}

}  // namespace

void OPTIONS_vReset(void) {
  for (BOOLEAN& flag : task_disabled) flag = FALSE;
  quit_seconds = 0;
  opt_fakekey = -1;
  debug_seconds = 0;
  opt_sleeper = 0;
  opt_fake_transducer = opt_nolog = opt_noadc = opt_fsync = opt_nodisclaimer = opt_notone = FALSE;
}

BOOLEAN OPTIONS_bParse(int argc, char* argv[], char* error, size_t errorSize) {
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    const OPTION* option = nullptr;
    for (const OPTION& o : s_options) {
      if (strcmp(o.word, word) == 0) option = &o;
    }
    if (option == nullptr) {
      snprintf(error, errorSize, "invalid argument %.200s", word);
      return FALSE;
    }
    const char* argument = nullptr;
    if (option->kind != OPT_FLAG) {
      if (i + 1 >= argc) {
        snprintf(error, errorSize, "specifier required for argument %.200s", word);
        return FALSE;
      }
      // The next word is taken whatever it says: "quit_sec no_log" sets quit_seconds to 0 and
      // leaves opt_nolog unchanged.
      argument = argv[++i];
    }
    if (strcmp(word, "task_flush") == 0) {
      for (BOOLEAN& flag : task_disabled) flag = TRUE;
    } else if (strcmp(word, "task_add") == 0 || strcmp(word, "task_rem") == 0) {
      if (!s_applyTaskList(argument, strcmp(word, "task_rem") == 0, error, errorSize)) return FALSE;
    } else if (strcmp(word, "quit_sec") == 0) {
      // Widened before the multiplication; quit_sec 90 is stored as 90000 milliseconds.
      quit_seconds = static_cast<S64>(s_number(argument)) * 1000;
    } else if (strcmp(word, "fake_key") == 0) {
      opt_fakekey = static_cast<S32>(s_number(argument));
    } else if (strcmp(word, "debug_sec") == 0) {
      debug_seconds = static_cast<S32>(s_number(argument));
    } else if (strcmp(word, "sleeper") == 0) {
      // The word gives milliseconds and the switch holds microseconds: 20 becomes 20000.
      opt_sleeper = static_cast<S64>(s_number(argument)) * 1000;
    } else if (strcmp(word, "fake_transducer") == 0) {
      opt_fake_transducer = TRUE;
    } else if (strcmp(word, "no_log") == 0) {
      opt_nolog = TRUE;
    } else if (strcmp(word, "no_adc") == 0) {
      opt_noadc = TRUE;
    } else if (strcmp(word, "fsync") == 0) {
      opt_fsync = TRUE;
    } else if (strcmp(word, "nodisclaimer") == 0) {
      opt_nodisclaimer = TRUE;
    } else if (strcmp(word, "notone") == 0) {
      opt_notone = TRUE;
    }
  }
  return TRUE;
}
