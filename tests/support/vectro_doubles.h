// Recording doubles for every neighbour of the trolling-motor link task (its calls in the
// accessories' table ACCESSORIES_SEAMS, put in over the table in force), a
// motor message writer (bodies packed by hand, little-endian, as the motor sends them) and the
// delivery of a message through the class's handler table.
#pragma once

#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "base/types.h"
#include "nav/motor/t_nav_vectro.h"

struct VECTRO_SENT {
  U32 u32Id;
  GMSG_ADDRESS address;
  U64 u64Token;
  bool bReply;
  std::vector<U8> bytes;  // the body as packed by its descriptor (enciphered ones enciphered)
  GMSG_VECTRO_CMD cmd;    // a command body before enciphering
};
struct VECTRO_POSTED {
  U32 u32Mailbox;
  U32 u32Cmd;
  U32 u32Priority;
  VECTRO_DATA_MSG request;        // CMD_ID_VECTRO (pMsgData cleared)
  std::vector<U8> data;           // a copy of its data block
  std::vector<U16> waypoints, rovelos;  // the lists of a multi-point block
  std::vector<U8> screenshot;     // CMD_ID_VECTRO_SCREENSHOT
  // CMD_ID_NAV_VECTRO: group, sub-command, the record handed (not owned here) and the data
  int navCmd = 0, navSub = 0;
  const ROVELO* navRovelo = nullptr;  // pData of a contour notice, or pRovelo of a start message
  ROVL_NAV_START_MSG navStart{};
  bool bNavPoint = false;
  POINT navPoint{0, 0};
  ROVELO_HEADER navHeader{};  // the header of a track handed over with a start, a sync or a contour notice
  U32 u32NavRoveloPool = 0;   // the pool of a contour notice's record (0: not a pool block)
};

// Puts the doubles in over the table in force (the calls both record are handed on to it); the
// link's own functions (its menus, modes, simulator, timers' owners) stay the real ones.
void TEST_VECTRO_vInstallDoubles(void);
// The doubles' table, for a test that puts further functions of its own in a copy of it.
const ACCESSORIES_SEAMS& TEST_VECTRO_Doubles(void);
void TEST_VECTRO_vRemoveDoubles(void);
void TEST_VECTRO_vClear(void);
// The unit's address of "eth0" in network order (0: none) and its hardware address.
void TEST_VECTRO_vSetLocalAddress(U32 u32NetOrder);
void TEST_VECTRO_vSetMac(bool bHave, const U8 mac[6]);
void TEST_VECTRO_vSetUnicodeLanguage(bool b);
// Posts to M_VECTRO are handed to the task at once (instead of being recorded).
void TEST_VECTRO_vLoopPosts(bool b);

const std::vector<VECTRO_SENT>& TEST_VECTRO_Sent(void);
std::vector<VECTRO_SENT> TEST_VECTRO_SentWithId(U32 u32Id);
const std::vector<VECTRO_POSTED>& TEST_VECTRO_Posted(void);
// Every other neighbour call, one line each ("T_NAV_vEndNavigationNow", "note Vectro Connected").
const std::vector<std::string>& TEST_VECTRO_Calls(void);
bool TEST_VECTRO_bCalled(const std::string& prefix);
int TEST_VECTRO_nClicks(bool bGood);
// The 250 ms steer/trim repeat's timer: its starts (250 ms, then every 250 ms) and its stops.
int TEST_VECTRO_nContinueStarts(void);
int TEST_VECTRO_nContinueStops(void);
U16 TEST_VECTRO_u16RegisteredPort(void);
int TEST_VECTRO_nUnregisters(void);
int TEST_VECTRO_nDisconnects(void);
const std::vector<std::string>& TEST_VECTRO_SlpUrls(void);
const std::vector<std::string>& TEST_VECTRO_SlpAttrs(void);

