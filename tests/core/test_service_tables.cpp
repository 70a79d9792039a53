// Tests of the service tables: counts, parameters, ids and names, and the name accessors.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"

namespace {

// Pins the service tables to numbers and names written out by hand, so that a shifted id, a
// renamed entry or a resized table fails here. For the named objects the id constant, the name
// table it indexes and the accessor in front of that table have to agree. Name tables hold an
// empty string at 0 and the first real id at 1, whereas TaskParams and QueueParams start directly
// with id 1, which is why the tests index those two with the id minus one. The tests only read the
// tables, so they can run in any order.
TEST(ServiceTables, Counts) {
  EXPECT_EQ(ntasks, 71);
  EXPECT_EQ(nmboxes, 81);
  EXPECT_EQ(nsemas, 317);
  EXPECT_EQ(nres, 117);
  EXPECT_EQ(nqueues, 13);
  EXPECT_EQ(ntmrs, 75);
  EXPECT_EQ(nmaps, 0);
  EXPECT_EQ(dnmaps, 8);
  // The main thread takes the first id after the 71 tasks. It has a name but no row in TaskParams.
  EXPECT_EQ(MAIN_TASK_ID, 72);
  // std::size takes the length from the array itself, so these lines check the real tables and not
  // just the count constants.
  EXPECT_EQ(std::size(TaskParams), 71u);
  EXPECT_EQ(std::size(QueueParams), 13u);
  // 73 is the empty entry at 0, the 71 tasks and the main thread at 72. The other name tables have
  // no such extra entry and hold one more than their count, for example 82 strings for 81
  // mailboxes.
  EXPECT_EQ(std::size(str_tasks), 73u);
  EXPECT_EQ(std::size(str_mailboxes), 82u);
  EXPECT_EQ(std::size(str_semaphores), 318u);
  EXPECT_EQ(std::size(str_mutexes), 118u);
  EXPECT_EQ(std::size(str_queues), 14u);
  EXPECT_EQ(std::size(str_memblocks), 1u);
}

// One call of a name accessor and the text it must return. The accessors share a signature, so one
// loop can drive them all, and accessor_name tells in a failure which of them was called.
struct NameCase {
  const char* (*accessor)(S32);
  const char* accessor_name;
  S32 id;
  const char* expected;
};

TEST(ServiceTables, NameAccessors) {
  // The rows for the named tables sit at their edges: 0, the first id, the last id and the nearest
  // ids outside. For mailboxes 81 is still M_BRASK_NETWORKING and 82 is INVALID. Tasks reach one
  // further than ntasks, to 72. Semaphores alone give a name to a negative id: -1 is RC_TIMEOUT,
  // so their lower bound is tested with -2.
  const NameCase cases[] = {
      {get_semaphore_name, "semaphore", 104, "SEMA_VIEW_UPDATE"},
      {get_semaphore_name, "semaphore", -1, "RC_TIMEOUT"},
      {get_semaphore_name, "semaphore", 318, "INVALID"},
      {get_semaphore_name, "semaphore", -2, "INVALID"},
      {get_semaphore_name, "semaphore", 0, ""},
      {get_semaphore_name, "semaphore", 1, "CBUGSEMA"},
      {get_semaphore_name, "semaphore", 317, "SEMA_TIMER_UNPAUSE_PING"},
      {get_task_name, "task", 72, "MAINTHREAD"},
      {get_task_name, "task", 0, ""},
      {get_task_name, "task", 1, "RTXCBUG"},
      {get_task_name, "task", 71, "BRASKNETWORKTASK"},
      {get_task_name, "task", 73, "INVALID"},
      {get_task_name, "task", -1, "INVALID"},
      {get_mailbox_name, "mailbox", 0, ""},
      {get_mailbox_name, "mailbox", 1, "M_CBUG"},
      {get_mailbox_name, "mailbox", 14, "M_NVRAM"},
      {get_mailbox_name, "mailbox", 81, "M_BRASK_NETWORKING"},
      {get_mailbox_name, "mailbox", 82, "INVALID"},
      {get_mailbox_name, "mailbox", -1, "INVALID"},
      {get_mutex_name, "mutex", 0, ""},
      {get_mutex_name, "mutex", 1, "RES_DATABASE"},
      {get_mutex_name, "mutex", 117, "RES_DEVICE_LIST"},
      {get_mutex_name, "mutex", 118, "INVALID"},
      {get_mutex_name, "mutex", -1, "INVALID"},
      {get_queue_name, "queue", 0, ""},
      {get_queue_name, "queue", 1, "Q_TRANSMIT_UART0"},
      {get_queue_name, "queue", 9, "Q_PING"},
      {get_queue_name, "queue", 13, "Q_JSON_MSG"},
      {get_queue_name, "queue", 14, "INVALID"},
      {get_queue_name, "queue", -1, "INVALID"},
      // No block map is defined at build time, so no id has a name.
      {get_memory_name, "memory", 0, "INVALID"},
      {get_memory_name, "memory", 1, "INVALID"},
      {get_memory_name, "memory", -1, "INVALID"},
  };
  for (const NameCase& c : cases) {
    const char* name = c.accessor(c.id);
    // An id out of range must still give a string, never null. ASSERT ends the whole test at the
    // first null, so the later rows are then not tried.
    ASSERT_NE(name, nullptr) << c.accessor_name << " " << c.id;
    EXPECT_STREQ(name, c.expected) << c.accessor_name << " " << c.id;
  }
}

TEST(ServiceTables, QueueParams) {
  struct Row {
    QUEUE_ID id;
    // The id written out as a number. Comparing it with the constant catches a renumbered queue,
    // which a lookup by the constant alone could follow without failing.
    S32 number;
    const char* name;
    U32 width;
    U32 depth;
  };
  const Row rows[] = {
      {Q_TRANSMIT_UART0, 1, "Q_TRANSMIT_UART0", 1, 128},
      {Q_RECEIVE_UART0, 2, "Q_RECEIVE_UART0", 2, 1050},
      {Q_TRANSMIT_UART1, 3, "Q_TRANSMIT_UART1", 1, 256},
      {Q_RECEIVE_UART1, 4, "Q_RECEIVE_UART1", 2, 1024},
      {Q_TRANSMIT_UART2, 5, "Q_TRANSMIT_UART2", 1, 128},
      {Q_RECEIVE_UART2, 6, "Q_RECEIVE_UART2", 2, 256},
      {Q_TRANSMIT_UART3, 7, "Q_TRANSMIT_UART3", 1, 128},
      {Q_RECEIVE_UART3, 8, "Q_RECEIVE_UART3", 2, 128},
      {Q_PING, 9, "Q_PING", 2, 64},
      {Q_ETHERNET_TX, 10, "Q_ETHERNET_TX", 4, 256},
      {Q_SOUND, 11, "Q_SOUND", 2, 16},
      {Q_MSSBCAST_RX, 12, "Q_MSSBCAST_RX", 2, 1024},
      {Q_JSON_MSG, 13, "Q_JSON_MSG", 4, 200},
  };
  // Without this, a queue added to the table but not listed here would go unchecked.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(nqueues));
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<S32>(r.id), r.number) << r.name;
    EXPECT_STREQ(str_queues[r.number], r.name);
    // The parameters lie one below the id: Q_PING is 9, so its name is str_queues[9], but its
    // width 2 and depth 64 are in QueueParams[8].
    EXPECT_EQ(QueueParams[r.number - 1].QParamWidth, r.width) << r.name;
    EXPECT_EQ(QueueParams[r.number - 1].QParamDepth, r.depth) << r.name;
  }
}

