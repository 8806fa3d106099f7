#pragma once
// What the browser platform's files share: the game's turns with the
// browser (page_turns.cpp) and the page's window (page.cpp).

// The window opened: the turns count from now.
void pageTurnsStart();
