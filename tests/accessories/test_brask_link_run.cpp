// The anchor tools against each other over a Unix stream socket: brasklink (the engine's owner)
// sends every kind of request to anchorpeer (the anchor pair) and anchorpeer challenges and asks
// the engine's device record. The test waits for the printed lines with deadlines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/service_fixture.h"

namespace {

// A started tool: its process, the write end of the pipe to its standard input and the file that
// collects its output. A pid of -1 means that nothing was started.
struct Proc {
  pid_t pid = -1;
  int in = -1;
  std::string out;
};

// Runs a tool with its input on a pipe, for commands at any time, and its output in a file, which
// can be read again and again while the tool runs.
Proc Start(const std::vector<std::string>& argv, const std::string& outFile) {
  int fds[2];
  Proc p;
  if (pipe(fds) != 0) return p;
  p.out = outFile;
  p.pid = fork();
  if (p.pid == 0) {
    dup2(fds[0], 0);
    // The child must not keep a write end of its own input, or it would never see the end of input
    // when the test closes its side.
    close(fds[1]);
    // Opening for writing empties the file, so lines of an earlier run cannot satisfy a wait.
    FILE* f = fopen(outFile.c_str(), "w");
    if (f != nullptr) dup2(fileno(f), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer after the last argument. The other pointers refer to the strings
    // in argv, which outlive the call.
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied output buffers.
    _exit(127);
  }
  // With the parent's read end closed, a write to a tool that has ended fails at once instead of
  // filling a pipe nobody reads.
  close(fds[0]);
  p.in = fds[1];
  return p;
}

// A short or failed write counts as a failure, but the assertion returns from this function only
// and the calling test goes on.
void Say(const Proc& p, const std::string& text) { ASSERT_EQ(write(p.in, text.data(), text.size()), (ssize_t)text.size()); }

// Reads the whole file anew each time. A file that does not exist yet gives an empty string, so a
// waiting caller simply tries again.
std::string Read(const std::string& file) {
  std::ifstream f(file);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A tool may have ended already (anchorpeer ends when the link closes): the quit may meet a
// closed pipe, which is no failure.
void Stop(Proc& p) {
  // A pid of -1 must not get further, since kill and waitpid would take it to mean more than one
  // process.
  if (p.pid <= 0) return;
  const ssize_t written = write(p.in, "quit\n", 5);
  (void)written;
  close(p.in);
  int status = 0;
  // WNOHANG lets the wait poll the process and keep its deadline; the successful call also
  // collects the exit status, so no zombie remains.
  if (!TEST_WaitFor("tool ends", [&] { return waitpid(p.pid, &status, WNOHANG) == p.pid; }, 10000)) {
    kill(p.pid, SIGKILL);
    // After SIGKILL the end is certain, so this wait may block.
    waitpid(p.pid, &status, 0);
  }
}

TEST(BraskLinkRun, EveryMethodRunsThroughAndTheChallengeIsAnswered) {
  // Writing to a tool that has ended would otherwise kill the test process by signal; now write
  // returns an error instead.
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const char* tmp = getenv("TEST_TMPDIR");
  const std::filesystem::path dir = tmp != nullptr ? tmp : "/tmp";
  const std::string sock = (dir / "anchor.sock").string(), peerOut = (dir / "peer.out").string(),
                    linkOut = (dir / "link.out").string();
  // A socket file left from an earlier run would end the wait below before the new peer is
  // listening.
  std::filesystem::remove(sock);
  // The listening side starts first, because the link connects to its socket. The depths given
  // here come back in the getBraskDepth lines below.
  Proc peer = Start({(tools / "anchorpeer").string(), "--listen", sock, "--name", "Left", "--depth", "150,160"}, peerOut);
  ASSERT_TRUE(TEST_WaitFor("socket", [&] { return std::filesystem::exists(sock); }, 120000));
  Proc link = Start({(tools / "brasklink").string(), "--connect", sock, "--tick", "200"}, linkOut);
  ASSERT_TRUE(TEST_WaitFor("connected", [&] { return Read(peerOut).find("connected") != std::string::npos; }, 120000));
  // The whole script goes into the pipe at once, and the tool reads its lines in this order.
  Say(link,
      "setDeviceInfo 0A:0B:0C:0D:0E:0F braskPeerTypeTorva Tolvin SN123 2500\n"
      "setBraskMode braskModeRoughWater\ngetBraskMode\nnotifyBraskMode on\ndeployBrask braskTargetAll\n"
      "getBraskState\nnotifyBraskState on\ngetBraskDepth\nnotifyBraskDepth on\nsetBraskLeds braskLedWork braskIntensityHigh\n"
      "getBraskLeds\nnotifyBraskLeds on\ncycleBraskLeds\nsetAccessoryPower braskTargetLeft braskPowerOn\n"
      "getAccessoryPower\nnotifyAccessoryPower on\npairingEvent braskPairingEventEnter\n"
      "setBraskDesignation braskDesignationLeft\nreverseBraskDesignation\nsetManualMode braskTargetAll off\n"
      "forgetDevice 01:02:03:04:05:06\ngetDeviceInfo\nstartSwUpdate 4096\nqueryPort 2\ndisconnectPort 3\n"
      "authChallenge 3 12345\nretractBrask braskTargetRight\npauseBrask braskTargetRight\n");
  // The peer asks for the unit's record once the link has taken its own (the script's first line):
  // asked earlier, on a loaded machine, the answer carries the link's defaults.
  ASSERT_TRUE(TEST_WaitFor("the link's first answer", [&] {
    return Read(linkOut).find("cb setBraskMode braskMsgRsp braskResultSuccess\n") != std::string::npos;
  }, 60000));
  Say(peer, "challenge 3\ndevinfo\n");
  // Each entry is searched anywhere in the link's output, so the order of arrival does not matter.
  // Entries without a line break at the end are prefixes whose remainder is not checked.
  const char* const want[] = {
      "cb setBraskMode braskMsgRsp braskResultSuccess\n",
      "cb getBraskMode braskMsgRsp braskResultSuccess braskModeRoughWater\n",
      "cb notifyBraskMode braskMsgNotify braskResultSuccess braskModeRoughWater\n",
      "cb deployBrask braskMsgRsp braskResultSuccess\n",
      "cb getBraskState braskMsgRsp braskResultSuccess braskState",
      // The left anchor arrives 2 s after the deploy (the right one was retracted and paused).
      "cb notifyBraskState braskMsgNotify braskResultSuccess braskStateDeployed ",
      "cb getBraskDepth braskMsgRsp braskResultSuccess 150 160\n",
      "cb notifyBraskDepth braskMsgNotify braskResultSuccess 150 160\n",
      "cb setBraskLeds braskMsgRsp braskResultSuccess\n",
      "cb getBraskLeds braskMsgRsp braskResultSuccess braskLedWork braskIntensityHigh braskIntensityLow\n",
      "cb notifyBraskLeds braskMsgNotify braskResultSuccess braskLedAccent braskIntensityHigh braskIntensityLow\n",
      "cb cycleBraskLeds braskMsgRsp braskResultSuccess\n",
      "cb setAccessoryPower braskMsgRsp braskResultSuccess\n",
      "cb getAccessoryPower braskMsgRsp braskResultSuccess braskPowerOn braskPowerOff\n",
      "cb notifyAccessoryPower braskMsgNotify braskResultSuccess braskPowerOn braskPowerOff\n",
      "cb pairingEvent braskMsgRsp braskResultSuccess\n",
      "cb setBraskDesignation braskMsgRsp braskResultSuccess\n",
      "cb reverseBraskDesignation braskMsgRsp braskResultSuccess\n",
      "cb setManualMode braskMsgRsp braskResultSuccess\n",
      "cb forgetDevice braskMsgRsp braskResultSuccess\n",
      "cb getDeviceInfo braskMsgRsp braskResultNoMoreDevices 01:02:03:04:05:06 braskPeerTypeBrask Left QS0001 1100 87 true",
      "cb startSwUpdate braskMsgRsp braskResultSuccess 2048\n",
      "cb startSwUpdate braskMsgRsp braskResultUpdateComplete 4096\n",
      "cb queryPort braskMsgRsp braskResultSuccess 01:02:03:04:05:06",
      "cb disconnectPort braskMsgRsp braskResultSuccess 01:02:03:04:05:06",
      "cb authChallenge braskMsgRsp braskResultSuccess ",
      "cb retractBrask braskMsgRsp braskResultSuccess\n",
      "cb pauseBrask braskMsgRsp braskResultSuccess\n",
  };
  // Every line gets its own wait, and a missing one does not stop the search for the others, so
  // one run names all that are absent.
  for (const char* line : want)
    EXPECT_TRUE(TEST_WaitFor(line, [&] { return Read(linkOut).find(line) != std::string::npos; }, 60000));
  // This is the peer's verdict on its own challenge, the opposite direction to the script's
  // authChallenge.
  EXPECT_TRUE(TEST_WaitFor("auth ok", [&] { return Read(peerOut).find("auth ok\n") != std::string::npos; }, 60000));
  EXPECT_TRUE(TEST_WaitFor("the unit's record", [&] {
    return Read(peerOut).find("devinfo macAddress=0A:0B:0C:0D:0E:0F peerType=braskPeerTypeTorva deviceName=Tolvin "
                              "version=2500 connected=true battery=0 serialNumber=SN123\n") != std::string::npos;
  }, 60000));
  // Taken only after the waits above, so one reading is enough for the remaining checks.
  const std::string peerText = Read(peerOut);
  // A command carries no result: the parsed record holds the parser's default.
  EXPECT_NE(peerText.find("rx authChallenge braskMsgCmd braskResultInvalidHeader\n"), std::string::npos);
  EXPECT_NE(peerText.find("tx getDeviceInfo braskMsgRsp braskResultNoMoreDevices\n"), std::string::npos);
  // Checked last, when the expected answers have had their time to arrive.
  EXPECT_EQ(Read(linkOut).find("refused"), std::string::npos);
  // The link goes first. Its end may already finish the peer, a case the second call copes with.
  Stop(link);
  Stop(peer);
}

}  // namespace
