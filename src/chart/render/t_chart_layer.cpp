// Chart layer groups and the custom chart layers.
#include "ui/menu/menu_texts.h"
#include "chart/render/t_chart_layer.h"

#include <cstring>

#include "board/devices/model.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_readb.h"
#include "core/service/log_me.h"
#include "engine/pl/pl_frame.h"
#include "base/menu_priority.h"
#include "gfx/text/u_wstring.h"

namespace {

// Turns a choice of chart layers into two byte lists, one of portrayal group numbers and one of
// layer codes, which callers read through the pointer getters. The custom choice is a bit mask
// stored under "SLAY", with one Boolean database item per table row for the menu; a changed row
// item is folded back into the mask. T_CHART_LAYERS_vSetupLayers fills the lists from the mask or
// from a fixed preset, and skips the work while neither the token nor the mask has changed. The
// declutter build writes into the same lists. Two rows carry no layers and switch portrayal
// options in the engine instead.
typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];

// A group string: the portrayal group number, then that group's layer codes, zero-terminated.
const U8 g01[] = {1, 144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46, 0};
// The first byte is the group number and not a layer. A code may stand in several strings, as 148
// does in groups 3, 9, 10, 22 and 23, so switching one row off does not remove a code that another
// active row still adds.
const U8 g02[] = {2, 173, 174, 0};
const U8 g03[] = {3, 181, 182, 148, 149, 150, 0};
const U8 g04[] = {4, 37, 38, 0};
const U8 g05[] = {5, 60, 61, 62, 16, 58, 0};
const U8 g06[] = {6, 25, 26, 100, 101, 102, 32, 33, 34, 65, 66, 0};
const U8 g07[] = {7, 88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178, 0};
const U8 g09[] = {9, 148, 149, 150, 192, 0};
const U8 g10[] = {10, 148, 149, 150, 0};
const U8 g11[] = {11, 20, 22, 132, 0};
const U8 g13[] = {13, 12, 13, 14, 0};
const U8 g14[] = {14, 12, 13, 14, 0};
const U8 g15[] = {15, 116, 117, 118, 168, 169, 170, 157, 158, 0};
// With no layer codes, such a string adds only its group number to the output.
const U8 g16[] = {16, 0};
const U8 g17[] = {17, 80, 82, 0};
const U8 g18[] = {18, 9, 10, 0};
const U8 g19[] = {19, 84, 85, 86, 0};
const U8 g20[] = {20, 188, 190, 25, 26, 104, 105, 106, 128, 130, 0};
const U8 g21[] = {21, 112, 0};
const U8 g22[] = {22, 148, 149, 150, 121, 196, 0};
const U8 g23[] = {23, 148, 149, 150, 121, 0};
const U8 g24[] = {24, 25, 26, 0};
const U8 g25[] = {25, 0};
const U8 g26[] = {26, 48, 64, 152, 160, 184, 185, 186, 0};
const U8 g27[] = {27, 120, 121, 109, 0};
const U8 g28[] = {28, 181, 182, 80, 82, 84, 85, 86, 164, 165, 166, 124, 117, 0};
const U8 g29[] = {29, 173, 174, 172, 56, 58, 49, 50, 0};
const U8 g30[] = {30, 0};
const U8 g31[] = {31, 0};
const U8 g32[] = {32, 0};

typedef const U8* const GROUP_LIST[];

// One row of the custom layers: its number, the group strings it adds, the database item that
// switches it, its bit in the mask and its title per language.
struct WYQ_GROUP_INFO {
  U8 u8WyqGroupNumber;
  const U8* const* pu8WyqGroups;  // NULL-terminated; NULL: the row switches a portrayal option
  FOURCHARID fcidFeatureControl;
  U32 u32FeatureMask;
  const char* const* pTitle;
};

