// The NVRAM task ("NVRTASK", task 14, mailbox M_NVRAM, item "TNVR"): owns the settings files.
// At start it checks the storage, handles a change of the file version, loads every stored
// setting into the data store and subscribes to the unit header items; afterwards it writes
// header items the moment they change and saves all other changed settings in batches (on
// SEMA_NVRAM_UPDATE, every 600,000 ms and on CMD_ID_SHUTDOWN). It also reads and writes the
// sonar and owner blocks for other tasks. The entry is T_NVRAM_vMain (gen/task_entries.h).
#pragma once

#include "core/store/h_database.h"
#include "core/store/h_nvram.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "base/types.h"

// CMD_ID_WRITE_TO_HEADER and CMD_ID_WRITE_TO_NVR.
struct MSG_NVRAM_WRITE_TO_HEADER {
  GENERIC_MESSAGE Header;
  FOURCHARID id;
};
struct MSG_NVRAM_WRITE_TO_NVR {
  GENERIC_MESSAGE Header;
  FOURCHARID id;
};

// CMD_ID_READ_SONAR_DATA and CMD_ID_WRITE_SONAR_DATA: the sender passes a semaphore and reads
// bSuccess after the acknowledgement.
struct MSG_READ_SONAR_DATA {
  GENERIC_MESSAGE Header;
  SONAR_DATA_BLOCK* pSonarData;
  BOOLEAN bSuccess;
};
typedef MSG_READ_SONAR_DATA MSG_WRITE_SONAR_DATA;

// CMD_ID_READ_PERSONALIZED and CMD_ID_WRITE_PERSONALIZED.
struct MSG_READ_PERSONALIZED {
  GENERIC_MESSAGE Header;
  PERSONALIZATION_DATA_BLOCK* pPersonData;
  BOOLEAN bSuccess;
};
typedef MSG_READ_PERSONALIZED MSG_WRITE_PERSONALIZED;

// The save period of the batch save timer.
constexpr U32 T_NVRAM_SAVE_PERIOD_MS = 600000;

// The index 0..19 of a unit header id, 0xFFFFFFFF for any other id.
U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id);

// Saves every changed "F" and "S" setting that has a place in the files, then syncs. Saves
// nothing when "CCST" cannot be read or after another task had the files erased; in the
// burn-in and point-of-sale run states only the save-always ids.
void T_NVRAM_vHandleDataSave(void);

// Diagnostics: the batch save timer (null until armed), whether saving stopped because
// another task had the files erased, and how many batch saves have ended (saving or not).
TIMER_INFO* T_NVRAM_pSaveTimer(void);
BOOLEAN T_NVRAM_bSavingStopped(void);
U32 T_NVRAM_u32SavesDone(void);

// Checks the settings storage at start (and after the in-line test's erase): a storage
// failure or a storage without a version entry is fatal; other versions are erased keeping
// "SMDL" and "SCFO"; sets "CNVR".
void T_NVRAM_vInitHardware(void);
