// The unit profile file and personalisation.
#include "unit/cards/t_mmc_profile.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/t_nvram.h"
#include "gfx/text/u_wstring.h"

// Keeps a text profile on a memory card in step with the unit. T_MMC_vHandleProfile parses the
// card's text into a local record, refills the static unit record from the version data, the
// database and the NVRAM task, then compares identities to decide whether lines move to the unit
// and whether the file is rewritten. Both records are zero-padded alike, so they can be compared
// byte by byte. Writing and comparing use the unit record as last filled, so
// T_MMC_bFillProfileStruct has to run first. Requests to the NVRAM task share one helper that
// bounds the wait and settles who frees the memory.
const FOURCHARID T_MMC_au32ProfileIds[T_MMC_PROFILE_IDS] = {
    FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SENB"), FCID("SENU"), FCID("SETB"),
    FCID("SLNG"), FCID("SLNS"), FCID("SMDL"), FCID("SIMT"), FCID("WVER"), FCID("RVER"), FCID("TVER"),
};

namespace {

// Indexes of the unit's identity among the ids.
constexpr U32 s_kSEDU = 1;
constexpr U32 s_kSEIU = 3;
constexpr U32 s_kSENU = 5;
// Indexes 0 to 10 are fetched from the database; 11 to 13 (WVER, RVER, TVER) are not looked up.
// Reordering the id table therefore means changing this and the three indexes above.
constexpr U32 s_kStoredIds = 11;  // the rest are always 3
constexpr U32 s_kFixedIdValue = 3;
constexpr U8 s_kLineEnd = 0x03;
const char* const s_kProfileName = "profile.txt";

// The single unit record. T_MMC_bFillProfileStruct rebuilds it, T_MMC_vCopyPersonalizationData
// replaces only its lines, and the compare and write functions read it without a lock.
MMC_PROFILE_DATA s_sProfileData;

// A request to the NVRAM task with its block in the same pool block, so that an abandoned
// request takes its block with it when the NVRAM task finally answers.
struct PersonalRequest {
  // Has to stay the first member: the mailbox is handed the address of the whole struct and the
  // receiver reads a message there.
  MSG_READ_PERSONALIZED message;
  PERSONALIZATION_DATA_BLOCK block;
};

// The NVRAM task may change this byte while the sender looks at it, so once the request is sent it
// is read and changed only through this atomic view.
std::atomic_ref<U8> s_disposal(PersonalRequest* request) {
  return std::atomic_ref<U8>(request->message.Header.msghdr.u8Disposal);
}

// Sends the request and waits for the acknowledgement of this very request, at most
// T_MMC_NVRAM_WAIT_MS. TRUE when it came: the caller still owns the request. FALSE when the
// mailbox refused it (the caller owns it) or the time ran out: then it is abandoned to the
// NVRAM task, which frees it when it answers (*pbAbandoned).
bool s_bSendAndAwait(MBOX mailbox, PersonalRequest* request, bool* pbAbandoned) {
  *pbAbandoned = false;
  // Has to come before the send, because the answer may arrive before L_MBOX_Send even returns.
  L_SEMA_SetPending(SEMA_MMC_MISC);
  if (L_MBOX_Send(mailbox, request, NORMAL_PRIORITY, SEMA_MMC_MISC) != lsSUCCESS) return false;
  // A fixed end time rather than a fresh wait per round, so that wake-ups meant for earlier
  // requests cannot stretch the total wait.
  const U64 deadline = L_CLOCK_qwGetTimeInTicks() + T_MMC_NVRAM_WAIT_MS;
  for (;;) {
    U64 now = L_CLOCK_qwGetTimeInTicks();
    // The subtraction is done only while time is left, so it cannot wrap, and the rest fits 32
    // bits. Once the deadline has passed, the round counts as a timeout without waiting again.
    ERC result = now < deadline ? L_SEMA_WaitTicks(SEMA_MMC_MISC, static_cast<U32>(deadline - now)) : -lsTIMEOUT;
    // The request's own state decides, not the semaphore, which is shared by all requests sent
    // from here and may have been signalled for another one.
    if (s_disposal(request).load() == MSG_ACKNOWLEDGED) return true;
    if (result == lsSUCCESS) continue;  // the late answer to an earlier request
    U8 expected = MSG_IN_FLIGHT;
    // Sender and NVRAM task may both act at this moment; the exchange lets just one of them win.
    // If the state is still in flight, ownership passes to the NVRAM task and the caller must not
    // touch the request again. If the exchange fails, the answer got in first and the caller keeps
    // the request.
    if (s_disposal(request).compare_exchange_strong(expected, MSG_ABANDONED)) {
      *pbAbandoned = true;
      log_me("[%d]%s: no answer from the NVRAM task in %u ms", __LINE__, "T_MMC_bFillProfileStruct",
             T_MMC_NVRAM_WAIT_MS);
      return false;
    }
    return true;  // answered between the wait's end and now
  }
}

bool s_bNvramMailbox(MBOX* pMailbox) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // The mailbox handle is itself a database item, so without it no request can be sent and the
  // callers give up quietly.
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &value, &valid, nullptr)) return false;
  *pMailbox = static_cast<MBOX>(value);
  return true;
}

