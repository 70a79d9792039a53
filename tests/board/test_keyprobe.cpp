// build/tools/keyprobe on a fresh board folder driven by a host script: the events of the key
// layer as the keyboard task will poll them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

struct LINE {
  long ms;
  std::string key, state;
  unsigned count;
  std::string cursor;
};

TEST(KeyProbe, TapAndHeldCursorFromAScript) {
  const char* bin = getenv("TOLVIN_BIN");
  ASSERT_NE(bin, nullptr);
  std::string probe = bin;
  probe = probe.substr(0, probe.rfind('/')) + "/tools/keyprobe";
  char dir[] = "/tmp/tolvin-keyprobe-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/script.txt";
  std::ofstream(script) << "key tap VIEW\nkey down UP\nwait 1000\nkey up UP\n";
  const ChildResult r = TEST_RunProgram({probe, "3"}, {std::string("TOLVIN_BOARD=") + dir + "/board",
                                                       "TOLVIN_SCRIPT=" + script},
                                        20000);
  ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<LINE> lines;
  for (const std::string& text : TEST_Lines(r.out)) {
    LINE l;
    char key[16], state[16], cursor[16];
    if (sscanf(text.c_str(), "%ld %15s %15s count %u cursor %15s", &l.ms, key, state, &l.count, cursor) == 5) {
      l.key = key;
      l.state = state;
      l.cursor = cursor;
      lines.push_back(l);
    }
  }
  ASSERT_GE(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0].key + " " + lines[0].state, "VIEW KEY_DOWN");
  EXPECT_EQ(lines[0].count, 1u);
  EXPECT_EQ(lines[1].key + " " + lines[1].state, "VIEW KEY_UP");
  EXPECT_EQ(lines[2].key + " " + lines[2].state + " " + lines[2].cursor, "CURSOR KEY_DOWN NORTH");
  EXPECT_EQ(lines[2].count, 1u);
  size_t i = 3;
  for (; i < lines.size() && lines[i].state == "KEY_DOWN"; ++i) {
    EXPECT_EQ(lines[i].key, "CURSOR");
    EXPECT_EQ(lines[i].cursor, "NORTH");
    EXPECT_EQ(lines[i].count, lines[i - 1].count + 1) << "repeats count up";
    // The probe stamps lines when its 25 ms poll sees them, so one gap may lose a poll period.
    EXPECT_GE(lines[i].ms - lines[i - 1].ms, 75) << "no repeat sooner than the repeat period";
  }
  EXPECT_GE(i - 3, 4u) << "a held cursor repeats" << r.out;
  // Over the whole hold the repeats come every 125 ms at the most.
  if (i >= 5) {
    EXPECT_GE((lines[i - 1].ms - lines[3].ms) / static_cast<long>(i - 4), 110) << r.out;
  }
  EXPECT_GE(lines[3].ms - lines[2].ms, 175) << "first repeat after 200 ms";
  ASSERT_LT(i, lines.size());
  EXPECT_EQ(lines[i].key + " " + lines[i].state + " " + lines[i].cursor, "CURSOR KEY_UP UP");
  EXPECT_EQ(lines.size(), i + 1);
}

}  // namespace
