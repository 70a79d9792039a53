/*
 * Turns changes of the transducer, CHIRP and cone angle items into the ping task's shared state.
 * T_N_PING_bTransducerNewData receives each notice and passes it on by item. A transducer change
 * recomputes the selected row, the published rows and the local ping mask under the sonar mutex,
 * then loads the row's default settings after releasing it. A CHIRP change updates s_ChirpSettings
 * first and then moves the multicast membership of its stream, because the stream functions read
 * the mode from there.
 */
#include "sonar/ping/t_n_ping_transducer.h"

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "net/t_ethernet_address.h"
#include "net/t_sudp_in.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"

namespace {

U32 s_u32TransducerConnected = 0;  // last value of "ITXD"
// A transducer was detected since the task started. The first detection of a run is the
// transducer the unit was set up with, not a new one: its row's settings (the display
// frequencies the user chose and saved) stay as loaded.
BOOLEAN s_bDetectedSinceStart = FALSE;
constexpr U32 LOW24 = 0x00FFFFFF;

void s_vSubscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_PING, TRUE, FALSE, FALSE); }

BOOLEAN s_bFetchU32(FOURCHARID id, U32* pv) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pv, &bValid, nullptr) && bValid;
}

// A missing or invalid item reads as FALSE.
BOOLEAN s_bBool(FOURCHARID id) {
  BOOLEAN v = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(id, &v, &bValid, nullptr) && bValid && v;
}

// The reference to an array of five characters accepts only a four-character literal with its
// ending zero; another length does not compile.
void s_vWrite(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }

// The settings of a new transducer row.
void s_vResetForRow(U32 t) {
  // A 0 in ssif or sdif leaves that item alone. Otherwise the value written is itself an item id,
  // so "SSIF" and "SDIF" name the item that is selected.
  struct Row {
    std::initializer_list<U32> rows;
    U32 sssv, scft;
    FOURCHARID ssif, sdif;
    BOOLEAN bSideRange;
  };
  // Each row number stands in one entry only, since the search ends at the first match. Row 26
  // sets "SSSV" 1 and "SCFT" 13, points both imaging items at "SSF1" and resets the side range. A
  // row that is not listed, such as 0, changes nothing.
  static const Row kRows[] = {
      {{1, 4, 11, 12, 13, 14}, 1, 13, 0, 0, FALSE},
      {{2, 3, 5, 9, 10, 25, 34}, 1, 13, FCID("SSF4"), 0, TRUE},
      {{15, 17, 18}, 1, 13, 0, FCID("SSF4"), FALSE},
      {{19}, 0, 11, 0, 0, FALSE},
      {{20}, 0, 12, 0, 0, FALSE},
      {{26, 31}, 1, 13, FCID("SSF1"), FCID("SSF1"), TRUE},
      {{28, 30, 33, 35}, 1, 13, 0, FCID("SSF1"), FALSE},
  };
  for (const Row& r : kRows) {
    bool bIn = false;
    for (U32 x : r.rows) bIn = bIn || x == t;
    if (!bIn) continue;
    s_vWrite("SSSV", r.sssv);
    s_vWrite("SCFT", r.scft);
    if (r.ssif != 0) H_DATABASE_bUpdateValueU32(FCID("SSIF"), r.ssif, P_NORMAL);
    if (r.sdif != 0) H_DATABASE_bUpdateValueU32(FCID("SDIF"), r.sdif, P_NORMAL);
    if (r.bSideRange) T_N_PING_vResetSIRange();
    return;
  }
}

