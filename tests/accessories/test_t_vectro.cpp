// The trolling-motor link task with recording doubles for its neighbours: advertisement, the
// link's life, status and telemetry, commands, settings and the client calls. Bodies from the
// motor are bytes packed by hand (support/vectro_doubles); what the task sends is checked as
// the bytes its descriptors pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_record.h"
#include "accessories/motor/t_vectro_remote.h"
#include "accessories/motor/vectro_msgs.h"
#include "accessories/motor/u_qzcrypt.h"
#include "accessories/motor/u_vectro.h"
#include "accessories/motor/u_vectro_common.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "nav/store/t_nav_twr.h"
#include "support/service_fixture.h"
#include "support/test_aes.h"
#include "support/vectro_doubles.h"
#include "support/wide_text.h"

namespace {

using Bytes = std::vector<U8>;
// One id and value pair of a settings list. The equality lets a test compare a whole list, order
// included, with a single expectation.
struct Item {
  U32 id, value;
  bool operator==(const Item& o) const { return id == o.id && value == o.value; }
};

// The motor's address as the item "IPIP" holds it. The link's own address record keeps the octets
// the other way round, 0x0a00a8c0, as the recorded disconnect text shows.
constexpr U32 MOTOR_HOST_ORDER = 0xC0A8000A;  // 192.168.0.10, first octet high

// Unpacks a serialized settings list with the message's own descriptor, so the tests read what the
// task really packed. A body that does not deserialize gives an empty vector and leaves pStamp
// untouched, so callers preset the stamp to a value they do not expect.
std::vector<Item> Items(const Bytes& cfglist, U32* pStamp = nullptr) {
  // The deserializer takes a writable buffer and moves the remaining count, so it works on a copy
  // of the caller's bytes.
  Bytes raw = cfglist;
  void* record = nullptr;
  int remaining = static_cast<int>(raw.size()), size = 0;
  std::vector<Item> out;
  if (DT_VECTRO_CFGLIST.pfDeserialize(&record, raw.data(), &remaining, &size, &DT_VECTRO_CFGLIST) >= 0) {
    const auto* l = static_cast<GMSG_VECTRO_CFGLIST*>(record);
    if (pStamp != nullptr) *pStamp = l->u32TimeStamp;
    const auto* items = static_cast<GMSG_VECTRO_DBCONFIG*>(l->daConfigItems.pElements);
    for (int i = 0; i < l->daConfigItems.nElements; i++) out.push_back({items[i].tConfigId, items[i].u32ConfigValu});
  }
  // The record is released whenever one was allocated, also after a failed deserialization, which
  // may leave a partly filled record behind.
  if (record != nullptr) DT_VECTRO_CFGLIST.pfDeallocate(record, TRUE, &DT_VECTRO_CFGLIST);
  return out;
}

// Runs the real task against the doubles on a fresh database for each test. The test itself acts
// as the scheduler: nothing in the task's mailbox is handled until Drain is called.
class Vectro : public ::testing::Test {
 protected:
  // The clock item is written before the task starts, and the messages the start itself causes are
  // handled and their recorded calls cleared. Each test therefore sees only what it causes.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    TEST_VECTRO_vInstallDoubles();
    // 1000000 is 0x000F4240, which returns later as the time stamp of lists and items, packed low
    // byte first as 40 42 0F 00.
    SetU32("IDTM", 1000000);
    T_VECTRO_vStart();
    Drain();
    TEST_VECTRO_vClear();
  }
  // Messages left over are handled while the doubles are still installed; removing the doubles
  // first would let a late handler call the real neighbours.
  void TearDown() override {
    Drain();
    TEST_VECTRO_vRemoveDoubles();
  }
  // Handles messages until the mailbox is empty, including those posted while an earlier one is
  // handled. A test that writes an item the task watches has to call this before it checks the
  // effect.
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
  }
  // The array reference of length 5 makes the compiler insist on exactly four characters and the
  // terminator for an item name.
  static void SetU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void SetFloat(const char (&id)[5], float v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, t, nullptr, DB_NEVER_EXPIRES);
  }
  // The start value is one no test expects, so a fetch that writes nothing cannot pass for 0. An
  // expectation of 0 therefore needs a stored 0.
  static U32 U(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  // NaN compares unequal to everything, so an item that was never written fails the float
  // expectations.
  static float F(const char (&id)[5]) {
    float v = NAN;
    H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static VECTRO_LINK_VIEW View() {
    VECTRO_LINK_VIEW v;
    T_VECTRO_vView(&v);
    return v;
  }
  // A failed assertion here leaves only this helper, not the test that called it; the id is
  // printed in hex to tell which message was not taken.
  static void Receive(U32 id, const Bytes& body) { ASSERT_TRUE(TEST_VECTRO_bReceive(id, body)) << std::hex << id; }
  // A command from the motor (its first parameter below 2^24), enciphered with a data key.
  static void MotorCommand(U8 u8Command, U32 u32Param) {
    // The task is given the same key the frame is enciphered with, so the command deciphers
    // whatever key was set before.
    const U8 key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    U_QZCRYPT_vSetDataKey(key);
    const TEST_AES aes(key, 128);
    // CBC works on whole 16-byte blocks: 16 leading zero bytes, the 20-byte body and 12 zero bytes
    // of padding make 48. The parameter lies low byte first, so 0xA0000 is packed as 00 00 0A.
    Bytes frame(48, 0);
    const Bytes body = {16, 0, 1, 0, 0, 0, u8Command, 0, 0, 0, static_cast<U8>(u32Param),
                        static_cast<U8>(u32Param >> 8), static_cast<U8>(u32Param >> 16), 0, 0, 0, 0, 0, 0, 0};
    std::copy(body.begin(), body.end(), frame.begin() + 16);
    Receive(GMSG_ID_VECTRO_COMMAND, aes.CbcEncrypt(frame));
  }
  // A registration, and for a newer motor its motor-init list.
  static void Link(U32 version = 0x02020000) {
    Receive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(version, TEST_MOTOR_PORT));
    // The upper half of the version decides: 0x02020000 gives 514 and the motor-init list follows,
    // while 0x02010000 gives 513 and counts as an older motor, which is found without a list.
    if ((version >> 16) > 513) {
      Receive(GMSG_ID_VCTR_MOTORINIT_ACK,
              MOTOR_vCfgList(0, {{FCID("IITL"), 1}, {FCID("IPJG"), 1}, {FCID("IICL"), 0}, {FCID("IIPL"), 0},
                                 {FCID("IIFS"), 7}, {FCID("IIMS"), 3}, {FCID("IIMT"), 5}}));
    }
    Drain();
  }
  // Builds the request a client call would post and hands it straight to the handler, then handles
  // what that posted in turn. Neither the message nor data is freed here; both pass to the task,
  // so data must come from H_MEMORY.
  static void Request(U32 cmd, U32 flags = 0, U32 item = 0, U32 sub = 0, void* data = nullptr) {
    auto* m = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
    m->msg.Cmd = CMD_ID_VECTRO;
    m->eVectroCmd = cmd;
    m->u32flags = flags;
    m->u32ItemIndex = item;
    m->u32SubIndex = sub;
    m->pMsgData = data;
    T_VECTRO_vHandleMessage(m);
    Drain();
  }
  static std::vector<GMSG_VECTRO_CMD> Commands() {
    std::vector<GMSG_VECTRO_CMD> out;
    for (const auto& s : TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)) out.push_back(s.cmd);
    return out;
  }
  // Gives an empty body when fewer than i + 1 such messages were sent, so a missing message fails
  // the byte comparison instead of reading past the list.
  static Bytes Body(U32 id, size_t i = 0) {
    const auto s = TEST_VECTRO_SentWithId(id);
    return i < s.size() ? s[i].bytes : Bytes{};
  }
};

