// The framer of a serial NMEA port and the binary frames it acts on.
#include "instruments/nmea/t_nmea_receive.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "instruments/instruments_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_queue.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_net.h"

namespace {

// In this state NMEA sentences and UBX frames only set bSentenceReceived; neither the parser nor
// the UBX item writers run.
constexpr U32 RUN_STATE_SIMULATION = 4;
constexpr U32 RUN_STATE_POS = 6;
// A sentence: its text, "*", two checksum digits and the terminator fit the buffer.
constexpr int MAX_CHECKED_TEXT = NMEA_SENTENCE_SIZE - 4;    // 146
// An unchecked sentence needs room only for its text and the terminator, so 149 characters end
// with the '\0' at index 149.
constexpr int MAX_UNCHECKED_TEXT = NMEA_SENTENCE_SIZE - 1;  // 149
// Binary frames are kept whole: UBX sync, class, id, length, payload, two check bytes; SiRF
// sync, length, payload, two checksum bytes.
constexpr U32 UBX_OVERHEAD = 8;
constexpr U32 SIRF_OVERHEAD = 6;
// Counts the frames for which s_bFeed returns TRUE: checked NMEA sentences and SiRF frames that
// reach their last checksum byte, matching or not. Unchecked sentences and UBX frames do not
// count.
constexpr int FRAMES_PER_CALL = 12;
constexpr S32 RECEIVE_BLOCK = 256;  // queue elements read under one lock
constexpr U32 ITEM_TIMEOUT_S = 4;

std::atomic<T_NMEA_FRAME_OBSERVER> s_pfnObserver{nullptr};
// One record serves all ports. It is filled step by step from the start byte to the end of a
// frame, and the observer gets a pointer to it, not a copy.
T_NMEA_FRAME_EVENT s_event;
char s_cEfuseOtpString[T_NMEA_EFUSE_OTP_SIZE];
char s_cEfuseLlcString[T_NMEA_EFUSE_LLC_SIZE];

// The pointer is loaded once, so an observer removed by another thread between the test and the
// call cannot turn the call into one through null.
void s_vReport(const NMEA_PORT_INFO* pPort, T_NMEA_FRAME_EVENT_KIND eKind) {
  s_event.eKind = eKind;
  const T_NMEA_FRAME_OBSERVER pfnObserver = s_pfnObserver.load();
  if (pfnObserver != nullptr) pfnObserver(pPort, &s_event);
}

// Clears the u32Wrote bits, the name and the reason of the frame before, so that they do not show
// up in the next frame's reports.
void s_vBeginEvent(void) {
  memset(&s_event, 0, sizeof(s_event));
}

// u64Taken is raised only after a byte has been fed, so here it is the zero-based position of the
// start byte itself: a '$' as the port's very first byte gives offset 0.
void s_vStartFrame(const NMEA_PORT_INFO* pPort) {
  s_vBeginEvent();
  s_event.u64Offset = pPort->pRxParseInfo != nullptr ? pPort->pRxParseInfo->u64Taken : 0;
  s_vReport(pPort, T_NMEA_FRAME_START);
}

// The state goes back to WAITING_DOLLAR before the report. A caller that wants to go on with a new
// frame must set its state after this call. The stored characters stay, as each start byte resets
// nCharCount.
void s_vDrop(NMEA_PORT_INFO* pPort, RX_PARSE_INFO* pRx, const char* pcReason) {
  pRx->eReceiveState = WAITING_DOLLAR;
  s_event.pcReason = pcReason;
  s_vReport(pPort, T_NMEA_FRAME_BAD);
}

void s_vOk(NMEA_PORT_INFO* pPort, BOOLEAN bChecked) {
  s_event.bChecked = bChecked;
  s_vReport(pPort, T_NMEA_FRAME_OK);
}

// Takes both letter cases and returns -1 for anything else, which the checksum states use to drop
// the sentence.
int s_nHexDigit(U8 c) {
  const int upper = toupper(c);
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// The name ends at the first ',' or '*', or where acName is full: "GPGGA,1234" gives "GPGGA".
void s_vSentenceName(const char* pcText) {
  size_t n = 0;
  while (pcText[n] != '\0' && pcText[n] != ',' && pcText[n] != '*' && n < sizeof(s_event.acName) - 1) n++;
  memcpy(s_event.acName, pcText, n);
  s_event.acName[n] = '\0';
}

// UBX numbers have the low byte first: E8 03 00 00 is 1000. The casts come before the shifts
// because a promoted int would overflow its sign bit at << 24.
U32 s_u32LE(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
// SiRF numbers have the high byte first: 00 00 03 E8 is 1000.
U32 s_u32BE(const U8* p) {
  return static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 | static_cast<U32>(p[2]) << 8 |
         static_cast<U32>(p[3]);
}

// Shared by the UBX and SiRF handlers, which scale to metres first. The port field, the data
// store, the written list and the event must all get the same value.
void s_vWriteEPE(NMEA_PORT_INFO* pPort, float fMetres) {
  pPort->fPositionError = fMetres;
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), fMetres, pPort->GPSWritePriority, D_DISTANCE, nullptr,
                                    ITEM_TIMEOUT_S);
  T_NMEA_vNoteWritten(FCID("IEPE"), DB_VALUE_FLOAT(fMetres));
  s_event.u32Wrote |= T_NMEA_WROTE_IEPE;
  s_event.fEPE = fMetres;
}

// The accuracy is the unsigned number at payload offset 20 in millimetres, so 2500 becomes 2.5 m.
// It is stored and also passed on to the network as a sentence.
void s_vPosLLH(NMEA_PORT_INFO* pPort, const U8* pPayload, U32 u32Length) {
  if (u32Length < 24) return;  // too short to hold the horizontal accuracy
  const float fMetres = static_cast<float>(s_u32LE(pPayload + 20)) * 0.001f;
  s_vWriteEPE(pPort, fMetres);
  char acSentence[48];
  // The text must end in '*', because T_NMEA_u8AppendChecksum looks for it and writes the digits
  // behind it. The longest value leaves ample room in 48 bytes. The sentence is sent from its
  // second character, without the '$'.
  snprintf(acSentence, sizeof(acSentence), "$PUBXEPE,%f*", static_cast<double>(fMetres));
  T_NMEA_u8AppendChecksum(acSentence, sizeof(acSentence));
  T_NMEA_bSendToNetworkDestinations(acSentence + 1, pPort->eSourceID);
}

// Reads the north and east velocity as signed cm/s at offsets 4 and 8 and the accuracy at 32,
// hence the minimum of 36 bytes. The smoothed course lives in fLastCOG of the port and carries
// over from frame to frame.
void s_vVelNED(NMEA_PORT_INFO* pPort, const U8* pPayload, U32 u32Length) {
  if (!pPort->bCalculateCOG || u32Length < 36) return;  // short frames carry no velocity
  pPort->bReceivedVELNED = TRUE;
  const S32 s32North = static_cast<S32>(s_u32LE(pPayload + 4));
  const S32 s32East = static_cast<S32>(s_u32LE(pPayload + 8));
  const U32 u32Accuracy = s_u32LE(pPayload + 32);
  int nFactor = 0;
  pPort->fLastCOG = T_NMEA_fCourseFromVelocity(pPort->fLastCOG, s32North, s32East, u32Accuracy, &nFactor);
  const double vN = s32North * 0.01;
  const double vE = s32East * 0.01;
  float fCourse = pPort->fLastCOG;
  // The limit is 0.25 m/s squared. With 20 cm/s north and 10 cm/s east the sum is 0.04 + 0.01 =
  // 0.05, so the stored heading is used. fLastCOG has already been updated by then, and it is what
  // gets written if the fetch fails.
  if (vN * vN + vE * vE < 0.0625) {
    // Too slow for a course: the stored course is written again.
    float fStored = 0.0f;
    if (H_DATABASE_bFetchFloat(FCID("IHDG"), &fStored, nullptr, nullptr)) fCourse = fStored;
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), fCourse, static_cast<U32>(pPort->eSourceID), D_HEADING, nullptr,
                                    ITEM_TIMEOUT_S);
  T_NMEA_vNoteWritten(FCID("IHDG"), DB_VALUE_FLOAT(fCourse));
  s_event.u32Wrote |= T_NMEA_WROTE_IHDG;
  s_event.fCOG = fCourse;
}

