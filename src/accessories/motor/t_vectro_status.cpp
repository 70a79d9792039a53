// The motor's status and telemetry: the status report and the extended status with their
// answers, status changes, the progress of the current operation, the motor's GPS and compass,
// its pattern, screenshots of its remote, its messages for the user, and the getters.
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/net/net_source_type.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "nav/motor/t_nav_vectro.h"
#include "net/t_ethernet.h"
#include "unit/cards/t_mmc.h"

namespace {

VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

// Database priority shared by the motor's own values. The GPS and compass values use the link's
// eVectroGpsPriority instead.
constexpr U32 P_MOTOR = P_NORMAL;
// Expiry given to the position, speed and heading values. They are refreshed by each message, so
// they lapse when the messages stop, unlike the values written with DB_NEVER_EXPIRES.
constexpr U32 GPS_TIMEOUT_S = 4;
// Coordinates travel as whole numbers of 1/6000000 degree: 270000000 on the wire is 45.0 degrees.
constexpr double WIRE_DEGREES = 6000000.0;
// As the parameter of a hold status this is not an index. It selects u16LastSavedWaypt, and the
// hold cases replace it before the parameter is stored.
constexpr U16 LAST_SAVED_HOLD = 0xFFFD;
// Extra room allocated behind the announced picture length. The size check subtracts it from the
// largest block, so both uses must keep the same value.
constexpr U32 SCREENSHOT_SLACK = 2048;
// The active name's lock: the navigation task names a contour, the view and info tasks read it.
std::mutex s_mxActiveName;
// The target pair and its lock (a leaf: nothing is called while it is held). Written by the
// link task, read by the navigation, overlay and info-box tasks.
std::mutex s_mxTarget;
// Index 0xFFFF means no target. The index and the point are replaced together under the lock, so a
// reader cannot pair a new index with an old point.
VECTRO_TARGET s_tTarget = {0xFFFF, {0, 0}};

void s_vU32(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The link field and the published IPMD value change together here, so a status case that sets the
// mode keeps both in step.
void s_vMode(U32 m) {
  L().eActiveMode = m;
  s_vU32(FCID("IPMD"), m);
}
void s_vStopUnitNav(void) { ACCESSORIES_SEAM(T_NAV_vStopNavigating)(FALSE, nullptr); }
void s_vClearAlarms(void) { ACCESSORIES_SEAM(T_NAV_vUpdateVectroAlarms)(FALSE, FALSE); }
void s_vStopUnitNavAndAlarms(void) {
  s_vClearAlarms();
  s_vStopUnitNav();
}
void s_vEndHold(void) { T_VECTRO_vCancelNavigationPause(); }
// The route index passed on stays only for a temporary route or one built from single points.
void s_vEndRoute(void) {
  // The route index and its two flags have to be read before they are cleared at the end. A
  // temporary route with index 5 passes 5 on, while any other route passes 0xFFFF unless it came
  // from single points.
  VECTRO_LINK& l = L();
  s_vU32(FCID("INIP"), 0);
  l.bNavigationActive = FALSE;
  l.bRouteActive = FALSE;
  const U16 index = (l.bRouteIsTemporary || l.bRouteFromUnified) ? l.u16ActiveRouteNdx : 0xFFFF;
  ACCESSORIES_SEAM(T_NAV_vSaveChangedRouteAndEndNav)(TRUE, nullptr, index, l.bRouteIsTemporary);
  l.u16ActiveRouteNdx = 0xFFFF;
  l.bRouteIsTemporary = l.bRouteFromUnified = FALSE;
}
// The flag makes sure the end of a playback is told once: a second call finds it cleared and does
// nothing. A caller that must report the end regardless sets the flag first, as the cancel status
// does.
void s_vPlaybackEnds(void) {
  if (L().bPlayBackActive) {
    L().bPlayBackActive = FALSE;
    U_NAV_VECTRO_vRoveloNavEnded();
  }
}

// Status 27 and 32: everything back to off.
void s_vAllOff(BOOLEAN bDisconnected) {
  T_VECTRO_vPutActiveName(nullptr, 0);
  s_vMode(VECTRO_MANUAL_MODE);
  s_vEndHold();
  // A running route has both bRouteActive and bNavigationActive set, so the route is tested first.
  // Tested the other way round, the route would merely be stopped, and its index and flags would
  // never go through s_vEndRoute.
  if (L().bRouteActive) {
    s_vClearAlarms();
    s_vEndRoute();
    T_VECTRO_vOfferCancelNavigation(FALSE);
  } else if (L().bNavigationActive) {
    s_vStopUnitNavAndAlarms();
  }
  L().bNavigationActive = FALSE;
  s_vPlaybackEnds();
  if (L().bFTContourActive) {
    L().bFTContourActive = FALSE;
    L().bFTCinitiator = FALSE;
    U_NAV_VECTRO_vOnFTCEnded();
  }
  if (L().bRecordActive) {
    L().bRecordActive = FALSE;
    s_vU32(FCID("IPRA"), FALSE);
    U_NAV_VECTRO_vRoveloRecordingEnded();
  }
  T_VECTRO_REMOTE_vRoveloRecordMenu(bDisconnected ? FALSE : TRUE, bDisconnected ? FALSE : TRUE);
  L().bAutoPilotActive = FALSE;
  s_vU32(FCID("IPAH"), 0);
  if (bDisconnected) {
    L().bCruiseControlActive = FALSE;
    s_vU32(FCID("IPCA"), FALSE);
    L().bHighSpeedBypassActive = FALSE;
    s_vU32(FCID("IPHS"), FALSE);
  }
  // Done last, after the callbacks above have had their turn with the simulated motor still in
  // place.
  if (L().bSimulatedVectro) T_VECTRO_vFreeSimulatedRovelo();
}

// No bytes are copied: the result is the array's own storage and still belongs to it. An empty
// array gives null, which the caller must test before use.
U8* s_pu8Copy(const C_DYNAMIC_ARRAY& a) { return a.nElements > 0 ? static_cast<U8*>(a.pElements) : nullptr; }

// Leaves the pointer null and both counters at 0 whether or not a buffer was held, so it can be
// called at any time. After the buffer has been handed to another task the pointer must be nulled
// first, or the buffer would be freed here while its new owner still uses it.
void s_vDropScreenshot(void) {
  if (L().pu8Screenshot != nullptr) H_MEMORY_vFree(L().pu8Screenshot);
  L().pu8Screenshot = nullptr;
  L().u32ScreenshotLength = 0;
  L().u32ScreenshotReceived = 0;
}

// The motor's messages for the user: the statement, the left label and action (none: a single
// answer) and the right label and action, from text tables as the message box reads them.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Vectro_Arrival, "Vectro Arrival");
TEXT(Speed_Too_Fast, "Speed Too Fast: Brask cannot Auto-Deploy");
TEXT(Brask_Unavailable, "Brask Unavailable: Brask cannot Auto-Deploy");
TEXT(Speed_Too_Fast2, "Speed Too Fast: Brasks cannot Auto-Deploy");
TEXT(Brasks_Unavailable, "Brasks Unavailable: Brasks cannot Auto-Deploy");
TEXT(Confirm_Text, "Confirm");
TEXT(Deploy_Text, "Deploy");
#undef TEXT

// The entries below are positional, and the two sides are ordered differently: text then action on
// the left, action then text on the right.
struct DisplayBox {
  U32 eMessage;
  DB_TEXT_TABLE pText;
  DB_TEXT_TABLE pLeftText;
  MESSAGEBOX_ACTION pLeft;
  MESSAGEBOX_ACTION pRight;
  DB_TEXT_TABLE pRightText;
};
// The speed messages offer Confirm on the left and Deploy on the right. The unavailable messages
// have one button, Confirm, which sits on the right. The statement text also serves as the key
// when boxes are removed, so each entry needs a text of its own.
const DisplayBox s_aBoxes[] = {
    {QZ_DSP_AUTODEPLOY_SPD, Speed_Too_Fast, Confirm_Text, T_VECTRO_vSendMessageBoxResponseSpeedClear,
     T_VECTRO_vSendMessageBoxResponseSpeedDeploy, Deploy_Text},
    {QZ_DSP_AUTODEPLOY_FAIL, Brask_Unavailable, nullptr, nullptr, T_VECTRO_vSendMessageBoxResponseFailClear,
     Confirm_Text},
    {QZ_DSP_AUTODEPLOY_SPD2, Speed_Too_Fast2, Confirm_Text, T_VECTRO_vSendMessageBoxResponseSpeed2Clear,
     T_VECTRO_vSendMessageBoxResponseSpeed2Deploy, Deploy_Text},
    {QZ_DSP_AUTODEPLOY_FAIL2, Brasks_Unavailable, nullptr, nullptr, T_VECTRO_vSendMessageBoxResponseFail2Clear,
     Confirm_Text},
};

}  // namespace

// Puts the link's fields back to idle without stopping the unit's navigation or running the end
// callbacks. To end something that is really running, s_vAllOff or the matching cancel status is
// the way. The value 0xFFFF stands for no target, waypoint or route.
void T_VECTRO_vStatusReset(void) {
  VECTRO_LINK& l = L();
  l.bNavigationActive = l.bNavigationPaused = l.bKeepfixActive = l.bPlayBackActive = l.bRouteActive = FALSE;
  l.bFTContourActive = l.bRecordActive = l.bAutoPilotActive = FALSE;
  l.eActiveMode = VECTRO_MANUAL_MODE;
  l.u16StatusParam = 0;
  l.u32ActiveStartTime = 0;
  l.tNavOriginPt = l.tRoveloStartPt = l.tRoveloCurrentPt = POINT{0, 0};
  l.tRoveloEndPt = l.tRoveloFirstPt = l.tRoveloLastPt = POINT{0, 0};
  // The target pair lives outside the link structure behind its own lock, so it is reset through
  // its setter.
  T_VECTRO_vSetTarget(0xFFFF, POINT{0, 0});
  l.u32TotalDist = l.u32DistTraveled = l.u32DistRemaining = l.u32Bearing = l.u32PercentStored = 0;
  l.u16LastSavedWaypt = l.u16TempWaypt = 0xFFFF;
  T_VECTRO_vPutActiveName(nullptr, 0);
  l.bSaveKeepfix = l.bSaveWptAtCircle = l.bRegisterReverseNavigation = FALSE;
  l.u32ResumeHeading = 0;
  l.bFTCinitiator = l.bExtendInProgress = l.bPreloadActive = FALSE;
  l.u16ActiveRouteNdx = 0xFFFF;
  l.bRouteIsTemporary = l.bRouteFromUnified = l.bUploadActive = FALSE;
  l.u8KeepfixIconRestore = l.u8KeepfixStatusRestore = 0;
}

// Packs the water readings into one word: bit 31 set, the temperature in Fahrenheit from bit 16
// and the depth in feet in the low 12 bits. With 68 degrees and 12 feet the word is 0x8044000C.
// With neither reading valid it is 0x807F0FFF, as 127 and 4095 mark a missing value.
U32 T_VECTRO_u32StatusReplyWord(void) {
  U32 word = 0x80000000u;
  BOOLEAN bValid = FALSE;
  const float fTemp = T_VECTRO_fFetchFloat(FCID("ITMP"), 0.0f, &bValid);
  U32 t = 127;
  if (bValid) {
    const double f = dConvertFromInternal(fTemp, D_TEMPERATURE, U_FAHRENHEIT) + 0.5;
    // Adding 0.5 before the cut rounds to the nearest degree: 67.6 becomes 68.1 and then 68. The
    // result is held to 0..126, so a high reading cannot be taken for the 127 that means no
    // reading.
    t = f <= 0.0 ? 0 : (f >= 126.0 ? 126 : static_cast<U32>(f));
  }
  const float fDepth = T_VECTRO_fFetchFloat(FCID("IDEP"), 0.0f, &bValid);
  U32 d = 4095;
  if (bValid) {
    const double f = dConvertFromInternal(fDepth, D_DEPTH, U_FEET) + 0.5;
    // Held to 0..4094 for the same reason: a depth of 5000 feet is sent as 4094, never as the 4095
    // that means no depth.
    d = f <= 0.0 ? 0 : (f >= 4094.0 ? 4094 : static_cast<U32>(f));
  }
  return word | t << 16 | d;
}

// A report counts only while the unit is found or starting up. Otherwise nothing is stored and the
// answer goes out with word 0, whose clear bit 31 sets it apart from a real reply word.
BOOLEAN T_VECTRO_bGmsgStatusReport(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_STATUS*>(pMsgInfo->pStructMsg);
  U32 word = 0;
  if (body != nullptr && (L().bUnitFound || L().bStartUp)) {
    T_VECTRO_vWriteQuietU32(FCID("IPRP"), body->u8PropStatus != 0 ? TRUE : FALSE);
    L().u8PropThrust = body->u8PropThrust;
    // Thrust arrives in half steps: 75 is published as 37.5. The link field keeps the raw number.
    T_VECTRO_vWriteQuietFloat(FCID("IPPT"), static_cast<float>(body->u8PropThrust) * 0.5f);
    L().s32MotorHeading = body->u16MotorHeading;
    word = T_VECTRO_u32StatusReplyWord();
    // An accepted report restarts the silence count; an ignored one leaves it running.
    L().u32TimeoutCounter = 0;
  }
  T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_STATUS_ACK, word);
  return TRUE;
}

