// The service tables of the unit: task and queue parameters and the name tables.

#include "core/gen/service_tables.h"

#include "core/gen/task_entries.h"

// Holds the constant tables that give the unit's tasks and queues their parameters and turn
// numeric ids into printable names. Ids start at 1. The parameter tables have no row for id 0, so
// they are indexed by id - 1, whereas the name tables keep a reserved entry at 0 and are indexed
// by the id itself. The lookup functions at the end test the range and read one element, so a name
// is right only while its table keeps the order of the ids. The tables are constant and are not
// written at run time.
const TASK_PARAM TaskParams[ntasks] = {
    {2048, 90, rtxcbug},  // 1 RTXCBUG
    {1024, 70, T_UART_vMain},  // 2 UARTTASK
    {1024, 100, T_DUMMY_vMain},  // 3 DUMMYTASK
    {1024, 100, T_DISPLAY_vMain},  // 4 DISPTASK
    {8192, 100, T_VIEW_vMain},  // 5 VIEWTASK
    {512, 98, T_VIEWKEY_vMain},  // 6 VIEWKEYTASK
    {1024, 90, T_ADC_vMain},  // 7 ADCTASK
    {2048, 95, T_KEYBOARD_vMain},  // 8 KBDTASK
    {1024, 100, T_SPEED_vMain},  // 9 SPEEDTASK
    {1024, 100, T_INFO_vMain},  // 10 INFOTASK
    {2048, 81, T_N_PROCESS_vMain},  // 11 PROCESSTASK
    {2048, 100, T_N_PING_vMain},  // 12 PINGTASK
    {20480, 100, T_CHART_vMain},  // 13 CHARTTASK
    {1024, 100, T_NVRAM_vMain},  // 14 NVRTASK
    {4098, 98, T_MENU_vMain},  // 15 MENUTASK
    {16384, 98, T_NAV_vMain},  // 16 NAVTASK
    {32768, 100, T_BTNC_vMain},  // 17 BTNCTASK
    {2048, 95, T_STARTUP_vMain},  // 18 STARTTASK
    {1024, 92, T_TONE_vMain},  // 19 TONETASK
    {4096, 70, T_NMEA_vMain},  // 20 NMEATASK
    {1024, 100, T_ALARM_vMain},  // 21 ALARMTASK
    {2048, 100, T_PCC_vMain},  // 22 PCCTASK
    {1024, 100, T_BAROMETER_vMain},  // 23 BARTASK
    {512, 100, T_ACC_vMain},  // 24 ACCTASK
    {1024, 100, T_TEMP_vMain},  // 25 WTEMPTASK
    {1024, 100, T_BATTERY_vMain},  // 26 BATTTASK
    {4096, 100, T_INLINETEST_vMain},  // 27 INLINETESTTASK
    {512, 80, T_ACC_COMM_vMain},  // 28 ACCCOMM
    {4096, 100, T_MMC_vMain},  // 29 MMCTASK
    {2048, 100, T_N_HISTORY_vMain},  // 30 HISTORYTASK
    {512, 100, T_BUTTON_vMain},  // 31 BUTTONTASK
    {32768, 100, T_CHART_INFO_vMain},  // 32 CHARTINFOTASK
    {4096, 100, T_3D_HISTORY_vMain},  // 33 HISTORY3DTASK
    {4096, 100, T_3D_PROCESS_vMain},  // 34 PROCESS3DTASK
    {1024, 100, T_DEVELOPMENT_vMain},  // 35 DEVELOPMENTTASK
    {4096, 100, T_3D_HISTORY_RENDER_vMain},  // 36 RENDER3DTASK
    {2048, 100, T_BATHYMETRY_vMain},  // 37 BATHYMETRYTASK
    {32768, 100, T_CHART_3D_vMain},  // 38 CHART3DTASK
    {8192, 100, T_HTML_vMain},  // 39 HTMLTASK
    {2048, 80, T_ETHERNET_vMain},  // 40 ETHERNETTASK
    {1024, 92, T_SOUND_vMain},  // 41 SOUNDTASK
    {16384, 90, T_SLPD_vMain},  // 42 SLPDTASK
    {16384, 100, T_SLPTEST_vMain},  // 43 SLPTESTTASK
    {4096, 100, T_SOCKET_vMain},  // 44 SOCKETTASK
    {4096, 60, T_XDUCERID_vMain},  // 45 XIDTASK
    {4096, 90, T_GMSG_vMain},  // 46 GMSGTASK
    {4096, 90, T_GMSG_vSocketMain},  // 47 GMSGSOCKETTASK
    {8192, 100, T_GMSG_vTestMain},  // 48 GMSGTESTTASK
    {16384, 100, T_SLP_CLIENT_vMain},  // 49 SLPCLIENTTASK
    {2048, 100, T_SUDP_IN_vMain},  // 50 SUDPIN
    {2048, 100, T_SUDP_OUT_vMain},  // 51 SUDPOUT
    {2048, 100, T_RADAR_vMain},  // 52 RADARTASK
    {1024, 100, T_RADAR_DATA_vMain},  // 53 RADARDATATASK
    {2048, 85, T_RADAR_SERVER_vMain},  // 54 RADARSERVERTASK
    {2048, 100, T_READ_RECORD_PINGDATA_vMain},  // 55 PINGRECORDREADTASK
    {1024, 100, T_RADAR_CLIENT_vMain},  // 56 RADARCLIENTTASK
    {32768, 97, T_ETHBCAST_vMain},  // 57 ETHBCASTTASK
    {16384, 100, T_ETH_UPDATER_vMain},  // 58 ETHUPDATERTASK
    {4096, 60, T_MSSCONTROL_vMain},  // 59 MSSCONTROLTASK
    {32768, 97, T_MSSBCAST_vMain},  // 60 MSSBCASTTASK
    {2048, 100, T_NET_PING_RECEIVE_vMain},  // 61 NETPINGRECEIVETASK
    {16384, 100, T_VECTRO_vMain},  // 62 VECTROTASK
    {2048, 90, T_BTREMOTE_vMain},  // 63 BTREMOTETASK
    {2048, 100, T_MESSAGEBOX_vMain},  // 64 MESSAGEBOXTASK
    {16384, 100, T_SOUNDMESH_LIVE_vMain},  // 65 SOUNDMESHLIVETASK
    {4096, 126, T_BITEPLANNER_vMain},  // 66 BITEPLANNERTASK
    {1024, 126, T_VECTRO_REMOTE_vMain},  // 67 VECTROREMOTETASK
    {4096, 126, T_CHART_SELECT_vMain},  // 68 MAPWRIGHTTASK
    {2048, 85, T_RADAR_SERVER_CHIRP_vMain},  // 69 CHIRPRADARSERVERTASK
    {2048, 85, T_FCIDSERVER_vMain},  // 70 FCIDSERVERTASK
    {1024, 85, T_BRASK_NETWORKING_vMain},  // 71 BRASKNETWORKTASK
};

