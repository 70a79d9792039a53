/*
 * Plays a byte string as a run of the wireless remote task and supplies the seeds to start from.
 * BTREMOTE_FUZZ_vSetUp brings up the services and has to come before the first BTREMOTE_FUZZ_vRun.
 * A run starts the task with recording doubles, then takes one record at a time, posts it as mail
 * or calls a handler directly, and drains the mailbox before the next. Builder writes the records
 * that vRun reads, so a change of layout has to be made in both.
 */
#include "support/btremote_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "accessories/btremote/t_btremote.h"
#include "accessories/btremote/t_btremote_int.h"
#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "support/btremote_doubles.h"
#include "support/fuzz_folder.h"

// Inputs name an item by its position here, so reordering or inserting changes what existing
// inputs mean. Fewer entries than BTREMOTE_FUZZ_ITEM_COUNT would leave null ids at the end.
const char* const BTREMOTE_FUZZ_ITEMS[BTREMOTE_FUZZ_ITEM_COUNT] = {
    "CVEW", "CVAS", "YST1", "YST2", "YST3", "YCFE", "YCIE", "YCJE", "YMSS", "YBMT", "SIUF", "IPNE", "IPCS", "IPEN",
    "CSD0", "CRXM", "CRXT", "SRXT", "SRMC", "SK01", "SK12", "SK13", "SK14", "SK22", "SK23", "SK24", "SK32", "SK33",
    "SK34", "SK42", "SK43", "SK44", "SK52", "SK53", "SK54", "SK62", "SK63", "SK64", "SK72", "SK74"};

namespace {

void s_vDrain() {
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(m);
}

// The message type must begin with a GENERIC_MESSAGE header, through which the command is set; the
// rest stays zero for the caller to fill.
void* s_pMessage(size_t size) {
  void* p = H_MEMORY_pvCalloc(1, static_cast<U32>(size));
  static_cast<GENERIC_MESSAGE*>(p)->Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  return p;
}

FOURCHARID s_Id(const char* pc) { return T_BTREMOTE_Id(pc); }

}  // namespace

void BTREMOTE_FUZZ_vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  // Static because the exit handler uses it, and built before atexit is called, so it is destroyed
  // only after the handler has run. mkdtemp replaces the XXXXXX in place.
  static std::string s_board = FUZZ_sFolderRoot() + "/fuzz_btremote_XXXXXX";
  if (mkdtemp(s_board.data()) == nullptr) std::abort();
  // Set before the services start, so that a lookup of this variable during their start finds the
  // scratch folder.
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
}

