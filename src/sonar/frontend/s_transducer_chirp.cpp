/*
 * Builds the CHIRP part of the setup menu from capability flags, mode flags and transducer numbers
 * in the database, and writes the default band limits when the user asks for a reset.
 * vMenuChirpConfig registers the parent sub-menu and the imaging items below it, while
 * vMenuChirpSelect adds the 2D mode selector and the 2D sliders. The update functions work by
 * removing everything they might have registered earlier and then registering what the present
 * state calls for, so they can be called again after any change. s_bChirpConfigMenuRegistered
 * tells whether the parent exists, and TearDown removes the whole tree.
 */
#include "sonar/frontend/s_transducer_chirp.h"

#include <initializer_list>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/history/t_n_history.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

// The arrays have static storage, and the same array that registers an item is passed again to
// unregister it.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)

namespace {

TEXT(Chirp_Configuration, "CHIRP Configuration");
TEXT(Local_Chirp_Reset, "Local CHIRP Configuration Reset");
TEXT(Chirp_Mode_2D, "2D CHIRP Mode");
TEXT(Chirp_Mode_DI, "DI CHIRP Mode");
TEXT(Chirp_Mode_SI, "SI CHIRP Mode");
TEXT(Chirp_Mode_Imaging, "Imaging CHIRP Mode");
TEXT(Spectrum_2D, "2D CHIRP Frequency Spectrum");
TEXT(Spectrum_DI, "DI CHIRP Frequency Spectrum");
TEXT(Spectrum_SI, "SI CHIRP Frequency Spectrum");
TEXT(Spectrum_Imaging, "Imaging CHIRP Frequency Spectrum");
TEXT(Off, "Off");
TEXT(On, "On");

TEXT(Low_Start, "Low Start Frequency");
TEXT(Low_End, "Low End Frequency");
TEXT(Medium_Start, "Medium Start Frequency");
TEXT(Medium_End, "Medium End Frequency");
TEXT(High_Start, "High Start Frequency");
TEXT(High_End, "High End Frequency");
TEXT(High455_Start, "High (455 kHz) Start Frequency");
TEXT(High455_End, "High (455 kHz) End Frequency");
TEXT(Ice15_Start, "15º Start Frequency");
TEXT(Ice15_End, "15º End Frequency");
TEXT(Ice21_Start, "21º Start Frequency");
TEXT(Ice21_End, "21º End Frequency");
TEXT(Ice1521_Start, "15º-21º Start Frequency");
TEXT(Ice1521_End, "15º-21º End Frequency");
TEXT(Full_Start, "Full Start Frequency");
TEXT(Full_End, "Full End Frequency");

TEXT(DI455_Start, "455 kHz DI Start Frequency");
TEXT(DI455_End, "455 kHz DI End Frequency");
TEXT(DI800_Start, "800 kHz DI Start Frequency");
TEXT(DI800_End, "800 kHz DI End Frequency");
TEXT(DIVexa_Start, "VEXA DI Start Frequency");
TEXT(DIVexa_End, "VEXA DI End Frequency");
TEXT(SI455_Start, "455 kHz SI Start Frequency");
TEXT(SI455_End, "455 kHz SI End Frequency");
TEXT(SI800_Start, "800 kHz SI Start Frequency");
TEXT(SI800_End, "800 kHz SI End Frequency");
TEXT(SIVexa_Start, "VEXA SI Start Frequency");
TEXT(SIVexa_End, "VEXA SI End Frequency");
TEXT(Img455_Start, "455 kHz Imaging Start Frequency");
TEXT(Img455_End, "455 kHz Imaging End Frequency");
TEXT(Img800_Start, "800 kHz Imaging Start Frequency");
TEXT(Img800_End, "800 kHz Imaging End Frequency");

// Runs parallel to s_au32OffOn: entry 0 shows "Off" and stands for 0, entry 1 shows "On" and
// stands for 1. The selectors pass a count of 2 for both.
const DB_TEXT_TABLE s_aOffOn[] = {Off, On};
// The names of the sub-menus (the menu task keeps the pointers).
const DB_TEXT_TABLE s_aChirpConfiguration[] = {Chirp_Configuration};
const DB_TEXT_TABLE s_aSpectrum2D[] = {Spectrum_2D};
const DB_TEXT_TABLE s_aSpectrumDI[] = {Spectrum_DI};
const DB_TEXT_TABLE s_aSpectrumSI[] = {Spectrum_SI};
const DB_TEXT_TABLE s_aSpectrumImaging[] = {Spectrum_Imaging};
const U32 s_au32OffOn[] = {0, 1};

// Lets vMenuChirpConfig register the parent once, however often it is called, and tear down only
// what was registered.
BOOLEAN s_bChirpConfigMenuRegistered = FALSE;
BOOLEAN s_bChirpMenusRegistered = FALSE;

// Band limits (unitless kHz; MHz for the 1.2 MHz band).
const MENU_LIMITS s_Img455 = {U_NONE, 405.0f, 535.0f, 1.0f};
// The Super limits replace the plain ones while the flag SMSU is set. Each contains its plain
// band, so a value chosen under the plain limits remains within them.
const MENU_LIMITS s_Img455Super = {U_NONE, 400.0f, 600.0f, 1.0f};
const MENU_LIMITS s_Img800 = {U_NONE, 780.0f, 860.0f, 1.0f};
const MENU_LIMITS s_Img800Super = {U_NONE, 700.0f, 900.0f, 1.0f};
const MENU_LIMITS s_Img1200 = {U_NONE, 1.0f, 1.3f, 0.001f};
const MENU_LIMITS s_Img1200Super = {U_NONE, 0.8f, 2.0f, 0.001f};
const MENU_LIMITS s_Low = {U_NONE, 40.0f, 60.0f, 1.0f};
const MENU_LIMITS s_Medium = {U_NONE, 75.0f, 95.0f, 1.0f};
const MENU_LIMITS s_High83 = {U_NONE, 175.0f, 225.0f, 1.0f};
const MENU_LIMITS s_High50 = {U_NONE, 180.0f, 220.0f, 1.0f};
const MENU_LIMITS s_High15 = {U_NONE, 185.0f, 225.0f, 1.0f};
const MENU_LIMITS s_455of15 = {U_NONE, 440.0f, 490.0f, 1.0f};
// The Gen limits serve transducers 19 to 24, where each CHIRP band gets a wider range than on the
// fixed-frequency transducers.
const MENU_LIMITS s_GenLow = {U_NONE, 28.0f, 75.0f, 1.0f};
const MENU_LIMITS s_GenMedium = {U_NONE, 75.0f, 155.0f, 1.0f};
const MENU_LIMITS s_GenHigh = {U_NONE, 130.0f, 250.0f, 1.0f};
const MENU_LIMITS s_Ice15 = {U_NONE, 170.0f, 250.0f, 1.0f};
const MENU_LIMITS s_Ice21 = {U_NONE, 130.0f, 210.0f, 1.0f};
const MENU_LIMITS s_Ice1521 = {U_NONE, 140.0f, 240.0f, 1.0f};

// One band: start and end sliders.
struct Band {
  // The ids must be four characters long, as s_fcid reads exactly four.
  DB_TEXT_TABLE start, end;
  MENU_PRIORITY pStart, pEnd;
  const char* idStart;
  const char* idEnd;
};
const Band kLow = {Low_Start, Low_End, MENU_CHIRP_LOW_FREQ_LOW, MENU_CHIRP_LOW_FREQ_HIGH, "YCLL", "YCLU"};
const Band kMedium = {Medium_Start, Medium_End, MENU_CHIRP_MED_FREQ_LOW, MENU_CHIRP_MED_FREQ_HIGH, "YCML", "YCMU"};
const Band kHigh = {High_Start, High_End, MENU_CHIRP_HIGH_FREQ_LOW, MENU_CHIRP_HIGH_FREQ_HIGH, "YCHL", "YCHU"};
const Band kHigh455 = {High455_Start, High455_End, MENU_CHIRP_455_HIGH_FREQ_LOW, MENU_CHIRP_455_HIGH_FREQ_HIGH,
                       "YCTL", "YCTU"};
const Band kIce15 = {Ice15_Start, Ice15_End, MENU_CHIRP_ICE_15_FREQ_LOW, MENU_CHIRP_ICE_15_FREQ_HIGH, "YCF1", "YCF2"};
const Band kIce21 = {Ice21_Start, Ice21_End, MENU_CHIRP_ICE_21_FREQ_LOW, MENU_CHIRP_ICE_21_FREQ_HIGH, "YCF3", "YCF4"};
const Band kIce1521 = {Ice1521_Start, Ice1521_End, MENU_CHIRP_ICE_15_21_FREQ_LOW, MENU_CHIRP_ICE_15_21_FREQ_HIGH,
                       "YCF5", "YCF6"};
// Shares priorities and database items with kIce1521 and differs in name alone. The two do not
// meet in one menu: transducer 27 gets kIce1521, and 28 to 31 and 33 to 35 get this one.
const Band kFull = {Full_Start, Full_End, MENU_CHIRP_ICE_15_21_FREQ_LOW, MENU_CHIRP_ICE_15_21_FREQ_HIGH, "YCF5", "YCF6"};
// Unregister2D walks this list, so a new 2D band has to be added here too, or its sliders would
// stay in the menu after a change of transducer.
const Band k2DBands[] = {kLow, kMedium, kHigh, kHigh455, kIce15, kIce21, kIce1521, kFull};

// The imaging bands of one spectrum sub-menu: 455 kHz, 800 kHz and 1.2 MHz.
struct ImagingBands {
  Band b455, b800, b1200;
};
// The three sets use the same priorities but sit in different sub-menus. Down-looking has database
// items of its own.
const ImagingBands kDI = {
    {DI455_Start, DI455_End, MENU_CHIRP_IMAG_455_FREQ_LOW, MENU_CHIRP_IMAG_455_FREQ_HIGH, "YC4L", "YC4U"},
    {DI800_Start, DI800_End, MENU_CHIRP_IMAG_800_FREQ_LOW, MENU_CHIRP_IMAG_800_FREQ_HIGH, "YC8L", "YC8U"},
    {DIVexa_Start, DIVexa_End, MENU_CHIRP_IMAG_1200_FREQ_LOW, MENU_CHIRP_IMAG_1200_FREQ_HIGH, "YC1L", "YC1U"}};
const ImagingBands kSI = {
    {SI455_Start, SI455_End, MENU_CHIRP_IMAG_455_FREQ_LOW, MENU_CHIRP_IMAG_455_FREQ_HIGH, "YCEL", "YCEU"},
    {SI800_Start, SI800_End, MENU_CHIRP_IMAG_800_FREQ_LOW, MENU_CHIRP_IMAG_800_FREQ_HIGH, "YCFL", "YCFU"},
    {SIVexa_Start, SIVexa_End, MENU_CHIRP_IMAG_1200_FREQ_LOW, MENU_CHIRP_IMAG_1200_FREQ_HIGH, "YCAL", "YCAU"}};
// Used in composite mode. It edits the same database items as kSI, so limits set here are also the
// side-looking ones. YCFL and YCFU are the 800 kHz limits, not to be mixed up with YCF1 to YCF6 of
// the 2D bands.
const ImagingBands kImaging = {
    {Img455_Start, Img455_End, MENU_CHIRP_IMAG_455_FREQ_LOW, MENU_CHIRP_IMAG_455_FREQ_HIGH, "YCEL", "YCEU"},
    {Img800_Start, Img800_End, MENU_CHIRP_IMAG_800_FREQ_LOW, MENU_CHIRP_IMAG_800_FREQ_HIGH, "YCFL", "YCFU"},
    {SIVexa_Start, SIVexa_End, MENU_CHIRP_IMAG_1200_FREQ_LOW, MENU_CHIRP_IMAG_1200_FREQ_HIGH, "YCAL", "YCAU"}};

bool In(U32 v, std::initializer_list<U32> set) {
  for (U32 x : set) {
    if (x == v) return true;
  }
  return false;
}

// A flag that is absent or marked invalid counts as FALSE, so its menu items stay hidden. The
// parameter type accepts just four-character literals; a wrong length does not compile.
BOOLEAN Flag(const char (&id)[5]) {
  BOOLEAN v = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &v, &bValid, nullptr) && bValid && v ? TRUE : FALSE;
}