// Takes a list of id and value pairs, skips ids it does not know, and answers with a list of the
// same form. The answer is built even if the report was empty or not accepted, so the motor learns
// whether it counts as connected.
BOOLEAN T_VECTRO_bGmsgExtStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_CFGLIST*>(pMsgInfo->pStructMsg);
  const BOOLEAN bActive = L().bUnitFound || L().bStartUp;
  if (bActive && body != nullptr && body->daConfigItems.nElements > 0) {
    const auto* items = static_cast<const GMSG_VECTRO_DBCONFIG*>(body->daConfigItems.pElements);
    for (int i = 0; i < body->daConfigItems.nElements; i++) {
      const U32 v = items[i].u32ConfigValu;
      switch (items[i].tConfigId) {
        case VECTRO_EXT_PROP_RUNNING:
          // Only the low byte decides, so a value of 0x100 counts as not running.
          T_VECTRO_vWriteQuietU32(FCID("IPRP"), (v & 0xFF) != 0 ? TRUE : FALSE);
          break;
        case VECTRO_EXT_PROP_THRUST:
          // The value is cut to one byte here and again for the database, so the raw field and the
          // published half of it agree.
          L().u8PropThrust = static_cast<U8>(v);
          T_VECTRO_vWriteQuietFloat(FCID("IPPT"), static_cast<float>(static_cast<U8>(v)) * 0.5f);
          break;
        case VECTRO_EXT_MOTOR_HEADING:
          L().s32MotorHeading = static_cast<S32>(v);
          H_DATABASE_bUpdateEverythingS32(FCID("IPMH"), static_cast<S32>(v), P_MOTOR, D_UNKNOWN, nullptr,
                                          DB_NEVER_EXPIRES);
          break;
        case VECTRO_EXT_TRIM_POSITION:
          L().u8TrimPosition = static_cast<U8>(v);
          break;
        default:
          break;
      }
    }
  }
  // Four slots cover the largest answer: connected, depth, temperature and heading. Another item
  // needs a longer array, since n is not checked against its size.
  GMSG_VECTRO_DBCONFIG items[4] = {};
  GMSG_VECTRO_CFGLIST reply{0, 0, {0, items}};
  int n = 0;
  // The connected item comes first in every answer, and is the only one while the link is
  // inactive.
  items[n++] = {VECTRO_EXT_ACK_CONNECTED, bActive ? 1u : 0u};
  if (bActive) {
    BOOLEAN bValid = FALSE;
    const float fDepth = T_VECTRO_fFetchFloat(FCID("IDEP"), 0.0f, &bValid);
    // A reading that is not valid is left out of the list, where T_VECTRO_u32StatusReplyWord sends
    // a marker value in its place.
    if (bValid) {
      items[n++] = {VECTRO_EXT_ACK_DEPTH, static_cast<U32>(dConvertFromInternal(fDepth, D_DEPTH, U_FEET) + 0.5)};
    }
    const float fTemp = T_VECTRO_fFetchFloat(FCID("ITMP"), 0.0f, &bValid);
    if (bValid) {
      items[n++] = {VECTRO_EXT_ACK_TEMPERATURE,
                    static_cast<U32>(dConvertFromInternal(fTemp, D_TEMPERATURE, U_FAHRENHEIT) + 0.5)};
    }
    const float fHdg = T_VECTRO_fFetchFloat(FCID("IHDM"), 0.0f, &bValid);
    if (bValid) items[n++] = {VECTRO_EXT_ACK_HEADING, static_cast<U32>(fHdg + 0.5f)};
  }
  // The length is known only now, and it is held twice: the message's own count and the array's
  // element count must be equal.
  reply.nNumberConfig = static_cast<U32>(n);
  reply.daConfigItems.nElements = n;
  L().u32TimeoutCounter = 0;
  // The answer goes to the address in the header, so without a header there is nowhere to send it.
  if (pMsgInfo->pMsgHeader != nullptr) {
    ACCESSORIES_SEAM(U_GMSG_bSendMsgNoReply)(M_VECTRO, &pMsgInfo->pMsgHeader->SrcAddress,
                                             static_cast<GMSG_ID_TYPE>(GMSG_ID_VECTRO_EXT_STATUS_ACK),
                                             &DT_VECTRO_CFGLIST, &reply, 0);
  }
  return TRUE;
}