void s_vTransducerChange(FOURCHARID id, U32 u32Value) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  U32 D = 0;
  // Read for both triggers: a change of "SSTS" also needs to know whether a transducer is
  // connected.
  const BOOLEAN bHaveD = s_bFetchU32(FCID("ITXD"), &D);
  // Kept before the selection is overwritten below; the comparison with T depends on it.
  const U32 u32Previous = s_db_TransducerSelect;
  BOOLEAN bChanged = FALSE;
  U32 T = u32Value;
  if (id == FCID("ITXD")) {
    // A repeated value needs no work. A 0 is only remembered, so that the sequence 5, 0, 5 handles
    // the second 5 as a new connection.
    if (D == s_u32TransducerConnected || D == 0) {
      s_u32TransducerConnected = D;
      L_MUTEX_Unlock(RES_SONAR_SHARE);
      return;
    }
    s_u32TransducerConnected = D;
    U32 ssts = 0;
    s_db_TransducerSelect = s_bFetchU32(FCID("SSTS"), &ssts) ? ssts : 0;
    T = s_db_TransducerSelect;
    // Takes the flag before the next line sets it, so the first detection does not count as a
    // change by itself. 0xFFFFFFFF is not a detection and leaves the flag alone.
    bChanged = s_bDetectedSinceStart;
    if (D != 0xFFFFFFFF) s_bDetectedSinceStart = TRUE;
  }
  // A different row counts as a change even at the first detection: 28 held and 28 in "SSTS" keeps
  // the settings, 28 held and 19 in "SSTS" resets them.
  if (T != u32Previous) bChanged = TRUE;
  U32 provided = 0;
  if (!bHaveD || D == 0xFFFFFFFF || D == 0) {
    // Folds the missing, 0 and 0xFFFFFFFF cases into D = 0, which bReported tests later. The
    // selected row 0 has no entry in the settings table, so the reset at the end writes nothing.
    D = 0;
    s_db_TransducerSelect = 0;
  } else {
    for (U16 k : {SONAR_SOURCE_2D, SONAR_SOURCE_SI, SONAR_SOURCE_DI}) {
      // Only disconnected kinds go back to the local transducer; a kind connected to a server
      // stays with it.
      if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_DISCONNECTED) T_N_PING_vSwitchToLocalSonar(k);
    }
    provided = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(T > 255 ? 0 : T));
    s_db_TransducerSelect = T;
  }
  // Waits until "CCST" is valid, with RES_SONAR_SHARE still held. Whoever writes "CCST" must
  // therefore not need this mutex first.
  U32 state = 0;
  while (!s_bFetchU32(FCID("CCST"), &state)) SONAR_SEAM(L_CLOCK_Sleep)(1);
  const BOOLEAN bSim = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
  if (bSim) {
    // The simulation needs a row even without hardware, so 0 is replaced by the default
    // transducer. This branch leaves the local ping mask alone.
    const U32 sel = T == 0 ? S_TRANSDUCER_u32GetDefaultTransducer() : T;
    provided = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(sel > 255 ? 0 : sel));
    s_vWrite("YST1", (provided & 1) ? sel : 0);
    s_vWrite("YST2", (provided & 2) ? sel : 0);
    T_N_HISTORY_vSetCompositeDIMode();
    s_vWrite("YST3", (provided & 4) ? sel : 0);
    // A side-looking transducer without a down-looking element serves both views. With provided 5,
    // "YST2" is first written 0 and then gets the row as well.
    if ((provided & 4) && !(provided & 2)) {
      s_vWrite("YST2", sel);
      T_N_HISTORY_vSetCompositeDIMode();
    }
  } else {
    const U32 t = s_db_TransducerSelect;
    const BOOLEAN bReported = D != 0;
    // Only LOCAL kinds are written, because the item of a network kind holds the row of its
    // server.
    if (U_PING_eGetNetworkClientState(SONAR_SOURCE_2D) == NETWORK_CLIENT_STATE_LOCAL) {
      s_vWrite("YST1", (provided & 1) && bReported ? t : 0);
    }
    if (U_PING_eGetNetworkClientState(SONAR_SOURCE_DI) == NETWORK_CLIENT_STATE_LOCAL) {
      // 6 covers the down-looking and side-looking bits: either one can feed the down-looking
      // view.
      if ((provided & 6) && bReported) {
        s_vWrite("YST2", t);
        T_N_HISTORY_vSetCompositeDIMode();
        vMenuDIFrequency();
      } else {
        s_vWrite("YST2", 0);
        T_N_HISTORY_vSetCompositeDIMode();
      }
    }
    if (U_PING_eGetNetworkClientState(SONAR_SOURCE_SI) == NETWORK_CLIENT_STATE_LOCAL) {
      if ((provided & 4) && bReported) {
        s_vWrite("YST3", t);
        vMenuSIFrequency();
      } else {
        s_vWrite("YST3", 0);
      }
    }
    // One network kind is enough to take the 360 kind out too. With provided 15 and network mask
    // 2, 15 & ~(2 | 8) leaves 5.
    if (s_u32NetworkPingMask != 0) provided &= ~(s_u32NetworkPingMask | (1u << SONAR_SOURCE_360));
    U32 mac = 0;
    if (s_bFetchU32(FCID("SMAC"), &mac)) {
      for (U16 k = 0; k <= SONAR_SOURCE_360; k++) {
        // A kind is pinged locally only when its chosen source is this unit, compared by the low
        // 24 bits.
        if (T_N_PING_u32SonarSourceMAC(k) != (mac & LOW24)) provided &= ~(1u << k);
      }
    }
    s_u32LocalPingMask = provided & 0xF;
    s_vWrite("ELPM", s_u32LocalPingMask);
  }
  // Sent after rows and mask are final, so the change goes out with the new state.
  T_N_PING_vSendTransducerChange();
  T_N_PING_vFetchMulticastAddresses();
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  // Runs after the unlock, so these database writes do not hold up other users of the mutex.
  // Playback keeps the user's settings.
  if (bChanged && state != STATE_PLAYBACK) s_vResetForRow(s_db_TransducerSelect);
}