// Every row of the task table: id, name, stack, priority and entry function.
TEST(ServiceTables, TaskParams) {
  // Unlike the semaphore, mailbox and resource tests further down, which take samples, this one
  // lists each task, so a changed stack, priority or entry function has to be changed here too.
  struct Row {
    TASK_ID id;
    S32 number;
    const char* name;
    U16 stack;
    PRIORITY prio;
    // Entry functions are compared by address and none is called, so the test starts no task.
    TASK_ENTRY entry;
  };
  const Row rows[] = {
      {TASK_RTXCBUG, 1, "RTXCBUG", 2048, 90, rtxcbug},
      {TASK_UARTTASK, 2, "UARTTASK", 1024, 70, T_UART_vMain},
      {TASK_DUMMYTASK, 3, "DUMMYTASK", 1024, 100, T_DUMMY_vMain},
      {TASK_DISPTASK, 4, "DISPTASK", 1024, 100, T_DISPLAY_vMain},
      {TASK_VIEWTASK, 5, "VIEWTASK", 8192, 100, T_VIEW_vMain},
      {TASK_VIEWKEYTASK, 6, "VIEWKEYTASK", 512, 98, T_VIEWKEY_vMain},
      {TASK_ADCTASK, 7, "ADCTASK", 1024, 90, T_ADC_vMain},
      {TASK_KBDTASK, 8, "KBDTASK", 2048, 95, T_KEYBOARD_vMain},
      {TASK_SPEEDTASK, 9, "SPEEDTASK", 1024, 100, T_SPEED_vMain},
      {TASK_INFOTASK, 10, "INFOTASK", 1024, 100, T_INFO_vMain},
      {TASK_PROCESSTASK, 11, "PROCESSTASK", 2048, 81, T_N_PROCESS_vMain},
      {TASK_PINGTASK, 12, "PINGTASK", 2048, 100, T_N_PING_vMain},
      {TASK_CHARTTASK, 13, "CHARTTASK", 20480, 100, T_CHART_vMain},
      {TASK_NVRTASK, 14, "NVRTASK", 1024, 100, T_NVRAM_vMain},
      {TASK_MENUTASK, 15, "MENUTASK", 4098, 98, T_MENU_vMain},
      {TASK_NAVTASK, 16, "NAVTASK", 16384, 98, T_NAV_vMain},
      {TASK_BTNCTASK, 17, "BTNCTASK", 32768, 100, T_BTNC_vMain},
      {TASK_STARTTASK, 18, "STARTTASK", 2048, 95, T_STARTUP_vMain},
      {TASK_TONETASK, 19, "TONETASK", 1024, 92, T_TONE_vMain},
      {TASK_NMEATASK, 20, "NMEATASK", 4096, 70, T_NMEA_vMain},
      {TASK_ALARMTASK, 21, "ALARMTASK", 1024, 100, T_ALARM_vMain},
      {TASK_PCCTASK, 22, "PCCTASK", 2048, 100, T_PCC_vMain},
      {TASK_BARTASK, 23, "BARTASK", 1024, 100, T_BAROMETER_vMain},
      {TASK_ACCTASK, 24, "ACCTASK", 512, 100, T_ACC_vMain},
      {TASK_WTEMPTASK, 25, "WTEMPTASK", 1024, 100, T_TEMP_vMain},
      {TASK_BATTTASK, 26, "BATTTASK", 1024, 100, T_BATTERY_vMain},
      {TASK_INLINETESTTASK, 27, "INLINETESTTASK", 4096, 100, T_INLINETEST_vMain},
      {TASK_ACCCOMM, 28, "ACCCOMM", 512, 80, T_ACC_COMM_vMain},
      {TASK_MMCTASK, 29, "MMCTASK", 4096, 100, T_MMC_vMain},
      {TASK_HISTORYTASK, 30, "HISTORYTASK", 2048, 100, T_N_HISTORY_vMain},
      {TASK_BUTTONTASK, 31, "BUTTONTASK", 512, 100, T_BUTTON_vMain},
      {TASK_CHARTINFOTASK, 32, "CHARTINFOTASK", 32768, 100, T_CHART_INFO_vMain},
      {TASK_HISTORY3DTASK, 33, "HISTORY3DTASK", 4096, 100, T_3D_HISTORY_vMain},
      {TASK_PROCESS3DTASK, 34, "PROCESS3DTASK", 4096, 100, T_3D_PROCESS_vMain},
      {TASK_DEVELOPMENTTASK, 35, "DEVELOPMENTTASK", 1024, 100, T_DEVELOPMENT_vMain},
      {TASK_RENDER3DTASK, 36, "RENDER3DTASK", 4096, 100, T_3D_HISTORY_RENDER_vMain},
      {TASK_BATHYMETRYTASK, 37, "BATHYMETRYTASK", 2048, 100, T_BATHYMETRY_vMain},
      {TASK_CHART3DTASK, 38, "CHART3DTASK", 32768, 100, T_CHART_3D_vMain},
      {TASK_HTMLTASK, 39, "HTMLTASK", 8192, 100, T_HTML_vMain},
      {TASK_ETHERNETTASK, 40, "ETHERNETTASK", 2048, 80, T_ETHERNET_vMain},
      {TASK_SOUNDTASK, 41, "SOUNDTASK", 1024, 92, T_SOUND_vMain},
      {TASK_SLPDTASK, 42, "SLPDTASK", 16384, 90, T_SLPD_vMain},
      {TASK_SLPTESTTASK, 43, "SLPTESTTASK", 16384, 100, T_SLPTEST_vMain},
      {TASK_SOCKETTASK, 44, "SOCKETTASK", 4096, 100, T_SOCKET_vMain},
      {TASK_XIDTASK, 45, "XIDTASK", 4096, 60, T_XDUCERID_vMain},
      {TASK_GMSGTASK, 46, "GMSGTASK", 4096, 90, T_GMSG_vMain},
      {TASK_GMSGSOCKETTASK, 47, "GMSGSOCKETTASK", 4096, 90, T_GMSG_vSocketMain},
      {TASK_GMSGTESTTASK, 48, "GMSGTESTTASK", 8192, 100, T_GMSG_vTestMain},
      {TASK_SLPCLIENTTASK, 49, "SLPCLIENTTASK", 16384, 100, T_SLP_CLIENT_vMain},
      {TASK_SUDPIN, 50, "SUDPIN", 2048, 100, T_SUDP_IN_vMain},
      {TASK_SUDPOUT, 51, "SUDPOUT", 2048, 100, T_SUDP_OUT_vMain},
      {TASK_RADARTASK, 52, "RADARTASK", 2048, 100, T_RADAR_vMain},
      {TASK_RADARDATATASK, 53, "RADARDATATASK", 1024, 100, T_RADAR_DATA_vMain},
      {TASK_RADARSERVERTASK, 54, "RADARSERVERTASK", 2048, 85, T_RADAR_SERVER_vMain},
      {TASK_PINGRECORDREADTASK, 55, "PINGRECORDREADTASK", 2048, 100, T_READ_RECORD_PINGDATA_vMain},
      {TASK_RADARCLIENTTASK, 56, "RADARCLIENTTASK", 1024, 100, T_RADAR_CLIENT_vMain},
      {TASK_ETHBCASTTASK, 57, "ETHBCASTTASK", 32768, 97, T_ETHBCAST_vMain},
      {TASK_ETHUPDATERTASK, 58, "ETHUPDATERTASK", 16384, 100, T_ETH_UPDATER_vMain},
      {TASK_MSSCONTROLTASK, 59, "MSSCONTROLTASK", 4096, 60, T_MSSCONTROL_vMain},
      {TASK_MSSBCASTTASK, 60, "MSSBCASTTASK", 32768, 97, T_MSSBCAST_vMain},
      {TASK_NETPINGRECEIVETASK, 61, "NETPINGRECEIVETASK", 2048, 100, T_NET_PING_RECEIVE_vMain},
      {TASK_VECTROTASK, 62, "VECTROTASK", 16384, 100, T_VECTRO_vMain},
      {TASK_BTREMOTETASK, 63, "BTREMOTETASK", 2048, 90, T_BTREMOTE_vMain},
      {TASK_MESSAGEBOXTASK, 64, "MESSAGEBOXTASK", 2048, 100, T_MESSAGEBOX_vMain},
      {TASK_SOUNDMESHLIVETASK, 65, "SOUNDMESHLIVETASK", 16384, 100, T_SOUNDMESH_LIVE_vMain},
      {TASK_BITEPLANNERTASK, 66, "BITEPLANNERTASK", 4096, 126, T_BITEPLANNER_vMain},
      {TASK_VECTROREMOTETASK, 67, "VECTROREMOTETASK", 1024, 126, T_VECTRO_REMOTE_vMain},
      {TASK_MAPWRIGHTTASK, 68, "MAPWRIGHTTASK", 4096, 126, T_CHART_SELECT_vMain},
      {TASK_CHIRPRADARSERVERTASK, 69, "CHIRPRADARSERVERTASK", 2048, 85, T_RADAR_SERVER_CHIRP_vMain},
      {TASK_FCIDSERVERTASK, 70, "FCIDSERVERTASK", 2048, 85, T_FCIDSERVER_vMain},
      {TASK_BRASKNETWORKTASK, 71, "BRASKNETWORKTASK", 1024, 85, T_BRASK_NETWORKING_vMain},
  };
  // Stops before the loop when the lengths differ. With equal lengths and numbers running from 1
  // to 71, the index r.number - 1 stays inside TaskParams and no task is left out.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(ntasks));
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<S32>(r.id), r.number) << r.name;
    EXPECT_STREQ(str_tasks[r.number], r.name);
    EXPECT_STREQ(get_task_name(r.number), r.name);
    const TASK_PARAM& p = TaskParams[r.number - 1];
    EXPECT_EQ(p.TParamStackSize, r.stack) << r.name;
    EXPECT_EQ(p.TParamPriority, r.prio) << r.name;
    EXPECT_EQ(p.TParamStartFunction, r.entry) << r.name;
  }
}

