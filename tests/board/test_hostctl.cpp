/*
 * Checks how a control line is split into words, how one line runs as a verb, and how the started
 * reader takes lines from a script and then from a FIFO. The split is called directly, with
 * buffers of exact size. Hooks that record into s_calls and s_sleeps stand in for real verbs and
 * real sleeping, and the HostControl fixture empties both before its tests. Cases that end the
 * process run in a child: RunInOwnProcess starts this same program again, filtered to one
 * "InOwnProcess" test, and an environment variable tells the two sides apart.
 */
#include "board/host/hostctl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "support/child_process.h"
#include "support/fuzz_seeds.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

using Words = std::vector<std::string>;

// The words of the calls RecordVerb received, in call order.
std::vector<Words> s_calls;
// The milliseconds handed to RecordSleep, in call order.
std::vector<U32> s_sleeps;

// Copies the words into strings, so the record stays valid whatever happens to argv after the
// call.
BOOLEAN RecordVerb(int argc, char* argv[]) {
  Words words;
  for (int i = 0; i < argc; i++) words.emplace_back(argv[i]);
  // A verb may rely on a null after its last word, as main can.
  EXPECT_EQ(argv[argc], nullptr);
  s_calls.push_back(words);
  return TRUE;
}

// Answers FALSE and records nothing, so a test can tell it from RecordVerb by the answer and by
// the unchanged s_calls.
BOOLEAN RefuseVerb(int, char*[]) {
  return FALSE;
}

// Returns at once, which lets a test ask for a wait of a whole day.
void RecordSleep(U32 milliseconds) {
  s_sleeps.push_back(milliseconds);
}

// Runs the split with exactly sized buffers, so a write past them is caught.
struct Split {
  // The number of words, or -1 when the line was refused.
  int argc;
  Words words;
};
// The words are copied out before storage and argv go out of scope. The default of 65 pointers
// holds 64 words and the null after them.
Split SplitLine(const std::string& line, size_t storageSize = 1024, int maxArgs = 65) {
  std::vector<char> storage(storageSize);
  std::vector<char*> argv(static_cast<size_t>(maxArgs > 0 ? maxArgs : 0));
  Split result{HOSTCTL_iSplitLine(line.c_str(), storage.data(), storage.size(), argv.data(), maxArgs), {}};
  for (int i = 0; i < result.argc; i++) result.words.emplace_back(argv[static_cast<size_t>(i)]);
  // A refused split must leave a null in the first slot, so argv then reads as an empty list. With
  // maxArgs 0 there is no slot to look at.
  if (maxArgs > 0) {
    EXPECT_EQ(argv[static_cast<size_t>(result.argc < 0 ? 0 : result.argc)], nullptr) << line;
  }
  return result;
}

// Registers the recording verb anew for each test, because a test may replace "rec" with another
// function.
class HostControl : public ::testing::Test {
 protected:
  void SetUp() override {
    s_calls.clear();
    s_sleeps.clear();
    HOSTCTL_vRegisterVerb("rec", RecordVerb);
    HOSTCTL_vSetSleep(RecordSleep);
  }
  // The sleep hook outlives the test object; null brings the real sleep back for whatever runs
  // next.
  void TearDown() override { HOSTCTL_vSetSleep(nullptr); }
};

// A "#" starts a comment even inside a word, so "snap a#b.png" gives "snap" and "a". A newline
// ends the line: what follows it is ignored, and a leading one leaves no words. Control bytes that
// are not blanks, and bytes above 0x7f, are ordinary word characters.
TEST(HostControlSplit, WordsBlanksAndComments) {
  struct Case {
    const char* line;
    int argc;
    Words words;
  } cases[] = {
      {"", 0, {}},
      {" \t\r\v\f", 0, {}},
      {"# a comment", 0, {}},
      {"wait 10", 2, {"wait", "10"}},
      {"  key\tdown  MENU \r", 3, {"key", "down", "MENU"}},
      {"sd insert 0 /tmp/card ro # the card", 5, {"sd", "insert", "0", "/tmp/card", "ro"}},
      {"snap a#b.png", 2, {"snap", "a"}},
      {"rec one\nrec two", 2, {"rec", "one"}},
      {"\n rec", 0, {}},
      {"\x01\xfe \x7f", 2, {"\x01\xfe", "\x7f"}},
  };
  for (const Case& c : cases) {
    Split split = SplitLine(c.line);
    EXPECT_EQ(split.argc, c.argc) << c.line;
    EXPECT_EQ(split.words, c.words) << c.line;
  }
}