// ---- advertisement and the link ----

TEST_F(Vectro, AdvertisesTheServiceOnceAnAddressExistsAndAgainWhenItChanges) {
  // With no local address the tick must advertise nothing, because the URL is built from that
  // address.
  T_VECTRO_vTick();
  EXPECT_TRUE(TEST_VECTRO_SlpUrls().empty());  // no address yet
  TEST_VECTRO_vSetLocalAddress(0x0100007F);    // 127.0.0.1
  T_VECTRO_vTick();
  ASSERT_EQ(TEST_VECTRO_SlpUrls().size(), 1u);
  EXPECT_EQ(TEST_VECTRO_SlpUrls()[0], "service:Vectro.quellwave://127.0.0.1:50944");
  EXPECT_EQ(TEST_VECTRO_SlpAttrs()[0], "(SupportsOstrane=true),(SupportedFeatures=00000007)");
  EXPECT_EQ(TEST_VECTRO_u16RegisteredPort(), 50944);
  // A tick with an unchanged address must neither register a second time nor withdraw the entry.
  T_VECTRO_vTick();
  EXPECT_EQ(TEST_VECTRO_SlpUrls().size(), 1u);
  EXPECT_EQ(TEST_VECTRO_nUnregisters(), 0);
  // The first octet is in the low byte here: 0x0300007F is 127.0.0.3. The old entry is withdrawn
  // once and a second URL appears with the same port.
  TEST_VECTRO_vSetLocalAddress(0x0300007F);
  T_VECTRO_vTick();
  EXPECT_EQ(TEST_VECTRO_nUnregisters(), 1);
  ASSERT_EQ(TEST_VECTRO_SlpUrls().size(), 2u);
  EXPECT_EQ(TEST_VECTRO_SlpUrls()[1], "service:Vectro.quellwave://127.0.0.3:50944");
  EXPECT_EQ(View().u32RegisteredIP, 0x0300007Fu);
}

TEST_F(Vectro, AnOlderMotorIsFoundAtOnceAndANewerOneAfterItsList) {
  Receive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02010000, TEST_MOTOR_PORT));
  const auto acks = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_REGISTER_ACK);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].bytes, (Bytes{0x02, 0x02, 0, 0}));
  EXPECT_TRUE(acks[0].bReply);
  EXPECT_EQ(acks[0].u64Token, TEST_MOTOR_TOKEN);
  // A registration triggers two queries that differ only in the sixth byte, 82 and 67. They are
  // the same bytes that a QZ_CMD_QUERY_SW request with both flags set produces.
  EXPECT_EQ(Body(GMSG_ID_VECTRO_SWUPDATE, 0), (Bytes{1, 0, 0, 0, 0, 82, 0xFF, 0xFF}));
  EXPECT_EQ(Body(GMSG_ID_VECTRO_SWUPDATE, 1), (Bytes{1, 0, 0, 0, 0, 67, 0xFF, 0xFF}));
  // An older motor is never asked for a motor-init list, so it must already count as found here.
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_MOTOR_INIT).empty());
  EXPECT_EQ(U("IPUF"), 1u);
  EXPECT_EQ(U("IPIP"), MOTOR_HOST_ORDER);
  const GMSG_ADDRESS a = View().sVectroAddress;
  EXPECT_EQ(a.uAddr.Socket.u32Address, TEST_MOTOR_IP);
  EXPECT_EQ(a.uAddr.Socket.u32Port, TEST_MOTOR_PORT);

  // Drops the first motor, so that the second registration starts from the unlinked state and
  // "IPUF" can be seen to stay 0.
  T_VECTRO_vHandleUnitFound(FALSE);
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02020000, TEST_MOTOR_PORT));
  EXPECT_EQ(Body(GMSG_ID_VCTR_MOTOR_INIT), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(U("IPUF"), 0u);
  // A newer motor stays in the start-up state between its registration and its list; only the list
  // makes it found.
  EXPECT_TRUE(View().bStartUp);
  // Some items change their name on the way in: "IIMS" is stored as "IPMS" and "IIMT" as "IPMT",
  // while "IPJG" keeps its own.
  Receive(GMSG_ID_VCTR_MOTORINIT_ACK, MOTOR_vCfgList(0, {{FCID("IPJG"), 1}, {FCID("IIMS"), 3}, {FCID("IIMT"), 5}}));
  EXPECT_EQ(U("IPUF"), 1u);
  EXPECT_EQ(U("IPJG"), 1u);
  EXPECT_EQ(U("IPMS"), 3u);
  EXPECT_EQ(U("IPMT"), 5u);
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_ACK).empty());  // the list gets no answer
}

TEST_F(Vectro, TheFirstMotorGetsTheLongStartUpListAndLaterOnesTheShortOne) {
  Link();
  EXPECT_EQ(U("SIUF"), 1u);
  EXPECT_EQ(U("SINE"), 1u);
  const auto lists = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_STARTUP_CONFIG);
  ASSERT_EQ(lists.size(), 1u);
  U32 stamp = 0;
  const auto items = Items(lists[0].bytes, &stamp);
  // This has to stop the test on a wrong count, since the lines below index up to items[16].
  ASSERT_EQ(items.size(), 17u);
  EXPECT_EQ(stamp, 1000000u);
  const char* order[] = {"SWID", "SIID", "SIAA", "SIOC", "SINC", "SATO", "SLNG", "SDST", "SLTZ",
                         "SUDP", "SUDS", "SUTE", "SUSP", "SIDF", "SITF", "SIAP", "SIBT"};
  // An id is its four characters in memory order, so its bytes can be read as text. The length is
  // given because no terminator follows. The order of the list is part of what is checked.
  for (size_t i = 0; i < 17; i++) EXPECT_EQ(std::string(reinterpret_cast<const char*>(&items[i].id), 4), order[i]);
  // The motor gets distances as whole millimetres: 528 ft are 160.9344 m, which is cut to 160934.
  EXPECT_EQ(items[16].value, 160934u);  // 528 ft in millimetres
  EXPECT_EQ(items[4].value, 1u);        // "SINC"

  // The loss of the motor does not make the task forget that one was linked before, so the second
  // link brings the list of 8 items instead of 17.
  T_VECTRO_vHandleUnitFound(FALSE);
  TEST_VECTRO_vClear();
  Link();
  const auto again = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_STARTUP_CONFIG);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(Items(again[0].bytes).size(), 8u);
}