// Holds the odd value on its own, so that rounding it both in the table and in the row of the test
// above still fails here. TASK_MENUTASK is 15, so the stack is read from row 14.
TEST(ServiceTables, MenuTaskStackIsOddSize) {
  // The menu task's stack is 4098 bytes in the table, not 4096.
  EXPECT_STREQ(str_tasks[TASK_MENUTASK], "MENUTASK");
  EXPECT_EQ(TaskParams[TASK_MENUTASK - 1].TParamStackSize, 4098);
}

// The first loop names the task whose entry is null, by id and not by row, hence the i + 1. The
// set then shows whether two tasks share a function.
TEST(ServiceTables, EveryTaskHasAnEntry) {
  for (S32 i = 0; i < ntasks; ++i) {
    EXPECT_NE(TaskParams[i].TParamStartFunction, nullptr) << "task " << i + 1;
  }
  // The set keeps one copy of each address. If two of the 71 tasks had the same entry it would
  // hold 70, which catches a row copied from another task with its entry left unchanged. The
  // failure gives only the count, not the tasks concerned.
  std::set<TASK_ENTRY> entries;
  for (S32 i = 0; i < ntasks; ++i) {
    entries.insert(TaskParams[i].TParamStartFunction);
  }
  EXPECT_EQ(entries.size(), static_cast<size_t>(ntasks));
}

