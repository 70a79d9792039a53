/*
 * Turns service directory entries into rows of the Ethernet task's source lists and into
 * navigation registration messages. A fixed table pairs a service and instance filter with a
 * source kind and two column readers; T_SLP_CLIENT_vUpdateGenericMenu works through one row of it,
 * reads the attributes of the matching entries and adds or deletes the sources. A source is
 * identified by its instance number and the last three MAC bytes, so an add and its later delete
 * must derive the same id and third column. Navigation peers take a separate path that sends
 * messages to M_NAV.
 */
#include "net/t_slp_client_lists.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/net/u_service.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "net/net_seams.h"
#include "net/t_ethernet_sources.h"
#include "net/t_net_services.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "core/net/net_source_type.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/u_ping.h"

namespace {

// When a sonar entry of this model shares a beam with this unit, its source id is also handed to
// T_SLP_CLIENT_vSetSweepingMac.
constexpr U32 UNIT_MODEL_SWEEPING = 24;
constexpr U32 UNIT_MODEL_SECOND = 70;  // the model number is in "m2"

// Returns 0 when the attribute cannot be read, so callers cannot tell a missing value from a
// published 0. A null pcLog keeps the failure silent.
U32 s_u32Decimal(const char* pcEntry, const char* pcKey, const char* pcLog) {
  U32 u32Value = 0;
  if (T_SLP_CLIENT_bDecimalAttribute(pcEntry, pcKey, &u32Value)) return u32Value;
  if (pcLog != nullptr) log_me("%s", pcLog);
  return 0;
}

void s_vGenericLog(const char* pcKey) {
  log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute %s failed!\n", pcKey);
}

// The last three bytes of "macaddress" (six two-digit hexadecimal numbers and colons).
BOOLEAN s_bMacTail(const char* pcEntry, U32* pu32Tail) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, "macaddress", &pcValue)) return FALSE;
  // Six pairs and five colons make exactly 17 characters; checking the length first keeps the
  // loop's indexing inside the string.
  BOOLEAN bOk = std::strlen(pcValue) == 17;
  U32 u32Tail = 0;
  for (int i = 0; bOk && i < 17; i++) {
    // Indexes 2, 5, 8, 11 and 14 must hold the colons.
    if (i % 3 == 2) {
      bOk = pcValue[i] == ':';
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(pcValue[i]);
    bOk = std::isxdigit(c) != 0;
    // From index 9 on, the six remaining digits are shifted in four bits at a time:
    // "02:54:4c:12:34:56" gives 0x123456.
    if (bOk && i >= 9) u32Tail = u32Tail << 4 | static_cast<U32>(std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10));
  }
  // The parser's text is owned here, so it is released before the result is judged, on the good
  // and the bad path alike.
  H_MEMORY_vFree(pcValue);
  if (!bOk) return FALSE;
  *pu32Tail = u32Tail;
  return TRUE;
}

// A text attribute into a bounded, terminated buffer; FALSE when missing.
BOOLEAN s_bText(const char* pcEntry, const char* pcKey, char* pcOut, size_t size) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return FALSE;
  // A longer text is cut to size - 1 characters and still counts as found.
  std::snprintf(pcOut, size, "%s", pcValue);
  H_MEMORY_vFree(pcValue);
  return TRUE;
}

// Transducers for which an SI source is not entered a second time as a DI source.
BOOLEAN s_bOnlyInSi(U32 u32Transducer) {
  switch (u32Transducer) {
    case 15: case 17: case 18: case 26: case 28: case 30: case 31: case 33: case 35:
      return TRUE;
    default:
      return FALSE;
  }
}

// The service name that marks an entry of this kind as chirp. SONAR_SOURCE_360 falls to the
// default, so its sources never get the chirp flag.
const char* s_pcChirpService(U32 eKind) {
  switch (eKind) {
    case SONAR_SOURCE_2D: return "sonarChirpStream";
    case SONAR_SOURCE_DI: return "sonarDIChirpStream";
    case SONAR_SOURCE_SI: return "sonarSIChirpStream";
    default: return nullptr;
  }
}

void s_vSendNavigation(BOOLEAN bRegister, U32 u32Address, U32 u32Port) {
  auto* p = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  // Without memory the registration is dropped silently; nothing here tries again.
  if (p == nullptr) return;
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  p->bRegister = bRegister;
  p->ip = u32Address;
  p->port = u32Port;
  L_MBOX_Send(M_NAV, p, NORMAL_PRIORITY, 0);
}

}  // namespace

