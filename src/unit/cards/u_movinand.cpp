/*
 * Looks for a script in a card's root, decides from the installed signature whether it applies,
 * and then copies an image folder into the internal data folder or compares the two trees. A run
 * goes from parsing through the take-over of the unit to the job, a result screen, and then a
 * reset or an endless wait. The copy measures the tree first so that its progress has a total, and
 * writes the signature after the last file. The running job and the drawing code share two text
 * buffers under one lock. A separate cached query turns the signature file into a state.
 */
#include "unit/cards/u_movinand.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_file.h"
#include "board/util/u_shutdown.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "unit/startup/t_startup.h"
#include "unit/unit_seams.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "base/layer_id.h"
#include "ui/dialog/u_dialog.h"
#include "gfx/text/u_wstring.h"

namespace {

// Copy and compare work in blocks of 1,048,576 bytes. The progress text is rewritten about once
// per block, so this size also sets how finely the percentage moves.
constexpr U32 CHUNK = 1024 * 1024;
constexpr COLOR PROGRESS_BACKGROUND = 0x2080;
constexpr U32 RESULT_SHOWN_MS = 10000;
constexpr int MAX_DEPTH = 32;  // folder nesting the copy and the compare follow
const char* const SIGNATURE_FILE = "movinand.sig";
const char* const INTERNAL_ROOT_NAME = "mvn:0:";

// The take-over ends here: the unit waits for its power to go.
[[noreturn]] void s_vStayTakenOver(void) {
  // A sleep lasts 3,600,000 ms, which is one hour, and then returns. The loop is what keeps the
  // promise of noreturn.
  for (;;) UNIT_SEAM(L_CLOCK_Sleep)(3600 * 1000);
}

// The texts the progress view shows: written by the card task, drawn by the view task. Both
// under RES_NAND_HDWR, the progress view's draw lock (the update is the NAND's rewrite).
char s_cMvnMessage[100];
char s_cMvnSubMsg[100];

// Says that s_eState holds an answer. The flag is stored after the state, so a reader that finds
// it set also gets the state that belongs to it.
std::atomic<bool> s_bCheckedMoviNANDState{false};
std::atomic<U32> s_eState{MOVINAND_STATE_BLANK};

template <typename... Args>
void s_vSetText(char* text, const char* format, Args... args) {
  // A line longer than the message's 100 bytes ends in "..." where it was cut.
  L_MUTEX_SCOPE lock(RES_NAND_HDWR);
  // snprintf returns the length the full text would need, so 100 or more means it was cut to 99
  // characters. The copy then puts dots in bytes 96 to 98 and the closing zero in byte 99.
  if (snprintf(text, 100, format, args...) >= 100) std::memcpy(text + 96, "...", 4);
}
// Overload resolution prefers this form to the template when no arguments follow, so a percent
// sign in the text is printed as it stands and not read as a format.
void s_vSetText(char* text, const char* plain) {
  L_MUTEX_SCOPE lock(RES_NAND_HDWR);
  snprintf(text, 100, "%s", plain);
}

void s_vShowProgress(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

bool s_bIsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Copies length characters and adds the closing zero, hence the extra byte in the request. The
// caller owns the block and gives it back with H_MEMORY_vFree; null means that no block was free.
char* s_pcCopyOut(const char* from, size_t length) {
  char* copy = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(length + 1)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, from, length);
  copy[length] = '\0';
  return copy;
}

// Callers append a file name directly, so the root has to end in a slash, as the fallback does.
// The device name is a block of its own, freed once its text is copied.
std::string s_root(void) {
  char* root = U_FILE_psCreateDeviceName("mvn", 0);
  std::string text = root != nullptr ? root : "/usr/tolvin/";
  if (root != nullptr) H_MEMORY_vFree(root);
  return text;
}

// "mvn:0:" stands for the internal data folder root.
std::string s_unitPath(const char* name) {
  // With the fallback root, "mvn:0:maps/a" becomes "/usr/tolvin/maps/a". A name without the prefix
  // is passed on unchanged.
  size_t prefix = strlen(INTERNAL_ROOT_NAME);
  if (strncmp(name, INTERNAL_ROOT_NAME, prefix) == 0) return s_root() + (name + prefix);
  return name;
}

// Makes a folder name ready for an entry name to be appended. An empty name becomes "/".
std::string s_withSlash(std::string name) {
  if (name.empty() || name.back() != '/') name += '/';
  return name;
}

// Reads at most max bytes of a file; false when it cannot be opened.
bool s_bReadHead(const std::string& path, U32 max, std::string* text) {
  FILE* file = HOSTFS_fopen(path.c_str(), "rbe");
  if (file == nullptr) return false;
  std::vector<char> bytes(max);
  size_t got = fread(bytes.data(), 1, max, file);
  fclose(file);
  text->assign(bytes.data(), got);
  // Read as a string: it ends at its first zero byte.
  size_t zero = text->find('\0');
  if (zero != std::string::npos) text->resize(zero);
  return true;
}

// The match is exact over what s_bReadHead returns. Values from the script are trimmed but the
// file is not, so a newline at the end of the file already counts as a different signature. A file
// that cannot be opened counts as not installed.
bool s_bInstalled(const char* pSignature) {
  std::string signature;
  if (!s_bReadHead(s_root() + SIGNATURE_FILE, MOVINAND_MAX_SCRIPT, &signature)) return false;
  return signature == pSignature;
}

// ---- the folder compare ----

// Chunk buffers: the chart task's pool when it has one, else two blocks of our own.
struct COMPARE_BUFFERS {
  U8* first = nullptr;
  U8* second = nullptr;
  std::unique_ptr<U8[]> own1, own2;
  // Called for file after file, but it allocates at the first call and then returns on the pointer
  // already set. The pool is split at CHUNK, so it has to hold two blocks, 2 MiB. Fallback blocks
  // belong to own1 and own2 and go away with the struct.
  bool bReady(void) {
    if (first != nullptr) return true;
    U8* pool = static_cast<U8*>(UNIT_SEAM(T_CHART_vpAlloc)());
    if (pool != nullptr) {
      first = pool;
      second = pool + CHUNK;
      return true;
    }
    own1.reset(new (std::nothrow) U8[CHUNK]);
    own2.reset(new (std::nothrow) U8[CHUNK]);
    first = own1.get();
    second = own2.get();
    return first != nullptr && second != nullptr;
  }
};
// Points at the buffers of the compare in progress and is null outside it.
// U_MOVINAND_bCompareDirectory sets and clears it, and s_bCompareFile needs it set, so one compare
// may run at a time.
COMPARE_BUFFERS* s_pCompareBuffers = nullptr;

// Multiplies before dividing, in 64 bits, so small amounts are not lost: 3 of 8 gives 300 / 8 =
// 37. A total of zero gives 0 and avoids the division.
int s_iPercent(U64 done, U64 total) { return total == 0 ? 0 : static_cast<int>(done * 100 / total); }

bool s_bCompareFile(const std::string& first, const std::string& second, const char* shortName) {
  FILE* a = HOSTFS_fopen(first.c_str(), "rbe");
  FILE* b = HOSTFS_fopen(second.c_str(), "rbe");
  bool bSame = false;
  if (a == nullptr || b == nullptr) {
    s_vSetText(s_cMvnSubMsg, "Open file failed on compare %s", shortName);
  } else if (FS_GetFileSize(a) != FS_GetFileSize(b)) {
    // Unequal sizes are settled before any data is read, so the loop below can take one size as
    // the end of both files.
    s_vSetText(s_cMvnSubMsg, "File size mismatch on compare %s", shortName);
  } else if (!s_pCompareBuffers->bReady()) {
    s_vSetText(s_cMvnSubMsg, "Out of memory on compare %s", shortName);
  } else {
    const U64 size = FS_GetFileSize(a);
    U64 done = 0;
    bSame = true;
    while (done < size) {
      s_vSetText(s_cMvnMessage, "Comparing %s to MoviNAND (%d%%)", shortName, s_iPercent(done, size));
      s_vShowProgress();
      size_t got = fread(s_pCompareBuffers->first, 1, CHUNK, a);
      if (got == 0) {
        s_vSetText(s_cMvnSubMsg, "MMC Read failed on compare %s", shortName);
        bSame = false;
        break;
      }
      // Asks for just the bytes the first file gave, so a short read there still compares the same
      // range of both files.
      if (fread(s_pCompareBuffers->second, 1, got, b) != got) {
        s_vSetText(s_cMvnSubMsg, "MoviNAND Read failed on compare %s", shortName);
        bSame = false;
        break;
      }
      if (memcmp(s_pCompareBuffers->first, s_pCompareBuffers->second, got) != 0) {
        s_vSetText(s_cMvnSubMsg, "File data mismatch on compare %s", shortName);
        bSame = false;
        break;
      }
      done += got;
    }
    // The loop shows the percentage before each read, so the final value is shown here. A file of
    // 2.5 MiB shows 0, 40 and 80 in the loop and 100 here. An empty file skips the loop, counts as
    // equal and shows 0.
    if (bSame) {
      s_vSetText(s_cMvnMessage, "Comparing %s to MoviNAND (%d%%)", shortName, s_iPercent(done, size));
      s_vShowProgress();
    }
  }
  if (a != nullptr) fclose(a);
  if (b != nullptr) fclose(b);
  return bSame;
}

// The name of a folder entry (into name, FS_NAME_SIZE bytes); true when it is a folder.
bool s_bFolderEntry(TOLVIN_DIRENT* entry, char* name) {
  FS_DirEnt2Name(entry, name);
  U8 attr = 0;
  FS_DirEnt2Attr(entry, &attr);
  return attr == FS_ATTR_DIRECTORY;
}

// Walks the first tree and looks up each entry below the second, so files that exist only in the
// second are not noticed. Both names must end in a slash. The first difference stops the walk at
// every level and keeps its message.
bool s_bCompareTree(const std::string& dir1, const std::string& dir2, int depth) {
  TOLVIN_DIR* first = FS_OpenDir(dir1.c_str());
  TOLVIN_DIR* second = FS_OpenDir(dir2.c_str());
  // The top folder has depth 0, so a folder at depth 33 is refused. One of the two may have
  // opened, so each is closed if it did.
  if (first == nullptr || second == nullptr || depth > MAX_DEPTH) {
    s_vSetText(s_cMvnSubMsg, "Couldn't find directories %s %s", dir1.c_str(), dir2.c_str());
    if (first != nullptr) FS_CloseDir(first);
    if (second != nullptr) FS_CloseDir(second);
    return false;
  }
  // The second folder was opened just to prove that it exists. Closing it before the walk leaves
  // one open folder per level during the recursion.
  FS_CloseDir(second);
  bool bSame = true;
  for (TOLVIN_DIRENT* entry; bSame && (entry = FS_ReadDir(first)) != nullptr;) {
    char name[FS_NAME_SIZE];
    if (s_bFolderEntry(entry, name)) {
      bSame = s_bCompareTree(dir1 + name + "/", dir2 + name + "/", depth + 1);
    } else {
      bSame = s_bCompareFile(dir1 + name, dir2 + name, name);
    }
  }
  FS_CloseDir(first);
  return bSame;
}

// ---- the folder copy ----

struct COPY_JOB {
  U64 total = 0;
  U64 done = 0;
  std::vector<U8> chunk;
  std::string failed;  // the unit path that failed
};

// Adds the sizes of the files below dir to *total, which becomes the 100 percent of the copy. A
// folder that cannot be opened, or that lies too deep, ends the job here before anything has been
// written.
bool s_bMeasure(const std::string& dir, int depth, U64* total) {
  if (depth > MAX_DEPTH) return false;
  TOLVIN_DIR* folder = FS_OpenDir(dir.c_str());
  if (folder == nullptr) return false;
  bool bOk = true;
  for (TOLVIN_DIRENT* entry; bOk && (entry = FS_ReadDir(folder)) != nullptr;) {
    char name[FS_NAME_SIZE];
    if (s_bFolderEntry(entry, name)) {
      bOk = s_bMeasure(dir + name + "/", depth + 1, total);
    } else {
      *total += FS_DirEnt2Size(entry);
    }
  }
  FS_CloseDir(folder);
  return bOk;
}

void s_vCopyProgress(const COPY_JOB& job) {
  s_vSetText(s_cMvnMessage, "Copying SD Image to MoviNAND (%d%%)", s_iPercent(job.done, job.total));
  s_vShowProgress();
}

// Replaces the target, since opening it for writing empties it. On failure job->failed names the
// side at fault: the source for its open or read, the target for its open, write or close. Bytes
// already written stay in place.
bool s_bCopyFile(const std::string& from, const std::string& to, COPY_JOB* job) {
  FILE* in = HOSTFS_fopen(from.c_str(), "rbe");
  if (in == nullptr) {
    job->failed = from;
    return false;
  }
  FILE* out = HOSTFS_fopen(to.c_str(), "wbe");
  if (out == nullptr) {
    fclose(in);
    job->failed = to;
    return false;
  }
  bool bOk = true;
  for (;;) {
    s_vCopyProgress(*job);
    size_t got = fread(job->chunk.data(), 1, job->chunk.size(), in);
    if (got == 0) {
      // fread returns zero at the end of the file and on an error alike; ferror tells the two
      // apart.
      if (ferror(in)) {
        job->failed = from;
        bOk = false;
      }
      break;
    }
    if (fwrite(job->chunk.data(), 1, got, out) != got) {
      job->failed = to;
      bOk = false;
      break;
    }
    job->done += got;
  }
  fclose(in);
  // Buffered bytes may reach the target only at the close, so a full disk can show up here first.
  // Testing bOk keeps the path of an earlier failure.
  if (fclose(out) != 0 && bOk) {
    job->failed = to;
    bOk = false;
  }
  return bOk;
}

bool s_bCopyTree(const std::string& from, const std::string& to, int depth, COPY_JOB* job) {
  // A folder nested too deep takes the same way out as one that cannot be opened, with its own
  // path as the one that failed.
  TOLVIN_DIR* folder = depth > MAX_DEPTH ? nullptr : FS_OpenDir(from.c_str());
  if (folder == nullptr) {
    job->failed = from;
    return false;
  }
  bool bOk = true;
  for (TOLVIN_DIRENT* entry; bOk && (entry = FS_ReadDir(folder)) != nullptr;) {
    char name[FS_NAME_SIZE];
    if (s_bFolderEntry(entry, name)) {
      std::string target = to + name + "/";
      struct stat st;
      // A folder is made only when nothing is there under that name. An existing one is reused,
      // and files in it that the image does not have are left alone.
      if (HOSTFS_stat(target.c_str(), &st) != 0 && HOSTFS_mkdir(target.c_str(), 0755) != 0) {
        job->failed = target;
        bOk = false;
      } else {
        bOk = s_bCopyTree(from + name + "/", target, depth + 1, job);
      }
    } else {
      bOk = s_bCopyFile(from + name, to + name, job);
    }
  }
  FS_CloseDir(folder);
  return bOk;
}

// Writes the bare signature with no newline or zero byte, which is the form s_bInstalled compares.
// A failed close counts as a failed write, and the path goes to *failed for the message.
bool s_bWriteSignature(const char* pSignature, std::string* failed) {
  std::string path = s_root() + SIGNATURE_FILE;
  FILE* file = HOSTFS_fopen(path.c_str(), "wbe");
  size_t length = strlen(pSignature);
  bool bOk = file != nullptr && fwrite(pSignature, 1, length, file) == length;
  if (file != nullptr && fclose(file) != 0) bOk = false;
  if (!bOk) *failed = path;
  return bOk;
}

// A card path from the script never climbs out of the card.
bool s_bClimbs(const char* pFileName) {
  // Slashes at both ends let one search find the step at any place: ".." becomes "/../" and
  // "maps/.." becomes "/maps/../", which both match, while "a..b" does not.
  std::string name = std::string("/") + pFileName + "/";
  return name.find("/../") != std::string::npos;
}

enum OUTCOME { OUTCOME_DONE, OUTCOME_ERROR };

// The image of a copy or compare must be a directory that is there; otherwise the sub-message
// says why ("copy" or "compare" names the job) and the answer is false.
bool s_bImageDirectory(const std::string& imagePath, bool bMissing, const char* pJob) {
  const U8 attr = FS_GetFileAttributes(imagePath.c_str());
  // bMissing is set by the caller for a path that climbs out of the card, which is then reported
  // like an image that does not exist.
  if (bMissing || attr == FS_ATTR_MISSING) {
    s_vSetText(s_cMvnSubMsg, "Couldn't find image/directory %s for %s", imagePath.c_str(), pJob);
    return false;
  }
  if (attr != FS_ATTR_DIRECTORY) {
    s_vSetText(s_cMvnSubMsg, "Raw MoviNAND image %s not supported", imagePath.c_str());
    return false;
  }
  return true;
}

// Measures, gets the block buffer, copies the tree and writes the signature; a step runs only if
// the one before it succeeded. job.failed carries the path for the error text.
OUTCOME s_eCopy(const std::string& imagePath, const char* pSignature, bool bMissing) {
  if (!s_bImageDirectory(imagePath, bMissing, "copy")) return OUTCOME_ERROR;
  COPY_JOB job;
  std::string from = s_withSlash(imagePath);
  bool bOk = s_bMeasure(from, 0, &job.total);
  if (!bOk) job.failed = from;
  if (bOk) {
    // A failed allocation becomes an ordinary copy failure, so the result screen still appears.
    try {
      job.chunk.resize(CHUNK);
    } catch (const std::bad_alloc&) {
      job.failed = from;
      bOk = false;
    }
  }
  if (bOk) bOk = s_bCopyTree(from, s_root(), 0, &job);
  if (bOk) {
    s_vCopyProgress(job);
    // Coming after the tree, this replaces a "movinand.sig" that the image itself contained with
    // the signature named in the script.
    bOk = s_bWriteSignature(pSignature, &job.failed);
  }
  if (!bOk) {
    s_vSetText(s_cMvnSubMsg, "Copy failed on %s", job.failed.c_str());
    return OUTCOME_ERROR;
  }
  s_vSetText(s_cMvnSubMsg, "Directory %s was copied successfully", imagePath.c_str());
  return OUTCOME_DONE;
}

OUTCOME s_eCompare(const std::string& imagePath, const char* pSignature, bool bMissing) {
  if (!s_bImageDirectory(imagePath, bMissing, "compare")) return OUTCOME_ERROR;
  // The success text is set in advance because the compare writes the result text only when it
  // fails. Later failures overwrite it.
  s_vSetText(s_cMvnSubMsg, "Directory %s was compared successfully", imagePath.c_str());
  if (!U_MOVINAND_bCompareDirectory(imagePath.c_str(), INTERNAL_ROOT_NAME)) return OUTCOME_ERROR;
  std::string signature;
  if (!s_bReadHead(s_root() + SIGNATURE_FILE, MOVINAND_MAX_SCRIPT, &signature)) {
    s_vSetText(s_cMvnSubMsg, "Signature open failure");
    return OUTCOME_ERROR;
  }
  if (signature != pSignature) {
    s_vSetText(s_cMvnSubMsg, "Signature mismatch");
    return OUTCOME_ERROR;
  }
  return OUTCOME_DONE;
}

}  // namespace