// One membership change of the stream receiver: the group 239.code.a.b of the server.
void s_vMembership(BOOLEAN bJoin, U32 u32Code, U32 u32Port, U32 u32ServerIp, U32 u32SourceType) {
  // Not freed here after the send. Zeroing the block first gives the fields that are not set below
  // a defined value.
  auto* m = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_REGISTER)));
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  m->doRegister = bJoin ? 1 : 0;
  m->port = u32Port;
  m->mailBox = M_NETPING;
  m->isRaw = 1;
  m->isMultiPacket = 1;
  m->uiSourceType = u32SourceType;
  // The address as carried holds its octets in network order: the last two are the top bytes.
  snprintf(m->mcastAddress, sizeof(m->mcastAddress), "239.%u.%u.%u", u32Code, (u32ServerIp >> 16) & 0xFF,
           (u32ServerIp >> 24) & 0xFF);
  L_MBOX_Send(M_SUDPIN, m, 3, 0);
}

// code is the second octet of the multicast group, and port the UDP port that goes with it.
struct Group {
  U32 code, port;
};

// Leaves the group of the other CHIRP mode and joins the one of the source's mode.
void s_vMoveStream(const char* what, BOOLEAN bSourceChirp, Group on, Group off, U32 ip, U32 sourceType) {
  // With the source's CHIRP on, the stream leaves "off" and joins "on"; otherwise the reverse.
  // Both messages go out on each call, even when the mode is unchanged.
  const Group out = bSourceChirp ? off : on;
  const Group in = bSourceChirp ? on : off;
  log_me("[%d]%s: chirp%s %s - Out (239.%u:%u)  In (239.%u:%u)", __LINE__, __func__, what, bSourceChirp ? "On" : "Off",
         out.code, out.port, in.code, in.port);
  s_vMembership(FALSE, out.code, out.port, ip, sourceType);
  s_vMembership(TRUE, in.code, in.port, ip, sourceType);
}

U32 s_u32ServerIp(U16 kind) {
  GMSG_ADDRESS a;
  // Cleared first, so an address that is not filled in reads as 0, which the stream functions take
  // as no server.
  memset(&a, 0, sizeof(a));
  U_PING_vGetServerAddress(&a, kind);
  return a.uAddr.Socket.u32Address;
}

