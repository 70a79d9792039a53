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
  X(T_BITEPLANNER_vResetBiteplannerMenuStatus)                                                                \
  X(ClSetUnitType)                                                                                            \
  X(L_SEMA_Signal)                                                                                            \
  X(U_KEYBOARD_bRegisterKeys)                                                                                 \
  X(U_KEYBOARD_bUnregisterKeys)                                                                               \
  X(U_VIEW_bRegisterLayer)                                                                                    \
  X(U_VIEW_bUnRegisterLayer)                                                                                  \
  X(T_MESSAGEBOX_vSetupConfMessageWithTitle)                                                                  \
  X(T_MENU_vRemoveMenus)                                                                                      \
  X(T_INFO_u32XOrigin)                                                                                        \
  X(T_MENU_vDrawMaskBackground)                                                                               \
  X(T_MENU_u32GetMinMenuWidth)                                                                                \
  X(T_MENU_vUpdateActivateMenu)                                                                               \
  X(T_CHART_vEnableChartInPopupWindow)                                                                        \
  X(T_CHART_vDrawChartInPopupWindow)                                                                          \
  X(U_NAV_VECTRO_bIsVectroNavigationEnabled)                                                                  \
  X(T_VECTRO_bIsRoveloRecordActive)                                                                           \
  X(U_VECTRO_vGotoWaypoint)                                                                                   \
  X(U_VECTRO_vRecord)                                                                                         \
  X(U_VECTRO_vExportToVectro)                                                                                 \
  X(H_MEMORY_pvMallocNoWait)                                                                                  \
  X(H_MEMORY_vFree)                                                                                           \
  X(L_CLOCK_Sleep)                                                                                            \
  X(U_VECTRO_COMMON_vGenerateRoveloUID)                                                                       \
  X(T_MMC_pcDeviceMakeDirectory)                                                                              \
  X(U_FILE_psCreateDeviceName)                                                                                \
  X(U_CHART_GENERIC_nLakeListGetNumberOfRecords)                                                              \
  X(U_CHART_GENERIC_bLakeListIsRecordValid)                                                                   \
  X(U_CHART_GENERIC_pcLakeListGetName)                                                                        \
  X(U_CHART_GENERIC_bLakeListIsHiDef)                                                                         \
  X(U_CHART_GENERIC_pcLakeListGetInfo1)                                                                       \
  X(U_CHART_GENERIC_pcLakeListGetInfo2)                                                                       \
  X(U_CHART_GENERIC_dLakeListGetLatitude)                                                                     \
  X(U_CHART_GENERIC_dLakeListGetLongitude)                                                                    \
  X(U_CHART_GENERIC_s32LakeListGetChartScale)                                                                 \
  X(Sfs_IsLakeLoaded)                                                                                         \
  X(vGetSfsStatus)                                                                                            \
  X(U_SFS_s32ExistingLakeIndex)                                                                               \
  X(T_BITEPLANNER_vSetupBiteplannerMenu)                                                                      \
  X(T_N_HISTORY_bIsMyCursorView)                                                                              \
  X(T_RADAR_bIsMyRadarView)                                                                                   \
  X(T_INFO_bIsMssView)                                                                                        \
  X(U_CHART_GENERIC_bIsChartShoalcraft)                                                                       \
  X(T_CHART_vReRenderAll)                                                                                     \
  X(U_NAV_VECTRO_bIsVectroConnectedBefore)                                                                    \
  X(T_VECTRO_bRegisterVectroMarkMenu)                                                                         \
  X(U_VECTRO_vFollowContour)                                                                                  \
  X(U_VECTRO_vExtendFTContour)                                                                                \
  X(U_VECTRO_vOffsetFTContour)                                                                                \
  X(U_VECTRO_vAdjustAutoPilot)                                                                                \
  X(U_VECTRO_vStopGoto)                                                                                       \
  X(T_VECTRO_vGetRoveloTargetIndex)                                                                           \
  X(T_VECTRO_vSendPatternModeData)                                                                            \
  X(U_VECTRO_vUpdateContourStr)                                                                               \
  X(QSVVectroRequestTrack)                                                                                    \
  X(GetFTCTrack)                                                                                              \
  X(GetFTCTrackDepths)                                                                                        \
  X(QSVVectroClear)                                                                                           \
  X(QSVVectroEnableSelectedContourHighlight)                                                                  \
  X(QSVVectroEnableSelectionImage)                                                                            \
  X(T_CHART_vSetVectroPath)                                                                                   \
  X(U_LIVEMAPPER_bUpdateFTCContourSeg)                                                                        \
  X(U_LIVEMAPPER_bExtendFTCContourSeg)                                                                        \
  X(U_LIVEMAPPER_pGetFTCResult)                                                                               \
  X(U_MAPGENERATOR_bGetFtcMinimumDepth)                                                                       \
  X(U_VECTRO_vDeleteRovelo)                                                                                   \
  X(U_VECTRO_vFollowRovelo)                                                                                   \
  X(U_NAV_VECTRO_bIsRoveloCloseForVectroNav)                                                                  \
  X(T_NMEA_bScanAisPoints)                                                                                    \
  X(T_CHART_3D_bGetCopyOfActiveNVIAndDisplay)                                                                 \
  X(T_CHART_3D_vProjectPoint)                                                                                 \
  X(L_TIMER_Start)                                                                                            \
  X(U_MENU_bRegisterTab)                                                                                      \
  X(T_ETHERNET_bIsAddressReady)                                                                               \
  X(U_GMSG_bRegisterMailbox)                                                                                  \
  X(L_TASK_Terminate)                                                                                         \
  X(U_SHUTDOWN_vShutdown)                                                                                     \
  X(lm_exit)                                                                                                  \
  X(ERROR_error)                                                                                              \
  X(U_RESET_vReset)                                                                                           \
  X(lm_gettime)                                                                                               \
  X(T_MESSAGEBOX_vRemoveAllMatching)                                                                          \
  X(U_VIEW_eCurrentView)                                                                                      \
  X(U_VIEW_eCurrentSplit)                                                                                     \
  X(T_VIEW_vSetBackgroundLayer)                                                                               \
  X(U_VECTRO_vSendCommandOneParam)                                                                            \
  X(U_VECTRO_vSkipNextRoutePt)                                                                                \
  X(U_VECTRO_vFollowRoute)                                                                                    \
  X(U_VECTRO_vFollowRouteFromPt)                                                                              \
  X(U_VECTRO_vReverseRoute)                                                                                   \
  X(U_LIVEMAPPER_s32GetFTCContour)                                                                            \
  X(U_CHART_GENERIC_vQSVPilotInit)                                                                             \
  X(U_VECTRO_vFollowBackTrack)

