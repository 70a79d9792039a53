// The in-line test's screen: the test layer's draw callback (view task thread), which shows
// the operator's prompts, colour screens, measured values and results, or the status text.
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/inlinetest/u_inlinetest.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "gfx/text/u_wstring.h"

namespace {

// Turns the in-line test's state into pixels without letting the drawing thread see it half
// changed. The task copies its live state and the last sonar values into one static record under a
// mutex, and the draw callback takes the same mutex and reads that record alone. The callback
// fills the background, then picks by the current test between key prompts, full-screen colours,
// sonar lines, outlined text and a plain status message. One formatter builds the result texts for
// both the callback and the text query, so the two agree for equal state. A change of state
// reaches the screen only after the next publish.
const char* const s_apcPromptScreen[32] = {
    "Press VIEW Key.",          "Release VIEW Key.",          "Press MENU Key.",          "Release MENU Key.",
    "Press EXIT Key.",          "Release EXIT Key.",          "Press Top Soft Key.",      "Release Top Soft Key.",
    "Press Center Soft Key.",   "Release Center Soft Key.",   "Press Bottom Soft Key.",   "Release Bottom Soft Key.",
    "Press POWER Key.",         "Release POWER Key.",         "Press GO TO Key.",         "Release GO TO Key.",
    "Press MARK Key.",          "Release MARK Key.",          "Press INFO Key.",          "Release INFO To Key.",
    "Press Zoom Out (-) Key.",  "Release Zoom Out (-) Key.",  "Press Zoom In (+) Key.",   "Release Zoom In (+) Key.",
    "Press Cursor North Key.",  "Release Cursor North Key.",  "Press Cursor South Key.",  "Release Cursor South Key.",
    "Press Cursor East Key.",   "Release Cursor East Key.",   "Press Cursor West Key.",   "Release Cursor West Key.",
};
// Both prompt tables are indexed directly by TESTING_KEY, so their order must follow that enum and
// LAST_KEY must not exceed 31. Even entries are presses and odd ones the matching releases: step 4
// gives "Press EXIT Key" and step 5 "Release EXIT Key". This form goes out on the serial channel,
// so a change of wording changes what the station receives.
const char* const s_apcPromptStation[32] = {
    "Press VIEW Key",          "Release VIEW Key",          "Press MENU Key",          "Release MENU Key",
    "Press EXIT Key",          "Release EXIT Key",          "Press Top Soft Key",      "Release Top Soft Key",
    "Press Center Soft Key",   "Release Center Soft Key",   "Press Bottom Soft Key",   "Release Bottom Soft Key",
    "Press POWER Key",         "Release POWER Key",         "Press GO TO Key",         "Release GO TO Key",
    "Press MARK Key",          "Release MARK Key",          "Press INFO Key",          "Release INFO Key",
    "Press Zoom Out (-) Key",  "Release Zoom Out (-) Key",  "Press Zoom In (+) Key",   "Release Zoom In (+) Key",
    "Press Cursor North Key",  "Release Cursor North Key",  "Press Cursor South Key",  "Release Cursor South Key",
    "Press Cursor East Key",   "Release Cursor East Key",   "Press Cursor West Key",   "Release Cursor West Key",
};
// Indexed by the low two bits of s32DisplayNextColor; the length must stay 4 to match that mask.
constexpr COLOR DISPLAY_COLOURS[4] = {0x001F, 0x07E0, 0xF800, 0x0000};

// Scratch text for the draw path, protected by the draw lock. It is reused line after line, so
// each text must be drawn before the next one is formatted.
char s_acLayerText[100];
char s_acMmcText[100];

// What the layer draws: the task's test state and the sonar test's last values, copied by the task
// under RES_INLINETEST (T_INLINETEST_vPublishScreen) after each of its steps.
struct SCREEN {
  T_INLINETEST_STATE st;
  SONAR_DISPLAY_DATA sonar;
};
// Zeroed at start, so a draw that comes before the first publish still reads defined values.
SCREEN s_screen{};

// Every value other than PENDING and PASS reads as "FAIL".
const char* s_pcResultWord(TEST_RESULT e) {
  if (e == PENDING) return "PENDING";
  return e == PASS ? "PASS" : "FAIL";
}

// "Missing" while pending, else "%d--%s".
void s_vValuePart(char* pcOut, size_t nSize, const T_INLINETEST_STATE& st) {
  if (st.eTestResult == PENDING) {
    snprintf(pcOut, nSize, "Missing");
  } else {
    // A value of 100 with PASS gives "100--PASS". The cast shows the value as signed, so one above
    // 2147483647 would print as negative.
    snprintf(pcOut, nSize, "%d--%s", static_cast<int>(st.u32DisplayValue), s_pcResultWord(st.eTestResult));
  }
}

// The gap is handed on unchanged to the dialog drawing; callers here pass 0 or 3.
void s_vOutlined(BITMAP* pBitmap, const char* pcText, U32 u32Gap) {
  POINT anchor = {5, 300};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, pcText, U_INLINETEST_pFont(), u32Gap, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_CENTER, &anchor, 1014, gCOLOR_pcolColorTable[35],
                                     gCOLOR_pcolColorTable[32], gCOLOR_pcolColorTable[130]);
}

