// The simulator's built-in survey track (see the header).
#include "livemap/u_sim_track.h"

namespace {

constexpr int TRACK_RECORDS = 1216;

const double s_track[TRACK_RECORDS][3] = {
#include "livemap/u_sim_track_data.inc"
};

double m_SData[TRACK_RECORDS][3];
int m_nNextToRead = 0;
int m_nCount = TRACK_RECORDS - 1;

}  // namespace

void vInitTestData(void) {
  for (int i = 0; i < TRACK_RECORDS; ++i) {
    for (int k = 0; k < 3; ++k) m_SData[i][k] = s_track[i][k];
  }
  m_nNextToRead = 0;
  m_nCount = TRACK_RECORDS - 1;
}

double GetLat(void) {
  return m_SData[m_nNextToRead][0];
}

double GetLong(void) {
  return m_SData[m_nNextToRead][1];
}

double GetDpt(void) {
  double depth = m_SData[m_nNextToRead][2];
  if (++m_nNextToRead > m_nCount) m_nNextToRead = 0;
  return depth;
}

int GetTestDataCount(void) {
  return m_nCount;
}
