// The sonar front end's receive path on untrusted bytes: a 117-byte command, then a receive
// block. The receive size the command announces bounds the block (as the device layer's read
// does); the echoed sequence is taken out, the three channels are extracted with the echo's
// counts within the bytes read, the fill rules of the down-looking and side-scan cycles run on
// the echo (the side-scan rules for all three channels and both side orientations), and
// the detection measures the block. Nothing may read past
// the bytes that are there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_detect.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_imaging.h"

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
    // The fill rules of the down-looking cycles on the echo: the pulse each channel names lies
    // within the sequence, and the extraction keeps within the block and the ping's buffer.
    static std::vector<U8> raw(PING_MAX_SAMPLES);
    static PING_DESCRIPTOR d;
    d.pu8RawSonarData = raw.data();
    U8 noiseBuffer[50] = {};
    BEAM beams[3];
    U32 pulses[3];
    T_N_PING_vDownBeamOnlyBeams(&copy, 200, 83, beams, pulses);
    for (U8 c = 0; c < 2; c++) {
      if (pulses[c] >= TX_PULSES_PER_SEQUENCE) __builtin_trap();
      if (beams[c] == BEAM_NONE) continue;
      T_N_PING_vFillFromSequence(&d, &copy, pulses[c], beams[c], 1);
      T_N_PING_vExtractChannel(block.data(), static_cast<U32>(received), c, &copy, noiseBuffer, &d);
      if (d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
    }
    for (U32 t : {15u, 17u, 33u}) {
      T_N_PING_vDIBeams(&copy, t, 200, t == 15 ? 462 : 83, 462, beams, pulses);
      for (U8 c = 0; c < 3; c++) {
        if (pulses[c] >= TX_PULSES_PER_SEQUENCE) __builtin_trap();
        if (beams[c] == BEAM_NONE) continue;
        T_N_PING_vFillFromSequence(&d, &copy, pulses[c], beams[c], t);
        T_N_PING_vExtractChannel(block.data(), static_cast<U32>(received), c, &copy, noiseBuffer, &d);
        if (d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
      }
    }
    for (U32 orientation : {0u, 1u}) {
      for (U8 c = 0; c < 3; c++) {
        U32 k = 0;
        const BEAM beam = T_N_PING_beamSideScanChannel(c, &copy, 200, orientation, &k);
        if (k >= TX_PULSES_PER_SEQUENCE) __builtin_trap();
        if (beam == BEAM_NONE) continue;
        if (copy.TxPulse[k].u16TxFreq == 0) __builtin_trap();
        T_N_PING_vFillFromSequence(&d, &copy, k, beam, 2);
        T_N_PING_vExtractChannel(block.data(), static_cast<U32>(received), c, &copy, noiseBuffer, &d);
        if (d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
      }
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
