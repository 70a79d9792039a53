// The accessory software updater (task 58 "ETHUPDATERTASK", mailbox 66 in "TEUD"): keeps the
// software of the network accessories (NMEA 2000 gateway, Orbiview) and of the trolling-motor
// parts current from update files on the SD cards. A newer file starts the update at once; an
// older one asks the user first.
//
// Network accessories find the offer as the SLP service "service:<word>.quellwave:<version>:
// <size>:<crc>:544f4c56://<address>,50001" and fetch the file over TCP 50001 with a handshake
// of 8-byte words (t_eth_updater_net). Trolling-motor parts connect to TCP 50945 and exchange
// 12-byte messages (t_eth_updater_vectro). While an update runs, layer 309 shows its progress
// and result.
//
// Every wait (the 1 s and 2 s waits, the accept and reply waits, the motor's 6 s message wait)
// and every socket call goes through the host's networking calls (board/host/areas/net_host),
// whose hooks tests replace, and the clock, the sleeps and the timer through NET_SEAMS, so tests
// assert requested delays and play the accessory and the motor with scripted sockets.
#pragma once

#include <cstdio>

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/slp/slp.h"
#include "base/types.h"
#include "core/net/gsocket.h"
#include "core/service/l_sema.h"
#include "gfx/view/u_view.h"
#include "net/t_ethernet_address.h"
#include "net/t_net_services.h"
#include "ui/keys/u_keyboard.h"

enum ETH_UPDATE_TYPE : U32 {
  NO_UPDATE = 0,
  NMEA2K = 1,
  MSS = 2,
  QZ2R = 3,  // hand remote, generation 2
  QZ2C = 4,  // controller, generation 2
  QZ3C = 5,  // controller, generation 3
  QZ3R = 6,  // hand remote, generation 3
  END_UPDATES = 7,
};

enum ETH_UPDATE_STATE : U32 {
  SEARCHING = 1,
  QUERYING = 2,
  UPDATING = 3,
  FINISHED_UPDATING = 4,
  ERROR_UPDATING = 5,
  BRASK_NOT_CONNECTED = 6,  // another user's; never set here
  BRASK_DEPLOYED = 7,
};

// Rows 1-6 are update kinds; rows 3-6 the trolling-motor parts.
constexpr bool ETH_UPDATER_bIsRow(int nIndex) { return nIndex > static_cast<int>(NO_UPDATE) && nIndex < static_cast<int>(END_UPDATES); }
constexpr bool ETH_UPDATER_bIsMotorRow(int nIndex) { return nIndex >= static_cast<int>(QZ2R) && nIndex <= static_cast<int>(QZ3R); }

struct ETH_UPDATE_INFO {
  ETH_UPDATE_TYPE accType;
  U32 magicNum;            // model code of the kind's update files, passed to the motor task
  const char* updateName;  // offer word of the SLP offer, or none
  const char* clientName;  // SLP type the accessory announces itself under, or none
  U8* pU8Buffer;           // not used
  U32 updateVersion;       // version in the update file; 0 when no file is open
  U32 fileSize;
  FILE* pFile;             // the open update file, or none
  BOOLEAN bQueried;        // the user declined: not asked again until the next scan
  BOOLEAN bClientReady;    // the accessory is present and clientVersion known
  U32 clientVersion;
  U32 tcpPort;             // not used
  U16 crcVal;              // CRC-16 of the whole file
  DB_TEXT_TABLE pDispName;
};

constexpr U32 ETH_UPDATER_PORT = 50001;
constexpr U32 ETH_UPDATER_VECTRO_PORT = 50945;
// Connections the motor's listener holds while the task serves another: enough that a peer
// with two idle connections open (each dropped after VECTRO_MSG_WAIT_MS) locks nobody out.
constexpr int ETH_UPDATER_VECTRO_BACKLOG = 8;
constexpr U32 ETH_UPDATER_IDENTIFICATION = 0x544F4C56;  // "544f4c56" in the offer URL
constexpr U32 ETH_UPDATER_HEAD_BYTES = 512;              // model and version are looked for here
constexpr U32 ETH_UPDATER_BUFFER = 4096;                 // the file buffer; also the largest piece
constexpr U32 ETH_UPDATER_REPLY_WAIT_MS = 10000;         // each reply of a network accessory
constexpr U32 ETH_UPDATER_ACCEPT_WAIT_MS = 60000;        // the accessory's connection after the offer
constexpr U32 ETH_UPDATER_VERSION_MISSING = 9999;