void U_MOVINAND_vForgetState(void) {
  // The flag is cleared first, so that a query that starts after it reads the file again.
  s_bCheckedMoviNANDState.store(false);
  s_eState.store(MOVINAND_STATE_BLANK);
}

// Returns the live buffer and not a copy, so the text changes under the caller with the next
// s_vSetText.
const char* U_MOVINAND_pcProgressText(void) { return s_cMvnMessage; }
const char* U_MOVINAND_pcResultText(void) { return s_cMvnSubMsg; }

// The first "=" splits the line, so " FILE = maps/a=b " gives "maps/a=b". The search for the key
// text is a quick rejection; "FILENAME=x" passes it for the key "FILE" and then fails on the
// length.
char* U_MOVINAND_psParseMovinandInfLine(const char* pLine, const char* pKey) {
  if (pLine == nullptr || pKey == nullptr || pKey[0] == '\0') return nullptr;
  if (strstr(pLine, pKey) == nullptr) return nullptr;
  const char* equals = strchr(pLine, '=');
  if (equals == nullptr) return nullptr;
  const char* keyStart = pLine;
  while (keyStart < equals && s_bIsBlank(*keyStart)) keyStart++;
  const char* keyEnd = equals;
  while (keyEnd > keyStart && s_bIsBlank(keyEnd[-1])) keyEnd--;
  if (static_cast<size_t>(keyEnd - keyStart) != strlen(pKey) || strncmp(keyStart, pKey, strlen(pKey)) != 0) {
    return nullptr;
  }
  const char* value = equals + 1;
  while (*value != '\0' && s_bIsBlank(*value)) value++;
  const char* valueEnd = value + strlen(value);
  while (valueEnd > value && s_bIsBlank(valueEnd[-1])) valueEnd--;
  if (valueEnd == value) return nullptr;
  return s_pcCopyOut(value, static_cast<size_t>(valueEnd - value));
}