// The default is returned for a failed fetch and for a value marked invalid, whatever the fetch
// left in v.
U32 Value(const char (&id)[5], U32 dflt = 0) {
  U32 v = dflt;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return dflt;
  return v;
}

BOOLEAN Playback(void) { return Value("CCST") == STATE_PLAYBACK; }

// The menus close first when a sub-menu is open, so no item vanishes under the cursor (the
// open sub-menu is not told apart: any open sub-menu closes).
void CloseWhenSubMenuOpen(void) {
  // Without a stored menu number the default NO_MENU applies and nothing is closed.
  const U32 menu = Value("CMNU", NO_MENU);
  if (menu == MAIN_SUB_MENU_1) {
    log_me("[%d]%s: u32CurrentMenu %d, clear menu", __LINE__, __func__, static_cast<int>(menu));
    U_MENU_vClearMenus();
  }
}

// The id of a four-character item name held as a pointer.
FOURCHARID s_fcid(const char* id) {
  // A pointer has lost the array size, so the characters are copied into the five-byte form that
  // the other helpers hand to FCID.
  const char four[5] = {id[0], id[1], id[2], id[3], '\0'};
  return FCID(four);
}

// The limits are passed on by address. Callers give the constants above, which outlive the menu
// item; a local would not.
void RegisterSlider(DB_TEXT_TABLE sub, DB_TEXT_TABLE name, MENU_PRIORITY p, const char* id, const MENU_LIMITS* l,
                    MENU_USER_LEVEL level) {
  const FOURCHARID fcid = s_fcid(id);
  U_MENU_bRegisterSubMenuSliderMenu(name, sub, nullptr, p, fcid, l, nullptr, nullptr, nullptr, level);
}