TEST(HostControlSplit, BoundsOfStorageAndWords) {
  // "abc de" needs 4 + 3 bytes of storage.
  EXPECT_EQ(SplitLine("abc de", 7).argc, 2);
  // "abc" and its terminator take 4 of the 6 bytes; the 2 left cannot hold "de" and its
  // terminator, so the whole line is refused instead of being cut.
  EXPECT_EQ(SplitLine("abc de", 6).argc, -1);
  // Blanks cost no storage: the extra ones leave the need at 7 bytes.
  EXPECT_EQ(SplitLine("  abc   de  ", 7).words, (Words{"abc", "de"}));
  // An empty line fits even in no storage, while "a" needs 2 bytes and is refused with 0 and with
  // 1.
  EXPECT_EQ(SplitLine("", 0).argc, 0);
  EXPECT_EQ(SplitLine("a", 0).argc, -1);
  EXPECT_EQ(SplitLine("a", 1).argc, -1);
  // maxArgs pointers hold maxArgs - 1 words and the null after them.
  EXPECT_EQ(SplitLine("a b c", 64, 4).argc, 3);
  // Three pointers hold two words and the null, so the third word makes the split fail.
  EXPECT_EQ(SplitLine("a b c", 64, 3).argc, -1);
  EXPECT_EQ(SplitLine("a", 64, 1).argc, -1);
  EXPECT_EQ(SplitLine("", 64, 1).argc, 0);
  EXPECT_EQ(SplitLine("a", 64, 0).argc, -1);

  // words64 ends in a blank, which must not count as one more word; adding "w" makes the 65th
  // word, one too many.
  std::string words64, words65;
  for (int i = 0; i < HOSTCTL_MAX_WORDS; i++) words64 += "w ";
  words65 = words64 + "w";
  EXPECT_EQ(SplitLine(words64, 1024, HOSTCTL_MAX_WORDS + 1).argc, HOSTCTL_MAX_WORDS);
  EXPECT_EQ(SplitLine(words65, 1024, HOSTCTL_MAX_WORDS + 1).argc, -1);
}

// Checks properties that hold for arbitrary input, since the seeds carry no expected words.
TEST(HostControlSplit, FuzzSeedsGiveBoundedTerminatedWords) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_hostctl_line");
  ASSERT_FALSE(seeds.empty());
  for (const FuzzSeed& seed : seeds) {
    // No storage, very little storage and the default size, so that both refusals and full splits
    // are met.
    for (size_t storageSize : {size_t{0}, size_t{5}, size_t{1024}}) {
      Split split = SplitLine(seed.bytes, storageSize);
      EXPECT_GE(split.argc, -1) << seed.name;
      EXPECT_LE(split.argc, 64) << seed.name;
      size_t used = 0;
      for (const std::string& word : split.words) {
        EXPECT_FALSE(word.empty()) << seed.name;
        EXPECT_EQ(word.find_first_of(" \t\r\v\f\n#"), std::string::npos) << seed.name;
        // Each word takes its length plus a terminator; words that do not overlap cannot add up to
        // more than the storage.
        used += word.size() + 1;
      }
      EXPECT_LE(used, storageSize) << seed.name;
    }
  }
}

TEST_F(HostControl, RegisteredVerbRunsWithItsWords) {
  EXPECT_TRUE(HOSTCTL_bExecuteLine("rec a b  # c"));
  // The newline at the end does not become part of the word.
  EXPECT_TRUE(HOSTCTL_bExecuteLine("rec\n"));
  EXPECT_EQ(s_calls, (std::vector<Words>{{"rec", "a", "b"}, {"rec"}}));

  // A verb registered again is replaced; its answer is the line's answer.
  HOSTCTL_vRegisterVerb("rec", RefuseVerb);
  EXPECT_FALSE(HOSTCTL_bExecuteLine("rec x"));
  HOSTCTL_vRegisterVerb("rec", RecordVerb);
  EXPECT_TRUE(HOSTCTL_bExecuteLine("rec y"));
  EXPECT_EQ(s_calls.back(), (Words{"rec", "y"}));
  // Two calls from the start of the test and "rec y"; "rec x" went to RefuseVerb, which does not
  // record.
  EXPECT_EQ(s_calls.size(), 3u);
}

