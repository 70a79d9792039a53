// One observer of every logged text, apart from the log's own header so that adding or
// removing it touches only its users.
#pragma once

// Called on the logging thread after each line is written (also when the log is switched
// off) with the text alone, without the time and task columns. The host board's "await" verb
// uses it; null removes it.
typedef void (*LOG_OBSERVER)(const char* text);
void LOG_vSetObserver(LOG_OBSERVER observer);