void RegisterBand(DB_TEXT_TABLE sub, const Band& b, const MENU_LIMITS* l, MENU_USER_LEVEL level) {
  RegisterSlider(sub, b.start, b.pStart, b.idStart, l, level);
  RegisterSlider(sub, b.end, b.pEnd, b.idEnd, l, level);
}

// The results are ignored because callers remove bands without knowing whether they were
// registered.
void UnregisterBand(DB_TEXT_TABLE sub, const Band& b) {
  U_MENU_bUnregisterSubMenuItem(sub, b.start);
  U_MENU_bUnregisterSubMenuItem(sub, b.end);
}

// The sliders go first and then the sub-menu that held them.
void UnregisterImaging(DB_TEXT_TABLE sub, const ImagingBands& b) {
  UnregisterBand(sub, b.b455);
  UnregisterBand(sub, b.b800);
  UnregisterBand(sub, b.b1200);
  U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, sub);
}

void Unregister2D(void) {
  for (const Band& b : k2DBands) UnregisterBand(Spectrum_2D, b);
  U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, Spectrum_2D);
}

// Taking the array by reference fixes its length at one, matching the count of 1 below, and passes
// the address of the static array rather than of a temporary.
void RegisterSpectrum(const DB_TEXT_TABLE (&names)[1], MENU_PRIORITY p) {
  U_MENU_bRegisterSubMenuSubMenu(names[0], Chirp_Configuration, nullptr, p, names, names, nullptr, 1, M_ADVANCED);
}

