// The progression orders of a tile-part's packets: the five orders walk the packets of the
// pass bounds in force (comp_start to comp_end, res_start to res_end, layers below
// layer_end), and each packet not read yet has its header decoded and its code-blocks'
// bytes located.
#pragma once

#include "base/types.h"

struct JP2_Decomp;

// Progression orders.
constexpr U8 JP2_PROG_LRCP = 0;
constexpr U8 JP2_PROG_RLCP = 1;
constexpr U8 JP2_PROG_RPCL = 2;
constexpr U8 JP2_PROG_PCRL = 3;
constexpr U8 JP2_PROG_CPRL = 4;

// Walk the packets of the pass in force for tile in one order. *complete is 1 when the walk
// reached its end, 0 when the tile-part's packet data ran out (the stop rule) or a packet
// failed. Returns 0, or the failed packet's error.
int JP2_Prog_Decomp_LRCP(JP2_Decomp* decomp, U32* complete, U32 tile);
int JP2_Prog_Decomp_RLCP(JP2_Decomp* decomp, U32* complete, U32 tile);
int JP2_Prog_Decomp_RPCL(JP2_Decomp* decomp, U32* complete, U32 tile);
int JP2_Prog_Decomp_PCRL(JP2_Decomp* decomp, U32* complete, U32 tile);
int JP2_Prog_Decomp_CPRL(JP2_Decomp* decomp, U32* complete, U32 tile);

// The packet at the tile's cursor (cur_comp, cur_res, cur_precinct, cur_layer): nothing when
// it has been read; for a precinct that does not meet its resolution the packet is marked
// read without a byte being read; otherwise its header is decoded, the stream positions move
// past it and every code-block's bytes of the layer are placed from body_position on. 0, or
// the header's error (-50 also when its first byte cannot be read; -19 for a body beyond
// the 32-bit input).
int _JP2_Prog_Decomp_Packet(JP2_Decomp* decomp, U32 num_bands, U32 tile);