// The word holds the status in its upper half and the parameter in its lower half: 0x00050002 is
// status 5 with parameter 2. The change is carried out before the answer is sent. An empty body
// gets no answer.
BOOLEAN T_VECTRO_bGmsgStatusChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const U32*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  const U32 status = *body >> 16;
  T_VECTRO_vStatusChange(static_cast<VECTRO_STATUS_CHANGE>(status), static_cast<U16>(*body & 0xFFFF));
  // A simulated motor expects no answer. The upload status has an acknowledge id of its own, and
  // the others share the general one.
  if (!L().bSimulatedVectro) {
    T_VECTRO_vReplyAck(pMsgInfo, status == VECTRO_STATUS_START_UPLOAD ? GMSG_ID_VECTRO_START_UPLOAD_ACK : GMSG_ID_VECTRO_ACK,
                       QZ_STATUS_SUCCESS);
  }
  return TRUE;
}

// Each case adjusts the flags for its status and calls the navigation; the tail then publishes
// what follows from those flags. The function is reached from the motor's message and also from
// T_VECTRO_bGmsgOpStatus when the motor turns round. A case may change p, and the tail stores the
// changed value.
void T_VECTRO_vStatusChange(VECTRO_STATUS_CHANGE eStatus, U16 p) {
  VECTRO_LINK& l = L();
  // Kept before the switch because the cases overwrite the flag. The tail compares the two to
  // recognise a navigation that has just begun.
  const BOOLEAN bWasNavigating = l.bNavigationActive;
  switch (eStatus) {
    case VECTRO_STATUS_none:
      // A repeat with the same parameter is dropped entirely, tail included. With a new parameter
      // only the tail runs.
      if (p == l.u16StatusParam) return;
      break;
    case VECTRO_STATUS_GOWAYPT:
    case VECTRO_STATUS_GOKEEPFIX:
      // A navigation already under way is stopped before the new one starts, so that two do not
      // overlap in the unit.
      if (l.bNavigationActive) s_vStopUnitNav();
      {
        // The navigation gets the address of a local copy, so the link's own field is not handed
        // out.
        POINT origin = l.tNavOriginPt;
        ACCESSORIES_SEAM(T_NAV_bStartRouteWithWayptOrigin)(p, &origin);
      }
      l.bNavigationActive = TRUE;
      l.bPlayBackActive = FALSE;
      T_VECTRO_vOfferCancelNavigation(TRUE);
      s_vMode(eStatus == VECTRO_STATUS_GOWAYPT ? VECTRO_GOTO_WAYPT_MODE : VECTRO_GOTO_KEEPFIX_MODE);
      break;
    case VECTRO_STATUS_GOWAYPT_CANCEL:
      l.bNavigationActive = FALSE;
      l.tNavOriginPt = POINT{0, 0};
      s_vStopUnitNav();
      T_VECTRO_vOfferCancelNavigation(FALSE);
      l.bRegisterReverseNavigation = FALSE;
      break;
    case VECTRO_STATUS_KEEPFIX:
      if (l.bNavigationActive) {
        // For a hold taken on a route only the route flag is dropped. T_NAV_vStopNavigating is
        // called just for navigation that is not a route.
        if (l.bRouteActive) {
          l.bRouteActive = FALSE;
        } else {
          s_vStopUnitNav();
        }
      }
      s_vPlaybackEnds();
      s_vClearAlarms();
      // The marker is replaced by the real index here because the tail stores p. A later
      // VECTRO_STATUS_none naming that same index is then recognised as a repeat.
      if (p == LAST_SAVED_HOLD) p = l.u16LastSavedWaypt;
      l.bNavigationActive = TRUE;
      l.bKeepfixActive = TRUE;
      T_VECTRO_vOfferCancelNavigation(TRUE);
      s_vMode(VECTRO_KEEPFIX_MODE);
      break;
    case VECTRO_STATUS_KEEPFIX_SAVE:
      T_VECTRO_vKeepTemporaryHoldPoint();
      break;
    case VECTRO_STATUS_KEEPFIX_CANCEL:
      s_vEndHold();
      l.bKeepfixActive = FALSE;
      l.bNavigationActive = FALSE;
      s_vStopUnitNav();
      T_VECTRO_vOfferCancelNavigation(FALSE);
      break;
    case VECTRO_STATUS_ROVELO_TO_START:
    case VECTRO_STATUS_ROVELO_TO_END:
      if (l.bNavigationActive) s_vStopUnitNav();
      l.bNavigationActive = TRUE;
      l.bPlayBackActive = TRUE;
      l.bRegisterReverseNavigation = TRUE;
      T_VECTRO_vOfferCancelNavigation(TRUE);
      // The destination is the end of the track that lies in the direction of travel: the first
      // recorded point when going back to the start, the last one when going to the end.
      l.tRoveloEndPt = eStatus == VECTRO_STATUS_ROVELO_TO_START ? l.tRoveloFirstPt.load() : l.tRoveloLastPt.load();
      s_vMode(eStatus == VECTRO_STATUS_ROVELO_TO_START ? VECTRO_ROVELO_REV_MODE : VECTRO_ROVELO_FWD_MODE);
      break;
    case VECTRO_STATUS_ROVELO_CANCEL:
      l.bNavigationActive = FALSE;
      s_vEndHold();
      s_vStopUnitNav();
      T_VECTRO_vOfferCancelNavigation(FALSE);
      l.bRegisterReverseNavigation = FALSE;
      l.bPlayBackActive = TRUE;  // so that the end is told
      s_vPlaybackEnds();
      if (l.bSimulatedVectro) T_VECTRO_vFreeSimulatedRovelo();
      break;
    // Mode, end point and callback must all name the same direction. Any mode other than forward
    // is turned to forward, whereas the route's reversal below leaves a mode that is not a route
    // mode alone.
    case VECTRO_STATUS_ROVELO_REVERSE:
      if (l.eActiveMode == VECTRO_ROVELO_FWD_MODE) {
        s_vMode(VECTRO_ROVELO_REV_MODE);
        l.tRoveloEndPt = l.tRoveloFirstPt.load();
        U_NAV_VECTRO_vRoveloNavReversed(TRUE, p);
      } else {
        s_vMode(VECTRO_ROVELO_FWD_MODE);
        l.tRoveloEndPt = l.tRoveloLastPt.load();
        U_NAV_VECTRO_vRoveloNavReversed(FALSE, p);
      }
      break;
    case VECTRO_STATUS_ROUTE_TO_START:
    case VECTRO_STATUS_ROUTE_TO_END:
      // Only a parameter of 0 stops what is running; with another value the current navigation
      // goes on while the flags and mode change.
      if (p == 0 && l.bNavigationActive) s_vStopUnitNav();
      l.bNavigationActive = TRUE;
      l.bRouteActive = TRUE;
      T_VECTRO_vOfferCancelNavigation(TRUE);
      l.bRegisterReverseNavigation = TRUE;
      s_vMode(eStatus == VECTRO_STATUS_ROUTE_TO_START ? VECTRO_ROUTE_REV_MODE : VECTRO_ROUTE_FWD_MODE);
      break;
    case VECTRO_STATUS_ROUTE_REVERSE:
      s_vMode(l.eActiveMode == VECTRO_ROUTE_FWD_MODE ? VECTRO_ROUTE_REV_MODE
              : l.eActiveMode == VECTRO_ROUTE_REV_MODE ? VECTRO_ROUTE_FWD_MODE
                                                        : l.eActiveMode.load());
      ACCESSORIES_SEAM(T_NAV_bReverseCurrentRoute)();
      break;
    case VECTRO_STATUS_ROUTEPT_ARRIVAL:
      ACCESSORIES_SEAM(T_NAV_vOnArrival)(nullptr);
      break;
    case VECTRO_STATUS_SKIP_ROUTEPT:
      ACCESSORIES_SEAM(T_NAV_vSkipCurrentRouteWaypoint)();
      break;
    case VECTRO_STATUS_ROUTE_CANCEL:
      s_vEndHold();
      s_vClearAlarms();
      // Comes before the flags are touched elsewhere, since s_vEndRoute works out the index to
      // pass on from them and then clears them.
      s_vEndRoute();
      T_VECTRO_vOfferCancelNavigation(FALSE);
      l.bRegisterReverseNavigation = FALSE;
      break;
    case VECTRO_STATUS_FTCONTOUR:
      if (l.bNavigationActive) s_vStopUnitNav();
      l.bNavigationActive = TRUE;
      l.bFTContourActive = TRUE;
      // The two arguments are the exact reverse of those in the cancel case, as is the back track
      // flag. A change to one case needs the same change in the other.
      T_VECTRO_vRegister_FTContour_Quickreel(FALSE, TRUE);
      s_vMode(VECTRO_CONTOUR_MODE);
      l.bRegisterBackTrack = FALSE;
      // The pattern data is sent only when the contour is a circle.
      if (ACCESSORIES_SEAM(T_NAV_bIsFTCCircleMode)()) T_VECTRO_vSendPatternModeData();
      l.bRegisterReverseNavigation = TRUE;
      break;
    case VECTRO_STATUS_FTCONTOUR_EXTEND:
      // Needs bFTCinitiator, and asks once: bExtendInProgress stays set after the call, so a
      // repeated status does not extend the contour twice.
      if (l.bFTCinitiator && !l.bExtendInProgress) {
        U_NAV_VECTRO_vExtendFTC();
        l.bExtendInProgress = TRUE;
      }
      break;
    case VECTRO_STATUS_FTCONTOUR_REVERSE:
      s_vMode(VECTRO_CONTOUR_MODE);
      break;
    // Undoes what the contour start set up. The simulated motor is released last, after the unit's
    // navigation has been stopped and the end has been told.
    case VECTRO_STATUS_FTCONTOUR_CANCEL:
      s_vClearAlarms();
      s_vEndHold();
      s_vStopUnitNav();
      U_NAV_VECTRO_vOnFTCEnded();
      T_VECTRO_vRegister_FTContour_Quickreel(TRUE, FALSE);
      l.bNavigationActive = FALSE;
      l.bFTContourActive = FALSE;
      l.bFTCinitiator = FALSE;
      l.bRegisterBackTrack = TRUE;
      l.bRegisterReverseNavigation = FALSE;
      l.bSaveWptAtCircle = FALSE;
      if (l.bSimulatedVectro) T_VECTRO_vFreeSimulatedRovelo();
      break;
    case VECTRO_STATUS_RECORDING:
      // Only the low byte of the parameter switches the recording: 0 ends it, anything else starts
      // it.
      l.bRecordActive = static_cast<BOOLEAN>(p & 0xFF);
      if (!l.bRecordActive) {
        s_vEndHold();
        U_NAV_VECTRO_vRoveloRecordingEnded();
        T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE);
      } else {
        // Recording and navigation exclude each other here. Clearing the flag sends the tail into
        // its branch without navigation, which sets manual mode.
        if (l.bNavigationActive) {
          s_vStopUnitNavAndAlarms();
          l.bNavigationActive = FALSE;
        }
        T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, FALSE);
      }
      s_vU32(FCID("IPRA"), l.bRecordActive);
      break;
    case VECTRO_STATUS_AUTOPILOT:
      // Without permission to navigate the parameter is forced to 0, so IPAH and the stored
      // parameter both read as off.
      if (!l.bNavAllowed) {
        l.bAutoPilotActive = FALSE;
        p = 0;
      } else {
        const BOOLEAN bOn = p != 0 ? TRUE : FALSE;
        // Switching the autopilot on ends a running navigation first. A route has to go through
        // s_vEndRoute so that its index and flags are settled; other navigation is just stopped.
        if (bOn && l.bNavigationActive) {
          T_VECTRO_vPutActiveName(nullptr, 0);
          s_vMode(VECTRO_MANUAL_MODE);
          s_vEndHold();
          if (l.bRouteActive) {
            s_vEndRoute();
          } else {
            s_vStopUnitNav();
          }
          l.bNavigationActive = FALSE;
          s_vPlaybackEnds();
          s_vClearAlarms();
          T_VECTRO_vOfferCancelNavigation(FALSE);
        }
        l.bAutoPilotActive = bOn;
      }
      s_vU32(FCID("IPAH"), p);
      if (l.bAutoPilotActive) {
        // The parameter is one higher than the value it carries, which leaves 0 free for off: 91
        // publishes 90. The subtraction cannot go below zero, because the autopilot flag is set
        // here only for a nonzero p.
        s_vU32(FCID("IPAO"), static_cast<U32>(p) - 1);
        T_VECTRO_vOfferCancelNavigation(TRUE);
      }
      break;
    case VECTRO_STATUS_AUTOPILOT_RECORD:
      l.bAutoPilotActive = TRUE;
      l.bRecordActive = TRUE;
      s_vStopUnitNav();
      s_vMode(VECTRO_RECORD_MODE);
      break;
    case VECTRO_STATUS_CRUISECONTROL:
      l.bCruiseControlActive = static_cast<BOOLEAN>(p & 0xFF);
      s_vU32(FCID("IPCA"), l.bCruiseControlActive);
      break;
    case VECTRO_STATUS_DISCONNECTED:
      s_vAllOff(TRUE);
      break;
    case VECTRO_STATUS_NAVIGATION_CANCELLED:
      s_vAllOff(FALSE);
      break;
    case VECTRO_STATUS_TWR_ERASED:
      // The erase answer moves a preset transfer on to its next step. Without one in progress it
      // is ignored.
      if (l.bPreloadActive) T_VECTRO_vPresetDataNext();
      break;
    case VECTRO_STATUS_KEEPFIX_RESUME:
      // A nonzero parameter pauses on a hold point, and 0 ends the pause. While paused the
      // autopilot's IPAH value is kept in u32ResumeHeading and published as 0. bAutoPilotActive
      // stays set throughout, which tells the second branch that there is a value to put back.
      if (p != 0) {
        if (p == LAST_SAVED_HOLD) p = l.u16LastSavedWaypt;
        if (l.bAutoPilotActive) {
          l.u32ResumeHeading = T_VECTRO_u32FetchU32(FCID("IPAH"), 0);
          s_vU32(FCID("IPAH"), 0);
        }
        l.bNavigationPaused = TRUE;
        l.bKeepfixActive = TRUE;
      } else {
        s_vEndHold();
        if (l.bAutoPilotActive) s_vU32(FCID("IPAH"), l.u32ResumeHeading);
      }
      break;
    case VECTRO_STATUS_PROP_LOCKOUT:
      T_VECTRO_vSetPropLockout(static_cast<BOOLEAN>(p & 0xFF));
      break;
    case VECTRO_STATUS_COMMAND_LOCKOUT:
      T_VECTRO_vSetCmdLockout(static_cast<BOOLEAN>(p & 0xFF));
      break;
    case VECTRO_STATUS_MOTOR_STATE:
      // The whole parameter is the state here, not just its low byte as in the on and off
      // statuses.
      l.eMotorState = p;
      T_VECTRO_vSetupMotorStateMenus();
      s_vU32(FCID("IPMS"), p);
      break;
    case VECTRO_STATUS_HISPEED_BYPASS:
      l.bHighSpeedBypassActive = static_cast<BOOLEAN>(p & 0xFF);
      s_vU32(FCID("IPHS"), l.bHighSpeedBypassActive);
      break;
    case VECTRO_STATUS_MESSAGE_DISPLAY:
      T_VECTRO_vDisplayMessage(static_cast<VECTRO_DISPLAY_MESSAGES>(p));
      break;
    default:  // 22, 25, 29, 30, 37, 38 and unknown statuses: only the common tail
      break;
  }
  // The common tail.
  s_vU32(FCID("IPNO"), l.bNavigationActive);
  // A status that leaves no navigation running falls back to manual mode here, so a cancel case
  // need not set the mode itself. The record menu is withheld during navigation unless a recording
  // is active.
  if (l.bNavigationActive) {
    if (!l.bRecordActive) T_VECTRO_REMOTE_vRoveloRecordMenu(FALSE, FALSE);
    // Start time, elapsed time and distance begin anew only on the change from idle to navigating.
    // Going from one target straight to another keeps them running.
    if (!bWasNavigating) {
      l.u32ActiveStartTime = T_VECTRO_u32FetchU32(FCID("IDTM"), 0);
      H_DATABASE_bUpdateEverythingS32(FCID("IETM"), 0, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(FCID("IDST"), 0.0f, P_MOTOR, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
    }
  } else {
    s_vMode(VECTRO_MANUAL_MODE);
    T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, l.bRecordActive ? FALSE : TRUE);
  }
  // Remembered so that a repeated VECTRO_STATUS_none can be told from a new one.
  l.u16StatusParam = p;
}