TEST_F(Vectro, TwentySilentTicksLoseTheMotorAndCloseItsConnection) {
  Link();
  // One tick short of the limit: the motor must still be there and its connection open.
  for (int i = 0; i < 19; i++) T_VECTRO_vTick();
  EXPECT_EQ(U("IPUF"), 1u);
  EXPECT_EQ(TEST_VECTRO_nDisconnects(), 0);
  // Without the reset by this report the next 19 ticks would pass the limit of 20 at the first of
  // them.
  Receive(GMSG_ID_VECTRO_STATUS_REPORT, MOTOR_vStatus(0, 0, 0));  // resets the count
  for (int i = 0; i < 19; i++) T_VECTRO_vTick();
  EXPECT_EQ(U("IPUF"), 1u);
  T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE);  // the remote offers recording
  T_VECTRO_vTick();
  EXPECT_EQ(U("IPUF"), 0u);
  EXPECT_EQ(TEST_VECTRO_nDisconnects(), 1);
  // The address is printed with the first octet in the low byte: 0x0a00a8c0 is 192.168.0.10.
  EXPECT_TRUE(TEST_VECTRO_bCalled("disconnect 0a00a8c0:40000"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Vectro Disconnected 5"));
  // Status change 27: the remote's record entries hidden.
  BOOLEAN bStart = TRUE;
  EXPECT_FALSE(T_VECTRO_REMOTE_bRecordOffered(&bStart));
  EXPECT_FALSE(bStart);
  EXPECT_EQ(U("IPNE"), 0u);
  EXPECT_EQ(T_VECTRO_u16GetVersion(), 0);
}

TEST_F(Vectro, ASilentCompassIsDroppedAfterFiveTicks) {
  Link();
  Receive(GMSG_ID_VCTR_HDG_DATA, MOTOR_vHeading(1234));
  EXPECT_EQ(U("IPCD"), 1u);
  // The motor sends tenths of a degree, so 1234 becomes 123.4.
  EXPECT_NEAR(F("IHDM"), 123.4f, 1e-3);
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NMEA_vUpdateNavCompassMenus"));
  // Four ticks without a heading keep the compass and the fifth drops it. The motor itself stays
  // linked, because its own limit is twenty ticks.
  for (int i = 0; i < 4; i++) T_VECTRO_vTick();
  EXPECT_EQ(U("IPCD"), 1u);
  T_VECTRO_vTick();
  EXPECT_EQ(U("IPCD"), 0u);
  EXPECT_FALSE(View().bVectroCompassData);
}

TEST_F(Vectro, TheSettingsMenusFollowTheMotorAndTheAnchor) {
  Link();
  EXPECT_TRUE(TEST_VECTRO_bCalled("menu Vectro Settings in Accessories 285 sub Vectro x1"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Vectro Navigation in Vectro 273 SINE: Off=0 On=1"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Auto upload Data in Vectro 274 SIAU: Off=0 On=1"));
  TEST_VECTRO_vClear();
  // Losing the motor keeps the navigation choice in the menu, since a motor was known, but
  // withdraws the upload choice.
  T_VECTRO_vHandleUnitFound(FALSE);
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Vectro Navigation in Vectro"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("unregister Auto upload Data in Vectro"));
  EXPECT_FALSE(TEST_VECTRO_bCalled("selector Auto upload Data"));
  TEST_VECTRO_vClear();
  T_VECTRO_vSetDefaults(TRUE);  // no motor: forgotten, its menus go
  EXPECT_TRUE(TEST_VECTRO_bCalled("unregister Vectro Settings in Accessories"));
  EXPECT_EQ(U("SIUF"), 0u);

  // The arrival choices, without and with the anchor (the real menus module behind the seam).
  TEST_VECTRO_vClear();
  T_VECTRO_vRegisterArrivalMenu(FALSE);
  EXPECT_TRUE(TEST_VECTRO_bCalled("unregister Arrival Mode in Vectro"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3"));
  // A check accepts the leading text of a call, so the expectation above would also match the
  // longer list. This one rules out the fourth choice.
  EXPECT_FALSE(TEST_VECTRO_bCalled("selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3 Auto"));
  T_VECTRO_vRegisterArrivalMenu(TRUE);
  EXPECT_TRUE(TEST_VECTRO_bCalled(
      "selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3 Auto Deploy Brask=4"));
}

TEST_F(Vectro, NoticesOfTheAnchorSwitchTheGpsChoiceAndTheLanguage) {
  // The anchor on: "Arrival Mode" again, with the anchor's choice; off: without it.
  const std::string arrival = "selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3";
  const std::string withAnchor = arrival + " Auto Deploy Brask=4";
  TEST_VECTRO_vClear();
  SetU32("STIF", 1);
  Drain();
  // The complete list of calls is compared: the old menu entry goes first, the new one follows,
  // and nothing else may happen.
  EXPECT_EQ(TEST_VECTRO_Calls(), (std::vector<std::string>{"unregister Arrival Mode in Vectro", withAnchor}));
  TEST_VECTRO_vClear();
  SetU32("STIF", 0);
  Drain();
  EXPECT_EQ(TEST_VECTRO_Calls(), (std::vector<std::string>{"unregister Arrival Mode in Vectro", arrival}));
  // The setting's number is not the priority's: a setting of 10 gives priority 3, and a setting of
  // 2 gives priority 10.
  SetU32("SGPP", 10);
  Drain();
  EXPECT_EQ(View().eVectroGpsPriority, 3u);
  SetU32("SGPP", 2);
  Drain();
  EXPECT_EQ(View().eVectroGpsPriority, 10u);

  // A 16-bit language: network messages are dropped, and a registering motor is never found.
  TEST_VECTRO_vSetUnicodeLanguage(true);
  // The message is allocated like a real one because it is handed over to the handler. It must be
  // skipped, not passed to the normal receive path.
  auto* m = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_RECEIVE)));
  m->Header.Cmd = CMD_ID_GMSG_RECEIVE;
  T_VECTRO_vHandleMessage(m);
  EXPECT_TRUE(TEST_VECTRO_bCalled("U_GMSG_bSkipReceive"));
  EXPECT_FALSE(TEST_VECTRO_bCalled("U_GMSG_bHandleReceive"));
  // An older version is used on purpose: it would otherwise be found at once, so the 0 in "IPUF"
  // can only come from the language. The registration is still acknowledged.
  Receive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02010000, TEST_MOTOR_PORT));
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_REGISTER_ACK).size(), 1u);
  EXPECT_EQ(U("IPUF"), 0u);
}

// ---- status and telemetry ----

TEST_F(Vectro, StatusReportsWriteThePropQuietlyAndAnswerWithDepthAndTemperature) {
  Receive(GMSG_ID_VECTRO_STATUS_REPORT, MOTOR_vStatus(1, 14, 1234));
  EXPECT_EQ(Body(GMSG_ID_VECTRO_STATUS_ACK), (Bytes{0, 0, 0, 0}));  // no motor, no start-up
  Link();
  TEST_VECTRO_vClear();
  // The three values are prop state, thrust and heading. Thrust counts in halves, so 14 is stored
  // as 7.0.
  Receive(GMSG_ID_VECTRO_STATUS_REPORT, MOTOR_vStatus(1, 14, 1234));
  Drain();
  EXPECT_EQ(U("IPRP"), 1u);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.0f);
  EXPECT_EQ(View().s32MotorHeading, 1234);
  // What the motor reports must not go back to it as a command or a setting, although the same
  // items are written as when the user changes them.
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_CONFIG_ITEM).empty());
  // With neither depth nor temperature known, the low 12 bits are all ones (0xFFF) and the third
  // byte is 0x7F.
  EXPECT_EQ(Body(GMSG_ID_VECTRO_STATUS_ACK), (Bytes{0xFF, 0x0F, 0x7F, 0x80}));  // 0x807F0FFF
  const struct {
    float depthFt;  // < 0: not valid
    float tempF;
    U32 word;
  } cases[] = {{5000.0f, -1.0f, 0x807F0FFE}, {-1.0f, 60.0f, 0x803C0FFF}, {12.4f, 200.0f, 0x807E000C}};
  for (const auto& c : cases) {
    // Both items are removed before each case; otherwise a value from the previous case would
    // stand in for one this case leaves out.
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
    H_DATABASE_vDeleteEntry(FCID("ITMP"));
    // The database holds internal units, so the readable feet are converted before they are
    // stored.
    if (c.depthFt >= 0) SetFloat("IDEP", static_cast<float>(dConvertToInternal(c.depthFt, D_DEPTH, U_FEET)), D_DEPTH);
    if (c.tempF >= 0) {
      SetFloat("ITMP", static_cast<float>(dConvertToInternal(c.tempF, D_TEMPERATURE, U_FAHRENHEIT)), D_TEMPERATURE);
    }
    EXPECT_EQ(T_VECTRO_u32StatusReplyWord(), c.word) << c.depthFt << " " << c.tempF;
  }
}

