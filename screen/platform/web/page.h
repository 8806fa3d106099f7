#pragma once
// What the browser platform's files share: the game's turns with the
// browser (page_turns.cpp) and the page's window (page.cpp).

// The window opened: the turns count from now.
void pageTurnsStart();
// Keys went into the key buffer at this pump: the game's answer to them
// goes out early.
void pageTurnsKeysCame();