BOOLEAN Composite(void) { return T_N_HISTORY_bGetCompositeDIMode(); }

// Undoes vMenuChirpConfig and the selectors from the leaves up: open menus are closed, then the
// children go, then the parent, then the flags are cleared. The down-looking, side-looking and
// combined imaging menus are all removed without asking Composite(), since the mode may have
// changed since they were registered.
void TearDown(void) {
  log_me("[%d]%s: tear down config config menu", __LINE__, __func__);
  if (Value("CMNU", NO_MENU) == MAIN_SUB_MENU_1) U_MENU_vClearMenus();
  for (DB_TEXT_TABLE n : {Chirp_Mode_2D, Chirp_Mode_DI, Chirp_Mode_SI, Chirp_Mode_Imaging})
    U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, n);
  Unregister2D();
  UnregisterImaging(Spectrum_DI, kDI);
  UnregisterImaging(Spectrum_SI, kSI);
  UnregisterImaging(Spectrum_Imaging, kImaging);
  U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, Local_Chirp_Reset);
  U_MENU_bUnregisterMainMenuItem(Chirp_Configuration, menu_text::Setup);
  s_bChirpConfigMenuRegistered = FALSE;
  s_bChirpMenusRegistered = FALSE;
}

// While this is null, writes are not reported. The s_vWrite helpers call it after their database
// update, so an observer sees the writes in order.
void (*s_pfnResetWrite)(const char*, CHIRP_RESET_VALUE, double) = nullptr;

void s_vTrace(const char* id, CHIRP_RESET_VALUE kind, double v) {
  if (s_pfnResetWrite != nullptr) s_pfnResetWrite(id, kind, v);
}
void s_vWriteKHz(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_FREQUENCY, nullptr, DB_NEVER_EXPIRES);
  s_vTrace(id, CHIRP_RESET_NUMBER, v);
}
// The float is widened for the trace, so 1.1f arrives as about 1.10000002 and does not compare
// equal to the double 1.1.
void s_vWriteMHz(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_FREQUENCY_MHZ, nullptr, DB_NEVER_EXPIRES);
  s_vTrace(id, CHIRP_RESET_MHZ, v);
}
// Traced as the same kind as s_vWriteKHz; an observer has to tell the two apart by the id.
void s_vWriteNumber(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
  s_vTrace(id, CHIRP_RESET_NUMBER, v);
}
void s_vWriteBool(const char (&id)[5], DB_TEXT_TABLE texts) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), TRUE, P_NORMAL, D_UNKNOWN, texts, DB_NEVER_EXPIRES);
  s_vTrace(id, CHIRP_RESET_BOOLEAN, 1);
}

}  // namespace