// The whole frame as "%02x " per byte, cut at a whole byte where the text is full.
void s_vDump(char* pcText, size_t size, const U8* pFrame, int nBytes) {
  size_t used = 0;
  pcText[0] = '\0';
  // Each byte takes three characters and one more is kept for the terminator: a size of 10 holds
  // three bytes, as 9 + 3 is no longer below 10.
  for (int i = 0; i < nBytes && used + 3 < size; i++) {
    snprintf(pcText + used, size - used, "%02x ", pFrame[i]);
    used += 3;
  }
}

// Called only after both check bytes matched. Offsets count from the first sync byte: class at 2,
// id at 3, length at 4 and 5, payload at 6. The handlers check the payload length themselves.
void s_vUbxFrame(NMEA_PORT_INFO* pPort, RX_PARSE_INFO* pRx) {
  const U8* pFrame = reinterpret_cast<const U8*>(pRx->sSentence);
  snprintf(s_event.acName, sizeof(s_event.acName), "UBX-%02X-%02X", pFrame[2], pFrame[3]);
  if (T_NMEA_u32SystemState() == RUN_STATE_SIMULATION) {
    pPort->bSentenceReceived = TRUE;
    s_vOk(pPort, TRUE);
    return;
  }
  pPort->bBinaryMsgReceived = TRUE;
  const U8* pPayload = pFrame + 6;
  // WAITING_ID lets only these four ids through, so a new id must be added both there and here.
  switch (pFrame[3]) {
    case 0x02:
      s_vPosLLH(pPort, pPayload, pRx->u32Length);
      break;
    case 0x12:
      s_vVelNED(pPort, pPayload, pRx->u32Length);
      break;
    case 0x41:
      // nCharCount already includes the two check bytes, so the text shows the frame from sync to
      // checksum.
      s_vDump(s_cEfuseOtpString, sizeof(s_cEfuseOtpString), pFrame, pRx->nCharCount);
      break;
    case 0x0d:
      s_vDump(s_cEfuseLlcString, sizeof(s_cEfuseLlcString), pFrame, pRx->nCharCount);
      break;
    default:
      break;
  }
  T_NMEA_vGPSDetected(pPort);
  s_vOk(pPort, TRUE);
}

