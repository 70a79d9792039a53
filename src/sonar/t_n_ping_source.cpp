/*
 * Decides which sonar sources run on this unit's own transducer and whether the sonar view is
 * enabled. Switching a source to local moves its bit from the network mask to the local mask and
 * marks its client state as local. The view decision reads those client states, so it has to be
 * made again after a switch.
 */
#include "sonar/t_n_ping_source.h"

#include "core/h_database.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping_int.h"

namespace {

U32 s_u32SonarSourceMAC[4] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};

void s_vWriteMask(const char (&id)[5], U32* pMask, U32 bit, BOOLEAN bSet) {
  // With mask 5, setting bit 2 gives 7 and clearing bit 4 gives 1; an unchanged mask causes no
  // database write.
  const U32 next = bSet ? (*pMask | bit) : (*pMask & ~bit);
  if (next == *pMask) return;
  *pMask = next;
  H_DATABASE_bUpdateValueU32(FCID(id), next, P_NORMAL);
}

}  // namespace

U32 T_N_PING_u32SelectedTransducer(void) {
  U32 t = TRANSDUCER_DEFAULT;
  BOOLEAN bValid = FALSE;
  // The default is assigned again because the fetch may have written t without marking it valid.
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &t, &bValid, nullptr) || !bValid) t = TRANSDUCER_DEFAULT;
  return t;
}

BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind) {
  if (u32Kind > 3) return FALSE;
  U32 mac = 0;
  H_DATABASE_bFetchU32(FCID("SMAC"), &mac, nullptr, nullptr);
  const U32 t = T_N_PING_u32SelectedTransducer();
  // A value above 255 is mapped to row 0; the bare cast would turn 260 into row 4.
  const U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t > 255 ? 0 : t));
  const U32 bit = 1u << u32Kind;
  // DI is also allowed when the transducer offers only SI.
  if (!(sources & bit) && !(u32Kind == SONAR_SOURCE_DI && (sources & (1u << SONAR_SOURCE_SI)))) return FALSE;
  // Cleared before the local bit is set, so the source is not in both masks in between.
  s_vWriteMask("ENPM", &s_u32NetworkPingMask, bit, FALSE);
  s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, TRUE);
  // Keeps the low 24 bits: 0x12ABCDEF is stored as 0x00ABCDEF.
  s_u32SonarSourceMAC[u32Kind] = mac & 0x00FFFFFF;
  T_NET_PING_RECEIVE_vUpdateSonarSource(mac, static_cast<U16>(u32Kind));
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, static_cast<U16>(u32Kind));
  static const FOURCHARID s_aYst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};
  static const FOURCHARID s_aChirp[3] = {FCID("SCHC"), FCID("SCIC"), FCID("SCJC")};
  H_DATABASE_bUpdateValueU32(s_aYst[u32Kind], u32Kind == SONAR_SOURCE_360 ? 16 : t, P_NORMAL);
  if (u32Kind < 3) H_DATABASE_bUpdateValueBoolean(s_aChirp[u32Kind], FALSE, P_NORMAL);
  return TRUE;
}

void T_N_PING_vSetSonarViewEnable(void) {
  BOOLEAN bOn = U_PING_bGetPlayback();
  BOOLEAN sfef = FALSE, bValid = FALSE;
  if (!bOn && H_DATABASE_bFetchBoolean(FCID("SFEF"), &sfef, &bValid, nullptr) && bValid && sfef) {
    for (U16 k = 0; k < 4; k++) {
      if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_CONNECTED) bOn = TRUE;
    }
  }
  U32 itxd = 0;
  BOOLEAN ssen = FALSE;
  bValid = FALSE;
  BOOLEAN bEnValid = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SSEN"), &ssen, &bEnValid, nullptr);
  // Refreshed on every call, even when playback or a connected client has already turned the view
  // on.
  s_bSonarEnabled = bEnValid && ssen;
  // An ITXD that is invalid, 0 or all ones keeps local sources from enabling the view.
  if (!bOn && H_DATABASE_bFetchU32(FCID("ITXD"), &itxd, &bValid, nullptr) && bValid && itxd != 0xFFFFFFFF &&
      itxd != 0 && s_bSonarEnabled) {
    for (U16 k : {SONAR_SOURCE_2D, SONAR_SOURCE_SI, SONAR_SOURCE_DI}) {
      if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_LOCAL) bOn = TRUE;
    }
  }
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bOn, P_NORMAL);
}
