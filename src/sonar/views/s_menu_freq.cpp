// The display-frequency selectors: which beam (or blend of beams) the 2D view shows, which
// CHIRP band with CHIRP on, and which band the down-looking, side-looking or combined imaging
// view shows; also the low-frequency beam defaults and the cone-angle selector of the ice
// transducers. The choices depend on the transducer type and on CHIRP.
#include <initializer_list>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "unit/snapshot/t_view_review.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)

using sonar_menu_text::Sonar;

namespace sonar_menu_text {
TEXT(Display_Frequency_2D, "2D Display Frequency");
TEXT(Chirp_Display_Frequency_2D, "2D CHIRP Display Frequency");
}  // namespace sonar_menu_text

using sonar_menu_text::Display_Frequency_2D;
using sonar_menu_text::Chirp_Display_Frequency_2D;

namespace {

TEXT(kHz_83, "83 kHz");
TEXT(kHz_50, "50 kHz");
TEXT(kHz_200, "200 kHz");
TEXT(kHz_455, "455 kHz");
TEXT(kHz_83_200, "83/200 kHz");
TEXT(kHz_50_200, "50/200 kHz");

// A choice list as two parallel arrays and their common length. It points at the arrays without
// owning them, so they must outlive it, as the static ones below do.
struct CHOICES {
  const DB_TEXT_TABLE* pTexts;
  const U32* pValues;
  U32 u32Count;
};
#define CHOICES_OF(texts, values) \
  CHOICES { texts, values, static_cast<U32>(sizeof(values) / sizeof((values)[0])) }

const DB_TEXT_TABLE s_a83Triple[] = {kHz_83, kHz_200, kHz_83_200};
const DB_TEXT_TABLE s_a50Triple[] = {kHz_50, kHz_200, kHz_50_200};
// Serves both triples: 0 is the low beam (83 or 50 kHz), 1 is 200 kHz and 5 the blend of the two.
// The 455 kHz pair below keeps 1 for 200 kHz, so it lists 1 before 0.
const U32 s_au32Triple[] = {0, 1, 5};
const DB_TEXT_TABLE s_a83Pair[] = {kHz_83, kHz_200};
const DB_TEXT_TABLE s_a50Pair[] = {kHz_50, kHz_200};
const U32 s_au32Pair[] = {0, 1};
const DB_TEXT_TABLE s_a455Pair[] = {kHz_200, kHz_455};
const U32 s_au32455Pair[] = {1, 0};

TEXT(Low_Frequency, "Low Frequency");
TEXT(Medium_Frequency, "Medium Frequency");
TEXT(High_Frequency, "High Frequency");
TEXT(High_455_Frequency, "High (455 kHz) Frequency");
TEXT(Medium_High_Frequency, "Medium / High Frequency");
TEXT(Low_High_Frequency, "Low / High Frequency");
TEXT(Low_Medium_Frequency, "Low / Medium Frequency");
const DB_TEXT_TABLE s_aChirpMediumHigh[] = {Medium_Frequency, High_Frequency, Medium_High_Frequency};
// The CHIRP lists share one numbering: 11 low, 12 medium, 13 high, 14 low/medium, 15 low/high, 16
// medium/high, 17 high 455 kHz. A stored value keeps its meaning when the transducer changes, but
// may be missing from the new list, which S_TRANSDUCER_vUpdateBeamSelect checks.
const U32 s_au32ChirpMediumHigh[] = {12, 13, 16};
const DB_TEXT_TABLE s_aChirpLowHigh[] = {Low_Frequency, High_Frequency, Low_High_Frequency};
const U32 s_au32ChirpLowHigh[] = {11, 13, 15};
const DB_TEXT_TABLE s_aChirpHigh455[] = {High_Frequency, High_455_Frequency};
const U32 s_au32ChirpHigh455[] = {13, 17};
const DB_TEXT_TABLE s_aChirpLowMedium[] = {Low_Frequency, Medium_Frequency, Low_Medium_Frequency};
const U32 s_au32ChirpLowMedium[] = {11, 12, 14};

TEXT(Cone_Angle, "Cone Angle");
// A hex escape runs on as long as hex digits follow, so the hyphen and the closing quotes are what
// end it here; a digit straight after it would be swallowed.
TEXT(Cone_Both, "15\xBA-21\xBA");
TEXT(Cone_21, "21\xBA");
TEXT(Cone_15, "15\xBA");
const DB_TEXT_TABLE s_aCone[] = {Cone_Both, Cone_21, Cone_15};
const U32 s_au32Cone[] = {0, 1, 2};

// Imaging: the value of a choice names the frequency-setting item the view then uses.
TEXT(Imaging_Display_Frequency, "Imaging Display Frequency");
TEXT(Imaging_Chirp_Display_Frequency, "Imaging CHIRP Display Frequency");
TEXT(DI_Display_Frequency, "DI Display Frequency");
TEXT(DI_Chirp_Display_Frequency, "DI CHIRP Display Frequency");
TEXT(SI_Display_Frequency, "SI Display Frequency");
TEXT(SI_Chirp_Display_Frequency, "SI CHIRP Display Frequency");
TEXT(kHz_800, "800 kHz");
TEXT(kHz_262, "262kHz");
TEXT(Vexa, "VEXA");
TEXT(kHz_455_Chirp, "455 kHz CHIRP");
TEXT(kHz_800_Chirp, "800 kHz CHIRP");
TEXT(kHz_262_Chirp, "262 kHz CHIRP");
TEXT(Vexa_Chirp, "VEXA CHIRP");
constexpr U32 F455 = FCID("SSF4"), F800 = FCID("SSF5"), F262 = FCID("SSF3"), FVEXA = FCID("SSF1");
const DB_TEXT_TABLE s_a455_800[] = {kHz_455, kHz_800};
const DB_TEXT_TABLE s_a455_800C[] = {kHz_455_Chirp, kHz_800_Chirp};
const U32 s_au32455_800[] = {F455, F800};
const DB_TEXT_TABLE s_a455_262[] = {kHz_455, kHz_262};
const DB_TEXT_TABLE s_a455_262C[] = {kHz_455_Chirp, kHz_262_Chirp};
const U32 s_au32455_262[] = {F455, F262};
const DB_TEXT_TABLE s_a455_Vexa[] = {kHz_455, Vexa};
const DB_TEXT_TABLE s_a455_VexaC[] = {kHz_455_Chirp, Vexa_Chirp};
const U32 s_au32455_Vexa[] = {F455, FVEXA};
const DB_TEXT_TABLE s_a455_800_Vexa[] = {kHz_455, kHz_800, Vexa};
const DB_TEXT_TABLE s_a455_800_VexaC[] = {kHz_455_Chirp, kHz_800_Chirp, Vexa_Chirp};
const U32 s_au32455_800_Vexa[] = {F455, F800, FVEXA};

// The SCHC state last acted on; S_TRANSDUCER_vUpdateBeamSelect compares against it so that the
// CHIRP menu is handled on a change and not at every call.
BOOLEAN s_bChirpMenusRegistered = FALSE;

BOOLEAN Flag(const char (&id)[5]) {
  BOOLEAN value = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &value, &valid, nullptr) && valid && value ? TRUE : FALSE;
}
U32 Value(const char (&id)[5]) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &value, &valid, nullptr) && valid ? value : 0;
}
BOOLEAN HasBeam(U32 u32Bits) { return (S_TRANSDUCER_u32GetBeamsSupportedByModel() & u32Bits) != 0 ? TRUE : FALSE; }
BOOLEAN Playback(void) { return Value("CCST") == STATE_PLAYBACK ? TRUE : FALSE; }
bool In(U32 v, std::initializer_list<U32> set) {
  for (U32 s : set)
    if (s == v) return true;
  return false;
}

