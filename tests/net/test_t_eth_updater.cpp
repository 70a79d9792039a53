// The accessory software updater: update files on a card (model marker, version, CRC-16),
// the decisions (equal, newer, older with the question), the network accessory's handshake on
// 50001 and the trolling motor's exchange on 50945. Sockets, clock, SLP and neighbours are the
// scripted double of tests/support/eth_updater_double, so every byte the unit sends is checked
// against bytes written out here and every wait is a requested delay, never a sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/util/u_crc16.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/t_startup.h"
#include "base/layer_id.h"
#include "net/net_seams.h"
#include "net/t_eth_updater.h"
#include "support/eth_updater_double.h"
#include "support/gmsg_net.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/ui_canvas.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "ui/keys/u_keyboard.h"

namespace fs = std::filesystem;

namespace {

constexpr U32 MAGIC_GW = 0x544C0101;
constexpr U32 MAGIC_QZ2C = 0x544C0104;
constexpr U32 MAGIC_QZ3C = 0x544C0105;

std::string LE32(U32 v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}
std::string Marker(U32 magic) { return "XYZZY" + LE32(magic); }
std::string Version(U32 v) { return std::string("@V@e@r@\0", 8) + LE32(v); }

// A file of size bytes: the marker and version near the start, then a byte pattern.
std::string UpdateFile(U32 magic, U32 version, size_t size) {
  std::string head = "HDR" + Marker(magic) + Version(version);
  std::string s = head;
  for (size_t i = head.size(); i < size; i++) s += static_cast<char>((i * 7 + 3) & 0xFF);
  s.resize(size);
  return s;
}

U16 Crc(const std::string& bytes) {
  U16 crc = 0;
  for (unsigned char c : bytes) crc = U_CRC16_u16CrcByte(c, crc);
  return crc;
}

class EthUpdater : public ::testing::Test {
 public:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    board_ = getenv("TOLVIN_BOARD");
    for (const char* folder : {"mnt/mmc0", "mnt/mmc1", "mnt/mmc2"}) {
      fs::remove_all(board_ / folder);
      fs::create_directories(board_ / folder);
    }
    TEST_EthInstall();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    T_ETH_UPDATER_vReset();
    NETHOST_vSetHooks(nullptr);
    NET_vSetSeams(nullptr);
  }
  void Card(const std::string& name, const std::string& bytes, int slot = 0) {
    std::ofstream(board_ / ("mnt/mmc" + std::to_string(slot)) / name, std::ios::binary) << bytes;
  }
  // The gateway announces itself with version v.
  void Gateway(U32 v) {
    char url[96];
    std::snprintf(url, sizeof url, "service:ethacc.quellwave:%04u:00001234://10.231.3.3,50002", v);
    W().foundUrls = {url};
  }
  // A network accessory that answers every word as it should, asking for pieces of packet.
  static TEST_EthConn GoodClient(U32 size, U32 packet) {
    TEST_EthConn c;
    c.in = "ACK " + LE32(packet) + "ACK " + "ACK " + "ACK " + "ACK ";
    for (U32 sent = 0; sent < size; sent += std::min(packet, 4096u)) c.in += "ACK ";
    c.in += "DONE";
    return c;
  }
  static std::string Handshake(U32 version, U32 size) {
    char w[9];
    std::snprintf(w, sizeof w, "WSWU%04u", version);
    return std::string(w, 8) + TEST_EthWord("RPKS", 0) + TEST_EthWord("WSWS", size) + TEST_EthWord("WSWS", size) +
           TEST_EthWord("WTIM", 1292976000) + TEST_EthWord("WSWD", 0);
  }
  static TEST_EthWorld& W() { return TEST_EthWorldNow(); }
  fs::path board_;
};

TEST_F(EthUpdater, ModelMarkerAnywhereInTheFirst512Bytes) {
  struct Case {
    size_t offset;
    bool found;
  } cases[] = {{0, true}, {503, true}, {504, false}};
  for (const Case& c : cases) {
    std::string head(512, 'x');
    std::string m = Marker(MAGIC_GW);
    if (c.offset + m.size() <= head.size()) head.replace(c.offset, m.size(), m);
    else head.replace(c.offset, head.size() - c.offset, m.substr(0, head.size() - c.offset));
    EXPECT_EQ(T_ETH_UPDATER_bVerifyUpdateModel(NMEA2K, reinterpret_cast<const U8*>(head.data()), 512), c.found)
        << c.offset;
    EXPECT_FALSE(T_ETH_UPDATER_bVerifyUpdateModel(MSS, reinterpret_cast<const U8*>(head.data()), 512));
  }
  // Row 1's marker written out: "XYZZY" 01 01 4C 54.
  EXPECT_EQ(Marker(MAGIC_GW), std::string("XYZZY\x01\x01\x4C\x54", 9));
  // The generation-3 remote also takes a "Vectro" file with the controller's code; its version
  // is the word at byte 132.
  std::string vectro = "Vectro" + std::string(100, '-') + Marker(MAGIC_QZ3C);
  vectro.resize(132);
  vectro += LE32(321) + std::string(40, 'v');
  const U8* p = reinterpret_cast<const U8*>(vectro.data());
  EXPECT_TRUE(T_ETH_UPDATER_bVerifyUpdateModel(QZ3R, p, static_cast<U32>(vectro.size())));
  EXPECT_TRUE(T_ETH_UPDATER_bVerifyUpdateModel(QZ3C, p, static_cast<U32>(vectro.size())));
  EXPECT_FALSE(T_ETH_UPDATER_bVerifyUpdateModel(QZ2R, p, static_cast<U32>(vectro.size())));
  EXPECT_EQ(T_ETH_UPDATER_u32FindUpdateVersion(QZ3R, p, static_cast<U32>(vectro.size()), 5000), 321u);
  std::string other = "Vectro" + Marker(MAGIC_QZ2C);
  EXPECT_FALSE(T_ETH_UPDATER_bVerifyUpdateModel(QZ3R, reinterpret_cast<const U8*>(other.data()), 15));
}

