/*
 * Converts radar messages to and from fixed byte layouts and builds them from received frames and
 * recorded files. Multi-byte record fields are written and read byte by byte in little-endian
 * order, so the layout depends on neither the host's byte order nor struct padding. Each writer
 * has a reader using the same offsets, and the two must change together. Message headers are not
 * stored: a reader clears the header and sets only the command id. Input from frames and files has
 * its lengths checked before a message is accepted.
 */
#include "radar/radar_msgs.h"

#include <cstring>

#include "core/service/log_me.h"

// The types stand in field order and the closing nullptr ends the list.
const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[] = {&DT_SIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                  &DT_BOOLEAN, nullptr};
const G_DATA_TYPE DT_RADAR_SETTING_CHANGE =
    DATATYPE_Record("DT_RADAR_SETTING_CHANGE", sizeof(RADAR_SETTING_CHANGE), DT_RADAR_SETTING_CHANGE_MEMBER_LIST);
const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_RADAR_REQUEST_DATA =
    DATATYPE_Record("DT_RADAR_REQUEST_DATA", sizeof(radarRequestDataType), DT_RADAR_REQUEST_DATA_MEMBER_LIST);

// Four characters without a terminator, so it is compared with memcmp and a length, not as a
// string.
const char RADAR_RECORD_TAG[4] = {'C', 'R', 'D', 'R'};

namespace {
void Put32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}
U32 Get32(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
U32 Get16Le(const U8* p) { return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8; }
// Sector blank frames carry their 16-bit values high byte first, spoke frames low byte first:
// bytes 01 02 are 258 here and 513 in Get16Le.
U32 Get16Be(const U8* p) { return static_cast<U32>(p[0]) << 8 | static_cast<U32>(p[1]); }
}  // namespace

// The fields start at offset 20. The full data area is copied whatever u32DataLen says, so the
// record size is constant and pMsg must have the whole area behind it.
void RADAR_MSGS_vWriteRadarData(const MSG_RADAR_DATA* pMsg, U8 au8Out[RADAR_DATA_RECORD_SIZE]) {
  std::memset(au8Out, 0, RADAR_MSG_HEAD_SIZE);
  Put32(au8Out + 20, pMsg->u32Step);
  Put32(au8Out + 24, pMsg->u32SweepPosition);
  Put32(au8Out + 28, pMsg->u32DataLen);
  Put32(au8Out + 32, pMsg->u32SweepsPerRevolution);
  Put32(au8Out + 36, pMsg->u32SweepsPerPacket);
  Put32(au8Out + 40, pMsg->u32RangeIdx);
  Put32(au8Out + 44, pMsg->u32Gain);
  std::memcpy(au8Out + 48, RADAR_pu8Data(pMsg), RADAR_DATA_BYTES);
}

// The mirror of the writer. u32DataLen is taken over as stored, without a range check.
void RADAR_MSGS_vReadRadarData(const U8 au8In[RADAR_DATA_RECORD_SIZE], MSG_RADAR_DATA* pMsg) {
  std::memset(&pMsg->header, 0, sizeof pMsg->header);
  pMsg->header.Cmd = CMD_ID_RADAR_DATA;
  pMsg->u32Step = Get32(au8In + 20);
  pMsg->u32SweepPosition = Get32(au8In + 24);
  pMsg->u32DataLen = Get32(au8In + 28);
  pMsg->u32SweepsPerRevolution = Get32(au8In + 32);
  pMsg->u32SweepsPerPacket = Get32(au8In + 36);
  pMsg->u32RangeIdx = Get32(au8In + 40);
  pMsg->u32Gain = Get32(au8In + 44);
  std::memcpy(RADAR_pu8Data(pMsg), au8In + 48, RADAR_DATA_BYTES);
}

// This record has no step field, so the shared fields sit 4 bytes lower than in the plain radar
// record. The single byte at 48 is followed by three unused ones, while the data starts at 57,
// directly after the format byte.
void RADAR_MSGS_vWriteRadarDataChirp(const MSG_RADAR_DATA_CHIRP* pMsg, U8 au8Out[RADAR_DATA_CHIRP_RECORD_SIZE]) {
  // Clearing the whole record gives the header area and the gap at 49 to 51 defined zero bytes.
  std::memset(au8Out, 0, RADAR_DATA_CHIRP_RECORD_SIZE);
  Put32(au8Out + 20, pMsg->u32SweepPosition);
  Put32(au8Out + 24, pMsg->u32DataLen);
  Put32(au8Out + 28, pMsg->u32SweepsPerRevolution);
  Put32(au8Out + 32, pMsg->u32SweepsPerPacket);
  Put32(au8Out + 36, pMsg->u32RangeIdx);
  Put32(au8Out + 40, pMsg->u32Gain);
  Put32(au8Out + 44, pMsg->u32SamplesPerSweep);
  au8Out[48] = pMsg->u8BitsPerSample;
  Put32(au8Out + 52, pMsg->u32SamplesForRange);
  au8Out[56] = pMsg->u8CompressionFormat;
  std::memcpy(au8Out + 57, pMsg->u8Data, QUANTUM_MAX_DATA_LENGTH);
}