void s_v2DStream(void) {
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &s_au32MulticastAddress[SONAR_SOURCE_2D]);
  const U32 ip = s_u32ServerIp(SONAR_SOURCE_2D);
  log_me("[%d]%s: using source at ip 0x%x", __LINE__, __func__, ip);
  // The last argument is the source kind plus one: 1 here, 2 for down-looking, 3 for side-looking.
  // Unlike those two, 2D does not ask for its network ping bit.
  if (ip != 0) s_vMoveStream("", s_ChirpSettings.bSourceChirpOn, {5, 50884}, {0, 50880}, ip, 1);
}

void s_vDIStream(void) {
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_DI, &s_au32MulticastAddress[SONAR_SOURCE_DI]);
  log_me("[%d]%s: s_u32SonarDIMulticastIpAddress = %x", __LINE__, __func__, s_au32MulticastAddress[SONAR_SOURCE_DI]);
  if (!(s_u32NetworkPingMask & (1u << SONAR_SOURCE_DI))) return;
  const U32 ip = s_u32ServerIp(SONAR_SOURCE_DI);
  if (ip == 0) return;
  U32 yst2 = 0;
  s_bFetchU32(FCID("YST2"), &yst2);
  // Rows 26 and 31 have a down-looking group of their own with CHIRP off; other rows use group 2,
  // the one side-looking also uses.
  const Group off = (yst2 == 26 || yst2 == 31) ? Group{8, 50887} : Group{2, 50882};
  s_vMoveStream(" (DI)", s_ChirpSettings.ImagingDI.bSourceChirpOn, {6, 50885}, off, ip, 2);
}

void s_vSIStream(void) {
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_SI, &s_au32MulticastAddress[SONAR_SOURCE_SI]);
  log_me("[%d]%s: s_u32SonarSIMulticastIpAddress = %x", __LINE__, __func__, s_au32MulticastAddress[SONAR_SOURCE_SI]);
  if (!(s_u32NetworkPingMask & (1u << SONAR_SOURCE_SI))) return;
  const U32 ip = s_u32ServerIp(SONAR_SOURCE_SI);
  if (ip == 0) return;
  s_vMoveStream(" (SI)", s_ChirpSettings.ImagingSI.bSourceChirpOn, {7, 50886}, {2, 50882}, ip, 3);
}

void s_vWriteCsf2(void) {
  s_vWrite("CSF2", T_N_PING_u32ConeAngleCsf2(s_db_TransducerSelect, s_u32ConeAngleSelection,
                                             s_ChirpSettings.bLocalChirpOn));
}

}  // namespace

U32 T_N_PING_u32ConeAngleCsf2(U32 t, U32 cone, BOOLEAN bLocalChirp) {
  // CHIRP overrides the cone choice. Without it only rows 28 to 31 and 33 to 35 have one: row 30
  // gives 170 for cone 1 and 210 for cone 0 or 2. The remaining cases give 200.
  if (bLocalChirp) return 200;
  const BOOLEAN bConeRow = (t >= 28 && t <= 31) || (t >= 33 && t <= 35);
  if (!bConeRow) return 200;
  if (cone == 1) return 170;
  if (cone == 0 || cone == 2) return 210;
  return 200;
}

void T_N_PING_vRegisterTransducerItems(void) {
  // "SSTS" and "YICA" are handled below but not subscribed here.
  for (FOURCHARID id : {FCID("ITXD"), FCID("SCFE"), FCID("YCFE"), FCID("SCIE"), FCID("YCIE"), FCID("SCJE"),
                        FCID("YCJE")}) {
    s_vSubscribe(id);
  }
}