TEST_F(EthUpdater, VersionAfterTheMarkerOr9999) {
  struct Case {
    std::string head;
    U32 fileSize;
    U32 version;
  } cases[] = {
      {"ab" + Version(1000) + "cd", 5000, 1000},
      {Version(1000), 12, 9999},                                   // 12 bytes or less
      {"abcde" + Version(1000), 16, 9999},                         // the value crosses the file's end
      {"abcdefgh" + Version(1234), 20, 1234},
      {std::string(501, 'z') + Version(77), 5000, 9999},           // crosses byte 512
      {std::string(500, 'z') + Version(77), 5000, 77},             // ends at byte 512
      {"no marker here at all", 5000, 9999},
  };
  for (const Case& c : cases) {
    std::string head = c.head;
    EXPECT_EQ(T_ETH_UPDATER_u32FindUpdateVersion(NMEA2K, reinterpret_cast<const U8*>(head.data()),
                                                 static_cast<U32>(head.size()), c.fileSize),
              c.version)
        << head.size();
  }
  char text[16];
  T_ETH_UPDATER_vFormatVersion(1234, text);
  EXPECT_STREQ(text, "1.234");
  T_ETH_UPDATER_vFormatVersion(950, text);
  EXPECT_STREQ(text, "0.950");
}

TEST_F(EthUpdater, ChecksumIsTheDirectCrcOfEveryByte) {
  Card("CHECK.BIN", "123456789");
  FILE* f = std::fopen((board_ / "mnt/mmc0/CHECK.BIN").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  U16 crc = 0;
  ASSERT_TRUE(T_ETH_UPDATER_bCalcCrc(f, &crc));
  EXPECT_EQ(crc, 0xBEEF);
  std::fclose(f);
  // The XMODEM value comes only with two zero bytes after the data.
  EXPECT_EQ(Crc(std::string("123456789\0\0", 11)), 0x31C3);
}

TEST_F(EthUpdater, CardScanTakesBinAndCbnFilesOfEachKind) {
  Card("readme.txt", UpdateFile(MAGIC_GW, 1, 600));
  Card("gw.bin", UpdateFile(MAGIC_GW, 1000, 5000));
  Card("motor.cbn", UpdateFile(MAGIC_QZ2C, 200, 3000));
  Card("other.bin", "XYZZY");
  EXPECT_EQ(T_ETH_UPDATER_s32CheckForUpdateFiles(0), 2);
  const ETH_UPDATE_INFO* gw = T_ETH_UPDATER_pRow(NMEA2K);
  EXPECT_NE(gw->pFile, nullptr);
  EXPECT_EQ(gw->updateVersion, 1000u);
  EXPECT_EQ(gw->fileSize, 5000u);
  EXPECT_EQ(gw->crcVal, Crc(UpdateFile(MAGIC_GW, 1000, 5000)));
  EXPECT_EQ(T_ETH_UPDATER_pRow(QZ2C)->updateVersion, 200u);
  EXPECT_EQ(T_ETH_UPDATER_pRow(MSS)->pFile, nullptr);
  // A mount in progress: every file closed, none found.
  H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(T_ETH_UPDATER_s32CheckForUpdateFiles(0), 0);
  EXPECT_EQ(gw->pFile, nullptr);
  EXPECT_EQ(gw->updateVersion, 0u);
}

TEST_F(EthUpdater, EqualVersionDoesNothingAndUpdatingCodeOffersNothing) {
  Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
  Gateway(1000);
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0);
  EXPECT_TRUE(W().registered.empty());
  // An older accessory while the unit updates its own software: nothing either.
  Gateway(950);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
  EXPECT_TRUE(W().registered.empty());
}

