// The model feature table and the feature questions.
#include "board/devices/model.h"

#include <cstring>

#include "core/store/h_database.h"

namespace {

// The models of the product family. Row 0 (model 471) counts as having no features.
const MODEL_FEATURES s_modelFeatures[MODEL_TABLE_ROWS] = {
    {471, 0x000080000ull, "TORVA BASE"},
    {472, 0x002280110ull, "TORVA 105 DI S"},
    {473, 0x000480041ull, "TORVA 110 G INT"},
    {474, 0x002880011ull, "TORVA 115 DI INT"},
    {475, 0x002C80001ull, "TORVA 120 DI G INT"},
    {476, 0x080480001ull, "TORVA 125 G INT"},
    {477, 0x002480021ull, "TORVA 130 DI G INT"},
    {478, 0x000080000ull, "TORVA 135"},
    {479, 0x000480001ull, "TORVA 140 G INT"},
    {480, 0x010080001ull, "TORVA 145 INT"},
    {481, 0x002C800E0ull, "TORVA 150 DI G"},
    {482, 0x000080001ull, "TORVA 155 INT"},
    {483, 0x010C80080ull, "TORVA 160 G"},
    {484, 0x0004800C0ull, "TORVA 165 G"},
    {485, 0x0008800C1ull, "TORVA 170 INT"},
    {486, 0x010C80101ull, "TORVA 175 G S INT"},
    {487, 0x002280001ull, "TORVA 180 DI INT"},
    {488, 0x002480040ull, "TORVA 185 DI G"},
    {489, 0x002080101ull, "TORVA 190 DI S INT"},
    {490, 0x000480011ull, "TORVA 195 G INT"},
    {491, 0x010080000ull, "TORVA 200"},
    {492, 0x000480011ull, "TORVA 205 G INT"},
    {493, 0x082E80011ull, "TORVA 210 DI G INT"},
    {494, 0x082E80051ull, "TORVA 215 DI G INT"},
    {495, 0x000880101ull, "TORVA 220 S INT"},
    {496, 0x002480000ull, "TORVA 225 DI G"},
    {497, 0x082480000ull, "TORVA 230 DI G"},
    {498, 0x000080090ull, "TORVA 235"},
    {499, 0x000080121ull, "TORVA 240 S INT"},
    {500, 0x002480111ull, "TORVA 245 DI G S INT"},
    {501, 0x000080001ull, "TORVA 250 INT"},
    {502, 0x082280000ull, "TORVA 255 DI"},
    {503, 0x000680121ull, "TORVA 260 G S INT"},
    {504, 0x000080001ull, "TORVA 265 INT"},
    {505, 0x002680101ull, "TORVA 270 DI G S INT"},
    {506, 0x0004800D0ull, "TORVA 275 G"},
    {507, 0x092280000ull, "TORVA 280 DI"},
    {508, 0x010680001ull, "TORVA 285 G INT"},
    {509, 0x002080080ull, "TORVA 290 DI"},
    {510, 0x000280001ull, "TORVA 295 INT"},
    {511, 0x000480090ull, "TORVA 300 G"},
    {512, 0x080480081ull, "TORVA 305 G INT"},
    {513, 0x002480111ull, "TORVA 310 DI G S INT"},
    {514, 0x000080040ull, "TORVA 315"},
    {515, 0x082480011ull, "TORVA 320 DI G INT"},
    {516, 0x000080180ull, "TORVA 325 S"},
    {517, 0x000480000ull, "TORVA 330 G"},
    {518, 0x0104800A1ull, "TORVA 335 G INT"},
    {519, 0x002480011ull, "TORVA 340 DI G INT"},
    {520, 0x012080001ull, "TORVA 345 DI INT"},
    {521, 0x002480101ull, "TORVA 350 DI G S INT"},
    {522, 0x010680010ull, "TORVA 355 G"},
    {523, 0x000080101ull, "TORVA 360 S INT"},
    {524, 0x080480101ull, "TORVA 365 G S INT"},
    {525, 0x010480000ull, "TORVA 370 G"},
    {526, 0x000280100ull, "TORVA 375 S"},
    {527, 0x100080101ull, "TORVA 380 S INT ICE"},
    {528, 0x100480001ull, "TORVA 385 G INT ICE"},
    {529, 0x080880020ull, "TORVA 390"},
    {530, 0x010480000ull, "TORVA 395 G"},
    {531, 0x082480001ull, "TORVA 400 DI G INT"},
    {532, 0x000480081ull, "TORVA 405 G INT"},
    {533, 0x000080011ull, "TORVA 410 INT"},
    {534, 0x000480021ull, "TORVA 415 G INT"},
    {535, 0x0004800A1ull, "TORVA 420 G INT"},
    {536, 0x000480051ull, "TORVA 425 G INT"},
    {537, 0x012480021ull, "TORVA 430 DI G INT"},
    {538, 0x002480000ull, "TORVA 435 DI G"},
    {539, 0x080080040ull, "TORVA 440"},
    {540, 0x080080001ull, "TORVA 445 INT"},
    {541, 0x002080000ull, "TORVA 450 DI"},
    {542, 0x000480001ull, "TORVA 455 G INT"},
    {543, 0x002C80001ull, "TORVA 460 DI G INT"},
    {544, 0x002080000ull, "TORVA 465 DI"},
    {545, 0x012080100ull, "TORVA 470 DI S"},
    {546, 0x000080101ull, "TORVA 475 S INT"},
    {547, 0x080080101ull, "TORVA 480 S INT"},
    {548, 0x000880121ull, "TORVA 485 S INT"},
    {549, 0x080480021ull, "TORVA 490 G INT"},
    {550, 0x010080000ull, "TORVA 495"},
    {551, 0x010680101ull, "TORVA 500 G S INT"},
    {552, 0x000C80080ull, "TORVA 505 G"},
    {553, 0x000480030ull, "TORVA 510 G"},
    {554, 0x002280101ull, "TORVA 515 DI S INT"},
    {555, 0x010480041ull, "TORVA 520 G INT"},
    {556, 0x010080000ull, "TORVA 525"},
    {557, 0x002680020ull, "TORVA 530 DI G"},
    {558, 0x000C80001ull, "TORVA 535 G INT"},
    {559, 0x102480161ull, "TORVA 540 DI G S INT ICE"},
    {560, 0x082480010ull, "TORVA 545 DI G"},
    {561, 0x0026800A0ull, "TORVA 550 DI G"},
    {562, 0x000480041ull, "TORVA 555 G INT"},
    {563, 0x000080001ull, "TORVA 560 INT"},
    {564, 0x090080061ull, "TORVA 565 INT"},
    {565, 0x000480010ull, "TORVA 570 G"},
    {566, 0x010680001ull, "TORVA 575 G INT"},
    {567, 0x0804800F1ull, "TORVA 580 G INT"},
    {568, 0x082480001ull, "TORVA 585 DI G INT"},
    {569, 0x000680101ull, "TORVA 590 G S INT"},
    {570, 0x002080041ull, "TORVA 595 DI INT"},
    {571, 0x000C80080ull, "TORVA 600 G"},
    {572, 0x002080000ull, "TORVA 605 DI"},
    {573, 0x000280000ull, "TORVA 610"},
    {574, 0x002080101ull, "TORVA 615 DI S INT"},
    {575, 0x000480111ull, "TORVA 620 G S INT"},
    {576, 0x002880101ull, "TORVA 625 DI S INT"},
    {577, 0x002480001ull, "TORVA 630 DI G INT"},
    {578, 0x000C80100ull, "TORVA 635 G S"},
    {579, 0x002480081ull, "TORVA 640 DI G INT"},
    {580, 0x000880020ull, "TORVA 645"},
    {581, 0x000C80001ull, "TORVA 650 G INT"},
    {582, 0x080080040ull, "TORVA 655"},
    {583, 0x002680020ull, "TORVA 660 DI G"},
    {584, 0x000480101ull, "TORVA 665 G S INT"},
    {585, 0x000E80101ull, "TORVA 670 G S INT"},
    {586, 0x000080000ull, "TORVA 675"},
    {587, 0x002480001ull, "TORVA 680 DI G INT"},
    {588, 0x000C80011ull, "TORVA 685 G INT"},
    {589, 0x000080001ull, "TORVA 690 INT"},
    {590, 0x002480041ull, "TORVA 695 DI G INT"},
    {600, 0x0902800C0ull, "TORVA 700"},
    {612, 0x000080040ull, "TORVA 705"},
    {620, 0x0024800C0ull, "TORVA 710 DI G"},
    {631, 0x080C80021ull, "TORVA 715 G INT"},
    {640, 0x002080000ull, "TORVA 720 DI"},
    {643, 0x002480000ull, "TORVA 725 DI G"},
};

// These are the ids MODEL_bRegisterModel accepts. Each also needs a row in the table above, as 493
// and 494 have, because features and names are looked up there and not here.
const MODEL_TYPE s_modelSupported[] = {MODEL_UNIT_493, MODEL_UNIT_494};

const char* const s_noModelText = "     ";

// The failure path returns MODEL_DEFAULT itself, so the result does not depend on what a failed
// fetch leaves in model. A stored id without a row is dealt with in s_flags.
MODEL_TYPE s_currentModel(void) {
  U32 model = MODEL_DEFAULT;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr)) return MODEL_DEFAULT;
  return model;
}

