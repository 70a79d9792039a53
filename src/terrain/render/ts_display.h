// The 3D chart renderer's context: viewport, model-view and projection stacks of 16.16 matrices,
// the frame matrix handed to OpenGL ES, the vertex arrays and buffers of the software paths, and
// the two 1024 x 600 RGB565 overlay buffers (front and back) that the navigation overlays draw
// on over the colour key 0x8401. One context: the 3D chart task's; it takes no lock and belongs
// to the thread that created it (the OpenGL ES context is made current there).
//
// The public header of the renderer: the context's operations (ts_display), projection and clip
// tests (ts_vertex), texture images (ts_texture), the tile texture cache (ts_tile_cache), and
// the software lines and quads (ts_lines, ts_quads).
#pragma once

#include <cstdint>

#include "base/types.h"
#include "terrain/render/ts_matrix.h"

// Error codes.
enum : U32 {
  TS_OK = 0,
  TS_ERR = 0x80000000u,
  TS_ERR_MVStackOverflow = 0x80000001u,
  TS_ERR_ProjStackOverflow = 0x80000002u,
  TS_ERR_MVStackUnderflow = 0x80000003u,
  TS_ERR_ProjStackUnderflow = 0x80000004u,
  TS_ERR_NoAvailableTextures = 0x80000005u,
};

// Matrix modes and render modes.
constexpr S32 TS_MODELVIEW = 0;
constexpr S32 TS_PROJECTION = 1;
constexpr S32 TS_TEXTURE = 2;
constexpr S32 tsRM_FULL = 0;  // vertices are 3D
constexpr S32 tsRM_FLAT = 1;  // vertices are ground points at height 0
// The vertex arrays' number type (16.16 fixed point, OpenGL ES's GL_FIXED).
constexpr S32 TS_FIXED = 0x140C;

// The overlay's colour key (RGB565) and the overlay buffers' row length.
constexpr U16 TS_COLOR_KEY = 0x8401;
constexpr S32 TS_OVERLAY_ROW = 1024;
constexpr int TS_STACK_DEPTH = 16;
constexpr int TS_CLIP_VERTS = 72;

// A vertex in clip space (16.16) with texture coordinates and outcode.
typedef struct _tsTVertex {
  S32 x, y, z, w;
  S32 u, v;
  S32 color;
  S32 clip;
} tsTVertex;

// A vertex on the screen: 16.16 pixels, clip w, 1/w in 16.16, texture coordinates.
typedef struct _tsVertex {
  S32 x, y;
  S32 w, iw;
  S32 u, v;
  S32 color;
} tsVertex;

// One row of the quad rasteriser's edge table.
typedef struct _tsScan {
  S32 points;
  S32 x1;
  int64_t z1;
  S32 u1, v1;
  S32 x2;
  S32 u2, v2;
} tsScanInfo;

typedef struct _tsDisplay {
  S32 Width;
  S32 Height;
  S32 DispSize;
  S32 RenderPitch;
  U32 ClientState;
  U32 GeneralState;
  S32 Error;
  S32 RenderMode;
  U32 CurColor;
  U32 ClearColor;
  S32* VertexArray;
  S32 VertexSize, VertexStride, VertexType;
  S32* ColorArray;
  S32 ColorSize, ColorStride, ColorType;
  S32* TexCoordArray;
  S32 TexCoordSize, TexCoordStride, TexCoordType;
  tsTVertex* TVerts;
  S32 TVertCount;
  tsVertex* SVerts;
  S32 SVertCount;
  tsTVertex ClipTVerts[TS_CLIP_VERTS];
  tsVertex ClipVerts[TS_CLIP_VERTS];
  S32 ClipIndices[TS_CLIP_VERTS];
  S32 MatrixMode;
  S32 MVStackPtr;
  S32 ProjStackPtr;
  BOOLEAN UpdateOpenGlMatrix;
  tsMatrix OpenGlMatrix;
  S32 vertOffsetX, vertOffsetY;
  tsMatrix Combine;
  tsMatrix ModelView[TS_STACK_DEPTH];
  tsMatrix Projection[TS_STACK_DEPTH];
  S32 CameraX, CameraY, CameraZ;
  U32* BackBuffer;
  U32* FrontBuffer;
  U32* RenderSurface;
  S32 ViewScaleX, ViewScaleY;
  S32 ViewTransX, ViewTransY;
  U16* Texture[128];
  U16* CurTexturePtr;
  S32 WireFrame, NoClipping;
  // The quad rasteriser's row table: Height rows, taken from the pool by tsDisplay_Init and
  // tsDisplay_Resize (ScanRows of them).
  tsScanInfo* Scans;
  S32 ScanRows;
  S32 MinScan, MaxScan;
  // Vertex buffers this code took from the pool (returned to it when they grow); registered
  // buffers are the caller's and are never freed.
  tsTVertex* PoolTVerts;
  tsVertex* PoolSVerts;
} tsDisplay;

// ---- Context, stacks and frame control ----------------------------------------------------------

