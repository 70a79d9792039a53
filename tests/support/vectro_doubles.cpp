// Recording doubles of the trolling-motor link's neighbours and the motor's message writer.
#include "support/vectro_doubles.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "accessories/motor/t_vectro_sim.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/vectro_msgs.h"
#include "board/navmath/nav_records.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "gfx/text/u_wstring.h"
#include "unit/cards/t_mmc.h"
#include "accessories/motor/u_qzcrypt.h"
#include "support/test_aes.h"

namespace {

// Records grow in call order until TEST_VECTRO_vClear empties them. The doubles in s_vFill are
// plain function pointers and can capture nothing, so what they record or answer has to live in
// these file-level variables.
std::vector<VECTRO_SENT> s_sent;
std::vector<VECTRO_POSTED> s_posted;
std::vector<std::string> s_calls;
std::vector<std::string> s_urls, s_attrs;
int s_goodClicks = 0, s_badClicks = 0, s_contStarts = 0, s_contStops = 0, s_unregisters = 0, s_disconnects = 0;
U16 s_port = 0;
U32 s_localAddress = 0;
bool s_haveMac = true;
U8 s_mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
bool s_unicode = false;
bool s_loopPosts = false;
// The token TEST_VECTRO_bReceive puts into the header of each message it delivers. A test changes
// it with TEST_VECTRO_vSetToken to play a sender with another token.
U64 s_token = TEST_MOTOR_TOKEN;
ROUTE s_currentRoute{};
bool s_haveCurrentRoute = false;
bool s_havePattern = false;
// Borrowed, not copied: the test that sets it has to keep the ROVELO alive for as long as the link
// may ask for it.
ROVELO* s_pRecorded = nullptr;
// 0xFFFF stands for "no slot": T_NAV_vHandleNamedMarkWithIcon then records the call but writes
// nothing to the database.
U32 s_markSlot = 0xFFFF;

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, since vsnprintf never writes past buf and always terminates
// it. The format attribute on the declaration lets the compiler check the arguments against the
// format string.
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// A message-box text as the box reads it: its bytes up to the terminator of the language's text
// form (the 16-bit zero while a 16-bit language is set), "-" for none.
std::string BoxText(const char* p) {
  // The "-" keeps the four fields of a "box" line in place, so a box without a right button still
  // ends in "|-" rather than in nothing.
  if (p == nullptr) return "-";
  if (!s_unicode) return p;
  return std::string(p, U_WSTRING_u32w_strlen(p, TRUE));
}

// Turns an outgoing message into a record that outlives it: the address and command struct are
// copied, and the payload is run through its own type's serializer, so tests can compare the bytes
// that would go out. Null address, type or payload leaves the matching fields zeroed or empty.
VECTRO_SENT Pack(U32 id, const GMSG_ADDRESS* a, U64 token, bool reply, const G_DATA_TYPE* t, void* p) {
  VECTRO_SENT s{};
  s.u32Id = id;
  if (a != nullptr) s.address = *a;
  s.u64Token = token;
  s.bReply = reply;
  // The cast holds only for this type, so the type descriptor's address is compared first; for
  // other payloads cmd stays zeroed and just bytes is filled.
  if (t == &DT_VECTRO_COMMAND && p != nullptr) s.cmd = *static_cast<GMSG_VECTRO_CMD*>(p);
  if (t != nullptr && p != nullptr) {
    std::vector<U8> out(4096);
    void* raw = out.data();
    // The serializer gets the cursor and the room left by address, so the start of the output is
    // taken from out again below and not from raw. A negative result means it failed, and bytes
    // then stays empty.
    int remaining = static_cast<int>(out.size()), size = 0;
    const int n = t->pfSerialize(p, &raw, &remaining, &size, t);
    if (n >= 0) s.bytes.assign(out.begin(), out.begin() + n);
  }
  return s;
}

BOOLEAN Send(MBOX, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* p, U64 token) {
  s_sent.push_back(Pack(id, a, token, false, t, p));
  return TRUE;
}
// A reply has no address or token of its own: both come from the header of the request being
// answered, which lets a test check that the answer goes back to the asker.
BOOLEAN Reply(MBOX, GMSG_INFO* info, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* p) {
  s_sent.push_back(Pack(id, &info->pMsgHeader->SrcAddress, info->pMsgHeader->u64Token, true, t, p));
  return TRUE;
}

// Stands in for the receiving task: it copies out what a test may look at, then frees the message
// and what hangs from it, as ownership passes with the post. Each copy has to come before its
// free.
void Post(MBOX mbox, void* m) {
  VECTRO_POSTED p{};
  p.u32Mailbox = mbox;
  p.u32Cmd = static_cast<GENERIC_MESSAGE*>(m)->Cmd;
  if (p.u32Cmd == CMD_ID_VECTRO) {
    auto* r = static_cast<VECTRO_DATA_MSG*>(m);
    p.request = *r;
    // The payload is freed below, so the recorded copy must not keep its address; the contents go
    // to data, waypoints and rovelos instead.
    p.request.pMsgData = nullptr;
    if (r->pMsgData != nullptr) {
      // These two commands carry a QZ_MULTIPOINT_DATA with two arrays of its own, either of which
      // may be null. The arrays are freed before the struct that points to them.
      if (r->eVectroCmd == QZ_CMD_PRESET_DATA || r->eVectroCmd == QZ_CMD_DELETE_DATA) {
        auto* d = static_cast<QZ_MULTIPOINT_DATA*>(r->pMsgData);
        if (d->paWayptList) p.waypoints.assign(d->paWayptList, d->paWayptList + d->nWayptCount);
        if (d->paRoveloList) p.rovelos.assign(d->paRoveloList, d->paRoveloList + d->nRoveloCount);
        // A raw image of the struct: the array pointers inside it are stale once the frees below
        // have run, so read its counts and plain fields here and the elements from waypoints and
        // rovelos.
        p.data.assign(reinterpret_cast<U8*>(d), reinterpret_cast<U8*>(d) + sizeof *d);
        if (d->paWayptList) H_MEMORY_vFree(d->paWayptList);
        if (d->paRoveloList) H_MEMORY_vFree(d->paRoveloList);
      } else {
        // The payload has no length field, so its size follows from the command: a WAYPOINT for
        // QZ_CMD_DELETE_WAYPOINT, a ROVELO for the others. A command with another payload needs
        // its own case, or the copy takes the wrong number of bytes.
        const U32 n = (r->eVectroCmd == QZ_CMD_DELETE_WAYPOINT) ? sizeof(WAYPOINT) : sizeof(ROVELO);
        p.data.assign(static_cast<U8*>(r->pMsgData), static_cast<U8*>(r->pMsgData) + n);
      }
      H_MEMORY_vFree(r->pMsgData);
    }
  } else if (p.u32Cmd == CMD_ID_NAV_VECTRO) {
    auto* n = static_cast<NAV_VECTRO_DATA_MSG*>(m);
    p.navCmd = n->eIpCmd;
    p.navSub = n->eIpSubCmd;
    if (n->eIpCmd == NAV_VECTRO_FTC) {
      // Kept as an address to compare with. When the ROVELO came from a pool it is freed a few
      // lines down, so tests read navHeader, copied before that, and not through this pointer.
      p.navRovelo = static_cast<const ROVELO*>(n->pData);
      if (n->pData != nullptr) {
        p.navHeader = p.navRovelo->tHeader;
        // Zero means the memory is not from a pool, such as a static ROVELO, and freeing it would
        // be wrong. The pool is recorded too, so a test can tell which kind was handed over.
        p.u32NavRoveloPool = H_MEMORY_u32PoolOf(n->pData);
        if (p.u32NavRoveloPool != 0) H_MEMORY_vFree(n->pData);  // the navigation task's to keep
      }
    } else if (n->eIpCmd == NAV_VECTRO_ROVL && n->pData != nullptr) {
      // The two recording subcommands carry a bare POINT; the other ROVL subcommands carry a
      // ROVL_NAV_START_MSG, which may own a ROVELO. The subcommand is the only thing that tells
      // the two layouts apart.
      if (n->eIpSubCmd == NAV_QZ_ROVL_REC_STARTED || n->eIpSubCmd == NAV_QZ_ROVL_REC_ADD_POINT) {
        p.bNavPoint = true;
        p.navPoint = *static_cast<POINT*>(n->pData);
      } else {
        p.navStart = *static_cast<ROVL_NAV_START_MSG*>(n->pData);
        // Holds the address after the ROVELO is freed, for identity checks only. The pointer
        // inside navStart is cleared, as a reader would take that one for live data.
        p.navRovelo = p.navStart.pRovelo;
        if (p.navStart.pRovelo != nullptr) {
          p.navHeader = p.navStart.pRovelo->tHeader;
          H_MEMORY_vFree(p.navStart.pRovelo);  // the navigation task's to keep
          p.navStart.pRovelo = nullptr;
        }
      }
      H_MEMORY_vFree(n->pData);
    }
  } else if (p.u32Cmd == CMD_ID_VECTRO_SCREENSHOT) {
    auto* s = static_cast<MSG_VECTRO_SCREENSHOT*>(m);
    // The image buffer is a separate allocation from the message, so it is copied and freed here,
    // and the message itself at the end with the rest.
    p.screenshot.assign(s->pData, s->pData + s->u32Length);
    H_MEMORY_vFree(s->pData);
  }
  s_posted.push_back(p);
  H_MEMORY_vFree(m);
}

// The recording path for link posts. With s_loopPosts set, a post to M_VECTRO is run at once
// inside the sender's call instead: it leaves no record and is not freed here, the message being
// handed to T_VECTRO_vHandleMessage. Posts to other mailboxes are still recorded.
ERC MboxSend(MBOX mbox, void* m, PRIORITY prio, SEMA) {
  if (s_loopPosts && mbox == M_VECTRO) {
    T_VECTRO_vHandleMessage(m);
    return 0;
  }
  Post(mbox, m);
  // Post does not know the priority, so it is added to the record Post has just appended.
  if (!s_posted.empty()) s_posted.back().u32Priority = static_cast<U32>(prio);
  return 0;
}

// A non-null dummy: the doubles hand it out and pass it back but never look behind it.
SLPHandle s_handle = reinterpret_cast<SLPHandle>(0x1);

// The table in force when the doubles went in (the wireless remote's doubles, say): the calls the
// two share are recorded here and handed on to it, so that its own records stay whole.
ACCESSORIES_SEAMS s_prev{};
// Built afresh by each TEST_VECTRO_vInstallDoubles: a copy of s_prev with the link's entries laid
// over it.
ACCESSORIES_SEAMS s_doubles{};

// Timer slots of our own, for the life of the process (the link keeps its slots from test to
// test): the one-second tick and the 250 ms steer/trim repeat are recorded, not run.
constexpr int TIMER_SLOTS = 4;
TIMER_INFO s_timerSlots[TIMER_SLOTS];
bool s_timerUsed[TIMER_SLOTS];
// The slot of the running steer/trim repeat, null while none runs. TimerStop knows the repeat by
// it, since a stop names just the slot and not the semaphore.
const TIMER_INFO* s_pContinueSlot = nullptr;

// Hands out the first free slot, and null once all TIMER_SLOTS are taken. TEST_VECTRO_vClear does
// not free slots, because the link may still hold them from the test before.
TIMER_INFO* TimerAllocate(void) {
  for (int i = 0; i < TIMER_SLOTS; i++) {
    if (!s_timerUsed[i]) {
      s_timerUsed[i] = true;
      return &s_timerSlots[i];
    }
  }
  return nullptr;
}
TIMER_INFO* TimerStart(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  if (sema == SEMA_TIMER_VECTRO) {
    // Recorded only with the expected period, so a test that looks for "tick timer" checks the
    // 1000 ms start and repeat as well.
    if (start == 1000 && recur == 1000) s_calls.push_back("tick timer");
    return slot;
  }
  if (sema == SEMA_TIMER_VECTRO_CONTINUE) {
    if (start == 250 && recur == 250) s_contStarts++;
    // Remembered whatever the period is, while the start is counted only at 250 ms; a wrong period
    // thus shows as a stop without a start.
    s_pContinueSlot = slot;
    return slot;
  }
  return s_prev.L_TIMER_Start != nullptr ? s_prev.L_TIMER_Start(slot, start, recur, sema) : slot;
}
ERC TimerStop(TIMER_INFO* slot) {
  if (slot != nullptr && slot == s_pContinueSlot) {
    s_contStops++;
    // Cleared so that one start gives at most one counted stop; a second stop of the same slot
    // goes on to the earlier table.
    s_pContinueSlot = nullptr;
    return 0;
  }
  return s_prev.L_TIMER_Stop != nullptr ? s_prev.L_TIMER_Stop(slot) : 0;
}
// A slot that is not one of ours matches nothing and is ignored, and the result is 0 either way.
ERC TimerRelease(TIMER_INFO* slot) {
  for (int i = 0; i < TIMER_SLOTS; i++) {
    if (slot == &s_timerSlots[i]) s_timerUsed[i] = false;
  }
  return 0;
}

// The link's posts are recorded; another's (the wireless remote's keys) go to the table in force.
bool s_bLinkPost(MBOX mbox, const void* m) {
  // Reads the message through GENERIC_MESSAGE, so it relies on each posted message beginning with
  // its Cmd.
  const U32 cmd = static_cast<const GENERIC_MESSAGE*>(m)->Cmd;
  return mbox == M_VECTRO || cmd == CMD_ID_VECTRO || cmd == CMD_ID_NAV_VECTRO || cmd == CMD_ID_VECTRO_SCREENSHOT;
}

// Overwrites the entries the link uses and leaves the rest of d as they are. Entries shared with
// another set of doubles record first and then call s_prev, testing for null because there may
// have been no table before; the others answer on their own.
void s_vFill(ACCESSORIES_SEAMS& d) {
  d.L_MBOX_Send = [](MBOX mbox, void* m, PRIORITY prio, SEMA sema) -> ERC {
    // Without an earlier mailbox double, posts that are not the link's are recorded here too, as
    // there is nobody to pass them to.
    if (s_prev.L_MBOX_Send != nullptr && !s_bLinkPost(mbox, m)) return s_prev.L_MBOX_Send(mbox, m, prio, sema);
    return MboxSend(mbox, m, prio, sema);
  };
  d.L_SEMA_Signal = [](SEMA s) -> ERC {
    if (s == SEMA_KEYCLICK_GOOD) s_goodClicks++;
    if (s == SEMA_KEYCLICK_BAD) s_badClicks++;
    return s_prev.L_SEMA_Signal != nullptr ? s_prev.L_SEMA_Signal(s) : 0;
  };
  d.L_TIMER_Allocate = TimerAllocate;
  d.L_TIMER_Start = TimerStart;
  d.L_TIMER_Stop = TimerStop;
  d.L_TIMER_Release = TimerRelease;
  d.U_WSTRING_bIsUnicodeLanguage = []() -> BOOLEAN {
    // The setting can only force a 16-bit language on. When it is off, the earlier table decides,
    // and the answer is FALSE when there is none.
    if (s_unicode) return TRUE;
    return s_prev.U_WSTRING_bIsUnicodeLanguage != nullptr ? s_prev.U_WSTRING_bIsUnicodeLanguage() : FALSE;
  };
  d.U_MENU_bRegisterMainSubMenu = [](DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY prio,
                                     const DB_TEXT_TABLE* choices, const DB_TEXT_TABLE* names, const ICON* const* icons,
                                     U32 n, MENU_USER_LEVEL level) -> BOOLEAN {
    // Names are written by their first table entry, as in "menu A in B 3 sub C x2". Of the
    // submenus just the first name and the count are recorded, so names must hold at least one
    // entry.
    s_calls.push_back(Fmt("menu %s in %s %d sub %s x%u", name[0], tab[0], static_cast<int>(prio), names[0][0], n));
    if (s_prev.U_MENU_bRegisterMainSubMenu != nullptr)
      return s_prev.U_MENU_bRegisterMainSubMenu(name, tab, prio, choices, names, icons, n, level);
    return TRUE;
  };
  d.U_MENU_bUnregisterMainMenuItem = [](DB_TEXT_TABLE name, DB_TEXT_TABLE tab) -> BOOLEAN {
    s_calls.push_back(Fmt("unregister %s in %s", name[0], tab[0]));
    return s_prev.U_MENU_bUnregisterMainMenuItem != nullptr ? s_prev.U_MENU_bUnregisterMainMenuItem(name, tab) : TRUE;
  };
  d.U_MENU_bUnregisterSubMenuItem = [](DB_TEXT_TABLE sub, DB_TEXT_TABLE name) -> BOOLEAN {
    s_calls.push_back(Fmt("unregister %s in %s", name[0], sub[0]));
    return s_prev.U_MENU_bUnregisterSubMenuItem != nullptr ? s_prev.U_MENU_bUnregisterSubMenuItem(sub, name) : TRUE;
  };
  d.T_MENU_vRemoveMenus = [] {
    s_calls.push_back("T_MENU_vRemoveMenus");
    if (s_prev.T_MENU_vRemoveMenus != nullptr) s_prev.T_MENU_vRemoveMenus();
  };
  d.U_GMSG_bSendMsgNoReply = Send;
  d.U_GMSG_bReply = Reply;
  d.U_GMSG_bRegisterMailbox = [](MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16 port) -> BOOLEAN {
    s_port = port;
    return TRUE;
  };
  d.U_GMSG_bUnregisterMailbox = [](MBOX) -> BOOLEAN {
    s_unregisters++;
    return TRUE;
  };
  d.U_GMSG_bDisconnect = [](MBOX, const GMSG_ADDRESS* a) -> BOOLEAN {
    s_disconnects++;
    s_calls.push_back(Fmt("disconnect %08x:%u", a->uAddr.Socket.u32Address, a->uAddr.Socket.u32Port));
    return TRUE;
  };
  // The receiver owns the message, so the double frees it though it does nothing with it;
  // U_GMSG_bSkipReceive below does the same.
  d.U_GMSG_bHandleReceive = [](MSG_GMSG_RECEIVE* m) -> BOOLEAN {
    s_calls.push_back("U_GMSG_bHandleReceive");
    H_MEMORY_vFree(m);
    return TRUE;
  };
  d.GSOCKET_bGetLocalAddress = [](void* p, const char* dev) -> BOOLEAN {
    // An address of 0 plays a unit whose network is not up, and devices other than eth0 get no
    // address either. On FALSE the caller's buffer is left untouched.
    if (s_localAddress == 0 || strcmp(dev, "eth0") != 0) return FALSE;
    memcpy(p, &s_localAddress, 4);
    return TRUE;
  };
  d.GSOCKET_bGetMacAddress = [](U8* mac, const char*) -> BOOLEAN {
    if (!s_haveMac) return FALSE;
    memcpy(mac, s_mac, 6);
    return TRUE;
  };
  d.SLPOpen = [](const char*, SLPBoolean, SLPHandle* h) -> SLPError {
    *h = s_handle;
    return SLP_OK;
  };
  // The report callback runs before SLPReg returns, so a registration is complete at once and
  // tests need not wait for it. It reports SLP_OK for whatever was registered.
  d.SLPReg = [](SLPHandle, const char* url, unsigned short, const char*, const char* attrs, SLPBoolean,
                SLPRegReport* cb, void* cookie) -> SLPError {
    s_urls.push_back(url);
    s_attrs.push_back(attrs);
    cb(s_handle, SLP_OK, cookie);
    return SLP_OK;
  };
  d.SLPClose = [](SLPHandle) {};
  d.T_NMEA_vUpdateNavCompassMenus = [] { s_calls.push_back("T_NMEA_vUpdateNavCompassMenus"); };
  d.T_NMEA_bUpdateLatLon = [](const POSITION* p, U32, U32 prio) -> BOOLEAN {
    s_calls.push_back(Fmt("latlon %.3f %.3f prio %u", p->lat, p->lon, prio));
    return TRUE;
  };
  d.T_ETHERNET_vAddNetSource = [](const char* name, U32 model, U32, U32 fix, U32, U32 kind, BOOLEAN, BOOLEAN,
                                  const char*) {
    s_calls.push_back(Fmt("netsource %s %u fix %u kind %u", name, model, fix, kind));
  };
  d.T_NAV_vUpdateVectroAlarms = [](BOOLEAN a, BOOLEAN b) {
    s_calls.push_back(Fmt("T_NAV_vUpdateVectroAlarms %d %d", a, b));
  };
  // The completion function is dropped, not called, here and in T_NAV_vOnArrival and
  // T_NAV_vSaveChangedRouteAndEndNav. Link work that hangs on the completion does not go on by
  // itself under these doubles.
  d.T_NAV_vStopNavigating = [](BOOLEAN, T_NAV_COMPLETE_FN) { s_calls.push_back("T_NAV_vStopNavigating"); };
  d.T_NAV_vEndNavigationNow = [] { s_calls.push_back("T_NAV_vEndNavigationNow"); };
  d.T_NAV_bStartRouteWithWayptOrigin = [](U32 i, POINT*) -> BOOLEAN {
    s_calls.push_back(Fmt("T_NAV_bStartRouteWithWayptOrigin %u", i));
    return TRUE;
  };
  d.T_NAV_vOnArrival = [](T_NAV_COMPLETE_FN) { s_calls.push_back("T_NAV_vOnArrival"); };
  d.T_NAV_vSkipCurrentRouteWaypoint = [] { s_calls.push_back("T_NAV_vSkipCurrentRouteWaypoint"); };
  d.T_NAV_vSaveCurrentRoute = [] { s_calls.push_back("T_NAV_vSaveCurrentRoute"); };
  d.T_NAV_vUpdateNetworkPatternMode = [](U32 t, S32, S32, S32, double r, int x, int y) {
    s_calls.push_back(Fmt("pattern %u %.2f %d %d", t, r, x, y));
  };
  d.T_NAV_ALARM_vSetNavUIRawNoteWithTimeout = [](const char* text, S32 s) {
    s_calls.push_back(Fmt("note %s %d", text, s));
  };
  // Only the title, the first line and the two button texts are recorded. The button actions are
  // never run, so the box counts as shown but unanswered; lines must hold at least one entry.
  d.T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage = [](const char* title, const char* const* lines, U32,
                                                              const char* l, const char* r, MESSAGEBOX_ACTION,
                                                              MESSAGEBOX_ACTION, const ICON*, U32, BOOLEAN, BOOLEAN) {
    s_calls.push_back("box " + BoxText(title) + "|" + BoxText(lines[0]) + "|" + BoxText(l) + "|" + BoxText(r));
  };
  d.T_MESSAGEBOX_vRemoveAllMatching = [](const char* text) { s_calls.push_back("remove " + BoxText(text)); };
  d.T_NAV_vSaveChangedRouteAndEndNav = [](BOOLEAN, T_NAV_COMPLETE_FN, U16 index, BOOLEAN temporary) {
    s_calls.push_back(Fmt("T_NAV_vSaveChangedRouteAndEndNav %u %d", index, temporary));
  };
  d.T_NAV_bReverseCurrentRoute = []() -> BOOLEAN {
    s_calls.push_back("T_NAV_bReverseCurrentRoute");
    return TRUE;
  };
  d.T_NAV_vUpdateVectroOWT = [](POINT*, BOOLEAN) { s_calls.push_back("T_NAV_vUpdateVectroOWT"); };
  d.T_NAV_bIsFTCCircleMode = []() -> BOOLEAN { return FALSE; };
  d.U_GMSG_bSkipReceive = [](MSG_GMSG_RECEIVE* m) -> BOOLEAN {
    s_calls.push_back("U_GMSG_bSkipReceive");
    H_MEMORY_vFree(m);
    return TRUE;
  };
  d.U_MENU_bRegisterSubMenuSelectorMenu = [](DB_TEXT_TABLE name, DB_TEXT_TABLE sub, const ICON*, MENU_PRIORITY prio,
                                             FOURCHARID id, U32 n, const DB_TEXT_TABLE* choices, const U32* values,
                                             MENU_USER_LEVEL) -> BOOLEAN {
    // The four characters of the id have no terminator, hence the %.4s on its raw bytes. The
    // choices follow as name=value pairs, for example " Off=0 On=1" for two of them.
    std::string line =
        Fmt("selector %s in %s %d %.4s:", name[0], sub[0], static_cast<int>(prio), reinterpret_cast<const char*>(&id));
    for (U32 i = 0; i < n; i++) line += Fmt(" %s=%u", choices[i][0], values[i]);
    s_calls.push_back(line);
    return TRUE;
  };
  d.T_NAV_bUpdateCurrentGoToWayPt = [](WAYPOINT* w, U16 slot) -> BOOLEAN {
    // At most 12 characters are printed, so a name that fills its field without a terminator is
    // not read past its end.
    s_calls.push_back(Fmt("T_NAV_bUpdateCurrentGoToWayPt %u %.12s", slot, w->sName));
    return TRUE;
  };
  d.T_NAV_bWaypointToCurrentRoute = [](U32 i) -> BOOLEAN {
    s_calls.push_back(Fmt("T_NAV_bWaypointToCurrentRoute %u", i));
    return TRUE;
  };
  // Returns the double's own copy, not the test's ROUTE: changes the link makes through the
  // pointer show in later calls but never in what the test passed in.
  d.T_NAV_vGetCurrentRoute = []() -> ROUTE* { return s_haveCurrentRoute ? &s_currentRoute : nullptr; };
  d.T_NAV_bReLoadCurrentRoute = [](U16* list, U16 target, U32 n) -> BOOLEAN {
    std::string line = Fmt("T_NAV_bReLoadCurrentRoute target %u:", target);
    for (U32 i = 0; i < n; i++) line += Fmt(" %u", list[i]);
    s_calls.push_back(line);
    return TRUE;
  };
  d.T_NAV_bUpdateCurrentRoute = [](ROUTE* r, U16 target, BOOLEAN rev) -> BOOLEAN {
    std::string line = Fmt("T_NAV_bUpdateCurrentRoute target %u rev %d:", target, rev);
    // The count comes from the link, so the loop is also held to the size of anWaypoint; a wrong
    // count shows in the log instead of running off the array.
    for (U32 i = 0; i < r->nCount && i < NAV_MAX_ROUTE_POINTS; i++) line += Fmt(" %u", r->anWaypoint[i]);
    s_calls.push_back(line);
    return TRUE;
  };
  d.T_NAV_vUpdateCursorRovelo = [](U16 r) { s_calls.push_back(Fmt("T_NAV_vUpdateCursorRovelo %u", r)); };
  d.T_NAV_vTravelRoute = [](ROUTE* r, U16 slot, U16 start, BOOLEAN rev, POINT*) {
    std::string line = Fmt("T_NAV_vTravelRoute %u start %u rev %d:", slot, start, rev);
    for (U32 i = 0; i < r->nCount && i < NAV_MAX_ROUTE_POINTS; i++) line += Fmt(" %u", r->anWaypoint[i]);
    s_calls.push_back(line);
  };
  d.T_NAV_vSetRouteHasChanged = [] { s_calls.push_back("T_NAV_vSetRouteHasChanged"); };
  d.T_NAV_bPatternModeParams = [](S32* d, S32* st, S32* pa, U32* r, POINT* c) -> BOOLEAN {
    // On FALSE the five outputs stay as the caller set them. With a pattern set they get fixed,
    // mutually distinct values, so a mix-up between two of them shows in a test.
    if (!s_havePattern) return FALSE;
    *d = 1;
    *st = 2;
    *pa = 3;
    *r = 4000;
    *c = POINT{-100, 200};
    return TRUE;
  };
  d.T_NAV_vUnifiedNextRouteWaypoint = [](U16 r) { s_calls.push_back(Fmt("T_NAV_vUnifiedNextRouteWaypoint %u", r)); };
  d.T_NAV_VECTRO_vGetRecordedRovl = []() -> ROVELO* { return s_pRecorded; };
  // Can also play the outcome of a mark: with a slot set, the "ICWP" item is updated to that slot
  // within the call, so the item is already there when the link's code goes on.
  d.T_NAV_vHandleNamedMarkWithIcon = [](const char* name, U8 icon, POINT*, BOOLEAN* valid) {
    s_calls.push_back(Fmt("mark %s icon %u", name, icon));
    if (valid != nullptr) *valid = TRUE;
    if (s_markSlot != 0xFFFF)
      H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), s_markSlot, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  d.T_NAV_vRemoveMarkMenu = [] { s_calls.push_back("T_NAV_vRemoveMarkMenu"); };
  d.T_MESSAGEBOX_vSetupBasicMessage = [](const char* text, U32 t) {
    s_calls.push_back("message " + BoxText(text) + Fmt(" %u", t));
  };
  d.T_NAV_TWR_vCreateBackTrackRovelo = [](double m) { s_calls.push_back(Fmt("backtrack %.1f", m)); };
}

}  // namespace

