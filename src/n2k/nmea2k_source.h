// The NMEA 2000 sources: for each data category the devices seen so far (newest first, the
// "None" entry last), which of them feeds display instance 1 and, for engines and tanks,
// instance 2; the silence watch of the selected sources; the gateway and data liveness; and the
// choice of the NMEA 2000 GPS. The lists sit under RES_NMEASRC_MGR (mutex 95), read-only
// queries included. A list holds at most 64 entries, "None" included.
#pragma once

#include "base/types.h"
#include "n2k/n2k_types.h"

constexpr U32 N2K_SOURCES_PER_CATEGORY = 64;
constexpr U32 N2K_SOURCE_COUNT_CATEGORIES = 13;
// The text of the entry that switches an instance off.
constexpr char N2K_NONE_SOURCE_TEXT[] = "WYQ\nNone";
// Silence after which a selected source is reported lost, and the window in which it is
// cleared again.
constexpr U32 N2K_SOURCE_LOST_MS = 60000;
constexpr U32 N2K_SOURCE_BACK_MS = 10000;
constexpr U32 N2K_DATA_VALID_MS = 5000;
// How often a position record asks whether the Ethernet task still lists a gateway GPS.
constexpr U32 N2K_GPS_LIST_CHECK_MS = 5000;

// Sets up the 13 lists with their "None" entries (not for GPS and satellites), clears the
// chosen GPS and the lost flags, and empties the value store. TRUE.
BOOLEAN NMEA2kSource_bInit(void);
// The "None" seeding alone; FALSE before initialisation.
BOOLEAN bSaveSourceNull(void);

// The category of a data id; e_NMEA2kSourceMAX for none.
U32 u32GetSourceType(U32 dataId);
// TRUE for the ids that name the second instance of the id below them.
BOOLEAN bIsForInstance2(U32 dataId);
// The key text of a source text in a category: for engine, tank and GPS the text itself; for
// the others the text with its instance cut (copying stops at the second comma and resumes at
// the next line feed). At most 63 characters and a NUL, zero-filled to 64 bytes.
void NMEA2kSource_vKeyText(U32 eSourceType, const char* pcSourceInfo, char acKey[N2K_SOURCE_TEXT_SIZE]);

// Finds or lists the source of a record of dataId. *pu32Index gets the source's position in its
// list and *pu8Instance its selection bits (bit 0 instance 1, bit 1 instance 2). TRUE when a
// new source was listed. A full list, a null text or an id without category gives FALSE with
// *pu8Instance 0, so the record is not stored.
BOOLEAN NMEA2kSource_bSaveSource(U32 dataId, const char* pSourceInfo, U32* pu32Index, U8* pu8Instance);
// The index under which the value store keeps the values of the entry at u32Position: the
// entry's number in its list's creation order, which a newer source does not shift (its position
// does). A position beyond the list, or a data id without category, keeps its number.
U32 NMEA2kSource_u32KeyIndex(U32 eSourceType, U32 u32Position);
// Gives the instance bit (1 or 2) to the entry at u32Index; FALSE for a category above 12 or
// an index beyond the list.
BOOLEAN NMEA2kSource_bSetSelectedSource(U32 eSourceType, U8 u8Instance, U32 u32Index);
// The position of the source selected for the data id's instance; FALSE when none.
BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 dataId, U32* pu32Index);
// Position of the first entry selected for the instance; the list length when none is.
U32 NMEA2kSource_u32GetSourceIndex(U32 eSourceType, U8 u8LookforInstance);
// Copies the key texts in list order into consecutive 64-byte slots of str, at most
// u32Capacity slots; returns the position of the last entry selected for the instance, 255
// when none.
U32 NMEA2kSource_u32GetSourceInfo(U32 eSourceType, U8 u8LookforInstance, char* str, U32 u32Capacity);
U32 NMEA2kSource_u32GetSourceCount(U32 eSourceType);
U32 NMEA2kSource_u32GetEngineCount(void);
U32 NMEA2kSource_u32GetTankCount(void);
// TRUE once when the selected source of the category and instance fell silent for more than
// 60 s and its value expired; a source heard again within 10 s of a report clears its alarm.
BOOLEAN NMEA2kSource_bIsSourceLost(U32 eSourceType, U8 u8LookForInstance, U32 u32CurTime);

// TRUE for the heartbeat (id 333, value 0xaa55a55a): the gateway is connected.
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32value, const char* pCSourceInfo);
// A non-zero tick: data arrived now. 0 (the view tick): data older than 5000 ms are invalid,
// and then the gateway is disconnected when its heartbeat is older than 5000 ms too.
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32tick);
BOOLEAN NMEA2kSource_bIsSourceValid(void);
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void);

void NMEA2kSource_vRemoveAllSouceList(void);
void NMEA2kSource_vRemoveEngineSourceList(void);
void NMEA2kSource_vRemoveTankSourceList(void);
void NMEA2kSource_vDumpEngineList(void);
void NMEA2kSource_vDumpTankList(void);

// The NMEA 2000 GPS: gives the GPS entry with that text instance 1; with bSave it becomes the
// chosen GPS text.
void NMEA2kSource_vSelectNMEA2kGPS(char acText[64], BOOLEAN bSave);
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 dataId, const char* pSourceInfo);
void NMEA2kSource_vRefreshNMEA2kGPS(void);
BOOLEAN NMEA2kSource_bGPSAvailable(void);
