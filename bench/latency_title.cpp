// The game's own title, menu and briefing, over and over, without the run
// that would end at the title again only minutes later: for the time from
// the key that ends the title to the menu on the screen. With --power-save
// as the game has it.
#include "game/game.h"
#include "screen/layer.h"

int main(int argc, char** argv) {
  startUpLayer(argc, argv);
  setUpDisplay();
  for (;;) {
    showTitleScreen();
    runAnalyteMenu();
  }
}