// Returns TRUE when the item belongs to this handler and FALSE, with nothing changed, when it does
// not.
BOOLEAN T_N_PING_bTransducerNewData(FOURCHARID id, DB_DATA_TYPE v) {
  if (id == FCID("ITXD") || id == FCID("SSTS")) {
    s_vTransducerChange(id, v.u32Val);
  } else if (id == FCID("YICA")) {
    log_me("[%d]%s: Cone Angle = %d", __LINE__, __func__, static_cast<int>(v.u32Val));
    s_u32ConeAngleSelection = v.u32Val;
    s_vWriteCsf2();
  } else if (id == FCID("SCFE")) {
    log_me("[%d]%s: got SCFE", __LINE__, __func__);
    s_ChirpSettings.bLocalChirpOn = v.u32Val != 0;
    s_bChirp2DOn = s_ChirpSettings.bLocalChirpOn;
    s_vWriteCsf2();
    // The group follows the source's CHIRP mode, not the local one just stored, so this call
    // renews the membership for the mode in force.
    s_v2DStream();
  } else if (id == FCID("YCFE")) {
    log_me("[%d]%s: got YCFE", __LINE__, __func__);
    s_ChirpSettings.bSourceChirpOn = v.u32Val != 0;
    // Read again from the database, so that the local flag matches "SCFE" whichever notice came
    // first.
    s_ChirpSettings.bLocalChirpOn = s_bBool(FCID("SCFE"));
    if (s_ChirpSettings.bSourceChirpOn) {
      const U32 type = s_ChirpSettings.u32ChirpType;
      U_PING_vSetBeamSelected(static_cast<BEAM>(type));
      // Type 13 is left out of the list. The known-depth count restarts together with the
      // deep-water mode.
      if (s_u32WaterType == WATER_SALT_DEEP &&
          (type == 11 || type == 12 || type == 14 || type == 15 || type == 16 || type == 17)) {
        U_PING_vSetDeepWaterMode(TRUE);
        U_PING_vSetDepthKnownCnt(0);
      }
    }
    s_v2DStream();
  } else if (id == FCID("SCIE")) {
    log_me("[%d]%s: got SCIE (DI local chirp)", __LINE__, __func__);
    s_ChirpSettings.ImagingDI.bLocalChirpOn = v.u32Val != 0;
    // In composite mode side-looking has to follow down-looking. The field is set at once rather
    // than left to the "SCJE" notice, whose handler moves the side-looking stream.
    if (T_N_HISTORY_bGetCompositeDIMode()) {
      H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), s_ChirpSettings.ImagingDI.bLocalChirpOn, P_NORMAL);
      s_ChirpSettings.ImagingSI.bLocalChirpOn = s_ChirpSettings.ImagingDI.bLocalChirpOn;
    }
    s_vDIStream();
  } else if (id == FCID("YCIE")) {
    log_me("[%d]%s: got YCIE", __LINE__, __func__);
    s_ChirpSettings.ImagingDI.bSourceChirpOn = v.u32Val != 0;
    // Only the field is mirrored here: "YCJE" is not written and the side-looking stream does not
    // move.
    if (T_N_HISTORY_bGetCompositeDIMode()) s_ChirpSettings.ImagingSI.bSourceChirpOn = v.u32Val != 0;
    s_ChirpSettings.ImagingDI.bLocalChirpOn = s_bBool(FCID("SCIE"));
    s_vDIStream();
  } else if (id == FCID("SCJE") || id == FCID("YCJE")) {
    if (id == FCID("SCJE")) {
      log_me("[%d]%s: got SCJE (SI local chirp)", __LINE__, __func__);
      s_ChirpSettings.ImagingSI.bLocalChirpOn = v.u32Val != 0;
    } else {
      log_me("[%d]%s: got YCJE", __LINE__, __func__);
      s_ChirpSettings.ImagingSI.bSourceChirpOn = v.u32Val != 0;
      s_ChirpSettings.ImagingSI.bLocalChirpOn = s_bBool(FCID("SCJE"));
    }
    s_vSIStream();
  } else {
    return FALSE;
  }
  return TRUE;
}

void T_N_PING_vResetTransducerForTest(void) {
  // Makes the next detection count as the first of a run again; the shared sonar state is not
  // reset.
  s_u32TransducerConnected = 0;
  s_bDetectedSinceStart = FALSE;
}