TEST_F(Vectro, ExtendedStatusSetsThrustAndAnswersWithTheUnitsItems) {
  Link();
  TEST_VECTRO_vClear();
  SetFloat("IDEP", static_cast<float>(dConvertToInternal(20.0, D_DEPTH, U_FEET)), D_DEPTH);
  // The ids are numbers here, not four-character names: ...02 is thrust in halves (7 gives 3.5),
  // ...03 the motor heading and ...04 the trim position.
  Receive(GMSG_ID_VECTRO_EXT_STATUS, MOTOR_vCfgList(0, {{0x40000002, 7}, {0x40000003, 900}, {0x40000004, 42}}));
  Drain();
  EXPECT_FLOAT_EQ(F("IPPT"), 3.5f);
  EXPECT_EQ(static_cast<S32>(U("IPMH")), 900);
  EXPECT_EQ(View().u8TrimPosition, 42);
  EXPECT_TRUE(Commands().empty());
  const auto acks = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_EXT_STATUS_ACK);
  ASSERT_EQ(acks.size(), 1u);
  // Unlike the registration's answer, this one does not carry the token of the motor's connection.
  EXPECT_EQ(acks[0].u64Token, 0u);
  // The second item is the unit's depth, the 20 ft stored above.
  EXPECT_EQ(Items(acks[0].bytes), (std::vector<Item>{{0x20000001, 1}, {0x20000002, 20}}));
}

TEST_F(Vectro, StatusChangesMoveTheModesAndItems) {
  Link();
  TEST_VECTRO_vClear();
  // Status 0 twice with one parameter: the second does nothing at all.
  T_VECTRO_vStatusChange(VECTRO_STATUS_none, 5);
  // The number of recorded calls is taken after the first change, so the repeat is measured alone.
  const size_t calls = TEST_VECTRO_Calls().size();
  T_VECTRO_vStatusChange(VECTRO_STATUS_none, 5);
  EXPECT_EQ(TEST_VECTRO_Calls().size(), calls);

  // Autopilot with navigation allowed, as the motor's word 0x00170100.
  Receive(GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(0x00170100));
  EXPECT_EQ(U("IPAH"), 256u);
  EXPECT_EQ(U("IPAO"), 255u);
  EXPECT_TRUE(T_VECTRO_bIsAutoPilotNavigating());
  EXPECT_EQ(Body(GMSG_ID_VECTRO_ACK), (Bytes{1, 0, 0, 0}));
  // Not allowed (the motor's prop lockout): the same word turns the autopilot off.
  T_VECTRO_vStatusChange(VECTRO_STATUS_PROP_LOCKOUT, 1);
  EXPECT_EQ(U("IPPL"), 1u);
  EXPECT_EQ(U("IPNE"), 0u);
  Receive(GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(0x00170100));
  EXPECT_EQ(U("IPAH"), 0u);
  EXPECT_FALSE(T_VECTRO_bIsAutoPilotNavigating());
  // The lockout has to be lifted again, or the hold and the route below would be refused in the
  // same way.
  T_VECTRO_vStatusChange(VECTRO_STATUS_PROP_LOCKOUT, 0);

  // A hold at the last saved hold point.
  T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX, 0xFFFD);
  EXPECT_TRUE(T_VECTRO_bIsKeepfixActive());
  EXPECT_EQ(U("IPMD"), 3u);
  EXPECT_EQ(U("IPNO"), 1u);

  // Reversing while a route is followed raises status 13: the modes swap.
  T_VECTRO_vStatusChange(VECTRO_STATUS_ROUTE_TO_END, 0);
  EXPECT_EQ(U("IPMD"), 7u);
  // The report's target index 4 is passed on unchanged, and the remaining distance comes in tenths
  // of a foot, so 3400 reads as 340. Mode 7 turns into 8 because the route now runs backwards.
  Receive(GMSG_ID_VECTRO_OPERATION_STATUS, MOTOR_vOpStatus(11, 154248000, -481332000, 4, 1200, 3400, 900));
  EXPECT_EQ(U("IPMD"), 8u);
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_bReverseCurrentRoute"));
  EXPECT_EQ(T_VECTRO_vGetRoveloTargetIndex(), 4u);
  EXPECT_EQ(T_VECTRO_u32GetVectroRemainDistFt(), 340u);

  // An unknown status does only the common tail; 32 returns everything to off.
  T_VECTRO_vStatusChange(static_cast<VECTRO_STATUS_CHANGE>(77), 1);
  // The navigation begun above is still on, so an unknown status has not disturbed it.
  EXPECT_EQ(U("IPNO"), 1u);
  T_VECTRO_vStatusChange(VECTRO_STATUS_NAVIGATION_CANCELLED, 0);
  EXPECT_EQ(U("IPNO"), 0u);
  EXPECT_EQ(U("IPMD"), 0u);
  EXPECT_FALSE(T_VECTRO_bIsVectroNavigating());
}

TEST_F(Vectro, GpsAndHeadingFromTheMotorReachTheUnitsItems) {
  Link();
  TEST_VECTRO_vClear();
  // Longitude comes before latitude, both in 1/6000000 of a degree: 154248000 / 6000000 is 25.708
  // and -481332000 / 6000000 is -80.222.
  Receive(GMSG_ID_VCTR_GPS_DATA, MOTOR_vGps(0x33, 1700000000, -481332000, 154248000, 250, 90));
  EXPECT_TRUE(TEST_VECTRO_bCalled("latlon 25.708 -80.222 prio 10"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("netsource Vectro Link 101 fix 2"));
  EXPECT_EQ(U("IGSM"), 3u);
  EXPECT_EQ(U("IPFI"), 2u);
  TEST_VECTRO_vClear();
  // A longitude beyond 180 degrees must not become a position, yet the source is still reported.
  Receive(GMSG_ID_VCTR_GPS_DATA, MOTOR_vGps(0x02, 1700000001, 1100000000, 154248000, 250, 90));  // 183.3 degrees
  EXPECT_FALSE(TEST_VECTRO_bCalled("latlon"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("netsource Vectro Link 101 fix 1"));
}

TEST_F(Vectro, AScreenshotIsDeliveredWholeOrNotAtAll) {
  // 5000 is no multiple of the chunk size: four chunks of 1024 bytes and a last one of 904, so a
  // short final chunk is covered as well.
  Bytes image(5000);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<U8>(i * 7);
  // A transfer has three kinds of message: 0 announces the length, 1 carries bytes for an offset,
  // and 2 ends it. Without the chunk at 2048 the end message finds the image incomplete.
  const auto send = [&](bool skip2048) {
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(0, 5000, {}));
    for (U32 off = 0; off < 5000; off += 1024) {
      if (skip2048 && off == 2048) continue;
      const U32 n = std::min<U32>(1024, 5000 - off);
      Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(1, off, Bytes(image.begin() + off, image.begin() + off + n)));
    }
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(2, 0, {}));
  };
  send(false);
  ASSERT_EQ(TEST_VECTRO_Posted().size(), 1u);
  // The finished image leaves the task as one message to the M_MMC mailbox.
  EXPECT_EQ(TEST_VECTRO_Posted()[0].u32Mailbox, static_cast<U32>(M_MMC));
  EXPECT_EQ(TEST_VECTRO_Posted()[0].u32Cmd, static_cast<U32>(CMD_ID_VECTRO_SCREENSHOT));
  EXPECT_EQ(TEST_VECTRO_Posted()[0].screenshot, image);
  send(true);
  // The count is still the one from the first transfer: the incomplete image was not posted, and
  // its buffer must be gone too.
  EXPECT_EQ(TEST_VECTRO_Posted().size(), 1u);
  EXPECT_FALSE(View().bScreenshotBuffer);
}

