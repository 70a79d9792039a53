// n2kview: one NMEA 2000 view drawn on one thread over a board folder, as the view task
// draws it: the dictionary, the value store and the view's entry points, no tasks.
//
//   n2kview (gauge|one|two|data) [--set ID=u:N|s:N|f:X|b:0|1]... [--value DATAID=f:X|u:N]...
//           [--sim SECONDS] [--frames N] [OUT.png]
//
// --set items are written before the views start and handed to the views' item handling
// after the run start, as the view task would. --value stores a record as the gateway would,
// from the source "N2KVIEW\nTolvin,VIEW,Instance 0\n1" (an id of a second instance goes as
// id - 1 from "...Instance 1\n2"). --sim runs that many seconds of the intake's simulation
// with the clock held. After the last frame it prints, in window order, one line per window,
// gauge row and lamp, and one line per frame; the last frame goes to OUT.png. Bad arguments
// exit with 2.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/latin1_text.h"
#include "board/host/hostfs.h"
#include "board/host/png_dump.h"
#include "board/util/u_convert.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "n2k/views/n2k_data_view.h"
#include "n2k/views/n2k_engine_views.h"
#include "n2k/views/n2k_gauge_view.h"
#include "n2k/views/n2k_gui.h"
#include "n2k/views/n2k_layouts.h"

