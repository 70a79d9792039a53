// File-system helpers: listings, sizes and attributes, removal, the end-of-file test, the
// "sync" thread, the number-text helpers and the root folder.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/log_capture.h"

namespace {

// Atomic because the flush hook can run on the "sync" thread while a test reads the count. The
// count is not reset between tests, so a test sharing the process compares it with an earlier
// reading.
std::atomic<int> s_syncs{0};
void s_countSync(void) { s_syncs++; }

// Gives the tests an empty /usr/tolvin/fs and a flush that only counts. TearDown puts the null
// hooks back, because the hooks outlive the fixture and would otherwise reach later tests.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    TEST_RemoveBoardPath("/usr/tolvin/fs");
    FS_vSetSyncHooks(s_countSync, nullptr);
  }
  void TearDown() override { FS_vSetSyncHooks(nullptr, nullptr); }
};

// Entry names and attributes of a listing.
std::map<std::string, std::pair<U32, U8>> s_list(TOLVIN_DIR* dir) {
  std::map<std::string, std::pair<U32, U8>> entries;
  // Reads up to the null that ends a listing, so the directory is left at its end and a second
  // call needs FS_RewindDir first.
  while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
    char name[FS_NAME_SIZE];
    FS_DirEnt2Name(e, name);
    // 99 is neither of the attributes the tests expect, so an attribute that was not filled in
    // shows up in the comparison.
    U8 attr = 99;
    FS_DirEnt2Attr(e, &attr);
    EXPECT_EQ(std::string(e->full_name), std::string(dir->name) + "/" + name);
    entries[name] = {FS_DirEnt2Size(e), attr};
  }
  return entries;
}

TEST_F(Files, ListingsGiveFullNamesSizesAndAttributes) {
  // Writing a file and removing it again leaves its parent folder behind, which gives an existing
  // but empty folder to list.
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs/empty/.keep", {}));
  TEST_RemoveBoardPath("/usr/tolvin/fs/empty/.keep");
  TOLVIN_DIR* empty = FS_OpenDir("/usr/tolvin/fs/empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(FS_ReadDir(empty), nullptr);  // only "." and ".."
  FS_CloseDir(empty);

  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs/list/a.txt", {1, 2, 3, 4, 5}));
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs/list/sub/b", {1}));
  TOLVIN_DIR* dir = FS_OpenDir("/usr/tolvin/fs/list");
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir->name, "/usr/tolvin/fs/list");
  auto first = s_list(dir);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first["a.txt"], (std::pair<U32, U8>{5, 0}));
  // Only the attribute of the folder is compared with a fixed value; its size is merely required
  // to be the same after the rewind.
  EXPECT_EQ(first["sub"].second, FS_ATTR_DIRECTORY);
  FS_RewindDir(dir);
  EXPECT_EQ(s_list(dir), first);
  EXPECT_EQ(FS_ReadDir(dir), nullptr);
  FS_CloseDir(dir);
  FS_CloseDir(nullptr);
  EXPECT_EQ(FS_ReadDir(nullptr), nullptr);
  EXPECT_EQ(FS_OpenDir("/usr/tolvin/fs/missing"), nullptr);
}

TEST_F(Files, NamesThatDoNotFitAreSkippedWithALogLine) {
  std::string folder = "/usr/tolvin/fs/" + std::string(200, 'd');  // 215 characters
  // The full path decides, not the entry name alone: "/ok" makes 218 characters and fits, while
  // the 60-letter name makes 215 + 1 + 60 = 276 and is left out of the listing.
  ASSERT_TRUE(TEST_WriteBoardFile(folder + "/ok", {7}));
  ASSERT_TRUE(TEST_WriteBoardFile(folder + "/" + std::string(60, 'f'), {7}));
  LogCapture log;
  TOLVIN_DIR* dir = FS_OpenDir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  auto entries = s_list(dir);
  FS_CloseDir(dir);
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.count("ok"), 1u);
  EXPECT_NE(log.text().find("name too long, skipped"), std::string::npos);

  std::string tooLong = "/usr/tolvin/fs/" + std::string(241, 'x');  // 256 characters
  EXPECT_EQ(FS_OpenDir(tooLong.c_str()), nullptr);
  EXPECT_NE(log.text().find("path too long, not opened"), std::string::npos);
}