// Empties the records but keeps the settings, so a test can clear between two steps without losing
// its address, language or route.
void TEST_VECTRO_vClear(void) {
  s_sent.clear();
  s_posted.clear();
  s_calls.clear();
  s_urls.clear();
  s_attrs.clear();
  s_goodClicks = s_badClicks = s_contStarts = s_contStops = s_unregisters = s_disconnects = 0;
  s_port = 0;
}
// Puts the settings back to their defaults and the doubles in force. It may be called again
// without a removal in between. Other doubles the test wants to keep, such as the wireless
// remote's, have to be installed first.
void TEST_VECTRO_vInstallDoubles(void) {
  TEST_VECTRO_vClear();
  s_localAddress = 0;
  s_haveMac = true;
  s_unicode = false;
  s_loopPosts = false;
  s_token = TEST_MOTOR_TOKEN;
  s_haveCurrentRoute = false;
  s_havePattern = false;
  s_pRecorded = nullptr;
  s_markSlot = 0xFFFF;
  // Over the table in force, unless that is ours (or a test's copy of ours) from before.
  const ACCESSORIES_SEAMS* pNow = ACCESSORIES_pSeams();
  // Our timer allocator in the table marks it as ours. Taking such a table as s_prev would make
  // the forwarding entries call themselves without end, so then the s_prev of the earlier install
  // is kept.
  const bool bOurs = pNow != nullptr && pNow->L_TIMER_Allocate == TimerAllocate;
  if (!bOurs) s_prev = pNow != nullptr ? *pNow : ACCESSORIES_SEAMS{};
  // Starting from the earlier table keeps its entries wherever s_vFill sets none.
  s_doubles = s_prev;
  s_vFill(s_doubles);
  ACCESSORIES_vSetSeams(&s_doubles);
}
void TEST_VECTRO_vRemoveDoubles(void) {
  // The reset comes first, while the doubles are still in force, so that calls it makes through
  // the table end up in them.
  T_VECTRO_vReset();
  ACCESSORIES_vSetSeams(nullptr);
}
const ACCESSORIES_SEAMS& TEST_VECTRO_Doubles(void) { return s_doubles; }
void TEST_VECTRO_vSetLocalAddress(U32 a) { s_localAddress = a; }
// A null mac changes only whether there is an address; the bytes set before stay.
void TEST_VECTRO_vSetMac(bool bHave, const U8 mac[6]) {
  s_haveMac = bHave;
  if (mac != nullptr) memcpy(s_mac, mac, 6);
}
void TEST_VECTRO_vSetUnicodeLanguage(bool b) { s_unicode = b; }
void TEST_VECTRO_vLoopPosts(bool b) { s_loopPosts = b; }
void TEST_VECTRO_vSetToken(U64 t) { s_token = t; }
void TEST_VECTRO_vSetCurrentRoute(const ROUTE* r) {
  s_haveCurrentRoute = r != nullptr;
  if (r != nullptr) s_currentRoute = *r;
}
void TEST_VECTRO_vSetPattern(bool b) { s_havePattern = b; }
void TEST_VECTRO_vSetRecordedRovelo(ROVELO* p) { s_pRecorded = p; }
void TEST_VECTRO_vSetMarkSlot(U32 u32Slot) { s_markSlot = u32Slot; }
// Refers to the live record: later sends add to it and a clear empties it, so copy what has to
// outlast them. TEST_VECTRO_SentWithId returns such copies.
const std::vector<VECTRO_SENT>& TEST_VECTRO_Sent(void) { return s_sent; }
std::vector<VECTRO_SENT> TEST_VECTRO_SentWithId(U32 id) {
  std::vector<VECTRO_SENT> out;
  for (const auto& s : s_sent) {
    if (s.u32Id == id) out.push_back(s);
  }
  return out;
}
const std::vector<VECTRO_POSTED>& TEST_VECTRO_Posted(void) { return s_posted; }
const std::vector<std::string>& TEST_VECTRO_Calls(void) { return s_calls; }
bool TEST_VECTRO_bCalled(const std::string& prefix) {
  for (const auto& c : s_calls) {
    // rfind with position 0 matches at the start only. Arguments count as part of the text, so
    // "T_NAV_vUpdateCursorRovelo 1" also matches a call with 12; compare the full line when the
    // number matters.
    if (c.rfind(prefix, 0) == 0) return true;
  }
  return false;
}
int TEST_VECTRO_nClicks(bool bGood) { return bGood ? s_goodClicks : s_badClicks; }
int TEST_VECTRO_nContinueStarts(void) { return s_contStarts; }
int TEST_VECTRO_nContinueStops(void) { return s_contStops; }
U16 TEST_VECTRO_u16RegisteredPort(void) { return s_port; }
int TEST_VECTRO_nUnregisters(void) { return s_unregisters; }
int TEST_VECTRO_nDisconnects(void) { return s_disconnects; }
const std::vector<std::string>& TEST_VECTRO_SlpUrls(void) { return s_urls; }
const std::vector<std::string>& TEST_VECTRO_SlpAttrs(void) { return s_attrs; }