namespace {

constexpr U32 HELD_CLOCK = 100000;

int s_nUsage(void) {
  std::fprintf(stderr,
               "usage: n2kview (gauge|one|two|data) [--set ID=u:N|s:N|f:X|b:0|1]... [--value DATAID=f:X|u:N]...\n"
               "               [--sim SECONDS] [--frames N] [OUT.png]\n");
  return 2;
}

struct Window {
  std::string title = "-", unit = "-", value = "-";
};
std::map<U32, Window> s_windows;
std::map<U32, std::pair<float, float>> s_gauges;  // fill, pointer (NaN: not drawn)
std::vector<std::pair<std::string, bool>> s_lamps;

void s_vText(U32 index, U32 part, const char* raw) {
  const std::string converted = LATIN1_sToUtf8(raw);
  const char* text = converted.c_str();
  Window& w = s_windows[index];
  if (part == N2K_PART_TITLE) w.title = text;
  else if (part == N2K_PART_UNIT) w.unit = text;
  else if (part == N2K_PART_VALUE) w.value = text;
}
void s_vGauge(U32 index, U32 part, float angle) {
  auto it = s_gauges.find(index);
  if (it == s_gauges.end()) it = s_gauges.emplace(index, std::make_pair(NAN, NAN)).first;
  (part == N2K_GAUGE_FILL ? it->second.first : it->second.second) = angle;
}
void s_vLamp(const char* which, BOOLEAN on) { s_lamps.emplace_back(which, on != FALSE); }

U32 s_u32HeldClock(void) { return HELD_CLOCK; }
void s_vNoSleep(U32) {}
BOOLEAN s_bReady(void) { return TRUE; }
// The Ethernet task's list as it would hold every offered gateway GPS.
std::vector<std::array<char, 64>> s_offered;
void s_vRemember(const char* pcName) {
  std::array<char, 64> text{};
  std::memcpy(text.data(), pcName, text.size());
  s_offered.push_back(text);
}
void s_vListed(void (*pfVisit)(U32, const NETSOURCE_ITEM*, void*), void* pContext) {
  for (const auto& text : s_offered) {
    NETSOURCE_ITEM e{};
    e.eModel = ETH_MODEL_GATEWAY;
    std::memcpy(e.nmea2kSourceInfo, text.data(), sizeof e.nmea2kSourceInfo);
    pfVisit(0, &e, pContext);
  }
}
// A GPS source offered to the network-source list: listed as the Ethernet task lists a gateway
// GPS (its number from the text's last line, its slot), which lets the source be chosen as on the
// unit (no Ethernet task runs here).
void s_vOfferGps(const char* pcName, U32, U32, U32 u32Slot, U32, U32, BOOLEAN, BOOLEAN, const char*) {
  char text[64] = {};
  std::memcpy(text, pcName, strnlen(pcName, sizeof text - 1));
  const char* last = std::strrchr(text, '\n');
  U32 number = 0;
  for (const char* p = last == nullptr ? text + sizeof text - 1 : last + 1; *p >= '0' && *p <= '9'; p++)
    number = number * 10 + static_cast<U32>(*p - '0');
  T_ETHBCAST_vAddGPSinfo(text, number, static_cast<U8>(u32Slot));
  s_vRemember(pcName);
}
void s_vNoStatus(BOOLEAN, U8) {}
ERC s_eDrop(MBOX, void* pMessage, PRIORITY, SEMA) {
  H_MEMORY_vFree(pMessage);
  return 0;
}
N2K_SEAMS s_vSeams(void) {
  N2K_SEAMS s{};
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_u32HeldClock;
  s.L_CLOCK_Sleep = s_vNoSleep;
  s.L_MBOX_Send = s_eDrop;
  s.T_ETHERNET_bIsAddressReady = s_bReady;
  s.T_ETHERNET_vAddNetSource = s_vOfferGps;
  s.T_ETHERNET_vHandleNMEA2kNetSourceStatus = s_vNoStatus;
  s.T_ETHERNET_vForEachSource = s_vListed;
  return s;
}
const N2K_SEAMS kSeams = s_vSeams();

bool s_bParseValue(const std::string& text, DB_DATA_TYPE* pValue, char* pKind) {
  if (text.size() < 3 || text[1] != ':') return false;
  const char* body = text.c_str() + 2;
  char* end = nullptr;
  *pKind = text[0];
  switch (text[0]) {
    case 'u': {
      unsigned long long v = std::strtoull(body, &end, 0);
      if (*end != 0 || v > 0xFFFFFFFFull || body[0] == '-') return false;
      *pValue = DB_VALUE_U32(static_cast<U32>(v));
      return true;
    }
    case 's': {
      long long v = std::strtoll(body, &end, 0);
      if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
      *pValue = DB_VALUE_S32(static_cast<S32>(v));
      return true;
    }
    case 'f': {
      float f = std::strtof(body, &end);
      if (*end != 0) return false;
      *pValue = DB_VALUE_FLOAT(f);
      return true;
    }
    case 'b':
      if (std::strcmp(body, "0") != 0 && std::strcmp(body, "1") != 0) return false;
      *pValue = DB_VALUE_U32(body[0] == '1' ? 1 : 0);
      return true;
    default:
      return false;
  }
}

struct Item {
  FOURCHARID id;
  DB_DATA_TYPE value;
};
struct Value {
  U32 dataId;
  DB_DATA_TYPE value;
  char kind;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return s_nUsage();
  const std::string kind = argv[1];
  U32 layer = 0;
  if (kind == "gauge") layer = 156;
  else if (kind == "one") layer = 157;
  else if (kind == "two") layer = 158;
  else if (kind == "data") layer = 159;
  else return s_nUsage();
  std::vector<Item> items;
  std::vector<Value> values;
  long simSeconds = 0;
  long frames = 2;
  const char* out = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--set" && more) {
      const std::string s = argv[++i];
      Item item{};
      char k = 0;
      if (s.size() < 6 || s[4] != '=' || !s_bParseValue(s.substr(5), &item.value, &k)) return s_nUsage();
      item.id = FCID({s[0], s[1], s[2], s[3], 0});
      items.push_back(item);
    } else if (a == "--value" && more) {
      const std::string s = argv[++i];
      size_t eq = s.find('=');
      if (eq == std::string::npos || eq == 0) return s_nUsage();
      char* end = nullptr;
      const std::string idText = s.substr(0, eq);
      unsigned long id = std::strtoul(idText.c_str(), &end, 10);
      Value v{};
      if (*end != 0 || id < 1 || id > 332 || !s_bParseValue(s.substr(eq + 1), &v.value, &v.kind) ||
          (v.kind != 'f' && v.kind != 'u')) {
        return s_nUsage();
      }
      v.dataId = static_cast<U32>(id);
      values.push_back(v);
    } else if (a == "--sim" && more) {
      char* end = nullptr;
      simSeconds = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || simSeconds < 0 || simSeconds > 3600) return s_nUsage();
    } else if (a == "--frames" && more) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || frames < 1 || frames > 1000) return s_nUsage();
    } else if (!a.empty() && a[0] != '-' && out == nullptr) {
      out = argv[i];
    } else {
      return s_nUsage();
    }
  }
  // The board folder: TOLVIN_BOARD, or a fresh one.
  if (std::getenv("TOLVIN_BOARD") == nullptr) {
    char pattern[] = "/tmp/n2kview-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::fprintf(stderr, "n2kview: cannot make a board folder\n");
      return 1;
    }
    setenv("TOLVIN_BOARD", pattern, 1);
  }
  // Log lines go to standard error; the report to standard output.
  FILE* report = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  HOSTFS_vInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  N2K_vSetSeams(&kSeams);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), static_cast<S32>(layer), P_NORMAL);
  NMEA2kSource_bInit();
  N2K_VIEW_vSetClock(s_u32HeldClock);

  for (const Item& item : items) H_DATABASE_bUpdateValue(item.id, item.value, P_NORMAL);
  GUI_bStart();
  GUI_bRunStart();
  for (const Item& item : items) {
    MESSAGE_NEW_DATA message{};
    message.FourCharId = item.id;
    message.dbValue = item.value;
    message.bValid = TRUE;
    GUI_vHandleNewData(&message);
  }
  if (simSeconds > 0) {
    T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
    for (long t = 0; t < simSeconds * 10; ++t) T_SIMULATION_vTick();
  }
  for (const Value& v : values) {
    const bool second = bIsForInstance2(v.dataId) != FALSE;
    const U32 id = second ? v.dataId - 1 : v.dataId;
    const char* source = second ? "N2KVIEW\nTolvin,VIEW,Instance 1\n2" : "N2KVIEW\nTolvin,VIEW,Instance 0\n1";
    U32 index = 0;
    U8 instance = 0;
    // TRUE only when it lists the source. A new GPS source is offered to the network-source list
    // and chosen there; its record, like the gateway's next one, then finds it chosen.
    if (NMEA2kSource_bSaveSource(id, source, &index, &instance) && instance == 0)
      NMEA2kSource_bSaveSource(id, source, &index, &instance);
    if (!NMEA2kSource_bUpdateData(index, instance, id, v.kind == 'f' ? D_FLOAT : D_UNSIGNED32, v.value.u32Val)) {
      std::fprintf(stderr, "n2kview: the value of %u was not stored\n", static_cast<unsigned>(v.dataId));
    }
  }

  CDigitalWnd::vSetTextObserver(s_vText);
  CDigitalGauge::vSetGaugeObserver(s_vGauge);
  N2K_ENGINE_vSetLampObserver(s_vLamp);
  BITMAP* frame = G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, nullptr, nullptr);
  if (frame == nullptr) return 1;
  std::vector<int> statics;
  auto needStatic = [&]() -> bool {
    switch (layer) {
      case 156: return static_cast<CVorloNMEA2KGaugeView*>(DisplayView<CVorloNMEA2KGaugeView>::s_pInstance)->bNeedDrawStaticPart;
      case 157: return DisplayView<CVorloNMEA2KOneEngineView>::s_pInstance->bNeedDrawStaticPart;
      case 158: return DisplayView<CVorloNMEA2KEngineView>::s_pInstance->bNeedDrawStaticPart;
      default: return DisplayView<CVorloNMEA2KDataView>::s_pInstance->bNeedDrawStaticPart;
    }
  };
  for (long f = 0; f < frames; ++f) {
    for (auto& w : s_windows) w.second.value = "-";
    s_gauges.clear();
    s_lamps.clear();
    GUI_OnTick();
    statics.push_back(needStatic() ? 1 : 0);
    switch (layer) {
      case 156: DisplayView<CVorloNMEA2KGaugeView>::DrawCallback(frame, nullptr); break;
      case 157: DisplayView<CVorloNMEA2KOneEngineView>::DrawCallback(frame, nullptr); break;
      case 158: DisplayView<CVorloNMEA2KEngineView>::DrawCallback(frame, nullptr); break;
      default: DisplayView<CVorloNMEA2KDataView>::DrawCallback(frame, nullptr); break;
    }
  }
  CView* view = N2K_GUI_pView(layer);
  U32 rows = layer == 156 ? N2K_GAUGE_ROWS : layer == 157 ? N2K_ONE_ENGINE_ROWS : layer == 158 ? N2K_ENGINE_ROWS
                                                                                                 : N2K_DATA_ROWS;
  for (U32 i = 0; i < rows; ++i) {
    Window w = s_windows.count(i) ? s_windows[i] : Window();
    std::fprintf(report, "window %u id %u title \"%s\" unit \"%s\" value \"%s\"\n", static_cast<unsigned>(i),
                 static_cast<unsigned>(view->m_DataId[i]), w.title.c_str(), w.unit.c_str(), w.value.c_str());
  }
  const GAUGEPROPERTY* table = layer == 156 ? sGaugeVorloLayout : layer == 157 ? sOneEngineViewLayout
                              : layer == 158 ? sEngineViewLayout : nullptr;
  for (U32 i = 0; table != nullptr && i < rows; ++i) {
    char fill[32] = "-", pointer[32] = "-";
    auto it = s_gauges.find(i);
    if (it != s_gauges.end()) {
      if (!std::isnan(it->second.first)) std::snprintf(fill, sizeof fill, "%.2f", it->second.first);
      if (!std::isnan(it->second.second)) std::snprintf(pointer, sizeof pointer, "%.2f", it->second.second);
    }
    std::fprintf(report, "gauge %u min %d max %d fill %s pointer %s\n", static_cast<unsigned>(i),
                 static_cast<int>(table[i].range.s32MinTrueValue), static_cast<int>(table[i].range.s32MaxTrueValue),
                 fill, pointer);
  }
  for (const auto& l : s_lamps) std::fprintf(report, "lamp %s %s\n", l.first.c_str(), l.second ? "on" : "off");
  for (size_t f = 0; f < statics.size(); ++f) {
    std::fprintf(report, "frame %u static %d\n", static_cast<unsigned>(f + 1), statics[f]);
  }
  std::fflush(report);
  int status = 0;
  if (out != nullptr) {
    const std::string path = std::filesystem::absolute(out).string();
    if (!PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(frame->pBuffer), G_SCREEN_WIDTH,
                               G_SCREEN_HEIGHT, frame->__u32PixelWidthOfBuffer)) {
      std::fprintf(stderr, "n2kview: cannot write %s\n", out);
      status = 1;
    }
  }
  std::_Exit(status);
}