TEST_F(Vectro, ScreenshotLengthsTheMotorChoosesOutOfRangeAreRefused) {
  // The lengths sit at the edges of the size arithmetic. 0xFFFFF800 is 2048 below 2^32, so adding
  // 2048 wraps to 0, and H_MEMORY_MAX_BLOCK - 2047 plus 2048 is one more than the largest block. A
  // length of 0 is refused too.
  for (U32 length : {0xFFFFF800u, 0xFFFFFFFFu, H_MEMORY_MAX_BLOCK - 2047, 0u}) {
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(0, length, {}));
    EXPECT_FALSE(View().bScreenshotBuffer) << length;
    // The chunks and the end are sent in spite of the refusal, since a motor may go on regardless.
    // With no buffer they must write nothing and post nothing.
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(1, 0, Bytes(4000, 0x55)));
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(1, 4000, Bytes(4000, 0x66)));
    Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(2, 0, {}));
  }
  EXPECT_TRUE(TEST_VECTRO_Posted().empty());
  // A chunk past the announced length is dropped, and the transfer with it.
  Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(0, 100, {}));
  // 101 bytes at offset 0 against an announced length of 100, one byte too many.
  Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(1, 0, Bytes(101, 1)));
  Receive(GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(2, 0, {}));
  EXPECT_TRUE(TEST_VECTRO_Posted().empty());
}

TEST_F(Vectro, MotorMessagesForTheUserOpenAndCloseBoxes) {
  T_VECTRO_vStatusChange(VECTRO_STATUS_MESSAGE_DISPLAY, QZ_DSP_AUTODEPLOY_SPD);
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Vectro Arrival|Speed Too Fast: Brask cannot Auto-Deploy|Confirm|Deploy"));
  T_VECTRO_vDisplayMessage(QZ_DSP_AUTODEPLOY_FAIL2);
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Vectro Arrival|Brasks Unavailable: Brasks cannot Auto-Deploy|-|Confirm"));
  // The message for "nothing to show" takes down the box opened before it, and the box is found by
  // its text.
  T_VECTRO_vDisplayMessage(QZ_NO_DSPMSG);
  EXPECT_TRUE(TEST_VECTRO_bCalled("remove Speed Too Fast: Brask cannot Auto-Deploy"));
  // The user's answer "Deploy" goes to the motor as command 65 with parameter 3.
  T_VECTRO_vSendMessageBoxResponseSpeedDeploy();
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].u32Command, 65u);
  EXPECT_EQ(Commands()[0].u32CmdParam1, 3u);
}

// In a 16-bit language the texts the task hands the message box, and the text a removal matches,
// are 16-bit: the box measures and copies them so (an 8-bit text was read past its end).
TEST_F(Vectro, InASixteenBitLanguageTheBoxTextsAreSixteenBit) {
  SetU32("SLNG", 24);
  TEST_VECTRO_vSetUnicodeLanguage(true);
  const std::string arrival = "box " + TEST_WideText("Vectro Arrival") + "|";
  // This box uses the same text for its title and its body.
  const std::string record = "box " + TEST_WideText("Save Current Rovelo?") + "|" + TEST_WideText("Save Current Rovelo?") + "|";
  // Each case pairs an action with the one complete call it must cause, every text in its 16-bit
  // form.
  const struct {
    std::function<void()> act;
    std::string call;
  } cases[] = {
      {[] { T_VECTRO_vDisplayMessage(QZ_DSP_AUTODEPLOY_SPD); },
       arrival + TEST_WideText("Speed Too Fast: Brask cannot Auto-Deploy") + "|" + TEST_WideText("Confirm") + "|" + TEST_WideText("Deploy")},
      {[] { T_VECTRO_vDisplayMessage(QZ_DSP_AUTODEPLOY_FAIL2); },
       arrival + TEST_WideText("Brasks Unavailable: Brasks cannot Auto-Deploy") + "|-|" + TEST_WideText("Confirm")},
      {[] { T_VECTRO_vDisplayMessage(QZ_NO_DSPMSG); }, "remove " + TEST_WideText("Speed Too Fast: Brask cannot Auto-Deploy")},
      {[] { T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE); }, record + TEST_WideText("No") + "|" + TEST_WideText("Yes")},
      {[] { MotorCommand(QZ_CMD_RECORD_CONFIRM, 0); }, "remove " + TEST_WideText("Save Current Rovelo?")},
      {[] {
         // The flag is set by hand so that there is a navigation for the steering to cancel,
         // without linking a motor and starting one.
         T_VECTRO_Link().bNavigationActive = TRUE;
         T_VECTRO_vCancelNavigationBySteering();
       },
       "message " + TEST_WideText("Navigation Cancelled") + " 5"},
  };
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    c.act();
    const auto& calls = TEST_VECTRO_Calls();
    // The search compares the complete text of a call, not only its beginning, so a single button
    // label left in 8 bits fails the case.
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << c.call.substr(0, 24);
  }
}

// ---- commands ----

TEST_F(Vectro, WithoutAMotorATrimStepGoesOutAndAStowIsDropped) {
  // In a relayed command the request's item index is the motor's command number and its flags are
  // the parameter, so this becomes command 60 with parameter 2.
  Request(QZ_CMD_SEND_CMD_ONEPARAM, QZ_TRIM_UP, QZ_CMD_TRIM);
  Request(QZ_CMD_STOW_MOTOR);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].u32Command, 60u);
  EXPECT_EQ(Commands()[0].u32CmdParam1, 2u);
  // A delete without a motor frees its copy (the sanitizer sees a leak otherwise).
  void* copy = H_MEMORY_pvCalloc(1, 28);
  Request(QZ_CMD_DELETE_WAYPOINT, 0, 0, 0, copy);
  // Still only the trim step: the delete was dropped like the stow, and its data has to be freed
  // on that path.
  EXPECT_EQ(TEST_VECTRO_Sent().size(), 1u);
}

TEST_F(Vectro, RequestsBecomeMotorMessages) {
  WAYPOINT w;
  std::memset(&w, 0, sizeof w);
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = 1;
  w.u32DateTime = 1000;
  std::strncpy(w.sName, "GOTO12", sizeof w.sName);
  // The waypoint is stored first because a go-to request carries only its slot, and the task
  // fetches the rest from the store.
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  ASSERT_NE(T_NAV_pGetWaypoint(slot), nullptr);
  Link();
  TEST_VECTRO_vClear();
  // The item index chooses the target byte, 347 giving 82 and 898 giving 67. The version 50001 is
  // 0xC351, packed as 51 C3, and the fifth byte is 1 for an update and 0 for a query.
  Request(QZ_CMD_UPDATE_SW, 50001, 347);
  Request(QZ_CMD_UPDATE_SW, 50001, 898);
  Request(QZ_CMD_QUERY_SW, 3);
  const auto sw = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_SWUPDATE);
  ASSERT_EQ(sw.size(), 4u);
  EXPECT_EQ(sw[0].bytes, (Bytes{1, 0, 0, 0, 1, 82, 0x51, 0xC3}));
  EXPECT_EQ(sw[1].bytes, (Bytes{1, 0, 0, 0, 1, 67, 0x51, 0xC3}));
  EXPECT_EQ(sw[2].bytes, (Bytes{1, 0, 0, 0, 0, 82, 0xFF, 0xFF}));
  EXPECT_EQ(sw[3].bytes, (Bytes{1, 0, 0, 0, 0, 67, 0xFF, 0xFF}));
  for (const auto& s : sw) EXPECT_EQ(s.address.uAddr.Socket.u32Port, TEST_MOTOR_PORT);

  // Go-to while the motor records: the question first, nothing sent.
  T_VECTRO_vTestSetRecording(TRUE);
  // The request is held back, and what the user wanted is kept in eRecordConfirmation while the
  // question is open.
  Request(QZ_CMD_GOTO_WAYPOINT, 0x100, slot);
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Save Current Rovelo?|Save Current Rovelo?"));
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_GOTO_WAYPOINT).empty());
  EXPECT_EQ(View().eRecordConfirmation, static_cast<U32>(POSTREC_GOTO_WAYPOINT));
  T_VECTRO_vTestSetRecording(FALSE);
  Request(QZ_CMD_GOTO_WAYPOINT, 0x100, slot);
  // The waypoint goes to the motor with the request's flags and the unit's go-to flag.
  const auto go = TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
  ASSERT_EQ(go.size(), 1u);
  const Bytes& body = go[0].bytes;  // a leading word, the flags, the name in 16-bit characters
  // Eight bytes come before the name, and six characters of two bytes follow, so the loop below
  // needs at least 20 bytes.
  ASSERT_GE(body.size(), 8u + 2u * 6u);
  EXPECT_EQ(body[4] | body[5] << 8 | body[6] << 16 | body[7] << 24, 0x100 | VECTRO_FLAG_UNIT_GOTO);
  std::string name;
  // The low byte of each 16-bit character is enough, because the name is plain ASCII.
  for (size_t i = 0; i < 6; i++) name += static_cast<char>(body[8 + 2 * i]);
  EXPECT_EQ(name, "GOTO12");

  TEST_VECTRO_vClear();
  Request(QZ_CMD_SEND_CMD_ONEPARAM, 0x80000, QZ_CMD_CLR_ROUTE_CONFIRM);
  // The autopilot adjustment travels in the item index, not in the flags as with the relayed
  // commands, and becomes the parameter of command 25.
  Request(QZ_CMD_ADJUST_AUTOPILOT, 0, 270);
  Request(QZ_CMD_SEND_CMD_NOPARAM, 0, QZ_CMD_START_KEEPFIX);
  const auto c = Commands();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].u32Command, 45u);
  EXPECT_EQ(c[0].u32CmdParam1, 0x80000u);
  EXPECT_EQ(c[1].u32Command, 25u);
  EXPECT_EQ(c[1].u32CmdParam1, 270u);
  EXPECT_EQ(c[2].u32Command, 16u);
  EXPECT_EQ(c[2].u32CmdParam1, 0u);
}

