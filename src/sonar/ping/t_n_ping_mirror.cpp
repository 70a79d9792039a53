/*
 * Looks up a changed sonar item in a table of item pairs, writes its partner in the local database
 * and passes the change on to other units. T_N_PING_bControlChangeSend does this for one change;
 * T_N_PING_bHandleControlChangeRecieve checks that a network message comes from a known server or
 * client, applies it, then calls the same send function with the sender's address so that it is
 * not echoed to that client. Client lists and ping masks are used under RES_SONAR_SHARE. The
 * receive path calls the send path while holding that mutex, so the mutex must allow its owner to
 * lock it again.
 */
#include "sonar/ping/t_n_ping_mirror.h"

#include <atomic>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/net/u_server_monitor.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "ui/dialog/t_messagebox.h"
#include "sonar/sonar_seams.h"

// The third column is a bit set over the source kinds: 1 is 2D, 2 down-looking, 4 side-looking, 8
// the 360 source. So 6 covers both imaging kinds and 15 all four. Lookups stop at the first row
// holding an item in either column, so an item placed in two rows would only work through the
// earlier one.
const FCID_TRANSLATE_TYPE s_fcidTranslateTable[PING_MIRROR_ROWS] = {
    {FCID("YSSR"), FCID("SSSR"), 6},  {FCID("YSLD"), FCID("SSLD"), 3},  {FCID("YSSV"), FCID("SSSV"), 1},
    {FCID("YSNF"), FCID("SSNF"), 15}, {FCID("YSNU"), FCID("SSNU"), 15}, {FCID("YSMD"), FCID("SSMD"), 3},
    {FCID("YSWA"), FCID("SSWA"), 7},  {FCID("YTVG"), FCID("STVG"), 1},  {FCID("YSDA"), FCID("SSDA"), 1},
    {FCID("YSFA"), FCID("SSFA"), 1},  {FCID("YSFI"), FCID("SSFI"), 1},  {FCID("YSFS"), FCID("SSFS"), 1},
    {FCID("YUDP"), FCID("SUDP"), 3},  {FCID("YDPO"), FCID("SDPO"), 3},  {FCID("YICE"), FCID("SICE"), 1},
    {FCID("YSSF"), FCID("SSSF"), 6},  {FCID("YJIG"), FCID("SJIG"), 1},  {FCID("YDIF"), FCID("SDIF"), 2},
    {FCID("YSIF"), FCID("SSIF"), 4},  {FCID("YCFE"), FCID("SCFE"), 1},  {FCID("YCFT"), FCID("SCFT"), 1},
    {FCID("YCHL"), FCID("SCHL"), 1},  {FCID("YCHU"), FCID("SCHU"), 1},  {FCID("YCLL"), FCID("SCLL"), 1},
    {FCID("YCLU"), FCID("SCLU"), 1},  {FCID("YCML"), FCID("SCML"), 1},  {FCID("YCMU"), FCID("SCMU"), 1},
    {FCID("YCTL"), FCID("SCTL"), 1},  {FCID("YCTU"), FCID("SCTU"), 1},  {FCID("YCF1"), FCID("SCF1"), 1},
    {FCID("YCF2"), FCID("SCF2"), 1},  {FCID("YCF3"), FCID("SCF3"), 1},  {FCID("YCF4"), FCID("SCF4"), 1},
    {FCID("YCF5"), FCID("SCF5"), 1},  {FCID("YCF6"), FCID("SCF6"), 1},  {FCID("YSPS"), FCID("SSPS"), 8},
    {FCID("YMDR"), FCID("MSSD"), 8},  {FCID("YMRR"), FCID("MSSC"), 8},  {FCID("YMSS"), FCID("MSSS"), 8},
    {FCID("YMSC"), FCID("MS01"), 8},  {FCID("YISO"), FCID("MS03"), 8},  {FCID("YISS"), FCID("MS04"), 8},
    {FCID("YISR"), FCID("MS05"), 8},  {FCID("YQSO"), FCID("MS06"), 8},  {FCID("YQSS"), FCID("MS07"), 8},
    {FCID("YQSR"), FCID("MS08"), 8},  {FCID("YSPL"), FCID("MS09"), 8},  {FCID("YBT1"), FCID("MS10"), 8},
    {FCID("YBT2"), FCID("MS11"), 8},  {FCID("YASS"), FCID("MS12"), 8},  {FCID("YHBT"), FCID("MHBT"), 8},
    {FCID("YHM1"), FCID("MHM1"), 8},  {FCID("YMSD"), FCID("SMSD"), 8},  {FCID("YMSM"), FCID("SMSM"), 8},
    {FCID("YMSE"), FCID("MSE1"), 8},  {FCID("YASR"), FCID("SASR"), 8},  {FCID("YADS"), FCID("SADS"), 8},
    {FCID("YBMT"), FCID("MBMT"), 8},  {FCID("YMSO"), FCID("SMSO"), 8},  {FCID("YMHL"), FCID("SMHL"), 8},
    {FCID("YDIA"), FCID("SDIA"), 2},  {FCID("YCJE"), FCID("SCJE"), 4},  {FCID("YCIE"), FCID("SCIE"), 2},
    {FCID("YC2L"), FCID("SC2L"), 2},  {FCID("YC2U"), FCID("SC2U"), 2},  {FCID("YC4L"), FCID("SC4L"), 2},
    {FCID("YC4U"), FCID("SC4U"), 2},  {FCID("YC8L"), FCID("SC8L"), 2},  {FCID("YC8U"), FCID("SC8U"), 2},
    {FCID("YC1L"), FCID("SC1L"), 2},  {FCID("YC1U"), FCID("SC1U"), 2},  {FCID("YCBL"), FCID("SCBL"), 4},
    {FCID("YCBU"), FCID("SCBU"), 4},  {FCID("YCEL"), FCID("SCEL"), 4},  {FCID("YCEU"), FCID("SCEU"), 4},
    {FCID("YCFL"), FCID("SCFL"), 4},  {FCID("YCFU"), FCID("SCFU"), 4},  {FCID("YCAL"), FCID("SCAL"), 4},
    {FCID("YCAU"), FCID("SCAU"), 4},  {FCID("YISF"), FCID("SISF"), 6},  {FCID("YSIO"), FCID("SSIO"), 4},
    {FCID("YMDI"), FCID("SMDI"), 2},  {FCID("YICA"), FCID("SICA"), 1},  {FCID("YICR"), FCID("SICR"), 1},
    {FCID("YSIA"), FCID("SSIA"), 6},
};

