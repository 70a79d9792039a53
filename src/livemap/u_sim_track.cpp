// The simulator's built-in survey track (see the header).
#include "livemap/u_sim_track.h"

#include <mutex>

namespace {

constexpr int TRACK_RECORDS = 1216;

const double s_track[TRACK_RECORDS][3] = {
#include "livemap/u_sim_track_data.inc"
};

// The record-by-record reading keeps one read index for every caller: it is moved and read under
// this lock, so that two readers at once never take it past the last record.
std::mutex s_CursorLock;
double m_SData[TRACK_RECORDS][3];
int m_nNextToRead = 0;
int m_nCount = TRACK_RECORDS - 1;

}  // namespace

void vInitTestData(void) {
  std::lock_guard<std::mutex> lock(s_CursorLock);
  for (int i = 0; i < TRACK_RECORDS; ++i) {
    for (int k = 0; k < 3; ++k) m_SData[i][k] = s_track[i][k];
  }
  m_nNextToRead = 0;
  m_nCount = TRACK_RECORDS - 1;
}

double GetLat(void) {
  std::lock_guard<std::mutex> lock(s_CursorLock);
  return m_SData[m_nNextToRead][0];
}

double GetLong(void) {
  std::lock_guard<std::mutex> lock(s_CursorLock);
  return m_SData[m_nNextToRead][1];
}

double GetDpt(void) {
  std::lock_guard<std::mutex> lock(s_CursorLock);
  double depth = m_SData[m_nNextToRead][2];
  if (++m_nNextToRead > m_nCount) m_nNextToRead = 0;
  return depth;
}

int GetTestDataCount(void) {
  return TRACK_RECORDS - 1;
}

BOOLEAN GetTestDataRecord(int nIndex, double* pdLat, double* pdLong, double* pdDpt) {
  if (nIndex < 0 || nIndex >= TRACK_RECORDS) return FALSE;
  *pdLat = s_track[nIndex][0];
  *pdLong = s_track[nIndex][1];
  *pdDpt = s_track[nIndex][2];
  return TRUE;
}