PersonalRequest* s_pNewRequest(CMD_ID command) {
  // Does not wait for memory; null means the pool had none, and both callers then skip their NVRAM
  // work. Otherwise the caller frees the request unless s_bSendAndAwait reports it abandoned.
  auto* request = static_cast<PersonalRequest*>(H_MEMORY_pvMallocNoWait(sizeof(PersonalRequest)));
  if (request == nullptr) return nullptr;
  memset(request, 0, sizeof *request);
  request->message.Header.Cmd = command;
  // Points into the same allocation, so freeing the request frees the block too; the block must
  // never be freed separately.
  request->message.pPersonData = &request->block;
  return request;
}

// The four lines of a personalisation block: lines 1-3 each end in 0x03, then line 4.
void s_vLinesFromBlock(const U8* bytes, size_t size, char (&lines)[T_MMC_PROFILE_LINES][T_MMC_PROFILE_LINE_CHARS + 1]) {
  // Clearing everything first gives lines that are missing from the block an empty text and every
  // line its closing zero.
  memset(lines, 0, sizeof lines);
  size_t i = 0;
  for (U32 line = 0; line < T_MMC_PROFILE_LINES && i < size && bytes[i] != 0; line++) {
    // A line end with nothing before it is an empty line and still uses up a line number. For
    // example "AB" 03 03 "CD" 00 gives "AB", "", "CD" and "".
    if (bytes[i] == s_kLineEnd) {
      i++;
      continue;
    }
    size_t length = 0;
    while (i < size && bytes[i] != 0 && bytes[i] != s_kLineEnd) {
      // Characters beyond the 20th are dropped but still stepped over, so that an overlong line
      // does not spill into the next one.
      if (length < T_MMC_PROFILE_LINE_CHARS) lines[line][length++] = static_cast<char>(bytes[i]);
      i++;
    }
    if (i < size && bytes[i] == s_kLineEnd) i++;
  }
}

void s_vReadPersonalization(MMC_PROFILE_DATA* profile) {
  // Done before anything can fail, so a missing mailbox, an exhausted pool, a timeout or an
  // unsuccessful read all leave four empty lines instead of old ones.
  memset(profile->PersonalizationData, 0, sizeof profile->PersonalizationData);
  MBOX mailbox = 0;
  if (!s_bNvramMailbox(&mailbox)) return;
  PersonalRequest* request = s_pNewRequest(CMD_ID_READ_PERSONALIZED);
  if (request == nullptr) return;
  bool abandoned = false;
  if (s_bSendAndAwait(mailbox, request, &abandoned) && request->message.bSuccess) {
    s_vLinesFromBlock(reinterpret_cast<const U8*>(&request->block), sizeof request->block, profile->PersonalizationData);
  }
  // An abandoned request now belongs to the NVRAM task; freeing it here as well would release it
  // twice.
  if (!abandoned) H_MEMORY_vFree(request);
}

// An 8-bit copy of a version text that may be in the 16-bit form.
void s_vNarrow(U8* dest, const U8* source, size_t size) {
  // Sets the limit for size: it must be between 1 and 64, and the version fields passed in stay
  // below that.
  char text[64] = {};
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vUnicode2Ascii(text, reinterpret_cast<const char*>(source), static_cast<U32>(size), TRUE);
  } else {
    memcpy(text, source, size);
  }
  text[size - 1] = '\0';
  // Zero-fills the rest of the field, because s_bAnythingDiffers compares whole fields with memcmp
  // and leftover bytes would look like a difference.
  memset(dest, 0, size);
  memcpy(dest, text, strnlen(text, size - 1));
}