// Registers the parent if enabled and at least one CHIRP capability is present, and otherwise
// tears down what exists. Calling it with the menu already in the wanted state changes nothing, so
// it does not refresh the sub-menus either.
void vMenuChirpConfig(BOOLEAN bEnable) {
  const BOOLEAN c2D = Flag("SCHC");
  // In composite mode SCJC decides for down-looking as well. If SCIC is the one flag set,
  // S_TRANSDUCER_vUpdateChirpConfigMenu still passes TRUE, but no capability is found here and a
  // registered menu is torn down.
  const BOOLEAN cDI = Composite() ? Flag("SCJC") : Flag("SCIC");
  const BOOLEAN cSI = Flag("SCJC");
  const U32 yst2 = Value("YST2"), yst3 = Value("YST3");
  log_me("[%d]%s: bChirpCapable2D %d, bChirpCapableDI %d, bChirpCapableSI %d\n", __LINE__, __func__, c2D, cDI, cSI);
  if (bEnable && (c2D || cDI || cSI)) {
    if (s_bChirpConfigMenuRegistered) return;
    log_me("[%d]%s: setup config config menu\n", __LINE__, __func__);
    // The parent comes first, because the items registered next name Chirp_Configuration as the
    // menu they belong to.
    U_MENU_bRegisterMainSubMenu(Chirp_Configuration, menu_text::Setup, MENU_CHIRP_CONFIG, s_aChirpConfiguration,
                                s_aChirpConfiguration, nullptr, 1, M_ADVANCED);
    // Down-looking has to come before side-looking. Its update removes the combined imaging
    // sub-menu without registering it again, so in composite mode the reverse order would lose
    // what the side-looking update had just added.
    S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(yst2);
    S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(yst3);
    U_MENU_bRegisterSubMenuActionMenu(Local_Chirp_Reset, Chirp_Configuration, nullptr, MENU_LOCAL_CHIRP_CONFIG_RESET,
                                      S_TRANSDUCER_vChirpConfigReset, FALSE, M_ADVANCED);
    s_bChirpConfigMenuRegistered = TRUE;
  } else if (s_bChirpConfigMenuRegistered) {
    TearDown();
  }
}

void S_TRANSDUCER_vUpdateChirpConfigMenu(void) {
  const BOOLEAN bAny = Flag("SCHC") || Flag("SCIC") || Flag("SCJC");
  vMenuChirpConfig(bAny);
}

void vMenuChirpSelect(BOOLEAN bEnable) {
  // During playback the 2D selector and sliders are left untouched, unlike the imaging selectors,
  // which vMenuImagingChirpSelect removes.
  if (Playback()) return;
  U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, Chirp_Mode_2D);
  s_bChirpMenusRegistered = FALSE;
  if (bEnable && Flag("SCHC")) {
    U_MENU_bRegisterSubMenuSelectorMenu(Chirp_Mode_2D, Chirp_Configuration, nullptr, MENU_SONAR_CHIRP_MODE,
                                        FCID("YCFE"), 2, s_aOffOn, s_au32OffOn, M_ADVANCED);
    s_bChirpMenusRegistered = TRUE;
  }
  // Runs even when the selector was not offered: the sliders depend on the mode flag YCFE and the
  // transducer, not on bEnable.
  S_TRANSDUCER_vUpdateChirpFreqMenu();
}