#define ROW_TITLE(name, text) TEXT_TABLE name = U_WSTRING_ENGLISH_TEXTS(text)
ROW_TITLE(t00, "Isolated Dangers");
ROW_TITLE(t01, "Navigable Canals");
ROW_TITLE(t02, "Boundaries");
ROW_TITLE(t03, "Drying Lines");
ROW_TITLE(t04, "Coastline");
ROW_TITLE(t05, "Bridges");
ROW_TITLE(t06, "Navaids");
ROW_TITLE(t07, "Routing Systems");
ROW_TITLE(t08, "Recom. Routes");
ROW_TITLE(t09, "Conspicuous Features");
ROW_TITLE(t10, "Anchorage Areas");
ROW_TITLE(t11, "Anchorage Prohibited");
ROW_TITLE(t12, "Restricted Areas");
ROW_TITLE(t13, "Regulated Areas");
ROW_TITLE(t14, "Military Practice");
ROW_TITLE(t15, "Int. Boundaries");
ROW_TITLE(t16, "Creek Beds");
ROW_TITLE(t17, "Nature Of Seabed");
ROW_TITLE(t18, "Other Elements");
ROW_TITLE(t19, "Elevation Peak");
ROW_TITLE(t20, "Ski");
ROW_TITLE(t21, "Trails");
ROW_TITLE(t22, "Other POI");
ROW_TITLE(t23, "Roads");
ROW_TITLE(t24, "Land Coverage");
ROW_TITLE(t25, "Hydrography");
ROW_TITLE(t26, "Outdoor POI");
ROW_TITLE(t27, "Outdoor POI");
#undef ROW_TITLE
TEXT_TABLE Custom_Chart_Layers = U_WSTRING_ENGLISH_TEXTS("Custom Chart Layers");
TEXT_TABLE Off_Text = U_WSTRING_ENGLISH_TEXTS("Off");
TEXT_TABLE On_Text = U_WSTRING_ENGLISH_TEXTS("On");

GROUP_LIST r00 = {g01, nullptr}, r01 = {g02, nullptr}, r02 = {g03, nullptr}, r03 = {g04, nullptr},
           r04 = {g05, nullptr}, r05 = {g06, nullptr}, r06 = {g07, nullptr}, r07 = {g09, nullptr},
           r08 = {g10, nullptr}, r09 = {g11, nullptr}, r10 = {g13, nullptr}, r11 = {g14, nullptr},
           r12 = {g15, nullptr}, r13 = {g16, nullptr}, r14 = {g17, nullptr}, r15 = {g18, nullptr},
           r18 = {g20, nullptr}, r19 = {g21, nullptr}, r20 = {g22, g24, g25, g31, nullptr},
           r21 = {g23, g30, nullptr}, r22 = {g26, nullptr}, r23 = {g27, nullptr}, r24 = {g28, nullptr},
           r25 = {g29, nullptr}, r26 = {g32, nullptr}, r27 = {g19, nullptr};

// The argument is turned into text as written, so JL(00) becomes FCID("JL00"); the leading zero is
// part of the item's name.
#define JL(n) FCID("JL" #n)
// Position, row number and mask bit must agree: row 20 stands at index 20 and has bit 0x100000.
// The portrayal rows are looked up by index in one place and by number in others. A row may add
// several groups; row 20 adds 22, 24, 25 and 31.
const WYQ_GROUP_INFO s_sWyqLayerGroups[T_CHART_LAYER_ROWS] = {
    {0, r00, JL(00), 0x1, t00},         {1, r01, JL(01), 0x2, t01},         {2, r02, JL(02), 0x4, t02},
    {3, r03, JL(03), 0x8, t03},         {4, r04, JL(04), 0x10, t04},        {5, r05, JL(05), 0x20, t05},
    {6, r06, JL(06), 0x40, t06},        {7, r07, JL(07), 0x80, t07},        {8, r08, JL(08), 0x100, t08},
    {9, r09, JL(09), 0x200, t09},       {10, r10, JL(10), 0x400, t10},      {11, r11, JL(11), 0x800, t11},
    {12, r12, JL(12), 0x1000, t12},     {13, r13, JL(13), 0x2000, t13},     {14, r14, JL(14), 0x4000, t14},
    {15, r15, JL(15), 0x8000, t15},     {16, nullptr, JL(16), 0x10000, t16}, {17, nullptr, JL(17), 0x20000, t17},
    {18, r18, JL(18), 0x40000, t18},    {19, r19, JL(19), 0x80000, t19},    {20, r20, JL(20), 0x100000, t20},
    {21, r21, JL(21), 0x200000, t21},   {22, r22, JL(22), 0x400000, t22},   {23, r23, JL(23), 0x800000, t23},
    {24, r24, JL(24), 0x1000000, t24},  {25, r25, JL(25), 0x2000000, t25},  {26, r26, JL(26), 0x4000000, t26},
    {27, r27, JL(27), 0x8000000, t27},
};
#undef JL

