/*
 * Keeps the table of calls between the NMEA task's parts and the function used for its pauses. A
 * table passed in is merged with the real functions, so callers reach every entry without a null
 * test. The merge writes entry by entry without a lock, so install a table while no other thread
 * calls through it; the pause function is atomic and can change at any time.
 */
#include "instruments/nmea/t_nmea_seams.h"

#include <atomic>

#include "core/service/l_clock.h"

namespace {

const T_NMEA_SEAMS s_realSeams = {
    T_NMEA_vParseSentence,
    T_NMEA_vHandleTimer,
    T_NMEA_vGPSDetected,
    T_NMEA_vChangeBaudRate,
    T_NMEA_vInitializeGPS,
    T_NMEA_vSetupSentences,
    T_NMEA_vSetupUBloxSentences,
    T_NMEA_vTransmitUBloxInitialization,
    T_NMEA_vTransmitNavmanInitialization,
    T_NMEA_vHandleCompassCommand,
    T_NMEA_vHandleTransmit,
    T_NMEA_SetupNetworkInterface,
    T_NMEA_bSendToNetworkDestinations,
    T_NMEA_vHandleNetworkMessage,
    T_NMEA_vUnregisterForNetworkData,
    T_NMEA_bDestinationWantsDiag,
};

T_NMEA_SEAMS s_merged = s_realSeams;
std::atomic<void (*)(U32)> s_pfnSleep{L_CLOCK_Sleep};

template <typename T>
void s_vKeepOrReplace(T& target, T given, T real) {
  target = given != nullptr ? given : real;
}

}  // namespace

void T_NMEA_vSetSeams(const T_NMEA_SEAMS* pSeams) {
  if (pSeams == nullptr) {
    s_merged = s_realSeams;
    return;
  }
// The fallback is the real function, not the one installed before. A field added to T_NMEA_SEAMS
// needs its own line here, or it keeps the previous table's entry.
#define KEEP(name) s_vKeepOrReplace(s_merged.name, pSeams->name, s_realSeams.name)
  KEEP(T_NMEA_vParseSentence);
  KEEP(T_NMEA_vHandleTimer);
  KEEP(T_NMEA_vGPSDetected);
  KEEP(T_NMEA_vChangeBaudRate);
  KEEP(T_NMEA_vInitializeGPS);
  KEEP(T_NMEA_vSetupSentences);
  KEEP(T_NMEA_vSetupUBloxSentences);
  KEEP(T_NMEA_vTransmitUBloxInitialization);
  KEEP(T_NMEA_vTransmitNavmanInitialization);
  KEEP(T_NMEA_vHandleCompassCommand);
  KEEP(T_NMEA_vHandleTransmit);
  KEEP(T_NMEA_SetupNetworkInterface);
  KEEP(T_NMEA_bSendToNetworkDestinations);
  KEEP(T_NMEA_vHandleNetworkMessage);
  KEEP(T_NMEA_vUnregisterForNetworkData);
  KEEP(T_NMEA_bDestinationWantsDiag);
#undef KEEP
}

const T_NMEA_SEAMS& T_NMEA_Seams(void) { return s_merged; }

void T_NMEA_vSetSleep(void (*pfnSleep)(U32 u32Ticks)) { s_pfnSleep.store(pfnSleep != nullptr ? pfnSleep : L_CLOCK_Sleep); }
void T_NMEA_vSleep(U32 u32Ticks) { s_pfnSleep.load()(u32Ticks); }