TEST_F(EthUpdater, NewerFileIsOfferedAndServedWhole) {
  const std::string file = UpdateFile(MAGIC_GW, 1000, 5000);
  Card("GW.BIN", file);
  Gateway(950);
  W().conns.push_back(GoodClient(5000, 1024));
  LogCapture log;
  T_ETH_UPDATER_vLookForClients();  // the gateway is ready
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->clientVersion, 950u);
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);  // the decision runs the transfer
  char url[128];
  std::snprintf(url, sizeof url, "service:ethhost.quellwave:1000:00005000:%08x:544f4c56://10.231.3.2,50001", Crc(file));
  ASSERT_EQ(W().registered, std::vector<std::string>{url});
  EXPECT_EQ(W().deregistered, std::vector<std::string>{url});
  EXPECT_EQ(W().listenPorts, std::vector<U16>{50001});
  EXPECT_EQ(W().sleeps.front(), 1000u);
  const TEST_EthConn& c = W().conns[0];
  std::string expected = Handshake(1000, 5000) + file + TEST_EthWord("RSTA", 0);
  EXPECT_EQ(c.out.size(), expected.size());
  EXPECT_TRUE(c.out == expected);
  EXPECT_EQ(c.out.substr(0, 8), "WSWU1000");
  EXPECT_EQ(c.out.substr(16, 8), std::string("WSWS\x88\x13\x00\x00", 8));
  EXPECT_EQ(c.out.substr(32, 8), std::string("WTIM\x80\x3F\x11\x4D", 8));
  // Pieces of the asked size.
  std::vector<std::string> sends;
  for (const std::string& t : c.trace)
    if (t[0] == 'S') sends.push_back(t);
  EXPECT_EQ(std::vector<std::string>(sends.begin() + 6, sends.end()),
            (std::vector<std::string>{"S1024", "S1024", "S1024", "S1024", "S904", "S8"}));
  EXPECT_TRUE(c.closed);
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
  EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0);
  EXPECT_FALSE(T_ETH_UPDATER_pRow(NMEA2K)->bClientReady);
  EXPECT_EQ(W().timers.back(), std::make_pair(10000u, 0u));
  // The log's steps in order.
  std::vector<std::string> steps;
  for (const std::string& t : log.texts())
    if (t.rfind("T_ETH_UPDATER_vHandleConnection--", 0) == 0) steps.push_back(t.substr(33));
  EXPECT_EQ(steps, (std::vector<std::string>{"accepted", "sent WSWU", "WSWU ACK", "sent RPKS", "got packet size",
                                             "sent WSWS", "WSWS ACK", "sent WSWS-2", "WSWS-2 ACK", "sent WTIM",
                                             "WTIM ACK", "sent WSWD", "WSWD ACK", "no accept"}));
}

// A newer file that cannot be offered (no address of the unit's own, or no SLP): the updating
// note is taken away at once, and the row is searched for again.
TEST_F(EthUpdater, ANewerFileThatCannotBeOfferedTakesTheNoteAway) {
  for (bool noAddress : {true, false}) {
    TEST_EthInstall();
    Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
    Gateway(950);
    T_ETH_UPDATER_vLookForClients();  // the gateway is ready
    ASSERT_TRUE(T_ETH_UPDATER_pRow(NMEA2K)->bClientReady) << noAddress;
    if (noAddress) {
      W().haveAddress = false;
    } else {
      W().slpFails = true;
    }
    W().calls.clear();
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    EXPECT_TRUE(W().registered.empty()) << noAddress;
    EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING) << noAddress;
    EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0) << noAddress;
    const auto shown = std::find(W().calls.begin(), W().calls.end(), "layer+ 309");
    ASSERT_NE(shown, W().calls.end()) << noAddress;
    EXPECT_NE(std::find(shown, W().calls.end(), "layer- 309"), W().calls.end()) << noAddress;
  }
}

TEST_F(EthUpdater, PacketSizeLimits) {
  struct Case {
    U32 packet;
    bool taken;
  } cases[] = {{1023, false}, {1024, true}, {1048575, true}, {1048576, false}};
  for (const Case& k : cases) {
    TEST_EthInstall();
    Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
    Gateway(950);
    W().conns.push_back(GoodClient(5000, k.packet));
    T_ETH_UPDATER_vLookForClients();
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    const TEST_EthConn& c = W().conns[0];
    if (k.taken) {
      EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING) << k.packet;
    } else {
      // Dropped after the size; no second accessory: the offer ends in failure.
      EXPECT_EQ(c.out, Handshake(1000, 5000).substr(0, 16)) << k.packet;
      EXPECT_TRUE(c.closed);
      EXPECT_EQ(T_ETH_UPDATER_eState(), ERROR_UPDATING) << k.packet;
    }
  }
}