// Progress is used only while a navigation, recording or autopilot is active, but a real motor
// gets its answer in either case. What the position and the second distance mean depends on the
// command in the message.
BOOLEAN T_VECTRO_bGmsgOpStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_OPSTATUS*>(pMsgInfo->pStructMsg);
  VECTRO_LINK& l = L();
  if (body != nullptr && (l.bNavigationActive || l.bRecordActive || l.bAutoPilotActive)) {
    const POSITION pos{body->s32Lat / WIRE_DEGREES, body->s32Lon / WIRE_DEGREES};
    POINT pt{0, 0};
    nv_DegrToMeter(&pos, &pt);
    // Distances and bearings arrive in tenths and lose their fraction here: 1234 becomes 123. The
    // distance is in feet and is converted to the database's own unit when published.
    l.u32DistTraveled = body->u32Distance1 / 10;
    H_DATABASE_bUpdateEverythingFloat(FCID("IDST"),
                                      static_cast<float>(dConvertToInternal(l.u32DistTraveled, D_DISTANCE, U_FEET)),
                                      P_MOTOR, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
    l.u32Bearing = body->u32Bearing / 10;
    const float fBearing = static_cast<float>(l.u32Bearing);
    switch (body->u32Command) {
      case QZ_CMD_UPDATE_PLAYBACK:
        l.u32DistRemaining = body->u32Distance2 / 10;
        H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), fBearing, P_MOTOR, D_HEADING, nullptr, DB_NEVER_EXPIRES);
        // A nonzero value is the index of the next target, and the position is then that target.
        // With 0 the position is where the motor is now.
        if (body->bNewTarget != 0) {
          // The old target becomes the start of the new leg, so it has to be read before
          // T_VECTRO_vSetTarget overwrites it.
          l.tNavOriginPt = T_VECTRO_tGetRoveloTarget().tPt;
          T_VECTRO_vSetTarget(static_cast<U16>(body->bNewTarget), pt);
          POINT origin = l.tNavOriginPt;
          if (!l.bRouteActive) ACCESSORIES_SEAM(T_NAV_vUpdateVectroOWT)(&origin, FALSE);
        } else {
          l.tRoveloCurrentPt = pt;
        }
        break;
      case QZ_CMD_REVERSE_NAV:
        T_VECTRO_vSetTarget(static_cast<U16>(body->bNewTarget & 0xFFFF), pt);
        // After a turn the leg starts where the motor was last seen, so both origin and start take
        // the last current position. The position in this message is the new target, already
        // stored above.
        l.tNavOriginPt = l.tRoveloCurrentPt.load();
        l.tRoveloStartPt = l.tRoveloCurrentPt.load();
        H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), fBearing, P_MOTOR, D_HEADING, nullptr, DB_NEVER_EXPIRES);
        l.u32DistRemaining = body->u32Distance2 / 10;
        H_DATABASE_bUpdateEverythingFloat(
            FCID("IDTG"), static_cast<float>(dConvertToInternal(l.u32DistRemaining, D_DISTANCE, U_FEET)), P_MOTOR,
            D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
        if (!l.bRouteActive) {
          POINT start = l.tRoveloStartPt;
          ACCESSORIES_SEAM(T_NAV_vUpdateVectroOWT)(&start, FALSE);
        }
        // The turn is completed as if the motor had sent the matching reverse status, so mode, end
        // point and tail are handled in one place. A contour is tested before a route, and a
        // recorded track is what remains. The index comes from the target set at the top of this
        // case.
        T_VECTRO_vStatusChange(l.bFTContourActive ? VECTRO_STATUS_FTCONTOUR_REVERSE
                               : l.bRouteActive   ? VECTRO_STATUS_ROUTE_REVERSE
                                                  : VECTRO_STATUS_ROVELO_REVERSE,
                               T_VECTRO_tGetRoveloTarget().u16Index);
        break;
      case QZ_CMD_UPDATE_RECORD:
        // For a recording this field is a share of the storage, not a distance, so it is not
        // divided by ten.
        l.u32PercentStored = body->u32Distance2;
        U_NAV_VECTRO_vRoveloRecordPoint(&pt);
        break;
      case QZ_CMD_UPDATE_WAYPOINT:
      case QZ_CMD_UPDATE_AUTOPILOT:
      case QZ_CMD_UPDATE_KEEPFIX:
        // These modes have no target or remaining distance to update; the distance travelled was
        // already published above.
        H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), fBearing, P_MOTOR, D_HEADING, nullptr, DB_NEVER_EXPIRES);
        break;
      default:
        break;
    }
  }
  if (!l.bSimulatedVectro) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}