void s_vBypassHint(BITMAP* pBitmap, const T_INLINETEST_STATE& st) {
  // When the PC drives the test, the operator is not offered the Menu key as a bypass.
  if (st.eTestControl == PC_DRIVEN_TEST) return;
  POINT anchor = {5, 0};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, "Press Menu to bypass this test", U_INLINETEST_pFont(), 0,
                                     JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor, 1014,
                                     gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32],
                                     gCOLOR_pcolColorTable[130]);
}

// The SD card tests' result: slot, title, result (slots other than 0 and 1 have no slot text).
void s_vMmcText(char* pcOut, size_t nSize, const T_INLINETEST_STATE& st) {
  const char* pcSlot = st.u32DisplayValue == 0 ? "Left " : (st.u32DisplayValue == 1 ? "Right " : "");
  const char* pcResult;
  const char* pcMore = "";
  if (st.eCurrentTest == TESTING_MMC) {
    if (st.eTestResult == PENDING) {
      pcResult = "-- Card Not Found!";
    } else if (st.eTestResult == PASS) {
      pcResult = "-- PASS";
    } else {
      pcResult = "-- FAIL";
      // Result code 3 alone is reported as a write failure; every other code under FAIL reads "on
      // read".
      pcMore = st.nMmcResult == 3 ? " on write" : " on read";
    }
  } else {
    // In the card-present test PENDING means that a card is still in the slot, so this branch has
    // its own wording and ignores nMmcResult.
    pcResult = st.eTestResult == PENDING ? "-- Card in Unit!" : "-- PASS!";
  }
  // Display value 1 in TESTING_MMC with FAIL and code 3 gives "Right MMC Test -- FAIL on write";
  // display value 2 would give the same text without "Right ".
  snprintf(pcOut, nSize, "%sMMC Test %s%s", pcSlot, pcResult, pcMore);
}

void s_vDrawSonar(BITMAP* pBitmap, const T_INLINETEST_STATE& st, const SONAR_DISPLAY_DATA& d) {
  // A beam number of 6 or more falls back to row 0, which keeps the index inside aBeamOrder. The
  // same row selects the frequency parameter and its labels, so the two tables must list the beams
  // in the same order.
  const U32 r = st.u8CurrentBeam < INLINETEST_BEAM_ROWS ? st.u8CurrentBeam : 0;
  char acFrequency[16];
  snprintf(acFrequency, sizeof acFrequency, "%d", st.testParams.aBeamData[r].s16TransmitFrequency);
  snprintf(s_acLayerText, sizeof s_acLayerText, "%s %s %s %s", "Sonar Frequency   ", acFrequency,
           aBeamOrder[r].pcFreqString, aBeamOrder[r].pcBeamDisplayNumber);
  U_INLINETEST_vDrawSonarData(pBitmap, s_acLayerText, 1);
  snprintf(s_acLayerText, sizeof s_acLayerText, "Depth   %d%s", d.u16Depth, d.bDepthPass ? "   PASS" : "   FAIL");
  U_INLINETEST_vDrawSonarData(pBitmap, s_acLayerText, 5);
  snprintf(s_acLayerText, sizeof s_acLayerText, "Signal   %d%s", d.u16Signal, d.bSignalPass ? "   PASS" : "   FAIL");
  U_INLINETEST_vDrawSonarData(pBitmap, s_acLayerText, 6);
  snprintf(s_acLayerText, sizeof s_acLayerText, "Noise   %d%s", d.u16Noise, d.bNoisePass ? "   PASS" : "   FAIL");
  U_INLINETEST_vDrawSonarData(pBitmap, s_acLayerText, 7);
}

}  // namespace