namespace {

// Each listed name expands to +1, so 0 NAV_SEAMS_EACH(NAV_SEAMS_ONE) reads 0 +1 +1 and so on, and
// its value is the length of the list at compile time. Three names would give 3, and with 8-byte
// function pointers the assertion would expect a 24-byte struct. The sum holds only while
// NAV_SEAMS consists of function pointers: a flag or a number among them would upset the equality
// even with a complete list. The parameter m is not used, so a misspelt name is caught later,
// where NAV_SEAMS_ADD writes part.m.
#define NAV_SEAMS_ONE(m) +1
// A member added to NAV_SEAMS and not to the list above stops the build here.
static_assert(sizeof(NAV_SEAMS) == (0 NAV_SEAMS_EACH(NAV_SEAMS_ONE)) * sizeof(void (*)(void)),
              "every member of NAV_SEAMS is listed in NAV_SEAMS_EACH");
#undef NAV_SEAMS_ONE

// The one table that the functions below read and change, so the parts of several fixtures pile up
// in it instead of replacing each other. The braces start it with null in every member, which
// means no neighbour is replaced until a test adds something. Its static storage keeps the address
// passed to NAV_vSetSeams valid from one test to the next. Nothing here takes a lock, so fixtures
// have to change it from one thread at a time.
NAV_SEAMS s_seams{};

}  // namespace