// A queue's row is found at id - 1 and its name at id: Q_PING has id 9, so its pair {2, 64} is
// element 8 here and its name is str_queues[9]. A new queue therefore needs an entry at the
// matching place in both tables and a larger nqueues. If nqueues grew alone, the language would
// fill the missing rows with zeros, while a surplus row would not compile.
const QUEUE_PARAM QueueParams[nqueues] = {
    {1, 128},  // 1 Q_TRANSMIT_UART0
    {2, 1050},  // 2 Q_RECEIVE_UART0
    {1, 256},  // 3 Q_TRANSMIT_UART1
    {2, 1024},  // 4 Q_RECEIVE_UART1
    {1, 128},  // 5 Q_TRANSMIT_UART2
    {2, 256},  // 6 Q_RECEIVE_UART2
    {1, 128},  // 7 Q_TRANSMIT_UART3
    {2, 128},  // 8 Q_RECEIVE_UART3
    {2, 64},  // 9 Q_PING
    {4, 256},  // 10 Q_ETHERNET_TX
    {2, 16},  // 11 Q_SOUND
    {2, 1024},  // 12 Q_MSSBCAST_RX
    {4, 200},  // 13 Q_JSON_MSG
};

// Has two elements more than there are tasks: the reserved one at 0 and MAINTHREAD at ntasks + 1,
// which is 72 with 71 tasks. MAINTHREAD has no row in TaskParams, so its number must not be used
// there. A new task goes in front of MAINTHREAD and needs its row in TaskParams at the same id. A
// name need not resemble the entry function: id 68 is MAPWRIGHTTASK and runs T_CHART_SELECT_vMain.
// The position gives the id and not the start order, which main_start.h declares in arrays of its
// own.
const char* const str_tasks[ntasks + 2] = {
    "",  // 0
    "RTXCBUG",  // 1
    "UARTTASK",  // 2
    "DUMMYTASK",  // 3
    "DISPTASK",  // 4
    "VIEWTASK",  // 5
    "VIEWKEYTASK",  // 6
    "ADCTASK",  // 7
    "KBDTASK",  // 8
    "SPEEDTASK",  // 9
    "INFOTASK",  // 10
    "PROCESSTASK",  // 11
    "PINGTASK",  // 12
    "CHARTTASK",  // 13
    "NVRTASK",  // 14
    "MENUTASK",  // 15
    "NAVTASK",  // 16
    "BTNCTASK",  // 17
    "STARTTASK",  // 18
    "TONETASK",  // 19
    "NMEATASK",  // 20
    "ALARMTASK",  // 21
    "PCCTASK",  // 22
    "BARTASK",  // 23
    "ACCTASK",  // 24
    "WTEMPTASK",  // 25
    "BATTTASK",  // 26
    "INLINETESTTASK",  // 27
    "ACCCOMM",  // 28
    "MMCTASK",  // 29
    "HISTORYTASK",  // 30
    "BUTTONTASK",  // 31
    "CHARTINFOTASK",  // 32
    "HISTORY3DTASK",  // 33
    "PROCESS3DTASK",  // 34
    "DEVELOPMENTTASK",  // 35
    "RENDER3DTASK",  // 36
    "BATHYMETRYTASK",  // 37
    "CHART3DTASK",  // 38
    "HTMLTASK",  // 39
    "ETHERNETTASK",  // 40
    "SOUNDTASK",  // 41
    "SLPDTASK",  // 42
    "SLPTESTTASK",  // 43
    "SOCKETTASK",  // 44
    "XIDTASK",  // 45
    "GMSGTASK",  // 46
    "GMSGSOCKETTASK",  // 47
    "GMSGTESTTASK",  // 48
    "SLPCLIENTTASK",  // 49
    "SUDPIN",  // 50
    "SUDPOUT",  // 51
    "RADARTASK",  // 52
    "RADARDATATASK",  // 53
    "RADARSERVERTASK",  // 54
    "PINGRECORDREADTASK",  // 55
    "RADARCLIENTTASK",  // 56
    "ETHBCASTTASK",  // 57
    "ETHUPDATERTASK",  // 58
    "MSSCONTROLTASK",  // 59
    "MSSBCASTTASK",  // 60
    "NETPINGRECEIVETASK",  // 61
    "VECTROTASK",  // 62
    "BTREMOTETASK",  // 63
    "MESSAGEBOXTASK",  // 64
    "SOUNDMESHLIVETASK",  // 65
    "BITEPLANNERTASK",  // 66
    "VECTROREMOTETASK",  // 67
    "MAPWRIGHTTASK",  // 68
    "CHIRPRADARSERVERTASK",  // 69
    "FCIDSERVERTASK",  // 70
    "BRASKNETWORKTASK",  // 71
    "MAINTHREAD",  // 72
};

