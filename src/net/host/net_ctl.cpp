/*
 * Answers the "net" command of the host control with text snapshots of the unit's network state,
 * written to files, and can post an event to the Ethernet task. NET_CTL_vStart registers the
 * command; s_bVerbNet checks its arguments and calls the dump, the survey or the event post. The
 * dump and the survey each build their whole text in memory first and then share one writer that
 * replaces the target file in a single step. Values that cannot be read appear as "-", which keeps
 * the number of fields in a line constant.
 */
#include "net/host/net_ctl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/host/hostctl.h"
#include "net/host/net_link.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/net/u_service.h"
#include "core/net/u_service_directory.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_devices.h"
#include "unit/startup/t_startup_edit.h"
#include "net/t_sudp_in.h"

namespace {

// Gives "-" when the item cannot be fetched, so that a reader can tell a missing item from a
// stored FALSE.
std::string s_item(FOURCHARID id) {
  BOOLEAN bValue = FALSE;
  if (!H_DATABASE_bFetchBoolean(id, &bValue, nullptr, nullptr)) return "-";
  return bValue ? "1" : "0";
}

// On success the parser hands back a buffer that must be released with H_MEMORY_vFree, so the text
// is copied into a string first.
std::string s_attribute(const char* pcEntry, const char* pcKey) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return "-";
  std::string value = pcValue;
  H_MEMORY_vFree(pcValue);
  return value;
}

// Accepts digits only, without sign or spaces, and leaves the output untouched on failure. Ten
// digits are enough for 4294967295 and cannot overflow the 64-bit sum; 4294967296 also has ten
// digits and is caught by the final comparison.
BOOLEAN s_bDecimalU32(const char* text, U32* pu32Value) {
  if (text == nullptr || text[0] == '\0' || std::strlen(text) > 10) return FALSE;
  U64 value = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return FALSE;
    value = value * 10 + static_cast<U64>(*p - '0');
  }
  if (value > 0xFFFFFFFFull) return FALSE;
  *pu32Value = static_cast<U32>(value);
  return TRUE;
}

void s_vSourceLine(U32 tab, const NETSOURCE_ITEM* e, void* pContext) {
  char line[160];
  // One byte longer than the 16 copied and zeroed beforehand, so a name that fills its field still
  // ends properly.
  char name[17] = {};
  std::memcpy(name, e->sourceName, 16);
  std::snprintf(line, sizeof line, "source %u %08x %c%c %u %u %u %s\n", tab, e->id, e->bGrayed ? 'g' : 'a',
                e->bSelected ? 's' : '-', e->eCol3Val, e->eCol4Val, e->eModel, name);
  *static_cast<std::string*>(pContext) += line;
}

BOOLEAN s_bVerbNet(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return NET_CTL_bDump(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "survey") == 0) return NET_CTL_bSurvey(argv[2]);
  U32 u32Event = 0;
  if (argc == 3 && std::strcmp(argv[1], "event") == 0 && s_bDecimalU32(argv[2], &u32Event)) {
    // A missing Ethernet task is only logged. The command itself was well formed, so the result is
    // still TRUE.
    if (!NET_LINK_bPostEvent(u32Event)) log_me("host control: net event: no Ethernet task");
    return TRUE;
  }
  log_me("host control: net needs \"dump FILE\", \"survey FILE\" or \"event N\"");
  return FALSE;
}

}  // namespace

