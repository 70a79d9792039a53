/*
 * Assigns data ids to numbered slots and delivers the present value of a slot. Fuel figures are
 * worked out from database totals where possible; for the rest, or when a total is missing,
 * GetData falls through to GetData1, which asks the data manager and drops timed-out values. Both
 * return references to shared static storage, so a caller must copy the result before the next
 * call.
 */
#include "n2k/views/n2k_data_source.h"

#include <cmath>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "n2k/n2k_data_mgr.h"

// --- CObject: zero-filled blocks of the pools ------------------------------------------------
void* CObject::operator new(std::size_t size) {
  void* p = H_MEMORY_pvMalloc(static_cast<U32>(size));
  // Objects start zeroed, so members that a constructor does not set read as 0.
  std::memset(p, 0, size);
  return p;
}
void CObject::operator delete(void* p) {
  if (p != nullptr) H_MEMORY_vFree(p);
}
void* CObject::operator new[](std::size_t size) { return operator new(size); }
void CObject::operator delete[](void* p) { operator delete(p); }

CDataSource* CDataSource::m_pInstance = nullptr;
DB_DATA_TYPE CDataSource::s_Computed;
DB_DATA_TYPE CDataSource::s_Stored;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE s_None = U_WSTRING_ENGLISH_TEXTS("None");

// Missing and invalid items read as 0, which the calculations in GetData treat as unknown.
float s_fItem(const char (&id)[5]) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) || !bValid) return 0.0f;
  return f;
}

// A computed time or distance counts only when it is a finite number not below 0.
BOOLEAN s_bUsable(double d) { return (std::isfinite(d) && d >= 0.0) ? TRUE : FALSE; }

}  // namespace

CDataSource::CDataSource() : m_u32SourceCnt(0) {
  for (DATA_ID& id : m_DataId) id = DI_NULL;
}

CDataSource* CDataSource::pGetInstance(void) {
  if (m_pInstance == nullptr) m_pInstance = new CDataSource();
  return m_pInstance;
}

// The count is the highest slot set so far plus one, gaps included: setting only slot 3 makes it
// 4.
BOOLEAN CDataSource::SetSource(DATA_ID dataid, U32 index) {
  if (index >= MAX_SOURCE_SLOT_CNT || dataid < 1 || dataid > 332) return FALSE;
  m_DataId[index] = dataid;
  if (m_u32SourceCnt < index + 1) m_u32SourceCnt = index + 1;
  return TRUE;
}

// The choice is written to the database only after slot and id have been accepted.
BOOLEAN CDataSource::SetSource(DATA_ID dataid, U32 index, FOURCHARID fcid) {
  if (!CDataSource::SetSource(dataid, index)) return FALSE;
  H_DATABASE_bUpdateValueU32(fcid, dataid, P_NORMAL);
  return TRUE;
}

BOOLEAN CDataSource::SetSource(const char*, const char*, U32, U32 index, DATA_ID dataid) {
  if (index > MAX_SOURCE_SLOT_CNT - 1) return FALSE;
  m_DataId[index] = dataid;
  return TRUE;
}

DB_DATA_TYPE& CDataSource::GetData(U32 index) {
  // A slot out of range acts like an empty one and ends as INVALID_VALUE.
  DATA_ID d = index < MAX_SOURCE_SLOT_CNT ? m_DataId[index] : DI_NULL;
  s_Computed = DB_VALUE_U32(INVALID_VALUE);
  switch (d) {
    case DI_TOTAL_FUEL_LEVEL:
    case DI_TOTAL_FUEL_CAPACITY:
      // A placeholder: the dictionary's conversion takes the real value from the totals.
      if (s_fItem("FCTC") > 0.1f) s_Computed = DB_VALUE_FLOAT(0.0f);
      return s_Computed;
    case DI_TRIP_FUEL_USED: {
      U32 u = 0;
      BOOLEAN bValid = FALSE;
      // Only signals that trip fuel exists; vHandleVolumeFuncV fetches the real amount.
      if (H_DATABASE_bFetchU32(FCID("SFUT"), &u, &bValid, nullptr) && bValid && u != 0) {
        s_Computed = DB_VALUE_FLOAT(0.0f);
      }
      return s_Computed;
    }
    case DI_TIME_TO_EMPTY: {
      // Capacity times level over hourly use: 200 litres, half full, at 40 per hour last 2.5
      // hours, or 9000 seconds.
      double frac = s_fItem("FCTF"), cap = s_fItem("FCTC"), rate = s_fItem("FCFR");
      if (rate != 0.0) {
        double t = cap * frac / rate * 3600.0;
        if (s_bUsable(t)) {
          // Whole seconds as an unsigned integer, the form a device's time to empty is kept in.
          double whole = std::floor(t > 4294967295.0 ? 4294967295.0 : t);
          s_Computed = DB_VALUE_U32(static_cast<U32>(whole));
          return s_Computed;
        }
      }
      break;
    }
    case DI_DISTANCE_TO_EMPTY: {
      double frac = s_fItem("FCTF"), cap = s_fItem("FCTC"), rate = s_fItem("FCFR"), sog = s_fItem("ISOG");
      if (rate != 0.0 && sog != 0.0) {
        // The factor 3.6 turns metres per second into km/h: 5 m/s is 18 km/h, which over 2.5 hours
        // gives 45 km.
        double dist = sog * 3.6 * (cap * frac / rate);
        // The upper limit keeps the cast within the range of a float.
        if (s_bUsable(dist) && dist <= 3.4e38) {
          s_Computed = DB_VALUE_FLOAT(static_cast<float>(dist));
          return s_Computed;
        }
      }
      break;
    }
    case DI_FUEL_ECONOMY_MPG: {
      double rate = s_fItem("FCFR"), sog = s_fItem("ISOG");
      // A speed of 0 is accepted and gives an economy of 0; only a missing fuel rate falls back to
      // the device value.
      if (rate != 0.0) {
        double econ = sog * 3.6 / rate;
        if (s_bUsable(econ) && econ <= 3.4e38) {
          s_Computed = DB_VALUE_FLOAT(static_cast<float>(econ));
          return s_Computed;
        }
      }
      break;
    }
    default:
      break;
  }
  return GetData1(d);
}

// An empty id, a failed fetch and a value past its timeout all give INVALID_VALUE, which the
// dictionary's bGetValue rejects.
DB_DATA_TYPE& CDataSource::GetData1(U32 dataId) {
  s_Stored = DB_VALUE_U32(INVALID_VALUE);
  DB_DATA_TYPE v = DB_VALUE_U32(INVALID_VALUE);
  U32 stamp = 0;
  if (dataId != DI_NULL && DataMgr_bGetData(dataId, &v, &stamp) && !bIsDataTimeOut(stamp)) s_Stored = v;
  return s_Stored;
}

DATA_ID CDataSource::GetDataID(FOURCHARID) { return DI_NULL; }
DB_TEXT_TABLE CDataSource::GetName(U32) { return s_None; }
DB_TEXT_TABLE CDataSource::GetUnit(U32) { return s_None; }
