/*
 * Shows the framebuffer in an SDL window whose whole life, from SDL_Init to SDL_Quit, belongs to
 * one detached thread running s_vRunWindow. Other threads do not touch the window; they push SDL
 * events that the thread's loop turns into a redraw, a read-back or the close.
 * SCREEN_WINDOW_vStart waits on s_startCv until that thread has opened a window or given up, so
 * every way out of the opening steps must call s_vFinishStart. SCREEN_WINDOW_bReadPixels lends its
 * buffer through s_pReadTarget and waits on s_readCv for the answer. Key events go on to the
 * keypad device.
 */
#include "board/host/screen_window.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/host/fb_device.h"
#include "board/host/keypad_dev.h"
#include "core/service/log_me.h"

namespace {

constexpr int s_kWidth = static_cast<int>(FB_DEVICE_WIDTH);
constexpr int s_kHeight = static_cast<int>(FB_DEVICE_PAGE_LINES);
constexpr int s_kMaxScale = 8;

std::once_flag s_startOnce;
std::atomic<bool> s_bOpen{false};
std::atomic<void (*)(void)> s_pfnClose{nullptr};
// True from the moment a redraw is queued until vDraw begins, so that a burst of pans queues one
// event instead of many.
std::atomic<bool> s_bRefreshPending{false};
std::atomic<Uint32> s_refreshEvent{0};
std::atomic<Uint32> s_readEvent{0};

// The start hand-shake: the caller waits until the UI thread knows whether a window is open.
std::mutex s_startMutex;
std::condition_variable s_startCv;
bool s_bStartDone = false;

// One read-back request at a time.
std::mutex s_readRequestMutex;
std::mutex s_readMutex;
std::condition_variable s_readCv;
U16* s_pReadTarget = nullptr;
bool s_bReadDone = false;
bool s_bReadGood = false;

void s_vDefaultClose(void) { LOG_vSignalExit(SIGTERM); }

void s_vLogWhereSnapshotsGo(const char* why) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) snprintf(cwd, sizeof cwd, "%s", ".");
  log_me("screen: %s; host control \"snap FILE.png\" writes the screen to FILE.png (relative to %s)", why, cwd);
}

void s_vFinishStart(void) {
  std::lock_guard<std::mutex> lock(s_startMutex);
  s_bStartDone = true;
  s_startCv.notify_all();
}

int s_iScale(void) {
  const char* text = getenv("TOLVIN_WINDOW_SCALE");
  if (text == nullptr || text[0] == '\0') return 1;
  char* end = nullptr;
  long scale = strtol(text, &end, 10);
  // Text after the number is refused too, so "2x" and "9" both give scale 1.
  if (*end != '\0' || scale < 1 || scale > s_kMaxScale) {
    log_me("screen: TOLVIN_WINDOW_SCALE must be 1..%d, using 1", s_kMaxScale);
    return 1;
  }
  return static_cast<int>(scale);
}