// Rebuilds the 2D spectrum sub-menu for the transducer in YST1. With CHIRP mode off or during
// playback the removal stands and no sub-menu is shown.
void S_TRANSDUCER_vUpdateChirpFreqMenu(void) {
  CloseWhenSubMenuOpen();
  Unregister2D();
  if (!Flag("YCFE") || Playback()) return;
  const U32 t = Value("YST1");
  log_me("[%d]%s: u32CurrentTransducer %d\n", __LINE__, __func__, static_cast<int>(t));
  RegisterSpectrum(s_aSpectrum2D, MENU_CHIRP_FREQ_SELECT);
  // Both parameters are references, so &l is the address of the file-level constant itself. The
  // sliders are registered at M_BASIC, although the sub-menu around them is M_ADVANCED.
  auto band = [](const Band& b, const MENU_LIMITS& l) { RegisterBand(Spectrum_2D, b, &l, M_BASIC); };
  // Up to transducer 26 the bands follow beam bits 4 to 7 of the capability table, low to high 455
  // kHz. Transducer 15 has 0xC9, bits 6 and 7, hence High and High 455; transducer 4 has 0x55,
  // bits 4 and 6, hence Low and High.
  if (In(t, {1, 2, 9, 10, 11, 17, 26})) {
    band(kMedium, s_Medium);
    band(kHigh, s_High83);
  } else if (In(t, {4, 5, 8, 18, 25})) {
    band(kLow, s_Low);
    band(kHigh, s_High50);
  } else if (t == 15) {
    band(kHigh, s_High15);
    band(kHigh455, s_455of15);
  } else if (t == 19) {
    band(kLow, s_GenLow);
  } else if (t == 20) {
    band(kMedium, s_GenMedium);
  } else if (t == 21) {
    band(kHigh, s_GenHigh);
  } else if (t == 22) {
    band(kLow, s_GenLow);
    band(kHigh, s_GenHigh);
  } else if (t == 23) {
    band(kLow, s_GenLow);
    band(kMedium, s_GenMedium);
  } else if (t == 24) {
    band(kMedium, s_GenMedium);
    band(kHigh, s_GenHigh);
  } else if (t == 27) {
    band(kIce15, s_Ice15);
    band(kIce21, s_Ice21);
    band(kIce1521, s_Ice1521);
  } else if (In(t, {28, 29, 30, 31, 33, 34, 35})) {
    band(kFull, s_Ice1521);
  }
}

void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 t) {
  CloseWhenSubMenuOpen();
  UnregisterImaging(Spectrum_Imaging, kImaging);
  UnregisterImaging(Spectrum_DI, kDI);
  // The selectors are refreshed before the checks below, because the user needs the mode selector
  // to turn on the very mode those checks ask for.
  vMenuImagingChirpSelect(TRUE);
  const BOOLEAN capable = Flag("SCIC"), mode = Flag("YCIE");
  if (!capable || !mode || Playback() || !In(t, {15, 17, 18, 26, 28, 30, 31, 33, 35})) {
    log_me("[%d]%s: return here bChirpCapable %d bChirpMode %d eState %d", __LINE__, __func__, capable, mode,
           static_cast<int>(Value("CCST")));
    return;
  }
  const BOOLEAN super = Flag("SMSU");
  RegisterSpectrum(s_aSpectrumDI, MENU_CHIRP_DI_IMAG_FREQ_SELECT);
  RegisterBand(Spectrum_DI, kDI.b455, super ? &s_Img455Super : &s_Img455, M_ADVANCED);
  // Transducer 33 has no 800 kHz down-looking beam: bit 20 is clear in its 0x40E00041. The 1.2 MHz
  // list below likewise matches the rows that have bit 22.
  if (t != 33) RegisterBand(Spectrum_DI, kDI.b800, super ? &s_Img800Super : &s_Img800, M_ADVANCED);
  if (In(t, {26, 28, 30, 31, 33, 35}))
    RegisterBand(Spectrum_DI, kDI.b1200, super ? &s_Img1200Super : &s_Img1200, M_ADVANCED);
}

// Serves two layouts: the combined imaging sub-menu in composite mode, the side-looking one
// otherwise. Both are removed first, so a switch of mode leaves no leftover of the other.
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 t) {
  CloseWhenSubMenuOpen();
  UnregisterImaging(Spectrum_SI, kSI);
  UnregisterImaging(Spectrum_Imaging, kImaging);
  vMenuImagingChirpSelect(TRUE);
  const BOOLEAN capable = Flag("SCJC"), mode = Flag("YCJE");
  if (!capable || !mode || Playback() || !In(t, {9, 10, 25, 26, 31, 34})) {
    log_me("[%d]%s: return here bChirpCapable %d bChirpMode %d eState %d", __LINE__, __func__, capable, mode,
           static_cast<int>(Value("CCST")));
    return;
  }
  const BOOLEAN super = Flag("SMSU");
  const MENU_LIMITS* l455 = super ? &s_Img455Super : &s_Img455;
  const MENU_LIMITS* l800 = super ? &s_Img800Super : &s_Img800;
  const MENU_LIMITS* l1200 = super ? &s_Img1200Super : &s_Img1200;
  if (Composite()) {
    RegisterSpectrum(s_aSpectrumImaging, MENU_CHIRP_IMAG_FREQ_SELECT);
    RegisterBand(Spectrum_Imaging, kImaging.b455, l455, M_ADVANCED);
    if (t == 10) RegisterBand(Spectrum_Imaging, kImaging.b800, l800, M_ADVANCED);
    if (t == 34) RegisterBand(Spectrum_Imaging, kImaging.b1200, l1200, M_ADVANCED);
  } else {
    RegisterSpectrum(s_aSpectrumSI, MENU_CHIRP_SI_IMAG_FREQ_SELECT);
    RegisterBand(Spectrum_SI, kSI.b455, l455, M_ADVANCED);
    if (In(t, {10, 26, 31})) RegisterBand(Spectrum_SI, kSI.b800, l800, M_ADVANCED);
    if (In(t, {26, 31})) RegisterBand(Spectrum_SI, kSI.b1200, l1200, M_ADVANCED);
  }
}

