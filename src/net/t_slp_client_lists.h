// The network-source lists from the service directory: after every discovery cycle the entries
// that appeared are added to the Ethernet task's source lists (sonar, GPS, temperature) and
// those that vanished are removed; peers sharing navigation get registration messages. Runs
// in the SLP client task only.
#pragma once

#include "base/types.h"
#include "core/net/u_service_directory.h"

// A column reader: one attribute list to a number.
typedef U32 (*ATTR_GET_FUNCTION)(const char* pcEntry);

// "transducer"; 10 becomes 26 when "transducer-beams" meets this model's beams in 0x6000.
U32 T_SLP_CLIENT_vGetSonarTransducerId(const char* pcEntry);
// "transducer-beams" AND this model's supported beams.
U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(const char* pcEntry);
U32 T_SLP_CLIENT_vGetGPSType(const char* pcEntry);
// The fix indicator (0 no fix, 1 fix, 2 enhanced) of the fix type a sender publishes
// (1 none; 2, 3, 5 fix; 4 enhanced; anything else none).
U32 T_SLP_CLIENT_vGetGPSFix(const char* pcEntry);
U32 T_SLP_CLIENT_vGetTemperatureSource(const char* pcEntry);
U32 T_SLP_CLIENT_vGetZero(const char* pcEntry);

// The eleven lists, then navigation sharing.
void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType* pDirectory, BOOLEAN bAdded);
void T_SLP_CLIENT_vUpdateGenericMenu(U32 eKind, ServiceDirectoryType* pDirectory, BOOLEAN bAdded,
                                     const char* pcService, const char* pcInstance, U32 u32Instance,
                                     ATTR_GET_FUNCTION pfCol3, ATTR_GET_FUNCTION pfCol4);
void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType* pDirectory, BOOLEAN bAdded);
// The eleven lists again from every source the global directory holds, for the Ethernet task
// after it emptied them (a factory reset): the cycles add only what appears, so sources found
// before would otherwise stay out of the lists until they leave and come back. The directory is
// copied under its lock and the lists filled from the copy; navigation sharing is left alone.
// Any thread.
void T_SLP_CLIENT_vReenterDirectorySources(void);
