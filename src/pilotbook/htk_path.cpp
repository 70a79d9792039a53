// Path helpers of the page toolkit.

#include "pilotbook/htk_path.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

ERRORCODE htk_addProtocol(const char* path, char* out, size_t outSize) {
  if (path == nullptr || out == nullptr || outSize == 0) return HTK_ERR_MISSING;
  if (strncasecmp(path, "FILE:", 5) == 0) std::snprintf(out, outSize, "%s", path);
  else std::snprintf(out, outSize, "%s%s", path[0] == '/' ? "FILE://" : "FILE:///", path);
  return HTK_OK;
}

ERRORCODE htk_removeProtocol(const char* url, char* out, size_t outSize) {
  if (url == nullptr || out == nullptr || outSize == 0) return HTK_ERR_MISSING;
  // The prefix is skipped by length and not compared. strnlen stops at the terminator of a shorter
  // url, so "abc" gives an empty result instead of reading past its end.
  const char* p = url + strnlen(url, 5);
  while (*p == '/') ++p;
  std::snprintf(out, outSize, "%s", p);
  return HTK_OK;
}

ERRORCODE htk_convertToLibWWW(const char* path, char* out, size_t outSize) {
  const ERRORCODE rc = htk_addProtocol(path, out, outSize);
  if (HTK_bFailed(rc)) return rc;
  // Works in place on the copy in out, so path itself keeps its backslashes.
  for (char* p = out; *p != '\0'; ++p)
    if (*p == '\\') *p = '/';
  return HTK_OK;
}

ERRORCODE htk_convertToWindows(const char* url, char* out, size_t outSize) {
  const ERRORCODE rc = htk_removeProtocol(url, out, outSize);
  if (HTK_bFailed(rc)) return rc;
  for (char* p = out; *p != '\0'; ++p)
    if (*p == '/') *p = '\\';
  return HTK_OK;
}

ERRORCODE htk_getFileName(const char* path, char* out, size_t outSize) {
  if (path == nullptr || out == nullptr || outSize == 0) return HTK_ERR_MISSING;
  // Without a separator the whole path is the name; with a trailing one, as in "a/b/", the name is
  // empty.
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  std::snprintf(out, outSize, "%s", name);
  return HTK_OK;
}