// Each name table: index 0 empty, every other entry present, non-empty and unique.
TEST(ServiceTables, NamesAreUnique) {
  // One name table as pointer and length. The arrays differ in size and so in type, and an array
  // reduced to a pointer no longer knows its length, so the length is stored beside it.
  struct Table {
    const char* what;
    const char* const* names;
    size_t size;
  };
  // The length of str_tasks takes in the main thread's name at 72, so that name has to differ from
  // the 71 task names as well.
  const Table tables[] = {
      {"tasks", str_tasks, std::size(str_tasks)},
      {"mailboxes", str_mailboxes, std::size(str_mailboxes)},
      {"semaphores", str_semaphores, std::size(str_semaphores)},
      {"mutexes", str_mutexes, std::size(str_mutexes)},
      {"queues", str_queues, std::size(str_queues)},
  };
  for (const Table& t : tables) {
    ASSERT_NE(t.names[0], nullptr) << t.what;
    EXPECT_STREQ(t.names[0], "") << t.what;
    // Made anew for each table, so a name has to be unique only within its own table. It holds
    // std::string because a set of const char* would compare addresses and miss two equal texts
    // stored apart.
    std::set<std::string> seen;
    // Starts at 1 because the entry at 0 has to be empty and would fail the length check.
    for (size_t i = 1; i < t.size; ++i) {
      // This has to end the test, because neither strlen nor the std::string made for the set may
      // be given a null pointer. The index in the message is the id without a name.
      ASSERT_NE(t.names[i], nullptr) << t.what << " " << i;
      EXPECT_GT(std::strlen(t.names[i]), 0u) << t.what << " " << i;
      // The second member is false when the text is already in the set, so the later of two equal
      // names is the one reported.
      EXPECT_TRUE(seen.insert(t.names[i]).second) << t.what << " duplicate " << t.names[i];
    }
  }
  ASSERT_NE(str_memblocks[0], nullptr);
  EXPECT_STREQ(str_memblocks[0], "");
}