TEST_F(EthUpdater, PiecesNeverExceedTheFileBuffer) {
  Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 10000));
  Gateway(950);
  W().conns.push_back(GoodClient(10000, 1048575));
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  std::vector<std::string> sends;
  for (const std::string& t : W().conns[0].trace)
    if (t[0] == 'S') sends.push_back(t);
  EXPECT_EQ(std::vector<std::string>(sends.begin() + 6, sends.end()),
            (std::vector<std::string>{"S4096", "S4096", "S1808", "S8"}));
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
}

TEST_F(EthUpdater, WrongRepliesDropTheConnectionAndTheNextStartsOver) {
  const std::string file = UpdateFile(MAGIC_GW, 1000, 5000);
  Card("GW.BIN", file);
  Gateway(950);
  TEST_EthConn wrong;  // "NAK " to WSWU
  wrong.in = "NAK ";
  TEST_EthConn refusedPiece = GoodClient(5000, 1024);  // "NAK " to the second piece
  refusedPiece.in.replace(28, 4, "NAK ");
  TEST_EthConn good = GoodClient(5000, 1024);
  W().conns = {wrong, refusedPiece, good};
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(W().conns[0].out, "WSWU1000");
  EXPECT_TRUE(W().conns[0].closed);
  // The refused piece: no third piece, the connection dropped.
  EXPECT_EQ(W().conns[1].out.size(), 48u + 2048u);
  EXPECT_TRUE(W().conns[1].out == Handshake(1000, 5000) + file.substr(0, 2048));
  EXPECT_TRUE(W().conns[1].closed);
  EXPECT_TRUE(W().conns[2].out == Handshake(1000, 5000) + file + TEST_EthWord("RSTA", 0));
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
}

TEST_F(EthUpdater, AbsentOrSilentAccessoryEndsInFailureWithinTheWaits) {
  const std::string file = UpdateFile(MAGIC_GW, 1000, 5000);
  Card("GW.BIN", file);
  Gateway(950);
  TEST_EthConn silent;  // says nothing after WSWU
  silent.closeAtEnd = false;
  W().conns = {silent};
  const U32 start = W().now;
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(W().conns[0].out, "WSWU1000");
  EXPECT_TRUE(W().conns[0].closed);
  EXPECT_NE(std::find(W().waits.begin(), W().waits.end(), 10000u), W().waits.end());
  // Then nobody: the accept waits end 60 s after the offer.
  EXPECT_EQ(W().now - start, 60000u);
  EXPECT_EQ(T_ETH_UPDATER_eState(), ERROR_UPDATING);
  EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0);
  EXPECT_EQ(W().deregistered.size(), 1u);
  EXPECT_EQ(W().timers.back(), std::make_pair(5000u, 0u));

  // No client at all.
  TEST_EthInstall();
  Card("GW.BIN", file);
  Gateway(950);
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(T_ETH_UPDATER_eState(), ERROR_UPDATING);
  EXPECT_EQ(W().deregistered, W().registered);
}

TEST_F(EthUpdater, OlderFileAsksAndYesOffers9999WhileWswuCarriesTheFile) {
  Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
  Gateway(1234);
  T_ETH_UPDATER_vLookForClients();
  T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  EXPECT_EQ(T_ETH_UPDATER_eState(), QUERYING);
  EXPECT_STREQ(T_ETH_UPDATER_pcMessage(),
               "Are you sure you want to replace NMEA2K Gateway accessory software version 1.234 with version 1.000 "
               "from MMC/SD card?");
  EXPECT_NE(std::find(W().calls.begin(), W().calls.end(), "keys+ 65519"), W().calls.end());
  EXPECT_NE(std::find(W().calls.begin(), W().calls.end(), "keys+ 16"), W().calls.end());
  EXPECT_TRUE(W().registered.empty());
  W().conns.push_back(GoodClient(5000, 2048));
  MSG_KEY_CHANGE yes = {};
  yes.key = KEY_BIT_CURSOR;
  yes.cursor = CURSOR_EAST;
  T_ETH_UPDATER_vHandleKeys(&yes);
  ASSERT_EQ(W().registered.size(), 1u);
  EXPECT_EQ(W().registered[0].substr(0, 31), "service:ethhost.quellwave:9999:");
  EXPECT_EQ(W().conns[0].out.substr(0, 8), "WSWU1000");
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
}