// Plays an incoming message without a socket: finds the id's row in the link's own map, reads the
// body with the row's deserializer and calls its handler in this thread. False means the id has no
// row or the body did not parse, and the handler was then not called.
bool TEST_VECTRO_bReceive(U32 u32Id, const std::vector<U8>& body, U32 u32FromIp) {
  const GMSG_MAP_INFO* row = nullptr;
  // The map ends with a row whose id is 0. The search does not stop at a hit, so with two rows of
  // one id the later one is used.
  for (const GMSG_MAP_INFO* r = s_VECTRO_MsgMapInfo; r->MsgIdType != 0; r++) {
    if (static_cast<U32>(r->MsgIdType) == u32Id) row = r;
  }
  if (row == nullptr) return false;
  GMSG_HEADER header{};
  header.u32MsgId = u32Id;
  header.u32MsgSize = static_cast<U32>(body.size());
  header.u64Token = s_token;
  GMSG_vMakeSocketAddress(&header.SrcAddress, u32FromIp, TEST_MOTOR_PORT);
  std::vector<U8> raw = body;  // the enciphered reader deciphers in place
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pRawMsg = raw.empty() ? nullptr : raw.data();
  info.bReceived = TRUE;
  void* record = nullptr;
  // A row without a data type has no structured record: its handler gets a null pStructMsg and has
  // to work from pRawMsg.
  if (row->pDataType != nullptr) {
    int remaining = static_cast<int>(raw.size()), size = 0;
    const int rc = row->pDataType->pfDeserialize(&record, info.pRawMsg, &remaining, &size, row->pDataType);
    if (rc < 0) {
      // A reader that fails halfway may already have allocated the record, so it is released on
      // this path as well.
      if (record != nullptr) row->pDataType->pfDeallocate(record, TRUE, row->pDataType);
      return false;
    }
  }
  info.pStructMsg = record;
  info.pDataType = row->pDataType;
  row->pfHandler(M_VECTRO, &info, row->pvParam1, row->pvParam2);
  // The record lives just for the handler call; a handler that wants to keep data has to copy it.
  if (record != nullptr) row->pDataType->pfDeallocate(record, TRUE, row->pDataType);
  return true;
}