// Shared by the three id tests below. Semaphore, mailbox and resource constants are all stored as
// plain S32, so the compiler does not notice a constant put in the wrong list; only its number and
// name give it away.
struct IdName {
  S32 enum_value;
  S32 number;
  const char* name;
};

// Samples the ids instead of listing all 317. Neighbours in the sample, such as 143 to 145, fix
// the order within a run, and the last row equals nsemas, so an entry inserted before it pushes it
// off its number. Names are compared letter by letter: 144 is SEMS_FUSION_8, between two names
// that begin with SEMA.
TEST(ServiceTables, SemaphoreIds) {
  const IdName cases[] = {
      {SEMA_NONE, 0, ""},
      {CBUGSEMA, 1, "CBUGSEMA"},
      {CBUGSEMA2, 2, "CBUGSEMA2"},
      {SEMA_TRANSMIT_RDY_UART0, 3, "SEMA_TRANSMIT_RDY_UART0"},
      {SEMA_MBOX_ACC, 23, "SEMA_MBOX_ACC"},
      {SEMA_MBOX_SONAR, 49, "SEMA_MBOX_SONAR"},
      {SEMA_TIMER_VIEW_UPDATE, 79, "SEMA_TIMER_VIEW_UPDATE"},
      {SEMA_NVRAM_UPDATE, 102, "SEMA_NVRAM_UPDATE"},
      {SEMA_VIEW_UPDATE, 104, "SEMA_VIEW_UPDATE"},
      {SEMA_FUSION_7, 143, "SEMA_FUSION_7"},
      {SEMS_FUSION_8, 144, "SEMS_FUSION_8"},
      {SEMA_FUSION_9, 145, "SEMA_FUSION_9"},
      {SEMA_TIMER_SIDE_POSTION_LOCK, 242, "SEMA_TIMER_SIDE_POSTION_LOCK"},
      {SEMA_CHIRP_RADAR_SERVER, 289, "SEMA_CHIRP_RADAR_SERVER"},
      {SEMA_DATA_CHIRP_RADAR_SERVER, 290, "SEMA_DATA_CHIRP_RADAR_SERVER"},
      {SEMA_JSON_MSG, 295, "SEMA_JSON_MSG"},
      {SEMA_TIMER_POD_AUTO_RETRACT, 316, "SEMA_TIMER_POD_AUTO_RETRACT"},
      {SEMA_TIMER_UNPAUSE_PING, 317, "SEMA_TIMER_UNPAUSE_PING"},
  };
  for (const IdName& c : cases) {
    // The checks together show what moved. If the constant became 105 while the table kept
    // SEMA_VIEW_UPDATE at 104, the first and third would fail and the second pass. If only the
    // table moved, the first would pass and the second fail.
    EXPECT_EQ(c.enum_value, c.number) << c.name;
    EXPECT_STREQ(str_semaphores[c.number], c.name);
    EXPECT_STREQ(get_semaphore_name(c.enum_value), c.name);
  }
}