// Accepts any length: the input is copied into a zeroed record first, so fields and data beyond a
// short input read as 0, and bytes beyond the record size are ignored.
void RADAR_MSGS_vReadRadarDataChirp(const U8* pu8In, U32 u32Len, MSG_RADAR_DATA_CHIRP* pMsg) {
  U8 au8Record[RADAR_DATA_CHIRP_RECORD_SIZE] = {};
  if (u32Len > RADAR_DATA_CHIRP_RECORD_SIZE) u32Len = RADAR_DATA_CHIRP_RECORD_SIZE;
  std::memcpy(au8Record, pu8In, u32Len);
  std::memset(&pMsg->header, 0, sizeof pMsg->header);
  pMsg->header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  pMsg->u32SweepPosition = Get32(au8Record + 20);
  pMsg->u32DataLen = Get32(au8Record + 24);
  pMsg->u32SweepsPerRevolution = Get32(au8Record + 28);
  pMsg->u32SweepsPerPacket = Get32(au8Record + 32);
  pMsg->u32RangeIdx = Get32(au8Record + 36);
  pMsg->u32Gain = Get32(au8Record + 40);
  pMsg->u32SamplesPerSweep = Get32(au8Record + 44);
  pMsg->u8BitsPerSample = au8Record[48];
  pMsg->u32SamplesForRange = Get32(au8Record + 52);
  pMsg->u8CompressionFormat = au8Record[56];
  std::memcpy(pMsg->u8Data, au8Record + 57, QUANTUM_MAX_DATA_LENGTH);
}

// The checks run from header to position to size, and each refusal leaves both pMsg and
// *ps32LastSweep untouched. A frame dropped for its size therefore does not make a repeat of the
// same sweep count as a duplicate.
RADAR_FRAME_RESULT RADAR_MSGS_eFrameToRadarData(const U8* pu8Frame, U32 u32Len, S32* ps32LastSweep, U32 u32RangeIdx,
                                                U32 u32Gain, MSG_RADAR_DATA* pMsg) {
  if (u32Len < RADAR_FRAME_HEADER_SIZE) {
    log_me("kbz [%d] %s spoke frame of %u bytes has no whole header, dropped", __LINE__, __func__, u32Len);
    return RADAR_FRAME_SHORT_HEADER;
  }
  const U32 n = pu8Frame[37];
  const U32 s = Get16Le(pu8Frame + 38);
  const U32 r = Get16Le(pu8Frame + 40);
  const U32 p = Get16Le(pu8Frame + 42);
  // The test p >= r also refuses r = 0, which protects the division 4096 / r below. A last sweep
  // of -1 matches no frame, as p is 0 to 65535. Repeats are dropped without a log line.
  if (p >= r || static_cast<S32>(p) == *ps32LastSweep) return RADAR_FRAME_POSITION;
  // Each of the n sweeps takes s / 2 bytes, and the frame header is counted in. With n at most 255
  // and s at most 65535 the product cannot overflow 32 bits.
  const U32 u32DataLen = n * (s / 2) + RADAR_FRAME_HEADER_SIZE;
  if (u32DataLen > RADAR_DATA_BYTES) {
    log_me("kbz [%d] %s spoke frame announces %u bytes, more than a message holds, dropped", __LINE__, __func__,
           u32DataLen);
    return RADAR_FRAME_BEYOND_MESSAGE;
  }
  // Together with the test before it, this bounds the copy below on both sides: it neither writes
  // beyond the message nor reads beyond the bytes received.
  if (u32DataLen > u32Len) {
    log_me("kbz [%d] %s spoke frame announces %u bytes, %u arrived, dropped", __LINE__, __func__, u32DataLen, u32Len);
    return RADAR_FRAME_BEYOND_DATAGRAM;
  }
  *ps32LastSweep = static_cast<S32>(p);
  std::memset(&pMsg->header, 0, sizeof pMsg->header);
  pMsg->header.Cmd = CMD_ID_RADAR_DATA;
  // Integer division: 2048 sweeps per revolution give a step of 2, and 1440 also give 2.
  pMsg->u32Step = 4096 / r;
  pMsg->u32SweepPosition = p;
  pMsg->u32DataLen = u32DataLen;
  pMsg->u32SweepsPerRevolution = r;
  pMsg->u32SweepsPerPacket = n;
  pMsg->u32RangeIdx = u32RangeIdx;
  pMsg->u32Gain = u32Gain;
  // The frame header is copied too, so the sweep data begins RADAR_FRAME_HEADER_SIZE bytes into
  // the message's data.
  std::memcpy(RADAR_pu8Data(pMsg), pu8Frame, u32DataLen);
  return RADAR_FRAME_ACCEPTED;
}