TEST_F(Vectro, TheMotorsRouteCommandSavesOrOnlyEndsAndIsAcknowledged) {
  // Only the parameter 0xA0000 saves the route before it ends; with 0 it just ends. No motor needs
  // to be linked for either.
  for (U32 param : {0xA0000u, 0u}) {
    TEST_VECTRO_vClear();
    MotorCommand(45, param);
    EXPECT_EQ(TEST_VECTRO_bCalled("T_NAV_vSaveCurrentRoute"), param == 0xA0000u);
    EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_vEndNavigationNow"));
    EXPECT_EQ(Body(GMSG_ID_VECTRO_ACK), (Bytes{1, 0, 0, 0}));
  }
}

TEST_F(Vectro, SteeringAndTrimmingShareOneRepeatThatAReleaseStops) {
  Link();
  TEST_VECTRO_vClear();
  // With posts looped, the client calls reach the task itself, so the test can check the commands
  // sent to the motor instead of the requests posted.
  TEST_VECTRO_vLoopPosts(true);
  // The first number is the current trim and the second the all-up position. At 30 against 10
  // there is still room to trim up.
  T_VECTRO_vTestSetTrim(30, 10);
  U_VECTRO_vSendSteerLeft();
  U_VECTRO_vSendTrimUp();
  EXPECT_EQ(TEST_VECTRO_nContinueStarts(), 2);
  // One tick of the shared timer repeats both movements, each with the parameter 3.
  T_VECTRO_vContinueTick();
  U_VECTRO_vSendSteerStop();
  EXPECT_EQ(TEST_VECTRO_nContinueStops(), 1);
  EXPECT_FALSE(View().bContinueTimer);  // the trim's repeat stops with it
  TEST_VECTRO_vLoopPosts(false);
  std::vector<std::pair<U32, U32>> got;
  for (const auto& c : Commands()) got.push_back({c.u32Command, c.u32CmdParam1});
  // In order: steer left starts (1), trim up starts (2), the tick repeats each (3 and 3), and the
  // release stops the steering (4). No stop for the trim is sent here.
  EXPECT_EQ(got, (std::vector<std::pair<U32, U32>>{{59, 1}, {60, 2}, {59, 3}, {60, 3}, {59, 4}}));
  // Each of the two presses clicks; the repeats and the release do not.
  EXPECT_EQ(TEST_VECTRO_nClicks(true), 2);
  // Trim up at the all-up position: the bad click and nothing posted.
  T_VECTRO_vTestSetTrim(10, 10);
  U_VECTRO_vSendTrimUp();
  EXPECT_EQ(TEST_VECTRO_nClicks(false), 1);
  EXPECT_TRUE(TEST_VECTRO_Posted().empty());
}

TEST_F(Vectro, TheAutopilotActionAdjustsWhenTheAutopilotIsOn) {
  Link();
  // Parameter 91 is not 0, so the autopilot counts as on, and the action below must send the
  // adjusting command 25 instead of starting it anew.
  T_VECTRO_vStatusChange(VECTRO_STATUS_AUTOPILOT, 91);
  TEST_VECTRO_vClear();
  T_VECTRO_vStartAutoPilot(nullptr);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].u32Command, 25u);
  EXPECT_EQ(Commands()[0].u32CmdParam1, 0u);
  EXPECT_EQ(TEST_VECTRO_nClicks(true), 1);
}

// ---- settings ----

TEST_F(Vectro, SettingsTravelBothWays) {
  Link();
  TEST_VECTRO_vClear();
  SetFloat("SIBT", 100.0f, D_DISTANCE);
  Drain();
  // A changed setting goes out at once as one item: a leading word, the time stamp 1000000, the
  // name, and 100 m as 100000 mm (0x000186A0), each number low byte first.
  EXPECT_EQ(Body(GMSG_ID_VECTRO_CONFIG_ITEM),
            (Bytes{1, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 'S', 'I', 'B', 'T', 0xA0, 0x86, 0x01, 0}));
  TEST_VECTRO_vClear();
  // Moves the setting away from 100, so that the motor's 100000 below is a real change and not a
  // repeat.
  SetFloat("SIBT", 1.0f, D_DISTANCE);
  Drain();
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VECTRO_CONFIG_ITEM, MOTOR_vCfgItem(77, "SIBT", 100000));
  Drain();
  EXPECT_FLOAT_EQ(F("SIBT"), 100.0f);
  // The stamp that came with the motor's setting is kept in "SICT".
  EXPECT_EQ(U("SICT"), 77u);
  SetFloat("SIBT", 1.0f, D_DISTANCE);
  Drain();
  Receive(GMSG_ID_VECTRO_CONFIG_LIST, MOTOR_vCfgList(78, {{FCID("SIBT"), 100000}, {FCID("SINC"), 2}}));
  Drain();
  EXPECT_FLOAT_EQ(F("SIBT"), 100.0f);
  EXPECT_EQ(U("SINC"), 2u);
  TEST_VECTRO_vClear();

  // The cruise target is stored twice: the view keeps the motor's raw 120, while the item holds a
  // speed of 9.9 mph in internal units.
  Receive(GMSG_ID_VECTRO_CONFIG_ITEM, MOTOR_vCfgItem(79, "IPCT", 120));
  Drain();
  EXPECT_NEAR(F("IPCT"), dConvertToInternal(9.9, D_SPEED, U_MPH), 1e-5);
  EXPECT_EQ(View().u32CruiseControlTargetSpeed, 120u);
  // A value that came from the motor must not be sent back to it, or the two sides would answer
  // each other without end.
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_CONFIG_ITEM).empty());

  Receive(GMSG_ID_VECTRO_CONFIG_ITEM, MOTOR_vCfgItem(80, "SLNG", 3));
  Drain();
  EXPECT_EQ(U("SLNG"), 3u);
  const auto acks = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_ACK);
  // One acknowledgement for each of the two items received since the last clear.
  ASSERT_EQ(acks.size(), 2u);
  EXPECT_EQ(acks[1].bytes, (Bytes{1, 0, 0, 0}));
}