const char* T_INLINETEST_pcKeyPrompt(TESTING_KEY eStep, BOOLEAN bStation) {
  // The range check guards both tables; callers must expect null for a step outside them.
  if (eStep < 0 || eStep > LAST_KEY) return nullptr;
  return bStation ? s_apcPromptStation[eStep] : s_apcPromptScreen[eStep];
}

namespace {

// Works on the state passed in, so it serves both the task's live state and the published copy.
// The text is cut to nSize, and the return value is pcOut or null.
const char* s_pcScreenText(const T_INLINETEST_STATE& st, char* pcOut, size_t nSize) {
  char acValue[48];
  const char* pcResult = s_pcResultWord(st.eTestResult);
  switch (st.eCurrentTest) {
    case TESTING_KEYPAD:
    case TESTING_DISPLAY:
    case TESTING_SONAR:
      // These tests have no single text; pcOut is left untouched, so the caller must look at the
      // return value and not at the buffer.
      return nullptr;
    case TESTING_BACK_LIGHT:
      snprintf(pcOut, nSize, "Testing Back Light ");
      break;
    case TESTING_BUZZER:
      snprintf(pcOut, nSize, "Testing Audio Press MENU if Good");
      break;
    case TESTING_SPEED:
      s_vValuePart(acValue, sizeof acValue, st);
      snprintf(pcOut, nSize, "Speed = %s", acValue);
      break;
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE:
      s_vValuePart(acValue, sizeof acValue, st);
      snprintf(pcOut, nSize, "%s%s",
               st.eCurrentTest == TESTING_TRANSDUCER_WATER_TEMPERATURE ? "Water Temp. from Transducer = "
                                                                      : "Water Temp. from Speed Port = ",
               acValue);
      break;
    case TESTING_BATTERY_VOLTAGE:
      // Emptied first because a pending battery test shows nothing after the equals sign, unlike
      // the other measured values, which show "Missing".
      acValue[0] = '\0';
      if (st.eTestResult != PENDING) s_vValuePart(acValue, sizeof acValue, st);
      snprintf(pcOut, nSize, "Battery Voltage = %s", acValue);
      break;
    case TESTING_NAND_MAP:
    case TESTING_NAND_SIM:
      snprintf(pcOut, nSize, "%s%s", st.eCurrentTest == TESTING_NAND_MAP ? "NAND Map Test " : "NAND Simulator Test ",
               pcResult);
      break;
    case TESTING_INTERNAL_GPS:
      s_vValuePart(acValue, sizeof acValue, st);
      snprintf(pcOut, nSize, "GPS CNO Average = ");
      if (U_WSTRING_bIsUnicodeLanguage()) {
        U_WSTRING_vAscii2UnicodeCat(pcOut, acValue, static_cast<U32>(nSize));
      } else {
        // The bound leaves room for the terminator: with a 100-byte buffer and the 18-character
        // prefix, at most 81 characters are appended.
        strncat(pcOut, acValue, nSize - strlen(pcOut) - 1);
      }
      break;
    case TESTING_MMC:
    case TESTING_IF_MMC_CARD_PRESENT:
      s_vMmcText(pcOut, nSize, st);
      break;
    case TESTING_EXTERNAL_NMEA:
      snprintf(pcOut, nSize, "External NMEA Test %s", pcResult);
      break;
    case TESTING_ETHERNET:
      snprintf(pcOut, nSize, "Ethernet Test %s", pcResult);
      break;
    case TEST_TRANSDUCER_ID:
      snprintf(pcOut, nSize, "Transducer ID Test %s", pcResult);
      break;
    case TESTING_FINISHED_PASS:
      snprintf(pcOut, nSize, "Testing Passed");
      break;
    case TESTING_FINISHED_FAIL:
      snprintf(pcOut, nSize, "Testing Failed");
      break;
    case TESTING_MFI:
      snprintf(pcOut, nSize, "MFI Chip Test %s", pcResult);
      break;
    case TESTING_BLUETOOTH:
      snprintf(pcOut, nSize, "Bluetooth Test %s", pcResult);
      break;
    default:
      // Tests without a case of their own show the task's starting text. It is passed as an
      // argument and not as the format, so a percent sign in it is printed as it stands.
      snprintf(pcOut, nSize, "%s", st.acStartingTest);
      break;
  }
  return pcOut;
}

void s_vDisplayMmc(BITMAP* pBitmap, const T_INLINETEST_STATE& st) {
  s_vMmcText(s_acMmcText, sizeof s_acMmcText, st);
  s_vOutlined(pBitmap, s_acMmcText, 0);
  s_vBypassHint(pBitmap, st);
}

}  // namespace

