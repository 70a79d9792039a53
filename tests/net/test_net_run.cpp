// The unit on the host's loopback interface: a board whose settings ask for a MAC tail made
// of the serial number and date code publishes it, writes the board's interfaces file with it
// and asks for the interface restart through the command seam; its own client service shows
// up in its service directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/store/h_nvram.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

// The folder board + "/usr/tolvin" must exist before the call: an ofstream makes no folder, and a
// failed open goes unreported here, so the settings would be lost silently.
void s_vWriteSettings(const std::string& board, const TEST_NvrImage& image) {
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}

// Cuts from the first match of start up to the next newline, or to the end of the dump if none
// follows, since substr clamps the huge count that npos gives. Returns "" when start is absent.
std::string s_line(const std::string& dump, const std::string& start) {
  size_t at = dump.find(start);
  if (at == std::string::npos) return "";
  return dump.substr(at, dump.find('\n', at) - at);
}

TEST(NetRun, MacTailInterfacesFileAndOwnServiceOnLoopback) {
  const std::string board = TEST_FreshBoard("-netrun");
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), 1);
  // These two values make up the MAC tail expected below: date code 86 is 0x56 and serial 1234 is
  // 0x04D2, hence 56:04:d2.
  image.vSet(TEST_u32SSlot("SENU"), 1234);
  image.vSet(TEST_u32SSlot("SEDU"), 86);
  std::filesystem::create_directories(board + "/usr/tolvin");
  s_vWriteSettings(board, image);
  NetUnit unit;
  ASSERT_TRUE(unit.start(board, {"TOLVIN_NETIF=lo", "TOLVIN_SLP_PORT=42741", "TOLVIN_SLP_WAIT_MS=300",
                                 "TOLVIN_VSYNC_HZ=0"}));
  std::string dump;
  const std::string own = "own 127.0.0.1 02:54:4c:56:04:d2 1 ";
  EXPECT_TRUE(TEST_WaitFor(
      [&] {
        // Both conditions must hold in one and the same dump, because the checks after the wait
        // read this last snapshot and take no new one.
        dump = unit.dump();
        return dump.find("\nservice (service=client),(instance=base),(address=127.0.0.1),(port=49152),") !=
                   std::string::npos &&
               dump.rfind(own, 0) == 0;
      },
      120000))
      << dump << unit.output();
  // The default unit name: date code 86, the line number the board never set (its header
  // default 0xFFFFFFFF reads -1) and serial 1234.
  const std::string ownLine = s_line(dump, "own ");
  // The dash is the minus sign of the line number, not a separator: "000086", then "-1", then
  // "1234".
  const std::string name = " 000086-11234";
  // The size test comes first because ownLine is empty when the dump has no such line, and the
  // unsigned subtraction would then wrap.
  EXPECT_TRUE(ownLine.size() > name.size() && ownLine.compare(ownLine.size() - name.size(), name.size(), name) == 0)
      << ownLine;
  std::string service = s_line(dump, "service (service=client)");
  EXPECT_NE(service.find(",(unitmodel=70),(m2=94),(macaddress=02:54:4c:56:04:d2)"), std::string::npos) << service;
  EXPECT_NE(service.find("(unitname=000086-11234),"), std::string::npos) << service;
  EXPECT_EQ(dump.find("\npeer "), std::string::npos) << "its own client is no peer\n" << dump;
  // A file that was not written reads as empty text and fails the comparison, which is byte for
  // byte, tabs and comment line included.
  std::ifstream in(board + "/etc/network/interfaces", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Tolvin application.\n"
            "auto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet dhcp\n"
            "\thwaddress ether 02:54:4c:56:04:d2\n"
            "auto eth0:radar\niface eth0:radar inet static\n\taddress 192.168.0.2\n\tnetmask 255.255.0.0\n"
            "\tnetwork 192.168.0.0\n\tbroadcast 192.168.255.255\n"
            "auto eth0:Riroved\niface eth0:Riroved inet static\n\taddress 192.168.31.2\n\tnetmask 255.255.255.0\n"
            "\tnetwork 192.168.31.0\n");
  EXPECT_EQ(unit.stop(), 2);
  std::string out = unit.output();
  // Each search starts where the previous one matched, so the order is checked too: ifdown, its
  // refusal, ifup, its refusal. A step not found gives npos, which makes the later searches fail
  // as well, so testing the last one covers all four.
  size_t down = out.find("host command: /sbin/ifdown eth0");
  size_t downRefused = out.find("host command refused: /sbin/ifdown", down);
  size_t up = out.find("host command: /sbin/ifup eth0", downRefused);
  size_t upRefused = out.find("host command refused: /sbin/ifup", up);
  EXPECT_NE(upRefused, std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

}  // namespace
