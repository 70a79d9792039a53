// The sonar front end and the analogue inputs on the host. "/dev/sonar0" is a simulated front
// end: a write of exactly 117 bytes is a transmit command (other sizes: EINVAL); each read is
// one ping of the last command, built from a scene (depth, bottom hardness, speed of sound,
// noise, fish, the boat's travel over a sloping bottom, objects beside the track, transducer
// on or off) as the beam each channel serves sees it from its own direction, and returned as min(asked, made) bytes of the receive
// block. "/dev/ainput0".."2" read the analogue inputs, 2 bytes (a native-order U16) per read.
// The scene comes from the file named by TOLVIN_SONAR_SCENE and from host-control lines
// "sonar ..."; what happens is appended to $TOLVIN_BOARD/host/sonar.log.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "base/types.h"

// Claims the four devices, registers the "sonar" verb, reads the settings (TOLVIN_NO_SONAR,
// TOLVIN_NO_AIN, TOLVIN_SONAR_PACE) and loads the scene of TOLVIN_SONAR_SCENE. Once.
void SONAR_DEV_vStart(void);

// One scene line, the words that follow the verb "sonar" ("depth 8.5", "fish 3 2", …).
// FALSE (logged "host control: sonar ...") when it was refused.
BOOLEAN SONAR_DEV_bSceneLine(const char* line);
// Every line of text as a scene; turns the transducer on unless a line says off. FALSE when
// any line was refused (the others still apply).
BOOLEAN SONAR_DEV_bSceneFromString(const char* text);
// The lines of a host file as a scene. A file that cannot be read (or is larger than 1 MiB) is
// logged and changes nothing (FALSE).
BOOLEAN SONAR_DEV_bSceneFromFile(const char* hostPath);

// The device's transfers as the unit's descriptors see them.
ssize_t SONAR_DEV_sWriteCommand(const void* buffer, size_t count);
ssize_t SONAR_DEV_sReadPing(void* buffer, size_t count);

// Test switches: a fault for the next count pings ("txfail", "short", "zero", "garbage",
// "none"); pacing in real time or none; the power-on device (default scene with the
// transducer off, no command, ping 0, no fault; settings read again).
BOOLEAN SONAR_DEV_bSetFault(const char* name, U32 count);
void SONAR_DEV_vSetRealtime(BOOLEAN bRealtime);
void SONAR_DEV_vReset(void);
// A receive block the next read returns (min(asked, size) bytes) in place of a simulated ping;
// blocks pushed are returned in order, one per read.
void SONAR_DEV_vPushBlock(const U8* pau8Block, size_t size);
// The clock the boat's travel runs on, microseconds (null: the monotonic clock); the distance
// travelled so far is kept. Tests hold the scene's time still with it.
void SONAR_DEV_vSetClock(U64 (*pfMicroseconds)(void));
// Reads of the analogue inputs since the last reset, and pings made.
U32 SONAR_DEV_u32AinReads(void);
U32 SONAR_DEV_u32Pings(void);
