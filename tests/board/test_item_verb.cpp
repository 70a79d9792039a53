// The host-control verb "item": one line per item id in host/items.log, nothing in the log.
#include "board/host/item_verb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// A file that does not exist reads as an empty string, so a test can also use this to check that
// nothing was written.
std::string ItemsLog() {
  std::ifstream in(std::string(HOSTFS_pcBoardRoot()) + "/host/items.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds the id at run time with the first character in the lowest byte: "CCST" gives 0x54534343.
// The cast to U8 keeps a negative char from setting the higher bytes. The text must have at least
// four characters.
FOURCHARID s_fcid(const char* id) {
  FOURCHARID fcid = 0;
  for (int i = 0; i < 4; i++) fcid |= static_cast<FOURCHARID>(static_cast<U8>(id[i])) << (8 * i);
  return fcid;
}

// The services and the verb are started once for the suite; the database is initialised and
// items.log removed before every test.
class ItemVerb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
    ITEM_VERB_vStart();
  }
  void SetUp() override {
    H_DATABASE_vInit();
    std::string path = std::string(HOSTFS_pcBoardRoot()) + "/host/items.log";
    std::remove(path.c_str());
  }
};

TEST_F(ItemVerb, DescribesValidExpiredAndMissingItems) {
  // The update functions answer FALSE when the value was taken.
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("AD05"), 35200, 5));
  ASSERT_FALSE(H_DATABASE_bUpdateValueFloat(FCID("IEPE"), 2.5f, 5));
  // 2.5f is 0x40200000.
  EXPECT_EQ(ITEM_VERB_sDescribe("AD05", 1234), "1234 AD05 valid 35200 4.93257e-41");
  // The same 32 bits are printed twice, first as an unsigned number and then as a float, whichever
  // way the item was written.
  EXPECT_EQ(ITEM_VERB_sDescribe("IEPE", 7), "7 IEPE valid 1075838976 2.5");
  EXPECT_EQ(ITEM_VERB_sDescribe("ZZZZ", 9), "9 ZZZZ missing");
}

// The time FakeMillis gives, moved by hand so that a time-out passes without waiting.
U64 s_u64Now = 0;
U64 FakeMillis() { return s_u64Now; }

TEST_F(ItemVerb, AnItemPastItsTimeOutIsExpired) {
  s_u64Now = 1000;
  H_DATABASE_vSetClocks(FakeMillis, nullptr);
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("IEPE"), 7, 5, D_UNKNOWN, nullptr, 4));
  EXPECT_EQ(ITEM_VERB_sDescribe("IEPE", 1), "1 IEPE valid 7 9.80909e-45");
  // Moves past the item's time-out. The item is then described as expired but keeps its value 7.
  s_u64Now += 5000;
  H_DATABASE_vSendAllInvalidData();
  EXPECT_EQ(ITEM_VERB_sDescribe("IEPE", 2), "2 IEPE expired 7 9.80909e-45");
  // The clocks are not part of the fixture, so the test must take FakeMillis out again itself.
  H_DATABASE_vSetClocks(nullptr, nullptr);
}

TEST_F(ItemVerb, AppendsOneLinePerIdAndSkipsBadWords) {
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("TNME"), 19, 5));
  LogCapture log;
  // "toolong" and "X" are not four characters and add no line. NONE is well formed, so it gets a
  // line even though no such item exists. The answer is TRUE despite the bad words.
  EXPECT_TRUE(HOSTCTL_bExecuteLine("item TNME toolong X NONE"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("item TNME"));
  std::string text = ItemsLog();
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> rest;
  while (std::getline(lines, line)) rest.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(rest, (std::vector<std::string>{"TNME valid 19 2.66247e-44", "NONE missing", "TNME valid 19 2.66247e-44"}));
  // Two bad words logged; the good ones leave nothing in the log.
  EXPECT_EQ(log.count("host control: item"), 2u);
  EXPECT_EQ(log.count("TNME"), 0u);
  EXPECT_FALSE(HOSTCTL_bExecuteLine("item"));
  // With no usable id on the line the answer is FALSE.
  EXPECT_FALSE(HOSTCTL_bExecuteLine("item abc"));
}

// "item set": the existing item written at normal priority, its subscribers told; anything else
// is refused with a reason and writes nothing.
TEST_F(ItemVerb, SetWritesAnExistingItemAsATaskWouldAndRefusesTheRest) {
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("CCST"), 1, P_NORMAL));
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_HIGHEST));  // held by a stronger writer
  LogCapture log;
  // The rows run in order on one database, so after includes the effect of earlier rows: CCST
  // stays at 4294967295, the largest U32, through the refusals that follow. The next number up is
  // refused, not wrapped to 0.
  struct Case {
    const char* line;
    BOOLEAN done;
    const char* id;
    U32 after;         // the item's value afterwards
    const char* said;  // the reason logged ("" when none)
  } cases[] = {
      {"item set CCST 4", TRUE, "CCST", 4, ""},
      {"item set CCST 4294967295", TRUE, "CCST", 4294967295u, ""},
      {"item set CCST 4294967296", FALSE, "CCST", 4294967295u, "item set needs ID"},
      {"item set CCST -1", FALSE, "CCST", 4294967295u, "item set needs ID"},
      {"item set CCST", FALSE, "CCST", 4294967295u, "item set needs ID"},
      {"item set CCS 4", FALSE, "CCST", 4294967295u, "item set needs ID"},
      {"item set CCST 4 5", FALSE, "CCST", 4294967295u, "item set needs ID"},
      {"item set NONE 4", FALSE, "CCST", 4294967295u, "item set: no item NONE"},
      {"item set SLNG 9", FALSE, "SLNG", 3, "item set: SLNG refused 9"},
  };
  for (const Case& c : cases) {
    const size_t before = log.count("host control: item set");
    EXPECT_EQ(HOSTCTL_bExecuteLine(c.line), c.done) << c.line;
    U32 value = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(s_fcid(c.id), &value, nullptr, nullptr)) << c.line;
    EXPECT_EQ(value, c.after) << c.line;
    // Counts only what this row added, as the capture spans all rows: one line for a refusal and
    // none for a write.
    EXPECT_EQ(log.count("host control: item set"), before + (c.said[0] != '\0' ? 1 : 0)) << c.line;
    if (c.said[0] != '\0') {
      EXPECT_GE(log.count(c.said), 1u) << c.line;
    }
  }
  // The refused "item set NONE 4" must not have created the item.
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("NONE"), nullptr, nullptr, nullptr));
  EXPECT_EQ(ItemsLog(), "");  // a write adds no line to items.log
}

}  // namespace