// A finished input and a short record both end in T_BTREMOTE_vReset, so the task is reset before
// the next run.
void BTREMOTE_FUZZ_vRun(const uint8_t* data, size_t size) {
  H_DATABASE_vInit();
  TEST_BTREMOTE_vInstallDoubles();
  // The seeds send SRMC with 7 and 9, the same numbers as these two codes.
  TEST_BTREMOTE_State().chirpCode = 7;
  TEST_BTREMOTE_State().pulseCode = 9;
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEWKEY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_BTREMOTE_vStart();
  s_vDrain();
  size_t at = 0;
  while (at < size) {
    // Modulo 8 makes every byte a valid operation: 10 plays as 2, a generic message.
    const uint8_t op = data[at++] % 8;
    // Counts from behind the operation byte. The cases ask before they allocate, so a short record
    // leaves no block behind.
    auto need = [&](size_t n) { return at + n <= size; };
    switch (op) {
      case 0: {
        if (!need(4)) return T_BTREMOTE_vReset();
        auto* m = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(s_pMessage(sizeof(MSG_BLUETOOTH_REMOTE_BUTTON)));
        m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
        // Through int8_t, so that 0xFF arrives as key -1 and not 255.
        m->eRemoteKey = static_cast<int8_t>(data[at]);
        m->eRemoteKeyState = data[at + 1];
        // Low byte first: 0x5E 0x01 is 350, which makes 3500 ms. The largest stamp is 655350 ms.
        m->u32Timestamp = (static_cast<U32>(data[at + 2]) | static_cast<U32>(data[at + 3]) << 8) * 10u;
        at += 4;
        L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
        break;
      }
      case 1: {
        if (!need(9)) return T_BTREMOTE_vReset();
        auto* m = static_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(s_pMessage(sizeof(MSG_BLUETOOTH_REMOTE_STATUS)));
        m->eMsgtype = BLUETOOTH_TYPE_STATUS;
        m->eStatusType = data[at];
        memcpy(m->au8Status, data + at + 1, 8);
        at += 9;
        L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
        break;
      }
      case 2: {
        if (!need(2)) return T_BTREMOTE_vReset();
        auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(s_pMessage(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
        m->eMsgtype = static_cast<REMOTE_MSG_TYPE>(data[at]);
        m->u8Value = data[at + 1];
        at += 2;
        L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
        break;
      }
      case 3: {
        if (!need(2)) return T_BTREMOTE_vReset();
        auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
        m->header.Cmd = CMD_ID_KEY_CHANGE;
        // Kept below 32, because shifting a 32-bit value any further is undefined.
        m->key = 1u << (data[at] % 32);
        m->state = KEY_DOWN;
        m->cursor = static_cast<CURSOR_POSITION>(data[at + 1] % 10);
        at += 2;
        L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
        break;
      }
      case 4: {
        if (!need(5)) return T_BTREMOTE_vReset();
        // An index past the end wraps round: 41 picks the same item as 1.
        const char* id = BTREMOTE_FUZZ_ITEMS[data[at] % BTREMOTE_FUZZ_ITEM_COUNT];
        U32 v = 0;
        memcpy(&v, data + at + 1, 4);
        at += 5;
        H_DATABASE_bUpdateEverythingU32(s_Id(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        break;
      }
      case 5: {
        if (!need(2)) return T_BTREMOTE_vReset();
        static const SEMA s_aSema[] = {SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB, SEMA_TIMER_BT_CONF};
        // The clock moves before the handler runs, so the handler sees the time of the expiry. No
        // semaphore is signalled; the handler is called directly.
        TEST_BTREMOTE_State().now += data[at + 1];
        T_BTREMOTE_vHandleTimer(s_aSema[data[at] % 4]);
        at += 2;
        break;
      }
      case 6: {
        if (!need(1)) return T_BTREMOTE_vReset();
        // Bit 7 picks the sync entry, which leaves contexts 0 to 127 for T_BTREMOTE_bSelect.
        if (data[at] & 0x80) {
          T_BTREMOTE_vSyncNewRemote();
        } else {
          T_BTREMOTE_bSelect(data[at]);
        }
        at += 1;
        break;
      }
      default: {
        BTREMOTE_STATE& t = T_BTREMOTE_State();
        if (t.pMessageBox != nullptr) {
          T_BTREMOTE_vFillStatement(t.pMessageBox);
          // strnlen returns the full size when it finds no zero byte, so an unterminated statement
          // aborts and the fuzzer reports it.
          if (strnlen(t.pMessageBox->cStatement, CONF_STATEMENT_SIZE) >= CONF_STATEMENT_SIZE) std::abort();
        }
        break;
      }
    }
    s_vDrain();
  }
  T_BTREMOTE_vReset();
}

namespace {

// Each method appends one whole record and returns the builder, so a chain reads in playing order.
// The leading character is the operation number vRun switches on.
struct Builder {
  std::string s;
  Builder& Button(int key, int state, unsigned ms) {
    // Appended as a character: as a string literal it would count as empty and the operation byte
    // would be lost.
    s += '\0';
    s += static_cast<char>(key);
    s += static_cast<char>(state);
    // Stored in tens of milliseconds, so 655 plays back as 650.
    s += static_cast<char>((ms / 10) & 0xFF);
    s += static_cast<char>((ms / 10) >> 8);
    return *this;
  }
  Builder& Status(const char* text, int type = 1) {
    s += '\1';
    s += static_cast<char>(type);
    // Padded to eight bytes, because the reader takes a fixed nine after the operation byte.
    char b[8] = {};
    memcpy(b, text, strnlen(text, 8));
    s.append(b, 8);
    return *this;
  }
  Builder& Generic(int type, int value) {
    s += '\2';
    s += static_cast<char>(type);
    s += static_cast<char>(value);
    return *this;
  }
  Builder& Key(int bit, int cursor) {
    s += '\3';
    s += static_cast<char>(bit);
    s += static_cast<char>(cursor);
    return *this;
  }
  Builder& Item(const char* id, uint32_t v) {
    // The id has to be in BTREMOTE_FUZZ_ITEMS: a miss ends at 40, which the reader wraps to item
    // 0.
    size_t i = 0;
    while (i < BTREMOTE_FUZZ_ITEM_COUNT && strcmp(BTREMOTE_FUZZ_ITEMS[i], id) != 0) i++;
    s += '\4';
    s += static_cast<char>(i);
    s.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  Builder& Timer(int sema, int seconds) {
    s += '\5';
    s += static_cast<char>(sema);
    s += static_cast<char>(seconds);
    return *this;
  }
  Builder& Menu(int ctx) {
    s += '\6';
    s += static_cast<char>(ctx);
    return *this;
  }
  Builder& Draw() {
    s += '\7';
    return *this;
  }
};

}  // namespace

std::vector<FuzzSeed> BTREMOTE_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> out;
  // A sync: hello, mode, "Sync New Remote", pairing, normal, the complete box's timer.
  out.push_back({"sync", Builder()
                             .Generic(5, 0)
                             .Generic(9, 0x11)
                             .Generic(3, 0x11)
                             .Status("03")
                             .Menu(0x80)
                             .Generic(9, 0x2C)
                             .Status("02")
                             .Status("05")
                             .Timer(3, 1)
                             .s});
  // Every key pressed and released, short and held, in the 2D, chart and radar views.
  for (const auto& view : {std::pair<const char*, uint32_t>{"2d", 21}, {"chart", 40}, {"radar", 160}, {"360", 24}}) {
    Builder b;
    b.Generic(5, 0).Item("CVEW", view.second).Item("SRMC", 7);
    for (int key = 0; key < 7; key++) {
      // A 50 ms press: key 6 goes down at 600 and up at 650.
      b.Button(key, 1, 100 * key).Button(key, 0, 100 * key + 50);
      // Held from 2000 to 3500 ms, with the button timer expiring in between while the clock
      // stands still.
      b.Button(key, 1, 2000).Timer(0, 0).Button(key, 0, 3500).Draw().Timer(3, 2);
    }
    b.Key(3, 0).Key(4, 3);
    out.push_back({std::string("keys-") + view.first, b.s});
  }
  // Damaged assignment values, then keys.
  {
    Builder b;
    b.Item("SK12", 99).Item("SK13", 0xFFFFFFFF).Item("SK72", 5).Item("SK01", 6).Generic(5, 0);
    b.Button(2, 1, 0).Button(2, 0, 50).Button(3, 1, 100).Button(3, 0, 150).Draw();
    // The damaged values are still stored here, so key 2 meets them again under another view and
    // SRMC value.
    b.Item("CVEW", 160).Item("SRMC", 9).Button(2, 1, 200).Button(2, 0, 250).Draw();
    out.push_back({"damaged-sk", b.s});
  }
  // Odd modes, keys out of range, both arrows, silence.
  out.push_back({"odd", Builder()
                            .Status("ZZ")
                            .Status("\xff\xff")
                            .Status("05", 2)
                            .Button(-1, 1, 0)
                            .Button(7, 1, 0)
                            .Button(5, 1, 0)
                            .Button(6, 1, 10)
                            .Button(2, 1, 20)
                            .Button(6, 7, 30)
                            .Timer(2, 46)
                            .Timer(1, 1)
                            .Menu(117)
                            .Menu(200)
                            .s});
  return out;
}