TEST_F(EthUpdater, NoOrExitDeclinesUntilTheNextScan) {
  for (bool exitKey : {false, true}) {
    TEST_EthInstall();
    Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
    Gateway(1234);
    T_ETH_UPDATER_vLookForClients();
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    ASSERT_EQ(T_ETH_UPDATER_eState(), QUERYING);
    MSG_KEY_CHANGE key = {};
    key.key = exitKey ? KEY_BIT_EXIT : KEY_BIT_CURSOR;
    key.cursor = exitKey ? CURSOR_ILLEGAL : CURSOR_WEST;
    W().searched.clear();
    T_ETH_UPDATER_vHandleKeys(&key);
    EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
    EXPECT_TRUE(T_ETH_UPDATER_pRow(NMEA2K)->bQueried);
    EXPECT_NE(std::find(W().calls.begin(), W().calls.end(), "layer- 309"), W().calls.end());
    // Declined: not searched for, not asked again.
    EXPECT_EQ(std::count(W().searched.begin(), W().searched.end(), "service:ethacc.quellwave"), 0);
    T_ETH_UPDATER_vCheckClientFileReady(NMEA2K);
    EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
    // The next scan asks again.
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    EXPECT_EQ(T_ETH_UPDATER_eState(), QUERYING);
  }
  // Any other key is refused with the bad click.
  MSG_KEY_CHANGE other = {};
  other.key = KEY_BIT_CURSOR;
  other.cursor = CURSOR_NORTH;
  W().signals.clear();
  T_ETH_UPDATER_vHandleKeys(&other);
  EXPECT_EQ(W().signals, std::vector<SEMA>{SEMA_KEYCLICK_BAD});
}

TEST_F(EthUpdater, StatusLayerShowsTheStateText) {
  struct Case {
    ETH_UPDATE_STATE state;
    const char* text;  // nullptr: nothing drawn
  } cases[] = {{UPDATING, "Updating Accessory:  NMEA2K Gateway"},
               {FINISHED_UPDATING, "Update Successful!"},
               {ERROR_UPDATING, "Software Download Failed"},
               {SEARCHING, nullptr}};
  T_ETH_UPDATER_vSetRegisteredIndex(NMEA2K);
  for (const Case& c : cases) {
    T_ETH_UPDATER_vSetState(c.state);
    TestScreen shown, expected;
    T_ETH_UPDATER_vDrawStatus(&shown.bmp, nullptr);
    if (c.text != nullptr) {
      U_DIALOG_vDrawDialog(&expected.bmp, c.text, U_FONTS_pBoldFont(14), nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_SCREEN_CENTER);
      EXPECT_GT(expected.drawn().w, 0);
    }
    EXPECT_TRUE(shown.store == expected.store) << c.state;
  }
}

TEST_F(EthUpdater, CardEventsAndTheTick) {
  Card("GW.BIN", UpdateFile(MAGIC_GW, 1000, 5000));
  // A card present before the start is scanned at once.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  T_ETH_UPDATER_vStart();
  EXPECT_NE(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
  EXPECT_EQ(W().timers.front(), std::make_pair(5000u, 0u));
  while (void* m = L_MBOX_Receive(M_ETHUPDATE)) H_MEMORY_vDumpMail(m);
  auto notice = [](const char* id, U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | static_cast<U32>(id[3]) << 24);
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    T_ETH_UPDATER_vHandleMessage(&m->Header);
  };
  // The card goes: every file closed.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), FALSE, P_NORMAL);
  notice("CSD0", 0);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
  // It comes back: a second's wait, then the scan.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  notice("CSD0", 1);
  EXPECT_EQ(W().sleeps, std::vector<U32>{1000});
  EXPECT_NE(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
  notice("IP30", 1);
  EXPECT_EQ(T_ETH_UPDATER_u32VectroGeneration(), 3u);
  notice("IP30", 0);
  EXPECT_EQ(T_ETH_UPDATER_u32VectroGeneration(), 2u);
  // "DLUA" on a tick: 2 s, then device 2, which holds nothing: "DLUA" written back FALSE.
  H_DATABASE_bUpdateValueBoolean(FCID("DLUA"), TRUE, P_NORMAL);
  W().sleeps.clear();
  T_ETH_UPDATER_vTimerTick();
  EXPECT_EQ(W().sleeps, std::vector<U32>{2000});
  BOOLEAN bLook = TRUE;
  H_DATABASE_bFetchBoolean(FCID("DLUA"), &bLook, nullptr, nullptr);
  EXPECT_FALSE(bLook);
  // The tick looked for the accessories and offered the motor's update service on 50945.
  EXPECT_NE(std::find(W().searched.begin(), W().searched.end(), "service:ethacc.quellwave"), W().searched.end());
  EXPECT_EQ(W().registered, std::vector<std::string>{"service:VectroUpdate.quellwave://10.231.3.2:50945"});
  EXPECT_EQ(W().listenPorts, std::vector<U16>{50945});
  // The declined mark and the reset command.
  T_ETH_UPDATER_pRow(NMEA2K)->bQueried = TRUE;
  auto* reset = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  reset->Cmd = CMD_ID_RESET_POS;
  T_ETH_UPDATER_vHandleMessage(reset);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
  EXPECT_FALSE(T_ETH_UPDATER_pRow(NMEA2K)->bQueried);
  // The accessory inventory's question by display name.
  T_ETH_UPDATER_pRow(MSS)->clientVersion = 321;
  EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("Orbiview"), 321u);
  EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("Radar"), 0u);
}

