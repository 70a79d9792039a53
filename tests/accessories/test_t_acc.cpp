// The accessory task: the list of accessories (order, language, connection rules, versions),
// the bus accessories named by "X..." items, the diagnostic state's view switch and shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/t_acc.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "radar/u_radar_server_chirp.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info_box.h"

namespace {

using Rows = std::vector<std::string>;

// Per-language name tables stored as the text of the bus items; a bus accessory's row is looked up
// by this name.
const char* const Bus_Sensor[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Bus Sensor");
const char* const Bus_Other[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Bus Other");
const char* const Bus_Bad[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Bus Bad");

class Acc : public ::testing::Test {
 protected:
  // The first drain clears mail left in the mailbox by earlier work, the second handles whatever
  // the start itself posts, so a test begins with a settled list.
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_VECTRO_vReset();
    Drain();
    T_ACC_vStart();
    Drain();
  }
  // English comes back first, because a test that stopped half way may have left a 16-bit language
  // behind.
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_VECTRO_vReset();
    T_ACC_vReset();
    Drain();
  }
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_ACCESSORY)) T_ACC_vHandleMessage(m);
  }
  // Written without expiry, so an item stays valid however long the test runs.
  static void Set(FOURCHARID id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Calls the handler directly instead of going through the mailbox, then handles anything it
  // posted in turn. The message is not freed here: it belongs to the handler once passed.
  static void Post(U32 cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = static_cast<CMD_ID>(cmd);
    T_ACC_vHandleMessage(m);
    Drain();
  }
  // A row reads "name|state", for example "Radar|CONNECTED". The buffer takes 40 rows of 96 bytes,
  // and the returned count says how many were filled.
  static Rows List() {
    char rows[40][96];
    const U32 n = T_ACC_u32Rows(rows, 40);
    Rows out;
    for (U32 i = 0; i < n; i++) out.push_back(rows[i]);
    return out;
  }
  static Rows Names() {
    Rows out;
    for (const auto& r : List()) out.push_back(r.substr(0, r.find('|')));
    return out;
  }
  // rfind at position 0 is a prefix test. With the "|" included, "GPS" does not match "GPS +
  // Heading Sensor". An empty string means there is no such row.
  static std::string Row(const std::string& name) {
    for (const auto& r : List()) {
      if (r.rfind(name + "|", 0) == 0) return r;
    }
    return "";
  }
  // The row whose text begins with the name and a space or "|".
  static std::string RowOf(const std::string& name) {
    for (const auto& r : List()) {
      if (r.rfind(name + "|", 0) == 0 || r.rfind(name + " ", 0) == 0) return r;
    }
    return "";
  }
};

TEST_F(Acc, ListSortsByNameWithTheFirstLetterFolded) {
  // A name that begins another sorts ahead of it: "Remote" comes before "Remote Dongle".
  EXPECT_EQ(Names(), (Rows{"GPS", "NMEA2K Gateway", "Orbiview", "Radar", "Remote", "Remote Dongle", "Speed",
                           "Temperature", "Vectro"}));
}

TEST_F(Acc, SixteenBitLanguagesListSixRowsWithoutTheMotorAndRemotes) {
  TEST_UI_vLanguage(LANGUAGE_JAPANESE);
  // Without a 16-bit language in force the counts below would prove nothing, so the test stops
  // here. Nine rows less three must leave six, and English must bring them back.
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  Drain();  // the task rebuilds the list on the language notice
  const Rows rows = List();
  EXPECT_EQ(rows.size(), 6u);
  TEST_UI_vLanguage(LANGUAGE_ENGLISH);
  Drain();
  EXPECT_EQ(List().size(), 9u);
}

TEST_F(Acc, ACHIRPScannerNamesTheRadarRowWithItsSerial) {
  // A pulse scanner leaves the row as it is; the CHIRP scanner (model 83) names it with the
  // serial it announced.
  const U8 serial[16] = {'S', 'N', '1', '2', '3', '4', '5', 0};
  // The serial is stored before the model code, so it is already there when model 83 renames the
  // row. It ends at the zero byte: "SN12345".
  U_RADAR_SERVER_CHIRP_vUpdateSerialNumber(serial);
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(27);
  Set(FCID("IRDR"), 1);
  EXPECT_EQ(RowOf("Radar"), "Radar|CONNECTED");
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(83);
  Drain();
  EXPECT_EQ(RowOf("CHIRP-Radar"), "CHIRP-Radar SN12345|CONNECTED");
  // The scanner's state outlives the test, so the model is cleared to let the row read "Radar"
  // again.
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(0);
}