// ---- the motor's bodies ----
MOTOR_WRITER& MOTOR_WRITER::u8(U8 v) {
  b.push_back(v);
  return *this;
}
// Low byte first, as in u32: 0x1234 is written as 34 12. Writing byte by byte gives the same body
// on any host and adds no padding.
MOTOR_WRITER& MOTOR_WRITER::u16(U16 v) {
  b.push_back(static_cast<U8>(v));
  b.push_back(static_cast<U8>(v >> 8));
  return *this;
}
MOTOR_WRITER& MOTOR_WRITER::u32(U32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(v >> (8 * i)));
  return *this;
}
// The parameter type takes only four-letter literals (five with the terminator), so a wrong length
// fails to compile. The terminator is not written.
MOTOR_WRITER& MOTOR_WRITER::id(const char (&t)[5]) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(t[i]));
  return *this;
}
MOTOR_WRITER& MOTOR_WRITER::bytes(const std::vector<U8>& v) {
  b.insert(b.end(), v.begin(), v.end());
  return *this;
}
std::vector<U8> MOTOR_vRegister(U32 v, U32 port) { return MOTOR_WRITER{}.u32(1).u32(v).u32(port); }
std::vector<U8> MOTOR_vU32(U32 v) { return MOTOR_WRITER{}.u32(v); }
std::vector<U8> MOTOR_vCfgItem(U32 stamp, const char (&id)[5], U32 v) {
  return MOTOR_WRITER{}.u32(1).u32(stamp).id(id).u32(v);
}
// The item count is written twice, then come 12 bytes per item, so a body is 16 + 12n bytes: two
// items give 40. An empty list is just the 16-byte head.
std::vector<U8> MOTOR_vCfgList(U32 stamp, const std::vector<MOTOR_ITEM>& items) {
  MOTOR_WRITER w;
  w.u32(1).u32(stamp).u32(static_cast<U32>(items.size())).u32(static_cast<U32>(items.size()));
  for (const auto& i : items) w.u32(1).u32(i.id).u32(i.value);
  return w;
}
std::vector<U8> MOTOR_vStatus(U8 prop, U8 thrust, U16 hdg) {
  return MOTOR_WRITER{}.u32(1).u8(0).u8(0).u8(0).u8(prop).u8(thrust).u16(hdg);
}
std::vector<U8> MOTOR_vSwUpd(U8 sub, U8 file, U16 v) { return MOTOR_WRITER{}.u32(1).u8(sub).u8(file).u16(v); }
// Latitude goes before longitude here, while MOTOR_vGps takes and writes longitude first. Signed
// values keep their bit pattern through the cast, so -1 becomes FF FF FF FF.
std::vector<U8> MOTOR_vOpStatus(U32 cmd, S32 lat, S32 lon, U32 target, U32 d1, U32 d2, U32 brg) {
  return MOTOR_WRITER{}.u32(1).u32(cmd).u32(static_cast<U32>(lat)).u32(static_cast<U32>(lon)).u32(target).u32(d1).u32(
      d2).u32(brg);
}
std::vector<U8> MOTOR_vGps(U32 fix, U32 utc, S32 lon, S32 lat, S32 sog, S32 cog) {
  return MOTOR_WRITER{}
      .u32(1)
      .u32(0)
      .u32(fix)
      .u32(utc)
      .u32(static_cast<U32>(lon))
      .u32(static_cast<U32>(lat))
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(static_cast<U32>(sog))
      .u32(static_cast<U32>(cog))
      .u32(2500)
      .u32(120);
}
std::vector<U8> MOTOR_vHeading(S32 t) { return MOTOR_WRITER{}.u32(1).u32(0).u32(static_cast<U32>(t)).u32(0).u32(0); }
// The data length is taken from data, so it always agrees with the bytes that follow; with empty
// data the body is the 16-byte head alone.
std::vector<U8> MOTOR_vScreenshot(U32 sub, U32 off, const std::vector<U8>& data) {
  return MOTOR_WRITER{}.u32(1).u32(sub).u32(off).u32(static_cast<U32>(data.size())).bytes(data);
}
std::vector<U8> MOTOR_vPattern(U32 type, U32 radius, S32 x, S32 y, S32 dir, S32 start, S32 passed) {
  return MOTOR_WRITER{}
      .u32(1)
      .u32(type)
      .u32(radius)
      .u32(static_cast<U32>(x))
      .u32(static_cast<U32>(y))
      .u32(static_cast<U32>(dir))
      .u32(static_cast<U32>(start))
      .u32(static_cast<U32>(passed));
}