void Register2D(DB_TEXT_TABLE name, const char (&id)[5], const CHOICES& c) {
  U_MENU_bRegisterMainSelectorMenu(name, Sonar, MENU_BEAM_SELECT, FCID(id), c.u32Count, c.pTexts, c.pValues, M_BASIC);
}
void WriteChirpType(U32 u32Type) {
  H_DATABASE_bUpdateEverythingU32(FCID("YCFT"), u32Type, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

const CHOICES s_83Triple = CHOICES_OF(s_a83Triple, s_au32Triple);
const CHOICES s_50Triple = CHOICES_OF(s_a50Triple, s_au32Triple);
const CHOICES s_83Pair = CHOICES_OF(s_a83Pair, s_au32Pair);
const CHOICES s_50Pair = CHOICES_OF(s_a50Pair, s_au32Pair);
const CHOICES s_455Pair = CHOICES_OF(s_a455Pair, s_au32455Pair);

// The 200 kHz pair of vMenuBeam200kHzSelect for the 2D transducer type, with the beam it needs.
const CHOICES& Pair200(U32 t, U32* pu32Beam) {
  // The comma operator stores the beam first and then returns the list by reference. Type 17 gives
  // beam 0x2 with 83/200 kHz, 18 gives 0x4 with 50/200 kHz; any other type, even 0, gets 0x8 with
  // 200/455 kHz.
  if (t == 17) return *pu32Beam = 0x2, s_83Pair;
  if (t == 18) return *pu32Beam = 0x4, s_50Pair;
  return *pu32Beam = 0x8, s_455Pair;
}

void RegisterConeAngle(void) {
  if (Value("YST1") != 27) return;
  for (const VIEW_AND_SPLIT& v : All2DViews)
    U_MENU_bRegisterHotSelectorMenu(Cone_Angle, nullptr, MENU_CONE_ANGLE, FCID("YICA"), 3, s_aCone, s_au32Cone, M_BASIC,
                                    v.eView, v.eSplit);
}

// One imaging list in its plain and CHIRP forms.
struct IMAGING_LIST {
  const DB_TEXT_TABLE* pPlain;
  const DB_TEXT_TABLE* pChirp;
  const U32* pValues;
  U32 u32Count;
};
const IMAGING_LIST s_455_800 = {s_a455_800, s_a455_800C, s_au32455_800, 2};
const IMAGING_LIST s_455_262 = {s_a455_262, s_a455_262C, s_au32455_262, 2};
const IMAGING_LIST s_455_Vexa = {s_a455_Vexa, s_a455_VexaC, s_au32455_Vexa, 2};
const IMAGING_LIST s_455_800_Vexa = {s_a455_800_Vexa, s_a455_800_VexaC, s_au32455_800_Vexa, 3};

void RegisterImaging(DB_TEXT_TABLE name, MENU_PRIORITY priority, const char (&id)[5], const IMAGING_LIST& list,
                     BOOLEAN bChirp) {
  U_MENU_bRegisterMainSelectorMenu(name, Sonar, priority, FCID(id), list.u32Count, bChirp ? list.pChirp : list.pPlain,
                                   list.pValues, M_BASIC);
}
// One row stands for both imaging views in composite mode. It stores in YSIF, the same id as the
// side-looking row, not in YDIF.
void RegisterCombined(const IMAGING_LIST& list, BOOLEAN bChirp) {
  log_me("[%d]%s: in composite mode\n", __LINE__, __func__);
  RegisterImaging(bChirp ? Imaging_Chirp_Display_Frequency : Imaging_Display_Frequency, MENU_IMAGING_FREQUENCY_SELECT,
                  "YSIF", list, bChirp);
}

}  // namespace

// The plain 2D selectors share one title, so FALSE here removes whichever of them is registered.
// TRUE without beam 0x2 leaves the tab as it is.
void vMenuBeam83kHzSelect(BOOLEAN bEnable) {
  if (!bEnable) U_MENU_bUnregisterMainMenuItem(Display_Frequency_2D, Sonar);
  else if (HasBeam(0x2)) Register2D(Display_Frequency_2D, "YSSV", s_83Triple);
}
void vMenuBeam50kHzSelect(BOOLEAN bEnable) {
  if (!bEnable) U_MENU_bUnregisterMainMenuItem(Display_Frequency_2D, Sonar);
  else if (HasBeam(0x4)) Register2D(Display_Frequency_2D, "YSSV", s_50Triple);
}
void vMenuBeam200kHzSelect(BOOLEAN bEnable) {
  U32 beam = 0;
  const CHOICES& c = Pair200(Value("YST1"), &beam);
  if (!HasBeam(beam)) return;
  if (bEnable) Register2D(Display_Frequency_2D, "YSSV", c);
  else U_MENU_bUnregisterMainMenuItem(Display_Frequency_2D, Sonar);
}
// Sets the low-frequency value in CSFL to 50 if the model has the 50 kHz beam; FALSE changes
// nothing.
void vSetLFBeam50kHz(BOOLEAN bEnable) {
  if (bEnable && HasBeam(0x4)) H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, 2);
}
void vSetLFBeam83kHz(BOOLEAN bEnable) {
  if (bEnable && HasBeam(0x2)) H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, 2);
}

