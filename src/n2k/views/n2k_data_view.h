// The NMEA 2000 data view (layer 159): eighteen value windows, six large and twelve small,
// each with its title, its unit behind a thin spacer bar, and its value. It keeps its own copy
// of every slot's name and unit and follows the unit the dictionary last converted into.
#pragma once

#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_digital_wnd.h"
#include "n2k/views/n2k_view.h"

class CVorloNMEA2KDataView : public virtual CView {
 public:
  explicit CVorloNMEA2KDataView(U32 ID);
  ~CVorloNMEA2KDataView() override = default;
  void Draw(BITMAP* pBitmap, int x, int y) override;
  void UpdateDataSource(void) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override {}
  BOOLEAN bSetupSrcFixBuf(U32 u32Cnt);
  void InitializeDataSource(U32 u32DataSlotCount);

  CDigitalWnd m_DigitalWnd;
  char s_TitleArray[18][N2K_TEXT_SIZE];
  char s_UnitArray[18][N2K_TEXT_SIZE];
  BOOLEAN bNeedDrawStaticPart;
};
