// The settings kept in step with the motor: single settings both ways, the start-up list, the
// motor's lists and its motor-init list.
#include <cstring>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/net/net_source_type.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "net/t_ethernet.h"

namespace {

// Keeps a set of settings in step between the unit and the motor, with SICT holding the time stamp
// that goes with them. A local change leaves through T_VECTRO_vSetConfigItem, and
// T_VECTRO_vVectroConfigSync sends a whole list at start-up; the handler of its acknowledgement
// then starts either the automatic upload or the navigation sync. Values from the motor arrive
// singly, as a list or as the motor-init list, and are sorted by id into scaled, special and raw
// writes. The handlers share the state behind T_VECTRO_Link, and the motor-init handler finishes
// by marking the unit as found.
VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

constexpr U32 P_MOTOR = P_NORMAL;
constexpr double MAX_CRUISE_MPH = 9.9;

// Membership here decides how an id is treated: a local change gets a new time stamp, and a value
// from the motor is written quietly. An id added here belongs in the first-time list too, which
// holds all eight of these.
const FOURCHARID s_4chCfgRegister[] = {FCID("SWID"), FCID("SIID"), FCID("SIAA"), FCID("SIOC"),
                                       FCID("SINC"), FCID("SATO"), FCID("SIAP"), FCID("SIBT")};
// Replaces the shorter list for one sync after bFirstTimeFound was set. The nine additional ids
// are not synchronised ones, so a value the motor sends for them takes the ordinary route through
// s_vWriteOther.
const FOURCHARID s_4chFirstTimeCfg[] = {FCID("SWID"), FCID("SIID"), FCID("SIAA"), FCID("SIOC"), FCID("SINC"),
                                        FCID("SATO"), FCID("SLNG"), FCID("SDST"), FCID("SLTZ"), FCID("SUDP"),
                                        FCID("SUDS"), FCID("SUTE"), FCID("SUSP"), FCID("SIDF"), FCID("SITF"),
                                        FCID("SIAP"), FCID("SIBT")};

BOOLEAN s_bSynchronised(FOURCHARID id) {
  for (FOURCHARID f : s_4chCfgRegister) {
    if (f == id) return TRUE;
  }
  return FALSE;
}

// Gives the stored 32 bits as they are, or 0 when the fetch fails, so a setting held as a float
// needs its own conversion before it is sent.
U32 s_u32Raw(FOURCHARID id) {
  DB_DATA_TYPE v{};
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(id, &v, &bValid, nullptr)) return 0;
  return v.u32Val;
}

// A synchronised setting from the motor.
void s_vWriteSynchronised(FOURCHARID id, U32 value) {
  // SIBT travels as whole thousandths and is stored as a float: 250 from the motor becomes 0.25.
  // The factor must stay the inverse of the one in T_VECTRO_vVectroConfigSync.
  if (id == FCID("SIBT")) {
    T_VECTRO_vWriteQuietFloat(id, static_cast<float>(value * 0.001));
  } else {
    T_VECTRO_vWriteQuietU32(id, value);
  }
}