U32 T_SLP_CLIENT_vGetSonarTransducerId(const char* pcEntry) {
  U32 u32Transducer = 0;
  if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "transducer", &u32Transducer)) {
    log_me("T_SLP_CLIENT_vGetSonarTransducerId: SERVICE_bParseAttribute transducer failed!\n");
    return 0;
  }
  // Beams 0x2000 against a model mask containing 0x6000 leave 0x2000, so 10 becomes 26. That
  // matters later: 26 is in s_bOnlyInSi, so such an SI source gets no DI twin. If the beams cannot
  // be read, 10 stands.
  if (u32Transducer == 10) {
    U32 u32Beams = 0;
    if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "transducer-beams", &u32Beams)) {
      log_me("T_SLP_CLIENT_vGetSonarTransducerFrequencies: SERVICE_bParseAttribute transducer failed!\n");
    } else if ((u32Beams & NET_SEAM(S_TRANSDUCER_u32GetBeamsSupportedByModel)() & 0x6000) != 0) {
      u32Transducer = 26;
    }
  }
  return u32Transducer;
}

U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(const char* pcEntry) {
  U32 u32Beams = 0;
  if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "transducer-beams", &u32Beams)) {
    log_me("T_SLP_CLIENT_vGetSonarTransducerFrequencies: SERVICE_bParseAttribute transducer failed!\n");
    return 0;
  }
  // Zero means that the sender and this model share no beam, and T_SLP_CLIENT_vUpdateGenericMenu
  // then does not list the sonar.
  return u32Beams & NET_SEAM(S_TRANSDUCER_u32GetBeamsSupportedByModel)();
}

U32 T_SLP_CLIENT_vGetGPSType(const char* pcEntry) {
  return s_u32Decimal(pcEntry, "type", "T_SLP_CLIENT_vGetGPSType: SERVICE_bParseAttribute type failed!\n");
}

U32 T_SLP_CLIENT_vGetGPSFix(const char* pcEntry) {
  const U32 u32Type = s_u32Decimal(pcEntry, "fix", "T_SLP_CLIENT_vGetGPSFix: SERVICE_bParseAttribute fix failed!\n");
  // Senders publish the fix type; the lists hold the indicator the fix texts are indexed by.
  switch (u32Type) {
    case 2: case 3: case 5: return 1;
    case 4: return 2;
    default: return 0;
  }
}

U32 T_SLP_CLIENT_vGetTemperatureSource(const char* pcEntry) {
  return s_u32Decimal(pcEntry, "source",
                      "T_SLP_CLIENT_vGetTemperatureSource: SERVICE_bParseAttribute source failed!\n");
}

// Fills the fourth column for the temperature lists, which have no second attribute to read; it
// keeps the reader pointer non-null, as the caller calls it without a check.
U32 T_SLP_CLIENT_vGetZero(const char*) { return 0; }

