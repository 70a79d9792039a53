// AIS target records from decoded messages: the setters that turn raw field values into a
// record with units and validity flags, and the merge of a fresh record into a stored one.
#pragma once

#include "engine/ais/ais_reader.h"
#include "engine/ais_pool.h"

namespace ais_manager {

// The record of a decoded message (all 19 flags cleared first, then the groups of its type).
// 0x80000000, or 0x10000804 for a type the record does not take (only the MMSI flag set).
ERRORCODE DecodeData(const AIS_MESSAGE& message, aisTargetINFO& record);
// Merges the fresh record of a message of that type and part into the stored record: every
// group the type carries takes the fresh flag, and the fresh value when that flag is 1.
// 0x80000000 when a merged group is valid afterwards, 0x10000801 otherwise and for a type the
// merge does not handle.
ERRORCODE UpdateData(int type, int part, aisTargetINFO fresh, aisTargetINFO& stored);

// Setters: each writes one group of a record and its flag.
ERRORCODE setMMSI_LastMsg(aisTargetINFO& record, long mmsi, int type);
void setNavStatus_Rot(aisTargetINFO& record, enNavStatus status, char rot);
// Speed in 0.1 knot (1 knot for type 9, taken from the record's LastMsg), course in 0.1 degree.
void setSog_PosAccuracy_Cog(aisTargetINFO& record, long sog, enPosAccuracy accuracy, long cog);
// Latitude and longitude in 1/10000 minute.
void setShipPosition(aisTargetINFO& record, long latitude, long longitude);
void setTrueHeading(aisTargetINFO& record, long heading);
void setUTCSec(aisTargetINFO& record, int second);
void setAltitude(aisTargetINFO& record, int altitude);
void setName(aisTargetINFO& record, const char* pcName);
void setCallSign(aisTargetINFO& record, const char* pcCallSign);
void setCallSign_Destination(aisTargetINFO& record, const char* pcCallSign, const char* pcDestination);
// Ship type and the 30-bit dimension reference.
void setType_Dimension(aisTargetINFO& record, int shipType, long dimension);
// IMO number, the 20-bit ETA and the draught in 0.1 metre.
void setImo_Eta_Draught(aisTargetINFO& record, long imo, long eta, int draught);
void clearValidityFlag(aisTargetINFO& record);

// Group mergers: the fresh record's flag, and its value while the flag is 1.
void updateMMSI_LastMsg(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateNavStatus_Rot(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateSog_PosAccuracy_Cog(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateShipPosition(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateTrueHeading(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateUTCSec(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateAltitude(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateName(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateCallSign(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateCallSign_Destination(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateType_Dimension(const aisTargetINFO& fresh, aisTargetINFO& stored);
void updateImo_Eta_Draught(const aisTargetINFO& fresh, aisTargetINFO& stored);

}  // namespace ais_manager
