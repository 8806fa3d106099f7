#pragma once
// The beeper's thread (beep.cpp).

// A beeper that could not start is tried again at the next BEL: called as a
// window opens.
void letBeeperTryAgain();