// ---- messages from the motor ----
constexpr U32 TEST_MOTOR_IP = 0x0A00A8C0;  // 192.168.0.10, network order
constexpr U32 TEST_MOTOR_PORT = 40000;
constexpr U64 TEST_MOTOR_TOKEN = 0x1122334455667788ull;
// Hands packed bytes with message id u32Id from the motor to the task through the row of the
// handler table (its descriptor reads them); FALSE when the row refuses the bytes.
bool TEST_VECTRO_bReceive(U32 u32Id, const std::vector<U8>& body, U32 u32FromIp = TEST_MOTOR_IP);
// The user token of the next messages from the motor (TEST_MOTOR_TOKEN until changed).
void TEST_VECTRO_vSetToken(U64 u64Token);
// The navigation task's side: the current route it answers, what its route calls answer.
void TEST_VECTRO_vSetCurrentRoute(const ROUTE* pRoute);
void TEST_VECTRO_vSetPattern(bool bHave);
// The track the navigation task answers as its recording (null: none).
void TEST_VECTRO_vSetRecordedRovelo(ROVELO* pRovelo);
// The slot the navigation task's named mark writes into "ICWP" (0xFFFF: none written).
void TEST_VECTRO_vSetMarkSlot(U32 u32Slot);

// The motor's bodies, packed by hand.
struct MOTOR_WRITER {
  std::vector<U8> b;
  MOTOR_WRITER& u8(U8 v);
  MOTOR_WRITER& u16(U16 v);
  MOTOR_WRITER& u32(U32 v);
  MOTOR_WRITER& id(const char (&text)[5]);
  MOTOR_WRITER& bytes(const std::vector<U8>& v);
  operator std::vector<U8>() const { return b; }
};
std::vector<U8> MOTOR_vRegister(U32 u32Version, U32 u32Port);
std::vector<U8> MOTOR_vU32(U32 v);
std::vector<U8> MOTOR_vCfgItem(U32 u32Stamp, const char (&id)[5], U32 v);
struct MOTOR_ITEM {
  U32 id;
  U32 value;
};
std::vector<U8> MOTOR_vCfgList(U32 u32Stamp, const std::vector<MOTOR_ITEM>& items);
std::vector<U8> MOTOR_vStatus(U8 u8Prop, U8 u8Thrust, U16 u16Heading);
std::vector<U8> MOTOR_vSwUpd(U8 u8Sub, U8 u8File, U16 u16Version);
std::vector<U8> MOTOR_vOpStatus(U32 cmd, S32 lat, S32 lon, U32 target, U32 d1, U32 d2, U32 brg);
std::vector<U8> MOTOR_vGps(U32 fixFlags, U32 utc, S32 lon, S32 lat, S32 sog, S32 cog);
std::vector<U8> MOTOR_vHeading(S32 tenths);
std::vector<U8> MOTOR_vScreenshot(U32 sub, U32 offset, const std::vector<U8>& data);
// A plain body enciphered as the motor sends it under the fixed test data key (which this
// sets as the unit's data key): 16 bytes of vector, the length, the body, padding, AES-128 CBC.
std::vector<U8> MOTOR_vEncipher(const std::vector<U8>& plain);
// The payload of a frame the unit enciphered under the test data key (empty when malformed).
std::vector<U8> MOTOR_vDecipher(const std::vector<U8>& frame);
// Waypoint body (64 bytes): name in 16-bit characters (at most 12).
std::vector<U8> MOTOR_vWaypoint(U32 flags, const char* name, U32 date, U16 depth, U8 icon, U8 status, S32 x, S32 y,
                                S32 ox = 0, S32 oy = 0);
// Track body, plain (80 + 4 + 4 per value); values are x, y of each point.
std::vector<U8> MOTOR_vRovelo(U32 flags, const char* name, U64 uid, U32 date, const std::vector<S32>& values,
                              U32 closest = 0, U16 distance = 0, U16 bearing = 0, U32 length = 0, S32 ox = 0, S32 oy = 0);
// Route body: points as waypoint bodies, the count word as given.
std::vector<U8> MOTOR_vRoute(U32 flags, const char* name, U32 count, U32 target, const std::vector<std::vector<U8>>& points);
std::vector<U8> MOTOR_vPattern(U32 type, U32 radius, S32 x, S32 y, S32 dir, S32 start, S32 passed);
// Every body kind the motor sends, for the fuzz seeds: {message id, body}.
std::vector<std::pair<U32, std::vector<U8>>> MOTOR_AllBodies(void);