// Handles one row of the list table. Unreadable attributes are logged and replaced by defaults
// rather than causing the entry to be skipped, so a unit with incomplete data can still appear.
// The loop leaves an entry early only by continue, so that the search result is freed at the end.
void T_SLP_CLIENT_vUpdateGenericMenu(U32 eKind, ServiceDirectoryType* pDirectory, BOOLEAN bAdded,
                                     const char* pcService, const char* pcInstance, U32 u32Instance,
                                     ATTR_GET_FUNCTION pfCol3, ATTR_GET_FUNCTION pfCol4) {
  if (pDirectory == nullptr) return;
  ServiceDirectoryType* pFound =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pDirectory, pcService, pcInstance, nullptr);
  if (pFound == nullptr) return;
  // Depends on the numbering of the kinds: the sonar kinds must not exceed SONAR_SOURCE_360, and
  // GPS and temperature must lie above it.
  const BOOLEAN bSonar = eKind <= SONAR_SOURCE_360;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound);
  for (U32 i = 0; i < n; i++) {
    const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pFound, i);
    if (pcEntry == nullptr) continue;
    char acName[16] = {};
    if (!s_bText(pcEntry, "unitname", acName, sizeof acName)) {
      s_vGenericLog("unitname");
      // Falls back to the first language's text when the current language has none.
      const char* pcUnknown = nmea_gps_text::Unknown[nCurrentLanguage()];
      std::snprintf(acName, sizeof acName, "%s", pcUnknown != nullptr ? pcUnknown : nmea_gps_text::Unknown[0]);
    }
    U32 u32Model = 0;
    if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "unitmodel", &u32Model)) {
      s_vGenericLog("unitmodel");
      u32Model = 0;
    }
    // For model 70 the real number replaces u32Model from "m2"; if that is missing the model
    // becomes 0, not 70.
    if (u32Model == UNIT_MODEL_SECOND && !T_SLP_CLIENT_bDecimalAttribute(pcEntry, "m2", &u32Model)) {
      s_vGenericLog("m2");
      u32Model = 0;
    }
    char acModelText[62] = {};
    // Remembers whether the text was present, so that a missing one is passed on as null and not
    // as an empty string.
    const BOOLEAN bModelText = s_bText(pcEntry, "modelstring", acModelText, sizeof acModelText);
    U32 u32Tail = 0;
    if (!s_bMacTail(pcEntry, &u32Tail)) {
      s_vGenericLog("macaddress");
      u32Tail = 0;
    }
    // The instance sits in the top byte above the 24-bit MAC tail. For tail 0x123456 the base
    // instance gives 0x00123456 and aux gives 0x01123456, which keeps two receivers on one unit
    // apart.
    const U32 u32Id = (u32Instance << 24) | u32Tail;
    const U32 u32Col3 = pfCol3(pcEntry);
    const U32 u32Col4 = pfCol4(pcEntry);
    // Removal comes before the beam and transducer filters below, so a source is deleted whatever
    // those filters would say now.
    if (!bAdded) {
      T_ETHERNET_vDeleteNetSource(u32Id, u32Col3, eKind);
      // An SI source may have been entered under DI as well, so that twin has to go too.
      if (eKind == SONAR_SOURCE_SI && u32Col3 != 26 && u32Col3 != 31) {
        T_ETHERNET_vDeleteNetSource(u32Id, u32Col3, SONAR_SOURCE_DI);
      }
      continue;
    }
    auto add = T_ETHERNET_vAddNetSource;
    const char* pcModel = bModelText ? acModelText : nullptr;
    if (!bSonar) {
      add(acName, u32Model, u32Col3, u32Col4, u32Id, eKind, FALSE, FALSE, pcModel);
      continue;
    }
    if (u32Col4 == 0) continue;  // no beam in common with this model
    // Done before the transducer checks below, so the id is recorded even for an entry that is
    // then not listed.
    if (u32Model == UNIT_MODEL_SWEEPING) {
      T_SLP_CLIENT_vSetSweepingMac(u32Id);
      H_DATABASE_bUpdateValueU32(FCID("IMSS"), 1, P_NORMAL);
    }
    // Transducer 16 under SI is listed only while the 360 client is connected. It takes the masked
    // beams, no chirp flag and no DI twin.
    if (eKind == SONAR_SOURCE_SI && u32Col3 == 16) {
      T_NAV_vEnableSonar360Displays(FALSE);
      if (U_PING_eGetNetworkClientState(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_CONNECTED) {
        add(acName, u32Model, u32Col3, u32Col4, u32Id, eKind, FALSE, FALSE, pcModel);
      }
      continue;
    }
    // Sonar entries with transducer 2 are not added under any kind.
    if (u32Col3 == 2) continue;
    // The list gets the beams as published. The masked value in u32Col4 only decided whether the
    // entry is listed at all: published 0x6001 against mask 0x0001 is listed as 0x6001.
    U32 u32Beams = 0;
    if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "transducer-beams", &u32Beams)) {
      s_vGenericLog("transducer-beams");
      u32Beams = 0;
    }
    BOOLEAN bChirp = FALSE;
    const char* pcChirp = s_pcChirpService(eKind);
    if (pcChirp != nullptr) {
      char acService[40] = {};
      if (s_bText(pcEntry, "service", acService, sizeof acService)) {
        // An entry whose service text cannot be read is listed as not chirp.
        bChirp = std::strcmp(acService, pcChirp) == 0;
      } else {
        s_vGenericLog("service");
      }
    }
    add(acName, u32Model, u32Col3, u32Beams, u32Id, eKind, FALSE, bChirp, pcModel);
    // Other SI transducers are offered as DI sources as well, under the same id; the removal
    // branch above undoes both.
    if (eKind == SONAR_SOURCE_SI && !s_bOnlyInSi(u32Col3)) {
      add(acName, u32Model, u32Col3, u32Beams, u32Id, SONAR_SOURCE_DI, FALSE, bChirp, pcModel);
    }
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
}