TEST_F(Files, AttributesSizesAndEndOfFile) {
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs/ten", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
  EXPECT_EQ(FS_GetFileAttributes("/usr/tolvin/fs/missing"), 255);
  EXPECT_EQ(FS_GetFileAttributes("/usr/tolvin/fs"), 16);
  EXPECT_EQ(FS_GetFileAttributes("/usr/tolvin/fs/ten"), 0);

  FILE* file = HOSTFS_fopen("/usr/tolvin/fs/ten", "rb");
  ASSERT_NE(file, nullptr);
  // The size is asked for at offset 0 and again at offset 3, since finding it must not move the
  // caller's read position.
  EXPECT_EQ(FS_GetFileSize(file), 10u);
  EXPECT_EQ(ftell(file), 0);
  fseek(file, 3, SEEK_SET);
  EXPECT_EQ(FS_GetFileSize(file), 10u);
  EXPECT_EQ(ftell(file), 3);
  // LS_feof answers whether a byte is left at the current position and consumes none: the next
  // fgetc still gives 'd'. At offset 10 it reports the end before any read has failed, where the
  // standard feof would still give 0 after the fseek.
  EXPECT_EQ(LS_feof(file), 0);
  EXPECT_EQ(ftell(file), 3);
  EXPECT_EQ(fgetc(file), 'd');
  fseek(file, 10, SEEK_SET);
  EXPECT_EQ(LS_feof(file), 1);
  EXPECT_EQ(LS_fclose(file), 0);
}

TEST_F(Files, RemoveSyncsAndReportsFailure) {
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs/gone", {1}));
  int before = s_syncs.load();
  EXPECT_EQ(FS_Remove("/usr/tolvin/fs/gone"), 0);
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/fs/gone"));
  EXPECT_EQ(s_syncs.load(), before + 1);
  // A second removal finds nothing, returns -1 and leaves the count alone: only a successful
  // removal causes a flush.
  EXPECT_EQ(FS_Remove("/usr/tolvin/fs/gone"), -1);
  EXPECT_EQ(s_syncs.load(), before + 1);
}

// Negative values are written as a sign and a magnitude in every radix, so -255 gives "-FF".
// INT_MIN is listed because its magnitude does not fit an int. 1295 = 35 * 36 + 35 gives "ZZ", and
// a radix outside 2 to 36 gives an empty string.
TEST(NumberText, Itoa) {
  struct Case {
    int value;
    int radix;
    const char* text;
  } cases[] = {
      {-255, 16, "-FF"}, {0, 10, "0"},    {255, 2, "11111111"}, {INT_MIN, 10, "-2147483648"},
      {INT_MAX, 16, "7FFFFFFF"}, {35, 36, "Z"}, {-1, 36, "-1"},   {1295, 36, "ZZ"},
      {5, 1, ""},        {5, 0, ""},      {5, -3, ""},          {5, 37, ""},
  };
  for (const Case& c : cases) {
    char text[40];
    // The fill makes a missing terminator visible, and tells an empty result from a buffer that
    // was not touched. The 40 characters leave room for 32 binary digits, a sign and the
    // terminator.
    memset(text, '#', sizeof text);
    EXPECT_EQ(itoa(c.value, text, c.radix), text);
    EXPECT_STREQ(text, c.text) << c.value << " radix " << c.radix;
  }
}

// Letters beyond F count as digits up to 35: "1aZ" is (1 * 16 + 10) * 16 + 35 = 451. Reading stops
// at the first other character, so "7-1" gives 7. Past eight digits the leading ones fall out of
// the 32 bits: "123456789" leaves 0x23456789.
TEST(NumberText, Atoh) {
  struct Case {
    const char* text;
    S32 value;
  } cases[] = {{"1aZ", 451}, {"12 ", 18}, {"", 0},          {"ff", 255},        {"G", 16},
               {"zz", 595},  {"7-1", 7},  {"FFFFFFFF", -1}, {"123456789", 0x23456789}};
  for (const Case& c : cases) EXPECT_EQ(atoh(c.text), c.value) << c.text;
  EXPECT_EQ(atoh(nullptr), 0);
}

// ---- In fresh processes: the "sync" thread and the default root.

// The sync thread's sleeps: each blocks until the test lets it go, and is recorded.
struct SleepGate {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<U32> requested;
  // The sleep with index i returns once this exceeds i, so one release ends one sleep, even if it
  // comes before that sleep starts.
  size_t released = 0;
};
SleepGate* s_gate = new SleepGate;  // never destroyed: the thread sleeps in it for ever

// The request is recorded and announced before the wait, so the test can see the thread arrive
// while it is held. Both sides wait on the same condition variable, hence notify_all.
void s_gatedSleep(U32 milliseconds) {
  std::unique_lock<std::mutex> lock(s_gate->mutex);
  size_t index = s_gate->requested.size();
  s_gate->requested.push_back(milliseconds);
  s_gate->changed.notify_all();
  s_gate->changed.wait(lock, [index] { return s_gate->released > index; });
}

// Waits until the thread asked for its nth sleep (1-based) and returns what it asked for.
U32 s_awaitSleep(size_t n) {
  std::unique_lock<std::mutex> lock(s_gate->mutex);
  bool arrived = s_gate->changed.wait_for(lock, std::chrono::seconds(10), [n] { return s_gate->requested.size() >= n; });
  return arrived ? s_gate->requested[n - 1] : 0;
}