// ---- The task (t_eth_updater)

void T_ETH_UPDATER_vMain(void);
// Start steps 1-4 (publish "TEUD", the timer, subscriptions, no files).
void T_ETH_UPDATER_vStart(void);
// One signalled semaphore of the wait list (240 mail, 241 timer, 309 restart).
void T_ETH_UPDATER_vHandleSemaphore(SEMA sema);
// One message of mailbox 66 (finished with H_MEMORY_vDumpMail).
void T_ETH_UPDATER_vHandleMessage(GENERIC_MESSAGE* pMessage);
void T_ETH_UPDATER_vTimerTick(void);
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pName);
void T_ETH_UPDATER_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// Closes every update file and clears versions, sizes and the declined marks.
void T_ETH_UPDATER_vCloseAllFiles(void);
S32 T_ETH_UPDATER_s32CheckForUpdateFiles(U8 device);
FILE* T_ETH_UPDATER_pfFindUpdateFile(ETH_UPDATE_TYPE type, U8 u8MmcIndex, U32* pu32FileSize, U32* pu32Version,
                                     U16* pu16Checksum);
// The model check on a file's head (the bytes read, at most 512).
BOOLEAN T_ETH_UPDATER_bVerifyUpdateModel(ETH_UPDATE_TYPE type, const U8* pHead, U32 u32Length);
// The version in a file's head; 9999 when the file is 12 bytes or less or has no whole marker.
U32 T_ETH_UPDATER_u32FindUpdateVersion(ETH_UPDATE_TYPE type, const U8* pHead, U32 u32Length, U32 u32FileSize);
// CRC-16 of the whole stream from its start, in pieces of 4096 bytes; FALSE on a read error.
BOOLEAN T_ETH_UPDATER_bCalcCrc(FILE* pFile, U16* pu16Crc);
void T_ETH_UPDATER_vCheckClientFileReady(S8 indx);
void T_ETH_UPDATER_vLookForClients(void);
SLPBoolean T_ETH_UPDATER_bLookForClientsCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime,
                                                 SLPError errCode, void* pvCookie);
void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
void T_ETH_UPDATER_vExitPrompt(void);
// The status layer's draw; the view task calls it under its draw lock RES_NET_DIALOG, which the
// task names first in its start (T_ETH_UPDATER_vNameDrawLock).
void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_ETH_UPDATER_vNameDrawLock(void);
// "%1d.%03d" of version / 1000 and version % 1000.
void T_ETH_UPDATER_vFormatVersion(U32 u32Version, char acOut[16]);

// ---- The network accessory's transfer (t_eth_updater_net)

// The offer URL of a row's file (the buffer at least 160 bytes); FALSE without an address.
BOOLEAN T_ETH_UPDATER_bOfferUrl(const char* pName, U32 u32Version, U32 u32FileSize, U16 u16Crc, char* pcUrl,
                                U32 u32Size);
BOOLEAN T_ETH_UPDATER_vRegisterService(const char* pName, U32 s32Version, U32 u32FileSize, U16 u16crcVal);
void T_ETH_UPDATER_vUnRegisterService(void);
// Serves the registered row's file on TCP 50001 until one accessory took it whole or the
// accept wait ran out (then "Software Download Failed").
void T_ETH_UPDATER_vHandleConnection(void);
// One accepted connection from its first word to "DONE"; FALSE when it was dropped.
BOOLEAN T_ETH_UPDATER_bServeClient(int fd);

// ---- The trolling motor's transfer (t_eth_updater_vectro)

enum VECTRO_UPDMSG_ID : U8 {
  UPDMSG_ACK = 65,
  UPDMSG_NAK = 66,
  UPDMSG_CONNECT = 67,
  UPDMSG_DONE = 68,
  UPDMSG_ERROR = 69,
  UPDMSG_WAIT = 70,
  UPDMSG_WANT_SW = 71,
  UPDMSG_HAVE_SW = 72,
  UPDMSG_RQST_SW = 73,
  UPDMSG_SEND_SW = 74,
  UPDMSG_END_OF_FILE = 75,
  UPDMSG_TIMEOUT = 76,
  UPDMSG_INVALID = 77,
};