// Gives direct access to the table, for a test that wants to set or read single members without
// building a part. A write through the reference does not call NAV_vSetSeams, unlike
// TEST_NAV_vAddSeams and TEST_NAV_vDropSeams, so follow it with TEST_NAV_vApplySeams. It is also
// the only way here to see which doubles are set at the moment.
NAV_SEAMS& TEST_NAV_Seams(void) { return s_seams; }

// Passes the address of the whole table and changes no member, so calling it twice in a row is
// harmless. After TEST_NAV_vResetSeams it hands in a table of nulls, which by the table's rule
// still leaves the real neighbours in force.
void TEST_NAV_vApplySeams(void) { NAV_vSetSeams(&s_seams); }

// Brings the table back to its starting state whatever fixtures put into it, including members
// written through TEST_NAV_Seams. It drops the parts of all fixtures at once, so a fixture that
// shares the table with others should take back just its own part with TEST_NAV_vDropSeams.
// Calling it on an empty table changes nothing.
void TEST_NAV_vResetSeams(void) {
  // The table is withdrawn before it is wiped, so the members are cleared while it is not the one
  // handed in. With the two steps swapped, the table would still be in force during the
  // assignment.
  NAV_vSetSeams(nullptr);
  // Withdrawing the table is not enough, because its old pointers would still be there. The next
  // TEST_NAV_vAddSeams writes only the members its part sets and then hands in the entire table,
  // so a double left over from an earlier test would come back into force with it. Assigning a
  // fresh value clears them in one step, with no need to walk the list.
  s_seams = NAV_SEAMS{};
}

// Merges part into the table member by member. If one fixture sets L_SEMA_Signal and a second sets
// L_CLOCK_Sleep, both doubles are in force afterwards. If both set L_SEMA_Signal, the later call
// wins and the earlier pointer is not kept anywhere. The pointers are copied into the table, so
// part may be a temporary, but the functions they point to must stay usable until they are dropped
// or reset.
void TEST_NAV_vAddSeams(const NAV_SEAMS& part) {
// The null test is what makes this a merge: a plain struct assignment would also copy the nulls of
// part and wipe the doubles that other fixtures added before. A null in part therefore means
// "leave as it is", and a member can be cleared only by TEST_NAV_vDropSeams, by
// TEST_NAV_vResetSeams or through TEST_NAV_Seams.
#define NAV_SEAMS_ADD(m) \
  if (part.m != nullptr) s_seams.m = part.m;
  // Expands to one if statement per listed name. A member absent from the list would be silently
  // skipped here, which is why the assertion above ties the list to the size of the struct. The
  // macro is undefined again right after its single use, so its short-lived name cannot clash with
  // another.
  NAV_SEAMS_EACH(NAV_SEAMS_ADD)
#undef NAV_SEAMS_ADD
  NAV_vSetSeams(&s_seams);
}

// Undoes an earlier TEST_NAV_vAddSeams when given the same part. Only whether a member of part is
// null matters, not which function it points to, so a part with other functions in the same
// members clears them just as well. There is no stack of earlier values: if a second fixture
// replaced the L_SEMA_Signal of a first one, dropping the second leaves null and not the first
// one's double. Fixtures that overlap have to add their part again.
void TEST_NAV_vDropSeams(const NAV_SEAMS& part) {
// Here a set member of part works as a mark that selects what to clear. Take a table with
// L_SEMA_Signal and L_CLOCK_Sleep set and a part that sets only L_CLOCK_Sleep: L_CLOCK_Sleep
// becomes null and L_SEMA_Signal stays. An empty part clears nothing, and a member that is already
// null stays null.
#define NAV_SEAMS_DROP(m) \
  if (part.m != nullptr) s_seams.m = nullptr;
  // Walks the same list as TEST_NAV_vAddSeams, so whatever can be added can also be taken away.
  // The table is handed in afterwards even when every member has become null; only
  // TEST_NAV_vResetSeams passes a null pointer.
  NAV_SEAMS_EACH(NAV_SEAMS_DROP)
#undef NAV_SEAMS_DROP
  NAV_vSetSeams(&s_seams);
}