void s_vObserver(void* context, U32 page, U32 presents) {
  (void)context;
  (void)page;
  (void)presents;
  if (s_bRefreshPending.exchange(true)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = s_refreshEvent.load();
  SDL_PushEvent(&event);
}

class Window {
 public:
  bool bOpen(int scale) {
    m_scale = scale;
    m_pWindow = SDL_CreateWindow("Tolvin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, s_kWidth * scale,
                                 s_kHeight * scale, 0);
    if (m_pWindow == nullptr) return false;
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    // When the default choice of renderer fails, the software one is tried. A step that fails
    // leaves the earlier objects in the members, for the destructor to free.
    if (m_pRenderer == nullptr) m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    if (m_pRenderer == nullptr) return false;
    m_pTexture =
        SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, s_kWidth, s_kHeight);
    return m_pTexture != nullptr;
  }

  ~Window() {
    // The texture belongs to the renderer and the renderer to the window, hence the order; all of
    // it must go before SDL_Quit.
    if (m_pTexture != nullptr) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer != nullptr) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
  }

  // Shows the scanned-out page.
  void vDraw(void) {
    // Cleared before the copy: a pan that comes during it queues another redraw. Cleared
    // afterwards, that pan could stay unseen until the next one.
    s_bRefreshPending.store(false);
    if (!FB_DEVICE_bCopyScannedPage(m_page.data())) return;
    SDL_UpdateTexture(m_pTexture, nullptr, m_page.data(), s_kWidth * 2);
    SDL_RenderClear(m_pRenderer);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
  }

  // The rendered picture, one pixel of every scale x scale block.
  bool bRead(U16* pixels) {
    // Draws first, so the picture includes pans whose redraw event is still queued.
    vDraw();
    std::vector<U16> all(static_cast<size_t>(s_kWidth) * m_scale * s_kHeight * m_scale);
    int pitch = s_kWidth * m_scale * 2;
    if (SDL_RenderReadPixels(m_pRenderer, nullptr, SDL_PIXELFORMAT_RGB565, all.data(), pitch) != 0) return false;
    for (int y = 0; y < s_kHeight; y++) {
      for (int x = 0; x < s_kWidth; x++) {
        // Takes the top left pixel of each block: at scale 2 the rendered rows are 2048 pixels
        // wide, so x 3, y 1 comes from index 1 * 2 * 2048 + 3 * 2 = 4102.
        pixels[static_cast<size_t>(y) * s_kWidth + x] =
            all[static_cast<size_t>(y) * m_scale * s_kWidth * m_scale + static_cast<size_t>(x) * m_scale];
      }
    }
    return true;
  }

 private:
  int m_scale = 1;
  SDL_Window* m_pWindow = nullptr;
  SDL_Renderer* m_pRenderer = nullptr;
  SDL_Texture* m_pTexture = nullptr;
  std::vector<U16> m_page = std::vector<U16>(static_cast<size_t>(s_kWidth) * s_kHeight);
};

bool s_bIsClose(const SDL_Event& event) {
  return event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

// SDL falls back to its offscreen driver when there is no display; that counts as a display
// only when SDL_VIDEODRIVER asked for it.
bool s_bHeadlessDriver(void) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (driver == nullptr) return true;
  bool headless = strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
  // With SDL_VIDEODRIVER=dummy and the dummy driver running this is false, and the start goes on.
  return headless && (asked == nullptr || strcmp(asked, driver) != 0);
}

bool s_bNoDisplayToTry(void) {
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  for (const char* name : names) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return false;
  }
  return true;
}

void s_vRunWindow(int scale) {
  if (s_bNoDisplayToTry()) {
    s_vLogWhereSnapshotsGo("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    s_vFinishStart();
    return;
  }
  // Must precede SDL_Init, which would otherwise install handlers of its own for SIGINT and
  // SIGTERM and turn them into SDL_QUIT.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    s_vLogWhereSnapshotsGo((std::string("no display (") + SDL_GetError() + ")").c_str());
    s_vFinishStart();
    return;
  }
  if (s_bHeadlessDriver()) {
    SDL_Quit();
    s_vLogWhereSnapshotsGo("no display (only a headless video driver)");
    s_vFinishStart();
    return;
  }
  // Two event types in a row: the first for redraws, the next for read-backs.
  Uint32 first = SDL_RegisterEvents(2);
  bool good = (first != static_cast<Uint32>(-1));
  Window* pWindow = good ? new Window : nullptr;
  if (!good || !pWindow->bOpen(scale)) {
    s_vLogWhereSnapshotsGo((std::string("no window (") + SDL_GetError() + ")").c_str());
    delete pWindow;
    SDL_Quit();
    s_vFinishStart();
    return;
  }
  log_me("screen: window open (%s, scale %d)", SDL_GetCurrentVideoDriver(), scale);
  // The types are stored before the observer can push one and before s_bOpen lets a reader in.
  s_refreshEvent.store(first);
  s_readEvent.store(first + 1);
  FB_DEVICE_bAddObserver(s_vObserver, nullptr);
  pWindow->vDraw();
  s_bOpen.store(true);
  s_vFinishStart();

  for (;;) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) continue;
    if (s_bIsClose(event)) {
      void (*handler)(void) = s_pfnClose.load();
      (handler != nullptr ? handler : s_vDefaultClose)();
      break;
    }
    if (event.type == s_refreshEvent.load() ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
      pWindow->vDraw();
    } else if (event.type == s_readEvent.load()) {
      // Held through the whole read, so that a caller whose wait runs out meanwhile cannot return
      // while its buffer is being filled.
      std::lock_guard<std::mutex> lock(s_readMutex);
      s_bReadGood = (s_pReadTarget != nullptr) && pWindow->bRead(s_pReadTarget);
      s_bReadDone = true;
      s_readCv.notify_all();
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      // The keypad's keys; the window's own auto-repeat goes out as value 2.
      KEYPAD_DEV_vWindowKey(static_cast<S32>(event.key.keysym.sym), event.type == SDL_KEYDOWN ? TRUE : FALSE,
                            event.key.repeat != 0 ? TRUE : FALSE);
    }
  }
  // The observer goes first, so that pans push no more events once SDL shuts down.
  FB_DEVICE_vRemoveObserver(s_vObserver, nullptr);
  s_bOpen.store(false);
  {
    // Wakes a reader still waiting; it gets FALSE at once instead of sitting out its timeout.
    std::lock_guard<std::mutex> lock(s_readMutex);
    s_bReadDone = true;
    s_bReadGood = false;
    s_readCv.notify_all();
  }
  delete pWindow;
  SDL_Quit();
}