// A line of the text: [start, end) before its CR LF; *next after it.
struct Cursor {
  const char* text;
  size_t length;
  size_t position;
};

// FALSE stands for both the end of the text and a blank line. The parser treats the two alike, so
// a blank line between items rejects the whole profile.
bool s_bNextLine(Cursor& cursor, const char** line, size_t* lineLength) {
  if (cursor.position >= cursor.length) return false;
  const char* start = cursor.text + cursor.position;
  size_t left = cursor.length - cursor.position;
  size_t end = 0;
  while (end < left && !(start[end] == '\r' && end + 1 < left && start[end + 1] == '\n')) end++;
  *line = start;
  *lineLength = end;
  // Steps over CR LF only when one was found. With "A", CR, LF, "B" the position goes from 0 to 3,
  // then to 4, which is the end. A CR without LF does not end a line.
  cursor.position += (end < left) ? end + 2 : end;
  // An empty line, or one of line-end characters only, is not a profile line.
  for (size_t i = 0; i < end; i++) {
    if (start[i] != '\r' && start[i] != '\n' && start[i] != '\0') return true;
  }
  return false;
}

const char* s_pFind(const char* begin, const char* end, const char* what) {
  size_t n = strlen(what);
  // The bound keeps the comparison inside the range, which matters because the text has no closing
  // zero.
  for (const char* p = begin; p + n <= end; p++) {
    if (memcmp(p, what, n) == 0) return p;
  }
  return nullptr;
}

const char* s_pFindChar(const char* begin, const char* end, char c) {
  for (const char* p = begin; p < end; p++) {
    if (*p == c) return p;
  }
  return nullptr;
}

// Copies [begin, end) into a field of `size` bytes; FALSE when it does not fit with its zero.
bool s_bField(U8* field, size_t size, const char* begin, const char* end) {
  size_t n = static_cast<size_t>(end - begin);
  // Room for the zero is part of the check: a 40-byte field takes at most 39 characters, and a
  // longer text is refused rather than cut.
  if (n >= size) return false;
  memcpy(field, begin, n);
  field[n] = 0;
  return true;
}

// Decimal "i.fff…" × 1000, truncated toward zero.
int s_iThousandths(const char* p, const char* end) {
  long whole = 0;
  int digits = 0;
  // Six digits at most keep the result within int: 999999 * 1000 + 999 is below 2^31.
  while (p < end && *p >= '0' && *p <= '9' && digits < 6) {
    whole = whole * 10 + (*p++ - '0');
    digits++;
  }
  long fraction = 0;
  if (p < end && *p == '.') {
    p++;
    // Always three rounds, so missing places count as zeros: "1.5" gives 1500 and "1.010" gives
    // 1010. Further digits are ignored.
    for (int place = 0; place < 3; place++) {
      fraction *= 10;
      if (p < end && *p >= '0' && *p <= '9') fraction += *p++ - '0';
    }
  }
  return static_cast<int>(whole * 1000 + fraction);
}

U32 s_u32Hex(const char* p, const char* end) {
  while (p < end && *p == ' ') p++;
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // 64 bits wide so that one more digit cannot overflow before the limit below applies. "0x1F"
  // gives 31, and more than eight significant digits stay at 0xFFFFFFFF. Text without hex digits
  // gives 0.
  U64 value = 0;
  for (; p < end; p++) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (*p >= 'a' && *p <= 'f') {
      digit = *p - 'a' + 10;
    } else if (*p >= 'A' && *p <= 'F') {
      digit = *p - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<U64>(digit);
    if (value > 0xFFFFFFFFULL) value = 0xFFFFFFFFULL;
  }
  return static_cast<U32>(value);
}

bool s_bProfileMatchesUnit(const MMC_PROFILE_DATA& k, const MMC_PROFILE_DATA& u) {
  // Only these three of the fourteen values identify the unit; the others may differ and merely
  // cause the file to be rewritten.
  return k.u32IdVals[s_kSEDU] == u.u32IdVals[s_kSEDU] && k.u32IdVals[s_kSEIU] == u.u32IdVals[s_kSEIU] &&
         k.u32IdVals[s_kSENU] == u.u32IdVals[s_kSENU];
}

