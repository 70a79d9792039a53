# Host script of scripts/run: brings the unit to the simulator the way a person would —
# MENU during the splash opens the start-up menu (its highlight on "Normal" when a transducer
# was found, else on "Simulator"), UP then DOWN move to "Simulator" either way, RIGHT takes
# it, EXIT closes the disclaimer, and EXIT leaves the quick-setup menu of a first start.
wait 2000
key tap MENU
wait 1000
key tap UP
wait 300
key tap DOWN
wait 300
key tap RIGHT
wait 2500
key tap EXIT
wait 4000
key tap EXIT