// Frees the two strings but not the struct, and clears the pointers, so a second call on the same
// struct does no harm.
void U_MOVINAND_vFreeInfData(MOVINAND_INF_DATA* pInfData) {
  if (pInfData == nullptr) return;
  if (pInfData->pFileName != nullptr) H_MEMORY_vFree(pInfData->pFileName);
  if (pInfData->pSignature != nullptr) H_MEMORY_vFree(pInfData->pSignature);
  pInfData->pFileName = nullptr;
  pInfData->pSignature = nullptr;
  pInfData->eMethod = MOVINAND_METHOD_UNDEFINED;
}

// The result is cleared before the text is looked at, so the struct can go to
// U_MOVINAND_vFreeInfData after a FALSE as well.
BOOLEAN U_MOVINAND_bParseMovinandInfText(const char* pText, U32 u32Length, MOVINAND_INF_DATA* pInfData) {
  if (pInfData == nullptr) return FALSE;
  *pInfData = MOVINAND_INF_DATA{nullptr, nullptr, MOVINAND_METHOD_UNDEFINED};
  if (pText == nullptr || u32Length == 0) return FALSE;
  if (u32Length > MOVINAND_MAX_SCRIPT) u32Length = MOVINAND_MAX_SCRIPT;
  // Text ends at its first zero byte; lines end at any run of CR and LF.
  std::string text(pText, u32Length);
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  std::vector<std::string> lines;
  size_t at = 0;
  // A run of line ends counts as one break, so blank lines inside the text use up none of the ten
  // lines. A break at the very start does yield one empty line that counts.
  while (at < text.size() && lines.size() < MOVINAND_MAX_LINES) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string::npos) break;
  }
  char* method = nullptr;
  // The first line that gives a value wins for its key. A line with an empty value gives null, so
  // a later line can still supply it.
  for (const std::string& line : lines) {
    if (pInfData->pFileName == nullptr) pInfData->pFileName = U_MOVINAND_psParseMovinandInfLine(line.c_str(), "FILE");
    if (method == nullptr) method = U_MOVINAND_psParseMovinandInfLine(line.c_str(), "METHOD");
    if (pInfData->pSignature == nullptr) {
      pInfData->pSignature = U_MOVINAND_psParseMovinandInfLine(line.c_str(), "SIGNATURE");
    }
  }
  // The method text is needed only for this choice and is freed at once. An unknown word leaves
  // MOVINAND_METHOD_UNDEFINED, which fails the check below.
  if (method != nullptr) {
    if (strcasecmp(method, "COPY") == 0) pInfData->eMethod = MOVINAND_METHOD_COPY;
    else if (strcasecmp(method, "COMPARE") == 0) pInfData->eMethod = MOVINAND_METHOD_COMPARE;
    else if (strcasecmp(method, "IMAGE") == 0) pInfData->eMethod = MOVINAND_METHOD_IMAGE;
    H_MEMORY_vFree(method);
  }
  if (pInfData->pFileName == nullptr || pInfData->pSignature == nullptr ||
      pInfData->eMethod == MOVINAND_METHOD_UNDEFINED) {
    U_MOVINAND_vFreeInfData(pInfData);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_MOVINAND_bParseMovinandInf(const char* pMovinandInf, MOVINAND_INF_DATA* pInfData) {
  if (pInfData != nullptr) *pInfData = MOVINAND_INF_DATA{nullptr, nullptr, MOVINAND_METHOD_UNDEFINED};
  if (pMovinandInf == nullptr || pInfData == nullptr) return FALSE;
  std::string text;
  FILE* file = HOSTFS_fopen(pMovinandInf, "rbe");
  if (file == nullptr) return FALSE;
  char bytes[MOVINAND_MAX_SCRIPT];
  size_t got = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  if (got == 0) return FALSE;
  return U_MOVINAND_bParseMovinandInfText(bytes, static_cast<U32>(got), pInfData);
}

// Reads 25 bytes, the exact length of the three known markers, so text after a marker does not
// matter here. A file that cannot be opened means blank; one with other content, or an empty one,
// means incomplete.
MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId) {
  if (s_bCheckedMoviNANDState.load()) return static_cast<MOVINAND_STATE>(s_eState.load());
  MOVINAND_STATE eState = MOVINAND_STATE_BLANK;
  char* root = U_FILE_psCreateDeviceName("mvn", static_cast<int>(u32DeviceId));
  if (root != nullptr) {
    std::string marker;
    if (s_bReadHead(std::string(root) + SIGNATURE_FILE, MOVINAND_MARKER_LENGTH, &marker)) {
      if (marker == "MOVINAND_SIGNATURE_VELMAP") eState = MOVINAND_STATE_VELMAP;
      else if (marker == "MOVINAND_SIGNATURE_KVDMAP") eState = MOVINAND_STATE_CORVALE;
      else if (marker == "MOVINAND_SIGNATURE_NVBMAP") eState = MOVINAND_STATE_NVB;
      else eState = MOVINAND_STATE_INCOMPLETE;
    }
    H_MEMORY_vFree(root);
  }
  s_eState.store(eState);
  s_bCheckedMoviNANDState.store(true);
  return eState;
}