// The presets ignore the mask. Their order is the order in which groups and layers reach the
// output lists.
GROUP_LIST s_pChartNavigationGroups = {g13, g14, g17, g07, g06, g03, g10, g09, g05, g01, g15, g20, nullptr};
GROUP_LIST s_pChartUnderwaterGroups = {g29, g26, g28, g04, g02, g13, g14, g17, g07, g06,
                                       g03, g10, g09, g05, g01, g15, g20, nullptr};
GROUP_LIST s_pChartBasicGroups = {g05, g01, g15, g20, nullptr};
GROUP_LIST s_pChartDeclutterGroups = {g05, nullptr};

constexpr U32 ROW_CREEK_BEDS = 16;
constexpr U32 ROW_NATURE_OF_SEABED = 17;

U8 s_u8VendorGroups[T_CHART_LAYER_GROUP_BYTES];
U8 s_u8VendorLayers[T_CHART_LAYER_LAYER_BYTES];
// Each is a null-terminated list of lists with a single entry, pointing at the array that is
// rebuilt in place.
U8* s_pu8GroupListList[2] = {s_u8VendorGroups, nullptr};
U8* s_pu8LayerListList[2] = {s_u8VendorLayers, nullptr};
// TRUE at the start, so the first build is not skipped whatever its token.
BOOLEAN s_bListUpdateRequired = TRUE;
LAYER_TOKENS eLastPass = GRP_NOT_INITIALIZED;
BOOLEAN s_bMenuIsUp = FALSE;


U32 s_u32DefaultMask(void) { return MODEL_bDomesticModel() ? T_CHART_LAYER_MASK_DOMESTIC : T_CHART_LAYER_MASK_OTHER; }

// "SLAY", or the default when it cannot be fetched or is invalid.
U32 s_u32Mask(void) {
  U32 u32Mask = 0;
  BOOLEAN bValid = FALSE;
  // A valid mask of 0 is returned as it is: every row switched off is a proper choice and does not
  // bring the default back.
  if (H_DATABASE_bFetchU32(FCID("SLAY"), &u32Mask, &bValid, nullptr) && bValid) return u32Mask;
  return s_u32DefaultMask();
}

void s_vSetPortrayalOptions(U32 u32Mask) {
  pl_CreekBedsOn((u32Mask & s_sWyqLayerGroups[ROW_CREEK_BEDS].u32FeatureMask) != 0 ? TRUE : FALSE);
  pl_NatureOfSeabedOn((u32Mask & s_sWyqLayerGroups[ROW_NATURE_OF_SEABED].u32FeatureMask) != 0 ? TRUE : FALSE);
}

void s_vClearLists(void) {
  // Filling the whole arrays puts the end marks, 0xFF for groups and 0 for layers, behind whatever
  // is appended next; s_vAppend writes no mark itself. The callers restart their counts at zero
  // after this.
  std::memset(s_u8VendorGroups, 0xFF, sizeof s_u8VendorGroups);
  std::memset(s_u8VendorLayers, 0, sizeof s_u8VendorLayers);
}

// Appends the group numbers and layer codes of a NULL-terminated list of group strings. The
// output lists keep their last entry as the end mark (0xFF, 0), so nothing spills over them.
void s_vAppend(const U8* const* ppGroups, U32* pnGroups, U32* pnLayers) {
  for (; ppGroups != nullptr && *ppGroups != nullptr; ppGroups++) {
    const U8* p = *ppGroups;
    // A full list drops further entries silently, and the two lists fill independently. For g05
    // this adds group 5, and the loop below adds layers 60, 61, 62, 16 and 58.
    if (*pnGroups + 1 < T_CHART_LAYER_GROUP_BYTES) s_u8VendorGroups[(*pnGroups)++] = p[0];
    for (p++; *p != 0; p++) {
      if (*pnLayers + 1 < T_CHART_LAYER_LAYER_BYTES) s_u8VendorLayers[(*pnLayers)++] = *p;
    }
  }
}

}  // namespace