// Publishes the motor's fix under the priority chosen for it, with a short expiry. No answer is
// sent.
BOOLEAN T_VECTRO_bGmsgGpsData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VCTR_GPS_DATA*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  VECTRO_LINK& l = L();
  const U32 prio = l.eVectroGpsPriority;
  // The low four bits are the fix mode, and only 2 and 3 are passed on; anything else becomes 1.
  // Flags of 0x33 give mode 3.
  const U32 mode = body->u32FixFlags & 0xF;
  H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), (mode == 2 || mode == 3) ? mode : 1, prio, D_UNKNOWN, nullptr,
                                  GPS_TIMEOUT_S);
  // Both bits are needed for the better grade: 0x33 gives 2, while 0x13 gives 1 although its mode
  // is also 3.
  const U32 fix = (body->u32FixFlags & 0x30) == 0x30 ? 2 : 1;
  // The source is registered again only when the grade changes, not with every position.
  if (fix != l.u32GpsFix) {
    l.u32GpsFix = fix;
    ACCESSORIES_SEAM(T_ETHERNET_vAddNetSource)("Vectro Link", NET_NAME_ENUM_VECTRO_LINK, 1, fix, l.u32RegisteredIP,
                                               GPS_SOURCE, FALSE, FALSE, "Vectro");
  }
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), fix, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("ITME"), body->u32UTCtime, prio, D_DATETIME, nullptr, GPS_TIMEOUT_S);
  const POSITION pos{body->s32Latitude / WIRE_DEGREES, body->s32Longitude / WIRE_DEGREES};
  // A 32-bit wire value can reach about 357.9 degrees, so an impossible position can arrive. Only
  // the position is then held back and logged; time, speed and the other values are still
  // published.
  if (std::fabs(pos.lat) > 90.0 || std::fabs(pos.lon) > 180.0) {
    log_me("motor link: GPS position %d,%d out of range", static_cast<int>(body->s32Latitude),
           static_cast<int>(body->s32Longitude));
  } else {
    ACCESSORIES_SEAM(T_NMEA_bUpdateLatLon)(&pos, body->u32UTCtime, prio);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IALT"), static_cast<float>(body->s32Height), prio, D_DEPTH, nullptr,
                                    GPS_TIMEOUT_S);
  // Speed arrives in hundredths of a mile per hour: 550 is 5.5.
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"),
                                    static_cast<float>(dConvertToInternal(body->s32SOG * 0.01, D_SPEED, U_MPH)), prio,
                                    D_SPEED, nullptr, GPS_TIMEOUT_S);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), static_cast<float>(body->s32COG), prio, D_HEADING, nullptr,
                                    GPS_TIMEOUT_S);
  // The position error comes in thousandths and the HDOP below in hundredths: 2500 is 2.5 and 95
  // is 0.95.
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), static_cast<float>(body->u32EPE * 0.001), prio, D_DISTANCE, nullptr,
                                    GPS_TIMEOUT_S);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDP"), static_cast<float>(body->u32HDOP * 0.01), prio, D_FLOAT, nullptr,
                                    GPS_TIMEOUT_S);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgHdgData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VCTR_HDG_DATA*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  VECTRO_LINK& l = L();
  // The first compass message makes the motor known as a heading source and refreshes the menus;
  // later ones skip this while the flag stays set.
  if (!l.bVectroCompassData) {
    l.bVectroCompassData = TRUE;
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPCD"), TRUE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    ACCESSORIES_SEAM(T_NMEA_vUpdateNavCompassMenus)();
  }
  // Each compass message restarts the count of silence for the heading.
  l.u32HeadingTimeout = 0;
  const U32 prio = l.eVectroGpsPriority;
  // The heading comes in tenths of a degree: 1234 is 123.4.
  const float fMag = static_cast<float>(body->s32Heading * 0.1);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDM"), fMag, prio, D_HEADING, nullptr, GPS_TIMEOUT_S);
  BOOLEAN bValid = FALSE;
  const float fVar = T_VECTRO_fFetchFloat(FCID("IMGV"), 0.0f, &bValid);
  float fTrue = fMag;
  // Adding a full turn first keeps the sum positive for a westerly variation: 5 - 10 + 360 gives
  // 355. A sum past north wraps: 355 + 10 + 360 is 725, which gives 5. Without a valid variation
  // the magnetic heading is published unchanged.
  if (bValid) fTrue = std::fmod(fMag + fVar + 360.0f, 360.0f);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDC"), fTrue, prio, D_HEADING, nullptr, GPS_TIMEOUT_S);
  H_DATABASE_bUpdateEverythingS32(FCID("IPTH"), body->s32Pitch, prio, D_ELEVATION_ANGLE, nullptr, GPS_TIMEOUT_S);
  H_DATABASE_bUpdateEverythingS32(FCID("IROL"), body->s32Roll, prio, D_ELEVATION_ANGLE, nullptr, GPS_TIMEOUT_S);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgPatternMode(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const VCTR_PATTERN_MODE_DATA*>(pMsgInfo->pStructMsg);
  if (body == nullptr || !L().bNavAllowed) return TRUE;
  // The radius is sent in hundredths, so 1500 becomes 15.0; the centre is passed on as it came.
  ACCESSORIES_SEAM(T_NAV_vUpdateNetworkPatternMode)(body->u32PatternType, body->s32Direction, body->s32StartIndex,
                                                    body->s32PassedIndex, body->u32Radius * 0.01, body->ptCenter.x,
                                                    body->ptCenter.y);
  return TRUE;
}