// Mailbox ids are numbered apart from task ids, so one cannot be used for the other: PINGTASK is
// task 12 but M_PING is mailbox 8, and KBDTASK is task 8 but M_KEYB is mailbox 10. Some do
// coincide, such as 13 for both CHARTTASK and M_CHART, which can hide a mix-up. There are also
// more mailboxes than tasks, 81 against 71. A name inserted in the middle shifts the ones after
// it, so the id definitions have to change together with this table.
const char* const str_mailboxes[nmboxes + 1] = {
    "",  // 0
    "M_CBUG",  // 1
    "M_COM1A",  // 2
    "M_DUMMY",  // 3
    "M_DISPLAY",  // 4
    "M_VIEW",  // 5
    "M_VIEWKEY",  // 6
    "M_ADC",  // 7
    "M_PING",  // 8
    "M_PROCESS",  // 9
    "M_KEYB",  // 10
    "M_SPEED",  // 11
    "M_INFO",  // 12
    "M_CHART",  // 13
    "M_NVRAM",  // 14
    "M_MENU",  // 15
    "M_NAV",  // 16
    "M_STARTUP",  // 17
    "M_TONE",  // 18
    "M_NMEA",  // 19
    "M_ALARM",  // 20
    "M_PCCOM",  // 21
    "M_BAROMETER",  // 22
    "M_ACCESSORY",  // 23
    "M_WTEMP",  // 24
    "M_BATTERY",  // 25
    "M_INLINETEST",  // 26
    "M_ACC_COMM",  // 27
    "M_ACC_REPLY",  // 28
    "M_MMC",  // 29
    "M_TIDEMOTE",  // 30
    "M_HISTORY",  // 31
    "M_BUTTON",  // 32
    "M_CHART_INFO",  // 33
    "M_3D_HISTORY",  // 34
    "M_3D_PROCESS",  // 35
    "M_3D_RENDER",  // 36
    "M_DEVELOPMENT",  // 37
    "M_DOWNRIGGER",  // 38
    "M_BATHYMETRY",  // 39
    "M_CHART3D",  // 40
    "M_HTML",  // 41
    "M_GATEWAY",  // 42
    "M_GWNAVDATA",  // 43
    "M_GATEWAY_NAV",  // 44
    "M_ETHERNET",  // 45
    "M_SOUND",  // 46
    "M_XMWEATHER",  // 47
    "M_XMWEATHER_DATA",  // 48
    "M_SLPD",  // 49
    "M_SLPTEST",  // 50
    "M_SOCKET",  // 51
    "M_XID",  // 52
    "M_GMSG",  // 53
    "M_GMSG_TEST",  // 54
    "M_SLPCLIENT",  // 55
    "M_SLPCLIENT2",  // 56
    "M_SUDPIN",  // 57
    "M_SUDPOUT",  // 58
    "M_RADAR",  // 59
    "M_RADAR_DATA",  // 60
    "M_RADAR_SERVER",  // 61
    "M_SYSTIME_EDIT",  // 62
    "M_RADAR_SERVER_TCP",  // 63
    "M_RADAR_CLIENT",  // 64
    "M_ETHBCAST",  // 65
    "M_ETHUPDATE",  // 66
    "M_MSS_CONTROL",  // 67
    "M_MSSUPDATER",  // 68
    "M_NETPING",  // 69
    "M_VECTRO",  // 70
    "M_BT_REMOTE",  // 71
    "M_MESSAGEBOX",  // 72
    "M_SOUNDMESH_LIVE",  // 73
    "M_BITEPLANNER",  // 74
    "M_VECTRO_REMOTE",  // 75
    "M_CHART_SELECT",  // 76
    "M_BTNC",  // 77
    "M_CHIRP_RADAR_SERVER",  // 78
    "M_DATA_CHIRP_RADAR_SERVER",  // 79
    "M_FCIDSERVER",  // 80
    "M_BRASK_NETWORKING",  // 81
};