// Clears the context, sets the viewport and buffers, sets up EGL and OpenGL ES 2 on the calling
// thread (glViewport, face culling). The OpenGL ES steps do nothing when there is no context.
void tsDisplay_Init(tsDisplay* d, S32 width, S32 height, U32* front, U32* back, void* param);
// Frees what the context took from the pool (the row table, grown vertex buffers).
void tsDisplay_Release(tsDisplay* d);
// TRUE when OpenGL ES is there to draw with (EGL set up and the textured shader built).
BOOLEAN tsDisplay_bHasGL(void);
void tsDisplay_Resize(tsDisplay* d, S32 width, S32 height);
void tsDisplay_SetClearColor(tsDisplay* d, U32 color);
void tsDisplay_ClearColorx(tsDisplay* d, U32 color, U32 alpha);
void tsDisplay_SetColor(tsDisplay* d, U32 color);
BOOLEAN tsDisplay_BeginScene(tsDisplay* d);
void tsDisplay_ClearScene(tsDisplay* d);
void tsDisplay_EndScene(tsDisplay* d);
void tsDisplay_SwapBuffers(tsDisplay* d);
void tsDisplay_DrawColorKey(tsDisplay* d);
void tsDisplay_Enable(tsDisplay* d, U32 state);
void tsDisplay_Disable(tsDisplay* d, U32 state);
void tsDisplay_VertexPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr);
void tsDisplay_ColorPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr);
void tsDisplay_TexCoordPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr);
void tsDisplay_SetVertexBuffers(tsDisplay* d, tsTVertex* trans, tsVertex* screen, S32 count);
void tsDisplay_MatrixMode(tsDisplay* d, S32 mode);
void tsDisplay_LoadMatrixx(tsDisplay* d, const tsMatrix* matrix);
void tsDisplay_LoadIdentity(tsDisplay* d);
void tsDisplay_Rotatex(tsDisplay* d, S32 amount, S32 x, S32 y, S32 z);
void tsDisplay_Translatex(tsDisplay* d, S32 x, S32 y, S32 z);
void tsDisplay_Perspective(tsDisplay* d, float fov, float aspect, float znear, float zfar);
void tsDisplay_PushMatrix(tsDisplay* d);
void tsDisplay_PopMatrix(tsDisplay* d);
void tsDisplay_CombineMatrices(tsDisplay* d);

// The four floats of the last tsDisplay_SetColor (the OpenGL ES 1 colour call on the unit; on
// the host recorded here) and of the last clear colour.
void tsDisplay_vLastColor(float rgba[4]);
void tsDisplay_vLastClearColor(float rgba[4]);

// ---- Projection and clip tests (ts_vertex) ---------------------------------------------------

S32 tsDisplay_ClipCheck(tsDisplay* d, S32 x, S32 y, S32 z, U32 clipCheck);
S32 tsDisplay_ProjectPoint(tsDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy);
// The north coordinate under screen row screenY for the point (x, height y); left unchanged
// when the row's line of sight runs parallel to the north axis.
void tsDisplay_CalcZ(tsDisplay* d, S32 screenY, S32 x, S32 y, S32* z);
// The east coordinate under screen column screenX; left unchanged when parallel.
void tsDisplay_CalcX(tsDisplay* d, S32 screenX, S32* x, S32 y, S32 z);
S32 tsDisplay_ProcessVertices(tsDisplay* d, S32 startVertex, S32 endVertex);

// ---- Texture images (ts_texture) ---------------------------------------------------------------

void tsDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap);
void tsDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge);
void tsDisplay_Shade(U16* land, const U8* shade);
void tsDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels);
void tsDisplay_FlipDownScale24(U16* final, S32 width, S32 height, const U8* pixels);
void tsDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels);
void tsDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* pixels);
void tsDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* pixels, S32 levels);

// ---- Tile texture cache (ts_tile_cache) ------------------------------------------------------

typedef U32 TICKS;
typedef struct tile_cache {
  S32 tile;
  S32 active;
  TICKS tix;
  S32 vcount;
  S32 vertOffsetX, vertOffsetY;
  U32 vbos[2];
  U32 TexBuffTag;
} tsTileCache;

constexpr int TS_TILE_CACHE = 64;
extern tsTileCache g_TileCache[TS_TILE_CACHE];

tsTileCache* tsDisplay_CheckCache(S32 tile);
void tsDisplay_DrawTile(tsDisplay* d, S32 tile, S32* vertices, S32 vCount, const U16* texture, const S32* tcoptr,
                        S32 reload);
void tsDisplay_KickTiles(tsDisplay* d, const S32* kickList, S32 kickCount);
void draw_from_cache(tsTileCache* entry);

// ---- Software lines and quads (ts_lines, ts_quads) ---------------------------------------------

void tsDisplay_DrawLineStrip(tsDisplay* d, S32 count, const S32* indices);
void tsDisplay_DrawLine(tsDisplay* d, S32 x0, S32 y0, S32 x1, S32 y1, U32 color);
void tsDisplay_DrawTextureQuad(tsDisplay* d, S32 count, const S32* indices);
S32 tsDisplay_CalcScans(tsDisplay* d, const tsVertex* vtx0, const tsVertex* vtx1);
S32 tsDisplay_DrawScans(tsDisplay* d);
