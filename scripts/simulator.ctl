# Host script of scripts/run: brings the unit to the simulator the way a person would —
# MENU during the splash, then "Simulator", then the disclaimer closed. The keypad stand-in
# that carries these keys is not in this build yet; until it is, the unit runs as far as its
# built tasks go and this script only waits.
wait 1000
