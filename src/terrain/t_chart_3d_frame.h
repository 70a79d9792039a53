// The 3D chart's pictures: the colour table that turns a height and a shade texel into a colour,
// and the per-pass view update of the terrain library (camera, the tile under the centre, the
// water level, the tiles around it and the order to draw them in, nearest rings first).
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "gfx/view/u_view.h"
#include "terrain/render/ts_display.h"

constexpr S32 CHART_3D_RINGS = 8;            // rings 0 to 7 of 2048 m around the camera
constexpr S32 CHART_3D_QUERY_BEHIND = 12288; // the tile query from the centre tile's midpoint
constexpr S32 CHART_3D_QUERY_AHEAD = 16384;
constexpr float CHART_3D_SCREEN_ERROR = 22.0f;

// 65536 RGB565 entries, index height x 256 + shade.
void T_CHART_3D_vBuildColorTable(void);
const U16* T_CHART_3D_pColorTable(void);

// The view update of a pass: writes nCenterTile, nWaterHeightFixed and nNumTiles.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
// The render order (nNumTiles entries of the last update) and the next index into it.
const S32* T_CHART_3D_pRenderOrder(void);
U32 T_CHART_3D_u32IterTile(void);
void T_CHART_3D_vSetIterTile(U32 u32Index);
// Forgets the centre tile of the last update (a dataset closed).
void T_CHART_3D_vForgetCentreTile(void);

// ---- Frames ------------------------------------------------------------------------------------

constexpr S32 CHART_3D_TEXTURE = 512;           // tile textures and the work maps, a side
constexpr S32 CHART_3D_MESH_VERTICES = 16384;
constexpr S32 CHART_3D_MESH_LIMIT = 12384;      // a tile mesh's vertex budget

// The task's pass state the frames and the layer read and write.
struct CHART_3D_PASS_STATE {
  BOOLEAN bRenderInProgress;  // cleared by a frame that completes the picture
  BOOLEAN b3DDataAvailable;   // a dataset covers the view and a pass was started
  BOOLEAN bGuiActivity;       // the user moves the cursor: cached tiles only
};
CHART_3D_PASS_STATE* T_CHART_3D_psPassState(void);
// Whether a pass has 3D data: set by the 3D task, read by the view task's draw (whole).
void T_CHART_3D_vSetDataAvailable(BOOLEAN bAvailable);
BOOLEAN T_CHART_3D_bDataAvailable(void);

// One frame: every tile the renderer holds from where the last frame stopped and at most one new
// tile; the perspective overlay drawn into it; then published for the layer and the overlays.
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI);
// The last frame may be shown (cleared by view, pane and card changes).
void T_CHART_3D_vSetActiveBufferValid(BOOLEAN bValid);
BOOLEAN T_CHART_3D_bActiveBufferValid(void);
// Copies of the last frame's view context and renderer context; its validity.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);

// Reads texture u32Type (1 height, 2 shade) of a tile into a 512 x 512 map of one byte a texel;
// a texture of any other size or depth counts as missing and leaves the map as it was.
void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap);
// Builds a tile's texture into the work texture: the aerial photo of its link (256 or 512 wide,
// photo overlay on) over the shade and height colouring, else the colouring alone. TRUE when
// the photo was used.
BOOLEAN T_CHART_3D_bBuildTileTexture(S32 s32Tile, BOOLEAN bPhotoOverlay);
// A tile's shade and height textures (as far as they exist) fused with the colour table into a
// 512 x 512 RGB565 image (u8pImage: 512 x 512 x 2 bytes); the work texture holds it as well.
void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage);
// The colour of the next drawing of the task's display (packed as tsDisplay_SetColor takes it).
void T_CHART_3D_vSetColor(U32 nColor);
const U16* T_CHART_3D_pWorkTexture(void);

// The layer of the bird's-eye view, and what a pane shows while no frame of it is ready.
void T_CHART_3D_vDrawRederudi(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