// Semaphore ids form a numbering of their own: M_VIEW is mailbox 5, while SEMA_MBOX_VIEW is
// semaphore 55. The semaphore of a mailbox cannot be computed from the mailbox number, so the two
// are tied together by explicit MBOX_SEMA_BINDING pairs. With 317 semaphores the array has 318
// elements, and 317 is the last valid index. The code -1 has no element here; get_semaphore_name
// answers it before it indexes.
const char* const str_semaphores[nsemas + 1] = {
    "",  // 0
    "CBUGSEMA",  // 1
    "CBUGSEMA2",  // 2
    "SEMA_TRANSMIT_RDY_UART0",  // 3
    "SEMA_RECEIVE_RDY_UART0",  // 4
    "SEMA_TRANSMIT_RDY_UART1",  // 5
    "SEMA_RECEIVE_RDY_UART1",  // 6
    "SEMA_TRANSMIT_RDY_UART2",  // 7
    "SEMA_RECEIVE_RDY_UART2",  // 8
    "SEMA_TRANSMIT_RDY_UART3",  // 9
    "SEMA_RECEIVE_RDY_UART3",  // 10
    "SEMA_RECEIVE_ERROR",  // 11
    "SEMA_UART1_RECEIVE_ERROR",  // 12
    "SEMA_UART2_RECEIVE_ERROR",  // 13
    "SEMA_UART3_RECEIVE_ERROR",  // 14
    "SEMA_QUEUE_TX0",  // 15
    "SEMA_QUEUE_RX0",  // 16
    "SEMA_QUEUE_TX1",  // 17
    "SEMA_QUEUE_RX1",  // 18
    "SEMA_QUEUE_TX2",  // 19
    "SEMA_QUEUE_RX2",  // 20
    "SEMA_QUEUE_TX3",  // 21
    "SEMA_QUEUE_RX3",  // 22
    "SEMA_MBOX_ACC",  // 23
    "SEMA_MBOX_ACC_COMM",  // 24
    "SEMA_MBOX_ADC",  // 25
    "SEMA_MBOX_ALARM",  // 26
    "SEMA_MBOX_BATT",  // 27
    "SEMA_MBOX_BAR",  // 28
    "SEMA_MBOX_BATHYMETRY",  // 29
    "SEMA_MBOX_BUTTON",  // 30
    "SEMA_MBOX_CHART",  // 31
    "SEMA_MBOX_CHART3D",  // 32
    "SEMA_MBOX_HTML",  // 33
    "SEMA_MBOX_COM1A",  // 34
    "SEMA_MBOX_DISPLAY",  // 35
    "SEMA_MBOX_DUMMY",  // 36
    "SEMA_MBOX_HISTORY",  // 37
    "SEMA_MBOX_INFO",  // 38
    "SEMA_MBOX_BTNC",  // 39
    "SEMA_MBOX_INLINETEST",  // 40
    "SEMA_MBOX_KEYB",  // 41
    "SEMA_MBOX_MENU",  // 42
    "SEMA_MBOX_MMC",  // 43
    "SEMA_MBOX_NAV",  // 44
    "SEMA_MBOX_NMEA",  // 45
    "SEMA_MBOX_NVRAM",  // 46
    "SEMA_MBOX_PCC",  // 47
    "SEMA_MBOX_PING",  // 48
    "SEMA_MBOX_SONAR",  // 49
    "SEMA_MBOX_PROCESS",  // 50
    "SEMA_MBOX_SPEED",  // 51
    "SEMA_MBOX_STARTUP",  // 52
    "SEMA_MBOX_WTEMP",  // 53
    "SEMA_MBOX_TONE",  // 54
    "SEMA_MBOX_VIEW",  // 55
    "SEMA_MBOX_VIEWKEY",  // 56
    "SEMA_MBOX_CHART_INFO",  // 57
    "SEMA_MBOX_3D_HISTORY",  // 58
    "SEMA_MBOX_3D_PROCESS",  // 59
    "SEMA_MBOX_3D_RENDER",  // 60
    "SEMA_MBOX_DEVELOPMENT",  // 61
    "SEMA_TIMER_ACC",  // 62
    "SEMA_TIMER_ACC_COMM",  // 63
    "SEMA_TIMER_ADC",  // 64
    "SEMA_TIMER_ALARM",  // 65
    "SEMA_TIMER_BAROMETER",  // 66
    "SEMA_TIMER_BUTTON",  // 67
    "SEMA_TIMER_DBPOLL",  // 68
    "SEMA_TIMER_DISPLAY1",  // 69
    "SEMA_TIMER_DISPLAY2",  // 70
    "SEMA_TIMER_KEYB",  // 71
    "SEMA_TIMER_MMC",  // 72
    "SEMA_TIMER_NVRAM",  // 73
    "SEMA_TIMER_POS",  // 74
    "SEMA_TIMER_SPEED",  // 75
    "SEMA_TIMER_STARTUP",  // 76
    "SEMA_TIMER_TONE1",  // 77
    "SEMA_TIMER_TONE2",  // 78
    "SEMA_TIMER_VIEW_UPDATE",  // 79
    "SEMA_TIMER_NAV",  // 80
    "SEMA_TIMER_NMEA",  // 81
    "SEMA_TIMER_INFO",  // 82
    "SEMA_TIMER_SIM_MSG",  // 83
    "SEMA_TIMER_SONAR_TEST",  // 84
    "SEMA_TIMER_3D_HISTORY",  // 85
    "SEMA_TIMER_3D_PROCESS",  // 86
    "SEMA_TIMER_EXIT_KEY",  // 87
    "SEMA_ADC_COMPLETE",  // 88
    "SEMA_A2D_TEST",  // 89
    "SEMA_BDMA1_COMPLETE",  // 90
    "SEMA_FINE_TIMER0",  // 91
    "SEMA_FINE_TIMER1",  // 92
    "SEMA_FINE_TIMER2",  // 93
    "SEMA_FINE_TIMER3",  // 94
    "SEMA_HDTX0_COMPLETE",  // 95
    "SEMA_HDTX1_COMPLETE",  // 96
    "SEMA_HDTX2_COMPLETE",  // 97
    "SEMA_HDTX3_COMPLETE",  // 98
    "SEMA_KEYBOARD_LONG_GOTO",  // 99
    "SEMA_KEYCLICK_GOOD",  // 100
    "SEMA_KEYCLICK_BAD",  // 101
    "SEMA_NVRAM_UPDATE",  // 102
    "SEMA_SHUTDOWN_KEYB",  // 103
    "SEMA_VIEW_UPDATE",  // 104
    "SEMA_NMEA_DETECTED",  // 105
    "SEMA_SERIAL_KEYBOARD_DISABLE",  // 106
    "SEMA_PC_CONNECT",  // 107
    "SEMA_TEST_CONNECT",  // 108
    "SEMA_GPS_DETECTED",  // 109
    "SEMA_ACC_REPLY",  // 110
    "SEMA_INFOBOX_UPDATE",  // 111
    "SEMA_MMC_INT",  // 112
    "SEMA_USER_TEST",  // 113
    "SEMA_FISH_ALARM_LARGE",  // 114
    "SEMA_FISH_ALARM_MEDIUM",  // 115
    "SEMA_FISH_ALARM_SMALL",  // 116
    "SEMA_CLEAR_ALARMS",  // 117
    "SEMA_PERSONAL_DATA",  // 118
    "SEMA_SONAR_SHUTDOWN",  // 119
    "SEMA_TRIGGER_SONAR",  // 120
    "SEMA_CHART_SLEEP",  // 121
    "SEMA_CHART_AWAKE",  // 122
    "SEMA_TEST_PARAMS",  // 123
    "SEMA_PING_QNE",  // 124
    "SEMA_UPDATE_HISTORY",  // 125
    "SEMA_LVS",  // 126
    "SEMA_INLINE_TEST",  // 127
    "SEMA_DATA_COMPLETE",  // 128
    "SEMA_MMC_DMA",  // 129
    "SEMA_RENDER_3D",  // 130
    "SEMA_TEST_EXT_NMEA",  // 131
    "SEMA_MMC_MISC",  // 132
    "SEMA_VIEW_RELEASE_BITMAP",  // 133
    "SEMA_OPEN_GPS_CHANNEL",  // 134
    "SEMA_TIMEOUT_DR",  // 135
    "SEMA_TIMER_CHART3D_RENDER",  // 136
    "SEMA_TIMER_CHART3D_CURSOR",  // 137
    "SEMA_CHART3D_SETUP",  // 138
    "SEMA_MBOX_ETHERNET",  // 139
    "SEMA_FUSION_4",  // 140
    "SEMA_FUSION_5",  // 141
    "SEMA_FUSION_6",  // 142
    "SEMA_FUSION_7",  // 143
    "SEMS_FUSION_8",  // 144
    "SEMA_FUSION_9",  // 145
    "SEMA_FUSION_10",  // 146
    "SEMA_FUSION_11",  // 147
    "SEMA_FUSION_12",  // 148
    "SEMA_FUSION_13",  // 149
    "SEMA_FUSION_14",  // 150
    "SEMA_FUSION_15",  // 151
    "SEMA_ETHERNET_TX",  // 152
    "SEMA_ETHERNET_RX",  // 153
    "SEMA_ETHERNET_TX_ERROR",  // 154
    "SEMA_ETHERNET_RX_ERROR",  // 155
    "SEMA_TIMER_ETHERNET_TICK",  // 156
    "SEMA_ETHERNET_LINK_UP",  // 157
    "SEMA_ETHERNET_LINK_DOWN",  // 158
    "SEMA_GDC0",  // 159
    "SEMA_GDC1",  // 160
    "SEMA_GDC2",  // 161
    "SEMA_GDC3",  // 162
    "SEMA_IIC",  // 163
    "SEMA_HSMMC_INT",  // 164
    "SEMA_MBOX_SOUND",  // 165
    "SEMA_SOUND_DMA",  // 166
    "SEMA_SOUND_COMPLETE",  // 167
    "SEMA_TIMER_CHECK_VIDEO_OUT",  // 168
    "SEMA_3D_FREEZE",  // 169
    "SEMA_DISPINIT_COMPLETE",  // 170
    "SEMA_SWITCH_UART_INT",  // 171
    "SEMA_SWITCH_UART_EXT",  // 172
    "SEMA_EXT_UART_TIMEOUT",  // 173
    "SEMA_TIMER_XMWEATHER",  // 174
    "SEMA_MBOX_XMWEATHER",  // 175
    "SEMA_MBOX_XMWEATHER_DATA",  // 176
    "SEMA_TIMER_XMWEATHER_DATA",  // 177
    "SEMA_XMWEATHER_1",  // 178
    "SEMA_TIMER_XM_LOOP_PLAYBACK",  // 179
    "SEMA_BAUDRATE_CHANGED",  // 180
    "SEMA_CHART_REDRAW",  // 181
    "SEMA_MBOX_SLPD",  // 182
    "SEMA_TIMER_SLPD_AGE",  // 183
    "SEMA_MBOX_SLPTEST",  // 184
    "SEMA_MBOX_SOCKET",  // 185
    "SEMA_XID_COMPLETE",  // 186
    "SEMA_MBOX_XID",  // 187
    "SEMA_SONAR_TST",  // 188
    "SEMA_TIMER_TRANSELECTION",  // 189
    "SEMA_MBOX_GMSG",  // 190
    "SEMA_TIMER_GMSG",  // 191
    "SEMA_MBOX_GMSG_TEST",  // 192
    "SEMA_GMSG_SELECT",  // 193
    "SEMA_GMSG_TEST",  // 194
    "SEMA_MBOX_SLPCLIENT",  // 195
    "SEMA_SLPCLIENT_POLL",  // 196
    "SEMA_GMSG_PING",  // 197
    "SEMA_GMSG_NMEA",  // 198
    "SEMA_GMSG_TEMP",  // 199
    "SEMA_GMSG_ALARM",  // 200
    "SEMA_GMSG_NAV",  // 201
    "SEMA_MBOX_XDETECT",  // 202
    "SEMA_TEMP_INIT",  // 203
    "SEMA_MBOX_SUDPIN",  // 204
    "SEMA_SUDPIN_POLL",  // 205
    "SEMA_MBOX_SUDPOUT",  // 206
    "SEMA_SUDPOUT_POLL",  // 207
    "SEMA_TNHIST_WAIT",  // 208
    "SEMA_MBOX_RADAR",  // 209
    "SEMA_MBOX_RADAR_DATA",  // 210
    "SEMA_MBOX_RADAR_SERVER",  // 211
    "SEMA_MBOX_RADAR_SERVER_TCP",  // 212
    "SEMA_GMSG_RADAR_SERVER",  // 213
    "SEMA_GMSG_RADAR_SERVER_TCP",  // 214
    "SEMA_TIMER_RADAR_XMIT",  // 215
    "SEMA_TIMER_RADAR_WARMUP",  // 216
    "SEMA_TIMER_RADAR_HEARTBEAT",  // 217
    "SEMA_TIMER_RADAR_PLAYBACK",  // 218
    "SEMA_TIMER_RADAR_UPDATE",  // 219
    "SEMA_TIMER_WAYPOINT_TIMER",  // 220
    "SEMA_TIMER_RADAR_STANDBY_MSG",  // 221
    "SEMA_RADAR_TRIGGER_DELAY",  // 222
    "SEMA_MBOX_RADAR_CLIENT",  // 223
    "SEMA_GMSG_RADAR_CLIENT",  // 224
    "SEMA_TIMER_RADAR_CLIENT_XMIT",  // 225
    "SEMA_TIMER_RADAR_SIM_MSG",  // 226
    "SEMA_RADAR_RESTART_TRANSMIT",  // 227
    "SEMA_TIMER_RADAR_SERVER_HB",  // 228
    "SEMA_TIMER_RADAR_CLIENT_HB",  // 229
    "SEMA_CHART_AUTOZOOM_CHECK",  // 230
    "SEMA_NAVI_AUTOZOOM_RESTORE",  // 231
    "SEMA_CHART_CHART_DECLUTTER",  // 232
    "SEMA_TIMER_UART_INIT",  // 233
    "SEMA_MBOX_SYSTIME_EDIT",  // 234
    "SEMA_TIMER_RADAR_DATA",  // 235
    "SEMA_MBOX_ETHBCAST",  // 236
    "SEMA_TIMER_ALARM_TONE",  // 237
    "SEMA_SIMULATION_TIMER",  // 238
    "SEMA_VIEW_INFO",  // 239
    "SEMA_MBOX_ETH_UPDATER",  // 240
    "SEMA_TIMER_ETHUPDATE",  // 241
    "SEMA_TIMER_SIDE_POSTION_LOCK",  // 242
    "SEMA_TIMER_SWEEP_SPEED_ALARM",  // 243
    "SEMA_TIMER_MSS_DEPTH",  // 244
    "SEMA_QUEUE_MSSBCAST_RX",  // 245
    "SEMA_MBOX_MSSCONTROL",  // 246
    "SEMA_MSS_SWITCH_CONNECT",  // 247
    "SEMA_MBOX_MSS_UPDATER",  // 248
    "SEMA_TIMER_DISPLAY",  // 249
    "SEMA_SW_UPDATE_CHECK",  // 250
    "SEMA_MBOX_NETPING_RECEIVE",  // 251
    "SEMA_TIMER_NETWORK_DOWN",  // 252
    "SEMA_TIMER_MSS_VIEW_OFFSET",  // 253
    "SEMA_TIMER_MSS_YASR_DELAY",  // 254
    "SEMA_TIMER_START_SWEEPING",  // 255
    "SEMA_XDUCER_DETECT_FIRSTBOOT",  // 256
    "SEMA_TIMER_RETRACT_WAIT",  // 257
    "SEMA_TIMER_DEPLOYMENT_MSG",  // 258
    "SEMA_MBOX_VECTRO",  // 259
    "SEMA_GMSG_VECTRO",  // 260
    "SEMA_TIMER_VECTRO",  // 261
    "SEMA_TIMER_VENDOR_MSG",  // 262
    "SEMA_TIMER_ENCRYPT_MSG",  // 263
    "SEMA_MBOX_BTREMOTE",  // 264
    "SEMA_TIMER_BT_ACK",  // 265
    "SEMA_TIMER_BT_HB",  // 266
    "SEMA_TIMER_BT_CONF",  // 267
    "SEMA_TIMER_BT_BUTTON",  // 268
    "SEMA_MBOX_MESSAGEBOX",  // 269
    "SEMA_MBOX_SOUNDMESHLIVE",  // 270
    "SEMA_TIMER_SMX_MSG",  // 271
    "SEMA_TIMER_SMX_UPDATE",  // 272
    "SEMA_TIMER_QUICK_VIEW",  // 273
    "SEMA_TIMER_SMX_SIM",  // 274
    "SEMA_MBOX_BITEPLANNER",  // 275
    "SEMA_MBOX_VECTRO_REMOTE",  // 276
    "SEMA_KEYBOARD_LONG_MARK",  // 277
    "SEMA_MBOX_MAPWRIGHT",  // 278
    "SEMA_BT_TEXT_MESSAGE",  // 279
    "SEMA_BT_HFP_CHANGE",  // 280
    "SEMA_BT_SCAN_FOR_DEVICE",  // 281
    "SEMA_BT_DISCONNECT",  // 282
    "SEMA_BT_PHONE_CALL",  // 283
    "SEMA_BT_RETRY_TIMER",  // 284
    "SEMA_BT_CONNECT",  // 285
    "SEMA_TIMER_RADAR_CHIRP_HRTBEAT",  // 286
    "SEMA_TIMER_RADAR_CHIRP_PLAYBK",  // 287
    "SEMA_MBOX_CHIRP_RADAR_SERVER",  // 288
    "SEMA_CHIRP_RADAR_SERVER",  // 289
    "SEMA_DATA_CHIRP_RADAR_SERVER",  // 290
    "SEMA_TIMER_RADAR_CHIRP_JOIN",  // 291
    "SEMA_TIMER_VECTRO_CONTINUE",  // 292
    "SEMA_BEGIN_BT_CONNECT",  // 293
    "SEMA_TIMER_FLASHER_CURSOR_ON",  // 294
    "SEMA_JSON_MSG",  // 295
    "SEMA_PACKET_TIMER",  // 296
    "SEMA_MBOX_FCIDSERVER",  // 297
    "SEMA_GMSG_FCID",  // 298
    "SEMA_CARD_TIMER",  // 299
    "SEMA_BT_SCAN_FOR_BRASK",  // 300
    "SEMA_BRASK_PAIR_TIMER",  // 301
    "SEMA_KEYBOARD_LONG_INFO",  // 302
    "SEMA_BRASK_SPEED_ALARM_TIMER",  // 303
    "SEMA_BRASK_BANNER_TIMER",  // 304
    "SEMA_MBOX_BRASK_NETWORKING",  // 305
    "SEMA_TIMER_BRASK_NETWORKING_HB",  // 306
    "SEMA_GMSG_BRASK_NETWORKING",  // 307
    "SEMA_BRASK_CONNECTION_HB",  // 308
    "SEMA_RESTART_ETH_TIMER",  // 309
    "SEMA_RESTART_BRASK_TIMER",  // 310
    "SEMA_BRASK_FIRST_RX",  // 311
    "SEMA_BRASK_FIRST_RX_TIMEOUT",  // 312
    "SEMA_LUREWATCH_DISCON",  // 313
    "SEMA_BT_DEVICE_LIST",  // 314
    "SEMA_CURSOR_STOP",  // 315
    "SEMA_TIMER_POD_AUTO_RETRACT",  // 316
    "SEMA_TIMER_UNPAUSE_PING",  // 317
};

