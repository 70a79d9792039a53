// The NMEA 2000 gauge view (layer 156): four dials, two compass cards, two bars at the screen
// edges and a strip of six data boxes along the bottom.
#pragma once

#include "n2k/views/n2k_digital_gauge.h"
#include "n2k/views/n2k_digital_wnd.h"
#include "n2k/views/n2k_view.h"

class CVorloNMEA2KGaugeView : public virtual CView {
 public:
  explicit CVorloNMEA2KGaugeView(U32 ID);
  ~CVorloNMEA2KGaugeView() override = default;
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  void UpdateDataSource(void) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override;
  void DrawStaticPart(void);
  void InitializeDataSource(U32 u32DataSlotCount);

  CDigitalWnd m_DigitalWnd;
  CDigitalGauge m_DigitalGauge;
  BOOLEAN bNeedDrawStaticPart;
};