void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox) {
  // Only the row items are registered, not the mask "SLAY", which is written by the functions
  // below.
  for (const WYQ_GROUP_INFO& row : s_sWyqLayerGroups) {
    H_DATABASE_bRegisterForDataWithConditions(row.fcidFeatureControl, mailBox, TRUE, FALSE, FALSE);
  }
}

void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) {
  U32 u32Mask = 0;
  BOOLEAN bValid = FALSE;
  // A stored mask survives unless it is missing, invalid or bForce is set; bForce discards the
  // user's choice for the model's default.
  if (!H_DATABASE_bFetchU32(FCID("SLAY"), &u32Mask, &bValid, nullptr) || !bValid || bForce) {
    u32Mask = s_u32DefaultMask();
    H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), u32Mask, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_bListUpdateRequired = TRUE;
  }
  // The mask is the master here: every row item is rewritten from its bit, so the menu and the
  // mask agree afterwards.
  for (const WYQ_GROUP_INFO& row : s_sWyqLayerGroups) {
    H_DATABASE_bUpdateEverythingBoolean(row.fcidFeatureControl, (u32Mask & row.u32FeatureMask) != 0 ? TRUE : FALSE,
                                        P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  s_vSetPortrayalOptions(u32Mask);
}

void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState) {
  const WYQ_GROUP_INFO* pRow = nullptr;
  for (const WYQ_GROUP_INFO& row : s_sWyqLayerGroups) {
    if (row.fcidFeatureControl == fcid) pRow = &row;
  }
  // Items that belong to no row are ignored, so the mask is neither read nor written for them.
  if (pRow == nullptr) return;
  // The mask is fetched anew so that the other rows keep their bits. Switching JL04 off turns 0x30
  // into 0x20.
  U32 u32Mask = s_u32Mask();
  if (bNewState) u32Mask |= pRow->u32FeatureMask;
  else u32Mask &= ~pRow->u32FeatureMask;
  // The two portrayal rows have no group strings, so the change reaches the engine through these
  // calls and not through the lists.
  if (pRow->u8WyqGroupNumber == ROW_CREEK_BEDS) pl_CreekBedsOn(bNewState ? TRUE : FALSE);
  if (pRow->u8WyqGroupNumber == ROW_NATURE_OF_SEABED) pl_NatureOfSeabedOn(bNewState ? TRUE : FALSE);
  // The lists are not rebuilt here. The flag makes the next T_CHART_LAYERS_vSetupLayers do it even
  // for an unchanged token.
  s_bListUpdateRequired = TRUE;
  H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), u32Mask, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu) {
  static const DB_TEXT_TABLE s_aChoices[2] = {Off_Text, On_Text};
  // Runs parallel to s_aChoices: Off stores 0 and On stores 1, so both arrays must keep the same
  // order.
  static const U32 s_aValues[2] = {0, 1};
  // s_bMenuIsUp makes repeated calls harmless: the menu is registered once and removed only if it
  // is up.
  if (bAddMenu && !s_bMenuIsUp) {
    CHART_SEAM(U_MENU_bRegisterMainSubMenu)(Custom_Chart_Layers, menu_text::Chart, MENU_CUSTOM_DETAIL_SETUP, nullptr, nullptr,
                                        nullptr, 0, M_BASIC);
    const U32 u32Mask = s_u32Mask();
    // The submenu has to exist first, since the rows name it as their parent. The last table row
    // is left out, and the priority 3 + r keeps the rows in table order.
    for (U32 r = 0; r + 1 < T_CHART_LAYER_ROWS; r++) {
      const WYQ_GROUP_INFO& row = s_sWyqLayerGroups[r];
      CHART_SEAM(U_MENU_bRegisterSubMenuSelectorMenu)(row.pTitle, Custom_Chart_Layers, nullptr,
                                                  static_cast<MENU_PRIORITY>(3 + r), row.fcidFeatureControl, 2,
                                                  s_aChoices, s_aValues, M_BASIC);
    }
    s_vSetPortrayalOptions(u32Mask);
    s_bMenuIsUp = TRUE;
  } else if (!bAddMenu && s_bMenuIsUp) {
    // Uses the same bound as the registration, and takes the rows away before their parent.
    for (U32 r = 0; r + 1 < T_CHART_LAYER_ROWS; r++) {
      CHART_SEAM(U_MENU_bUnregisterSubMenuItem)(Custom_Chart_Layers, s_sWyqLayerGroups[r].pTitle);
    }
    CHART_SEAM(U_MENU_bUnregisterMainMenuItem)(Custom_Chart_Layers, menu_text::Chart);
    s_bMenuIsUp = FALSE;
  }
}

BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void) {
  U32 u32Source = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &u32Source, nullptr, nullptr)) u32Source = CHART_SELECT_AUTO;
  switch (u32Source) {
    case CHART_SELECT_AUTO: {
      // A slot whose value cannot be fetched stays at -1 and counts like 0. In automatic mode the
      // answer is therefore TRUE only when neither slot reports a positive value.
      S32 s0 = -1, s1 = -1;
      H_DATABASE_bFetchS32(FCID("CSL0"), &s0, nullptr, nullptr);
      H_DATABASE_bFetchS32(FCID("CSL1"), &s1, nullptr, nullptr);
      return s0 <= 0 && s1 <= 0 ? TRUE : FALSE;
    }
    case CHART_SELECT_BOTTOMCHART:
    case CHART_SELECT_BOTTOMFISHNCHIP: return T_CHART_READB_bIsChartCard(0);
    case CHART_SELECT_TOPCHART:
    case CHART_SELECT_TOPFISHNCHIP: return T_CHART_READB_bIsChartCard(1);
    default: return TRUE;
  }
}

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken) {
  // Skips the rebuild only if the token is the same and nothing has marked the lists stale since;
  // either condition alone is not enough.
  if (eLayerToken == eLastPass && !s_bListUpdateRequired) return;
  s_vClearLists();
  eLastPass = eLayerToken;
  s_bListUpdateRequired = FALSE;
  U32 nGroups = 0, nLayers = 0;
  if (eLayerToken == GRP_CUSTOM) {
    const U32 u32Mask = s_u32Mask();
    for (const WYQ_GROUP_INFO& row : s_sWyqLayerGroups) {
      // Either row sets both options from the whole mask. Its group list is null, which s_vAppend
      // accepts as empty. The other tokens leave the options as they stand.
      if (row.u8WyqGroupNumber == ROW_CREEK_BEDS || row.u8WyqGroupNumber == ROW_NATURE_OF_SEABED) {
        s_vSetPortrayalOptions(u32Mask);
      }
      if ((u32Mask & row.u32FeatureMask) != 0) s_vAppend(row.pu8WyqGroups, &nGroups, &nLayers);
    }
  } else if (eLayerToken == GRP_NAVIGATION) {
    s_vAppend(s_pChartNavigationGroups, &nGroups, &nLayers);
  } else if (eLayerToken == GRP_UNDERWATER) {
    s_vAppend(s_pChartUnderwaterGroups, &nGroups, &nLayers);
  } else {
    // Any token not named above, including an unknown one, gets the basic set.
    s_vAppend(s_pChartBasicGroups, &nGroups, &nLayers);
  }
}

void T_CHART_LAYERS_vSetupChartDeclutterLayer(void) {
  // eLastPass keeps the token of the last normal build. Without the flag set below, a pass with
  // that token would be skipped and would go on with group 5 alone.
  s_vClearLists();
  U32 nGroups = 0, nLayers = 0;
  s_vAppend(s_pChartDeclutterGroups, &nGroups, &nLayers);
  // The first normal build after the declutter rebuilds the normal lists.
  s_bListUpdateRequired = TRUE;
}

// The pointers stay the same across rebuilds and only the bytes behind them change, so a setup
// call must come before the lists are read.
U8** T_CHART_LAYERS_pu8GetGroupListPointer(void) { return s_pu8GroupListList; }
U8** T_CHART_LAYERS_pu8GetLayerListPointer(void) { return s_pu8LayerListList; }

const char* T_CHART_LAYER_pcRowTitle(U32 u32Row) {
  // Gives the title's first language entry, or null for a row number beyond the table.
  return u32Row < T_CHART_LAYER_ROWS ? s_sWyqLayerGroups[u32Row].pTitle[0] : nullptr;
}

void T_CHART_LAYER_vResetForTest(void) {
  // Resets only the state in memory; the stored mask, the row items and the engine's portrayal
  // options stay as they are.
  s_vClearLists();
  s_bListUpdateRequired = TRUE;
  eLastPass = GRP_NOT_INITIALIZED;
  s_bMenuIsUp = FALSE;
}
