// The chart information window's fuzz input and its seeds.
#include "support/chart_info_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "engine/ch2/ch2_attribute.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"

namespace {

ERC s_ercNoSignal(SEMA) { return 0; }
BOOLEAN s_bKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_bNoKeys(MBOX, U32) { return TRUE; }
BOOLEAN s_bLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                 DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_bNoLayer(LAYER_ID) { return TRUE; }
BOOLEAN s_bNoAis(void) { return FALSE; }
bool s_bBaseMap = false;  // the vector base map as chart source: the vector window opens

void s_vStart(void) {
  static bool bStarted = false;
  if (bStarted) return;
  bStarted = true;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  static CHART_SEAMS seams{};
  seams.L_SEMA_Signal = s_ercNoSignal;
  seams.U_KEYBOARD_bRegisterKeys = s_bKeys;
  seams.U_KEYBOARD_bUnregisterKeys = s_bNoKeys;
  seams.U_VIEW_bRegisterLayer = s_bLayer;
  seams.U_VIEW_bUnRegisterLayer = s_bNoLayer;
  seams.T_NAV_bIsAISAvailable = s_bNoAis;
  CHART_vSetSeams(&seams);
}

struct Reader {
  const uint8_t* p;
  size_t n;
  bool take(size_t k, const uint8_t** out) {
    if (k > n) return false;
    *out = p;
    p += k;
    n -= k;
    return true;
  }
  bool byte(uint8_t* b) {
    const uint8_t* q = nullptr;
    if (!take(1, &q)) return false;
    *b = *q;
    return true;
  }
};

// A text of the input as the window takes it: terminated by a zero byte (8-bit) or a 16-bit
// zero on a character boundary (16-bit; an odd byte count has its last character completed),
// allocated from the pools when it is handed over.
char* s_pcText(const uint8_t* bytes, size_t n, bool bPooled) {
  const U32 size = static_cast<U32>(n + 3);
  auto* p = static_cast<char*>(bPooled ? H_MEMORY_pvMalloc(size) : std::malloc(size));
  std::memcpy(p, bytes, n);
  p[n] = p[n + 1] = p[n + 2] = '\0';
  return p;
}

void s_vLines(Reader r) {
  uint8_t mode = 0;
  if (!r.byte(&mode)) return;
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), (mode & 1) ? 26 : 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
  s_bBaseMap = (mode & 2) != 0;
  if (s_bBaseMap) U_CHART_GENERIC_vResetForTest();
  else U_CHART_GENERIC_vSetChartSourceVendor();
  T_NAV_INFO_vSetup(FALSE, TRUE);
  std::string last;
  U32 records = 0;
  for (;;) {
    uint8_t flags = 0, indent = 0, labelLength = 0, valueLength = 0;
    const uint8_t* label = nullptr;
    const uint8_t* value = nullptr;
    if (!r.byte(&flags) || !r.byte(&indent) || !r.byte(&labelLength) || !r.take(labelLength, &label) ||
        !r.byte(&valueLength) || !r.take(valueLength, &value)) {
      break;
    }
    records++;
    const bool bLabel = flags & 1, bHand = (flags & 2) != 0;
    char* l = bLabel ? s_pcText(label, labelLength, bHand) : nullptr;
    char* v = s_pcText(value, valueLength, bHand && !bLabel);
    if (s_bBaseMap) {
      // The vector window: a position entry for a labelled record, then the value as a text.
      const POSITION pos{static_cast<double>(labelLength) - 90.0, static_cast<double>(indent) * 1.4 - 180.0};
      if (bLabel) T_NAV_INFO_bAddRavickPosition(&pos, nullptr);
      T_NAV_INFO_bAddRavickText(v);
    }
    T_NAV_INFO_bAddChartInfoLine(l, v, bHand ? TRUE : FALSE, indent % 4);
    if (!(bHand && !bLabel)) {
      last.assign(v, valueLength);
      std::free(v);
    }
    if (bLabel && !bHand) std::free(l);
  }
  last.append(2, '\0');
  T_NAV_INFO_bLineExists(last.c_str());
  static const CURSOR_POSITION directions[] = {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST};
  for (U32 k = 0; k < records % 9; k++) {
    MSG_KEY_CHANGE m{};
    m.key = KEY_BIT_CURSOR;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = directions[k % 4];
    T_NAV_INFO_bHandleKeys(&m);
  }
  T_NAV_INFO_vSetRetrievingData(static_cast<BOOLEAN>(records & 1));
  static std::vector<U32> pixels(1024 * 600 / 2);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
  T_NAV_INFO_vRender(&frame, nullptr);
  MSG_KEY_CHANGE info{};
  info.key = KEY_BIT_INFO;
  info.state = KEY_DOWN;
  T_NAV_INFO_bHandleKeys(&info);
  T_NAV_INFO_vReset();
}

