/*
 * Checks that unit paths map into the board folder and cannot climb out of it, that the HOSTFS
 * calls act on the mapped path and pass on the host's results and errno, and that a claimed device
 * path goes to hooks instead of a file. Resolve turns a refusal into text with its errno, so
 * results and refusals compare in the same way. The board and working folders come from
 * TOLVIN_BOARD and TOLVIN_CWD through HOSTFS_vReadSettings; the HostfsSettings fixture restores
 * both after a test that changes them. Toy's static counters show which device calls reached it.
 */
#include "board/host/hostfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/fuzz_seeds.h"

namespace {

// Asks anew on each call, so it follows a test that has changed the settings.
std::string Root() {
  return HOSTFS_pcBoardRoot();
}

// Resolves and returns the result, or "REFUSED <errno>".
std::string Resolve(const char* unitPath, size_t outSize = PATH_MAX) {
  // The filler makes a missing terminator visible as extra text. For outSize 0 one byte still
  // exists, so the pointer is valid while the size passed is 0.
  std::string out(outSize == 0 ? 1 : outSize, '\x55');
  // Cleared first, so that the number in "REFUSED" cannot be left over from an earlier call.
  errno = 0;
  if (!HOSTFS_bResolve(unitPath, out.data(), outSize)) return "REFUSED " + std::to_string(errno);
  return std::string(out.c_str());
}

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// Restores the environment and the settings hostfs read from it.
class HostfsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("TOLVIN_BOARD", m_board, m_hadBoard);
    Save("TOLVIN_CWD", m_cwd, m_hadCwd);
  }
  void TearDown() override {
    Restore("TOLVIN_BOARD", m_board, m_hadBoard);
    Restore("TOLVIN_CWD", m_cwd, m_hadCwd);
    // Restoring the variables is not enough: the settings already read from them must be read
    // again, or later tests would keep this test's board.
    HOSTFS_vReadSettings();
  }

 private:
  // had tells a variable that was unset from one that was set but empty. The value is copied
  // because a later setenv may invalidate the pointer from getenv.
  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = getenv(name);
    had = (v != nullptr);
    value = had ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::string m_board, m_cwd;
  bool m_hadBoard = false, m_hadCwd = false;
};