const char* T_INLINETEST_pcScreenText(char* pcOut, size_t nSize) {
  // Reads the live state without the lock, so it belongs on the task's own thread; the draw
  // callback uses the published copy instead.
  return s_pcScreenText(*T_INLINETEST_pState(), pcOut, nSize);
}

void T_INLINETEST_vPublishScreen(void) {
  // Held across both copies, so a draw sees the state and the sonar values of the same publish.
  L_MUTEX_SCOPE lock(RES_INLINETEST);
  s_screen.st = *T_INLINETEST_pState();
  s_screen.sonar = T_INLINETEST_SonarDisplayData();
}

void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The view task calls this under RES_INLINETEST (its draw lock); taken here too for any other
  // caller. Only the published copy is read.
  L_MUTEX_SCOPE lock(RES_INLINETEST);
  const T_INLINETEST_STATE& st = s_screen.st;
  // Clears the whole bitmap first, since most branches draw only text and would otherwise leave
  // the previous screen showing around it.
  G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[35]);
  switch (st.eCurrentTest) {
    case TESTING_KEYPAD:
      // A step outside the tables would give a null prompt, so nothing is drawn or sent for it.
      if (st.eCurrentKey >= 0 && st.eCurrentKey <= LAST_KEY) {
        U_INLINETEST_vDrawKeyMessage(pBitmap, T_INLINETEST_pcKeyPrompt(st.eCurrentKey, FALSE), st.acLastKeyAction,
                                     st.acPrevKeyAction);
        // Drawing has a side effect here: each redraw during the keypad test also sends the
        // current prompt to the station. An extra redraw therefore means an extra line on the
        // channel, sent while the draw lock is held.
        T_INLINETEST_vSendString(T_INLINETEST_pcKeyPrompt(st.eCurrentKey, TRUE));
      }
      break;
    case TESTING_DISPLAY: {
      POINT anchor = {0, 0};
      // The splash flag takes precedence over both colour settings.
      if (st.s32DisplaySplash != 0) {
        T_STARTUP_vDisplaySplashScreen(pBitmap, psWindowSpec);
      } else {
        // The value -1 means that no fixed colour is set, and the cycling index is used. The mask
        // keeps any index within the table: 5 & 3 is 1, which selects 0x07E0.
        const COLOR color = st.s32DisplayColor != -1 ? static_cast<COLOR>(st.s32DisplayColor)
                                                      : DISPLAY_COLOURS[st.s32DisplayNextColor & 3];
        G_BOX_vDrawFilled(pBitmap, color, &anchor, 1024, 600);
      }
      break;
    }
    case TESTING_SONAR:
      s_vDrawSonar(pBitmap, st, s_screen.sonar);
      break;
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE:
      s_pcScreenText(st, s_acLayerText, sizeof s_acLayerText);
      s_vOutlined(pBitmap, s_acLayerText, st.eCurrentTest == TESTING_TRANSDUCER_WATER_TEMPERATURE ? 0 : 3);
      s_vBypassHint(pBitmap, st);
      break;
    case TESTING_MMC:
    case TESTING_IF_MMC_CARD_PRESENT:
      s_vDisplayMmc(pBitmap, st);
      break;
    default:
      // The text cannot be null here, because the three tests without a text have their own cases
      // above. A test added to the null group of s_pcScreenText needs a case in this switch as
      // well.
      U_INLINETEST_vDrawStatusMessage(pBitmap, s_pcScreenText(st, s_acLayerText, sizeof s_acLayerText));
      if (st.eCurrentTest == TESTING_SPEED) s_vBypassHint(pBitmap, st);
      break;
  }
}
