// Small utilities of the service layer: the root folder, simple threads and the system date.
#pragma once

#include <pthread.h>

#include "base/types.h"

// The root folder of the unit's own files: "TOLVIN_CWD", else "/usr/tolvin" (a unit path).
const char* L_UTILS_cpGetPathnamePtr(void);

// Creates a thread with a stack of its own and default attributes otherwise; logs
// "pthread_create (%s): %d". Returns the handle, 0 on failure.
pthread_t L_UTILS_threadCreateSimpleThread(const char* name, void* (*function)(void*), void* argument);

// Sets the system clock to a UTC time in seconds since 1970, at most once per 3600 s of change.
void L_UTILS_vSetSysDate(U32 seconds);