// A ".." at the top stays at the top, so no number of them leaves the board. Relative paths start
// in "/usr/tolvin", the top itself gives the board folder with no slash after it, and a trailing
// slash on another path is kept. "..." and "a..b" are plain names.
TEST(Hostfs, UnitPathsResolveInsideTheBoardFolder) {
  struct Case {
    const char* unit;
    const char* inside;  // what follows the board folder
  } cases[] = {
      {"/usr/tolvin/x", "/usr/tolvin/x"},
      {"/../../etc", "/etc"},
      {"/a/../../..", ""},
      {"x/../../..", ""},
      {"x", "/usr/tolvin/x"},
      {".", "/usr/tolvin"},
      {"../../../../etc/passwd", "/etc/passwd"},
      {"/", ""},
      {"//tmp///a/./b/", "/tmp/a/b/"},
      {"/tmp/..", ""},
      {"/dev/fb0", "/dev/fb0"},
      {"/mnt/mmc0/CHARTS/../a.bin", "/mnt/mmc0/a.bin"},
      {"/tmp/...", "/tmp/..."},
      {"/tmp/a..b/.c", "/tmp/a..b/.c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.unit), Root() + c.inside) << c.unit;
  }
}

TEST(Hostfs, RefusesNullEmptyAndWhatDoesNotFit) {
  // The errno values match what the host gives for a null and for an empty path.
  EXPECT_EQ(Resolve(nullptr), "REFUSED " + std::to_string(EFAULT));
  EXPECT_EQ(Resolve(""), "REFUSED " + std::to_string(ENOENT));

  // The result is refused, never cut: exactly the length plus its terminator fits.
  std::string expected = Root() + "/usr/tolvin/x";
  EXPECT_EQ(Resolve("/usr/tolvin/x", expected.size() + 1), expected);
  // One byte less leaves no room for the terminator.
  EXPECT_EQ(Resolve("/usr/tolvin/x", expected.size()), "REFUSED " + std::to_string(ENAMETOOLONG));
  EXPECT_EQ(Resolve("/usr/tolvin/x", 0), "REFUSED " + std::to_string(ENAMETOOLONG));
  std::string out(8, 'z');
  EXPECT_FALSE(HOSTFS_bResolve("/usr/tolvin/x", out.data(), out.size()));
  // A refusal leaves an empty string in the buffer, not part of a path.
  EXPECT_EQ(out[0], '\0');
  // With a null buffer and size 0 there is nowhere to put even that empty string, so nothing may
  // be written.
  EXPECT_FALSE(HOSTFS_bResolve("/usr/tolvin/x", nullptr, 0));
}

TEST(Hostfs, ResultOverPathMaxIsRefused) {
  size_t root = Root().size();
  // A board folder whose own path is near PATH_MAX would leave no room for the names built below.
  ASSERT_LT(root + 10, static_cast<size_t>(PATH_MAX));
  // "/" + name: root + 1 + name characters, plus the terminator.
  std::string fits = "/" + std::string(PATH_MAX - root - 2, 'n');
  // With a root of 20 and PATH_MAX 4096, the name in fits has 4074 characters: 20 + 1 + 4074 =
  // 4095, plus the terminator. One more character makes the path 4096 long and it is refused.
  std::string over = "/" + std::string(PATH_MAX - root - 1, 'n');
  EXPECT_EQ(Resolve(fits.c_str()).size(), static_cast<size_t>(PATH_MAX - 1));
  EXPECT_EQ(Resolve(over.c_str()), "REFUSED " + std::to_string(ENAMETOOLONG));

  // A relative path grows by the working folder "/usr/tolvin".
  std::string relative(PATH_MAX - root - 12, 'r');
  // "/usr/tolvin/" is 12 characters, so the result would be exactly PATH_MAX long, with no room
  // for the terminator. Dropping one character makes it fit.
  EXPECT_EQ(Resolve(relative.c_str()), "REFUSED " + std::to_string(ENAMETOOLONG));
  relative.pop_back();
  EXPECT_EQ(Resolve(relative.c_str()), Root() + "/usr/tolvin/" + relative);

  // A unit path of PATH_MAX bytes or more is refused as the host refuses it, even when its
  // ".." would make it short; a shorter one that climbs resolves.
  std::string climbing;
  while (climbing.size() < PATH_MAX) climbing += "/a/..";
  EXPECT_EQ(Resolve(climbing.c_str()), "REFUSED " + std::to_string(ENAMETOOLONG));
  // Cuts the path below the limit and then back to a multiple of 5, the length of "/a/..". It thus
  // ends on a whole pair and resolves to the top.
  climbing.resize(PATH_MAX - 5);
  while (climbing.size() % 5 != 0) climbing.pop_back();
  EXPECT_EQ(Resolve(climbing.c_str()), Root());
}

TEST_F(HostfsSettings, BoardAndWorkingFolderComeFromTheEnvironment) {
  unsetenv("TOLVIN_BOARD");
  unsetenv("TOLVIN_CWD");
  HOSTFS_vReadSettings();
  // With neither variable set, the board is "board" in the current folder and the working folder
  // is "/usr/tolvin".
  EXPECT_EQ(Root(), CurrentFolder() + "/board");
  EXPECT_EQ(Resolve("x"), CurrentFolder() + "/board/usr/tolvin/x");

  // A relative board folder is taken from the current folder, and its "." and extra slashes are
  // removed.
  setenv("TOLVIN_BOARD", "rel/./b//", 1);
  setenv("TOLVIN_CWD", "/mnt/mmc0/", 1);
  HOSTFS_vReadSettings();
  EXPECT_EQ(Root(), CurrentFolder() + "/rel/b");
  EXPECT_EQ(Resolve("x"), CurrentFolder() + "/rel/b/mnt/mmc0/x");
  // Two of the ".." use up "/mnt/mmc0"; the third has nothing left to remove.
  EXPECT_EQ(Resolve("../../../up"), CurrentFolder() + "/rel/b/up");

  // The working folder is a unit path: it cannot lead out of the board either.
  setenv("TOLVIN_BOARD", "/srv/unit-board/", 1);
  setenv("TOLVIN_CWD", "../../x", 1);
  HOSTFS_vReadSettings();
  EXPECT_EQ(Root(), "/srv/unit-board");
  EXPECT_EQ(Resolve("y"), "/srv/unit-board/x/y");
}

TEST(Hostfs, InitCreatesTheFoldersOfAFreshUnit) {
  HOSTFS_vInit();
  // The empty name stands for the board folder itself.
  for (const char* folder : {"", "/host", "/usr/tolvin", "/tmp"}) {
    struct stat st;
    std::string path = Root() + folder;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
  }
  HOSTFS_vInit();  // a second start finds them there
  EXPECT_EQ(HOSTFS_access("/usr/tolvin", W_OK), 0);
}

TEST(Hostfs, WrappersWorkOnUnitPaths) {
  HOSTFS_vInit();
  std::string hostFolder = Root() + "/tmp/wrappers";
  // Removes b.txt and the folder if an earlier run left them. The results are ignored, because
  // normally there is nothing to remove.
  HOSTFS_unlink("/tmp/wrappers/b.txt");
  HOSTFS_rmdir("/tmp/wrappers");

  ASSERT_EQ(HOSTFS_mkdir("/tmp/wrappers", 0755), 0);
  errno = 0;
  EXPECT_EQ(HOSTFS_mkdir("/tmp/wrappers", 0755), -1);
  EXPECT_EQ(errno, EEXIST);

  FILE* file = HOSTFS_fopen("/tmp/wrappers/a.txt", "w");
  ASSERT_NE(file, nullptr);
  fputs("hello", file);
  fclose(file);

  // The file is where the board folder keeps it.
  FILE* host = fopen((hostFolder + "/a.txt").c_str(), "r");
  ASSERT_NE(host, nullptr);
  // Zero-filled and read one byte short, so the text is terminated for the comparison.
  char text[16] = {};
  EXPECT_EQ(fread(text, 1, sizeof text - 1, host), 5u);
  fclose(host);
  EXPECT_STREQ(text, "hello");

  struct stat st;
  ASSERT_EQ(HOSTFS_stat("/tmp/wrappers/a.txt", &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(HOSTFS_access("/tmp/./wrappers/a.txt", R_OK), 0);
  ASSERT_EQ(HOSTFS_rename("/tmp/wrappers/a.txt", "/tmp/wrappers/b.txt"), 0);
  ASSERT_EQ(HOSTFS_truncate("/tmp/wrappers/b.txt", 2), 0);
  ASSERT_EQ(HOSTFS_lstat("/tmp/wrappers/b.txt", &st), 0);
  EXPECT_EQ(st.st_size, 2);

  // Relative to the working folder "/usr/tolvin".
  int fd = HOSTFS_open("../../tmp/wrappers/b.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  char two[4] = {};
  // The buffer has room for 4 bytes, but the file was truncated to 2.
  EXPECT_EQ(read(fd, two, sizeof two), 2);
  EXPECT_STREQ(two, "he");
  EXPECT_EQ(HOSTFS_close(fd), 0);

  fd = HOSTFS_open("/tmp/wrappers/c.bin", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(HOSTFS_close(fd), 0);
  ASSERT_EQ(HOSTFS_stat("/tmp/wrappers/c.bin", &st), 0);
  // The mode argument must reach the host's open; 0600 has no group or other bits for a usual
  // umask to take away.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(HOSTFS_unlink("/tmp/wrappers/c.bin"), 0);

  DIR* dir = HOSTFS_opendir("/tmp/wrappers/");
  ASSERT_NE(dir, nullptr);
  std::set<std::string> names;
  while (struct dirent* entry = readdir(dir)) names.insert(entry->d_name);
  closedir(dir);
  // A set, because readdir gives no order. It also confirms that a.txt went away with the rename
  // and that c.bin was unlinked.
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "b.txt"}));

  // The host's answers and errno come through.
  errno = 0;
  EXPECT_EQ(HOSTFS_rmdir("/tmp/wrappers"), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
  errno = 0;
  EXPECT_EQ(HOSTFS_stat("/tmp/wrappers/none", &st), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(HOSTFS_open("/tmp/wrappers/b.txt/", O_RDONLY), -1);  // the trailing "/" asks for a folder
  EXPECT_EQ(errno, ENOTDIR);
  errno = 0;
  EXPECT_EQ(HOSTFS_fopen("", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // PATH_MAX characters are refused whatever the board folder is. The new name is the bad one
  // here, and the old file must still be there after the failed rename.
  std::string tooLong(PATH_MAX, 'q');
  errno = 0;
  EXPECT_EQ(HOSTFS_rename("/tmp/wrappers/b.txt", tooLong.c_str()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(HOSTFS_access("/tmp/wrappers/b.txt", F_OK), 0);

  EXPECT_EQ(HOSTFS_unlink("/tmp/wrappers/b.txt"), 0);
  EXPECT_EQ(HOSTFS_rmdir("/tmp/wrappers"), 0);
  EXPECT_NE(access(hostFolder.c_str(), F_OK), 0);
}

TEST(Hostfs, ClimbingOutWritesInsideTheBoard) {
  HOSTFS_vInit();
  // The process id keeps a file of another run from being taken for this one.
  std::string name = "hostfs-escape-" + std::to_string(getpid());
  // "/tmp" exists both in the board and on the host, so a path that escaped would create a real
  // file there, which the check below would find.
  std::string unit = "/../../../../../../tmp/" + name;
  FILE* file = HOSTFS_fopen(unit.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(access((Root() + "/tmp/" + name).c_str(), F_OK), 0);
  EXPECT_NE(access(("/tmp/" + name).c_str(), F_OK), 0);
  EXPECT_EQ(HOSTFS_unlink(unit.c_str()), 0);
}

// A toy device: a page of shared memory behind a memfd, one ioctl that reports the page size.
struct Toy {
  // Static, because the hooks are plain functions with no object to count in. The values last for
  // the whole process, so the test sets the counters to zero first.
  static inline int opens = 0, closes = 0, ioctls = 0, mmaps = 0;
  static inline std::string openedPath;
  static inline int openedFlags = 0;
  static constexpr unsigned long kGetSize = 0x7401;

  static int Open(const char* unitPath, int flags) {
    opens++;
    openedPath = unitPath;
    openedFlags = flags;
    int fd = memfd_create("toy", MFD_CLOEXEC);
    // When the page cannot be sized, the descriptor is closed here, since the caller gets only -1.
    if (fd >= 0 && ftruncate(fd, 4096) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  static int Close(int fd) {
    closes++;
    return close(fd);
  }
  // Counts before it looks at the request, so refused requests are counted too. For kGetSize the
  // argument must point to an int.
  static int Ioctl(int fd, unsigned long request, void* argument) {
    (void)fd;
    ioctls++;
    if (request != kGetSize) {
      errno = EINVAL;
      return -1;
    }
    *static_cast<int*>(argument) = 4096;
    return 0;
  }
  static void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    mmaps++;
    return mmap(address, length, protection, flags, fd, offset);
  }
  // An open that fails with an errno of its own, to show that HOSTFS_open passes it on. It does
  // not touch the counters.
  static int Busy(const char*, int) {
    errno = EBUSY;
    return -1;
  }
};

// The hooks are given in the order open, close, ioctl, mmap; a null means that the device has
// none.
const HOSTFS_DEVICE s_toy = {Toy::Open, Toy::Close, Toy::Ioctl, Toy::Mmap};
const HOSTFS_DEVICE s_bare = {Toy::Open, nullptr, nullptr, nullptr};
const HOSTFS_DEVICE s_busy = {Toy::Busy, nullptr, nullptr, nullptr};

TEST(Hostfs, ClaimedDevicePathsGoToTheDevice) {
  HOSTFS_vInit();
  Toy::opens = Toy::closes = Toy::ioctls = Toy::mmaps = 0;
  HOSTFS_vClaimDevice("/dev/toy0", &s_toy);
  int fd = HOSTFS_open("/dev/./toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Toy::opens, 1);
  // The claim is matched after the path is cleaned, and the hook gets the clean unit path, not the
  // board path.
  EXPECT_EQ(Toy::openedPath, "/dev/toy0");
  EXPECT_EQ(Toy::openedFlags, O_RDWR);

  int size = 0;
  EXPECT_EQ(HOSTFS_ioctl(fd, Toy::kGetSize, &size), 0);
  EXPECT_EQ(size, 4096);
  errno = 0;
  EXPECT_EQ(HOSTFS_ioctl(fd, 0x1, &size), -1);
  EXPECT_EQ(errno, EINVAL);
  // The refused request counts as well, which shows that its EINVAL came from the device.
  EXPECT_EQ(Toy::ioctls, 2);

  void* page = HOSTFS_mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(Toy::mmaps, 1);
  memcpy(page, "pixels", 6);
  char back[7] = {};
  EXPECT_EQ(pread(fd, back, 6, 0), 6);  // the descriptor is the device's own: plain reads work
  EXPECT_STREQ(back, "pixels");
  munmap(page, 4096);

  EXPECT_EQ(HOSTFS_close(fd), 0);
  EXPECT_EQ(Toy::closes, 1);

  // Descriptors the device did not open go to the host.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "abc", 3), 3);
  int pending = 0;
  EXPECT_EQ(HOSTFS_ioctl(pipeFds[0], FIONREAD, &pending), 0);
  // The 3 bytes written are still unread, so the host's own ioctl has answered.
  EXPECT_EQ(pending, 3);
  EXPECT_EQ(HOSTFS_close(pipeFds[0]), 0);
  EXPECT_EQ(HOSTFS_close(pipeFds[1]), 0);
  EXPECT_EQ(Toy::ioctls, 2);
  EXPECT_EQ(Toy::closes, 1);

  // Hooks left out: libc close, ENOTTY, ENODEV; a refusing open passes its errno on.
  HOSTFS_vClaimDevice("/dev/toy0", &s_bare);
  // Claiming the path again replaced the earlier hooks.
  fd = HOSTFS_open("/dev/toy0", O_RDONLY);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(HOSTFS_ioctl(fd, Toy::kGetSize, &size), -1);
  EXPECT_EQ(errno, ENOTTY);
  errno = 0;
  EXPECT_EQ(HOSTFS_mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(HOSTFS_close(fd), 0);
  // Unchanged, since s_bare has no close hook and the descriptor went to the host's close.
  EXPECT_EQ(Toy::closes, 1);

  HOSTFS_vClaimDevice("/dev/toy0", &s_busy);
  errno = 0;
  EXPECT_EQ(HOSTFS_open("/dev/toy0", O_RDONLY), -1);
  EXPECT_EQ(errno, EBUSY);

  // Without the claim the path is an ordinary file of the board, which does not exist.
  HOSTFS_vClaimDevice("/dev/toy0", nullptr);
  errno = 0;
  EXPECT_EQ(HOSTFS_open("/dev/toy0", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  // One open through s_toy and one through s_bare. Busy does not count, and after the claim was
  // dropped no hook ran.
  EXPECT_EQ(Toy::opens, 2);
}

// The fuzz target's property over its seeds: inside the board folder or refused.
TEST(Hostfs, FuzzSeedsResolveInsideOrAreRefused) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_hostfs_resolve");
  ASSERT_FALSE(seeds.empty());
  for (const FuzzSeed& seed : seeds) {
    // Ends at the first zero byte, as the path does for the function under test.
    std::string path(seed.bytes.c_str());
    std::string result = Resolve(path.c_str());
    if (result.rfind("REFUSED", 0) == 0) continue;
    ASSERT_EQ(result.compare(0, Root().size(), Root()), 0) << seed.name;
    std::string inside = result.substr(Root().size());
    // The prefix alone proves too little: "/board2" also begins with "/board". What follows must
    // be nothing or a slash.
    EXPECT_TRUE(inside.empty() || inside[0] == '/') << seed.name;
    EXPECT_EQ(inside.find("//"), std::string::npos) << seed.name;
    // The added slash lets one search also find a ".." that ends the path.
    EXPECT_EQ((inside + "/").find("/../"), std::string::npos) << seed.name;
    EXPECT_EQ((inside + "/").find("/./"), std::string::npos) << seed.name;
  }
}

}  // namespace