// The payload starts at offset 4, after two sync and two length bytes, and its first byte is the
// id; an empty payload counts as id 0. Each id other than 41 is answered with the switch frame,
// which makes this call wait for the transmit queue.
void s_vSirfFrame(NMEA_PORT_INFO* pPort, RX_PARSE_INFO* pRx) {
  const U8* pFrame = reinterpret_cast<const U8*>(pRx->sSentence);
  const U8* pPayload = pFrame + 4;
  const U8 u8Id = pRx->u16Length > 0 ? pPayload[0] : 0;
  snprintf(s_event.acName, sizeof(s_event.acName), "SIRF-%u", static_cast<unsigned>(u8Id));
  pPort->bBinaryMsgReceived = TRUE;
  if (u8Id == 41) {
    // The error is the big-endian number at payload bytes 46 to 49 in centimetres, so 50 bytes are
    // needed: 250 becomes 2.5 m. A shorter frame writes nothing but still counts as received.
    if (pRx->u16Length >= 50) s_vWriteEPE(pPort, static_cast<float>(s_u32BE(pPayload + 46)) * 0.01f);
  } else {
    T_NMEA_vSendSirfSwitchFrame(pPort);
  }
  T_NMEA_vGPSDetected(pPort);
  s_vOk(pPort, TRUE);
}

