# Host script of scripts/run: brings the unit to the simulator the way a person would —
# MENU during the splash opens the start-up menu, RIGHT takes "Simulator", EXIT closes the
# disclaimer, and EXIT leaves the quick-setup menu of a first start.
wait 2000
key tap MENU
wait 1000
key tap RIGHT
wait 2500
key tap EXIT
wait 4000
key tap EXIT