void s_vStartNow(void) {
  const char* window = getenv("TOLVIN_WINDOW");
  if (window == nullptr || strcmp(window, "1") != 0) {
    s_vLogWhereSnapshotsGo("no window (TOLVIN_WINDOW is not 1)");
    return;
  }
  FB_DEVICE_vStart();
  int scale = s_iScale();
  // The UI thread takes no process signals: they belong to the signal thread.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  // A new thread inherits the mask of its creator, so the signals are blocked around the creation
  // and the caller's mask is put back after it.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  bool started = true;
  try {
    std::thread(s_vRunWindow, scale).detach();
  } catch (const std::system_error& e) {
    log_me("screen: cannot start the window thread: %s", e.what());
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Without the thread nobody sets s_bStartDone, and the wait below would never end.
  if (!started) return;
  std::unique_lock<std::mutex> lock(s_startMutex);
  s_startCv.wait(lock, [] { return s_bStartDone; });
}

}  // namespace

void SCREEN_WINDOW_vStart(void) { std::call_once(s_startOnce, s_vStartNow); }

BOOLEAN SCREEN_WINDOW_bIsOpen(void) { return s_bOpen.load() ? TRUE : FALSE; }

void SCREEN_WINDOW_vSetCloseHandler(void (*handler)(void)) { s_pfnClose.store(handler); }

BOOLEAN SCREEN_WINDOW_bReadPixels(U16* pixels, U32 timeoutMs) {
  if (pixels == nullptr || !s_bOpen.load()) return FALSE;
  // Needed beside s_readMutex, which the wait releases: a second caller could then replace the
  // target of the first.
  std::lock_guard<std::mutex> request(s_readRequestMutex);
  std::unique_lock<std::mutex> lock(s_readMutex);
  s_pReadTarget = pixels;
  s_bReadDone = false;
  s_bReadGood = false;
  SDL_Event event;
  SDL_zero(event);
  event.type = s_readEvent.load();
  // Pushed with s_readMutex held, so the answer cannot come before the wait begins.
  if (SDL_PushEvent(&event) != 1) {
    s_pReadTarget = nullptr;
    return FALSE;
  }
  bool answered = s_readCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return s_bReadDone; });
  bool good = answered && s_bReadGood;
  // An event handled after the timeout finds null here and writes nothing into a buffer the caller
  // may have given up.
  s_pReadTarget = nullptr;
  return good ? TRUE : FALSE;
}

void SCREEN_WINDOW_vRequestClose(void) {
  if (!s_bOpen.load()) return;
  // What SDL reports when the user closes the last window.
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}
