// Input layouts of fuzz/fuzz_eth_updater and fuzz/fuzz_net_survey, shared with their seed
// generator (tools/make_fuzz_seeds) so that seeds are written in the layout the targets read.
//
// fuzz_eth_updater: byte 0 picks what the rest feeds.
//   'H' file head: the bytes are a file's head; model check for every row, version with the
//       file size the head's length, 12 and 65,536.
//   'N' network transfer: bytes 1-2 file size (LE, at most 12,000), then the replies of up to
//       four connections separated by "|||"; served by the handshake against the scripted
//       socket double.
//   'M' motor exchange: byte 1 row (3-6), bytes 2-3 file size (LE, at most 6,000), byte 4 the
//       motor generation's bit, then the messages of up to four connections separated by "|||".
//   'U' URL lines (line feeds): each through the accessory search callback.
// fuzz_net_survey: lines, the first character says what the line is.
//   'D' + attribute list: a directory entry (the entries are the global directory);
//   'A' + fcid(4) + address(4, LE) + value(4, LE): an item-server answer, also given to every
//       request of the survey for that item;
//   'U' + URL: a gateway search answer;
//   'I' + text: an address text for the MAC query;
//   'F' + flags byte: bit 0 "IPUF", bit 1 "SNID", bit 2 "IRDR", with "IPIP" from the next 4 bytes.
#pragma once

#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> NET_UPDATE_FUZZ_EthUpdaterSeeds(void);
std::vector<FuzzSeed> NET_UPDATE_FUZZ_NetSurveySeeds(void);
// Splits a script at "|||" into at most four pieces.
std::vector<std::string> NET_UPDATE_FUZZ_Split(const std::string& bytes);