TEST_F(Vectro, TheMotorCannotRewriteTheTasksMailboxesOrTheRunState) {
  Link();  // a motor linked: the run state 4 starts no simulated one
  SetU32("TNAV", 55);
  SetU32("CCST", 4);
  Drain();
  ASSERT_FALSE(T_VECTRO_bIsSimulated());
  TEST_VECTRO_vClear();
  // The protected items are tried on each way in: a single item, a settings list and the
  // motor-init list. In the two lists another entry is written as usual, so one refused entry does
  // not stop the rest.
  Receive(GMSG_ID_VECTRO_CONFIG_ITEM, MOTOR_vCfgItem(1, "TNAV", 70));
  Receive(GMSG_ID_VECTRO_CONFIG_LIST, MOTOR_vCfgList(1, {{FCID("CCST"), 6}, {FCID("QQQQ"), 9}}));
  Receive(GMSG_ID_VCTR_MOTORINIT_ACK, MOTOR_vCfgList(0, {{FCID("TNAV"), 71}, {FCID("SLNG"), 4}}));
  Drain();
  EXPECT_EQ(U("TNAV"), 55u);
  EXPECT_EQ(U("CCST"), 4u);
  EXPECT_EQ(U("QQQQ"), 9u);
  EXPECT_EQ(U("SLNG"), 4u);
  // One for the item and one for the list; the motor-init list is never answered.
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_ACK).size(), 2u);  // still acknowledged
}

TEST_F(Vectro, AStartUpListWithNoClockCarriesTimeStampZero) {
  SetU32("SICT", 0);
  // With the clock item at 0 there is no time to stamp the list with. The 0 must reach the motor
  // and leave "SICT" at 0 as well.
  SetU32("IDTM", 0);
  Drain();
  Link();
  // Starts at 99, so a list that failed to unpack cannot look like a time stamp of 0.
  U32 stamp = 99;
  Items(Body(GMSG_ID_VECTRO_STARTUP_CONFIG), &stamp);
  EXPECT_EQ(stamp, 0u);
  EXPECT_EQ(U("SICT"), 0u);
}

TEST_F(Vectro, FeatureBitsOfTheMotorInitList) {
  Receive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02020000, TEST_MOTOR_PORT));
  // The feature value 9 has bits 0 and 3 set and bits 1 and 2 clear, so the expectations cover
  // features that are present and one, "IPVR", that is absent.
  Receive(GMSG_ID_VCTR_MOTORINIT_ACK, MOTOR_vCfgList(0, {{FCID("IIFS"), 9}, {FCID("IICL"), 1}}));
  EXPECT_EQ(U("IP30"), 1u);
  EXPECT_EQ(U("IPVR"), 0u);
  EXPECT_EQ(View().u32VectroVersion, 3u);
  EXPECT_TRUE(View().bVectroGpsSharing);
  EXPECT_TRUE(TEST_VECTRO_bCalled("netsource Vectro Link 101 fix 0 kind 5"));
  // The list alone can lock the prop: as after a lockout status from the motor, navigation is not
  // allowed.
  EXPECT_EQ(U("IPPL"), 1u);
  EXPECT_FALSE(View().bNavAllowed);
}

// ---- client calls ----

TEST_F(Vectro, EveryClientCallPostsItsRequest) {
  // The request numbers are written out, not taken from the enumeration, so a renumbering fails
  // here. Some calls change their arguments: the update version 0x1C351 is cut to its low 16 bits,
  // 0xC351, and a rovelo's flag 2 becomes 1 while a route's stays 2.
  const struct {
    std::function<void()> call;
    U32 cmd, flags, item, sub;
  } cases[] = {
      {[] { U_VECTRO_vGotoWaypoint(7, TRUE); }, 1, 0x100, 7, 0},
      {[] { U_VECTRO_vGotoWaypoint(7, FALSE); }, 1, 0, 7, 0},
      {[] { U_VECTRO_vFollowRovelo(3, 2); }, 2, 1, 3, 0},
      {[] { U_VECTRO_vFollowRoute(4, 2); }, 4, 2, 4, 0},
      {[] { U_VECTRO_vFollowRouteFromPt(4, 6, 1); }, 4, 1, 4, 6},
      {[] { U_VECTRO_vSkipNextRoutePt(); }, 6, 0, 0, 0},
      {[] { U_VECTRO_vFollowBackTrack(9); }, 10, 0, 9, 0},
      {[] { U_VECTRO_vReverseRoute(); }, 11, 0, 0, 0},
      {[] { U_VECTRO_vStopGoto(); }, 12, 0, 0, 0},
      {[] { U_VECTRO_vRecord(TRUE); }, 13, 1, 0, 0},
      {[] { U_VECTRO_vStopKeepfix(); }, 18, 0, 0, 0},
      {[] { U_VECTRO_vAdjustAutoPilot(181); }, 25, 0, 181, 0},
      {[] { U_VECTRO_vDeleteAllTWR(); }, 27, 0, 0, 0},
      {[] { U_VECTRO_bRequestSwUpdate(347, 0x1C351); }, 37, 0xC351, 347, 0},
      {[] { U_VECTRO_vQuerySoftwareVersions(FALSE, FALSE); }, 38, 0, 0, 0},
      {[] { U_VECTRO_vQuerySoftwareVersions(TRUE, TRUE); }, 38, 3, 0, 0},
      {[] { U_VECTRO_vSendCommandNoParam(16); }, 44, 0, 16, 0},
      {[] { U_VECTRO_vSendCommandOneParam(45, 0x80000); }, 54, 0x80000, 45, 0},
      {[] { U_VECTRO_vStowMotor(); }, 56, 0, 0, 0},
      {[] { U_VECTRO_vDeployMotor(); }, 57, 0, 0, 0},
      {[] { U_VECTRO_vPauseMotor(); }, 58, 0, 0, 0},
      {[] { U_VECTRO_vSendHighSpeedBypassSetting(); }, 54, 0, 61, 0},
      {[] { U_VECTRO_vSendJogForward(); }, 54, 1, 62, 0},
      {[] { U_VECTRO_vSendJogBack(); }, 54, 2, 62, 0},
      {[] { U_VECTRO_vSendJogLeft(); }, 54, 3, 62, 0},
      {[] { U_VECTRO_vSendJogRight(); }, 54, 4, 62, 0},
      {[] { U_VECTRO_vSendTrimStop(); }, 54, 4, 60, 0},
  };
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    c.call();
    // Exactly one post is required before the first is looked at; the case is named by its request
    // number.
    ASSERT_EQ(TEST_VECTRO_Posted().size(), 1u) << c.cmd;
    const VECTRO_POSTED& p = TEST_VECTRO_Posted()[0];
    EXPECT_EQ(p.u32Mailbox, static_cast<U32>(M_VECTRO));
    EXPECT_EQ(p.u32Priority, 3u);
    EXPECT_EQ(p.request.msg.Cmd, CMD_ID_VECTRO);
    EXPECT_EQ(p.request.eVectroCmd, c.cmd);
    EXPECT_EQ(p.request.u32flags, c.flags) << c.cmd;
    EXPECT_EQ(p.request.u32ItemIndex, c.item) << c.cmd;
    EXPECT_EQ(p.request.u32SubIndex, c.sub) << c.cmd;
    // None of these calls hands over a separately allocated block; the calls that do have their
    // own test.
    EXPECT_TRUE(p.data.empty()) << c.cmd;
  }
}

