// The AIS pool as text lines and the host verb that writes them.
#include "instruments/host/ais_ctl.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/host/hostctl.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "instruments/nmea/t_nmea.h"

namespace {

// Declared apart from its definition so that it can carry the format attribute, which lets the
// compiler check the arguments against the format.
void s_vAdd(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void s_vAdd(std::string& out, const char* format, ...) {
  // One call adds at most 159 characters; vsnprintf cuts off the rest.
  char text[160];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out += text;
}

// A stored text up to its terminator or its size.
std::string s_sText(const UCHAR* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) n++;
  return std::string(reinterpret_cast<const char*>(p), n);
}

BOOLEAN s_bVerb(int argc, char* argv[]) {
  if (argc != 2) {
    log_me("host control: ais: usage: ais FILE");
    return FALSE;
  }
  return AIS_CTL_bDump(argv[1]);
}

}  // namespace

std::string AIS_CTL_sPoolText(const AISPOOL* pPool) {
  std::string out;
  // The loop is bounded by the array even when the pool's own count is larger; the "pool" line
  // still prints the count as stored.
  const UINT count = pPool->NumOfTargets < AIS_POOL_TARGETS ? pPool->NumOfTargets : AIS_POOL_TARGETS;
  s_vAdd(out, "pool %u\n", static_cast<unsigned>(pPool->NumOfTargets));
  for (UINT i = 0; i < count; i++) {
    const ais_DeviceInfo& slot = pPool->TargetStruct[i];
    const aisTargetINFO& a = slot.aisInfo;
    const BOOL* f = a.validityFlag;
    s_vAdd(out, "target %u mmsi=%u flag=\"%s\" msg=%u", static_cast<unsigned>(i), static_cast<unsigned>(a.MMSI),
           GetRegInfoFromMMSI(static_cast<int>(a.MMSI)), static_cast<unsigned>(a.LastMsg));
    if (f[NAVSTATUS_FLAG_INDEX]) s_vAdd(out, " status=%u", static_cast<unsigned>(a.NavStatus));
    if (f[ROT_FLAG_INDEX]) s_vAdd(out, " rot=%.4f,%c", a.Rot.Value, a.Rot.Right ? 'R' : 'L');
    if (f[SOG_FLAG_INDEX]) s_vAdd(out, " sog=%.1f", a.Sog);
    if (f[POSACC_FLAG_INDEX]) s_vAdd(out, " acc=%u", static_cast<unsigned>(a.PosAccuracy));
    if (f[SHIPPOS_FLAG_INDEX]) s_vAdd(out, " pos=%.7f,%.7f", a.Latitude, a.Longitude);
    if (f[COG_FLAG_INDEX]) s_vAdd(out, " cog=%.1f", a.Cog);
    if (f[TRUEHEAD_FLAG_INDEX]) s_vAdd(out, " hdg=%u", static_cast<unsigned>(a.TrueHeading));
    if (f[UTCSEC_FLAG_INDEX]) s_vAdd(out, " sec=%u", static_cast<unsigned>(a.TimeStamp_UTCsec));
    if (f[ALTITUDE_FLAG_INDEX]) s_vAdd(out, " alt=%u", static_cast<unsigned>(a.Altitude));
    // Stored texts are appended directly, past the 160-byte buffer of s_vAdd, and are bounded by
    // the size of their own array.
    if (f[NAME_FLAG_INDEX]) out += " name=\"" + s_sText(a.Name, sizeof a.Name) + "\"";
    if (f[SHIPTYPE_FLAG_INDEX]) s_vAdd(out, " type=%u", static_cast<unsigned>(a.ShipType));
    if (f[SHIPDIM_FLAG_INDEX]) {
      s_vAdd(out, " dim=%u,%u,%u,%u", static_cast<unsigned>(a.ShipDimension.DimBow_A),
             static_cast<unsigned>(a.ShipDimension.DimStern_B), static_cast<unsigned>(a.ShipDimension.DimPort_C),
             static_cast<unsigned>(a.ShipDimension.DimStarboard_D));
    }
    if (f[IMO_FLAG_INDEX]) s_vAdd(out, " imo=%u", static_cast<unsigned>(a.IMO));
    if (f[CALLSIGN_FLAG_INDEX]) out += " call=\"" + s_sText(a.CallSign, sizeof a.CallSign) + "\"";
    if (f[ETA_FLAG_INDEX]) s_vAdd(out, " eta=%u,%u", static_cast<unsigned>(a.Eta.Date), static_cast<unsigned>(a.Eta.Time));
    if (f[DEST_FLAG_INDEX]) out += " dest=\"" + s_sText(a.Destination, sizeof a.Destination) + "\"";
    if (f[DRAUGHT_FLAG_INDEX]) s_vAdd(out, " draught=%.1f", a.Draught);
    // These three have no validity flag tested here, so each target line ends with them, whatever
    // else it holds.
    s_vAdd(out, " cpa=%.3f tcpa=%.2f time=%u\n", a.CPA, a.TCPA, static_cast<unsigned>(slot.ReceiveLastTime));
  }
  return out;
}

BOOLEAN AIS_CTL_bDump(const char* hostPath) {
  // The whole text is built under the lock and the lock is released before any file work, so a
  // slow disk does not hold up other users of the pool.
  L_MUTEX_LockWait(RES_AIS_DATA);
  const std::string text = AIS_CTL_sPoolText(T_NMEA_pAisPool());
  L_MUTEX_Unlock(RES_AIS_DATA);
  // The temporary file lies beside the target, so the rename replaces the target in one step and a
  // reader finds the old text or the new one, not a half-written file.
  const std::string temporary = std::string(hostPath) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    log_me("host control: ais: cannot write %s: %s", temporary.c_str(), std::strerror(errno));
    return FALSE;
  }
  bool bWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that it runs even after a short write; it also reports errors of data
  // that was still buffered.
  bWritten = std::fclose(file) == 0 && bWritten;
  // After a failed write the rename is not tried, so an earlier file at hostPath keeps its
  // contents; either failure removes the temporary file.
  if (!bWritten || std::rename(temporary.c_str(), hostPath) != 0) {
    log_me("host control: ais: cannot write %s", hostPath);
    std::remove(temporary.c_str());
    return FALSE;
  }
  return TRUE;
}

void AIS_CTL_vStart(void) { HOSTCTL_vRegisterVerb("ais", s_bVerb); }