// Any other id from the motor: written raw, unless it names a task's mailbox item or a control
// item of the unit ("T..." and "C..."), which no peer may rewrite.
void s_vWriteOther(FOURCHARID id, U32 value, BOOLEAN bQuiet) {
  if (!T_VECTRO_bItemWritable(id)) {
    char text[5];
    log_me("motor link: item %s refused", H_DATABASE_pcIdText(id, text));
    return;
  }
  // The motor-init list writes quietly, so the task gets no change notice for those values; single
  // items and configuration lists use the normal write.
  if (bQuiet) {
    T_VECTRO_vWriteQuietU32(id, value);
  } else {
    H_DATABASE_bUpdateEverythingU32(id, value, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

}  // namespace

BOOLEAN T_VECTRO_bItemWritable(FOURCHARID tFcid) {
  // The low byte of an id is its first character, so this tests the leading letter only.
  const char c = static_cast<char>(tFcid & 0xFF);
  return (c == 'T' || c == 'C') ? FALSE : TRUE;
}

void T_VECTRO_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu) {
  GMSG_VECTRO_CFGITEM body{0, tFcid, u32NewValu};
  // A synchronised change takes the current IDTM as its stamp and stores it in SICT before
  // sending, so both sides hold the same stamp. Other items carry the existing SICT and leave it
  // unchanged.
  if (s_bSynchronised(tFcid)) {
    body.u32TimeStamp = T_VECTRO_u32FetchU32(FCID("IDTM"), 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SICT"), body.u32TimeStamp, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  } else {
    body.u32TimeStamp = T_VECTRO_u32FetchU32(FCID("SICT"), 0);
  }
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_CONFIG_ITEM, &DT_VECTRO_CFGITEM, &body);
}

void T_VECTRO_vVectroConfigSync(void) {
  const FOURCHARID* list = s_4chCfgRegister;
  U32 count = sizeof s_4chCfgRegister / sizeof s_4chCfgRegister[0];
  // The flag is cleared as it is read, so the long list is chosen once and later calls send the
  // short one.
  if (L().bFirstTimeFound) {
    L().bFirstTimeFound = FALSE;
    list = s_4chFirstTimeCfg;
    count = sizeof s_4chFirstTimeCfg / sizeof s_4chFirstTimeCfg[0];
  }
  auto* items = static_cast<GMSG_VECTRO_DBCONFIG*>(H_MEMORY_pvMallocNoWait(count * sizeof(GMSG_VECTRO_DBCONFIG)));
  if (items == nullptr) return;
  memset(items, 0, count * sizeof(GMSG_VECTRO_DBCONFIG));
  U32 stamp = T_VECTRO_u32FetchU32(FCID("SICT"), 0);
  // A zero SICT means no stamp has been stored yet. It is then seeded from IDTM, but only if that
  // is not zero as well; otherwise the list goes out with stamp 0.
  if (stamp == 0) {
    stamp = T_VECTRO_u32FetchU32(FCID("IDTM"), 0);
    if (stamp != 0) {
      H_DATABASE_bUpdateEverythingU32(FCID("SICT"), stamp, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
  }
  for (U32 i = 0; i < count; i++) {
    items[i].tConfigId = list[i];
    if (list[i] == FCID("SIBT")) {
      // A stored 0.25 is sent as 250. The cast drops any fraction below one thousandth.
      items[i].u32ConfigValu = static_cast<U32>(static_cast<double>(T_VECTRO_fFetchFloat(list[i], 0.0f, nullptr)) * 1000.0);
    } else {
      items[i].u32ConfigValu = s_u32Raw(list[i]);
    }
  }
  // The body only points at the items block, which therefore has to stay allocated until the send
  // call has returned.
  GMSG_VECTRO_CFGLIST body{stamp, count, {static_cast<int>(count), items}};
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_STARTUP_CONFIG, &DT_VECTRO_CFGLIST, &body);
  H_MEMORY_vFree(items);
}

BOOLEAN T_VECTRO_bGmsgStartupConfigAck(MBOX, GMSG_INFO*, void*, void*) {
  VECTRO_LINK& l = L();
  if (!l.bUnitFound || !l.bNavEnabled) return TRUE;
  // Only the low byte of SIAU counts. With automatic upload on, the handler stops here: bStartUp
  // stays set and no navigation sync is requested from this place.
  if ((T_VECTRO_u32FetchU32(FCID("SIAU"), 0) & 0xFF) != 0) {
    T_VECTRO_vStartAutoUpload();
    return TRUE;
  }
  T_VECTRO_vSendGmsgCmd(QZ_CMD_SYNC_NAVIGATION, l.bNavAllowed, 0);
  l.bStartUp = FALSE;
  // T_VECTRO_bGmsgStartupMotorInit reads this flag to repeat the navigation sync when a motor-init
  // list arrives.
  l.bNavSyncRequested = TRUE;
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgConfigItem(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_CFGITEM*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  const FOURCHARID id = body->tConfigId;
  const U32 v = body->u32ConfigValu;
  if (s_bSynchronised(id)) {
    s_vWriteSynchronised(id, v);
  } else if (id == FCID("IPFO")) {
    // The offset is signed and in tenths of a foot: 0xFFFFFFF6 reads as -10, which is -1.0 foot.
    // Without the signed cast it would become a huge positive distance.
    const double feet = static_cast<S32>(v) * 0.1;
    T_VECTRO_vWriteQuietFloat(id, static_cast<float>(dConvertToInternal(feet, D_DISTANCE, U_FEET)));
  } else if (id == FCID("IPCR")) {
    // The value comes in hundredths and is stored under SPCN, not under the id it arrived with:
    // 1250 is written as 12.5.
    H_DATABASE_bUpdateEverythingFloat(FCID("SPCN"), static_cast<float>(v * 0.01), P_MOTOR, D_DISTANCE, nullptr,
                                      DB_NEVER_EXPIRES);
  } else if (id == FCID("IPCT")) {
    // The link state keeps the target as received, in tenths of a mile per hour, while the stored
    // item is capped: 120 stays 120 here, but IPCT gets 9.9 converted to the internal unit.
    L().u32CruiseControlTargetSpeed = v;
    double mph = v * 0.1;
    if (mph > MAX_CRUISE_MPH) mph = MAX_CRUISE_MPH;
    // Quietly: a capped value would otherwise come back as another target.
    T_VECTRO_vWriteQuietFloat(FCID("IPCT"), static_cast<float>(dConvertToInternal(mph, D_SPEED, U_MPH)));
  } else {
    s_vWriteOther(id, v, FALSE);
  }
  // The motor's own stamp is adopted for each item with a body, so the next list sent carries the
  // stamp of the latest change.
  H_DATABASE_bUpdateEverythingU32(FCID("SICT"), body->u32TimeStamp, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (!L().bSimulatedVectro) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgConfigList(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_CFGLIST*>(pMsgInfo->pStructMsg);
  if (body == nullptr) return TRUE;
  H_DATABASE_bUpdateEverythingU32(FCID("SICT"), body->u32TimeStamp, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const auto* items = static_cast<const GMSG_VECTRO_DBCONFIG*>(body->daConfigItems.pElements);
  for (int i = 0; items != nullptr && i < body->daConfigItems.nElements; i++) {
    if (s_bSynchronised(items[i].tConfigId)) {
      s_vWriteSynchronised(items[i].tConfigId, items[i].u32ConfigValu);
    } else {
      s_vWriteOther(items[i].tConfigId, items[i].u32ConfigValu, FALSE);
    }
  }
  if (!L().bSimulatedVectro) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgStartupMotorInit(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_CFGLIST*>(pMsgInfo->pStructMsg);
  VECTRO_LINK& l = L();
  // A missing body gives a null list and a count of 0. The loop is then skipped, but the steps
  // after it still run.
  const auto* items = body != nullptr ? static_cast<const GMSG_VECTRO_DBCONFIG*>(body->daConfigItems.pElements) : nullptr;
  const int n = body != nullptr ? body->daConfigItems.nElements : 0;
  for (int i = 0; items != nullptr && i < n; i++) {
    const U32 v = items[i].u32ConfigValu;
    // On/off items use only the low byte, so 0x100 counts as off.
    const BOOLEAN b = (v & 0xFF) != 0 ? TRUE : FALSE;
    switch (items[i].tConfigId) {
      case FCID("IITL"):
        T_VECTRO_vSetAllUpTrimPos(v);
        break;
      case FCID("IPJG"):
        T_VECTRO_vWriteQuietU32(FCID("IPJG"), b);
        break;
      case FCID("IICL"):
        T_VECTRO_vSetCmdLockout(b);
        break;
      case FCID("IIPL"):
        T_VECTRO_vSetPropLockout(b);
        break;
      case FCID("IIFS"):
        l.u32SupportedFeatures = v;
        // The feature bits are tested independently: 13 (8 + 4 + 1) takes all three branches. A
        // clear bit does not reset what an earlier list switched on. Version 3 is what the menus
        // test for before they offer the circle entries.
        if (v & 4) H_DATABASE_bUpdateEverythingU32(FCID("IPVR"), TRUE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        if (v & 1) {
          H_DATABASE_bUpdateEverythingU32(FCID("IP30"), TRUE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
          l.u32VectroVersion = 3;
        }
        if (v & 8) {
          l.bVectroGpsSharing = TRUE;
          ACCESSORIES_SEAM(T_ETHERNET_vAddNetSource)("Vectro Link", NET_NAME_ENUM_VECTRO_LINK, 1, 0, l.u32RegisteredIP,
                                                     GPS_SOURCE, FALSE, FALSE, "Vectro");
        }
        break;
      case FCID("IIMS"):
        l.eMotorState = v;
        H_DATABASE_bUpdateEverythingU32(FCID("IPMS"), v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        l.bBackTrackAllowed = v == 3 ? TRUE : FALSE;
        break;
      case FCID("IIMT"):
        l.eMotorType = v;
        H_DATABASE_bUpdateEverythingU32(FCID("IPMT"), v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        break;
      default:
        s_vWriteOther(items[i].tConfigId, v, TRUE);
        break;
    }
  }
  // This uses bUnitFound as it was before the call below, so a list that arrives while the unit is
  // not yet found sends no sync.
  if (l.bUnitFound && l.bNavSyncRequested && l.bNavAllowed) T_VECTRO_vSendGmsgCmd(QZ_CMD_SYNC_NAVIGATION, 1, 0);
  T_VECTRO_vHandleUnitFound(TRUE);
  return TRUE;
}