// The row index of a model, -1 when it is not in the table.
int s_row(MODEL_TYPE model) {
  // The ids have gaps, so the index cannot be computed as model - 471: 590 is row 119, but 600 is
  // row 120 and 643 is row 125.
  for (U32 i = 0; i < MODEL_TABLE_ROWS; i++) {
    if (s_modelFeatures[i].eModel == model) return static_cast<int>(i);
  }
  return -1;
}

// The feature bits of the current model; none for row 0 and for a model not in the table.
U64 s_flags(void) {
  int row = s_row(s_currentModel());
  // The test is > 0, not >= 0, so that row 0 gives no bits, just like -1. Row 0 does hold bit 19:
  // with >= the base model 471 would start to answer TRUE in MODEL_bIsColor.
  return row > 0 ? s_modelFeatures[row].support_flags : 0;
}

// The masked value is compared with 0 while still 64 bits wide. MODEL_FEATURE_ICE is bit 32, which
// a conversion to 32 bits would lose.
BOOLEAN s_has(U64 bit) { return (s_flags() & bit) != 0 ? TRUE : FALSE; }

// "SIMT", the international group; 1 when missing.
U32 s_internationalGroup(void) {
  U32 group = 1;
  // Values other than 1 and 2 pass through. With 3, a model that has only the first international
  // bit is in neither group 1 nor group 2, yet MODEL_bDomesticModel is FALSE for it too.
  if (!H_DATABASE_bFetchU32(FCID("SIMT"), &group, nullptr, nullptr)) return 1;
  return group;
}

}  // namespace

