// The sonar front end's receive path on untrusted bytes: a 117-byte command, then a receive
// block. The receive size the command announces bounds the block (as the device layer's read
// does); the echoed sequence is taken out, the three channels are extracted with the echo's
// counts within the bytes read, and the detection measures the block. Nothing may read past
// the bytes that are there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sonar/h_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_detect.h"
#include "sonar/s_multi_tx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < MULTI_TX_WIRE_SIZE) return 0;
  U32 announced = 0;
  U16 noiseSoFar = 0;
  if (!H_COPROC_bReceiveSizeOf(data, 0, &announced, &noiseSoFar)) announced = 0;
  if (announced > COPROC_TRANSFER_BYTES - 1) __builtin_trap();
  size_t rest = size - MULTI_TX_WIRE_SIZE;
  size_t received = rest < announced ? rest : announced;
  // Exactly the bytes read: any extraction past them is caught.
  std::vector<U8> block(data + MULTI_TX_WIRE_SIZE, data + MULTI_TX_WIRE_SIZE + received);
  if (received >= RX_BLOCK_DATA_OFFSET) {
    TX_SEQUENCE echo{};
    U8* start = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block.data(), &echo, &start);
    TX_SEQUENCE copy{};
    S_COPROC_vCopyAndConvertEndianTxSequence(&echo, &copy);
    std::vector<U8> noise;
    std::vector<U8> samples;
    for (U8 c = 0; c < RX_CHANNELS; c++) {
      U32 values = S_DEMULTIPLEX_u32SamplesWithin(static_cast<U32>(received), c, 0, 0xFFFFFFFF);
      U16 n = static_cast<U16>(copy.u16NoiseSamples < values ? copy.u16NoiseSamples : values);
      U32 s = S_DEMULTIPLEX_u32SamplesWithin(static_cast<U32>(received), c, n, copy.u32Samples);
      noise.assign(n, 0);
      samples.assign(s, 0);
      S_DEMULTIPLEX_vGetExtractRxData(start, c, n, s, noise.data(), samples.data());
    }
  }
  // The detection works on the whole transfer buffer, whatever the read left in it.
  static std::vector<U8> transfer(COPROC_TRANSFER_BYTES);
  memset(transfer.data(), 0, transfer.size());
  if (!block.empty()) memcpy(transfer.data(), block.data(), block.size());
  S32 energy = 0;
  S32 level = 0;
  S_DETECT_vMeasure(transfer.data(), &energy, &level);
  if (energy < 0 || energy > 255 || level < 0 || level > 255) __builtin_trap();
  return 0;
}
