// The data sources of the NMEA 2000 views: the data id shown in each of a view's slots, the
// current value of a slot from the latest-value store, and the fuel values no device sends
// (time and distance to empty, fuel economy), computed from the fuel totals. The statics hold
// the user offsets (n2k_data_offset). A singleton serves callers without a view. View task
// only, but for the offsets, which the intake reads.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_object.h"

class CDataSource : public CObject {
 public:
  static constexpr U32 MAX_SOURCE_SLOT_CNT = 18;
  static constexpr U32 MAX_SOURCE_INFO_LEN = 64;
  static constexpr U32 INVALID_VALUE = N2K_INVALID_VALUE;

  CDataSource();
  ~CDataSource() override = default;
  static CDataSource* pGetInstance(void);

  // TRUE when index < 18 and the id is 1 to 332: the slot takes the id.
  virtual BOOLEAN SetSource(DATA_ID dataid, U32 index);
  // The same, and the id is written to the slot item fcid (its choice saved).
  BOOLEAN SetSource(DATA_ID dataid, U32 index, FOURCHARID fcid);
  BOOLEAN SetSource(const char* pName, const char* pUnit, U32 datasource, U32 index, DATA_ID dataid);
  // The value of a slot (computed fuel values, else the store's, else 0xFFFFFFFF); the
  // result cell is shared: copy it before the next call.
  DB_DATA_TYPE& GetData(U32 index);
  DB_DATA_TYPE& GetData1(U32 dataId);
  DATA_ID GetDataID(FOURCHARID fcid);
  DB_TEXT_TABLE GetName(U32 id);
  DB_TEXT_TABLE GetUnit(U32 id);

  U32 m_u32SourceCnt;
  DATA_ID m_DataId[MAX_SOURCE_SLOT_CNT];

  // --- the user offsets (n2k_data_offset) -----------------------------------------------
  // Offsets in internal units, by data id. The intake reads them while the view task writes
  // them: each is one 32-bit store, made through fOffset and SetOffset only.
  static float s_Offset[N2K_DATA_ID_COUNT];
  // Loads the offsets from their items, and gives the items with a declared type their type.
  static BOOLEAN Init(void);
  // Sets the offset of every data id of the 0-terminated list; the one-argument form sets 0.
  static BOOLEAN SetOffset(const U32* pDataID, float fOffset);
  static BOOLEAN SetOffset(const U32* pDataID);
  static float fOffset(U32 u32DataId);

 private:
  static CDataSource* m_pInstance;
  static DB_DATA_TYPE s_Computed;
  static DB_DATA_TYPE s_Stored;
};
