// The one seam through which the unit runs programs on the host. Every command is logged;
// only programs on the allow-list run, as child processes (no shell), so nothing the unit
// does changes the host machine unless a program was allowed on purpose.
#pragma once

// Logs "host command: <words>". When argv[0] is on the allow-list, runs it with argv (looked
// up on PATH, never through a shell) as a child process, waits for that child by its pid and
// returns its exit status (128 + the signal when a signal ended it). A program not on the
// list logs "host command refused: <program>" and returns -1, as does a failed fork; a program
// that cannot be executed ends its child with 127. argv ends with a null pointer.
int HOST_CMD_iRun(const char* const argv[]);

// Adds a program name (matched exactly against argv[0]) to the allow-list, empty at start.
void HOST_CMD_vAllow(const char* program);