// A sentence with its terminator in place: parsed, or in simulation and point of sale only
// marked as received.
void s_vSentence(NMEA_PORT_INFO* pPort, RX_PARSE_INFO* pRx, BOOLEAN bChecked) {
  s_vSentenceName(pRx->sSentence);
  const U32 u32State = T_NMEA_u32SystemState();
  // With RUN_STATE_POS a sentence whose checksum matched is still parsed; only one without a
  // checksum is merely marked.
  const bool bOnlyMark = u32State == RUN_STATE_SIMULATION || (!bChecked && u32State == RUN_STATE_POS);
  if (bOnlyMark) {
    pPort->bSentenceReceived = TRUE;
  } else {
    T_NMEA_vParseSentence(pRx->sSentence, pPort);
  }
  // Reported after the parser has returned, so an observer can read what it wrote from
  // T_NMEA_pWritten.
  s_vOk(pPort, bChecked);
}

// Does no range check of its own; the checks in s_bFeed must leave room before each call.
void s_vStore(RX_PARSE_INFO* pRx, U8 c) { pRx->sSentence[pRx->nCharCount++] = static_cast<char>(c); }

// The 8-bit Fletcher sum of UBX: B adds the new A, so the order of the two lines matters. Bytes 01
// 02 give A=1, B=1 and then A=3, B=4. Class, id, length and payload are folded, the sync bytes are
// not.
void s_vUbxFold(RX_PARSE_INFO* pRx, U8 c) {
  pRx->cRunningChecksumA = static_cast<U8>(pRx->cRunningChecksumA + c);
  pRx->cRunningChecksumB = static_cast<U8>(pRx->cRunningChecksumB + pRx->cRunningChecksumA);
}

