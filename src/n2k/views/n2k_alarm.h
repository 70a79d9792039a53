// The NMEA 2000 alarms: shallow and deep water, sea and air temperature high and low, total
// fuel and the engine status flags, watched once a second (the view manager's tick) against
// the user's thresholds and switches and raised or cleared in the alarm task. Each alarm
// remembers whether it is raised: one crossing sends one raise, one return one clear.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_map.h"
#include "n2k/views/n2k_object.h"
#include "ui/alarm/t_alarm.h"

typedef enum { LOWER = 0, GREATER = 1, EQUALER = 2 } COMPARER;

typedef const char* const ARRAY_OF_STRING_PTRS[DB_LANGUAGE_COUNT];

class CAlarmProperty : public CObject {
 public:
  CAlarmProperty(DATA_ID id, COMPARER comparer, const ARRAY_OF_STRING_PTRS* pMessage, FOURCHARID fcid,
                 FOURCHARID ufcid, float fMinValue);
  DATA_ID GetDataID(void) const { return m_DataID; }
  float GetMinValue(void) const { return m_fMinValue; }
  COMPARER GetComparer(void) const { return m_Comparer; }
  BOOLEAN GetStatus(void) const { return m_bActivated; }
  const ARRAY_OF_STRING_PTRS* GetMessage(void) const { return m_pMessage; }
  FOURCHARID GetFcid(void) const { return m_fcid; }
  FOURCHARID GetUnitFcid(void) const { return m_ufcid; }
  void SetStatus(BOOLEAN bActivated) { m_bActivated = bActivated; }

 private:
  DATA_ID m_DataID;
  COMPARER m_Comparer;
  BOOLEAN m_bActivated = FALSE;
  const ARRAY_OF_STRING_PTRS* m_pMessage;
  FOURCHARID m_fcid;
  FOURCHARID m_ufcid;
  float m_fMinValue;
};

class CAlarm : public CObject {
 public:
  static CAlarm* pGetInstance(void);
  static void vReleaseAlarmInstance(void);
  // The scan of the 13 watched data ids (missing or expired values are not evaluated).
  BOOLEAN OnTick(void);
  // Every alarm of DataId against *pData (internal units).
  void vCheckNMEA2KAlarms(DATA_ID DataId, DB_DATA_TYPE* pData);
  // A raise or clear message for a slot, leaving the remembered states as they are.
  void vAddAlarm(ALARM_PRIORITY priority, const ARRAY_OF_STRING_PTRS* pMessage);
  void vClearAlarm(ALARM_PRIORITY priority);
  // The alarm of a slot (null for none): tests and tools.
  CAlarmProperty* pGetAlarm(ALARM_PRIORITY priority);
  ~CAlarm() override;

 private:
  CAlarm();
  map<CAlarmProperty*, 80> m_Alarms;
  map<CAlarmProperty*, 80>::node* m_It = nullptr;
  static CAlarm* pInstance;
};

// The data ids the tick scans, in order.
extern const U32 u32AlarmDataIdArray[13];