namespace {

// Runs the whole table against one directory. The chirp and plain services of a sonar kind are
// separate rows that feed the same list.
void s_vUpdateLists(ServiceDirectoryType* pDirectory, BOOLEAN bAdded) {
  struct List {
    U32 eKind;
    const char* pcService;
    const char* pcInstance;
    U32 u32Instance;
    ATTR_GET_FUNCTION pfCol3, pfCol4;
  };
  // Base rows use instance number 0 and aux rows 1; the number ends up in the top byte of the
  // source id.
  static const List s_aLists[11] = {
      {SONAR_SOURCE_2D, "(service=sonarChirpStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_2D, "(service=sonar2DStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_DI, "(service=sonarDIChirpStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_DI, "(service=sonarDIStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_SI, "(service=sonarSIChirpStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_SI, "(service=sonarSIStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_360, "(service=sonar360Stream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetGPSType, T_SLP_CLIENT_vGetGPSFix},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetGPSType, T_SLP_CLIENT_vGetGPSFix},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetTemperatureSource,
       T_SLP_CLIENT_vGetZero},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetTemperatureSource,
       T_SLP_CLIENT_vGetZero},
  };
  for (const List& l : s_aLists) {
    T_SLP_CLIENT_vUpdateGenericMenu(l.eKind, pDirectory, bAdded, l.pcService, l.pcInstance, l.u32Instance, l.pfCol3,
                                    l.pfCol4);
  }
}

}  // namespace

void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType* pDirectory, BOOLEAN bAdded) {
  s_vUpdateLists(pDirectory, bAdded);
  T_SLP_CLIENT_vUpdateNavigationSharing(pDirectory, bAdded);
}

void T_SLP_CLIENT_vReenterDirectorySources(void) {
  // The copy is created before the global directory is obtained, so failing here leaves no lock to
  // release.
  ServiceDirectoryType* pCopy = U_SERVICE_DIRECTORY_pNew();
  if (pCopy == nullptr) return;
  ServiceDirectoryType* pGlobal = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (pGlobal != nullptr) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pGlobal);
    for (U32 i = 0; i < n; i++) {
      const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pGlobal, i);
      if (pcEntry != nullptr) U_SERVICE_DIRECTORY_bAddElement(pCopy, pcEntry);
    }
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pGlobal);
  }
  // The lists' lock is taken by the adds, never under the directory's lock here.
  if (U_SERVICE_DIRECTORY_u32GetNumberOfItems(pCopy) > 0) s_vUpdateLists(pCopy, TRUE);
  U_SERVICE_DIRECTORY_vFree(pCopy);
}

void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType* pDirectory, BOOLEAN bAdded) {
  // With sharing switched off nothing is sent, neither registrations nor removals.
  if (pDirectory == nullptr || !T_SLP_CLIENT_bNavigationSharingEnabled()) return;
  ServiceDirectoryType* pFound =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pDirectory, "(service=navigation)", "(instance=base)", nullptr);
  if (pFound == nullptr) return;
  U32 u32Own = 0;
  BOOLEAN bValid = FALSE;
  // An absent or invalid item counts as 0.
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &u32Own, &bValid, nullptr) || !bValid) u32Own = 0;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound);
  for (U32 i = 0; i < n; i++) {
    const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pFound, i);
    if (pcEntry == nullptr) continue;
    U32 u32Tail = 0;
    if (!s_bMacTail(pcEntry, &u32Tail)) {
      s_vGenericLog("macaddress");
      u32Tail = 0;
    }
    // This unit finds its own service in the directory too; comparing the low 24 bits keeps it
    // from registering with itself.
    if (u32Tail == (u32Own & 0xFFFFFF)) continue;
    U32 u32Address = 0, u32Port = 0;
    if (!T_SLP_CLIENT_bGetServerFromMACFromItem(pcEntry, &u32Address, &u32Port)) continue;
    // Removals go out whatever the network state, while registrations are sent only when the
    // network is up.
    if (!bAdded) {
      s_vSendNavigation(FALSE, u32Address, u32Port);
    } else if (T_SLP_CLIENT_bNetworkIsUp()) {
      s_vSendNavigation(TRUE, u32Address, u32Port);
    }
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
}
