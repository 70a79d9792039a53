# Host script of scripts/run: brings the unit from its start to the simulator. Every step waits
# for what the unit shows, with deadlines of minutes, so that a slow machine only makes it take
# longer; the start-up's timed windows (the splash's 8 s for MENU, the start-up menu starting its
# highlighted row after 5 s without a key) play no part.
#
# The run state is chosen by writing it into "CCST", the item the start-up task listens to for
# a run state chosen elsewhere: it takes 4 (the simulator) as its choice once its start sequence
# is done, whether the splash's time ran out meanwhile or not. It listens from the start of its
# start sequence; the choice is written once the sequence looks for the transducer, near its
# end, after the view keys have been reset to their default view, so that the disclaimer the
# choice brings up is the last view written.
await log 300000 S_DETECT_bTransducerConnected: in here
item set CCST 4
# The chart disclaimer is the view; EXIT closes it and the system starts in the simulator.
await item CVEW = 3 300000
key tap EXIT
await log 300000 run state 4
# The view key task hears of the start after the quick-setup menu of a first start was opened
# ("SRDF" is then 1). "CMNU" is 1 once that menu asked for its keys; EXIT closes it and marks
# the quick set-up done ("SQCD" 1). A later start opens no quick-setup menu and has it done.
await log 300000 T_VIEWKEY_vSetBackgroundLayer: update CVEW to
if item SRDF = 1 await item CMNU = 1 300000
if item SRDF = 1 key tap EXIT
await item SQCD = 1 300000