// Presence and value both count. "Speed" is connected with ISTW at 0 because ITMS gives a speed,
// while IRDR present at 0 leaves "Radar" unconnected.
TEST_F(Acc, ConnectionRules) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), 0.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMS"), 3.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Row("Speed"), "Speed|CONNECTED");
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 12.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Row("Temperature"), "Temperature|CONNECTED");
  Set(FCID("IRDR"), 0);
  EXPECT_EQ(Row("Radar"), "Radar|UNCONNECTED");
  // The compass GPS takes the GPS row (whose fix item is valid), and gives it back when it goes.
  Set(FCID("IPFI"), 0);
  EXPECT_EQ(Row("GPS"), "GPS|UNCONNECTED");
  Set(FCID("GPSC"), 5);
  EXPECT_EQ(Row("GPS + Heading Sensor"), "GPS + Heading Sensor|CONNECTED");
  // Row matches the whole name, so an empty result shows that the GPS row was replaced and not
  // joined by a second one.
  EXPECT_EQ(Row("GPS"), "");
  Set(FCID("GPSC"), 0);
  Set(FCID("IPFI"), 2);
  EXPECT_EQ(Row("GPS"), "GPS|CONNECTED");
  Set(FCID("GPSC"), 0);
}

TEST_F(Acc, ListHeadAndOneNodesStatus) {
  // The list from its head: the rows in order.
  Rows names;
  SUPPORTED_ACCESSORY* radar = nullptr;
  for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr; n = n->next) {
    names.push_back(n->pAccessoryName[0]);
    if (n->FourCharId == FCID("IRDR")) radar = n;
  }
  EXPECT_EQ(names, Names());
  ASSERT_NE(radar, nullptr);
  // An item that is missing and one that holds 0 both mean unconnected; a value other than 0, such
  // as 7, means connected.
  const struct {
    bool present;
    U32 value;
    BOOLEAN connected;
  } cases[] = {{true, 1, TRUE}, {true, 0, FALSE}, {false, 0, FALSE}, {true, 7, TRUE}};
  for (const auto& c : cases) {
    if (c.present) Set(FCID("IRDR"), c.value);
    else H_DATABASE_vDeleteEntry(FCID("IRDR"));
    T_ACC_vUpdateConnectionStatus(radar);
    EXPECT_EQ(radar->bConnected, c.connected) << c.present << " " << c.value;
  }
  T_ACC_vUpdateConnectionStatus(nullptr);  // no node: nothing
}

// The view's rows and the status refresh read the list its head gives: a node changed there is
// what the view shows and what the refresh updates.
TEST_F(Acc, TheViewAndTheRefreshReadTheListFromItsHead) {
  SUPPORTED_ACCESSORY* speed = nullptr;
  for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr; n = n->next)
    if (n->FourCharId == FCID("ISTW")) speed = n;
  ASSERT_NE(speed, nullptr);
  // The node's own items are put out of play, 0 and deleted, so that a connection can come from
  // IRDR alone.
  Set(FCID("ISTW"), 0);
  H_DATABASE_vDeleteEntry(FCID("ITMS"));
  speed->FourCharId = FCID("IRDR");  // the node now answers for the radar's item
  Set(FCID("IRDR"), 1);
  // Cleared beforehand, so TRUE afterwards proves that the refresh wrote it.
  speed->bConnected = FALSE;
  T_ACC_vUpdateAccessoryStatus();
  EXPECT_EQ(speed->bConnected, TRUE);
  EXPECT_EQ(Row("Speed"), "Speed|CONNECTED");
  // No refresh is called between this write and the next look: producing the rows works out the
  // status afresh.
  Set(FCID("IRDR"), 0);
  EXPECT_EQ(Row("Speed"), "Speed|UNCONNECTED");
  // The node gets its own item back before the teardown.
  speed->FourCharId = FCID("ISTW");
}

