// Task entries of the instruments area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_UART_vMain(void) { PENDING_vTaskNotInThisBuild("T_UART_vMain"); }
void T_SPEED_vMain(void) { PENDING_vTaskNotInThisBuild("T_SPEED_vMain"); }
void T_NMEA_vMain(void) { PENDING_vTaskNotInThisBuild("T_NMEA_vMain"); }
void T_PCC_vMain(void) { PENDING_vTaskNotInThisBuild("T_PCC_vMain"); }
void T_INLINETEST_vMain(void) { PENDING_vTaskNotInThisBuild("T_INLINETEST_vMain"); }
void T_SOUND_vMain(void) { PENDING_vTaskNotInThisBuild("T_SOUND_vMain"); }
void T_XDUCERID_vMain(void) { PENDING_vTaskNotInThisBuild("T_XDUCERID_vMain"); }

// What the serial channel client asks of the UART task: no channel has a queue yet, so every
// transmission answers FALSE.
#include "board/u_uart.h"

int T_UART_nGetQueue(U8, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_UART_nGetQueue");
  return -1;
}
void T_UART_vHandleTransmit(U8) { PENDING_NOT_IN_THIS_BUILD("T_UART_vHandleTransmit"); }

// The tone task: publishes its mailbox in "TTON" (the alarm task waits for it) and disposes of
// every message unread; no tone is played and every tone has the length 0.
#include "core/gen/service_tables.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "ui/t_alarm.h"

void T_TONE_vMain(void) {
  PENDING_NOT_IN_THIS_BUILD("T_TONE_vMain");
  H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  const SEMA waitList[] = {SEMA_MBOX_TONE, static_cast<SEMA>(0)};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_TONE)) H_MEMORY_vDumpMail(pMessage);
  }
}
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE, const TONE_BURST*) {
  PENDING_NOT_IN_THIS_BUILD("T_TONE_u32CalculateToneLength");
  return 0;
}

// The temperature task: as the real task does once the alarm task is up ("TALR" reads), it
// signals SEMA_TEMP_INIT once (the Ethernet task waits for it), then sleeps. No sensor is
// present and no GPS port is set up.
#include "core/l_clock.h"
#include "net/t_net_services.h"
void T_TEMP_vMain(void) {
  PENDING_NOT_IN_THIS_BUILD("T_TEMP_vMain");
  U32 u32Alarm = 0;
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Alarm, nullptr, nullptr)) L_CLOCK_Sleep(10);
  L_SEMA_Signal(SEMA_TEMP_INIT);
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}
BOOLEAN T_TEMP_bIsSensorPresent(int) {
  PENDING_NOT_IN_THIS_BUILD("T_TEMP_bIsSensorPresent");
  return FALSE;
}
U32 T_NMEA_u32GetExternalIPFI(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_u32GetExternalIPFI");
  return 0;
}
U32 T_NMEA_u32GetInternalIPFI(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_u32GetInternalIPFI");
  return 0;
}
U32 T_NMEA_u32GetExternalDataTimeout(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_u32GetExternalDataTimeout");
  return 0;
}
const char* const* T_NMEA_pFixTypeFromEnum(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_pFixTypeFromEnum");
  return nullptr;
}