// A picture arrives in three steps: 0 announces its length, 1 brings a piece, 2 closes it. The
// buffer and its counters live in the link between messages. Step 0 first drops what an unfinished
// transfer left behind.
BOOLEAN T_VECTRO_bGmsgScreenshot(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_SCREENSHOT*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  VECTRO_LINK& l = L();
  switch (body->u32SubCmd) {
    case 0: {
      s_vDropScreenshot();
      // In this step the offset field carries the total length of the picture.
      const U32 length = body->u32Offset;
      // Comparing with the limit less the slack, instead of adding the slack to the length, keeps
      // a huge length from wrapping round to a small allocation.
      if (length == 0 || length > H_MEMORY_MAX_BLOCK - SCREENSHOT_SLACK) {
        log_me("motor link: screenshot of %u bytes refused", length);
        break;
      }
      l.pu8Screenshot = static_cast<U8*>(H_MEMORY_pvMallocNoWait(length + SCREENSHOT_SLACK));
      // With no buffer the pointer stays null, so the pieces that follow are ignored and the
      // closing step sends nothing.
      if (l.pu8Screenshot == nullptr) {
        log_me("motor link: no memory for a screenshot of %u bytes", length);
        break;
      }
      l.u32ScreenshotLength = length;
      l.u32ScreenshotReceived = 0;
      break;
    }
    case 1: {
      const U8* data = s_pu8Copy(body->daData);
      const U32 n = body->daData.nElements > 0 ? static_cast<U32>(body->daData.nElements) : 0;
      if (l.pu8Screenshot == nullptr || data == nullptr || n == 0) break;
      // Pieces must follow one another without a gap: after 1000 bytes only offset 1000 is taken.
      // A duplicate is skipped. After a lost piece the later ones no longer fit, so the picture
      // stays incomplete and is dropped at the end.
      if (body->u32Offset != l.u32ScreenshotReceived) break;
      // The sum is formed in 64 bits so that it cannot wrap and slip under the announced length.
      if (static_cast<U64>(body->u32Offset) + n > l.u32ScreenshotLength) break;
      memcpy(l.pu8Screenshot + body->u32Offset, data, n);
      l.u32ScreenshotReceived += n;
      break;
    }
    case 2:
      // Only a complete picture is passed on. One still missing bytes is freed below.
      if (l.pu8Screenshot != nullptr && l.u32ScreenshotReceived == l.u32ScreenshotLength) {
        auto* m = static_cast<MSG_VECTRO_SCREENSHOT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_VECTRO_SCREENSHOT)));
        if (m != nullptr) {
          memset(m, 0, sizeof *m);
          m->header.Cmd = CMD_ID_VECTRO_SCREENSHOT;
          m->u32Length = l.u32ScreenshotLength;
          m->pData = l.pu8Screenshot;
          // A result of 0 means the message was taken, and the picture goes with it. Nulling the
          // pointer keeps s_vDropScreenshot from freeing it. If the send fails, the message is
          // freed here and the picture by the drop below.
          if (ACCESSORIES_SEAM(L_MBOX_Send)(M_MMC, m, static_cast<PRIORITY>(3), static_cast<SEMA>(0)) == 0) {
            l.pu8Screenshot = nullptr;  // the card task owns it now
          } else {
            H_MEMORY_vFree(m);
          }
        }
      }
      s_vDropScreenshot();
      break;
    default:
      break;
  }
  return TRUE;
}