struct GUIDE_INPUT {
  Reader r;
};
ERRORCODE s_eAttribute(void* ctx, ATTRIBUTEINFO2* a, SINT) {
  Reader& r = static_cast<GUIDE_INPUT*>(ctx)->r;
  uint8_t result = 0, type = 0, length = 0;
  const uint8_t* bytes = nullptr;
  if (!r.byte(&result) || !r.byte(&type) || !r.byte(&length) || !r.take(length, &bytes)) return CH2_ATTRIBUTE_ABSENT;
  a->ucAttributeType = type % 10;
  a->uAttributeValue.String.ulCount = length;
  std::memcpy(a->uAttributeValue.String.aucBytes, bytes, length);
  if (length > 0) {
    a->uAttributeValue.UnSignedChar = bytes[0];
    if (a->ucAttributeType == CH2_ATTR_TEXT_ID) a->uAttributeValue.UnSignedInteger = bytes[0];
  }
  return result % 3 == 0 ? 0x80000000u : (result % 3 == 1 ? CH2_VALUE_NOT_AVAILABLE : CH2_ERR_STORAGE_TYPE);
}
ERRORCODE s_eResource(void* ctx, UINT16 id, UCHAR* text, UINT16* length) {
  (void)ctx;
  // A text of the id's length in "&" and letters, up to the 256 bytes asked for.
  const UINT16 n = static_cast<UINT16>(id % 257 < *length ? id % 257 : *length);
  for (UINT16 i = 0; i < n; i++) text[i] = (i % 3 == 0) ? '&' : static_cast<UCHAR>('a' + i % 26);
  *length = n;
  return 0x80000000u;
}

void s_vGuide(Reader r) {
  GUIDE_INPUT in{r};
  PSG_LINES lines{};
  if (T_NAV_INFO_bComposeGuideLines(s_eAttribute, s_eResource, &in, &lines)) {
    for (const bool b : lines.abPresent) (void)b;
  }
}

void s_vAdd(std::string* s, uint8_t flags, uint8_t indent, const std::string& label, const std::string& value) {
  *s += static_cast<char>(flags);
  *s += static_cast<char>(indent);
  *s += static_cast<char>(label.size());
  *s += label;
  *s += static_cast<char>(value.size());
  *s += value;
}

std::string s_Wide(const std::string& s) {
  std::string w;
  for (char c : s) {
    w += '\0';
    w += c;
  }
  return w;
}

}  // namespace

void CHART_INFO_FUZZ_vRun(const uint8_t* data, size_t size) {
  s_vStart();
  if (size == 0) return;
  Reader r{data + 1, size - 1};
  if (data[0] & 1) {
    s_vGuide(r);
  } else {
    s_vLines(r);
  }
}

std::vector<FuzzSeed> CHART_INFO_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  // The marina of the demonstration card, as chartshot --info lists it.
  std::string marina("\x00\x00", 2);
  s_vAdd(&marina, 3, 0, "Latitude: ", "N 25\xBA" "42.498'");
  s_vAdd(&marina, 3, 0, "Longitude: ", "W 080\xBA" "13.344'");
  s_vAdd(&marina, 0, 0, "", "");
  s_vAdd(&marina, 0, 0, "", "Tolvin Marina");
  s_vAdd(&marina, 0, 0, "", "tel: 555 0100");
  seeds.push_back({"marina", marina});
  // Words wider than a line, labelled and not.
  std::string words("\x00\x00", 2);
  s_vAdd(&words, 1, 0, "Name: ", std::string(200, 'W'));
  s_vAdd(&words, 0, 2, "", "short " + std::string(120, 'm') + " words after");
  seeds.push_back({"long-words", words});
  // The same in a 16-bit language.
  std::string wide("\x00\x01", 2);
  s_vAdd(&wide, 1, 0, s_Wide("Name: "), s_Wide("Tolvin Marina & Yacht Club"));
  s_vAdd(&wide, 0, 1, "", s_Wide(std::string(100, 'x')));
  s_vAdd(&wide, 1, 0, s_Wide("Services: "), s_Wide("Fuel Water Diesel Ice Bait Tackle Repairs Launch Ramp Pump-out"));
  seeds.push_back({"wide", wide});
  // The vector window: positions and texts, one of them wider than a line.
  std::string vector("\x00\x02", 2);
  s_vAdd(&vector, 1, 30, "Light", "Name: Bay Light");
  s_vAdd(&vector, 0, 0, "", "Description: " + std::string(60, 'd') + " and more words after it");
  s_vAdd(&vector, 1, 60, "Buoy", "Colour: red");
  seeds.push_back({"vector", vector});
  // Guide rows: "&" runs in strings, a list, a text id, a condition and an error.
  std::string guide("\x01", 1);
  const std::string amp(40, '&');
  guide += std::string("\x00\x07", 2) + static_cast<char>(amp.size()) + amp;  // row 0
  guide += std::string("\x00\x02\x03\x01\x02\x03", 6);                        // row 1, a list
  guide += std::string("\x00\x08\x01\xFF", 4);                                // row 2, a text id
  guide += std::string("\x01\x07\x01x", 4);                                   // row 3, a condition
  for (int row = 4; row < 13; row++) guide += std::string("\x00\x07\x05" "a&b&c", 8);
  seeds.push_back({"guide-ampersands", guide});
  std::string failing("\x01", 1);
  failing += std::string("\x00\x07\x03" "abc", 6);
  failing += std::string("\x02\x07\x00", 3);  // an error abandons the object
  seeds.push_back({"guide-error", failing});
  return seeds;
}
