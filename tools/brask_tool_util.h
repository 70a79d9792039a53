// Helpers the anchor tools share: parameters from and to "NAME=VALUE" text (wire names and
// values), and the one-line summary of a message.
#pragma once

#include <string>

#include "accessories/anchor/u_bluetooth_brask.h"

// Sets the parameter of wire name NAME from its wire value text and its bit in the mask; false
// when the name or value is not one the wire knows.
bool BRASK_TOOL_bSetParam(braskParams* p, const std::string& name, const std::string& value);
// "NAME=VALUE ..." of every parameter in the mask, in composing order.
std::string BRASK_TOOL_Params(const braskParams* p);
// "METHOD KIND RESULT" by wire names.
std::string BRASK_TOOL_Summary(const braskMessage* m);
