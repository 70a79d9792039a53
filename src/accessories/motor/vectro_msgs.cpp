// The descriptors of the motor's bodies and the handler table of its class.
#include "accessories/motor/vectro_msgs.h"

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_qzcrypt.h"

namespace {
// Describes the layout of each motor message body as data and ties message ids to their handlers.
// A null-terminated list names a body's fields in order, a descriptor joins that list to the size
// of the matching struct, and a row of the handler table joins the descriptor to an id and a
// function. The lists and the structs in the header must change together, since nothing here
// compares them. The table is closed by a row of zero and null pointers.
const G_DATA_TYPE* const s_REGISTER[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const s_CFGITEM[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const s_DBCONFIG[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
// An array names its element type through a list with one entry. DT_VECTRO_DBCONFIG is defined
// further down, which works because only its address is taken here.
const G_DATA_TYPE* const s_DBCONFIG_ARRAY_ELEMENT[] = {&DT_VECTRO_DBCONFIG, nullptr};
// The size given is that of the C_DYNAMIC_ARRAY object held in the struct, not of the elements,
// whose number differs from message to message.
const G_DATA_TYPE DT_VECTRO_DBCONFIG_ARRAY = DATATYPE_Standard(
    "DT_VECTRO_DBCONFIG_ARRAY", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(C_DYNAMIC_ARRAY), 0, s_DBCONFIG_ARRAY_ELEMENT);
// Three ids share this body: the extended status, the configuration list and the motor-init
// acknowledgement. A field added for one of them changes the layout of all three.
const G_DATA_TYPE* const s_CFGLIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_VECTRO_DBCONFIG_ARRAY, nullptr};
const G_DATA_TYPE* const s_SWUPD[] = {&DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED16, nullptr};
const G_DATA_TYPE* const s_COMMAND[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
// The plain command record is the single payload entry of the descriptor that QZCRYPT_Descriptor
// builds below, so the three command words are described once, in s_COMMAND.
const G_DATA_TYPE* const s_COMMAND_PAYLOAD[] = {&uDT_VECTRO_COMMAND, nullptr};
// A list names fields only and has no entry for padding: five bytes and one 16-bit value make
// seven bytes of data, whatever sizeof gives for the struct.
const G_DATA_TYPE* const s_STATUS[] = {&DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED8,
                                       &DT_UNSIGNED8, &DT_UNSIGNED16, nullptr};
// The second and third fields are signed; listing them as unsigned would turn a value of -1 into
// 4294967295.
const G_DATA_TYPE* const s_OPSTATUS[] = {&DT_UNSIGNED32, &DT_SIGNED32,   &DT_SIGNED32,   &DT_UNSIGNED32,
                                         &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
// Twelve fields: three unsigned, seven signed, two unsigned. The order is the only thing that ties
// an entry to its struct member, so two swapped entries of different signedness would compile and
// misread both.
const G_DATA_TYPE* const s_GPS[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32,
                                    &DT_SIGNED32,   &DT_SIGNED32,   &DT_SIGNED32,   &DT_SIGNED32, &DT_SIGNED32,
                                    &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const s_HDG[] = {&DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32, &DT_SIGNED32, nullptr};
// The centre (a POINT) travels as its two coordinates.
const G_DATA_TYPE* const s_PATTERN[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32,
                                        &DT_SIGNED32,   &DT_SIGNED32,   &DT_SIGNED32, nullptr};
const G_DATA_TYPE* const s_BYTES_ELEMENT[] = {&DT_UNSIGNED8, nullptr};
// The picture data is an array of single bytes with no fixed length, so an element needs no
// byte-order handling, unlike the two 32-bit fields ahead of it in the body.
const G_DATA_TYPE DT_VECTRO_SCREENSHOT_BYTES = DATATYPE_Standard(
    "DT_VECTRO_SCREENSHOT_BYTES", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(C_DYNAMIC_ARRAY), 0, s_BYTES_ELEMENT);
const G_DATA_TYPE* const s_SCREENSHOT[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_VECTRO_SCREENSHOT_BYTES, nullptr};
const G_DATA_TYPE* const s_NAME_ELEMENT[] = {&DT_UNSIGNED16, nullptr};
// A fixed array, unlike the two dynamic ones above: its size is the full VECTRO_NAME_CHARS
// characters of two bytes each, so a short name still takes up the whole field.
const G_DATA_TYPE DT_VECTRO_NAME16 = DATATYPE_Standard("DT_VECTRO_NAME16", G_DF_FIXED_ARRAY, G_DU_NONE, 0,
                                                       sizeof(U16) * VECTRO_NAME_CHARS, 0, s_NAME_ELEMENT);
const G_DATA_TYPE* const s_NAME_CHANGE[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_VECTRO_NAME16, nullptr};
}  // namespace

// From here on the descriptors have external linkage, because the header declares them for other
// users; the field lists stay private to this unit.
const G_DATA_TYPE DT_VECTRO_REGISTER = DATATYPE_Record("DT_VECTRO_REGISTER", sizeof(GMSG_VECTRO_REGISTER), s_REGISTER);
const G_DATA_TYPE DT_VECTRO_CFGITEM = DATATYPE_Record("DT_VECTRO_CFGITEM", sizeof(GMSG_VECTRO_CFGITEM), s_CFGITEM);
const G_DATA_TYPE DT_VECTRO_DBCONFIG = DATATYPE_Record("DT_VECTRO_DBCONFIG", sizeof(GMSG_VECTRO_DBCONFIG), s_DBCONFIG);
const G_DATA_TYPE DT_VECTRO_CFGLIST = DATATYPE_Record("DT_VECTRO_CFGLIST", sizeof(GMSG_VECTRO_CFGLIST), s_CFGLIST);
const G_DATA_TYPE DT_VECTRO_SWUPD = DATATYPE_Record("DT_VECTRO_SWUPD", sizeof(GMSG_VECTRO_SWUPD), s_SWUPD);
const G_DATA_TYPE uDT_VECTRO_COMMAND = DATATYPE_Record("uDT_VECTRO_COMMAND", sizeof(GMSG_VECTRO_CMD), s_COMMAND);
// The command row of the table uses this wrapped descriptor and not uDT_VECTRO_COMMAND. Naming the
// plain one there would make the reader expect the three words without their QZCRYPT envelope.
const G_DATA_TYPE DT_VECTRO_COMMAND = QZCRYPT_Descriptor("DT_VECTRO_COMMAND", s_COMMAND_PAYLOAD);
// Opaque, with a null field list: the block is described by its size alone, so a change inside
// QZCRYPT_AUTH needs no change here.
const G_DATA_TYPE DT_VECTRO_AUTH =
    DATATYPE_Standard("DT_VECTRO_AUTH", G_DF_OPAQUE, G_DU_NONE, 0, sizeof(QZCRYPT_AUTH), 4, nullptr);
const G_DATA_TYPE DT_VECTRO_STATUS = DATATYPE_Record("DT_VECTRO_STATUS", sizeof(GMSG_VECTRO_STATUS), s_STATUS);
const G_DATA_TYPE DT_VECTRO_OPSTATUS = DATATYPE_Record("DT_VECTRO_OPSTATUS", sizeof(GMSG_VECTRO_OPSTATUS), s_OPSTATUS);
const G_DATA_TYPE DT_VCTR_GPS_DATA = DATATYPE_Record("DT_VCTR_GPS_DATA", sizeof(GMSG_VCTR_GPS_DATA), s_GPS);
const G_DATA_TYPE DT_VCTR_HDG_DATA = DATATYPE_Record("DT_VCTR_HDG_DATA", sizeof(GMSG_VCTR_HDG_DATA), s_HDG);
// The list has seven entries although the struct holds the centre as one member, so entries and
// members can't be matched by simply counting them.
const G_DATA_TYPE DT_VCTR_PATTERN_MODE =
    DATATYPE_Record("DT_VCTR_PATTERN_MODE", sizeof(VCTR_PATTERN_MODE_DATA), s_PATTERN);
const G_DATA_TYPE DT_VECTRO_SCREENSHOT =
    DATATYPE_Record("DT_VECTRO_SCREENSHOT", sizeof(GMSG_VECTRO_SCREENSHOT), s_SCREENSHOT);
const G_DATA_TYPE DT_VCTR_U_NAME_CHANGE =
    DATATYPE_Record("DT_VCTR_U_NAME_CHANGE", sizeof(GMSG_VCTR_U_NAME_CHANGE), s_NAME_CHANGE);

namespace {
// Builds one table row and leaves the last two members null. A null type marks a body that is
// passed on undecoded, so its handler must do the reading itself. Handlers may serve several ids:
// T_VECTRO_bGmsgAck takes three acknowledgements, each with a single 32-bit body.
constexpr GMSG_MAP_INFO Row(U32 id, GMSG_HANDLER_FP fn, const G_DATA_TYPE* type) {
  // The id is narrowed to GMSG_ID_TYPE by the cast, without a check. New rows belong before the
  // closing zero row, and VECTRO_MSG_MAP_ROWS must grow with them: too many rows for the array
  // fail to compile, while too few leave extra zeroed rows at the end.
  return GMSG_MAP_INFO{static_cast<GMSG_ID_TYPE>(id), fn, type, nullptr, nullptr};
}
}  // namespace

// The bodies of the navigation-data exchange (waypoints, tracks, routes, queries) are read by
// the handlers that exchange them; until they land their rows hand the body over unread.
GMSG_MAP_INFO s_VECTRO_MsgMapInfo[VECTRO_MSG_MAP_ROWS + 1] = {
    Row(GMSG_ID_STATUS, T_VECTRO_bGmsgStatus, &DT_GMSG_STATUS),
    Row(GMSG_ID_VECTRO_REGISTER, T_VECTRO_bGmsgVectroRegister, &DT_VECTRO_REGISTER),
    Row(GMSG_ID_VCTR_U_STORE_ROVELO, T_VECTRO_bGmsgStoreRovelo, nullptr),
    Row(GMSG_ID_VCTR_U_STORE_ROVELO_ACK, T_VECTRO_vPresetData, nullptr),
    Row(GMSG_ID_VECTRO_QUERY_ROVELOS, T_VECTRO_bGmsgQueryRovelos, nullptr),
    Row(GMSG_ID_VECTRO_GET_ROVELO_DATA, T_VECTRO_bGmsgGetRoveloData, &DT_UNSIGNED32),
    Row(GMSG_ID_VCTR_U_FOLLOW_ROVELO, T_VECTRO_bGmsgFollowRovelo, nullptr),
    Row(GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, T_VECTRO_bGmsgFollowRoveloAck, nullptr),
    Row(GMSG_ID_VCTR_U_START_RECORDING, T_VECTRO_bGmsgRecordRovelo, nullptr),
    Row(GMSG_ID_VECTRO_UPLOAD_ROVELO, T_VECTRO_bGmsgUploadRovelo, nullptr),
    Row(GMSG_ID_VCTR_U_DELETE_ROVELO, T_VECTRO_bGmsgDeleteRovelo, nullptr),
    Row(GMSG_ID_VECTRO_MARKFOR_UID_ACK, T_VECTRO_bGmsgMarkMultiple, &DT_UNSIGNED64),
    Row(GMSG_ID_VCTR_U_STORE_WAYPOINT, T_VECTRO_bGmsgStoreWaypoint, nullptr),
    Row(GMSG_ID_VCTR_U_STORE_WP_ACK, T_VECTRO_vPresetData, nullptr),
    Row(GMSG_ID_VCTR_U_GOTO_WAYPOINT, T_VECTRO_bGmsgGoToWaypoint, nullptr),
    Row(GMSG_ID_VECTRO_QUERY_WAYPOINTS, T_VECTRO_bGmsgQueryWaypoints, nullptr),
    Row(GMSG_ID_VECTRO_GET_WAYPOINTS, T_VECTRO_bGmsgGetWaypoints, &DT_UNSIGNED32),
    Row(GMSG_ID_VCTR_U_START_KEEPFIX, T_VECTRO_bGmsgStartKeepfix, nullptr),
    Row(GMSG_ID_VCTR_U_GOTO_KEEPFIX, T_VECTRO_bGmsgGoToKeepfix, nullptr),
    Row(GMSG_ID_VCTR_U_UPLOAD_WAYPT, T_VECTRO_bGmsgUploadWaypoint, nullptr),
    Row(GMSG_ID_VECTRO_GET_WAYPOINT_DATA, T_VECTRO_bGmsgGetWaypointData, &DT_UNSIGNED32),
    Row(GMSG_ID_VCTR_U_DELETE_WAYPOINT, T_VECTRO_bGmsgDeleteWaypoint, nullptr),
    Row(GMSG_ID_VCTR_U_UPDATE_WAYPOINT, T_VECTRO_bGmsgUpdateWaypoint, nullptr),
    Row(GMSG_ID_VCTR_U_FOLLOW_ROUTE, T_VECTRO_bGmsgFollowRoute, nullptr),
    Row(GMSG_ID_VCTR_U_UPDATE_ROUTE, T_VECTRO_bGmsgUpdateRoute, nullptr),
    Row(GMSG_ID_VCTR_U_ROUTE_ADD, T_VECTRO_bGmsgRouteAdd, nullptr),
    Row(GMSG_ID_VCTR_U_FOLLOW_CONTOUR, T_VECTRO_bGmsgFollowContour, nullptr),
    Row(GMSG_ID_VCTR_U_UPDATE_CONTOUR, T_VECTRO_bGmsgUpdateContour, nullptr),
    Row(GMSG_ID_VCTR_PATTERN_MODE, T_VECTRO_bGmsgPatternMode, &DT_VCTR_PATTERN_MODE),
    Row(GMSG_ID_VECTRO_STATUS_REPORT, T_VECTRO_bGmsgStatusReport, &DT_VECTRO_STATUS),
    Row(GMSG_ID_VECTRO_EXT_STATUS, T_VECTRO_bGmsgExtStatus, &DT_VECTRO_CFGLIST),
    Row(GMSG_ID_VECTRO_STATUS_CHANGE, T_VECTRO_bGmsgStatusChange, &DT_UNSIGNED32),
    Row(GMSG_ID_VECTRO_COMMAND, T_VECTRO_bGmsgCommand, &DT_VECTRO_COMMAND),
    Row(GMSG_ID_VECTRO_OPERATION_STATUS, T_VECTRO_bGmsgOpStatus, &DT_VECTRO_OPSTATUS),
    Row(GMSG_ID_VECTRO_CONFIG_ITEM, T_VECTRO_bGmsgConfigItem, &DT_VECTRO_CFGITEM),
    Row(GMSG_ID_VECTRO_CONFIG_LIST, T_VECTRO_bGmsgConfigList, &DT_VECTRO_CFGLIST),
    Row(GMSG_ID_VECTRO_STARTUPCONFIG_ACK, T_VECTRO_bGmsgStartupConfigAck, &DT_UNSIGNED32),
    Row(GMSG_ID_VCTR_MOTORINIT_ACK, T_VECTRO_bGmsgStartupMotorInit, &DT_VECTRO_CFGLIST),
    Row(GMSG_ID_VCTR_U_NAME_CHANGE, T_VECTRO_bGmsgNameChange, &DT_VCTR_U_NAME_CHANGE),
    Row(GMSG_ID_VECTRO_SWUPDATE, T_VECTRO_bGmsgSwUpdate, &DT_VECTRO_SWUPD),
    Row(GMSG_ID_VECTRO_SCREENSHOT, T_VECTRO_bGmsgScreenshot, &DT_VECTRO_SCREENSHOT),
    Row(GMSG_ID_VECTRO_DELETE_WAYPT_ACK, T_VECTRO_bGmsgAck, &DT_UNSIGNED32),
    Row(GMSG_ID_VECTRO_DELETE_ROVELO_ACK, T_VECTRO_bGmsgAck, &DT_UNSIGNED32),
    Row(GMSG_ID_VECTRO_AUTH, T_VECTRO_bGmsgAuthenticate, &DT_VECTRO_AUTH),
    Row(GMSG_ID_VECTRO_ACK, T_VECTRO_bGmsgAck, &DT_UNSIGNED32),
    Row(GMSG_ID_VCTR_GPS_DATA, T_VECTRO_bGmsgGpsData, &DT_VCTR_GPS_DATA),
    Row(GMSG_ID_VCTR_HDG_DATA, T_VECTRO_bGmsgHdgData, &DT_VCTR_HDG_DATA),
    Row(0, nullptr, nullptr),
};