// The lines are compared with the static unit record and not with u, so u has to be that record,
// as it is in T_MMC_vHandleProfile.
bool s_bAnythingDiffers(const MMC_PROFILE_DATA& k, const MMC_PROFILE_DATA& u) {
  return k.numVerNumX1000 != u.numVerNumX1000 ||
         memcmp(k.sVersionInfo.date, u.sVersionInfo.date, sizeof k.sVersionInfo.date) != 0 ||
         memcmp(k.sVersionInfo.rev, u.sVersionInfo.rev, sizeof k.sVersionInfo.rev) != 0 ||
         memcmp(k.sVersionInfo.speed, u.sVersionInfo.speed, sizeof k.sVersionInfo.speed) != 0 ||
         memcmp(k.sVersionInfo.version, u.sVersionInfo.version, sizeof k.sVersionInfo.version) != 0 ||
         !T_MMC_bComparePersonalizationData(&k.PersonalizationData[0][0]) ||
         memcmp(k.u32IdVals, u.u32IdVals, sizeof k.u32IdVals) != 0;
}

// Takes the card's lines over into the NVRAM task and the unit profile.
void s_vTakeOverLines(const MMC_PROFILE_DATA& k) {
  if (!T_MMC_bComparePersonalizationData(&k.PersonalizationData[0][0])) {
    // Sent to the NVRAM task first, then copied into the unit record whatever the outcome, so that
    // a file written next already carries the card's lines.
    T_MMC_vUpdatePersonalizationData(&k.PersonalizationData[0][0]);
    T_MMC_vCopyPersonalizationData(&k.PersonalizationData[0][0]);
  }
}

bool s_bProfilePath(S32 slot, char* out, size_t size) {
  int length = snprintf(out, size, "/mnt/mmc%1d/%s", static_cast<int>(slot), s_kProfileName);
  // A cut path is refused, since it would name a different file. "/mnt/mmc0/profile.txt" takes 21
  // characters plus the zero.
  return length >= 0 && static_cast<size_t>(length) < size;
}

// Reads and parses the card's profile; FALSE when there is none that parses.
bool s_bReadCardProfile(S32 slot, MMC_PROFILE_DATA* profile) {
  char path[32];
  if (!s_bProfilePath(slot, path, sizeof path)) return false;
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return false;
  U32 size = FS_GetFileSize(file);
  char buffer[T_MMC_PROFILE_FILE_MAX];
  bool ok = false;
  // The size is checked before reading because the buffer is fixed; a file over 512 bytes is not
  // read at all, and a short read also counts as no profile.
  if (size != 0xFFFFFFFF && size <= sizeof buffer) {
    size_t n = fread(buffer, 1, size, file);
    ok = n == size && T_MMC_bParseProfile(buffer, n, profile);
  }
  LS_fclose(file);
  return ok;
}

}  // namespace