const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE eState) {
  switch (eState) {
    case MOVINAND_STATE_INCOMPLETE: return "MoviNAND Incomplete";
    case MOVINAND_STATE_VELMAP: return "Velmap Complete";
    case MOVINAND_STATE_NVB: return "NVB Complete";
    case MOVINAND_STATE_CORVALE: return "Corvale Complete";
    default: return "MoviNAND Blank";
  }
}

BOOLEAN U_MOVINAND_bCompareDirectory(const char* pDirName1, const char* pDirName2) {
  if (pDirName1 == nullptr || pDirName2 == nullptr) return FALSE;
  COMPARE_BUFFERS buffers;
  s_pCompareBuffers = &buffers;
  bool bSame = s_bCompareTree(s_withSlash(s_unitPath(pDirName1)), s_withSlash(s_unitPath(pDirName2)), 0);
  s_pCompareBuffers = nullptr;
  return bSame ? TRUE : FALSE;
}

void U_MOVINAND_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // The view task calls this under its draw lock; taken here too for any other caller.
  L_MUTEX_SCOPE lock(RES_NAND_HDWR);
  G_BMP_vSet(pBitmap, PROGRESS_BACKGROUND);
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr
                                                         : myriad_pro_bold_size17_font_def_ptr;
  // The progress text is 8-bit; the dialog reads the language's text form.
  char acWide[2 * sizeof s_cMvnMessage + 2] = {};
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // Twice the message's 100 bytes plus 2 makes a zeroed buffer of 202 bytes, and the limit passed
  // is 200.
  if (bWide) U_WSTRING_vWidenNarrowText(acWide, s_cMvnMessage, sizeof acWide - 2);
  U_DIALOG_vDrawDialog(pBitmap, bWide ? acWide : s_cMvnMessage, font, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_SCREEN_CENTER);
}