void vMenuImagingChirpSelect(BOOLEAN bEnable) {
  // All three selectors are removed ahead of the playback check, so none of them remains during
  // playback.
  for (DB_TEXT_TABLE n : {Chirp_Mode_DI, Chirp_Mode_SI, Chirp_Mode_Imaging})
    U_MENU_bUnregisterSubMenuItem(Chirp_Configuration, n);
  if (Playback()) return;
  const BOOLEAN scic = Flag("SCIC"), scjc = Flag("SCJC");
  // Without a stored number 15 is assumed. It is in the down-looking list below but not in the
  // side-looking one, so the first selector can still appear and the second cannot.
  const U32 yst2 = Value("YST2", 15), yst3 = Value("YST3", 15);
  auto selector = [](DB_TEXT_TABLE name, MENU_PRIORITY p, const char* id) {
    const FOURCHARID fcid = s_fcid(id);
    U_MENU_bRegisterSubMenuSelectorMenu(name, Chirp_Configuration, nullptr, p, fcid, 2, s_aOffOn, s_au32OffOn,
                                        M_ADVANCED);
  };
  // One selector stands for both directions here. It switches YCJE, the side-looking mode flag,
  // which S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu checks before it shows the combined spectrum.
  if (Composite()) {
    if (bEnable && scjc) selector(Chirp_Mode_Imaging, MENU_SONAR_CHIRP_DI_IMAGING_MODE, "YCJE");
    return;
  }
  if (bEnable && scic && In(yst2, {5, 9, 10, 15, 17, 18, 25, 26, 28, 30, 31, 33, 34, 35}))
    selector(Chirp_Mode_DI, MENU_SONAR_CHIRP_DI_IMAGING_MODE, "YCIE");
  if (bEnable && scjc && In(yst3, {5, 9, 10, 25, 26, 31, 34}))
    selector(Chirp_Mode_SI, MENU_SONAR_CHIRP_SI_IMAGING_MODE, "YCJE");
}