// Leading zeros are accepted, so "007" waits 7. The upper limit 86400000 is 24 * 60 * 60 * 1000
// and is itself allowed.
TEST_F(HostControl, WaitSleepsTheRequestedMilliseconds) {
  EXPECT_TRUE(HOSTCTL_bExecuteLine("wait 10"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("wait 0"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("wait 007"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("\twait 86400000 # a day"));
  EXPECT_EQ(s_sleeps, (std::vector<U32>{10, 0, 7, 86400000}));
}

TEST_F(HostControl, WaitSleepsOnTheServiceClock) {
  HOSTCTL_vSetSleep(nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(HOSTCTL_bExecuteLine("wait 10"));
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound is exact, because a wait must not end early. The upper one is generous, so a
  // busy machine does not fail the test.
  EXPECT_GE(elapsed, std::chrono::milliseconds(10));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// Every case must answer FALSE, must not reach the verb, and must leave the next line able to run.
// The "rec" case with 1020 characters is 4 + 1020 = 1024 bytes, one over the limit.
TEST_F(HostControl, JunkIsLoggedAndSkippedAndTheNextLineRuns) {
  struct Case {
    std::string line;
    const char* logged;  // expected in the log, null when the line is skipped silently
  } cases[] = {
      {"nosuch 1", "host control: unknown verb nosuch, skipped"},
      {"WAIT 10", "host control: unknown verb WAIT, skipped"},
      {"wait", "host control: wait needs milliseconds 0..86400000: (none)"},
      {"wait -1", "host control: wait needs milliseconds 0..86400000: -1"},
      {"wait 86400001", "host control: wait needs milliseconds 0..86400000: 86400001"},
      {"wait 99999999999999999999", "host control: wait needs milliseconds 0..86400000: 99999999999999999999"},
      {"wait 1x", "host control: wait needs milliseconds 0..86400000: 1x"},
      {"wait 0x10", "host control: wait needs milliseconds 0..86400000: 0x10"},
      {"wait 10 20", "host control: wait needs milliseconds 0..86400000: 10"},
      {"term now", "host control: term takes no arguments"},
      {"rec " + std::string(1020, 'x'), "host control: line too long, skipped"},
      {" \t\r\v\f", nullptr},
      {"", nullptr},
      {"   # only a comment", nullptr},
  };
  std::string manyWords;
  // The "<=" gives 65 words. At 4 bytes each that is 260 bytes, well under the line limit, so it
  // is the word limit that refuses the line.
  for (int i = 0; i <= HOSTCTL_MAX_WORDS; i++) manyWords += "rec ";
  for (const Case& c : cases) {
    LogCapture log;
    s_calls.clear();
    EXPECT_FALSE(HOSTCTL_bExecuteLine(c.line.c_str())) << c.line;
    EXPECT_TRUE(HOSTCTL_bExecuteLine("rec next")) << c.line;
    EXPECT_EQ(s_calls, (std::vector<Words>{{"rec", "next"}})) << c.line;
    std::string text = log.Text();
    if (c.logged != nullptr) {
      EXPECT_NE(text.find(c.logged), std::string::npos) << c.line << "\n" << text;
    } else {
      // Blank and comment lines answer FALSE too, but must leave the log empty.
      EXPECT_EQ(text, "") << c.line;
    }
  }
  {
    LogCapture log;
    EXPECT_FALSE(HOSTCTL_bExecuteLine(manyWords.c_str()));
    EXPECT_NE(log.Text().find("host control: more than 64 words, skipped"), std::string::npos);
  }
  // None of the malformed waits may have slept, not even "wait 10 20", whose first number is
  // valid.
  EXPECT_TRUE(s_sleeps.empty());

  // The longest line the reader takes is 1023 bytes.
  s_calls.clear();
  // The 4 bytes of "rec " count towards the limit, which leaves 1019 for the second word.
  std::string longest = "rec " + std::string(HOSTCTL_MAX_LINE - 4, 'x');
  ASSERT_EQ(longest.size(), HOSTCTL_MAX_LINE);
  EXPECT_TRUE(HOSTCTL_bExecuteLine(longest.c_str()));
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0][1].size(), HOSTCTL_MAX_LINE - 4);
}

// Runs in a child because "term" ends the process. Signal 0 with status 2 means that it exited by
// itself and was not killed.
TEST(HostControlTerm, TermEndsTheUnitAsSigtermDoes) {
  ChildResult child = TEST_RunInChild([] {
    HOSTCTL_bExecuteLine("term");
    printf("term returned\n");
  });
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.status, 2);
  EXPECT_NE(child.out.find("status 2"), std::string::npos) << child.out;
  EXPECT_EQ(child.out.find("term returned"), std::string::npos);
}

// Logs its first argument, so the order in which the reader ran the lines can be read from the
// child's output.
BOOLEAN MarkVerb(int argc, char* argv[]) {
  log_me("mark %s", argc > 1 ? argv[1] : "");
  return TRUE;
}

// The reader tests start the reader in a fresh process of this program, which runs one of the
// "InOwnProcess" tests below: a process with no thread of the test runner in it, as the unit is.
const char* const s_kReaderTestVariable = "TOLVIN_READER_TEST";

// True in a process started by RunInOwnProcess. The inner tests skip when it is false and the
// outer ones when it is true.
bool RunsInOwnProcess(void) {
  return getenv(s_kReaderTestVariable) != nullptr;
}

ChildResult RunInOwnProcess(const char* test, const std::vector<std::string>& env) {
  char self[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for the one added below.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  self[length] = '\0';
  std::vector<std::string> all = env;
  // Without this variable the inner test would skip itself and the reader would never start.
  all.push_back(std::string(s_kReaderTestVariable) + "=1");
  return TEST_RunProgram({self, std::string("--gtest_filter=HostControlReader.") + test}, all, 60000);
}

// Waits for the reader's FIFO, then writes each text to it through a writer of its own.
void WriteToFifo(const std::vector<std::string>& texts) {
  std::string fifo = std::string(HOSTFS_pcBoardRoot()) + "/host/ctl";
  TEST_WaitFor("the reader's FIFO", [&fifo] {
    struct stat st;
    return stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  });
  for (const std::string& text : texts) {
    // Opening a FIFO for writing blocks until a reader has it open, so no text is written before
    // the reader listens. A new open for each text makes each one a separate writer.
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(21);
    close(fd);
  }
  // "term" ends the process; this is never reached when it does.
  std::this_thread::sleep_for(std::chrono::seconds(30));
  // A status other than 21 tells a "term" that had no effect from a failed open or write.
  _exit(23);
}

// The child's half of ScriptThenFifo, which passes the script and the board folder through the
// environment.
TEST(HostControlReader, ScriptThenFifoInOwnProcess) {
  if (!RunsInOwnProcess()) GTEST_SKIP() << "started by HostControlReader.ScriptThenFifo";
  HOSTFS_vInit();
  HOSTCTL_vRegisterVerb("mark", MarkVerb);
  HOSTCTL_vStart();
  HOSTCTL_vStart();  // starts once
  // A writer that goes away does not end the reader: the next writer is still heard.
  WriteToFifo({"mark f1\nwait x\n", "mark f2\nterm\n"});
}

// The reader takes the script first, then the FIFO; bad lines in either are skipped.
TEST(HostControlReader, ScriptThenFifo) {
  // Keeps a child from starting children of its own.
  if (RunsInOwnProcess()) GTEST_SKIP();
  HOSTFS_vInit();
  std::string board = std::string(HOSTFS_pcBoardRoot()) + "/reader";
  std::string script = std::string(HOSTFS_pcBoardRoot()) + "/reader-script";
  FILE* file = fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The last line has no newline and must still run. The line of 2000 characters must be dropped
  // whole, without its rest being taken for further lines.
  fprintf(file, "mark s1\nbogus verb\n%s\nwait 5\n# comment\n\nmark s2", std::string(2000, 'x').c_str());
  fclose(file);

  // The child gets a board folder of its own, so its FIFO is apart from the board of this process.
  ChildResult child = RunInOwnProcess("ScriptThenFifoInOwnProcess", {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script});
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(child.status, 2) << child.out << child.err;
  const char* order[] = {"mark s1",
                         "host control: unknown verb bogus, skipped",
                         "host control: line too long (2000 bytes), skipped",
                         "mark s2",
                         "mark f1",
                         "host control: wait needs milliseconds 0..86400000: x",
                         "mark f2",
                         "status 2"};
  size_t at = 0;
  for (const char* text : order) {
    // Each search begins where the text before was found, so the texts must appear in this order
    // and not merely be present.
    size_t found = child.out.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << child.out;
    at = found;
  }
  unlink(script.c_str());
}

// The child's half of MissingScriptStillReadsTheFifo.
TEST(HostControlReader, MissingScriptInOwnProcess) {
  if (!RunsInOwnProcess()) GTEST_SKIP() << "started by HostControlReader.MissingScriptStillReadsTheFifo";
  HOSTFS_vInit();
  HOSTCTL_vStart();
  WriteToFifo({"term\n"});
}

// A missing script is reported and the FIFO is still read.
TEST(HostControlReader, MissingScriptStillReadsTheFifo) {
  if (RunsInOwnProcess()) GTEST_SKIP();
  std::string board = std::string(HOSTFS_pcBoardRoot()) + "/reader-noscript";
  ChildResult child = RunInOwnProcess("MissingScriptInOwnProcess", {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + board + "/none"});
  EXPECT_FALSE(child.timedOut);
  // The "term" that gives status 2 comes only through the FIFO, so this status shows that the
  // reader went on without the script.
  EXPECT_EQ(child.status, 2) << child.out << child.err;
  EXPECT_NE(child.out.find("host control: cannot open script " + board + "/none"), std::string::npos) << child.out;
}

}  // namespace
