# Host script of scripts/run: brings the unit to the simulator the way a person would —
# MENU during the splash opens the start-up menu (its highlight on "Normal" when a transducer
# was found, else on "Simulator"), UP then DOWN move to "Simulator" either way, RIGHT takes
# it, EXIT closes the disclaimer, and EXIT leaves the quick-setup menu of a first start.
# Each step waits for what the unit shows once it took the key before the next key, so no step
# depends on how fast the unit is (a key tap returns once the unit's key scan saw it).
# The start-up task asked for the keys before it looks for a transducer; the keyboard task
# sets "CKCK" once it has taken its first look at the keypad (a key already down then would
# count as held since power-on, not as a press).
await log 120000 S_DETECT_bTransducerConnected: in here
await item CKCK = 1 60000
# The start-up menu is the view.
key tap MENU
await item CVEW = 2 60000
# The highlight on "Normal" (its row's body turns grey), then on "Simulator".
key tap UP
await pixel 500 319 0x5ACB 60000
key tap DOWN
await pixel 500 269 0x5ACB 60000
# The disclaimer is the view.
key tap RIGHT
await item CVEW = 3 60000
key tap EXIT
await log 60000 run state 4
# The view key task hears of the start once a first start has opened the quick-setup menu;
# EXIT closes it and marks the quick set-up done (a later start has it done already).
await log 60000 T_VIEWKEY_vSetBackgroundLayer: update CVEW to
key tap EXIT
await item SQCD = 1 60000