BOOLEAN MODEL_bInternationalModel1(void) {
  // SIMT is fetched only when the model has the bit. Model 494 has it (its flags end in 1), so
  // with SIMT missing the group is 1 and the answer TRUE.
  return (s_has(MODEL_FEATURE_INTERNATIONAL) && s_internationalGroup() == 1) ? TRUE : FALSE;
}

BOOLEAN MODEL_bInternationalModel2(void) {
  // One read of the flags serves both tests, so they judge the same model even if SMDL changes
  // during the call. Bit 1 decides alone; bit 0 counts only together with group 2.
  U64 flags = s_flags();
  if (flags & MODEL_FEATURE_INTERNATIONAL2) return TRUE;
  return ((flags & MODEL_FEATURE_INTERNATIONAL) && s_internationalGroup() == 2) ? TRUE : FALSE;
}

// No row of the table sets bit 2 or bit 3, so this question and the next are FALSE until a row
// gains the bit; SIMT has no influence on them.
BOOLEAN MODEL_bInternationalModel3(void) { return s_has(MODEL_FEATURE_INTERNATIONAL3); }
BOOLEAN MODEL_bInternationalModel4(void) { return s_has(MODEL_FEATURE_INTERNATIONAL4); }

BOOLEAN MODEL_bDomesticModel(void) {
  constexpr U64 international = MODEL_FEATURE_INTERNATIONAL | MODEL_FEATURE_INTERNATIONAL2 |
                                MODEL_FEATURE_INTERNATIONAL3 | MODEL_FEATURE_INTERNATIONAL4;
  // SIMT is not consulted: 494 is not domestic whatever its group. Flags of 0 count as domestic,
  // so model 471 and an id without a row give TRUE, as does 496 with 0x002480000.
  return (s_flags() & international) == 0 ? TRUE : FALSE;
}

BOOLEAN MODEL_bIceModel(void) { return s_has(MODEL_FEATURE_ICE); }
BOOLEAN MODEL_bFishFinderSeries(void) { return s_has(MODEL_FEATURE_FISH_FINDER_SERIES); }
// The three display bits are independent and may all be clear. Model 494, 0x082E80051, has none of
// bits 8 to 10, so a caller must handle FALSE from all three.
BOOLEAN MODEL_bDisplay160x240(void) { return s_has(MODEL_FEATURE_DISPLAY_160X240); }
BOOLEAN MODEL_bDisplay240x240(void) { return s_has(MODEL_FEATURE_DISPLAY_240X240); }
BOOLEAN MODEL_bDisplay240x320(void) { return s_has(MODEL_FEATURE_DISPLAY_240X320); }
BOOLEAN MODEL_bIsDaviDevuzav(void) { return s_has(MODEL_FEATURE_DAVIDEVUZAV); }
// Every table row carries bit 19, so FALSE here means model 471 or an id that is not in the table.
BOOLEAN MODEL_bIsColor(void) { return s_has(MODEL_FEATURE_COLOR); }
BOOLEAN MODEL_bSupportsCartography(void) { return s_has(MODEL_FEATURE_CARTOGRAPHY); }

BOOLEAN MODEL_bRegisterModel(MODEL_TYPE Model) {
  for (MODEL_TYPE supported : s_modelSupported) {
    if (supported == Model) return TRUE;
  }
  return FALSE;
}

const char* MODEL_pcFetchModelText(MODEL_TYPE Model) {
  // Row 0 is valid here, unlike in s_flags, so model 471 has a name although it has no features.
  // The text is constant data and must not be freed.
  int row = Model == 0 ? -1 : s_row(Model);
  return row < 0 ? s_noModelText : s_modelFeatures[row].sModelText;
}

S32 MODEL_s32FindModel(const char* modelString) {
  if (modelString == nullptr) return -1;
  // strcmp wants the full text, suffixes included: "TORVA 215 DI G INT" gives 494, "TORVA 215"
  // gives -1. The blank text for unknown models matches no row either.
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    if (strcmp(row.sModelText, modelString) == 0) return static_cast<S32>(row.eModel);
  }
  return -1;
}

// row is unsigned, so one comparison covers both ends: a caller's -1 arrives as 4294967295 and
// yields null.
const MODEL_FEATURES* MODEL_pGetRow(U32 row) { return row < MODEL_TABLE_ROWS ? &s_modelFeatures[row] : nullptr; }