// Both angles are turned by twice the adjustment and reduced to 0 to 1023. A raw 100 with an
// adjustment of -60 gives 100 - 120 - 2048 = -2068, which the mask turns into 1004. On a short
// frame the outputs are not written.
BOOLEAN RADAR_MSGS_bParseSectorBlank(const U8* pu8Frame, U32 u32Len, S32 s32Adjust, U32* pu32Start, U32* pu32End) {
  if (u32Len < 6) return FALSE;
  const U32 u32Shift = static_cast<U32>(s32Adjust) * 2u - 2048u;  // wraps as the 32-bit sum does
  *pu32Start = (Get16Be(pu8Frame + 2) + u32Shift) & 0x3FF;
  *pu32End = (Get16Be(pu8Frame + 4) + u32Shift) & 0x3FF;
  return TRUE;
}

// FALSE with *pbEnd set means the file is finished; FALSE with it clear means one bad record was
// passed over and the caller may call again. A record is the tag, a 4-byte little-endian length
// and that many bytes. The static buffer makes this unfit for concurrent calls.
BOOLEAN RADAR_MSGS_bReadChirpRecord(FILE* pFile, MSG_RADAR_DATA_CHIRP* pMsg, BOOLEAN* pbEnd) {
  static U8 s_au8Record[RADAR_DATA_CHIRP_RECORD_SIZE];
  *pbEnd = FALSE;
  // The next tag, byte by byte: after a damaged record the reading goes on at the next "CRDR".
  U8 au8Tag[4] = {};
  U32 u32Have = 0, u32Skipped = 0;
  for (;;) {
    const int c = fgetc(pFile);
    if (c == EOF) {
      *pbEnd = TRUE;
      return FALSE;
    }
    // The window slides by one byte instead of starting afresh, so a tag overlapping a false start
    // is still found: in "CCRDR" the first C is skipped and the rest matches.
    if (u32Have == 4) {
      std::memmove(au8Tag, au8Tag + 1, 3);
      u32Have = 3;
      u32Skipped++;
    }
    au8Tag[u32Have++] = static_cast<U8>(c);
    if (u32Have == 4 && std::memcmp(au8Tag, RADAR_RECORD_TAG, 4) == 0) break;
  }
  if (u32Skipped != 0) log_me("kbz [%d] %s %u bytes before a record skipped", __LINE__, __func__, u32Skipped);
  U8 au8Len[4];
  if (fread(au8Len, 1, 4, pFile) != 4) {
    *pbEnd = TRUE;
    return FALSE;
  }
  const U32 u32Len = Get32(au8Len);
  // The fields before the data take 57 bytes; a record holds at most 1,560.
  if (u32Len < 57 || u32Len > RADAR_DATA_CHIRP_RECORD_SIZE) {
    log_me("kbz [%d] %s record of %u bytes skipped", __LINE__, __func__, u32Len);
    // The file stays just behind the length field, so a damaged length is not used to jump ahead
    // and the next call searches from here.
    return FALSE;
  }
  if (fread(s_au8Record, 1, u32Len, pFile) != u32Len) {
    *pbEnd = TRUE;
    return FALSE;
  }
  RADAR_MSGS_vReadRadarDataChirp(s_au8Record, u32Len, pMsg);
  // The upper limit is tested first, so the sum cannot wrap for a huge u32DataLen. The data length
  // must then account for the record exactly. pMsg has already been overwritten when this refuses.
  if (pMsg->u32DataLen > QUANTUM_MAX_DATA_LENGTH || pMsg->u32DataLen + RADAR_CHIRP_FIELDS_SIZE != u32Len) {
    log_me("kbz [%d] %s record of %u bytes with %u data bytes skipped", __LINE__, __func__, u32Len, pMsg->u32DataLen);
    return FALSE;
  }
  return TRUE;
}
