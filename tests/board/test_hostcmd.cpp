#include "board/host/hostcmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "support/log_capture.h"

namespace {

// A file the command may create, in the board folder of this test.
std::string Target(const char* name) {
  HOSTFS_vInit();
  std::string path = std::string(HOSTFS_pcBoardRoot()) + "/tmp/" + name;
  unlink(path.c_str());
  return path;
}

TEST(HostCommand, ProgramNotAllowedIsRefusedAndNotRun) {
  std::string path = Target("refused");
  const char* argv[] = {"touch", path.c_str(), nullptr};
  LogCapture log;
  EXPECT_EQ(HOST_CMD_iRun(argv), -1);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  std::string text = log.Text();
  EXPECT_NE(text.find("host command: touch " + path + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("host command refused: touch\r\n"), std::string::npos) << text;

  // A name is matched whole: another spelling of an allowed program is not allowed.
  HOST_CMD_vAllow("true");
  const char* byPath[] = {"/bin/true", nullptr};
  EXPECT_EQ(HOST_CMD_iRun(byPath), -1);

  const char* none[] = {nullptr};
  EXPECT_EQ(HOST_CMD_iRun(none), -1);
  EXPECT_EQ(HOST_CMD_iRun(nullptr), -1);
}

TEST(HostCommand, AllowedProgramsReturnTheirExitStatus) {
  HOST_CMD_vAllow("true");
  HOST_CMD_vAllow("false");
  HOST_CMD_vAllow("ls");
  HOST_CMD_vAllow("tolvin-no-such-program");
  const char* runTrue[] = {"true", nullptr};
  const char* runFalse[] = {"false", nullptr};
  const char* runLs[] = {"ls", "/tolvin-no-such-folder", nullptr};
  const char* runMissing[] = {"tolvin-no-such-program", nullptr};
  LogCapture log;
  EXPECT_EQ(HOST_CMD_iRun(runTrue), 0);
  EXPECT_EQ(HOST_CMD_iRun(runFalse), 1);
  EXPECT_EQ(HOST_CMD_iRun(runLs), 2);
  EXPECT_EQ(HOST_CMD_iRun(runMissing), 127);
  std::string text = log.Text();
  EXPECT_NE(text.find("host command: true\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("host command: false\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("refused"), std::string::npos) << text;
}

// Words reach the program as they are: nothing is read by a shell.
TEST(HostCommand, WordsAreNotShellText) {
  HOST_CMD_vAllow("touch");
  std::string path = Target("a b;touch x$(id)");
  std::string sideEffect = Target("x");
  const char* argv[] = {"touch", path.c_str(), nullptr};
  EXPECT_EQ(HOST_CMD_iRun(argv), 0);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_NE(access(sideEffect.c_str(), F_OK), 0);
  unlink(path.c_str());
}

// The seam waits for its own child only: another child of the process keeps its status.
TEST(HostCommand, ReapsOnlyItsOwnChild) {
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) _exit(7);
  // The other child has ended and waits to be reaped (looked at, not reaped).
  siginfo_t info = {};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
  HOST_CMD_vAllow("true");
  const char* argv[] = {"true", nullptr};
  EXPECT_EQ(HOST_CMD_iRun(argv), 0);
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