BOOLEAN U_MOVINAND_bNameDrawLock(void) {
  return U_VIEW_bNameDrawLock(U_MOVINAND_vDrawProgressScreen, RES_NAND_HDWR);
}

BOOLEAN U_MOVINAND_bUpdateMoviNAND(int numID) {
  U_MOVINAND_bNameDrawLock();
  s_vSetText(s_cMvnSubMsg, "");
  char* cardRoot = U_FILE_psCreateDeviceName("mmc", numID);
  if (cardRoot == nullptr) return FALSE;
  const std::string card = cardRoot;
  H_MEMORY_vFree(cardRoot);
  const std::string script = card + "movinand.inf";
  MOVINAND_INF_DATA inf;
  if (FS_GetFileAttributes(script.c_str()) == FS_ATTR_MISSING || !U_MOVINAND_bParseMovinandInf(script.c_str(), &inf)) {
    return FALSE;
  }
  const bool bInstalled = s_bInstalled(inf.pSignature);
  // A COPY applies when the installed signature differs from the script's, the other methods when
  // it is the same. A finished COPY has installed that signature, so the same card does not start
  // it again after the reset.
  const bool bApplies = inf.eMethod == MOVINAND_METHOD_COPY ? !bInstalled : bInstalled;
  if (!bApplies) {
    U_MOVINAND_vFreeInfData(&inf);
    return FALSE;
  }

  // Take the unit over.
  const std::string imagePath = card + inf.pFileName;
  const bool bClimbs = s_bClimbs(inf.pFileName);
  s_vSetText(s_cMvnMessage, "Starting");
  H_DATABASE_bUpdateValueBoolean(FCID("SVL9"), TRUE, P_HIGHEST);
  UNIT_SEAM(U_VIEW_bRegisterLayer)(U_MOVINAND_vDrawProgressScreen, COLOR_TEST9_PRIORITY, USED_BY_NONE, 0, FCID("SVL9"),
                                  TRUE, nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), COLOR_TEST9_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  // The list ends with a zero entry, so a new task goes in before it.
  static const FOURCHARID keepAlive[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  UNIT_SEAM(U_SHUTDOWN_vShutdown)(keepAlive);
  UNIT_SEAM(L_TASK_Terminate)(TASK_CHARTTASK);
  s_vShowProgress();
  UNIT_SEAM(L_CLOCK_Sleep)(1000);

  OUTCOME outcome = OUTCOME_ERROR;
  switch (inf.eMethod) {
    case MOVINAND_METHOD_COPY: outcome = s_eCopy(imagePath, inf.pSignature, bClimbs); break;
    case MOVINAND_METHOD_COMPARE: outcome = s_eCompare(imagePath, inf.pSignature, bClimbs); break;
    default: s_vSetText(s_cMvnSubMsg, "Raw MoviNAND image %s not supported", imagePath.c_str()); break;
  }
  L_SEMA_Signal(outcome == OUTCOME_DONE ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  // The result text becomes part of the progress text, which is the one the view draws. With the
  // prefix added, a long result is cut to 99 characters with dots at the end.
  s_vSetText(s_cMvnMessage, outcome == OUTCOME_DONE ? "DONE: %s" : "ERROR: %s", s_cMvnSubMsg);
  log_me("movinand: %s", s_cMvnMessage);
  s_vShowProgress();
  UNIT_SEAM(L_CLOCK_Sleep)(RESULT_SHOWN_MS);
  // Kept aside because U_MOVINAND_vFreeInfData sets the method back to undefined.
  const MOVINAND_METHOD eMethod = inf.eMethod;
  U_MOVINAND_vFreeInfData(&inf);
  // A COPY ends in a reset whether it succeeded or failed; a compare or an unsupported image stays
  // on the result screen.
  if (eMethod == MOVINAND_METHOD_COPY) UNIT_SEAM(U_RESET_vReset)(FALSE, FALSE);
  s_vStayTakenOver();
  return TRUE;
}