// QZ_NO_DSPMSG takes down each of the motor's boxes, found by their statement text. An id that is
// not in the table shows nothing.
void T_VECTRO_vDisplayMessage(VECTRO_DISPLAY_MESSAGES eMessage) {
  if (eMessage == QZ_NO_DSPMSG) {
    for (const DisplayBox& b : s_aBoxes) ACCESSORIES_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_VECTRO_pcBoxText(b.pText));
    return;
  }
  for (const DisplayBox& b : s_aBoxes) {
    if (b.eMessage != eMessage) continue;
    const char* lines[] = {T_VECTRO_pcBoxText(b.pText)};
    // A null left label leaves the box with a single button, so the left text is looked up only
    // when there is one.
    ACCESSORIES_SEAM(T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage)(
        T_VECTRO_pcBoxText(Vectro_Arrival), lines, 1, b.pLeftText != nullptr ? T_VECTRO_pcBoxText(b.pLeftText) : nullptr,
        T_VECTRO_pcBoxText(b.pRightText), b.pLeft, b.pRight, nullptr, 0, TRUE, TRUE);
  }
}

namespace {
// A box's button runs on the message box's thread: the answer goes from the link task.
void s_vAnswer(VECTRO_CMD eCmd, U32 u32Message) {
  // Command and message share one word, the command in the upper half: command 3 for message 2 is
  // 0x00030002. Both must fit in 16 bits. If the action is not posted, the command is sent
  // directly from the calling thread.
  if (T_VECTRO_bPostAction(VECTRO_ACTION_MESSAGE_ANSWER, (eCmd & 0xFFFF) << 16 | (u32Message & 0xFFFF))) return;
  T_VECTRO_vSendGmsgCmd(eCmd, u32Message, 0);
}
}  // namespace
// Splits the word packed by s_vAnswer and goes through it again; the command leaves for the motor
// once T_VECTRO_bPostAction returns false.
void T_VECTRO_vAnswerMessage(U32 u32Answer) { s_vAnswer(u32Answer >> 16, u32Answer & 0xFFFF); }
void T_VECTRO_vSendMessageBoxResponseSpeedClear(void) { s_vAnswer(QZ_CMD_CLEAR_DSP_MESSAGE, QZ_DSP_AUTODEPLOY_SPD); }
// Deploy and clear answers differ only in the command; the message id tells the motor which box
// was answered.
void T_VECTRO_vSendMessageBoxResponseSpeedDeploy(void) { s_vAnswer(QZ_CMD_CLEAR_MESSAGE_DEPLOY, QZ_DSP_AUTODEPLOY_SPD); }
void T_VECTRO_vSendMessageBoxResponseFailClear(void) { s_vAnswer(QZ_CMD_CLEAR_DSP_MESSAGE, QZ_DSP_AUTODEPLOY_FAIL); }
void T_VECTRO_vSendMessageBoxResponseSpeed2Clear(void) { s_vAnswer(QZ_CMD_CLEAR_DSP_MESSAGE, QZ_DSP_AUTODEPLOY_SPD2); }
void T_VECTRO_vSendMessageBoxResponseSpeed2Deploy(void) {
  s_vAnswer(QZ_CMD_CLEAR_MESSAGE_DEPLOY, QZ_DSP_AUTODEPLOY_SPD2);
}
void T_VECTRO_vSendMessageBoxResponseFail2Clear(void) { s_vAnswer(QZ_CMD_CLEAR_DSP_MESSAGE, QZ_DSP_AUTODEPLOY_FAIL2); }