// Samples 12 of the 81 mailboxes, the first and the last among them. Some, such as M_ACC_REPLY at
// 28 and M_GWNAVDATA at 43, have no row in the wake-up test below, so this is where their numbers
// are checked.
TEST(ServiceTables, MailboxIds) {
  const IdName cases[] = {
      {M_CBUG, 1, "M_CBUG"},
      {M_COM1A, 2, "M_COM1A"},
      {M_KEYB, 10, "M_KEYB"},
      {M_NVRAM, 14, "M_NVRAM"},
      {M_ACC_REPLY, 28, "M_ACC_REPLY"},
      {M_TIDEMOTE, 30, "M_TIDEMOTE"},
      {M_GWNAVDATA, 43, "M_GWNAVDATA"},
      {M_SLPCLIENT2, 56, "M_SLPCLIENT2"},
      {M_SYSTIME_EDIT, 62, "M_SYSTIME_EDIT"},
      {M_MSSUPDATER, 68, "M_MSSUPDATER"},
      {M_FCIDSERVER, 80, "M_FCIDSERVER"},
      {M_BRASK_NETWORKING, 81, "M_BRASK_NETWORKING"},
  };
  for (const IdName& c : cases) {
    EXPECT_EQ(c.enum_value, c.number) << c.name;
    EXPECT_STREQ(str_mailboxes[c.number], c.name);
    EXPECT_STREQ(get_mailbox_name(c.enum_value), c.name);
  }
}

// Resources and mutexes are the same objects here: a RES_ constant indexes str_mutexes and is
// passed to get_mutex_name. RES_FUSION_0 at 47 and RES_FUSION_7 at 54 leave six ids between them,
// so an id added or lost in that run shows in the second.
TEST(ServiceTables, ResourceIds) {
  const IdName cases[] = {
      {RES_DATABASE, 1, "RES_DATABASE"},
      {RES_ADC, 2, "RES_ADC"},
      {RES_MENU, 8, "RES_MENU"},
      {RES_NAV_DATA, 9, "RES_NAV_DATA"},
      {RES_FUSION_0, 47, "RES_FUSION_0"},
      {RES_FUSION_7, 54, "RES_FUSION_7"},
      {RES_ACC_SHORT_TRANMIT, 92, "RES_ACC_SHORT_TRANMIT"},
      {RES_QSV_YvIMAGE, 104, "RES_QSV_YvIMAGE"},
      {RES_TRUETYPE_FONT, 106, "RES_TRUETYPE_FONT"},
      {RES_FS_GUNZIP, 116, "RES_FS_GUNZIP"},
      {RES_DEVICE_LIST, 117, "RES_DEVICE_LIST"},
  };
  for (const IdName& c : cases) {
    EXPECT_EQ(c.enum_value, c.number) << c.name;
    EXPECT_STREQ(str_mutexes[c.number], c.name);
    EXPECT_STREQ(get_mutex_name(c.enum_value), c.name);
  }
}