// Feeds one byte; TRUE when a frame that counts toward the per-call limit completed.
bool s_bFeed(NMEA_PORT_INFO* pPort, RX_PARSE_INFO* pRx, U8 c) {
  // A backstop behind the length checks of the single states. After the drop the switch sees
  // WAITING_DOLLAR, so the byte at hand can still start a new frame.
  if (pRx->nCharCount >= NMEA_SENTENCE_SIZE && pRx->eReceiveState != WAITING_DOLLAR) s_vDrop(pPort, pRx, "overlong");
  switch (pRx->eReceiveState) {
    case WAITING_DOLLAR:
      // The start sign is neither stored nor folded: the checksum excludes it and
      // T_NMEA_vParseSentence expects the text without it. The binary branches below do store
      // their sync byte, since their handlers count offsets from it.
      if (c == '$' || c == '!') {
        pRx->nCharCount = 0;
        pRx->cRunningChecksum = 0;
        pRx->eReceiveState = WAITING_STAR;
        s_vStartFrame(pPort);
      } else if (c == 0xB5) {
        pRx->nCharCount = 0;
        s_vStore(pRx, c);
        pRx->cRunningChecksumA = 0;
        pRx->cRunningChecksumB = 0;
        pRx->eReceiveState = WAITING_SCHAR2;
        s_vStartFrame(pPort);
      } else if (c == 0xA0) {
        pRx->nCharCount = 0;
        s_vStore(pRx, c);
        pRx->u16Length = 0;
        pRx->u16RunningChecksum = 0;
        pRx->u16GivenChecksum = 0;
        pRx->eReceiveState = WAITING_NM_SCHAR2;
        s_vStartFrame(pPort);
      }
      return false;

    // ---- NMEA 0183
    case WAITING_STAR:
      // A carriage return before any '*' ends an unchecked sentence. Other control characters and
      // bytes above 0x7E are skipped without ending or changing the sentence.
      if (c == 0x0D) {
        pRx->sSentence[pRx->nCharCount] = '\0';
        pRx->eReceiveState = WAITING_DOLLAR;
        s_vSentence(pPort, pRx, FALSE);
      } else if (c == '*') {
        // With 146 characters of text the '*' goes to index 146, the digits to 147 and 148 and the
        // terminator to 149, the last one of the buffer.
        if (pRx->nCharCount > MAX_CHECKED_TEXT) {
          s_vDrop(pPort, pRx, "overlong");
        } else {
          s_vStore(pRx, c);
          pRx->eReceiveState = WAITING_CHECKSUM1;
        }
      } else if (c == '$' || c == '!') {
        // A start sign inside a sentence means the old one was cut off. It is reported as bad, and
        // the same byte opens the next sentence, which would otherwise be lost.
        s_vDrop(pPort, pRx, "restart");
        pRx->nCharCount = 0;
        pRx->cRunningChecksum = 0;
        pRx->eReceiveState = WAITING_STAR;
        s_vStartFrame(pPort);
      } else if (c >= 0x20 && c <= 0x7E) {
        if (pRx->nCharCount >= MAX_UNCHECKED_TEXT) {
          s_vDrop(pPort, pRx, "overlong");
        } else {
          s_vStore(pRx, c);
          pRx->cRunningChecksum ^= c;
        }
      }
      return false;
    case WAITING_CHECKSUM1: {
      s_vStore(pRx, c);
      const int nibble = s_nHexDigit(c);
      if (nibble < 0) {
        s_vDrop(pPort, pRx, "hex");
      } else {
        // The first digit is the high half: for "*4B" the '4' gives 0x40 and the next state adds
        // 0x0B.
        pRx->cGivenChecksum = static_cast<U8>(nibble << 4);
        pRx->eReceiveState = WAITING_CHECKSUM2;
      }
      return false;
    }
    case WAITING_CHECKSUM2: {
      s_vStore(pRx, c);
      pRx->sSentence[pRx->nCharCount] = '\0';
      const int nibble = s_nHexDigit(c);
      if (nibble < 0) {
        s_vDrop(pPort, pRx, "hex");
        return false;
      }
      pRx->cGivenChecksum = static_cast<U8>(pRx->cGivenChecksum | nibble);
      pRx->eReceiveState = WAITING_DOLLAR;
      if (pRx->cGivenChecksum == pRx->cRunningChecksum) {
        s_vSentence(pPort, pRx, TRUE);
      } else {
        s_vDrop(pPort, pRx, "checksum");
      }
      // A wrong checksum counts toward the per-call limit too; a bad hex digit above does not. The
      // line end that follows is skipped in WAITING_DOLLAR.
      return true;
    }

    // ---- UBX
    case WAITING_SCHAR2:
      if (c != 0x62) {
        s_vDrop(pPort, pRx, "sync");
        return false;
      }
      s_vStore(pRx, c);
      pRx->cRunningChecksumA = 0;
      pRx->cRunningChecksumB = 0;
      pRx->eReceiveState = WAITING_CLASS;
      return false;
    case WAITING_CLASS:
      // Unwanted classes are given up here, before their length is known. The rest of such a frame
      // is scanned byte by byte for the next start byte.
      if (c != 0x01 && c != 0x06 && c != 0x0A) {
        s_vDrop(pPort, pRx, "class");
        return false;
      }
      s_vStore(pRx, c);
      s_vUbxFold(pRx, c);
      pRx->eReceiveState = WAITING_ID;
      return false;
    case WAITING_ID:
      if (c != 0x02 && c != 0x12 && c != 0x0D && c != 0x41) {
        s_vDrop(pPort, pRx, "id");
        return false;
      }
      s_vStore(pRx, c);
      s_vUbxFold(pRx, c);
      pRx->eReceiveState = WAITING_LENGTH1;
      return false;
    case WAITING_LENGTH1:
      s_vStore(pRx, c);
      s_vUbxFold(pRx, c);
      pRx->u32LengthLSW = c;
      pRx->eReceiveState = WAITING_LENGTH2;
      return false;
    case WAITING_LENGTH2:
      s_vStore(pRx, c);
      s_vUbxFold(pRx, c);
      pRx->u32Length = pRx->u32LengthLSW | static_cast<U32>(c) << 8;
      // Tested before any payload is stored. The largest payload that fits is 142 bytes.
      if (pRx->u32Length + UBX_OVERHEAD > static_cast<U32>(NMEA_SENTENCE_SIZE)) {
        s_vDrop(pPort, pRx, "overlong");
      } else {
        // An empty payload must skip WAITING_PAYLOAD, because that state stores a byte before it
        // compares the count.
        pRx->eReceiveState = pRx->u32Length == 0 ? WAITING_CHECKSUMA : WAITING_PAYLOAD;
      }
      return false;
    case WAITING_PAYLOAD:
      s_vStore(pRx, c);
      s_vUbxFold(pRx, c);
      // Six bytes precede the payload, so with a length of 36 the check bytes begin once 42 bytes
      // are stored.
      if (static_cast<U32>(pRx->nCharCount) == pRx->u32Length + 6) pRx->eReceiveState = WAITING_CHECKSUMA;
      return false;
    case WAITING_CHECKSUMA:
      s_vStore(pRx, c);
      pRx->cGivenChecksumA = c;
      pRx->eReceiveState = WAITING_CHECKSUMB;
      return false;
    case WAITING_CHECKSUMB:
      s_vStore(pRx, c);
      pRx->cGivenChecksumB = c;
      pRx->eReceiveState = WAITING_DOLLAR;
      if (pRx->cGivenChecksumA != pRx->cRunningChecksumA || pRx->cGivenChecksumB != pRx->cRunningChecksumB) {
        s_vDrop(pPort, pRx, "checksum");
      } else {
        s_vUbxFrame(pPort, pRx);
      }
      return false;

    // ---- SiRF
    case WAITING_NM_SCHAR2:
      if (c != 0xA2) {
        s_vDrop(pPort, pRx, "sync");
        return false;
      }
      s_vStore(pRx, c);
      pRx->eReceiveState = WAITING_NM_LENGTH1;
      return false;
    case WAITING_NM_LENGTH1:
      s_vStore(pRx, c);
      pRx->u16Length = static_cast<U16>(c << 8);
      pRx->eReceiveState = WAITING_NM_LENGTH2;
      return false;
    case WAITING_NM_LENGTH2:
      s_vStore(pRx, c);
      pRx->u16Length = static_cast<U16>(pRx->u16Length | c);
      // The length arrives high byte first, unlike UBX. Up to 144 payload bytes fit.
      if (pRx->u16Length + SIRF_OVERHEAD > static_cast<U32>(NMEA_SENTENCE_SIZE)) {
        s_vDrop(pPort, pRx, "overlong");
      } else {
        pRx->eReceiveState = pRx->u16Length == 0 ? WAITING_NM_CHECKSUM1 : WAITING_NM_PAYLOAD;
      }
      return false;
    case WAITING_NM_PAYLOAD:
      s_vStore(pRx, c);
      pRx->u16RunningChecksum = static_cast<U16>(pRx->u16RunningChecksum + c);
      if (pRx->nCharCount == pRx->u16Length + 4) {
        // The SiRF checksum is the payload's byte sum cut to 15 bits. An empty payload skips this
        // state with a sum of 0, which needs no cut.
        pRx->u16RunningChecksum &= 0x7FFF;
        pRx->eReceiveState = WAITING_NM_CHECKSUM1;
      }
      return false;
    case WAITING_NM_CHECKSUM1:
      s_vStore(pRx, c);
      pRx->u16GivenChecksum = static_cast<U16>(c << 8);
      pRx->eReceiveState = WAITING_NM_CHECKSUM2;
      return false;
    case WAITING_NM_CHECKSUM2:
      s_vStore(pRx, c);
      pRx->u16GivenChecksum = static_cast<U16>(pRx->u16GivenChecksum | c);
      pRx->eReceiveState = WAITING_DOLLAR;
      if (pRx->u16GivenChecksum != pRx->u16RunningChecksum) {
        s_vDrop(pPort, pRx, "checksum");
      } else {
        s_vSirfFrame(pPort, pRx);
      }
      // The frame is finished without its two end bytes; these are neither start bytes nor
      // checked, and WAITING_DOLLAR passes over them.
      return true;
  }
  // Reached only with a state that has no case above; the framer then starts afresh.
  pRx->eReceiveState = WAITING_DOLLAR;
  return false;
}

}  // namespace