// Writes defaults for each band, chosen by the transducer in SSTS; without a stored number it is
// taken as 0 and gets the general values. The limits go to items starting with SC, while the
// sliders above are bound to items starting with YC, such as SCLL and YCLL.
void S_TRANSDUCER_vChirpConfigReset(void) {
  const U32 t = Value("SSTS");
  const BOOLEAN bOld = t < 19;
  s_vWriteKHz("SCLL", 40);
  s_vWriteKHz("SCLU", 60);
  s_vWriteKHz("SCML", 75);
  s_vWriteKHz("SCMU", 95);
  U32 hl = 175, hu = 225;
  // The three ranges equal the slider limits s_High83, s_High50 and s_High15, so transducer 4 is
  // reset to 180-220 and transducer 15 to 185-225.
  if (bOld && In(t, {4, 5, 8, 18})) {
    hl = 180;
    hu = 220;
  } else if (bOld && t == 15) {
    hl = 185;
    hu = 225;
  }
  s_vWriteKHz("SCHL", hl);
  s_vWriteKHz("SCHU", hu);
  s_vWriteKHz("SCTL", bOld ? 440 : 410);
  s_vWriteKHz("SCTU", bOld ? 490 : 500);
  // SCHL and SCHU were already written above and are written again in this block; the later value
  // stands, and a trace sees both.
  if (In(t, {27, 28, 29, 30, 31, 33, 34, 35})) {
    const U32 sicr = Value("SICR");
    s_vWriteNumber("YSSV", 1);
    s_vWriteNumber("YCFT", 13);
    s_vWriteKHz("SCF1", 180);
    s_vWriteKHz("SCF2", 240);
    s_vWriteKHz("SCF3", 140);
    s_vWriteKHz("SCF4", 200);
    s_vWriteKHz("SCF5", 150);
    s_vWriteKHz("SCF6", 220);
    if ((t >= 28 && t != 32) || (t == 27 && sicr == 0)) {
      const U32 sica = Value("SICA");
      // The three choices are the pairs just written to SCF1 to SCF6: SICA 1 takes 140-200, 2
      // takes 180-240, and any other value 150-220.
      const U32 lo = sica == 1 ? 140 : sica == 2 ? 180 : 150;
      const U32 up = sica == 1 ? 200 : sica == 2 ? 240 : 220;
      s_vWriteKHz("SCHL", lo);
      s_vWriteKHz("SCHU", up);
    } else {
      s_vWriteBool("YCFE", nullptr);
      static const U32 kIce[7][2] = {{140, 240}, {210, 240}, {135, 175}, {220, 250},
                                     {140, 180}, {215, 245}, {130, 170}};
      // Reached by transducer 27 with SICR other than 0. SICR 3 gives 220-250; a value above 6
      // falls back to entry 0, 140-240, instead of reading past the table.
      const U32* v = kIce[sicr <= 6 ? sicr : 0];
      s_vWriteKHz("SCHL", v[0]);
      s_vWriteKHz("SCHU", v[1]);
      log_me("[%d]%s: SCHU to %d", __LINE__, __func__, static_cast<int>(v[1]));
    }
  }
  s_vWriteKHz("SC2L", 210);
  s_vWriteKHz("SC2U", 300);
  const bool b303135 = !bOld && In(t, {30, 31, 35});
  // The imaging defaults from here on lie within the plain slider limits, for example 435-535
  // within 405-535, so they hold whether or not SMSU is set. A new default should stay inside
  // them.
  s_vWriteKHz("SC4L", b303135 ? 435 : (!bOld && t == 33) ? 440 : 420);
  s_vWriteKHz("SC4U", b303135 ? 535 : (!bOld && t == 33) ? 500 : 520);
  s_vWriteKHz("SC8L", b303135 ? 800 : 790);
  s_vWriteKHz("SC8U", b303135 ? 860 : 850);
  s_vWriteMHz("SC1L", b303135 ? 1.1f : (!bOld && t == 33) ? 1.075f : 1.15f);
  s_vWriteMHz("SC1U", b303135 ? 1.2f : (!bOld && t == 33) ? 1.15f : 1.275f);
  s_vWriteKHz("SCBL", 210);
  s_vWriteKHz("SCBU", 300);
  // The side-looking items have exceptions of their own, 31 and 34. Transducer 31 therefore gets
  // 435-535 for down-looking but 405-505 here.
  s_vWriteKHz("SCEL", (!bOld && t == 31) ? 405 : (!bOld && t == 34) ? 440 : 420);
  s_vWriteKHz("SCEU", (!bOld && t == 31) ? 505 : (!bOld && t == 34) ? 500 : 520);
  s_vWriteKHz("SCFL", (!bOld && t == 31) ? 780 : 790);
  s_vWriteKHz("SCFU", (!bOld && t == 31) ? 840 : 850);
  s_vWriteMHz("SCAL", (!bOld && t == 31) ? 1.05f : (!bOld && t == 34) ? 1.075f : 1.15f);
  s_vWriteMHz("SCAU", (!bOld && t == 31) ? 1.175f : (!bOld && t == 34) ? 1.15f : 1.275f);
  s_vWriteBool("SCFE", Chirp_Mode_2D);
  s_vWriteBool("SCIE", Chirp_Mode_DI);
  s_vWriteBool("SCJE", Chirp_Mode_SI);
  // Signalled last, when all the values are in the database.
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Null ends the trace. The function runs inside the reset, on the thread doing it, and has to be
// set before the reset starts.
void S_TRANSDUCER_vTraceChirpReset(void (*pfnWrite)(const char*, CHIRP_RESET_VALUE, double)) {
  s_pfnResetWrite = pfnWrite;
}

// Clears the flags without removing menu items, so the next vMenuChirpConfig call registers
// afresh; items still in the menu are the test's to remove.
void S_TRANSDUCER_vResetChirpMenusForTest(void) {
  s_bChirpConfigMenuRegistered = FALSE;
  s_bChirpMenusRegistered = FALSE;
}