// One message, 12 bytes little-endian on the wire (never copied as a whole).
struct VECTRO_UPDMSG {
  U32 u32Flag;     // "qZsw" in every message the unit sends
  U8 u8MsgId;      // VECTRO_UPDMSG_ID
  U8 u8File;       // 'R', 'C' or 'P'
  U16 u16Version;
  U32 u32Length;   // file length; in a 'P' software request bytes 10-11 carry the remote's version
};
constexpr U32 VECTRO_UPDMSG_SIZE = 12;
static_assert(sizeof(VECTRO_UPDMSG) == VECTRO_UPDMSG_SIZE);
constexpr U32 VECTRO_UPDMSG_FLAG = 'q' | 'Z' << 8 | 's' << 16 | static_cast<U32>('w') << 24;
constexpr U32 VECTRO_MSG_WAIT_MS = 6000;
constexpr U32 VECTRO_MSG_TOTAL_MS = 300000;  // WAITs never hold one message longer than this
constexpr U32 VECTRO_PIECE = 512;
constexpr U32 VECTRO_OUTSTANDING = 4;

void T_ETH_UPDATER_vVectroEncode(const VECTRO_UPDMSG* pMsg, U8 au8Wire[VECTRO_UPDMSG_SIZE]);
void T_ETH_UPDATER_vVectroDecode(const U8 au8Wire[VECTRO_UPDMSG_SIZE], VECTRO_UPDMSG* pMsg);
VECTRO_UPDMSG_ID T_ETH_UPDATER_eVectroGetMsg(VECTRO_UPDMSG* pUpdMsg);
void T_ETH_UPDATER_vVectroSendMsg(VECTRO_UPDMSG_ID eMsgType, VECTRO_UPDMSG* pUpdMsg);
BOOLEAN T_ETH_UDPATER_bVectroSendFile(void);
void T_ETH_UPDATER_vRegisterVectroService(void);
// The motor's listening socket on ETH_UPDATER_VECTRO_PORT (non-blocking); -1 when it cannot be made.
int T_ETH_UPDATER_nOpenVectroListener(void);
void T_ETH_UPDATER_vVectroHandleUpdate(void);

// ---- State for the layer, the tests and the fuzz target

ETH_UPDATE_INFO* T_ETH_UPDATER_pRow(U32 u32Index);  // rows 0-6
ETH_UPDATE_STATE T_ETH_UPDATER_eState(void);
void T_ETH_UPDATER_vSetState(ETH_UPDATE_STATE eState);
S8 T_ETH_UPDATER_s8RegisteredIndex(void);
void T_ETH_UPDATER_vSetRegisteredIndex(S8 s8Index);
const char* T_ETH_UPDATER_pcMessage(void);  // the question (the task's own thread)
U32 T_ETH_UPDATER_u32RegisteredVersion(void);
void T_ETH_UPDATER_vSetRegisteredVersion(U32 u32Version);
// The trolling-motor connection: client socket, connection state, ticks left to connect.
int T_ETH_UPDATER_nVectroClient(void);
void T_ETH_UPDATER_vSetVectroClient(int fd, U32 u32ConnectionState);
U32 T_ETH_UPDATER_u32VectroConnectionState(void);
void T_ETH_UPDATER_vSetVectroConnectionState(U32 u32State);
int T_ETH_UPDATER_nVectroTimeout(void);
void T_ETH_UPDATER_vSetVectroTimeout(int n);
void T_ETH_UPDATER_vSetVectroListen(int fd);
int T_ETH_UPDATER_nVectroListen(void);
BOOLEAN T_ETH_UPDATER_bVectroServiceRegistered(void);
void T_ETH_UPDATER_vSetVectroServiceRegistered(BOOLEAN b);
U32 T_ETH_UPDATER_u32VectroGeneration(void);
// Back to a fresh process (files closed, sockets forgotten, not closed).
void T_ETH_UPDATER_vReset(void);

// (Re)starts the task's timer: first expiry and period in ms (0: once); the timer start goes
// through NET_SEAM(L_TIMER_Start).
void T_ETH_UPDATER_vStartTimer(U32 u32FirstMs, U32 u32PeriodMs);