BOOLEAN T_MMC_bParseProfile(const char* pcText, size_t length, MMC_PROFILE_DATA* pProfile) {
  if (pProfile == nullptr) return FALSE;
  // Items absent from the text therefore stay 0, and a caller sees zeros even for a null text.
  // After a later failure the record may be partly filled and should not be used.
  memset(pProfile, 0, sizeof *pProfile);
  if (pcText == nullptr || length > T_MMC_PROFILE_FILE_MAX) return FALSE;
  Cursor cursor = {pcText, length, 0};
  const char* line = nullptr;
  size_t lineLength = 0;

  // Header: the number after the first ".".
  if (!s_bNextLine(cursor, &line, &lineLength)) return FALSE;
  const char* end = line + lineLength;
  const char* dot = s_pFindChar(line, end, '.');
  if (dot == nullptr) return FALSE;
  // In "Profile:Ver.1.010" the first dot is the one after "Ver", so the number starts right behind
  // it and gives 1010.
  pProfile->numVerNumX1000 = s_iThousandths(dot + 1, end);

  // Version: "Ver." … ";" "Dat." … ";" "Rev." … ";" "Spd." rest.
  if (!s_bNextLine(cursor, &line, &lineLength)) return FALSE;
  end = line + lineLength;
  VERSION_INFO& v = pProfile->sVersionInfo;
  const char* p = s_pFind(line, end, "Ver.");
  const char* semicolon = p != nullptr ? s_pFindChar(p + 4, end, ';') : nullptr;
  if (semicolon == nullptr || !s_bField(v.version, sizeof v.version, p + 4, semicolon)) return FALSE;
  // Each search starts at the previous semicolon, so the four tags must come in this order. The
  // last one needs no semicolon and runs to the end of the line.
  p = s_pFind(semicolon, end, "Dat.");
  semicolon = p != nullptr ? s_pFindChar(p + 4, end, ';') : nullptr;
  if (semicolon == nullptr || !s_bField(v.date, sizeof v.date, p + 4, semicolon)) return FALSE;
  p = s_pFind(semicolon, end, "Rev.");
  semicolon = p != nullptr ? s_pFindChar(p + 4, end, ';') : nullptr;
  if (semicolon == nullptr || !s_bField(v.rev, sizeof v.rev, p + 4, semicolon)) return FALSE;
  p = s_pFind(semicolon, end, "Spd.");
  if (p == nullptr || !s_bField(v.speed, sizeof v.speed, p + 4, end)) return FALSE;

  // Items until 14 are stored or "TVER" is met.
  U32 stored = 0;
  for (;;) {
    if (!s_bNextLine(cursor, &line, &lineLength)) return FALSE;
    end = line + lineLength;
    semicolon = s_pFindChar(line, end, ';');
    if (semicolon == nullptr) return FALSE;
    // Too short to hold an id; skipped, although its semicolon was still required.
    if (lineLength < 4) continue;
    // Packs the first four characters with the first in the lowest byte, independent of the
    // processor's byte order, to compare with the id table.
    FOURCHARID id = static_cast<FOURCHARID>(static_cast<U8>(line[0])) | static_cast<FOURCHARID>(static_cast<U8>(line[1])) << 8 |
                    static_cast<FOURCHARID>(static_cast<U8>(line[2])) << 16 |
                    static_cast<FOURCHARID>(static_cast<U8>(line[3])) << 24;
    for (U32 i = 0; i < T_MMC_PROFILE_IDS; i++) {
      if (T_MMC_au32ProfileIds[i] == id) {
        pProfile->u32IdVals[i] = s_u32Hex(semicolon + 1, end);
        // Counts stored lines, not different ids: a repeated id overwrites its value and still
        // counts. Unknown ids are passed over.
        stored++;
        break;
      }
    }
    // The second condition lets a profile with fewer items end its list, provided "TVER" comes
    // last.
    if (stored >= T_MMC_PROFILE_IDS || id == FCID("TVER")) break;
  }

  // Personalisation: "P1".."P4", ";" and at most 20 characters.
  for (U32 taken = 0; taken < T_MMC_PROFILE_LINES; taken++) {
    if (!s_bNextLine(cursor, &line, &lineLength)) return FALSE;
    end = line + lineLength;
    semicolon = s_pFindChar(line, end, ';');
    if (semicolon == nullptr || lineLength < 2 || line[0] != 'P' || line[1] < '1' || line[1] > '4') return FALSE;
    // The digit picks the slot, so the lines may come in any order. Four lines are always read; if
    // "P2" comes twice, the later text wins and the missing slot stays empty.
    char* target = pProfile->PersonalizationData[line[1] - '1'];
    memset(target, 0, T_MMC_PROFILE_LINE_CHARS + 1);
    size_t n = static_cast<size_t>(end - (semicolon + 1));
    if (n > T_MMC_PROFILE_LINE_CHARS) n = T_MMC_PROFILE_LINE_CHARS;
    memcpy(target, semicolon + 1, n);
  }
  return TRUE;
}

