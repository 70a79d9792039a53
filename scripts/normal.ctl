# Host script for scripts/run (TOLVIN_SCRIPT=scripts/normal.ctl): brings the unit to the normal
# run the way a person would — MENU during the splash opens the start-up menu (its highlight on
# "Normal" when a transducer was found, else on "Simulator"), UP moves to "Normal" either way
# (it is the top row), RIGHT takes it, EXIT closes the disclaimer, and EXIT leaves the
# quick-setup menu of a first start. With build/tools/n2kgw beside it the unit receives a
# gateway's NMEA 2000 values.
# A key tap returns once the unit's key scan saw it, and the start-up task takes its keys in
# order; a step that needs the unit to have acted first waits for what the unit shows, so no
# step depends on how fast the unit is. UP and RIGHT go together: the start-up menu
# starts its highlighted row by itself after 5 s without a key, which a loaded machine could
# spend drawing the highlight between keys.
# The start-up task asked for the keys before it looks for a transducer; the keyboard task
# sets "CKCK" once it has taken its first look at the keypad (a key already down then would
# count as held since power-on, not as a press).
await log 120000 S_DETECT_bTransducerConnected: in here
await item CKCK = 1 60000
# The start-up menu is the view. A press seldom goes unseen at this early point; MENU is
# pressed again when the menu is not up 2 s later (in the menu a second MENU does nothing), well
# before the splash's 8 s run out.
key tap MENU
await item CVEW = 2 2000
key tap MENU
await item CVEW = 2 60000
# The highlight on "Normal", which RIGHT takes: the disclaimer is the view.
key tap UP
key tap RIGHT
await item CVEW = 3 60000
key tap EXIT
await log 60000 run state 3
# The view key task hears of the start once a first start has opened the quick-setup menu, and
# "CMNU" is 1 once that menu has asked for its keys; EXIT closes it and marks the quick set-up
# done. A later start has it done already and opens no menu: the look for it ends after 3 s.
await log 60000 T_VIEWKEY_vSetBackgroundLayer: update CVEW to
await item CMNU = 1 3000
key tap EXIT
await item SQCD = 1 60000