std::string NET_CTL_sDumpText(void) {
  std::string out;
  char acAddress[16] = {}, acMac[18] = {}, acName[13] = {};
  BOOLEAN bAddress = T_ETHERNET_vGetIPAddress(acAddress);
  T_STARTUP_EDIT_vFormatMACAddress(acMac);
  T_ETHERNET_vGetUnitName(acName, THIS_UNIT_NAME);
  out += "own " + std::string(bAddress ? acAddress : "-") + " " + acMac + " " + s_item(FCID("IERD")) + " " +
         s_item(FCID("IEIF")) + " " + acName + "\n";
  // The directory under its own lock, copied out.
  std::string peers;
  ServiceDirectoryType* pDirectory = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (pDirectory != nullptr) {
    U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pDirectory);
    for (U32 i = 0; i < n; i++) {
      const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pDirectory, i);
      if (pcEntry == nullptr) continue;
      out += std::string("service ") + pcEntry + "\n";
      // Only the base entry of a client becomes a peer line, and the unit's own entry is left out
      // by comparing MAC addresses.
      if (std::strstr(pcEntry, "(service=client)") == nullptr || std::strstr(pcEntry, "(instance=base)") == nullptr) {
        continue;
      }
      std::string mac = s_attribute(pcEntry, "macaddress");
      if (mac == acMac) continue;
      peers += "peer " + mac + " " + s_attribute(pcEntry, "address") + " " + s_attribute(pcEntry, "unitname") + "\n";
    }
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pDirectory);
  }
  out += peers;
  // The lists under their own lock, after the directory's.
  T_ETHERNET_vForEachSource(s_vSourceLine, &out);
  // The tab row of the source setup panel: the status tab, then the active tabs 0-8.
  {
    std::string tabs = "tabs 9";
    for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
      const ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
      if (t != nullptr && t->bActive) tabs += " " + std::to_string(tab);
    }
    out += tabs + "\n";
  }
  // The connections of the nine selectable sources.
  for (U32 m = 0; m < SLP_SELECTOR_COUNT; m++) {
    selectorServiceMapType e{};
    if (!T_SLP_CLIENT_bSelectorEntry(m, &e)) continue;
    // The four-character code is unpacked from the lowest byte up: 0x44434241 prints as ABCD.
    char item[5] = {static_cast<char>(e.u32Fcid & 0xFF), static_cast<char>(e.u32Fcid >> 8 & 0xFF),
                    static_cast<char>(e.u32Fcid >> 16 & 0xFF), static_cast<char>(e.u32Fcid >> 24 & 0xFF), '\0'};
    char line[96];
    std::snprintf(line, sizeof line, "conn %u %s %u %08x %u\n", m, item, static_cast<unsigned>(e.eClientState),
                  e.u32ServerMac, e.u32UserData);
    out += line;
  }
  // The open receive slots of the stream task.
  sudpReceiverContextType aSlots[SUDP_SLOT_COUNT];
  // The slots are copied out first, so the formatting below works on a fixed state. A negative
  // socket marks a slot that is not open.
  T_SUDP_IN_vSnapshot(aSlots);
  for (const sudpReceiverContextType& slot : aSlots) {
    if (slot.readSocket < 0) continue;
    char line[96];
    char group[17] = {};
    std::memcpy(group, slot.mcastAddress, 16);
    // The registration field is inverted for printing: a stored 0 appears as 1, anything else as
    // 0.
    std::snprintf(line, sizeof line, "slot %d %s %u %d %u\n", slot.port, group, slot.uiSourceType,
                  slot.s32Registered == 0 ? 1 : 0, slot.mailBox);
    out += line;
  }
  return out;
}

std::string NET_CTL_sSurveyText(void) {
  std::string out;
  const U32 n = T_SLP_CLIENT_u32TotalConnectedDevices();
  for (U32 i = 0; i < n; i++) {
    NET_DEVICE_INFO_FOR_BT e;
    // The count was taken before the loop, so a device entry that can no longer be read ends the
    // list early.
    if (!T_SLP_CLIENT_bDeviceEntry(i, &e)) break;
    char line[400];
    // The model and the unit name come last, set off by bars, because they may contain spaces that
    // would upset the space-separated fields.
    std::snprintf(line, sizeof line, "device %u %d %u %s %s %u %u %u %u %u %.1f %u %d %d %u %u|%s|%s\n", i,
                  e.bAlive ? 1 : 0, static_cast<unsigned>(e.eDeviceType), e.cMAC, e.cIP, e.u32UnitModel,
                  e.u32SoftwareVersion, e.u32SEDU, e.u32SEIU, e.u32SENU, static_cast<double>(e.fVolt), e.u32Time,
                  e.bHasTemp ? 1 : 0, e.bHasSpeed ? 1 : 0, e.u32GPSInternal, e.u32GPSExternal, e.cModel, e.cUnitName);
    out += line;
  }
  return out;
}

BOOLEAN NET_CTL_bSurvey(const char* hostPath) {
  // Runs ahead of the text, which only reports the device list and does not search itself.
  T_SLP_CLIENT_vFindConnectedDevices();
  return NET_CTL_bWriteFile(hostPath, NET_CTL_sSurveyText(), "survey");
}

BOOLEAN NET_CTL_bDump(const char* hostPath) { return NET_CTL_bWriteFile(hostPath, NET_CTL_sDumpText(), "dump"); }

BOOLEAN NET_CTL_bWriteFile(const char* hostPath, const std::string& text, const char* pcVerb) {
  // The text goes to a neighbouring file that is renamed over the target once complete, so a
  // program waiting for the target does not read half of it.
  std::string temporary = std::string(hostPath) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    log_me("host control: net %s: cannot write %s: %s", pcVerb, temporary.c_str(), std::strerror(errno));
    return FALSE;
  }
  BOOLEAN bWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result matters too, because buffered data may fail to reach the disk only at this point.
  bWritten = std::fclose(file) == 0 && bWritten;
  if (!bWritten || std::rename(temporary.c_str(), hostPath) != 0) {
    log_me("host control: net %s: cannot write %s", pcVerb, hostPath);
    std::remove(temporary.c_str());
    return FALSE;
  }
  return TRUE;
}

void NET_CTL_vStart(void) { HOSTCTL_vRegisterVerb("net", s_bVerbNet); }
