// The class framework of the four NMEA 2000 views: the widget base, the view base with its
// data-source slots, the view manager with the once-a-second source-loss check, and the
// template that makes a view class a drawing layer of the view task. View task only.
#pragma once

#include "base/g_types.h"
#include "base/layer_id.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "n2k/views/n2k_data_source.h"

// The millisecond clock of the tick and the source-loss check (injectable; null restores the
// free-running timer).
typedef U32 (*N2K_CLOCK)(void);
void N2K_VIEW_vSetClock(N2K_CLOCK pfnClock);
U32 N2K_VIEW_u32Now(void);

class CWnd {
 public:
  CWnd() { m_pt.x = 0; m_pt.y = 0; }
  virtual ~CWnd() = default;
  virtual void Draw(BITMAP*, int, int) {}
  POINT m_pt;
};

class CView : public CDataSource {
 public:
  explicit CView(U32 id) : m_u32DataWndCnt(0), m_u32ViewID(id) {}
  ~CView() override = default;
  virtual void Draw(BITMAP*, int, int) {}
  virtual void UpdateDataSource(void) {}
  virtual void vSetRedrawStaticPart(void) {}
  virtual void vAdjustDIRange(void) {}
  U32 m_u32DataWndCnt;
  U32 m_u32ViewID;
};

class CDisplayView : public virtual CView {
 public:
  explicit CDisplayView(U32 id) : CView(id) {}
  ~CDisplayView() override = default;
};

class CViewMgr : public CObject {
 public:
  static constexpr S32 MAX_DISPLAYVIEW_CNT = 60;
  static CViewMgr* GetInstance(void);
  // Drops the manager (tools and tests).
  static void vReleaseInstance(void);
  ~CViewMgr() override;
  BOOLEAN AddDisplayView(CView* pDisplayView);
  BOOLEAN RemoveDisplayView(CView* pDisplayView);
  virtual BOOLEAN OnTick(void);

  CView* m_DisplayViewList[MAX_DISPLAYVIEW_CNT];
  S32 m_cntDisplayView;

 private:
  CViewMgr() = default;
  static CViewMgr* s_instance;
};

// The layer banners of the views.
DB_TEXT_TABLE N2K_VIEW_SimulationBanner(void);
DB_TEXT_TABLE N2K_VIEW_PosBanner(void);

template <class VIEW>
class DisplayView : public VIEW {
 public:
  DisplayView(U32 ID, U32 FCID) : CView(ID), VIEW(ID) {
    U_VIEW_bRegisterLayer(&DisplayView<VIEW>::DrawCallback, static_cast<LAYER_ID>(ID), USED_BY_NONE, 0, FCID, TRUE,
                          nullptr, N2K_VIEW_SimulationBanner(), N2K_VIEW_PosBanner());
    CViewMgr::GetInstance()->AddDisplayView(static_cast<CView*>(this));
    s_pInstance = this;
  }
  ~DisplayView() override {
    CViewMgr::GetInstance()->RemoveDisplayView(static_cast<CView*>(this));
    U_VIEW_bUnRegisterLayer(static_cast<LAYER_ID>(this->m_u32ViewID));
    s_pInstance = nullptr;
  }
  static void DrawCallback(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (s_pInstance != nullptr) s_pInstance->Draw(pBitmap, 0, 0);
  }
  void Draw(BITMAP* pBitmap, int x, int y) override { VIEW::Draw(pBitmap, x, y); }
  static inline DisplayView<VIEW>* s_pInstance = nullptr;
};