// ---- getters ----
BOOLEAN T_VECTRO_bIsVectroNavigating(void) { return L().bNavigationActive; }
BOOLEAN T_VECTRO_bIsAutoPilotNavigating(void) { return L().bAutoPilotActive; }
BOOLEAN T_VECTRO_bIsRoveloRecordActive(void) { return L().bRecordActive; }
BOOLEAN T_VECTRO_bIsNavigationPaused(void) { return L().bNavigationPaused; }
BOOLEAN T_VECTRO_bIsKeepfixActive(void) { return L().bKeepfixActive; }
U16 T_VECTRO_u16GetKeepfixIndex(void) { return L().u16LastSavedWaypt; }
// The whole fixed-size field is copied, so the buffer must hold VECTRO_NAME_CHARS bytes whatever
// the length of the name. The lock keeps a reader from getting half of an old name and half of a
// new one.
void T_VECTRO_vGetActiveStr(char* pBuffer) {
  if (pBuffer == nullptr) return;
  const std::lock_guard<std::mutex> hold(s_mxActiveName);
  memcpy(pBuffer, L().acActiveNameStr, VECTRO_NAME_CHARS);
}
// The name is prepared in a zeroed local buffer, so no tail of a longer old name survives and the
// lock is held only for the final copy. Reading stops at u32Bytes, the field size or a zero,
// whichever comes first, so the source need not end in a zero within u32Bytes. A null name clears
// the field.
void T_VECTRO_vPutActiveName(const char* pName, U32 u32Bytes) {
  char name[VECTRO_NAME_CHARS] = {};
  if (pName != nullptr) memcpy(name, pName, strnlen(pName, u32Bytes < VECTRO_NAME_CHARS ? u32Bytes : VECTRO_NAME_CHARS));
  const std::lock_guard<std::mutex> hold(s_mxActiveName);
  memcpy(L().acActiveNameStr, name, VECTRO_NAME_CHARS);
}
// These point getters write through the pointer without testing it, so the caller must pass a real
// POINT.
void T_VECTRO_vGetRoveloEndPt(POINT* p) { *p = L().tRoveloEndPt; }
void T_VECTRO_vGetRoveloStartPt(POINT* p) { *p = L().tRoveloStartPt; }
void T_VECTRO_vGetRoveloOriginPt(POINT* p) { *p = L().tNavOriginPt; }
void T_VECTRO_vGetRoveloCurrentPt(POINT* p) { *p = L().tRoveloCurrentPt; }
void T_VECTRO_vSetTarget(U16 u16Index, POINT tPt) {
  const std::lock_guard<std::mutex> hold(s_mxTarget);
  s_tTarget = VECTRO_TARGET{u16Index, tPt};
}
// Moves the target's point and keeps its index.
void T_VECTRO_vSetTargetPt(POINT tPt) {
  const std::lock_guard<std::mutex> hold(s_mxTarget);
  s_tTarget.tPt = tPt;
}
// Returns a copy taken under the lock, so index and point belong to the same target. Code that
// needs both should call this once; the two getters below each take a copy of their own, and the
// target may change between them.
VECTRO_TARGET T_VECTRO_tGetRoveloTarget(void) {
  const std::lock_guard<std::mutex> hold(s_mxTarget);
  return s_tTarget;
}
void T_VECTRO_vGetRoveloTargetPt(POINT* p) { *p = T_VECTRO_tGetRoveloTarget().tPt; }
U32 T_VECTRO_vGetRoveloTargetIndex(void) { return T_VECTRO_tGetRoveloTarget().u16Index; }
U32 T_VECTRO_u32GetRoveloTotalDistFt(void) { return L().u32TotalDist; }
U32 T_VECTRO_u32GetRoveloTravelDistFt(void) { return L().u32DistTraveled; }
U32 T_VECTRO_u32GetVectroRemainDistFt(void) { return L().u32DistRemaining; }
U32 T_VECTRO_u32GetVectroBearingDeg(void) { return L().u32Bearing; }
U16 T_VECTRO_u16GetVersion(void) { return L().u16VectroSwVersion; }
U16 T_VECTRO_u16GetRemoteSwVersion(void) { return L().u16RemoteSwVersion; }
namespace {
std::atomic<BOOLEAN> s_bSimulatedShown{FALSE};  // bSimulatedVectro for other tasks
}  // namespace
// The flag is held twice, in the link and in the atomic that T_VECTRO_bIsSimulated reads. Setting
// it only through here keeps the two equal.
void T_VECTRO_vSetSimulated(BOOLEAN bSimulated) {
  L().bSimulatedVectro = bSimulated;
  s_bSimulatedShown.store(bSimulated);
}
BOOLEAN T_VECTRO_bIsSimulated(void) { return s_bSimulatedShown.load(); }
BOOLEAN T_VECTRO_bGetSaveKeepfix(void) { return L().bSaveKeepfix; }
BOOLEAN T_VECTRO_bGetSaveWptAtCircle(void) { return L().bSaveWptAtCircle; }
BOOLEAN T_VECTRO_bBackTrack(void) { return L().bRegisterBackTrack; }