// The task mailboxes that the start sequence binds to their wake-up semaphores:
// both ids and both names must agree with the tables.
TEST(ServiceTables, MailboxWakeUpSemaphores) {
  // One mailbox and the semaphore paired with it. Numbers and names are all written out because
  // one side does not follow from the other: M_COM1A is 2 but its semaphore is 34, and
  // M_CHART_SELECT goes with SEMA_MBOX_MAPWRIGHT.
  struct Binding {
    S32 mbox;
    S32 mbox_number;
    const char* mbox_name;
    S32 sema;
    S32 sema_number;
    const char* sema_name;
  };
  // Rows are not in id order, M_KEYB at 10 stands before M_ADC at 7, so look a mailbox up by name.
  // 17 of the 81 mailboxes have no row, M_CBUG and M_ACC_REPLY among them.
  const Binding bindings[] = {
      {M_COM1A, 2, "M_COM1A", SEMA_MBOX_COM1A, 34, "SEMA_MBOX_COM1A"},
      {M_DUMMY, 3, "M_DUMMY", SEMA_MBOX_DUMMY, 36, "SEMA_MBOX_DUMMY"},
      {M_DISPLAY, 4, "M_DISPLAY", SEMA_MBOX_DISPLAY, 35, "SEMA_MBOX_DISPLAY"},
      {M_VIEW, 5, "M_VIEW", SEMA_MBOX_VIEW, 55, "SEMA_MBOX_VIEW"},
      {M_VIEWKEY, 6, "M_VIEWKEY", SEMA_MBOX_VIEWKEY, 56, "SEMA_MBOX_VIEWKEY"},
      {M_KEYB, 10, "M_KEYB", SEMA_MBOX_KEYB, 41, "SEMA_MBOX_KEYB"},
      {M_ADC, 7, "M_ADC", SEMA_MBOX_ADC, 25, "SEMA_MBOX_ADC"},
      {M_SPEED, 11, "M_SPEED", SEMA_MBOX_SPEED, 51, "SEMA_MBOX_SPEED"},
      {M_PROCESS, 9, "M_PROCESS", SEMA_MBOX_PROCESS, 50, "SEMA_MBOX_PROCESS"},
      {M_HISTORY, 31, "M_HISTORY", SEMA_MBOX_HISTORY, 37, "SEMA_MBOX_HISTORY"},
      {M_PING, 8, "M_PING", SEMA_MBOX_PING, 48, "SEMA_MBOX_PING"},
      {M_MENU, 15, "M_MENU", SEMA_MBOX_MENU, 42, "SEMA_MBOX_MENU"},
      {M_INFO, 12, "M_INFO", SEMA_MBOX_INFO, 38, "SEMA_MBOX_INFO"},
      {M_CHART, 13, "M_CHART", SEMA_MBOX_CHART, 31, "SEMA_MBOX_CHART"},
      {M_NAV, 16, "M_NAV", SEMA_MBOX_NAV, 44, "SEMA_MBOX_NAV"},
      {M_NVRAM, 14, "M_NVRAM", SEMA_MBOX_NVRAM, 46, "SEMA_MBOX_NVRAM"},
      {M_STARTUP, 17, "M_STARTUP", SEMA_MBOX_STARTUP, 52, "SEMA_MBOX_STARTUP"},
      {M_TONE, 18, "M_TONE", SEMA_MBOX_TONE, 54, "SEMA_MBOX_TONE"},
      {M_NMEA, 19, "M_NMEA", SEMA_MBOX_NMEA, 45, "SEMA_MBOX_NMEA"},
      {M_ALARM, 20, "M_ALARM", SEMA_MBOX_ALARM, 26, "SEMA_MBOX_ALARM"},
      {M_PCCOM, 21, "M_PCCOM", SEMA_MBOX_PCC, 47, "SEMA_MBOX_PCC"},
      {M_BAROMETER, 22, "M_BAROMETER", SEMA_MBOX_BAR, 28, "SEMA_MBOX_BAR"},
      {M_WTEMP, 24, "M_WTEMP", SEMA_MBOX_WTEMP, 53, "SEMA_MBOX_WTEMP"},
      {M_BATTERY, 25, "M_BATTERY", SEMA_MBOX_BATT, 27, "SEMA_MBOX_BATT"},
      {M_INLINETEST, 26, "M_INLINETEST", SEMA_MBOX_INLINETEST, 40, "SEMA_MBOX_INLINETEST"},
      {M_ACCESSORY, 23, "M_ACCESSORY", SEMA_MBOX_ACC, 23, "SEMA_MBOX_ACC"},
      {M_ACC_COMM, 27, "M_ACC_COMM", SEMA_MBOX_ACC_COMM, 24, "SEMA_MBOX_ACC_COMM"},
      {M_MMC, 29, "M_MMC", SEMA_MBOX_MMC, 43, "SEMA_MBOX_MMC"},
      {M_BUTTON, 32, "M_BUTTON", SEMA_MBOX_BUTTON, 30, "SEMA_MBOX_BUTTON"},
      {M_CHART_INFO, 33, "M_CHART_INFO", SEMA_MBOX_CHART_INFO, 57, "SEMA_MBOX_CHART_INFO"},
      {M_3D_HISTORY, 34, "M_3D_HISTORY", SEMA_MBOX_3D_HISTORY, 58, "SEMA_MBOX_3D_HISTORY"},
      {M_3D_PROCESS, 35, "M_3D_PROCESS", SEMA_MBOX_3D_PROCESS, 59, "SEMA_MBOX_3D_PROCESS"},
      {M_3D_RENDER, 36, "M_3D_RENDER", SEMA_MBOX_3D_RENDER, 60, "SEMA_MBOX_3D_RENDER"},
      {M_DEVELOPMENT, 37, "M_DEVELOPMENT", SEMA_MBOX_DEVELOPMENT, 61, "SEMA_MBOX_DEVELOPMENT"},
      {M_BATHYMETRY, 39, "M_BATHYMETRY", SEMA_MBOX_BATHYMETRY, 29, "SEMA_MBOX_BATHYMETRY"},
      {M_CHART3D, 40, "M_CHART3D", SEMA_MBOX_CHART3D, 32, "SEMA_MBOX_CHART3D"},
      {M_HTML, 41, "M_HTML", SEMA_MBOX_HTML, 33, "SEMA_MBOX_HTML"},
      {M_ETHERNET, 45, "M_ETHERNET", SEMA_MBOX_ETHERNET, 139, "SEMA_MBOX_ETHERNET"},
      {M_FCIDSERVER, 80, "M_FCIDSERVER", SEMA_MBOX_FCIDSERVER, 297, "SEMA_MBOX_FCIDSERVER"},
      {M_SOUND, 46, "M_SOUND", SEMA_MBOX_SOUND, 165, "SEMA_MBOX_SOUND"},
      {M_GMSG, 53, "M_GMSG", SEMA_MBOX_GMSG, 190, "SEMA_MBOX_GMSG"},
      {M_GMSG_TEST, 54, "M_GMSG_TEST", SEMA_MBOX_GMSG_TEST, 192, "SEMA_MBOX_GMSG_TEST"},
      {M_SUDPIN, 57, "M_SUDPIN", SEMA_MBOX_SUDPIN, 204, "SEMA_MBOX_SUDPIN"},
      {M_SUDPOUT, 58, "M_SUDPOUT", SEMA_MBOX_SUDPOUT, 206, "SEMA_MBOX_SUDPOUT"},
      {M_ETHUPDATE, 66, "M_ETHUPDATE", SEMA_MBOX_ETH_UPDATER, 240, "SEMA_MBOX_ETH_UPDATER"},
      {M_SLPD, 49, "M_SLPD", SEMA_MBOX_SLPD, 182, "SEMA_MBOX_SLPD"},
      {M_SLPCLIENT, 55, "M_SLPCLIENT", SEMA_MBOX_SLPCLIENT, 195, "SEMA_MBOX_SLPCLIENT"},
      {M_RADAR, 59, "M_RADAR", SEMA_MBOX_RADAR, 209, "SEMA_MBOX_RADAR"},
      {M_RADAR_DATA, 60, "M_RADAR_DATA", SEMA_MBOX_RADAR_DATA, 210, "SEMA_MBOX_RADAR_DATA"},
      {M_RADAR_SERVER, 61, "M_RADAR_SERVER", SEMA_MBOX_RADAR_SERVER, 211, "SEMA_MBOX_RADAR_SERVER"},
      {M_RADAR_SERVER_TCP, 63, "M_RADAR_SERVER_TCP", SEMA_MBOX_RADAR_SERVER_TCP, 212, "SEMA_MBOX_RADAR_SERVER_TCP"},
      {M_RADAR_CLIENT, 64, "M_RADAR_CLIENT", SEMA_MBOX_RADAR_CLIENT, 223, "SEMA_MBOX_RADAR_CLIENT"},
      {M_CHIRP_RADAR_SERVER, 78, "M_CHIRP_RADAR_SERVER", SEMA_MBOX_CHIRP_RADAR_SERVER, 288, "SEMA_MBOX_CHIRP_RADAR_SERVER"},
      {M_DATA_CHIRP_RADAR_SERVER, 79, "M_DATA_CHIRP_RADAR_SERVER", SEMA_DATA_CHIRP_RADAR_SERVER, 290, "SEMA_DATA_CHIRP_RADAR_SERVER"},
      {M_SYSTIME_EDIT, 62, "M_SYSTIME_EDIT", SEMA_MBOX_SYSTIME_EDIT, 234, "SEMA_MBOX_SYSTIME_EDIT"},
      {M_NETPING, 69, "M_NETPING", SEMA_MBOX_NETPING_RECEIVE, 251, "SEMA_MBOX_NETPING_RECEIVE"},
      {M_MESSAGEBOX, 72, "M_MESSAGEBOX", SEMA_MBOX_MESSAGEBOX, 269, "SEMA_MBOX_MESSAGEBOX"},
      {M_BT_REMOTE, 71, "M_BT_REMOTE", SEMA_MBOX_BTREMOTE, 264, "SEMA_MBOX_BTREMOTE"},
      {M_BTNC, 77, "M_BTNC", SEMA_MBOX_BTNC, 39, "SEMA_MBOX_BTNC"},
      {M_BRASK_NETWORKING, 81, "M_BRASK_NETWORKING", SEMA_MBOX_BRASK_NETWORKING, 305, "SEMA_MBOX_BRASK_NETWORKING"},
      {M_SOUNDMESH_LIVE, 73, "M_SOUNDMESH_LIVE", SEMA_MBOX_SOUNDMESHLIVE, 270, "SEMA_MBOX_SOUNDMESHLIVE"},
      {M_BITEPLANNER, 74, "M_BITEPLANNER", SEMA_MBOX_BITEPLANNER, 275, "SEMA_MBOX_BITEPLANNER"},
      {M_VECTRO_REMOTE, 75, "M_VECTRO_REMOTE", SEMA_MBOX_VECTRO_REMOTE, 276, "SEMA_MBOX_VECTRO_REMOTE"},
      {M_CHART_SELECT, 76, "M_CHART_SELECT", SEMA_MBOX_MAPWRIGHT, 278, "SEMA_MBOX_MAPWRIGHT"},
  };
  // A row dropped by mistake would only lessen the coverage without failing, so the number of rows
  // is fixed. Adding a binding means raising it.
  ASSERT_EQ(std::size(bindings), 64u);
  // Nothing is bound or posted here. The loop proves that both ids carry the expected numbers and
  // names, not that the pairing is made at run time.
  for (const Binding& b : bindings) {
    EXPECT_EQ(b.mbox, b.mbox_number) << b.mbox_name;
    EXPECT_EQ(b.sema, b.sema_number) << b.sema_name;
    // The lookup uses the written number, so M_DISPLAY has to be at str_mailboxes[4] and its
    // semaphore at str_semaphores[35] whatever the constants say.
    EXPECT_STREQ(str_mailboxes[b.mbox_number], b.mbox_name);
    EXPECT_STREQ(str_semaphores[b.sema_number], b.sema_name);
  }
}

}  // namespace