// The built-in simulated motor reports 9999 but takes no update: a controller file on the card
// neither asks about it nor holds the updater from a gateway found by a later search. A real
// motor at 9999 is still asked about.
TEST_F(EthUpdater, TheSimulatedMotorIsNoClientAndHoldsNothing) {
  for (bool simulated : {true, false}) {
    TEST_EthInstall();
    const std::string gateway = UpdateFile(MAGIC_GW, 1000, 5000);
    Card("GW.BIN", gateway);
    Card("CTRL.CBN", UpdateFile(MAGIC_QZ2C, 200, 3000));
    W().motorVersion = 9999;
    W().motorSimulated = simulated;
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    T_ETH_UPDATER_vLookForClients();  // nobody answered the search yet
    EXPECT_EQ(T_ETH_UPDATER_eState(), simulated ? SEARCHING : QUERYING) << simulated;
    EXPECT_EQ(T_ETH_UPDATER_pRow(QZ2C)->bClientReady, simulated ? FALSE : TRUE) << simulated;
    Gateway(950);
    W().conns.push_back(GoodClient(5000, 1024));
    T_ETH_UPDATER_vTimerTick();
    char url[128];
    std::snprintf(url, sizeof url, "service:ethhost.quellwave:1000:00005000:%08x:544f4c56://10.231.3.2,50001",
                  Crc(gateway));
    EXPECT_EQ(std::count(W().registered.begin(), W().registered.end(), url), simulated ? 1 : 0) << simulated;
  }
}

TEST_F(EthUpdater, TickWithoutSlpStillArmsTheNextTick) {
  T_ETH_UPDATER_vStart();
  while (void* m = L_MBOX_Receive(M_ETHUPDATE)) H_MEMORY_vDumpMail(m);
  W().slpFails = true;
  W().timers.clear();
  T_ETH_UPDATER_vTimerTick();
  EXPECT_TRUE(W().searched.empty());
  EXPECT_EQ(W().timers, (std::vector<std::pair<U32, U32>>{{10000, 0}}));
}

// ---- The trolling motor

TEST_F(EthUpdater, MotorMessagesByteForByte) {
  const VECTRO_UPDMSG m = {VECTRO_UPDMSG_FLAG, UPDMSG_SEND_SW, 'C', 200, 3000};
  U8 wire[12];
  T_ETH_UPDATER_vVectroEncode(&m, wire);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wire), 12),
            std::string("\x71\x5A\x73\x77\x4A\x43\xC8\x00\xB8\x0B\x00\x00", 12));
  VECTRO_UPDMSG back = {};
  const U8 p[12] = {0x71, 0x5A, 0x73, 0x77, 0x47, 0x50, 0x2C, 0x01, 0x00, 0x00, 0x90, 0x01};
  T_ETH_UPDATER_vVectroDecode(p, &back);
  EXPECT_EQ(back.u32Flag, VECTRO_UPDMSG_FLAG);
  EXPECT_EQ(back.u8MsgId, UPDMSG_WANT_SW);
  EXPECT_EQ(back.u8File, 'P');
  EXPECT_EQ(back.u16Version, 300);
  EXPECT_EQ(back.u32Length >> 16, 400u);
}

class EthMotor : public EthUpdater {
 public:
  void SetUp() override {
    EthUpdater::SetUp();
    T_ETH_UPDATER_vSetVectroListen(TEST_ETH_LISTEN_FD);
    file_ = UpdateFile(MAGIC_QZ2C, 200, 3000);
    Card("CTRL.CBN", file_);
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
  }
  // A motor that connects, asks for part C at version 100 and acknowledges everything.
  static TEST_EthConn Motor(const std::string& afterFile) {
    TEST_EthConn c;
    c.in = TEST_VectroMsg(UPDMSG_CONNECT, 0, 0, 0) + TEST_VectroMsg(UPDMSG_WANT_SW, 'C', 100, 0) +
           TEST_VectroMsg(UPDMSG_ACK, 0, 0, 0);
    for (int i = 0; i < 6; i++) c.in += TEST_VectroMsg(UPDMSG_ACK, 0, 0, 0);
    c.in += afterFile;
    return c;
  }
  std::string file_;
};

TEST_F(EthMotor, ControllerGetsTheFileInSixPiecesFourOutstanding) {
  W().conns = {Motor(TEST_VectroMsg(UPDMSG_ACK, 0, 0, 0))};
  T_ETH_UPDATER_vVectroHandleUpdate();
  const TEST_EthConn& c = W().conns[0];
  const std::string announce = std::string("\x71\x5A\x73\x77\x4A\x43\xC8\x00\xB8\x0B\x00\x00", 12);
  const std::string ack = std::string("\x71\x5A\x73\x77\x41\x00\x00\x00\x00\x00\x00\x00", 12);
  const std::string eof = std::string("\x71\x5A\x73\x77\x4B\x43\xC8\x00\xB8\x0B\x00\x00", 12);
  EXPECT_TRUE(c.out == ack + announce + file_ + eof);
  // Sends and reads in order: four pieces go before the first acknowledgement is read.
  std::vector<std::string> tail(c.trace.begin() + 5, c.trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"S512", "S512", "S512", "S512", "R12", "S512", "R12", "S440", "R12",
                                            "R12", "R12", "R12", "S12", "R12", "R0"}));
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
  EXPECT_NE(std::find(W().calls.begin(), W().calls.end(), "query 1 0"), W().calls.end());
  EXPECT_EQ(W().sleeps, std::vector<U32>{2000});
  EXPECT_EQ(W().timers.back(), std::make_pair(10000u, 0u));
  EXPECT_TRUE(c.closed);
  EXPECT_EQ(T_ETH_UPDATER_nVectroClient(), -1);
}