void s_release(void) {
  std::lock_guard<std::mutex> lock(s_gate->mutex);
  s_gate->released++;
  s_gate->changed.notify_all();
}

// Runs only through the enabled test of the same name, in a child process where the sync count,
// the gate and the thread all start afresh.
TEST(SyncThread, DISABLED_ABurstOfClosesCostsOneSync) {
  TEST_vServiceInit();
  FS_vSetSyncHooks(s_countSync, s_gatedSleep);
  LogCapture log;
  LS_sync_vInit();
  LS_sync_vInit();  // once only
  ASSERT_EQ(s_awaitSleep(1), 1000u);  // nothing to flush: it polls every second
  // The thread is held in its first sleep, so the ten closes can only leave a flush pending; the
  // count must still be 0.
  for (int i = 0; i < 10; i++) EXPECT_EQ(LS_fclose(tmpfile()), 0);
  EXPECT_EQ(s_syncs.load(), 0);
  s_release();
  // Waiting for the next sleep before reading the count matters: the thread flushes first and then
  // asks to sleep, so the count has settled by then.
  ASSERT_EQ(s_awaitSleep(2), 5000u);  // flushed once, then it rests 5 s
  EXPECT_EQ(s_syncs.load(), 1);
  s_release();
  ASSERT_EQ(s_awaitSleep(3), 1000u);
  EXPECT_EQ(s_syncs.load(), 1);
  // Asks for a flush without closing a file; it takes the same path, one flush followed by the 5 s
  // rest.
  LS_sync();
  s_release();
  ASSERT_EQ(s_awaitSleep(4), 5000u);
  EXPECT_EQ(s_syncs.load(), 2);
  std::string text = log.text();
  // The creation line must appear exactly once, which shows that the second LS_sync_vInit started
  // no second thread.
  size_t at = text.find("pthread_create (sync): ");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(text.find("pthread_create (sync): ", at + 1), std::string::npos);
  // _exit does not flush stdio, so the output is pushed out first for the parent to show. A normal
  // exit would run static destructors while the sync thread is still blocked in the gate.
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(SyncThread, ABurstOfClosesCostsOneSync) {
  ChildResult r = TEST_RunSelfTest("SyncThread.DISABLED_ABurstOfClosesCostsOneSync", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(SyncThread, TheDefaultFlushSyncsTheBoardFolder) {
  // Nothing to observe but that it runs and returns: syncfs of the board folder only.
  HOSTFS_vInit();
  FS_vSetSyncHooks(nullptr, nullptr);
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/fs-sync", {1}));
  EXPECT_EQ(FS_Remove("/usr/tolvin/fs-sync"), 0);
}

TEST(Root, DISABLED_FatalLogLandsInTheDefaultRoot) {
  // The variable must be gone before the settings are read, or a value inherited from the caller's
  // environment could replace the default root.
  unsetenv("TOLVIN_CWD");
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  // An old log is removed first, so that the line found below must come from this run.
  TEST_RemoveBoardPath("/usr/tolvin/FATAL.LOG");
  EXPECT_STREQ(L_UTILS_cpGetPathnamePtr(), "/usr/tolvin");
  ERROR_error("root-test", 7, "where does it go");
  TEST_Bytes log = TEST_ReadBoardFile("/usr/tolvin/FATAL.LOG");
  std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("error: where does it go in root-test at 7\n"), std::string::npos) << text;
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Root, FatalLogLandsInTheDefaultRoot) {
  ChildResult r = TEST_RunSelfTest("Root.DISABLED_FatalLogLandsInTheDefaultRoot");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

namespace {

// A simple thread runs its function with its argument and carries its name (cut to the 15
// characters a thread name holds) by the time the call returns; the thread names itself, so
// its creator opens no descriptor for it.
TEST(SimpleThread, RunsItsFunctionAndIsNamedOnceTheCallReturns) {
  // Static so that the lambda can use it without a capture; only a lambda without captures
  // converts to the plain function pointer a thread start needs.
  static std::atomic<bool> s_go{false};
  int value = 41;
  s_go = false;
  // The thread spins until s_go is set, so it is certainly still alive when its name is read
  // below.
  pthread_t t = L_UTILS_threadCreateSimpleThread("a-rather-long-thread-name", [](void* p) -> void* {
    while (!s_go.load()) sched_yield();
    ++*static_cast<int*>(p);
    return p;
  }, &value);
  ASSERT_NE(t, pthread_t{});
  char name[16] = {};
  ASSERT_EQ(pthread_getname_np(t, name, sizeof name), 0);
  EXPECT_STREQ(name, "a-rather-long-t");
  s_go = true;
  void* result = nullptr;
  // Joining comes before value is read: it orders the thread's increment before the check and
  // hands back the pointer the function returned.
  ASSERT_EQ(pthread_join(t, &result), 0);
  EXPECT_EQ(result, &value);
  EXPECT_EQ(value, 42);
}

}  // namespace
