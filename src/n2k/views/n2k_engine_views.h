// The NMEA 2000 engine views: two engines (layer 158) with a port and a starboard
// tachometer and two lamps, and one engine (layer 157) with one tachometer and one lamp; both
// with two side bars, two small dials, a compass card and text windows.
#pragma once

#include "n2k/views/n2k_digital_gauge.h"
#include "n2k/views/n2k_digital_wnd.h"
#include "n2k/views/n2k_view.h"

// What the lamps showed in the last frame, for the view tool and the tests.
typedef void (*N2K_LAMP_OBSERVER)(const char* pWhich, BOOLEAN bOn);
void N2K_ENGINE_vSetLampObserver(N2K_LAMP_OBSERVER pfn);

// TRUE (and bPercent TRUE) for the percentage ids 46 to 50 and 160.
BOOLEAN N2K_ENGINE_bIsDataTypePercent(DATA_ID type, BOOLEAN& bPercent);

class CVorloNMEA2KEngineView : public virtual CView {
 public:
  explicit CVorloNMEA2KEngineView(U32 ID);
  ~CVorloNMEA2KEngineView() override = default;
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  void UpdateDataSource(void) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override;
  void DrawStaticPart(void);
  void InitializeDataSource(U32 u32DataSlotCount);
  BOOLEAN bIsDataTypePercent(DATA_ID type, BOOLEAN& bPercent) { return N2K_ENGINE_bIsDataTypePercent(type, bPercent); }

  CDigitalWnd m_DigitalWnd;
  CDigitalGauge m_DigitalGauge;
  BOOLEAN bNeedDrawStaticPart;
};

class CVorloNMEA2KOneEngineView : public virtual CView {
 public:
  explicit CVorloNMEA2KOneEngineView(U32 ID);
  ~CVorloNMEA2KOneEngineView() override = default;
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  void UpdateDataSource(void) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override;
  void DrawStaticPart(void);
  void InitializeDataSource(U32 u32DataSlotCount);
  BOOLEAN bIsDataTypePercent(DATA_ID type, BOOLEAN& bPercent) { return N2K_ENGINE_bIsDataTypePercent(type, bPercent); }

  CDigitalWnd m_DigitalWnd;
  CDigitalGauge m_DigitalGauge;
  BOOLEAN bNeedDrawStaticPart;
};
