// Test doubles for the SD card code: card folders on the host, the NVRAM task's answers to the
// personalisation messages, and recorders of the card task's status and notice layers.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "unit/cards/t_mmc_status.h"
#include "base/types.h"

// A fresh, empty host folder for a card, beside the test's board folder; its absolute path.
std::string TEST_CardFolder(const std::string& name);
// Writes bytes into a host file (created or replaced); FALSE when it cannot.
bool TEST_WriteHostFile(const std::string& path, const std::string& bytes);
// The whole host file; empty when it cannot be read.
std::string TEST_ReadHostFile(const std::string& path);

// The NVRAM task's part of the personalisation exchange: a task publishing "TNVR" that answers
// CMD_ID_READ_PERSONALIZED with `block` (bSuccess as given) and records the blocks of
// CMD_ID_WRITE_PERSONALIZED. answerDelayMs > 0 answers late; neverAnswer keeps the messages.
struct NvramDouble {
  std::string block;  // the personalisation bytes handed out (at most 252)
  bool success = true;
  int answerDelayMs = 0;
  bool neverAnswer = false;
  std::mutex mutex;
  std::vector<std::string> written;   // the blocks of each write
  std::atomic<int> reads{0};
  std::atomic<int> answered{0};
};
// Starts the double on task NVRTASK's row (once per process; later calls replace the double).
void TEST_StartNvramDouble(NvramDouble* pDouble);

// Records the card task's layer calls; drawing records the text and font of each dialog.
struct StatusRecorder {
  std::mutex mutex;
  std::vector<std::pair<int, bool>> layers;  // (layer, registered?) in call order
  std::vector<std::string> dialogs;          // texts drawn
  std::atomic<U32> ticks{1};
  U32 textWidth = 100;                       // width the notice text measures
  std::vector<U16> lineWidths;               // what the word wrap returns
  U32 fontHeight = 20;
  U32 outlinedWidth = 0;
  POINT outlinedAnchor = {0, 0};
  int outlinedCalls = 0;
  U16 wrapWidth = 0;
};
// Installs the recorder as the unit's table of outward calls (null restores the real calls).
void TEST_InstallStatusRecorder(StatusRecorder* pRecorder);