size_t T_MMC_uComposeProfile(const MMC_PROFILE_DATA* pProfile, char (&buffer)[T_MMC_PROFILE_FILE_MAX]) {
  memset(buffer, 0, sizeof buffer);
  if (pProfile == nullptr) return 0;
  size_t used = 0;
  auto append = [&](const char* format, auto... args) {
    if (used >= sizeof buffer - 1) return;
    int n = snprintf(buffer + used, sizeof buffer - used, format, args...);
    // snprintf returns the length it wanted, so a cut text counts only what fitted. used stays at
    // 511 or less, and the closing zero is not part of the returned length.
    if (n > 0) used += static_cast<size_t>(n) < sizeof buffer - used ? static_cast<size_t>(n) : sizeof buffer - 1 - used;
  };
  const VERSION_INFO& v = pProfile->sVersionInfo;
  char version[41], date[41], rev[21], speed[21];
  // The precision stops the copy at the field's end even if it holds no zero. With these limits
  // the longest text for format 1010 is 19 + 141 + 238 + 100 = 498 characters, which fits the
  // buffer.
  snprintf(version, sizeof version, "%.*s", static_cast<int>(sizeof v.version), reinterpret_cast<const char*>(v.version));
  snprintf(date, sizeof date, "%.*s", static_cast<int>(sizeof v.date), reinterpret_cast<const char*>(v.date));
  snprintf(rev, sizeof rev, "%.*s", static_cast<int>(sizeof v.rev), reinterpret_cast<const char*>(v.rev));
  snprintf(speed, sizeof speed, "%.*s", static_cast<int>(sizeof v.speed), reinterpret_cast<const char*>(v.speed));
  append("Profile:Ver.%1d.%03d%s", pProfile->numVerNumX1000 / 1000, pProfile->numVerNumX1000 % 1000, "\r\n");
  append("Ver.%s;Dat.%s;Rev.%s;Spd.%s\r\n", version, date, rev, speed);
  for (U32 i = 0; i < T_MMC_PROFILE_IDS; i++) {
    char id[5];
    H_DATABASE_pcIdText(T_MMC_au32ProfileIds[i], id);
    append("%s", id);
    append("%s0x%08x%s", ";", pProfile->u32IdVals[i], "\r\n");
  }
  for (U32 line = 0; line < T_MMC_PROFILE_LINES; line++) {
    append("P%1d;%.20s\r\n", static_cast<int>(line + 1), pProfile->PersonalizationData[line]);
  }
  return used;
}

BOOLEAN T_MMC_bFillProfileStruct(void) {
  MMC_PROFILE_DATA& u = s_sProfileData;
  u.numVerNumX1000 = T_MMC_PROFILE_FORMAT;
  const VERSION_INFO* current = VERSION_pversion_infoGetCurrentVersion();
  memset(&u.sVersionInfo, 0, sizeof u.sVersionInfo);
  if (current != nullptr) {
    s_vNarrow(u.sVersionInfo.version, current->version, sizeof u.sVersionInfo.version);
    s_vNarrow(u.sVersionInfo.date, current->date, sizeof u.sVersionInfo.date);
    s_vNarrow(u.sVersionInfo.speed, current->speed, sizeof u.sVersionInfo.speed);
    s_vNarrow(u.sVersionInfo.rev, current->rev, sizeof u.sVersionInfo.rev);
  }
  for (U32 i = 0; i < T_MMC_PROFILE_IDS; i++) {
    U32 value = 0xFFFFFFFF;
    BOOLEAN valid = FALSE;
    if (i >= s_kStoredIds) {
      value = s_kFixedIdValue;
    } else if (!H_DATABASE_bFetchU32(T_MMC_au32ProfileIds[i], &value, &valid, nullptr)) {
      // The failed call may have changed the value, so it is set again. An unreadable item
      // therefore shows as 0xFFFFFFFF, which cannot be mistaken for the 0 of a blank profile.
      value = 0xFFFFFFFF;
    }
    u.u32IdVals[i] = value;
  }
  s_vReadPersonalization(&u);
  return TRUE;
}