namespace {
const U8 s_testKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
}  // namespace
// Undoes the frame MOTOR_vEncipher builds: one leading block, a 16-bit length with the low byte
// first, the text, then filler. An empty result means the size is not whole blocks, is under two
// blocks, or the length runs past the frame; a frame with an empty text gives the same result.
std::vector<U8> MOTOR_vDecipher(const std::vector<U8>& frame) {
  if (frame.size() < 32 || frame.size() % 16 != 0) return {};
  const std::vector<U8> plain = TEST_AES(s_testKey, 128).CbcDecrypt(frame);
  const size_t L = plain[16] | plain[17] << 8;
  if (L + 18 > plain.size()) return {};
  return std::vector<U8>(plain.begin() + 18, plain.begin() + 18 + static_cast<long>(L));
}
// Also sets the unit's data key as a side effect, so that its reader can decipher the frame. The
// length field has 16 bits, so plain may be at most 65535 bytes.
std::vector<U8> MOTOR_vEncipher(const std::vector<U8>& plain) {
  const U8* key = s_testKey;
  U_QZCRYPT_vSetDataKey(key);
  const size_t L = plain.size();
  // Rounds the 18 bytes of head plus the text up to whole blocks: for L = 14, 47 becomes 32, an
  // exact fit; for L = 15, 48 stays 48, as 33 bytes are needed. The filler after the text is 0x5A.
  std::vector<U8> frame((L + 33) & ~static_cast<size_t>(15), 0x5A);
  // The leading block is a fixed count from 0 to 15, so the same text always gives the same frame
  // and tests can repeat it.
  for (int i = 0; i < 16; i++) frame[i] = static_cast<U8>(i);
  frame[16] = static_cast<U8>(L);
  frame[17] = static_cast<U8>(L >> 8);
  std::copy(plain.begin(), plain.end(), frame.begin() + 18);
  return TEST_AES(key, 128).CbcEncrypt(frame);
}
namespace {
// Writes exactly chars 16-bit units: a short name is filled up with zeros, a longer one is cut and
// then has no terminator, and null gives all zeros. The U8 cast keeps characters from 0x80 up from
// being sign-extended.
void Name16(MOTOR_WRITER& w, const char* name, int chars) {
  const size_t n = name != nullptr ? strlen(name) : 0;
  for (int i = 0; i < chars; i++) w.u16(i < static_cast<int>(n) ? static_cast<U8>(name[i]) : 0);
}
}  // namespace
// Always 64 bytes, whatever the name's length, since the name takes a fixed 24.
std::vector<U8> MOTOR_vWaypoint(U32 flags, const char* name, U32 date, U16 depth, U8 icon, U8 status, S32 x, S32 y,
                                S32 ox, S32 oy) {
  MOTOR_WRITER w;
  w.u32(1).u32(flags);
  Name16(w, name, 12);
  w.u32(date).u16(depth).u8(icon).u8(status).u32(static_cast<U32>(x)).u32(static_cast<U32>(y)).u32(0).u32(0);
  w.u32(static_cast<U32>(ox)).u32(static_cast<U32>(oy));
  return w;
}
std::vector<U8> MOTOR_vRovelo(U32 flags, const char* name, U64 uid, U32 date, const std::vector<S32>& values,
                              U32 closest, U16 distance, U16 bearing, U32 length, S32 ox, S32 oy) {
  MOTOR_WRITER w;
  w.u32(1).u32(flags);
  Name16(w, name, 12);
  // The 64-bit uid goes out as two words, low half first, which gives the same bytes as one
  // little-endian 64-bit value.
  w.u32(static_cast<U32>(uid)).u32(static_cast<U32>(uid >> 32)).u32(date).u16(0).u8(0).u8(0).u16(distance).u16(bearing);
  w.u32(length).u32(date).u32(1).u32(23).u32(closest).u32(static_cast<U32>(ox)).u32(static_cast<U32>(oy));
  // The number of values is written, not of points, followed by the values as they stand. The body
  // is thus 84 bytes plus 4 per value.
  w.u32(static_cast<U32>(values.size()));
  for (S32 v : values) w.u32(static_cast<U32>(v));
  return w;
}
// The count in the head comes from the caller and the one before the points from the list, so a
// test can make them differ. Points are appended as given and must already be complete bodies; two
// of MOTOR_vWaypoint's 64 bytes make 88 + 128 = 216.
std::vector<U8> MOTOR_vRoute(U32 flags, const char* name, U32 count, U32 target,
                             const std::vector<std::vector<U8>>& points) {
  MOTOR_WRITER w;
  w.u32(1).u32(flags);
  Name16(w, name, 20);
  w.u32(count).u32(1000).u32(target).u32(5280).u32(1000).u32(0).u32(0).u32(0).u32(0);
  w.u32(static_cast<U32>(points.size()));
  for (const auto& p : points) w.bytes(p);
  return w;
}

