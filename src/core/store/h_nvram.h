// The settings files in the root folder: "nvr_entries.dat" holds one 32-bit value per stored
// setting at the slot of its id, "nvr_statbit.dat" the bit map of the slots that hold a value,
// "sonar.dat" and "personal.dat" two opaque blocks. Every number in them is little-endian.
// This is the file layer; the NVRAM task decides when to load and save.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

enum NVRAM_FILENAMES_ED : U32 {
  nfSONAR_DATA = 0,
  nfPERSONAL_DATA = 1,
  nfFCID_STATBIT = 2,
  nfFCID_ENTRIES = 3,
  nfFILE_COUNT = 4,
};

enum NVR_STATE : U32 {
  STATE_ACTIVE = 1,
  STATE_HARDWARE_FAILURE = 2,
  STATE_VIRGIN = 3,
};

// An id with its value (the files keep the low 32 bits of the value).
struct NVR_ENTRY {
  FOURCHARID id;
  DB_DATA_TYPE data;
};

// The two opaque blocks, kept as little-endian 16-bit words.
constexpr U32 SONAR_DATA_WORDS = 254;
constexpr U32 PERSONALIZATION_DATA_WORDS = 126;
struct SONAR_DATA_BLOCK {
  U16 au16Data[SONAR_DATA_WORDS];
};
struct PERSONALIZATION_DATA_BLOCK {
  U16 au16Data[PERSONALIZATION_DATA_WORDS];
};
static_assert(sizeof(SONAR_DATA_BLOCK) == 508, "sonar.dat holds 508 bytes");
static_assert(sizeof(PERSONALIZATION_DATA_BLOCK) == 252, "personal.dat holds 252 bytes");

// Slots: "S" and three characters of 0-9/A-Z in base 36, then three fixed ids.
constexpr U32 NVR_S_SLOTS = 46656;
constexpr U32 NVR_SLOT_NVER = 46656;
constexpr U32 NVR_SLOT_CREV = 46657;
constexpr U32 NVR_SLOT_FFST = 46658;
constexpr U32 NVR_STATBIT_WORDS = 1459;
constexpr U32 NVR_STATBIT_BYTES = 4 * NVR_STATBIT_WORDS;
static_assert(NVR_STATBIT_BYTES == 5836);
static_assert(NVR_SLOT_NVER / 32 == NVR_STATBIT_WORDS - 1 && NVR_SLOT_NVER % 32 == 0);

// The settings file version held in "NVER".
constexpr U32 NVR_VERSION = 0xFFFFFFF8;

// The unit header: ids the NVRAM task writes the moment they change. Entries holding
// NVR_HEADER_END are unused.
constexpr U32 NVR_HEADER_ENTRIES = 20;
constexpr FOURCHARID NVR_HEADER_END = 0xFFFFFFF0;
FOURCHARID H_NVRAM_u32HeaderId(U32 index);

// The confirmation codes every caller of H_NVRAM_bScratchNVR passes.
constexpr U32 H_NVRAM_SCRATCH_CODE1 = 0x53435241;
constexpr U32 H_NVRAM_SCRATCH_CODE2 = 0x54434821;

// Creates the root and "/tmp/tolvin" (existing ones are fine). STATE_HARDWARE_FAILURE when the
// root is not a directory, STATE_VIRGIN when "nvr_statbit.dat" is missing or empty.
NVR_STATE H_NVRAM_eInit(void);

// The slot of an id, -1 for an id that has none. Only "S" followed by three of 0-9/A-Z,
// "NVER", "CREV" and "FFST" have slots.
S32 H_NVRAM_s32Slot(FOURCHARID id);

// Writes the low 32 bits of entry.data into the id's slot and sets its bit. FALSE (with a log
// line) for an id without a slot, and when a file cannot be opened or written; a failed bit
// write leaves the bit as it was, so the next save tries again.
BOOLEAN H_NVRAM_bWriteFCID(NVR_ENTRY entry);
// Reads the stored value of entry->id. FALSE, with id and value 0xFFFFFFFF, when the id has no
// slot, its bit is clear or the value cannot be read.
BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* entry);
// Reads slot into entry->data when its bit is set and the file holds it.
BOOLEAN H_NVRAM_bGetItemByNumber(U32 slot, NVR_ENTRY* entry);
// Header entry 0..19 by its id; FALSE for an unused entry (id 0xFFFFFFFF) and above 19.
BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 index, NVR_ENTRY* entry);
// Enumerate the stored "S" slots and the fixed slots ("NVER", "CREV", "FFST", then id
// 0xFFFFFFFF for later bits of that word): index 0 starts anew, each call gives the next
// stored slot whose value the file holds; FALSE at the end.
BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* entry);
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* entry);
// Makes the entry writes durable (fsync of both files).
void H_NVRAM_vFlashWriteBack(void);
// Deletes the four files when both codes match. While the NVRAM task serves, a request from
// another thread is handed to the NVRAM task and runs there (its result is returned).
BOOLEAN H_NVRAM_bScratchNVR(U32 code1, U32 code2);

// The two blocks: all bytes from offset 0, then fsync. FALSE unless all bytes moved and the
// sync succeeded; a short file fills only the words it holds.
BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block);
// Raw bytes of any of the four files from offset 0 (the bit map follows "nvr_statbit.dat").
BOOLEAN H_NVRAM_bReadBlock(NVRAM_FILENAMES_ED file, void* data, U32 size);
BOOLEAN H_NVRAM_bWriteBlock(NVRAM_FILENAMES_ED file, const void* data, U32 size);

// Copies the stored value of id into the data store at priority 2, if there is one.
void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID id);

// The NVRAM task registers how a scratch requested on another thread reaches it (null: the
// scratch runs on the caller's thread).
void H_NVRAM_vSetScratchHandOver(BOOLEAN (*pfnHandOver)(void));

// Test and fuzz seams: closes the files and forgets the bit map (the next access opens them
// again); an observer told of every id written.
void H_NVRAM_vCloseFiles(void);
void H_NVRAM_vSetWriteObserver(void (*pfnObserver)(FOURCHARID id));
