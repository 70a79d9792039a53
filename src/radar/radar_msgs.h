// What travels for the radar: the network message ids and bodies between units, the mailbox
// messages that carry spokes and the blanked sector to the radar data task, and their file forms
// (recordings hold the spoke messages). Also the reading of the scanner's spoke and sector frames
// into those messages, which the server and the client do alike.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "core/net/datatype.h"
#include "core/net/gmsg_id.h"
#include "core/service/l_mbox.h"

// Network message ids of the radar service class that travel between units.
constexpr GMSG_ID_TYPE GMSG_ID_RADAR_SETTING_CHANGE = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_RADAR, 0x42));
constexpr GMSG_ID_TYPE GMSG_ID_RADAR_REQUEST_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_RADAR, 0x43));

// Ports and the spoke stream.
constexpr U16 RADAR_SCANNER_PORT = 10001;
constexpr U16 RADAR_SERVER_TCP_PORT = 50112;
constexpr U16 RADAR_CLIENT_PORT = 50113;
constexpr U16 RADAR_MULTICAST_PORT = 50881;

// The body of GMSG_ID_RADAR_SETTING_CHANGE: an item and its new value (the 32 bits of a U32, an
// S32 or a float; 0/1 for a BOOLEAN item).
typedef struct tag_RADAR_SETTING_CHANGE {
  CMD_ID Cmd;  // CMD_ID_RADAR_SETTING_CHANGE
  U32 FourCharId;
  U32 dbValue;
  BOOLEAN bValid;
} RADAR_SETTING_CHANGE;
static_assert(sizeof(RADAR_SETTING_CHANGE) == 16);
// Packed: version word, Cmd, item, value, validity.
constexpr U32 RADAR_SETTING_CHANGE_WIRE_SIZE = 17;
// The unit-internal copy of U_RADAR_vSerializeSettingMessage.
constexpr U32 RADAR_SETTING_COPY_SIZE = 16;

// The body of GMSG_ID_RADAR_REQUEST_DATA.
typedef struct tag_radarRequestDataType {
  U32 registerFlag;   // 1 register, 0 unregister
  U32 u32MacAddress;  // the sender's "SMAC"
} radarRequestDataType;
static_assert(sizeof(radarRequestDataType) == 8);
constexpr U32 RADAR_REQUEST_DATA_WIRE_SIZE = 12;

// The block the server keeps per registered client.
typedef struct tag_radarClientData {
  U32 u32MacAddress;
} radarClientData;

extern const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[];
extern const G_DATA_TYPE DT_RADAR_SETTING_CHANGE;
extern const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[];
extern const G_DATA_TYPE DT_RADAR_REQUEST_DATA;

// ---- mailbox messages to the radar data task ----

// Bytes of a scanner spoke frame's header, and the largest frame data a message holds.
constexpr U32 RADAR_FRAME_HEADER_SIZE = 44;
constexpr U32 RADAR_DATA_BYTES = 4272;
constexpr U32 RADAR_DATA_WORDS = RADAR_DATA_BYTES / 4;

// One pulse spoke frame (CMD_ID_RADAR_DATA).
typedef struct tag_MSG_RADAR_DATA {
  GENERIC_MESSAGE header;
  U32 u32Step;                 // 4096 / spokes per revolution
  U32 u32SweepPosition;        // the frame's first spoke
  U32 u32DataLen;              // valid bytes of u32Data
  U32 u32SweepsPerRevolution;
  U32 u32SweepsPerPacket;
  U32 u32RangeIdx;
  U32 u32Gain;
  U32 u32Data[RADAR_DATA_WORDS];  // the scanner frame byte for byte, its header included
} MSG_RADAR_DATA;
inline U8* RADAR_pu8Data(MSG_RADAR_DATA* p) { return reinterpret_cast<U8*>(p->u32Data); }
inline const U8* RADAR_pu8Data(const MSG_RADAR_DATA* p) { return reinterpret_cast<const U8*>(p->u32Data); }

// CHIRP spokes (CMD_ID_RADAR_DATA_CHIRP).
constexpr U32 QUANTUM_MAX_DATA_LENGTH = 1500;
typedef struct tag_MSG_RADAR_DATA_CHIRP {
  GENERIC_MESSAGE header;
  U32 u32SweepPosition;
  U32 u32DataLen;  // valid bytes of u8Data (1500 at most)
  U32 u32SweepsPerRevolution;
  U32 u32SweepsPerPacket;
  U32 u32RangeIdx;
  U32 u32Gain;
  U32 u32SamplesPerSweep;
  U8 u8BitsPerSample;
  U32 u32SamplesForRange;
  U8 u8CompressionFormat;  // 0 plain, otherwise run-length coded
  U8 u8Data[QUANTUM_MAX_DATA_LENGTH];
} MSG_RADAR_DATA_CHIRP;