// nullptr turns the reports off. The observer runs inside the receive call, and the event is
// cleared at the next start byte, so it must copy what it wants to keep.
void T_NMEA_vSetFrameObserver(T_NMEA_FRAME_OBSERVER pfnObserver) { s_pfnObserver.store(pfnObserver); }

// Turns a velocity in cm/s into a course of 0 to 360 degrees clockwise from north: north 0 and
// east 100 give 90. At nearly no speed the last course is returned and the factor is -1. Otherwise
// the factor tells how strongly the new course is damped: 0 and 1 take it as it is, 8 and 32 move
// only that fraction of the way.
float T_NMEA_fCourseFromVelocity(float fLastCOG, S32 s32North, S32 s32East, U32 u32Accuracy, int* pnFactor) {
  const double vN = s32North * 0.01;
  const double vE = s32East * 0.01;
  const double s2 = vN * vN + vE * vE;
  int nFactor = -1;
  double last = fLastCOG;
  if (s2 > 0.0001) {
    double course = atan2(vE, vN) * 180.0 / M_PI;
    if (course < 0.0) course += 360.0;
    if (s2 < 0.01) {
      nFactor = 32;
    } else if (s2 < 1.0) {
      nFactor = 1;
    } else if (u32Accuracy > 36000000u) {
      nFactor = 8;
    } else {
      nFactor = 0;
    }
    if (nFactor == 0) {
      last = course;
    } else {
      // Brings the new course within half a turn of the last one, so that the average takes the
      // short way across north. With last 350, course 10 and factor 8, the course becomes 370 and
      // the result (370 + 7 * 350) / 8 = 352.5.
      if (course - last > 180.0) course -= 360.0;
      if (last - course > 180.0) course += 360.0;
      last = (course + (nFactor - 1) * last) / nFactor;
      while (last >= 360.0) last -= 360.0;
      while (last < 0.0) last += 360.0;
    }
  }
  if (pnFactor != nullptr) *pnFactor = nFactor;
  return static_cast<float>(last);
}