TEST_F(EthMotor, NakToTheEndOfFileFails) {
  W().conns = {Motor(TEST_VectroMsg(UPDMSG_NAK, 0, 0, 0))};
  T_ETH_UPDATER_vVectroHandleUpdate();
  EXPECT_EQ(T_ETH_UPDATER_eState(), ERROR_UPDATING);
  EXPECT_EQ(W().timers.back(), std::make_pair(5000u, 0u));
}

TEST_F(EthMotor, WaitRestartsTheSixSecondWaitButNotForEver) {
  // One WAIT before CONNECT: another 6 s wait.
  TEST_EthConn c;
  c.in = TEST_VectroMsg(UPDMSG_WAIT, 0, 0, 0) + TEST_VectroMsg(UPDMSG_CONNECT, 0, 0, 0);
  c.closeAtEnd = false;
  W().conns = {c};
  T_ETH_UPDATER_vVectroHandleUpdate();
  // CONNECT after the WAIT was taken (the ACK went out); then silence: 6 s, time-out.
  EXPECT_EQ(W().conns[0].out.size(), 12u);
  EXPECT_EQ(std::count(W().waits.begin(), W().waits.end(), 6000u), 3);

  // WAITs every 5 s: the message gives up after 300 s.
  TEST_EthInstall();
  T_ETH_UPDATER_vSetVectroListen(TEST_ETH_LISTEN_FD);
  TEST_EthConn waiting;
  for (int i = 0; i < 100; i++) waiting.in += TEST_VectroMsg(UPDMSG_WAIT, 0, 0, 0);
  waiting.chunk = 12;
  W().conns = {waiting};
  T_ETH_UPDATER_vSetVectroClient(TEST_ETH_CONN_FD, 0);
  W().accepted = 1;
  VECTRO_UPDMSG m = {};
  // Every read comes 5 s after the one before.
  struct Clock {
    static int wait(int fd, U32 ms) {
      TEST_EthWorldNow().waits.push_back(ms);
      TEST_EthWorldNow().now += 5000;
      (void)fd;
      return 1;
    }
  };
  static NETHOST_HOOKS hooks;
  hooks = TEST_EthHooks();
  hooks.nWaitReadable = Clock::wait;
  NETHOST_vSetHooks(&hooks);
  EXPECT_EQ(T_ETH_UPDATER_eVectroGetMsg(&m), UPDMSG_TIMEOUT);
  EXPECT_EQ(W().conns[0].pos, 60u * 12u);
}

TEST_F(EthMotor, PackageRequestReadiesBothGenerationThreeRows) {
  TEST_EthConn c;
  c.in = TEST_VectroMsg(UPDMSG_CONNECT, 0, 0, 0) + TEST_VectroMsg(UPDMSG_WANT_SW, 'P', 300, 400u << 16);
  W().conns = {c};
  T_ETH_UPDATER_vVectroHandleUpdate();
  EXPECT_EQ(T_ETH_UPDATER_pRow(QZ3C)->clientVersion, 300u);
  EXPECT_EQ(T_ETH_UPDATER_pRow(QZ3R)->clientVersion, 400u);
  // The exchange ended without a transfer: back to searching, the rows not ready.
  EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
  EXPECT_FALSE(T_ETH_UPDATER_pRow(QZ3C)->bClientReady);
  // Another part is refused with a NAK and the request asked again.
  TEST_EthInstall();
  T_ETH_UPDATER_vSetVectroListen(TEST_ETH_LISTEN_FD);
  c.in = TEST_VectroMsg(UPDMSG_CONNECT, 0, 0, 0) + TEST_VectroMsg(UPDMSG_WANT_SW, 'X', 1, 0);
  W().conns = {c};
  T_ETH_UPDATER_vVectroHandleUpdate();
  EXPECT_EQ(W().conns[0].out.substr(12, 5), std::string("qZsw\x42", 5));
}