// Mutexes are counted by nres and carry the prefix RES_; 117 of them and the reserved entry make
// 118 elements. The numbers overlap with those of the other kinds: 9 is RES_NAV_DATA here,
// SPEEDTASK among the tasks, M_PROCESS among the mailboxes, SEMA_TRANSMIT_RDY_UART3 among the
// semaphores and Q_PING among the queues. An id must therefore go through the lookup of its own
// kind, since the wrong lookup still returns a plausible name.
const char* const str_mutexes[nres + 1] = {
    "",  // 0
    "RES_DATABASE",  // 1
    "RES_ADC",  // 2
    "RES_BDMA1",  // 3
    "RES_HISTORY",  // 4
    "RES_LVS",  // 5
    "RES_ZADIZA",  // 6
    "RES_XMODEM",  // 7
    "RES_MENU",  // 8
    "RES_NAV_DATA",  // 9
    "RES_NAV_EDIT",  // 10
    "RES_NAV_CONF",  // 11
    "RES_NAV_INFO",  // 12
    "RES_ALARMLIST",  // 13
    "RES_BAROMETER",  // 14
    "RES_FS_FOP",  // 15
    "RES_VIEW_LIST",  // 16
    "RES_CHART_MMC",  // 17
    "RES_MMC_HDWR",  // 18
    "RES_NAND_HDWR",  // 19
    "RES_CHART_CACHE",  // 20
    "RES_CHART_IMAGES",  // 21
    "RES_TIDEMOTE",  // 22
    "RES_ACC_200",  // 23
    "RES_ACC_83",  // 24
    "RES_ACC_455_L",  // 25
    "RES_ACC_455_R",  // 26
    "RES_TSU",  // 27
    "RES_S_INFO",  // 28
    "RES_PINGLIST",  // 29
    "RES_3D_HISTORY",  // 30
    "RES_3D_RENDER",  // 31
    "RES_MMU_ALLOC",  // 32
    "RES_DMA0",  // 33
    "RES_DMA1",  // 34
    "RES_DMA2",  // 35
    "RES_DMA3",  // 36
    "RES_INLINETEST",  // 37
    "RES_STATIC_TRACK",  // 38
    "RES_NAND_FILE_OPEN",  // 39
    "RES_POS_TUTORIAL",  // 40
    "RES_DOWNLINK",  // 41
    "RES_CHART3D",  // 42
    "RES_HTML",  // 43
    "RES_IIT",  // 44
    "RES_DAMTILES",  // 45
    "RES_CROSSTIE",  // 46
    "RES_FUSION_0",  // 47
    "RES_FUSION_1",  // 48
    "RES_FUSION_2",  // 49
    "RES_FUSION_3",  // 50
    "RES_FUSION_4",  // 51
    "RES_FUSION_5",  // 52
    "RES_FUSION_6",  // 53
    "RES_FUSION_7",  // 54
    "RES_ETHERNET_QUEUE",  // 55
    "RES_GDC_SYNCDATA",  // 56
    "RES_GDC0",  // 57
    "RES_GDC1",  // 58
    "RES_GDC2",  // 59
    "RES_GDC3",  // 60
    "RES_GDC4",  // 61
    "RES_GDC5",  // 62
    "RES_GDC6",  // 63
    "RES_GDC_INIT",  // 64
    "RES_HSMMC_HDWR",  // 65
    "RES_IIC",  // 66
    "RES_PPI_MOTOR",  // 67
    "RES_AIS_DATA",  // 68
    "RES_XMWEATHER_DATA",  // 69
    "RES_XMWEATHER_STATUS",  // 70
    "RES_CHART_GENERIC",  // 71
    "RES_XMWEATHER_POS_IMAGE",  // 72
    "RES_SLP",  // 73
    "RES_C_SYS",  // 74
    "RES_GMSG_MBOX_LIST",  // 75
    "RES_GMSG_TEST",  // 76
    "RES_NMEA",  // 77
    "RES_TEMP",  // 78
    "RES_PRINT",  // 79
    "RES_PING",  // 80
    "RES_GLOBAL_SERVICE_DIRECTORY",  // 81
    "RES_NET_DIALOG",  // 82
    "RES_TRACE",  // 83
    "RES_ALARM",  // 84
    "RES_SRVMONITOR",  // 85
    "RES_NAV",  // 86
    "RES_MTRACE",  // 87
    "RES_RADAR_SERVER",  // 88
    "RES_RADAR_SERVER_TCP",  // 89
    "RES_RADAR_DATA",  // 90
    "RES_RADAR_CLIENT",  // 91
    "RES_ACC_SHORT_TRANMIT",  // 92
    "RES_ETHBCAST",  // 93
    "RES_NMEADATA_MGR",  // 94
    "RES_NMEASRC_MGR",  // 95
    "RES_DATA_SOURCE",  // 96
    "RES_LOG",  // 97
    "RES_MSS",  // 98
    "RES_CHART_SELECT_MENU",  // 99
    "RES_SONAR_SHARE",  // 100
    "RES_MSS_VIEW",  // 101
    "RES_ROVELO_DATA",  // 102
    "RES_GMSG_VECTRO",  // 103
    "RES_QSV_YvIMAGE",  // 104
    "RES_MESSAGEBOX_CONF",  // 105
    "RES_TRUETYPE_FONT",  // 106
    "RES_SMX_BUFFER",  // 107
    "RES_COPROC_INIT",  // 108
    "RES_BT_REMOTE",  // 109
    "RES_SFS",  // 110
    "RES_CHIRP_RADAR_SERVER",  // 111
    "RES_DATA_CHIRP_RADAR_SERVER",  // 112
    "RES_FCID",  // 113
    "RES_BRASK_DIALOG",  // 114
    "RES_BRASK_NETWORKING",  // 115
    "RES_FS_GUNZIP",  // 116
    "RES_DEVICE_LIST",  // 117
};