// Lays out sync, big-endian length, 24 payload bytes, the 15-bit checksum and the two end bytes.
// The offsets 28 to 31 are fixed, so a payload of another size would need them changed along with
// T_NMEA_SIRF_SWITCH_SIZE.
void T_NMEA_vBuildSirfSwitchFrame(U8 au8Frame[T_NMEA_SIRF_SWITCH_SIZE]) {
  static const U8 s_au8Payload[24] = {0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                                      0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00};
  au8Frame[0] = 0xA0;
  au8Frame[1] = 0xA2;
  au8Frame[2] = 0x00;
  au8Frame[3] = sizeof(s_au8Payload);
  U32 u32Sum = 0;
  for (size_t i = 0; i < sizeof(s_au8Payload); i++) {
    au8Frame[4 + i] = s_au8Payload[i];
    u32Sum += s_au8Payload[i];
  }
  u32Sum &= 0x7FFF;
  au8Frame[28] = static_cast<U8>(u32Sum >> 8);
  au8Frame[29] = static_cast<U8>(u32Sum);
  au8Frame[30] = 0xB0;
  au8Frame[31] = 0xB3;
}

// Blocks the caller: up to 50 pauses while the transmit queue still holds data, then one more.
// Ports without serial info are left alone.
void T_NMEA_vSendSirfSwitchFrame(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  U8 au8Frame[T_NMEA_SIRF_SWITCH_SIZE];
  T_NMEA_vBuildSirfSwitchFrame(au8Frame);
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pPort->pSerialInfo->u8Port, reinterpret_cast<const char*>(au8Frame),
                                       sizeof(au8Frame));
  // The UART task empties the queue; a port that never drains does not hold the task for good.
  for (int step = 0; step < 50 && L_QUEUE_Inquire(pPort->pSerialInfo->TxDataQueue) > 0; step++) T_NMEA_vSleep(100);
  T_NMEA_vSleep(100);
}

// Points to the static text of the last frame with id 0x41, empty until one arrives or after
// T_NMEA_vClearEfuseStrings. The next such frame overwrites it in place.
const char* T_NMEA_pcEfuseOtpString(void) { return s_cEfuseOtpString; }
const char* T_NMEA_pcEfuseLlcString(void) { return s_cEfuseLlcString; }
void T_NMEA_vClearEfuseStrings(void) {
  s_cEfuseOtpString[0] = '\0';
  s_cEfuseLlcString[0] = '\0';
}

