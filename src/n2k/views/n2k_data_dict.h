// The NMEA 2000 data dictionary: for the 50 data ids the views and readouts show, the name and
// unit texts, the data type, the gauge scale, the display unit and the views it may appear in;
// the conversion of a stored value (internal units) into the display unit the user chose, its
// unit text, and the gauge ranges that follow a unit setting. View task only; no lock.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_map.h"

// Texts the views copy names and units into: 64 bytes, in both text forms.
constexpr U32 N2K_TEXT_SIZE = 64;

struct DATA_SOURCE_PROPERTY {
  DATA_ID DataId;
  DATA_TYPE DataType;
  DB_TEXT_TABLE pName;
  DB_TEXT_TABLE pUnit;  // null: none
  S32 s32DefaultMax;
  S32 s32DefaultMin;
  U32 u32MajorMark;
  U32 u32MinorMark;
  U32 UnitType;
  U32 fRatio;
  U64 u64CMervoTemplateViewMask;
  U64 u64CBrindoTemplateViewMask;
  U64 u64CVorloTemplateViewMask;
  U64 u64TORVA10TemplateViewMask;
  U64 u64TORVA12TemplateViewMask;
};
constexpr U32 N2K_PROPERTY_ROWS = 50;
extern const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_PROPERTY_ROWS];

struct T_GAUGE_RANGE {
  float minV;
  float maxV;
  int unit;
  DATA_ID dataId;
};
constexpr U32 N2K_GAUGE_RANGE_ROWS = 48;
extern const T_GAUGE_RANGE sGaugeRange[N2K_GAUGE_RANGE_ROWS];
// The first row for both id and unit, its limits truncated; FALSE when none matches.
BOOLEAN bGetRange(U32 dataId, U32 unit, S32* pMin, S32* pMax);

class CNMEA2kDataInfo {
 public:
  explicit CNMEA2kDataInfo(const DATA_SOURCE_PROPERTY& row);
  DATA_ID m_DataId;
  DATA_TYPE m_DataType;
  DB_TEXT_TABLE m_pName;
  DB_TEXT_TABLE m_pUnit;
  S32 m_s32DefaultMax;
  S32 m_s32DefaultMin;
  U32 m_u32MajorMark;
  U32 m_u32MinorMark;
  U32 m_UnitType;
  float m_fRatio;
  U64 m_u64TemplateViewMask;
  U32 m_u32TemplateViewShift;
};

class CNMEA2kData;
typedef void (*N2K_UNIT_FUNC_V)(CNMEA2kData*, U32 dataId, float* pValue);
typedef void (*N2K_UNIT_FUNC_U)(CNMEA2kData*, U32 dataId, char* pText);

class CNMEA2kData {
 public:
  static CNMEA2kData* pGetInstance(void);
  // Drops the singleton (tools and tests start again from an empty dictionary).
  static void vReleaseInstance(void);
  virtual ~CNMEA2kData();

  void vInitiaze(void);
  BOOLEAN bEraseData(U32 dataId);
  BOOLEAN bGetName(U32 dataId, char* pChar);
  BOOLEAN bGetUnit(U32 dataId, char* pChar);
  BOOLEAN bGetMax(U32 dataId, S32* p);
  BOOLEAN bGetMin(U32 dataId, S32* p);
  BOOLEAN bGetDataType(U32 dataId, U32* p);
  BOOLEAN bGetMajorMarkNum(U32 dataId, U32* p);
  BOOLEAN bGetMinorMarkNum(U32 dataId, U32* p);
  BOOLEAN bGetValue(U32 dataId, float* pFloat);
  BOOLEAN bGetValue(U32 dataId, const DB_DATA_TYPE& DataType, float* pFloat);
  BOOLEAN bGetValue(U32 dataId, DB_DATA_TYPE* pData);
  BOOLEAN bGetViewMaskValue(U32 dataId, U64* pU64);
  BOOLEAN bGetViewMask(U32 u32View, U32* pU32);
  BOOLEAN bGetViewShift(U32 u32View, U32* pU32);
  void vHandleUnitChanged(U32 u32DataType, U32 u32UnitType);
  // The info of an id, null when it has none.
  CNMEA2kDataInfo* pInfo(U32 dataId) const;

  static UNIT_TYPE m_CurrentUnit[N2K_DATA_ID_COUNT];

  map<CNMEA2kDataInfo*> m_DataMap;
  map<N2K_UNIT_FUNC_V> m_pUnitFuncV;
  map<N2K_UNIT_FUNC_U> m_pUnitFuncU;

 private:
  CNMEA2kData() = default;
  static CNMEA2kData* m_pInstance;
};