const char* const CHIRP_On_Off_Warning[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(
    "Non-TORVA networked units that are not CHIRP capable cannot receive 2D sonar and depth data from CHIRP units "
    "when CHIRP Mode is on.");
const char* const CHIRP_Imaging_On_Off_Warning[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(
    "Non-TORVA networked units that are not CHIRP capable cannot receive Imaging sonar from CHIRP units when CHIRP "
    "Mode is on.");

namespace {

// Set when a client, not a server, changes the side range. It stays set until
// T_N_PING_vResetLocalSideScanRangeCondVar clears it, and is atomic so it can be read without the
// mutex.
std::atomic<BOOLEAN> s_bForLocalSITransducer{FALSE};

U32 s_u32Ip(const GMSG_ADDRESS& a) { return a.uAddr.Socket.u32Address; }

// The caller must hold RES_SONAR_SHARE, because nodes can be removed from these lists by other
// paths. An empty list gives FALSE.
BOOLEAN s_bInList(const sonarRegisteredClientNode* p, U32 u32Address) {
  for (; p != nullptr; p = p->next) {
    if (p->u32ClientAddress == u32Address) return TRUE;
  }
  return FALSE;
}

// A failed fetch returns the default, whatever the fetch may have left in v. The array parameter
// of five characters only accepts four-letter literals, which is what FCID needs.
U32 s_u32Item(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return u32Default;
  return v;
}

// An item that cannot be read counts as FALSE.
BOOLEAN s_bItemTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

// The four frequency choices an imaging frequency item may name.
BOOLEAN s_bFrequencyChoice(U32 v) {
  // The value is itself a four-letter id and not an index. SSF2 is not among the accepted ones.
  return v == FCID("SSF1") || v == FCID("SSF3") || v == FCID("SSF4") || v == FCID("SSF5");
}

// Writes an item without a change notice to the ping task and hands it to the task's reactions.
// A saved setting changed so (a menu's change reaching the unit's own transducer) is saved
// soon: the settings task saves on its own only every ten minutes and at an orderly shutdown,
// and a change made in the menus must not be lost to a restart before that.
void s_vApplyLocal(FOURCHARID item, U32 v) {
  // The old value has to be read before the update, since afterwards nothing could show a change.
  // An item that cannot be read counts as changed.
  U32 before = 0;
  const bool changed = !H_DATABASE_bFetchU32(item, &before, nullptr, nullptr) || before != v;
  H_DATABASE_bUpdateValueU32Except(item, v, P_NORMAL, M_PING);
  // The first letter of an id lies in its low byte, so this test picks the items starting with S.
  // A changed SSSR triggers the save; a changed YSSR or MSSD does not.
  if (changed && static_cast<U8>(item) == 'S') L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  // The update above left M_PING out of the notice, so the notice is built here and handled by a
  // direct call. The reactions have therefore run by the time this function returns.
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = item;
  m.dbValue.u32Val = v;
  m.bValid = TRUE;
  vHandleNewData(&m);
}

// An advise of 0 asks the receiver to take over and pass on a change; a nonzero advise only states
// a value, and T_N_PING_bControlChangeSend does not relay it further.
BOOLEAN s_bSend(const GMSG_ADDRESS* to, FOURCHARID fcid, U32 value, U32 advise) {
  controlChangeType body{fcid, value, advise};
  return SONAR_SEAM(U_GMSG_bSendMsgNoWaitAsync)(M_PING, to, GMSG_ID_SONAR_CONTROL_CHANGE, &DT_CONTROL_CHANGE, &body, 0,
                                               PING_SEND_WAIT_MS);
}

// Needs RES_SONAR_SHARE held by the caller for the whole walk, as the next node is read after each
// send. An except address of 0 stands for a change without a network origin, so no real client is
// left out.
void s_vSendToClients(U32 kind, FOURCHARID fcid, U32 value, U32 advise, U32 u32ExceptIp, BOOLEAN bLogSent) {
  for (const sonarRegisteredClientNode* p = sonarSourcesArray[kind]; p != nullptr; p = p->next) {
    if (p->u32ClientAddress == u32ExceptIp) continue;
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, p->u32ClientAddress, PING_SERVICE_PORT);
    const BOOLEAN ok = s_bSend(&to, fcid, value, advise);
    if (ok && bLogSent) {
      log_me("[%d]%s: sent %c%c%c%c to 0x%x", __LINE__, __func__, static_cast<char>(fcid & 0xFF),
             static_cast<char>((fcid >> 8) & 0xFF), static_cast<char>((fcid >> 16) & 0xFF),
             static_cast<char>((fcid >> 24) & 0xFF), p->u32ClientAddress);
    }
    // Successes are reported too, because one success sets the client's run of failures back to
    // zero.
    T_N_PING_vCountClientSend(&to, ok);
  }
}

// The CHIRP warning of a kind, once: 2D for "YCFE", DI for "YCIE", SI for "YCJE".
void s_vChirpWarning(U32 kind, FOURCHARID fcid, U32 value) {
  // Only switching CHIRP on, value 1, can warn; switching it off is silent.
  if (value != 1) return;
  BOOLEAN bSourceChirp = FALSE;
  if (kind == SONAR_SOURCE_2D && fcid == FCID("YCFE")) {
    bSourceChirp = s_ChirpSettings.bSourceChirpOn;
  } else if (kind == SONAR_SOURCE_DI && fcid == FCID("YCIE")) {
    bSourceChirp = s_ChirpSettings.ImagingDI.bSourceChirpOn;
  } else if (kind == SONAR_SOURCE_SI && fcid == FCID("YCJE")) {
    bSourceChirp = s_ChirpSettings.ImagingSI.bSourceChirpOn;
  } else {
    return;
  }
  // No warning is due when the source already has CHIRP on.
  if (bSourceChirp) return;
  const BOOLEAN b2D = fcid == FCID("YCFE");
  // SCDW and SCIW remember that a warning was shown. The down-looking and side-looking kinds share
  // SCIW, so a warning for one also silences the other.
  if (b2D ? s_bItemTrue("SCDW") : s_bItemTrue("SCIW")) return;
  T_MESSAGEBOX_vSetupConfMessageWithTitle(T_MESSAGEBOX_pcText(b2D ? CHIRP_On_Off_Warning : CHIRP_Imaging_On_Off_Warning),
                                          nullptr, b2D ? T_N_PING_vClearMessage : T_N_PING_vClearImagingMessage, FALSE,
                                          0);
  // The mark is set as soon as the box is set up, without waiting for the user to confirm it.
  H_DATABASE_bUpdateValueBoolean(b2D ? FCID("SCDW") : FCID("SCIW"), TRUE, P_NORMAL);
}

}  // namespace

// The result does not tell which column matched. Callers compare the item with fcidUIControl again
// to learn the direction.
S32 T_N_PING_s32MirrorRow(FOURCHARID fcid) {
  for (U32 r = 0; r < PING_MIRROR_ROWS; r++) {
    if (s_fcidTranslateTable[r].fcidUIControl == fcid || s_fcidTranslateTable[r].fcidSavedSetting == fcid) {
      return static_cast<S32>(r);
    }
  }
  return -1;
}

// Sending 0 from transducer 15 puts 2 on the wire, from any other transducer 0. The decoder turns
// both back into 0, so the receiver needs no transducer number.
U32 T_N_PING_u32EncodeBeamSelection(FOURCHARID fcid, U32 v, U32 u32Transducer2D) {
  if (fcid != FCID("SSSV") && fcid != FCID("YSSV")) return v;
  if (v == 0) return u32Transducer2D == 15 ? 2 : 0;
  return v == 5 ? 4 : v;
}

U32 T_N_PING_u32DecodeBeamSelection(FOURCHARID fcid, U32 v) {
  if (fcid != FCID("SSSV") && fcid != FCID("YSSV")) return v;
  if (v == 2) return 0;
  return v == 4 ? 5 : v;
}

// The box is found by its text, so the removal must use the same table that the warning was set up
// with.
void T_N_PING_vClearMessage(void) { T_MESSAGEBOX_vRemoveAllMatching(T_MESSAGEBOX_pcText(CHIRP_On_Off_Warning)); }
void T_N_PING_vClearImagingMessage(void) {
  T_MESSAGEBOX_vRemoveAllMatching(T_MESSAGEBOX_pcText(CHIRP_Imaging_On_Off_Warning));
}

// Handles one change of either item of a pair: the partner is written at most once, then the
// change goes to the clients and, for a menu control, to connected servers. Items outside the
// table are ignored, and the result is TRUE in either case. A null pOrigin marks a change made on
// this unit.
BOOLEAN T_N_PING_bControlChangeSend(FOURCHARID fcid, U32 value, U32 advise, void* pOrigin) {
  const S32 r = T_N_PING_s32MirrorRow(fcid);
  if (r < 0) return TRUE;
  const FCID_TRANSLATE_TYPE& row = s_fcidTranslateTable[r];
  const BOOLEAN bControl = row.fcidUIControl == fcid;
  const FOURCHARID counterpart = bControl ? row.fcidSavedSetting : row.fcidUIControl;
  const U32 originIp = pOrigin != nullptr ? s_u32Ip(*static_cast<const GMSG_ADDRESS*>(pOrigin)) : 0;
  // Only the network sees the encoded beam selection; the local partner below gets the value as it
  // came in.
  const U32 sent = T_N_PING_u32EncodeBeamSelection(fcid, value, s_u32Item("YST1", 0));
  L_MUTEX_Lock(RES_SONAR_SHARE);
  BOOLEAN bApplied = FALSE;
  // A menu change while no source pings the row's kinds (the sonar turned off, no transducer, no
  // network source) belongs to the unit's own setting: it would be lost otherwise.
  if (bControl && advise == 0 && (row.u32SonarSources & (s_u32LocalPingMask | s_u32NetworkPingMask)) == 0) {
    s_vApplyLocal(counterpart, value);
    bApplied = TRUE;
  }
  for (U32 k = 0; k < 4; k++) {
    const U32 bit = 1u << k;
    if ((row.u32SonarSources & bit) == 0) continue;
    s_vChirpWarning(k, fcid, value);
    // A row can cover several pinged kinds, so bApplied keeps the write and its reactions from
    // running again. For a row with sources 6 and a local mask of 7, kind 1 writes and kind 2
    // skips.
    if ((s_u32LocalPingMask & bit) && !bApplied) {
      s_vApplyLocal(counterpart, value);
      bApplied = TRUE;
    }
    // An advice ends here, before any send. Without this stop, units that are each other's server
    // and client could pass the same value round.
    if (advise != 0) break;
    // Clients are sent the saved setting's id, whichever item of the pair changed, because their
    // receive handler accepts saved settings from a server.
    if (s_u32ClientPingMask & bit) s_vSendToClients(k, row.fcidSavedSetting, sent, 1, originIp, FALSE);
    // Only menu controls travel towards a server, as a request with advise 0. The server accepts a
    // control id from its registered clients.
    if (bControl && (s_u32NetworkPingMask & bit) &&
        U_PING_eGetNetworkClientState(static_cast<U16>(k)) == NETWORK_CLIENT_STATE_CONNECTED) {
      GMSG_ADDRESS server;
      U_PING_vGetServerAddress(&server, static_cast<U16>(k));
      if (s_u32Ip(server) != 0) s_bSend(&server, fcid, sent, 0);
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Sorts the sender into server or client before touching any setting. A saved setting is taken
// only from a connected server, a menu control only from a registered client; other senders are
// ignored.
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr || pInfo->pMsgHeader == nullptr) return TRUE;
  const auto* c = static_cast<const controlChangeType*>(pInfo->pStructMsg);
  GMSG_ADDRESS from = pInfo->pMsgHeader->SrcAddress;
  const U32 ip = s_u32Ip(from);
  const S32 r = T_N_PING_s32MirrorRow(c->fcid);
  // An address of 0 must be refused, since kinds without a server also store 0 and would match the
  // sender.
  if (r < 0 || ip == 0) return TRUE;
  const FCID_TRANSLATE_TYPE& row = s_fcidTranslateTable[r];
  L_MUTEX_Lock(RES_SONAR_SHARE);
  U32 serverKinds = 0;
  for (S32 k = 3; k >= 0; k--) {
    const U16 kind = static_cast<U16>(k);
    if ((row.u32SonarSources & (1u << k)) == 0) continue;
    GMSG_ADDRESS server;
    U_PING_vGetServerAddress(&server, kind);
    if (s_u32Ip(server) != ip) continue;
    // One unit may serve several kinds, so the matches are collected as bits and the search goes
    // on.
    serverKinds |= 1u << k;
    const S32 h = U_PING_s32GetServerMonitorHandle(kind);
    if (h >= 0) U_SERVER_MONITOR_vReceivedMessage(h);
    // The first message from a server that this unit has registered with confirms the connection.
    // This comes before the acceptance test below, so that same message can already be applied.
    if (U_PING_eGetNetworkClientState(kind) != NETWORK_CLIENT_STATE_REGISTER) continue;
    T_N_PING_vSetConnected(static_cast<NET_SOURCE_TYPE>(kind), FALSE);
    if (kind == SONAR_SOURCE_SI) {
      // These transducers deliver side-looking and down-looking data together, so the down-looking
      // kind is marked connected as well when SNSI equals SNDI. The defaults 0 and 1 differ on
      // purpose: two unreadable items do not count as equal.
      const U32 yst3 = s_u32Item("YST3", 0);
      if ((yst3 == 5 || yst3 == 9 || yst3 == 10 || yst3 == 16 || yst3 == 25 || yst3 == 34) &&
          s_u32Item("SNSI", 0) == s_u32Item("SNDI", 1)) {
        T_N_PING_vSetConnected(SONAR_SOURCE_DI, TRUE);
      }
      if (yst3 == 16) H_DATABASE_bUpdateValueU32(FCID("YSSR"), s_u32Item("SASR", 0), P_NORMAL);
    }
  }
  BOOLEAN bClient = FALSE;
  for (U32 k = 0; k < 4 && !bClient; k++) {
    if ((s_u32ClientPingMask & (1u << k)) && s_bInList(sonarSourcesArray[k], ip)) bClient = TRUE;
  }
  // Each early return from here on has to release the mutex itself.
  if (serverKinds == 0 && !bClient) {
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
  }
  if (serverKinds == 0 && (c->fcid == FCID("SSSR") || c->fcid == FCID("YSSR"))) s_bForLocalSITransducer = TRUE;
  // One frequency item on the wire stands for separate down-looking and side-looking items here,
  // so it is sorted by the sender's role and returns before the general apply and relay.
  if (c->fcid == FCID("SSSF") || c->fcid == FCID("YSSF")) {
    if (!s_bFrequencyChoice(c->value)) {
      log_me("[%d]%s: %08x names no frequency: ignored", __LINE__, __func__, c->value);
    } else if (c->fcid == FCID("SSSF")) {
      // A server of both imaging kinds updates YDIF and YSIF in turn. SCIC and SCJC each block the
      // update of their own kind.
      if (serverKinds & (1u << SONAR_SOURCE_DI)) {
        if (s_bItemTrue("SCIC")) {
          log_me("[%d]%s: ignore SSSF", __LINE__, __func__);
        } else {
          log_me("[%d]%s: received SSSF from server, change YDIF", __LINE__, __func__);
          H_DATABASE_bUpdateValueU32(FCID("YDIF"), c->value, P_NORMAL);
        }
      }
      if (serverKinds & (1u << SONAR_SOURCE_SI)) {
        if (s_bItemTrue("SCJC")) {
          log_me("[%d]%s: ignore SSSF", __LINE__, __func__);
        } else {
          log_me("[%d]%s: received SSSF from server, change YSIF", __LINE__, __func__);
          H_DATABASE_bUpdateValueU32(FCID("YSIF"), c->value, P_NORMAL);
        }
      }
    } else if (s_bInList(sonarSourcesArray[SONAR_SOURCE_SI], ip)) {
      // The side-looking list is asked first, so a client registered for both imaging kinds
      // changes SSIF only.
      log_me("[%d]%s: received YSSF from client, change SSIF", __LINE__, __func__);
      H_DATABASE_bUpdateValueU32(FCID("SSIF"), c->value, P_NORMAL);
    } else if (s_bInList(sonarSourcesArray[SONAR_SOURCE_DI], ip)) {
      log_me("[%d]%s: received YSSF from client, change SDIF", __LINE__, __func__);
      H_DATABASE_bUpdateValueU32(FCID("SDIF"), c->value, P_NORMAL);
    } else {
      H_DATABASE_bUpdateValueU32(FCID("YSSF"), c->value, P_NORMAL);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
  }
  U32 value = T_N_PING_u32DecodeBeamSelection(c->fcid, c->value);
  const BOOLEAN bControl = row.fcidUIControl == c->fcid;
  // The message names one item of the pair, and the other one is written here: a client's YSSR
  // changes SSSR, a server's SSSR changes YSSR.
  const FOURCHARID local = bControl ? row.fcidSavedSetting : row.fcidUIControl;
  BOOLEAN bAccept = FALSE;
  if (!bControl) {
    for (U16 k = 0; k < 4 && !bAccept; k++) {
      if ((serverKinds & (1u << k)) && U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_CONNECTED) bAccept = TRUE;
    }
  } else {
    bAccept = bClient;
  }
  if (bAccept) {
    // Domestic models use 11 in place of 10 for the depth units. The change is made before
    // applying, so the relayed value is 11 too.
    if ((local == FCID("YUDP") || local == FCID("SUDP")) && MODEL_bDomesticModel() && value == 10) value = 11;
    s_vApplyLocal(local, value);
    // Passing the item just written makes the send function complete the pair if the kind is
    // pinged locally. The sender's address keeps the relay from returning to that client.
    T_N_PING_bControlChangeSend(local, value, c->advise, &from);
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

void T_N_PING_vSubscribeMirroredItems(void) {
  for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
    H_DATABASE_bRegisterForDataWithConditions(row.fcidUIControl, M_PING, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(row.fcidSavedSetting, M_PING, TRUE, FALSE, FALSE);
  }
}

// Copies the saved settings of one kind into their menu controls. An invalid setting gives 0,
// except that YBMT gets 255. The plain update is used, so subscribers are notified, unlike in
// s_vApplyLocal.
void T_N_PING_vUpdateLocalDatabaseItems(U16 u16Index) {
  if (u16Index > 3) return;
  for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
    if ((row.u32SonarSources & (1u << u16Index)) == 0) continue;
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchU32(row.fcidSavedSetting, &v, &bValid, nullptr) || !bValid) {
      v = row.fcidUIControl == FCID("YBMT") ? 255 : 0;
    }
    H_DATABASE_bUpdateValueU32(row.fcidUIControl, v, P_NORMAL);
  }
}

// Unlike the copy into the menu controls, an invalid setting is skipped and not sent as 0. The
// values go out with advise 1, and SSTS, this unit's own transducer, decides the encoding of the
// beam selection.
void T_N_PING_vSendSavedSettingsTo(const GMSG_ADDRESS* pClient, U32 u32Kind) {
  if (pClient == nullptr || u32Kind > SONAR_SOURCE_SI) return;
  const U32 ts = s_u32Item("SSTS", 0);
  for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
    if ((row.u32SonarSources & (1u << u32Kind)) == 0) continue;
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchU32(row.fcidSavedSetting, &v, &bValid, nullptr) || !bValid) continue;
    const BOOLEAN ok = s_bSend(pClient, row.fcidSavedSetting,
                               T_N_PING_u32EncodeBeamSelection(row.fcidSavedSetting, v, ts), 1);
    T_N_PING_vCountClientSend(pClient, ok);
  }
}

// Sends the id and value as given to each client of one kind, without looking at the mirror table
// or writing the local database.
BOOLEAN T_N_PING_bUpdateDatabaseItem(FOURCHARID fcid, U32 u32Value, NET_SOURCE_TYPE eSourceType) {
  if (static_cast<U32>(eSourceType) > SONAR_SOURCE_360) return FALSE;
  L_MUTEX_Lock(RES_SONAR_SHARE);
  s_vSendToClients(eSourceType, fcid, u32Value, 1, 0, TRUE);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Sends to a single address with advise 0, so the receiver treats it as a request and may relay
// it.
BOOLEAN T_N_PING_bUpdateDatabaseDirect(FOURCHARID fcid, U32 u32Value, U32 u32Address) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, u32Address, PING_SERVICE_PORT);
  s_bSend(&to, fcid, u32Value, 0);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

BOOLEAN T_N_PING_bSyncLocalSideScanRange(void) { return s_bForLocalSITransducer; }
void T_N_PING_vResetLocalSideScanRangeCondVar(void) { s_bForLocalSITransducer = FALSE; }
void T_N_PING_vResetMirrorForTest(void) { s_bForLocalSITransducer = FALSE; }