// XORs the characters between '$' and '*', or from the start of the text if there is no '$', and
// writes the digits and line end behind the '*': "$AB*" becomes "$AB*03" with CR and LF, as 0x41 ^
// 0x42 is 0x03. On failure the text is unchanged and 0 is returned, but 0 can also be a real sum.
U8 T_NMEA_u8AppendChecksum(char* pcSentence, size_t size) {
  if (pcSentence == nullptr || size == 0) return 0;
  const size_t length = strnlen(pcSentence, size);
  // No terminator within size means the searches below would run past the buffer.
  if (length >= size) return 0;
  const char* pcStart = memchr(pcSentence, '$', length) != nullptr ? strchr(pcSentence, '$') + 1 : pcSentence;
  char* pcStar = strchr(const_cast<char*>(pcStart), '*');
  if (pcStar == nullptr) return 0;
  const size_t starIndex = static_cast<size_t>(pcStar - pcSentence);
  if (starIndex + 6 > size) return 0;  // "*hh\r\n" and the terminator
  U8 u8Sum = 0;
  for (const char* p = pcStart; p < pcStar; p++) u8Sum ^= static_cast<U8>(*p);
  static const char s_acHex[] = "0123456789ABCDEF";
  pcStar[1] = s_acHex[u8Sum >> 4];
  pcStar[2] = s_acHex[u8Sum & 0x0F];
  pcStar[3] = '\r';
  pcStar[4] = '\n';
  pcStar[5] = '\0';
  return u8Sum;
}

// Feeds the port's queued bytes to s_bFeed until the queue is empty or the frame limit is reached.
// Ignored input is thrown away unread, except in simulation, where the frames still have to mark
// the port as received.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  const QUEUE queue = pPort->pSerialInfo->RxDataQueue;
  if (bIgnoreInput && T_NMEA_u32SystemState() != RUN_STATE_SIMULATION) {
    L_QUEUE_Purge(queue);
    return;
  }
  pPort->bDataReceived = TRUE;
  // Created on first use and kept with the port, so a frame split over two calls continues where
  // it stopped.
  if (pPort->pRxParseInfo == nullptr) {
    pPort->pRxParseInfo = new RX_PARSE_INFO();
    pPort->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
  }
  RX_PARSE_INFO* pRx = pPort->pRxParseInfo;
  const bool bPassThrough = T_NMEA_bEchoReceivedData() && pPort->eSourceID == ID_INTERNAL_GPS;
  // The queue is read a block at a time under one lock; what the block held beyond the last
  // frame this call may take stays queued.
  U16 au16Block[RECEIVE_BLOCK];
  U8 au8Echo[RECEIVE_BLOCK];
  int nFrames = 0;
  for (;;) {
    const S32 nGot = L_QUEUE_PeekBlock(queue, au16Block, RECEIVE_BLOCK);
    if (nGot <= 0) return;
    S32 nUsed = 0;
    bool bEnough = false;
    while (nUsed < nGot && !bEnough) {
      // The low byte of an element is the received character; bits 8 to 11 are error marks of that
      // character.
      const U16 element = au16Block[nUsed++];
      const U8 c = static_cast<U8>(element & 0xFF);
      if (bPassThrough) au8Echo[nUsed - 1] = c;
      // A marked byte is never fed, even if it looks like a '$', and it ends the frame in
      // progress. It is still echoed and counted.
      if ((element & 0x0F00) != 0) {
        if (pRx->eReceiveState != WAITING_DOLLAR) s_vDrop(pPort, pRx, "errorbits");
        pRx->eReceiveState = WAITING_DOLLAR;
      } else {
        // nFrames rises only when s_bFeed reports a counted frame, so the twelfth one stops the
        // loop right behind its last byte.
        bEnough = s_bFeed(pPort, pRx, c) && ++nFrames >= FRAMES_PER_CALL;
      }
      pRx->u64Taken++;
    }
    (void)L_QUEUE_DropBlock(queue, static_cast<U32>(nUsed));
    // Only the bytes used are echoed; the others are still queued and get echoed when a later call
    // takes them, so none goes out twice.
    if (bPassThrough) (void)L_QUEUE_PutBlock(Q_TRANSMIT_UART2, au8Echo, static_cast<U32>(nUsed));
    if (bEnough) return;
  }
}