// Lists the same 13 queues as QueueParams, shifted by one because of the reserved entry at 0. The
// first eight follow a pattern: UART n has transmit id 2n + 1 and receive id 2n + 2, so UART2 has
// 5 and 6. The pattern ends at id 9, where the queues no longer come in pairs.
const char* const str_queues[nqueues + 1] = {
    "",  // 0
    "Q_TRANSMIT_UART0",  // 1
    "Q_RECEIVE_UART0",  // 2
    "Q_TRANSMIT_UART1",  // 3
    "Q_RECEIVE_UART1",  // 4
    "Q_TRANSMIT_UART2",  // 5
    "Q_RECEIVE_UART2",  // 6
    "Q_TRANSMIT_UART3",  // 7
    "Q_RECEIVE_UART3",  // 8
    "Q_PING",  // 9
    "Q_ETHERNET_TX",  // 10
    "Q_SOUND",  // 11
    "Q_MSSBCAST_RX",  // 12
    "Q_JSON_MSG",  // 13
};

// No block map is defined at build time; the one entry keeps the table non-empty.
const char* const str_memblocks[1] = {""};

namespace {

// Returned by the lookups for an id out of range, so a caller that prints the name gets readable
// text and needs no null test. It looks like any other name to the caller; code that must tell a
// bad id apart has to test the id itself. Id 0 of tasks, mailboxes, semaphores, mutexes and queues
// does not lead here but to the reserved entry of the table.
constexpr const char* INVALID_NAME = "INVALID";

}  // namespace

