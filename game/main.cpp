/*
 * Hands the command line to runProgram, which never returns.
 */
#include "game/game.h"

int main(int argc, char** argv) { runProgram(argc, argv); }
