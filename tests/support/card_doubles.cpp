/*
 * Gives tests a host folder, a double of the NVRAM task and a recorder for layer and dialog calls.
 * TEST_StartNvramDouble runs a task that answers mail as the NvramDouble in s_pNvram says;
 * TEST_InstallStatusRecorder points the unit seams at functions that use the StatusRecorder in
 * s_pRecorder. Both objects belong to the caller and must outlive their use, since only their
 * addresses are kept.
 */
#include "support/card_doubles.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/store/t_nvram.h"
#include "support/service_fixture.h"
#include "unit/unit_seams.h"

// The folder lies beside the board folder, or in the system's temporary folder without one. The
// process id in its path keeps parallel runs apart, and what an earlier call left under the same
// name is removed first.
std::string TEST_CardFolder(const std::string& name) {
  const char* board = getenv("TOLVIN_BOARD");
  std::filesystem::path base = board != nullptr ? std::filesystem::path(board).parent_path() : std::filesystem::temp_directory_path();
  std::filesystem::path folder = base / ("cards-" + std::to_string(getpid())) / name;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  return std::filesystem::absolute(folder).string();
}

bool TEST_WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string TEST_ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::atomic<NvramDouble*> s_pNvram{nullptr};
std::once_flag s_nvramOnce;

void s_vServeNvram(void) {
  // The semaphore is tied to the mailbox before TNVR is published, so a sender that finds the
  // mailbox there can already wake this task.
  L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), static_cast<U32>(M_NVRAM), P_NORMAL, D_MAILBOX, nullptr,
                                  DB_NEVER_EXPIRES);
  const SEMA waitList[] = {SEMA_MBOX_NVRAM, 0};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* raw = L_MBOX_Receive(M_NVRAM)) {
      // Read anew for each message, so a test can change the double while the task runs. With none
      // set, the mail is dropped unanswered.
      NvramDouble* d = s_pNvram.load();
      auto* message = static_cast<MSG_READ_PERSONALIZED*>(raw);
      if (d == nullptr) {
        H_MEMORY_vDumpMail(raw);
        continue;
      }
      if (d->neverAnswer) continue;  // kept for ever, as a hung task would
      if (d->answerDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(d->answerDelayMs));
      if (message->Header.Cmd == CMD_ID_READ_PERSONALIZED) {
        d->reads++;
        memset(message->pPersonData, 0, sizeof *message->pPersonData);
        // A block shorter than the record leaves zeros behind it; a longer one is cut to the
        // record's size.
        memcpy(message->pPersonData, d->block.data(), std::min(d->block.size(), sizeof *message->pPersonData));
        message->bSuccess = d->success ? TRUE : FALSE;
      } else if (message->Header.Cmd == CMD_ID_WRITE_PERSONALIZED) {
        const char* bytes = reinterpret_cast<const char*>(message->pPersonData);
        std::lock_guard<std::mutex> lock(d->mutex);
        // Kept up to the first zero byte, or the whole record if it has none.
        d->written.emplace_back(bytes, strnlen(bytes, sizeof *message->pPersonData));
        message->bSuccess = TRUE;
      }
      d->answered++;
      H_MEMORY_vDumpMail(raw);
    }
  }
}

std::atomic<StatusRecorder*> s_pRecorder{nullptr};

// True marks a registration and false a removal; one shared list keeps their order.
BOOLEAN s_bRegister(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                    DB_TEXT_TABLE) {
  StatusRecorder* r = s_pRecorder.load();
  std::lock_guard<std::mutex> lock(r->mutex);
  r->layers.emplace_back(static_cast<int>(layer), true);
  return TRUE;
}
BOOLEAN s_bUnregister(LAYER_ID layer) {
  StatusRecorder* r = s_pRecorder.load();
  std::lock_guard<std::mutex> lock(r->mutex);
  r->layers.emplace_back(static_cast<int>(layer), false);
  return TRUE;
}
U32 s_u32Ticks(void) { return s_pRecorder.load()->ticks.load(); }
void s_vDialog(BITMAP*, const char* text, const FONT_DEF*, const ICON*, const ICON*, JUSTIFICATION, JUSTIFICATION) {
  StatusRecorder* r = s_pRecorder.load();
  std::lock_guard<std::mutex> lock(r->mutex);
  r->dialogs.emplace_back(text);
}
U32 s_u32Width(const FONT_DEF*, const char*) { return s_pRecorder.load()->textWidth; }
U32 s_u32Height(const FONT_DEF*) { return s_pRecorder.load()->fontHeight; }
// Does no wrapping: it hands out the widths in lineWidths, one line each, all starting at the same
// text. Widths 40 and 25 give two lines. Stopping at U_DIALOG_MAX_LINES keeps it inside the
// caller's array.
U16 s_u16Wrap(const char* text, LINEOFTEXT* lines, const FONT_DEF*, U16 width, BOOLEAN) {
  StatusRecorder* r = s_pRecorder.load();
  r->wrapWidth = width;
  U16 count = 0;
  for (U16 w : r->lineWidths) {
    if (count == U_DIALOG_MAX_LINES) break;
    lines[count].pcStartOfText = text;
    lines[count].u16WidthOfLine = w;
    count++;
  }
  return count;
}
void s_vOutlined(BITMAP*, const char*, const FONT_DEF*, U32, JUSTIFICATION, JUSTIFICATION, const POINT* anchor, U32 width,
                 COLOR, COLOR, COLOR) {
  StatusRecorder* r = s_pRecorder.load();
  r->outlinedCalls++;
  r->outlinedAnchor = *anchor;
  r->outlinedWidth = width;
}

// Members are set by name on a zeroed struct, so those not listed stay null.
const UNIT_SEAMS s_kRecorderSeams = [] {
  UNIT_SEAMS seams{};
  seams.U_VIEW_bRegisterLayer = s_bRegister;
  seams.U_VIEW_bUnRegisterLayer = s_bUnregister;
  seams.H_TICK_u32ReadFreeRunningTimerInSystemTicks = s_u32Ticks;
  seams.U_DIALOG_vDrawDialog = s_vDialog;
  seams.G_STRING_u32GetWidth = s_u32Width;
  seams.G_STRING_u32GetHeight = s_u32Height;
  seams.U_DIALOG_u16ExtractTextIntoLines = s_u16Wrap;
  seams.U_DIALOG_vDrawMessageBlockOutlined = s_vOutlined;
  return seams;
}();

}  // namespace

void TEST_StartNvramDouble(NvramDouble* pDouble) {
  // Stored before the task starts, so its first message already finds the double.
  s_pNvram.store(pDouble);
  // One task serves the whole process; a later call only changes the pointer.
  std::call_once(s_nvramOnce, [] { TEST_StartTask(TASK_NVRTASK, s_vServeNvram); });
  TEST_WaitFor([] {
    U32 value = 0;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(FCID("TNVR"), &value, &valid, nullptr) != FALSE;
  });
}

void TEST_InstallStatusRecorder(StatusRecorder* pRecorder) {
  // The seam functions follow this pointer without a null check, so a recorder is stored before
  // they go in.
  s_pRecorder.store(pRecorder);
  UNIT_vSetSeams(pRecorder != nullptr ? &s_kRecorderSeams : nullptr);
}