// A list of pairs and not a map, because some ids come more than once with different bodies and
// the order matters: the three screenshot bodies give first the size of 16, then 16 bytes at
// offset 0, then the last step without data.
std::vector<std::pair<U32, std::vector<U8>>> MOTOR_AllBodies(void) {
  return {
      {GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02020000, TEST_MOTOR_PORT)},
      {GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02010000, TEST_MOTOR_PORT)},
      {GMSG_ID_VCTR_MOTORINIT_ACK,
       MOTOR_vCfgList(0, {{FCID("IITL"), 2}, {FCID("IPJG"), 1}, {FCID("IICL"), 0}, {FCID("IIPL"), 0},
                          {FCID("IIFS"), 7}, {FCID("IIMS"), 3}, {FCID("IIMT"), 5}})},
      {GMSG_ID_VECTRO_SWUPDATE, MOTOR_vSwUpd(0, 67, 412)},
      {GMSG_ID_VECTRO_STATUS_REPORT, MOTOR_vStatus(1, 14, 1234)},
      {GMSG_ID_VECTRO_EXT_STATUS, MOTOR_vCfgList(0, {{0x40000002, 7}, {0x40000003, 900}})},
      {GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(0x00170100)},
      {GMSG_ID_VECTRO_OPERATION_STATUS, MOTOR_vOpStatus(3, 154248000, -481332000, 2, 1200, 3400, 900)},
      {GMSG_ID_VECTRO_CONFIG_ITEM, MOTOR_vCfgItem(1000, "SIBT", 100000)},
      {GMSG_ID_VECTRO_CONFIG_LIST, MOTOR_vCfgList(1000, {{FCID("SIBT"), 100000}, {FCID("SINC"), 2}})},
      {GMSG_ID_VECTRO_STARTUPCONFIG_ACK, MOTOR_vU32(1)},
      {GMSG_ID_VCTR_GPS_DATA, MOTOR_vGps(0x33, 1700000000, -481332000, 154248000, 250, 90)},
      {GMSG_ID_VCTR_HDG_DATA, MOTOR_vHeading(1234)},
      {GMSG_ID_VCTR_PATTERN_MODE, MOTOR_vPattern(1, 3000, 100, 200, 1, 0, 0)},
      {GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(0, 16, {})},
      {GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(1, 0, std::vector<U8>(16, 0xAB))},
      {GMSG_ID_VECTRO_SCREENSHOT, MOTOR_vScreenshot(2, 0, {})},
      {GMSG_ID_VECTRO_ACK, MOTOR_vU32(1)},
  };
}