// The remote's version decides on "BT": 3001 shows it, 3000 does not. The controller's version
// prints as thousands and remainder, so 1234 becomes v1.234, and 0 prints no version. The state
// comes from IPUF alone, whatever the versions are.
TEST_F(Acc, MotorRowShowsTheRemoteAndTheControllerVersion) {
  VECTRO_LINK& l = T_VECTRO_Link();
  Set(FCID("IPUF"), 1);
  struct Case {
    U16 controller, remote;
    const char* row;
  };
  for (const Case& c : std::vector<Case>{{1234, 3001, "Vectro BT v1.234|CONNECTED"},
                                         {1234, 3000, "Vectro v1.234|CONNECTED"},
                                         {9999, 9999, "Vectro BT v9.999|CONNECTED"},
                                         {0, 0, "Vectro|CONNECTED"}}) {
    l.u16VectroSwVersion = c.controller;
    l.u16RemoteSwVersion = c.remote;
    EXPECT_EQ(RowOf("Vectro"), c.row);
  }
  Set(FCID("IPUF"), 0);
  l.u16VectroSwVersion = l.u16RemoteSwVersion = 0;
  EXPECT_EQ(RowOf("Vectro"), "Vectro|UNCONNECTED");
}

// The two characters after the X are the unit number. "05" names unit 5, "99" lies outside the
// table and "ZZ" is no number, so the last two get no row.
TEST_F(Acc, BusItemsMustNameAUnitOfTheTable) {
  H_DATABASE_bUpdateEverythingU32(FCID("X05A"), 1, P_NORMAL, D_UNKNOWN, Bus_Sensor, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("X99A"), 1, P_NORMAL, D_UNKNOWN, Bus_Other, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("XZZA"), 1, P_NORMAL, D_UNKNOWN, Bus_Bad, DB_NEVER_EXPIRES);
  Post(CMD_ID_RESET_POS);
  EXPECT_EQ(Row("Bus Sensor"), "Bus Sensor|UNCONNECTED");
  EXPECT_EQ(Row("Bus Other"), "");
  EXPECT_EQ(Row("Bus Bad"), "");
  // The row is listed before its unit is online; its state is read from the unit's table entry
  // each time the rows are made. The entry is set back below because the table is shared between
  // tests.
  T_ACC_pUnitStatus(5)->unitStatus = CONNECT_ONLINE;
  EXPECT_EQ(Row("Bus Sensor"), "Bus Sensor|CONNECTED");
  T_ACC_pUnitStatus(5)->unitStatus = 0;
  EXPECT_EQ(T_ACC_pUnitStatus(31), nullptr);
}

TEST_F(Acc, DiagnosticStateOpensTheViewAndShutdownRestoresIt) {
  Set(FCID("SVAC"), 0);
  Set(FCID("CCST"), 7);
  Post(CMD_ID_RUN_SYSTEM);
  // 9 is a value the task would not write here, so a fetch that leaves v untouched cannot pass for
  // 1.
  U32 v = 9;
  H_DATABASE_bFetchU32(FCID("SVAC"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 1u);
  // SVAC was 0 before the task opened the view, and the shutdown must put that 0 back.
  Post(CMD_ID_SHUTDOWN);
  H_DATABASE_bFetchU32(FCID("SVAC"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);
  // After the shutdown no run notice opens it again.
  Post(CMD_ID_RUN_SYSTEM);
  H_DATABASE_bFetchU32(FCID("SVAC"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);
  Set(FCID("CCST"), 0);
}

TEST_F(Acc, ViewDrawsTheTitleBandAndOneLinePerAccessory) {
  // The checks tell band, lines and body apart by colour alone, so the palette entries must
  // differ.
  TEST_UI_vDistinctColors();
  TestScreen screen;
  WINDOW_SPECIFICATION spec{};
  T_ACC_vDrawInventoryView(&screen.bmp, &spec);
  // The x positions below are offsets from the panel's left edge, which the info box supplies.
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  EXPECT_EQ(screen.get(x0 + 5, 580), TEST_UI_Entry(238));  // title band
  EXPECT_EQ(screen.get(x0, 598), TEST_UI_Entry(236));
  EXPECT_EQ(screen.get(x0 + 5, 5), TEST_UI_Entry(237));  // body
  // One leader line per row, 38 pixels apart from y 531.
  for (S32 i = 0; i < 9; i++) EXPECT_EQ(screen.get(x0 + 22, 531 - 38 * i), TEST_UI_Entry(236)) << i;
  // Nine rows put the last line at 531 - 304 = 227. The place of a tenth, 531 - 342 = 189, must
  // show the plain body colour.
  EXPECT_EQ(screen.get(x0 + 22, 531 - 38 * 9), TEST_UI_Entry(237));
}

}  // namespace