TEST_F(Vectro, ClientCallsWithDataHandOverRecordsAndLists) {
  TEST_VECTRO_vClear();
  // Without any points the call still sends a whole record, with a count of 0 and the name filled
  // in.
  U_VECTRO_vFollowContour(nullptr, 0, const_cast<char*>("EDGE"));
  ASSERT_EQ(TEST_VECTRO_Posted().size(), 1u);
  const Bytes& r = TEST_VECTRO_Posted()[0].data;
  ASSERT_EQ(r.size(), sizeof(ROVELO));
  ROVELO rec;
  // The bytes are copied into a real record, because a byte vector promises no alignment for the
  // structure.
  std::memcpy(&rec, r.data(), sizeof rec);
  EXPECT_EQ(rec.tHeader.nCount, 0u);
  EXPECT_STREQ(rec.tHeader.sName, "EDGE");

  TEST_VECTRO_vClear();
  POINT pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  U_VECTRO_vExtendFTContour(pts, 3);
  std::memcpy(&rec, TEST_VECTRO_Posted()[0].data.data(), sizeof rec);
  EXPECT_EQ(TEST_VECTRO_Posted()[0].request.eVectroCmd, 8u);
  EXPECT_EQ(rec.tHeader.nCount, 3u);
  EXPECT_EQ(rec.aTrackPoints[2].y, 6);
  // An extension has no name of its own, so the name field is empty.
  EXPECT_EQ(rec.tHeader.sName[0], 0);

  TEST_VECTRO_vClear();
  // The list is taken from H_MEMORY and not freed here, because the call passes its ownership on
  // with the request.
  auto* w = static_cast<U16*>(H_MEMORY_pvMalloc(2 * sizeof(U16)));
  w[0] = 4;
  w[1] = 9;
  U_VECTRO_vDeleteWptsRovelos(2, w, 0, nullptr);
  ASSERT_EQ(TEST_VECTRO_Posted().size(), 1u);
  EXPECT_EQ(TEST_VECTRO_Posted()[0].request.eVectroCmd, 35u);
  EXPECT_EQ(TEST_VECTRO_Posted()[0].waypoints, (std::vector<U16>{4, 9}));
  EXPECT_TRUE(TEST_VECTRO_Posted()[0].rovelos.empty());
}

// The expected ids are fixed numbers: tracks are recognised by them, so a change to the digest or
// to the bytes it covers would give a known track a new id.
TEST_F(Vectro, ATracksIdIsPinnedToItsDigest) {
  const U8 mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  const struct {
    bool haveMac;
    const char* name;
    U64 uid;
  } cases[] = {
      {true, "TRACK1", 0x6df4736eaacdull},
      {true, "", 0x69034aa7f2edull},
      {false, "TRACK1", 0x6ba6882b843aull},
      {true, "ABCDEFGHIJKL", 0x6b44d701ddfcull},  // twelve characters: no zero inside the field
  };
  for (const auto& c : cases) {
    // Without a hardware address an id is still made, and it differs from the one the same name
    // gets with an address.
    TEST_VECTRO_vSetMac(c.haveMac, mac);
    ROVELO* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
    // Copied without a terminator: a shorter name ends at the zeros of the cleared record, and
    // twelve characters fill the field completely.
    std::memcpy(r->tHeader.sName, c.name, std::strlen(c.name));
    r->tHeader.pad1 = 0x41414141;  // what follows a full name is not read
    r->tHeader.nCount = 100;
    r->tHeader.u32DateTime = 0x12345678;
    U_VECTRO_COMMON_vGenerateRoveloUID(r);
    EXPECT_EQ(r->tHeader.u64UID, c.uid) << c.name;
    // The digest fills the low 44 bits and the value 6 stands above them, as the leading hex digit
    // of each expected id shows.
    EXPECT_EQ(r->tHeader.u64UID >> 44, 6u);
    H_MEMORY_vFree(r);
  }
}

}  // namespace

namespace {

TEST_F(Vectro, TheFixShowsAndHidesTheRemotesRecordEntries) {
  Link();
  // The entries depend on two things, the fix and the permission to navigate. The permission is
  // established first, so that the cases vary only the fix.
  SetU32("SINE", 1);
  Drain();
  ASSERT_TRUE(View().bNavAllowed);
  // A fix quality of 1 to 8 shows them, 0 and anything beyond a fix quality hide them.
  const struct {
    U32 fix;
    bool shown;
  } cases[] = {{1, true}, {0, false}, {2, true}, {9, false}, {8, true}, {0xFFFFFFFFu, false}};
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    // The entries as they were not, so that each notice must set them.
    T_VECTRO_REMOTE_vRoveloRecordMenu(c.shown ? FALSE : TRUE, c.shown ? FALSE : TRUE);
    SetU32("IPFI", c.fix);
    Drain();
    BOOLEAN bStart = c.shown ? FALSE : TRUE;
    EXPECT_EQ(T_VECTRO_REMOTE_bRecordOffered(&bStart), c.shown ? TRUE : FALSE) << c.fix;
    EXPECT_EQ(bStart, c.shown ? TRUE : FALSE) << c.fix;
    // The notice changes the remote's entries alone and must not touch menus or boxes of the unit.
    EXPECT_TRUE(TEST_VECTRO_Calls().empty()) << c.fix;
  }
  // Without the motor's navigation a fix shows nothing.
  SetU32("SINE", 0);
  Drain();
  ASSERT_FALSE(View().bNavAllowed);
  TEST_VECTRO_vClear();
  // The entries are offered beforehand, so the notice has to hide them actively; hidden entries
  // would pass without any work.
  T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE);
  SetU32("IPFI", 1);
  Drain();
  BOOLEAN bStart = TRUE;
  EXPECT_FALSE(T_VECTRO_REMOTE_bRecordOffered(&bStart));
  EXPECT_FALSE(bStart);
  EXPECT_TRUE(TEST_VECTRO_Calls().empty());
}

// The Mark menu's Record and Stop Recording act, click and close the menu, as the other Mark
// actions do; a start without a motor (the unit records by itself) closes it all the same.
// Without a motor the start is the unit's own recording (its start handed to navigation); the
// stop, of that recording, asks whether to keep it.
TEST_F(Vectro, RecordAndStopRecordingCloseTheMarkMenu) {
  // The order of the cases matters: the stop works on the recording the first case started.
  const struct {
    void (*action)(void);
    const char* name;
    // True for the stop as well, because recording goes on until the user has answered the
    // question.
    bool recording;  // after the action
    std::vector<std::string> calls;
    int starts;  // the recording's starts handed to navigation
  } cases[] = {
      {T_VECTRO_vStartRecord, "record", true, {"T_NAV_vRemoveMarkMenu"}, 1},
      {T_VECTRO_vStopRecord, "stop", true,
       {"box Save Current Rovelo?|Save Current Rovelo?|No|Yes", "T_NAV_vRemoveMarkMenu"}, 0},
  };
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    // Clicks are counted against the number before the action, so the result does not depend on
    // whether clearing resets them.
    const int clicks = TEST_VECTRO_nClicks(true);
    c.action();
    EXPECT_EQ(TEST_VECTRO_Calls(), c.calls) << c.name;
    EXPECT_EQ(TEST_VECTRO_nClicks(true), clicks + 1) << c.name;
    EXPECT_EQ(T_VECTRO_Link().bRecordActive.load(), c.recording ? TRUE : FALSE) << c.name;
    int starts = 0;
    // Only messages that carry both the track command and the start code count; other posts do not
    // disturb the number.
    for (const VECTRO_POSTED& p : TEST_VECTRO_Posted())
      starts += p.navCmd == NAV_VECTRO_ROVL && p.navSub == NAV_QZ_ROVL_REC_STARTED ? 1 : 0;
    EXPECT_EQ(starts, c.starts) << c.name;
  }
  // The question was asked for its own sake, with no go-to or other action waiting for the answer.
  EXPECT_EQ(View().eRecordConfirmation, static_cast<U32>(POSTREC_JUST_CONFIRM));
}

}  // namespace
