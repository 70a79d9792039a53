// The analogue-input task ("ADCTASK", mailbox 7) only keeps its mailbox empty: the sonar front
// end reads the analogue inputs. Also the entries of tasks this program never starts, and the
// card-command stubs.
#pragma once

#include "base/types.h"

void T_ADC_vMain(void);
// Receives from mailbox 7 with a 1000-tick wait and disposes of what arrives, once; TRUE when
// a message was disposed of.
BOOLEAN T_ADC_bDrainOnce(void);
void T_BAROMETER_vMain(void);
void T_BATHYMETRY_vMain(void);
void T_DUMMY_vMain(void);
// A card-command interface that does nothing: both answer -1.
int FS__MMC_Init(void);
int FS__MMC_CheckStatus(void);