TEST_F(EthMotor, MotorThatDoesNotConnectInTimeReturnsToSearching) {
  struct Case {
    ETH_UPDATE_TYPE row;
    int ticks;
  } cases[] = {{QZ2R, 3}, {QZ2C, 15}};
  for (const Case& k : cases) {
    TEST_EthInstall();
    T_ETH_UPDATER_vSetVectroListen(TEST_ETH_LISTEN_FD);
    ETH_UPDATE_INFO* row = T_ETH_UPDATER_pRow(k.row);
    Card("CTRL.CBN", UpdateFile(k.row == QZ2R ? 0x544C0103 : MAGIC_QZ2C, 50, 3000));
    T_ETH_UPDATER_s32CheckForUpdateFiles(0);
    row->bClientReady = TRUE;
    row->clientVersion = 100;
    T_ETH_UPDATER_vCheckClientFileReady(k.row);  // older: the question
    ASSERT_EQ(T_ETH_UPDATER_eState(), QUERYING);
    MSG_KEY_CHANGE yes = {};
    yes.key = KEY_BIT_CURSOR;
    yes.cursor = CURSOR_EAST;
    T_ETH_UPDATER_vHandleKeys(&yes);
    EXPECT_NE(std::find(W().calls.begin(), W().calls.end(),
                        "request " + std::to_string(row->magicNum) + " 50945"),
              W().calls.end());
    EXPECT_EQ(W().timers.back(), std::make_pair(1000u, 1000u));
    for (int t = 1; t < k.ticks; t++) {
      T_ETH_UPDATER_vVectroHandleUpdate();
      EXPECT_EQ(T_ETH_UPDATER_eState(), UPDATING) << t;
    }
    T_ETH_UPDATER_vVectroHandleUpdate();
    EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
    EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0);
    EXPECT_FALSE(row->bClientReady);
  }
}


// ---- The motor's listener on real sockets (127.0.0.1, in a network namespace of the test's own
// when it runs as root)

int s_connect(bool bNonBlocking) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (bNonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<U16>(ETH_UPDATER_VECTRO_PORT));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Eight peers wait at once (two of them idle) and all are taken in by the kernel; each serving
// step drops an idle peer after the message time-out, not before; the peer behind the two idle
// ones is answered.
TEST(EthUpdaterListener, TwoIdlePeersLockNobodyOutAndEightMayWait) {
  std::string why;
  if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
  TEST_EthInstall();
  NETHOST_vSetHooks(nullptr);  // real sockets and the real clock
  NET_vSetSeams(nullptr);
  const int listenFd = T_ETH_UPDATER_nOpenVectroListener();
  ASSERT_GE(listenFd, 0) << "port " << ETH_UPDATER_VECTRO_PORT << " taken";
  T_ETH_UPDATER_vSetVectroListen(listenFd);
  std::vector<int> peers;
  for (int i = 0; i < 8; i++) peers.push_back(s_connect(true));
  for (int fd : peers) ASSERT_GE(fd, 0);
  // Every attempt is answered by the kernel (a full queue would leave some unanswered).
  EXPECT_TRUE(TEST_WaitFor("eight connections made", [&] {
    for (int fd : peers) {
      pollfd p = {fd, POLLOUT, 0};
      if (::poll(&p, 1, 0) != 1) return false;
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
    }
    return true;
  }));
  // The first two send nothing; the third asks to connect.
  const std::string connect = TEST_VectroMsg(UPDMSG_CONNECT, 0, 0, 0);
  ASSERT_EQ(::send(peers[2], connect.data(), connect.size(), MSG_NOSIGNAL), static_cast<ssize_t>(connect.size()));
  const auto start = std::chrono::steady_clock::now();
  T_ETH_UPDATER_vVectroHandleUpdate();
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, std::chrono::milliseconds(VECTRO_MSG_WAIT_MS - 50));
  char byte = 0;
  EXPECT_EQ(::recv(peers[0], &byte, 1, MSG_DONTWAIT), 0) << "the idle peer is not dropped";
  EXPECT_EQ(T_ETH_UPDATER_nVectroClient(), -1);
  std::string answer;
  EXPECT_TRUE(TEST_WaitFor("the third peer answered", [&] {
    T_ETH_UPDATER_vVectroHandleUpdate();
    char buffer[64];
    const ssize_t n = ::recv(peers[2], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) answer.append(buffer, static_cast<size_t>(n));
    return answer.size() >= VECTRO_UPDMSG_SIZE;
  }, 60000));
  ASSERT_GE(answer.size(), VECTRO_UPDMSG_SIZE);
  VECTRO_UPDMSG reply = {};
  T_ETH_UPDATER_vVectroDecode(reinterpret_cast<const U8*>(answer.data()), &reply);
  EXPECT_EQ(reply.u8MsgId, UPDMSG_ACK);
  EXPECT_EQ(::recv(peers[1], &byte, 1, MSG_DONTWAIT), 0) << "the second idle peer is not dropped";
  for (int fd : peers) ::close(fd);
  ::close(listenFd);
  T_ETH_UPDATER_vSetVectroListen(-1);
  TEST_EthInstall();
}

}  // namespace