// Accepts ids up to ntasks + 1, one beyond the last task, so that the main thread has a name too.
// With 71 tasks, 72 gives MAINTHREAD and 73 gives INVALID. The result points to a string literal:
// it stays valid for the whole run, and the caller must neither free nor change it.
const char* get_task_name(S32 id) {
  // Both bounds are needed because the id is signed: without the first test a negative id would
  // read in front of the table. The element is read only after both tests hold.
  return (id >= 0 && id <= ntasks + 1) ? str_tasks[id] : INVALID_NAME;
}

// Reads constant data only, so several tasks can call it at the same time without a lock. The same
// holds for the other lookups.
const char* get_mailbox_name(S32 id) {
  // The upper bound is inclusive because the ids run from 1 to nmboxes and the table has nmboxes +
  // 1 elements: 81 gives M_BRASK_NETWORKING and 82 gives INVALID. With < the last mailbox would
  // lose its name.
  return (id >= 0 && id <= nmboxes) ? str_mailboxes[id] : INVALID_NAME;
}

// Differs from the other lookups in that one negative value has a meaning of its own: -1 gives
// RC_TIMEOUT, while -2 and below give INVALID. A caller can therefore pass such a code straight in
// and print the result.
const char* get_semaphore_name(S32 id) {
  // Has to come before the range test, which turns down every negative id and would report this
  // code as INVALID.
  if (id == -1) {
    // A literal of its own and not a table element, so it takes up no id and is not counted in
    // nsemas.
    return "RC_TIMEOUT";
  }
  // 1 gives CBUGSEMA, 317 gives SEMA_TIMER_UNPAUSE_PING and 318 gives INVALID. If nsemas were
  // raised without adding a name, the last elements would be null pointers, and this line would
  // return null where callers expect text.
  return (id >= 0 && id <= nsemas) ? str_semaphores[id] : INVALID_NAME;
}

