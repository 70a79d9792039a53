// The navigation area's table shared by the fixtures and doubles of a test.
#include "support/nav_seams_table.h"

// Every member of NAV_SEAMS, once.
#define NAV_SEAMS_EACH(X)                                                                                     \
  X(HOST_CMD_iRun)                                                                                            \
  X(T_VECTRO_vGetActiveStr)                                                                                   \
  X(T_VECTRO_u16GetKeepfixIndex)                                                                              \
  X(T_VECTRO_bIsNavigationPaused)                                                                             \
  X(U_VECTRO_vDeleteAllTWR)                                                                                   \
  X(U_SOCIALDATAMNG_bDisplayChartTiles)                                                                       \
  X(U_SOCIALDATAMNG_s32EnumerateChartTiles)                                                                   \
  X(U_SOCIALDATAMNG_u32GetNextChartTile)                                                                      \
  X(U_MAPGENERATOR_bGetSoundmeshBoundary)                                                                     \
  X(U_MAPGENERATOR_bUpdateSMXBufferResample_V2)                                                               \
  X(U_MAPGENERATOR_bUpdateBTBuffer)                                                                           \
  X(U_LIVEMAPPER_bRawDataCloseToCursor)                                                                       \
  X(U_GMSG_bSendMsgNoReply)                                                                                   \
  X(U_GMSG_bRequest)                                                                                          \
  X(U_GMSG_bReplyWithStatus)                                                                                  \
  X(U_GMSG_bDisconnect)                                                                                      \
  X(GSOCKET_bGetLocalAddress)                                                                                 \
  X(U_SFS_bIsBiteplannerCard)                                                                                 \
  X(U_SFS_bLoadLakeList)                                                                                      \
  X(U_CHART_GENERIC_bIsChartRavick)                                                                           \
  X(T_VIEW_bRequestSnapshotImage)                                                                             \
  X(T_VIEW_vDrawSnapshotPreviewBorder)                                                                        \
  X(H_DISPLAY_vFreeDisplayBuffer)                                                                             \
  X(G_BUFFERS_vFreeFullScreenBitmapHeader)                                                                    \
  X(T_MMC_bIsCardWriteable)                                                                                   \
  X(FS_GetFileAttributes)                                                                                     \
  X(T_SOUNDMESH_LIVE_vAddMessage)                                                                             \
  X(U_SOCIALDATAMNG_bHasSocialData)                                                                           \
  X(U_LIVEMAPPER_vDeleteDataAndRefresh)                                                                       \
  X(T_BITEPLANNER_bMenuIsUp)                                                                                  \
  X(T_BITEPLANNER_vResetBiteplannerMenuStatus)

namespace {

#define NAV_SEAMS_ONE(m) +1
// A member added to NAV_SEAMS and not to the list above stops the build here.
static_assert(sizeof(NAV_SEAMS) == (0 NAV_SEAMS_EACH(NAV_SEAMS_ONE)) * sizeof(void (*)(void)),
              "every member of NAV_SEAMS is listed in NAV_SEAMS_EACH");
#undef NAV_SEAMS_ONE

NAV_SEAMS s_seams{};

}  // namespace

NAV_SEAMS& TEST_NAV_Seams(void) { return s_seams; }

void TEST_NAV_vApplySeams(void) { NAV_vSetSeams(&s_seams); }

void TEST_NAV_vResetSeams(void) {
  NAV_vSetSeams(nullptr);
  s_seams = NAV_SEAMS{};
}

void TEST_NAV_vAddSeams(const NAV_SEAMS& part) {
#define NAV_SEAMS_ADD(m) \
  if (part.m != nullptr) s_seams.m = part.m;
  NAV_SEAMS_EACH(NAV_SEAMS_ADD)
#undef NAV_SEAMS_ADD
  NAV_vSetSeams(&s_seams);
}

void TEST_NAV_vDropSeams(const NAV_SEAMS& part) {
#define NAV_SEAMS_DROP(m) \
  if (part.m != nullptr) s_seams.m = nullptr;
  NAV_SEAMS_EACH(NAV_SEAMS_DROP)
#undef NAV_SEAMS_DROP
  NAV_vSetSeams(&s_seams);
}
