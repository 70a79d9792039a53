// The command line: words, arguments and the task switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/service/l_task.h"
#include "core/service/options.h"

namespace {

// Runs command lines through OPTIONS_bParse and checks the option globals, the task switches and
// the error text it leaves. Each test calls s_parse, which resets the options before parsing, and
// then reads the globals directly or through s_enabledTasks. Those globals belong to the latest
// call, so a test has to check them before it parses again.
struct Parsed {
  bool ok;
  std::string error;
};

// The words come by value because argv needs writable char pointers, and w.data() points into
// these copies, which live until the return. argv[0] stands for the program name.
Parsed s_parse(std::vector<std::string> words) {
  OPTIONS_vReset();
  std::vector<char*> argv{const_cast<char*>("tolvin")};
  for (std::string& w : words) argv.push_back(w.data());
  char error[256] = "";
  bool ok = OPTIONS_bParse(static_cast<int>(argv.size()), argv.data(), error, sizeof error);
  return {ok, error};
}

// Ids start at 1 and task_disabled at 0, so task 18 is read from task_disabled[17].
std::vector<int> s_enabledTasks(void) {
  std::vector<int> ids;
  for (int id = 1; id <= ntasks; id++) {
    if (!task_disabled[id - 1]) ids.push_back(id);
  }
  return ids;
}

TEST(Options, NoArgumentsLeavesEverythingOnAndOff) {
  ASSERT_TRUE(s_parse({}).ok);
  EXPECT_EQ(s_enabledTasks().size(), 71u);
  EXPECT_EQ(quit_seconds, 0);
  EXPECT_EQ(debug_seconds, 0);
  EXPECT_EQ(opt_fakekey, -1);
  EXPECT_FALSE(opt_nolog);
}

TEST(Options, TaskSwitchesApplyLeftToRight) {
  ASSERT_TRUE(s_parse({"task_flush"}).ok);
  EXPECT_TRUE(s_enabledTasks().empty());

  ASSERT_TRUE(s_parse({"task_flush", "task_add", "2,18"}).ok);
  EXPECT_EQ(s_enabledTasks(), (std::vector<int>{2, 18}));

  // Two tasks go off and one comes back: 71 - 2 + 1 = 70 stay on.
  ASSERT_TRUE(s_parse({"task_rem", "5,13", "task_add", "13"}).ok);
  EXPECT_TRUE(task_disabled[5 - 1]);
  EXPECT_FALSE(task_disabled[13 - 1]);
  EXPECT_EQ(s_enabledTasks().size(), 70u);

  ASSERT_TRUE(s_parse({"task_flush", "task_add", ","}).ok);
  EXPECT_TRUE(s_enabledTasks().empty());
}

TEST(Options, NumbersAndFlags) {
  ASSERT_TRUE(s_parse({"quit_sec", "60", "sleeper", "5", "fake_key", "7", "debug_sec", "3"}).ok);
  // quit_sec and sleeper are stored in milliseconds, so 60 becomes 60000, while debug_sec keeps
  // its 3.
  EXPECT_EQ(quit_seconds, 60000);
  EXPECT_EQ(opt_sleeper, 5000);
  EXPECT_EQ(opt_fakekey, 7);
  EXPECT_EQ(debug_seconds, 3);

  ASSERT_TRUE(s_parse({"fake_transducer", "no_log", "no_adc", "fsync", "nodisclaimer", "notone"}).ok);
  EXPECT_TRUE(opt_fake_transducer && opt_nolog && opt_noadc && opt_fsync && opt_nodisclaimer && opt_notone);

  // A word that takes an argument consumes the next one whatever it looks like.
  ASSERT_TRUE(s_parse({"quit_sec", "no_log"}).ok);
  EXPECT_EQ(quit_seconds, 0);
  EXPECT_FALSE(opt_nolog);
}

TEST(Options, BadWordsAreRefusedWithTheirMessage) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"-h"}, "invalid argument -h"},
      {{"quit_sec"}, "specifier required for argument quit_sec"},
      {{"no_log", "task_add"}, "specifier required for argument task_add"},
      {{"task_add", "0"}, "invalid argument 0"},
      {{"task_rem", "72"}, "invalid argument 72"},
      {{"task_add", "5,x"}, "invalid argument x"},
      {{"task_add", "5,3x"}, "invalid argument 3x"},
      {{"task_add", "-1"}, "invalid argument -1"},
  };
  // For a bad list the message names the failing element alone: 5,3x gives 3x.
  for (const Case& c : cases) {
    Parsed p = s_parse(c.words);
    EXPECT_FALSE(p.ok) << c.message;
    EXPECT_EQ(p.error, c.message);
  }
  // A refused list changes nothing, not even its good elements.
  s_parse({"task_rem", "5,x"});
  EXPECT_FALSE(task_disabled[5 - 1]);
}

}  // namespace
