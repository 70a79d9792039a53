// A double of the accessory communication task: it publishes its mailbox in "TACC", takes each
// MSG_SEND_2_ACCESSORY posted to it, keeps the frame, writes the accessory's reply into the
// message's buffer (a preset reply echoing address, function, start and count, or an exception
// reply with bit 7 of the function set, or a link error) and posts the message back.
// ACC_DOUBLE_eRun drives a whole download with it in the caller's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "accessories/u_accessory.h"
#include "core/gen/service_tables.h"

// The double reads M_ACC_REPLY; the download's replies come back to M_ACCESSORY.
constexpr MBOX ACC_DOUBLE_MBOX = M_ACC_REPLY;
constexpr MBOX ACC_DOUBLE_HOST = M_ACCESSORY;

// How the accessory answers the n-th frame (from 0): 0 good, 1 exception, 2 link error.
using AccDoubleReply = std::function<int(int n, const std::vector<U8>& frame)>;

struct AccDoubleRun {
  std::vector<std::vector<U8>> frames;  // every posted frame, as sent
  std::vector<U32> sleeps;              // every requested wait in milliseconds
  E_STATUS status = DOWNLOAD_FAIL;
  bool started = false;
};

// Service layer, data store and "TACC" set up once per process; sleeps recorded, not slept.
void ACC_DOUBLE_vSetUp(void);
// Runs a download of image through the double (at most maxFrames frames).
AccDoubleRun ACC_DOUBLE_Run(const std::vector<U8>& image, U32 u32FirstWord, DESTINATION_ENDIAN_MODE eEndian,
                            const AccDoubleReply& reply, int maxFrames = 10000);
// "hex bytes" of a frame.
std::string ACC_DOUBLE_Hex(const std::vector<U8>& bytes);
