// Card and internal storage paths.
#include "board/util/u_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/service/h_memory.h"

namespace {

// A new path block holding text, or null when text does not fit it.
char* s_pcNewPath(const char* text, size_t length) {
  // The length leaves out the terminator: 126 characters put it at index 126, the last byte of the
  // block.
  if (length > U_FILE_PATH_MAX_CHARS) return nullptr;
  auto* path = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_PATH_BLOCK));
  if (path == nullptr) return nullptr;
  memcpy(path, text, length);
  path[length] = '\0';
  return path;
}

}  // namespace

char* U_FILE_psCreateDeviceName(const char* psDevice, int numUnit) {
  // The unit is one digit; anything else has no root.
  if (psDevice == nullptr || numUnit < 0 || numUnit > 9) return nullptr;
  const char digit = static_cast<char>('0' + numUnit);
  char text[U_FILE_PATH_BLOCK + 1];
  int length;
  if (strcmp(psDevice, "mmc") == 0) {
    length = snprintf(text, sizeof text, "/mnt/mmc%c/", digit);
  } else if (strcmp(psDevice, "mvn") == 0) {
    // Unit 0 has no digit in its path; units 1 to 9 get a data folder of their own.
    length = numUnit == 0 ? snprintf(text, sizeof text, "/usr/tolvin/") : snprintf(text, sizeof text, "/usr/tolvin/data%c/", digit);
  } else {
    length = snprintf(text, sizeof text, "/usr/tolvin/%s%c/", psDevice, digit);
  }
  // snprintf returns the length the whole text would have had, so a device name too long for the
  // buffer is refused here instead of being used cut short.
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return nullptr;
  return s_pcNewPath(text, static_cast<size_t>(length));
}

char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName) {
  if (psDevice == nullptr || psFileName == nullptr) return nullptr;
  size_t deviceLength = strnlen(psDevice, U_FILE_PATH_BLOCK);
  size_t nameLength = strnlen(psFileName, U_FILE_PATH_BLOCK);
  // strnlen stops at 127, so one overlong argument already pushes the sum past 126. This check
  // must stay ahead of the copies, which have no limit of their own. The joined text carries no
  // terminator; s_pcNewPath adds it.
  if (deviceLength + nameLength > U_FILE_PATH_MAX_CHARS) return nullptr;
  char text[U_FILE_PATH_BLOCK];
  memcpy(text, psDevice, deviceLength);
  memcpy(text + deviceLength, psFileName, nameLength);
  return s_pcNewPath(text, deviceLength + nameLength);
}

BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension) {
  if (pcFileName == nullptr || pcExtension == nullptr) return FALSE;
  size_t extensionLength = strlen(pcExtension);
  size_t nameLength = strlen(pcFileName);
  if (extensionLength == 0 || nameLength < extensionLength + 1) return FALSE;
  // For "track.gpx" and "gpx" this is index 9 - 3 - 1 = 5, the dot. The length test above keeps
  // the index from going below 0.
  const char* dot = pcFileName + nameLength - extensionLength - 1;
  if (*dot != '.') return FALSE;
  for (size_t i = 0; i < extensionLength; i++) {
    // toupper is defined for unsigned char values and EOF, so a char that may be negative is cast
    // first.
    if (toupper(static_cast<unsigned char>(dot[1 + i])) != toupper(static_cast<unsigned char>(pcExtension[i]))) return FALSE;
  }
  return TRUE;
}

void U_FILE_vAddExtension(char* pcFileName, const char* pcExtension) {
  if (pcFileName == nullptr || pcExtension == nullptr) return;
  strcat(pcFileName, ".");
  strcat(pcFileName, pcExtension);
}

void U_FILE_vIsolateFileName(const char* pcFullName, char* pShortName) {
  if (pcFullName == nullptr || pShortName == nullptr) return;
  const char* slash = strrchr(pcFullName, '/');
  const char* name = slash != nullptr ? slash + 1 : pcFullName;
  // memmove allows pShortName to overlap the full name, and the + 1 takes the terminator along. A
  // path ending in "/" gives an empty name.
  memmove(pShortName, name, strlen(name) + 1);
}

void U_FILE_vMarkDeviceName(char* pFileName) {
  if (pFileName == nullptr || pFileName[0] != '/') return;
  if (strncmp(pFileName + 1, "mnt", 3) == 0) {
    // The scan starts just after "/mnt": "/mnt/mmc0/a.txt" stops at the 0 and becomes "/mnt/mmc0",
    // without the closing slash.
    for (char* p = pFileName + 4; *p != '\0'; p++) {
      if (*p >= '0' && *p <= '9') {
        p[1] = '\0';
        return;
      }
    }
    return;
  }
  pFileName[1] = '\0';
}