// The count behind this lookup is nres, as mutexes are the resources of the RES_ names. Knowing
// the id is enough; the mutex itself is not touched, so its state does not matter.
const char* get_mutex_name(S32 id) {
  // 1 gives RES_DATABASE, 117 gives RES_DEVICE_LIST and 118 gives INVALID, again with an inclusive
  // upper bound because of the reserved entry at 0.
  return (id >= 0 && id <= nres) ? str_mutexes[id] : INVALID_NAME;
}

// Expects the queue id and not the index into QueueParams. The row of Q_PING has index 8 there,
// but get_queue_name(8) gives Q_RECEIVE_UART3, the queue before it.
const char* get_queue_name(S32 id) {
  // 13 gives Q_JSON_MSG and 14 gives INVALID. The table is sized by the same nqueues that is
  // tested here, so the bound and the array grow together.
  return (id >= 0 && id <= nqueues) ? str_queues[id] : INVALID_NAME;
}

// Only the maps defined at build time have names; maps made at run time are unnamed.
const char* get_memory_name(S32 id) {
  // The upper bound is exclusive here, unlike in the other lookups, so ids start at 0 and no entry
  // is reserved. While nmaps is 0 no id passes and each call gives INVALID. The table has a fixed
  // length of one and is not sized by nmaps, so raising nmaps above 1 requires more names in
  // str_memblocks first; otherwise this line would read past its end.
  return (id >= 0 && id < nmaps) ? str_memblocks[id] : INVALID_NAME;
}