// The blanked sector (CMD_ID_SECTOR_BLANK_DATA), spoke positions 0-1023.
typedef struct tag_MSG_SECTOR_BLANK_DATA {
  GENERIC_MESSAGE header;
  U32 u32SectorBlankStart;
  U32 u32SectorBlankEnd;
} MSG_SECTOR_BLANK_DATA;

// ---- file forms (little-endian; the 20-byte message head is written as zeros, never read) ----
constexpr U32 RADAR_MSG_HEAD_SIZE = 20;
constexpr U32 RADAR_DATA_RECORD_SIZE = 4320;
constexpr U32 RADAR_DATA_CHIRP_RECORD_SIZE = 1560;
constexpr U32 RADAR_CHIRP_FIELDS_SIZE = 60;  // head and fields before u8Data, less one byte: L = len + 60
static_assert(RADAR_MSG_HEAD_SIZE + 7 * 4 + RADAR_DATA_BYTES == RADAR_DATA_RECORD_SIZE);
static_assert(57 + QUANTUM_MAX_DATA_LENGTH + 3 == RADAR_DATA_CHIRP_RECORD_SIZE);
// The tag before each recorded record.
extern const char RADAR_RECORD_TAG[4];

void RADAR_MSGS_vWriteRadarData(const MSG_RADAR_DATA* pMsg, U8 au8Out[RADAR_DATA_RECORD_SIZE]);
void RADAR_MSGS_vReadRadarData(const U8 au8In[RADAR_DATA_RECORD_SIZE], MSG_RADAR_DATA* pMsg);
void RADAR_MSGS_vWriteRadarDataChirp(const MSG_RADAR_DATA_CHIRP* pMsg, U8 au8Out[RADAR_DATA_CHIRP_RECORD_SIZE]);
// Reads the first u32Len bytes of a CHIRP record (at most 1560); what lies beyond is zero.
void RADAR_MSGS_vReadRadarDataChirp(const U8* pu8In, U32 u32Len, MSG_RADAR_DATA_CHIRP* pMsg);

// Reads the next CHIRP record of a recording ("CRDR", L, L bytes): TRUE with the message filled;
// FALSE at the end (*pbEnd) or for a damaged record (L below 57 or beyond 1,560 bytes, a data
// length beyond 1,500 bytes or other than L - 60), which is skipped with a log line; the next
// call reads on from the next "CRDR" (bytes before it skipped with a log line).
BOOLEAN RADAR_MSGS_bReadChirpRecord(FILE* pFile, MSG_RADAR_DATA_CHIRP* pMsg, BOOLEAN* pbEnd);

// ---- scanner frames ----

// What became of a spoke frame.
enum RADAR_FRAME_RESULT : U32 {
  RADAR_FRAME_ACCEPTED = 0,
  RADAR_FRAME_POSITION = 1,       // spoke number not below the spokes per revolution, or repeated
  RADAR_FRAME_SHORT_HEADER = 2,   // fewer bytes than the 44-byte header
  RADAR_FRAME_BEYOND_DATAGRAM = 3,  // the header announces more bytes than arrived
  RADAR_FRAME_BEYOND_MESSAGE = 4,   // ... more than a message holds
};

// Builds the MSG_RADAR_DATA of a spoke frame of u32Len bytes into pMsg (its header's Cmd set).
// ps32LastSweep is the caller's spoke number of the last accepted frame (-1 at first); it is
// updated only for an accepted frame. A damaged frame is refused with one log line naming the
// damage.
RADAR_FRAME_RESULT RADAR_MSGS_eFrameToRadarData(const U8* pu8Frame, U32 u32Len, S32* ps32LastSweep, U32 u32RangeIdx,
                                                U32 u32Gain, MSG_RADAR_DATA* pMsg);

// The limits of a '#' 0x9C sector report turned into spoke positions with the heading-line
// adjustment s32Adjust ("SRHA"); FALSE when the frame is shorter than 6 bytes.
BOOLEAN RADAR_MSGS_bParseSectorBlank(const U8* pu8Frame, U32 u32Len, S32 s32Adjust, U32* pu32Start, U32* pu32End);