// Sorts the given 2D type into a family, then takes the plain or CHIRP branch by YCFE. Where the
// CHIRP branch offers a selector, it first makes YCFT a value of that list, so the selector does
// not start on a choice it lacks. A type in no family gets no selector.
void S_TRANSDUCER_vUpdateBeamSelect(U32 u32Transducer) {
  const U32 t = u32Transducer;
  const bool t83 = In(t, {1, 2, 9, 10, 11, 17, 24, 26}), t50 = In(t, {4, 5, 8, 18, 22, 25});
  const bool tIce = In(t, {28, 29, 30, 31, 33, 34, 35});
  if (!Flag("YCFE")) {
    H_DATABASE_bUpdateEverythingU32(FCID("SCFT"), 10, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    if (t83) {
      vMenu83kHzSensitivity();
      if (HasBeam(0x2)) Register2D(Display_Frequency_2D, "YSSV", s_83Triple);
    } else if (t50) {
      vMenu50kHzSensitivity();
      if (HasBeam(0x4)) Register2D(Display_Frequency_2D, "YSSV", s_50Triple);
    } else if (t == 15) {
      vMenu455kHzSensitivity();
      vMenuBeam200kHzSelect(TRUE);
    } else if (tIce) {
      RegisterConeAngle();
    }
  } else {
    U32 v = Value("YCFT");
    // A stored 10 is replaced by SCMS, and the family's own check still follows. Example: type 1
    // with YCFT 10 and SCMS 11 writes 11, then finds 11 outside 12, 13 and 16 and writes 13.
    if (v == 10) {
      v = Value("SCMS");
      WriteChirpType(v);
    }
    if (t83) {
      if (!In(v, {12, 13, 16})) WriteChirpType(13);
      vMenu83kHzSensitivity();
      Register2D(Chirp_Display_Frequency_2D, "YCFT", CHOICES_OF(s_aChirpMediumHigh, s_au32ChirpMediumHigh));
    } else if (t50) {
      if (!In(v, {11, 13, 15})) WriteChirpType(13);
      vMenu50kHzSensitivity();
      Register2D(Chirp_Display_Frequency_2D, "YCFT", CHOICES_OF(s_aChirpLowHigh, s_au32ChirpLowHigh));
    } else if (t == 15) {
      if (!In(v, {13, 17})) WriteChirpType(13);
      vMenu455kHzSensitivity();
      Register2D(Chirp_Display_Frequency_2D, "YCFT", CHOICES_OF(s_aChirpHigh455, s_au32ChirpHigh455));
    } else if (In(t, {19, 20, 21})) {
      // These types have a single band and no selector: 19 gives 11 (low), 20 gives 12 (medium)
      // and 21 gives 13 (high), overwriting what YCFT held.
      WriteChirpType(t - 8);
    } else if (t == 23) {
      // Falls back to 12, since 13, the fallback of the lists above, is not offered here.
      if (!In(v, {11, 12, 14})) WriteChirpType(12);
      Register2D(Chirp_Display_Frequency_2D, "YCFT", CHOICES_OF(s_aChirpLowMedium, s_au32ChirpLowMedium));
    } else if (tIce) {
      WriteChirpType(13);
      RegisterConeAngle();
    }
  }
  const BOOLEAN schc = Flag("SCHC");
  // Runs only when SCHC differs from the recorded state. During playback the record is left alone,
  // so the difference remains and a later call outside playback still acts on it. The frequency
  // menu is updated whether CHIRP came or went.
  if (s_bChirpMenusRegistered != schc && !Playback()) {
    s_bChirpMenusRegistered = FALSE;
    if (schc) {
      vMenuChirpSelect(TRUE);
      s_bChirpMenusRegistered = TRUE;
    }
    S_TRANSDUCER_vUpdateChirpFreqMenu();
  }
}

// Rebuilds the down-looking row from scratch: reads type and modes, removes each title it could
// have registered earlier, then registers at most one. For some types the combined row takes its
// place when composite mode is on and a side-looking source exists (YST3 not 0).
void vMenuDIFrequency(void) {
  const U32 t = Value("YST2");
  const BOOLEAN chirp = Flag("SCIC") && Flag("YCIE") ? TRUE : FALSE;
  const BOOLEAN k0 = T_N_HISTORY_bGetCompositeDIMode();
  const BOOLEAN composite = k0 && Value("YST3") != 0 ? TRUE : FALSE;
  log_me("[%d]%s: bChirpCapable %d, bChirpMode %d, bCompositeMode %d\n", __LINE__, __func__, Flag("SCIC"), chirp,
         composite);
  for (DB_TEXT_TABLE n :
       {Imaging_Chirp_Display_Frequency, Imaging_Display_Frequency, DI_Display_Frequency, DI_Chirp_Display_Frequency})
    U_MENU_bUnregisterMainMenuItem(n, Sonar);
  // Stands after the removal, so playback leaves none of these rows on the tab.
  if (Playback()) return;
  auto di = [](const IMAGING_LIST& list, BOOLEAN bChirp) {
    log_me("[%d]%s: register DI frequency\n", __LINE__, __func__);
    RegisterImaging(bChirp ? DI_Chirp_Display_Frequency : DI_Display_Frequency, MENU_DI_IMAGING_FREQUENCY_SELECT,
                    "YDIF", list, bChirp);
  };
  auto combinedOrDI = [&](const IMAGING_LIST& list) {
    if (composite) RegisterCombined(list, chirp);
    else di(list, chirp);
  };
  // The type decides the list, and only 5, 10, 26, 31 and 34 can take the combined row; the others
  // get the DI row even in composite mode. Type 33 uses the CHIRP texts whatever the flags say.
  // Example: type 10 in composite mode without CHIRP gives Imaging Display Frequency with 455 and
  // 800 kHz.
  if (In(t, {10, 26, 31})) combinedOrDI(s_455_800);
  else if (t == 5) combinedOrDI(s_455_262);
  else if (In(t, {15, 17, 18})) di(s_455_800, chirp);
  else if (In(t, {28, 30, 35})) di(s_455_800_Vexa, chirp);
  else if (t == 33) di(s_455_Vexa, TRUE);
  else if (t == 34) combinedOrDI(s_455_Vexa);
}

void vMenuSIFrequency(void) {
  const U32 t = Value("YST3");
  const BOOLEAN chirp = Flag("SCJC") && Flag("YCJE") ? TRUE : FALSE;
  // YST3 need not be tested here as in vMenuDIFrequency: a list is found only for a nonzero type,
  // so a side-looking source is certain by the time this is used.
  const BOOLEAN composite = T_N_HISTORY_bGetCompositeDIMode();
  log_me("[%d]%s: bChirpCapable %d, bChirpMode %d, bCompositeMode %d\n", __LINE__, __func__, Flag("SCJC"), chirp,
         composite);
  // Includes the combined titles, which vMenuDIFrequency also registers, so in composite mode the
  // function called last decides that row and its CHIRP wording.
  for (DB_TEXT_TABLE n :
       {Imaging_Chirp_Display_Frequency, Imaging_Display_Frequency, SI_Display_Frequency, SI_Chirp_Display_Frequency})
    U_MENU_bUnregisterMainMenuItem(n, Sonar);
  if (Playback()) return;
  const IMAGING_LIST* list = In(t, {10, 26, 31}) ? &s_455_800 : t == 5 ? &s_455_262 : t == 34 ? &s_455_Vexa : nullptr;
  if (list == nullptr) return;
  if (composite) RegisterCombined(*list, chirp);
  else
    RegisterImaging(chirp ? SI_Chirp_Display_Frequency : SI_Display_Frequency, MENU_SI_IMAGING_FREQUENCY_SELECT, "YSIF",
                    *list, chirp);
}