BOOLEAN T_MMC_bWriteProfileFile(int numDeviceID) {
  if (numDeviceID < 0 || numDeviceID > 1) return FALSE;
  char text[T_MMC_PROFILE_FILE_MAX];
  size_t length = T_MMC_uComposeProfile(&s_sProfileData, text);
  char path[32];
  if (!s_bProfilePath(numDeviceID, path, sizeof path)) return FALSE;
  // Opening with "wb" empties an existing file at once, so a failure after this point leaves the
  // old profile lost.
  FILE* file = HOSTFS_fopen(path, "wb");
  if (file == nullptr) return FALSE;
  size_t written = fwrite(text, 1, length, file);
  // The close result counts too, because buffered data may reach the card only then, and a full
  // card would otherwise go unnoticed.
  int closed = LS_fclose(file);
  return (written == length && closed == 0) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bComparePersonalizationData(const char* cPData) {
  if (cPData == nullptr) return FALSE;
  for (U32 line = 0; line < T_MMC_PROFILE_LINES; line++) {
    if (strncmp(cPData + line * (T_MMC_PROFILE_LINE_CHARS + 1), s_sProfileData.PersonalizationData[line],
                T_MMC_PROFILE_LINE_CHARS) != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

void T_MMC_vCopyPersonalizationData(const char* cPData) {
  if (cPData == nullptr) return;
  for (U32 line = 0; line < T_MMC_PROFILE_LINES; line++) {
    // Clearing all 21 bytes supplies the closing zero that strncpy omits for a full 20-character
    // line. cPData must not point into the unit record, or its text would be wiped before it is
    // copied.
    memset(s_sProfileData.PersonalizationData[line], 0, T_MMC_PROFILE_LINE_CHARS + 1);
    strncpy(s_sProfileData.PersonalizationData[line], cPData + line * (T_MMC_PROFILE_LINE_CHARS + 1),
            T_MMC_PROFILE_LINE_CHARS);
  }
}

void T_MMC_vUpdatePersonalizationData(const char* cPData) {
  if (cPData == nullptr) return;
  MBOX mailbox = 0;
  if (!s_bNvramMailbox(&mailbox)) return;
  PersonalRequest* request = s_pNewRequest(CMD_ID_WRITE_PERSONALIZED);
  if (request == nullptr) return;
  auto* bytes = reinterpret_cast<U8*>(&request->block);
  size_t used = 0;
  for (U32 line = 0; line < T_MMC_PROFILE_LINES; line++) {
    const char* text = cPData + line * (T_MMC_PROFILE_LINE_CHARS + 1);
    size_t n = strnlen(text, T_MMC_PROFILE_LINE_CHARS);
    memcpy(bytes + used, text, n);
    used += n;
    // Writes the form s_vLinesFromBlock reads: the first three lines end in 0x03 even when empty,
    // the last in zero. Four full lines need 4 * 20 + 3 + 1 = 84 bytes of the block.
    if (line < T_MMC_PROFILE_LINES - 1) bytes[used++] = s_kLineEnd;
  }
  bytes[used] = 0;
  bool abandoned = false;
  // The result is not passed on; a refused or late write looks to the caller like a successful
  // one.
  s_bSendAndAwait(mailbox, request, &abandoned);
  if (!abandoned) H_MEMORY_vFree(request);
}

void T_MMC_vHandleProfile(S32 s32Slot, BOOLEAN bWriteEnabled) {
  if (s32Slot < 0 || s32Slot > 1) return;
  MMC_PROFILE_DATA card;
  if (!s_bReadCardProfile(s32Slot, &card)) {
    // No usable profile: a writable card gets this unit's.
    if (bWriteEnabled) {
      T_MMC_bFillProfileStruct();
      T_MMC_bWriteProfileFile(s32Slot);
    }
    return;
  }
  LS_sync();
  T_MMC_bFillProfileStruct();
  // A reference, not a copy, so lines taken over below are already in it when s_bAnythingDiffers
  // runs. Edited lines alone then do not cause a rewrite.
  const MMC_PROFILE_DATA& unit = s_sProfileData;
  if (s_bProfileMatchesUnit(card, unit)) {
    s_vTakeOverLines(card);
    if (bWriteEnabled && s_bAnythingDiffers(card, unit)) T_MMC_bWriteProfileFile(s32Slot);
  } else if (card.u32IdVals[s_kSEDU] == 0 && card.u32IdVals[s_kSEIU] == 0) {
    if (card.u32IdVals[s_kSENU] == 0) {
      s_vTakeOverLines(card);
    } else if (card.u32IdVals[s_kSENU] == 1) {
      s_vTakeOverLines(card);
      if (bWriteEnabled) T_MMC_bWriteProfileFile(s32Slot);
    }
  }
}

// Points at the live record, so its contents change with the next fill or take-over.
const MMC_PROFILE_DATA* T_MMC_pGetProfileData(void) { return &s_sProfileData; }
